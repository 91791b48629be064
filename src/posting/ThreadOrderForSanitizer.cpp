/*
 * Published releases and Received acquires on the token's address; HandOver runs its call with
 * this thread's accesses ignored by ThreadSanitizer.
 */
#include "ThreadOrder.h"

#include <sanitizer/tsan_interface.h>

// In libtsan, not in GCC 12's header.
extern "C" void __tsan_ignore_thread_begin();
extern "C" void __tsan_ignore_thread_end();

namespace thread_order {
void Published(const void* token) { __tsan_release(const_cast<void*>(token)); }
void Received(const void* token) { __tsan_acquire(const_cast<void*>(token)); }
void HandOver(void (*call)(void*), void* data) {
    __tsan_ignore_thread_begin();
    call(data);
    __tsan_ignore_thread_end();
}
} // namespace thread_order
