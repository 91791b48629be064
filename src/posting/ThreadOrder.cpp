/*
 * Without ThreadSanitizer nothing is reported; HandOver just runs the call.
 */
#include "ThreadOrder.h"

namespace thread_order {
void Published(const void*) {}
void Received(const void*) {}
void HandOver(void (*call)(void*), void* data) { call(data); }
} // namespace thread_order
