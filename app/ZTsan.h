// Telling ThreadSanitizer of an order between threads that it cannot see. Qt is not
// built for it, so the orders that Qt's own futex-based locks and event queue give
// are invisible to it; where the program relies on one, it states it again with a
// release on one side and an acquire on the other. Nothing in a normal build.
#pragma once

#if defined(__SANITIZE_THREAD__)
extern "C" void __tsan_acquire(void* Address);
extern "C" void __tsan_release(void* Address);
inline void TsanRelease(void* Address) { __tsan_release(Address); }
inline void TsanAcquire(void* Address) { __tsan_acquire(Address); }
#else
inline void TsanRelease(void*) {}
inline void TsanAcquire(void*) {}
#endif
