#pragma once

#include <pthread.h>

// Runs `body` with the calling thread's cancellation held off, for code that
// libjack calls on its notification thread (callbacks, its error function).
// libjack closes a client by cancelling that thread asynchronously, wherever
// it is: inside a lock that would leave the lock taken for ever, inside a
// noexcept function (a lock guard's release, notify_all) it ends the process
// ("terminate called without an active exception"). A cancellation that
// came meanwhile takes effect when the state is restored, outside both; so
// this is a plain function and not a guard, whose destructor is noexcept.
template <class Body> void WithoutCancellation(Body&& body) {
    int previous = PTHREAD_CANCEL_ENABLE;
    pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, &previous);
    body();
    pthread_setcancelstate(previous, nullptr);
}
