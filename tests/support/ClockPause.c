/* A preloaded library (LD_PRELOAD) that pauses a millisecond after each reading of a monotonic clock,
 * as if the thread lost its core right after looking at the clock. A test whose verdict depends on how
 * soon a thread runs again (two readings that must be equal, work that must finish within a time) fails
 * under it at once instead of once in a while on a loaded machine: scripts/test.sh runs the waiting
 * tests under it, and the whole suite can run that way by hand:
 *
 *     LD_PRELOAD=$PWD/build/release/libzt_clock_pause.so ctest --test-dir build/release
 *
 * ZT_CLOCK_PAUSE_US sets another pause, in microseconds (a longer one shows a test that needs a thread
 * to run again within a time, e.g. 150000 against a 100 ms interval). Only the monotonic clocks pause:
 * the wall clock is read for dates and file times, never for waits.
 *
 * ZT_CLOCK_SLOW=N instead makes the monotonic clocks run N times slower than real time, without
 * pauses, as if the machine were N times faster: a test that needs work to outlast an interval (a
 * loop that pumps messages at most every so many milliseconds, watched by a timer) then fails at once.
 */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <stdlib.h>
#include <time.h>

typedef int (*clock_gettime_fn)(clockid_t, struct timespec*);

static clock_gettime_fn real_clock_gettime;
static long pause_nanoseconds = 1000000;
static long slower = 1;
/* Each slowed clock's first reading, from which its slowed time counts. */
enum { kClockIds = 16 };
static long long first_reading[kClockIds];

static long long Nanoseconds(const struct timespec* t) { return (long long)t->tv_sec * 1000000000LL + t->tv_nsec; }

/* Set up as the library is loaded, before any thread of the program can read the clock. */
__attribute__((constructor)) static void set_up(void) {
    real_clock_gettime = (clock_gettime_fn)dlsym(RTLD_NEXT, "clock_gettime");
    const char* set = getenv("ZT_CLOCK_PAUSE_US");
    if (set && *set) {
        const long us = strtol(set, NULL, 10);
        pause_nanoseconds = us > 0 ? us * 1000 : 0;
    }
    const char* slow = getenv("ZT_CLOCK_SLOW");
    if (slow && *slow && strtol(slow, NULL, 10) > 1) {
        slower = strtol(slow, NULL, 10);
        pause_nanoseconds = 0;
        for (int id = 0; id < kClockIds; ++id) {
            struct timespec now;
            first_reading[id] = real_clock_gettime((clockid_t)id, &now) == 0 ? Nanoseconds(&now) : 0;
        }
    }
}

int clock_gettime(clockid_t clock, struct timespec* now) {
    const int result = real_clock_gettime(clock, now);
    if (clock == CLOCK_MONOTONIC || clock == CLOCK_MONOTONIC_RAW || clock == CLOCK_MONOTONIC_COARSE ||
        clock == CLOCK_BOOTTIME) {
        if (slower > 1 && result == 0 && clock >= 0 && clock < kClockIds) {
            const long long slowed = first_reading[clock] + (Nanoseconds(now) - first_reading[clock]) / slower;
            now->tv_sec = (time_t)(slowed / 1000000000LL);
            now->tv_nsec = (long)(slowed % 1000000000LL);
            return result;
        }
        /* The reading is taken; the caller sees it only after the pause. */
        const int saved = errno;
        struct timespec pause = {pause_nanoseconds / 1000000000, pause_nanoseconds % 1000000000};
        while (nanosleep(&pause, &pause) != 0 && errno == EINTR) {
        }
        errno = saved;
    }
    return result;
}
