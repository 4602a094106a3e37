/* A preloaded library (LD_PRELOAD) that pauses a millisecond after each reading of a monotonic clock,
 * as if the thread lost its core right after looking at the clock. A test whose verdict depends on how
 * soon a thread runs again (two readings that must be equal, work that must finish within a time) fails
 * under it at once instead of once in a while on a loaded machine: scripts/test.sh runs the waiting
 * tests under it, and the whole suite can run that way by hand:
 *
 *     LD_PRELOAD=$PWD/build/release/libzt_clock_pause.so ctest --test-dir build/release
 *
 * Only the monotonic clocks pause: the wall clock is read for dates and file times, never for waits.
 */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <time.h>

typedef int (*clock_gettime_fn)(clockid_t, struct timespec*);

static clock_gettime_fn real_clock_gettime(void) {
    static clock_gettime_fn real;
    if (!real) real = (clock_gettime_fn)dlsym(RTLD_NEXT, "clock_gettime");
    return real;
}

int clock_gettime(clockid_t clock, struct timespec* now) {
    const int result = real_clock_gettime()(clock, now);
    if (clock == CLOCK_MONOTONIC || clock == CLOCK_MONOTONIC_RAW || clock == CLOCK_MONOTONIC_COARSE ||
        clock == CLOCK_BOOTTIME) {
        /* The reading is taken; the caller sees it only after the pause. */
        const int saved = errno;
        struct timespec pause = {0, 1000000};
        while (nanosleep(&pause, &pause) != 0 && errno == EINTR) {
        }
        errno = saved;
    }
    return result;
}
