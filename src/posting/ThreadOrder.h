#pragma once

// Tells ThreadSanitizer of an order between threads that it cannot see: one
// that Qt's own locks make, in a Qt not built with it. Everything a thread
// did before Published(token) happens before what another does after
// Received(token). Only the ThreadSanitizer build tells it anything
// (ThreadOrderForSanitizer.cpp); other builds do nothing (ThreadOrder.cpp).
//
// HandOver(call) runs `call` (the hand-over into Qt's own locked queue) with
// the thread's accesses unchecked: the window's thread reaches the same
// queue from inside Qt, whose lock the tool cannot see, and the order of
// what is handed over is told by Published and Received instead.
namespace thread_order {
void Published(const void* token);
void Received(const void* token);
void HandOver(void (*call)(void*), void* data);
} // namespace thread_order
