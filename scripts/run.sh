#!/usr/bin/env bash
# Builds the program (Release) and starts it. It needs an X11 display (on a Wayland desktop, XWayland's).
# With --xvfb as the first argument it starts under a virtual X server of its own (xvfb-run), for a
# machine without a display (a server, SSH); the other arguments go to the program.
# Whether the display answers is checked before the build, so a missing one is named at once.
set -euo pipefail
cd "$(dirname "$0")/.."

virtual=0
if [ "${1:-}" = "--xvfb" ]; then
  virtual=1
  shift
fi

# The display the program will use; a platform chosen through QT_QPA_PLATFORM is the user's affair.
check_display=0
if [ $virtual -eq 0 ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  check_display=1
  if [ -z "${DISPLAY:-}" ]; then
    if [ -n "${WAYLAND_DISPLAY:-}" ]; then
      echo "This Wayland session has no X11 display (DISPLAY is not set): the program needs XWayland." >&2
    else
      echo "There is no display (neither DISPLAY nor WAYLAND_DISPLAY is set)." >&2
    fi
    echo "To start the program on a virtual display instead: $0 --xvfb" >&2
    exit 1
  fi
fi

scripts/install-deps.sh
. scripts/build-env.sh

if [ $check_display -eq 1 ]; then
  # A connection to the display as the program makes it (with the X authority), by a few lines
  # compiled against the X client library that the build needs anyway.
  probe=$(mktemp -d)
  trap 'rm -rf "$probe"' EXIT
  printf '%s\n' '#include <xcb/xcb.h>' \
    'int main(void) { xcb_connection_t* c = xcb_connect(0, 0); int e = xcb_connection_has_error(c); xcb_disconnect(c); return e != 0; }' \
    >"$probe/probe.c"
  gcc -o "$probe/probe" "$probe/probe.c" -lxcb
  if ! timeout 10 "$probe/probe"; then
    echo "The display DISPLAY=$DISPLAY does not answer (no X server there, or this user may not use it)." >&2
    echo "To start the program on a virtual display instead: $0 --xvfb" >&2
    exit 1
  fi
fi

# A configured build folder re-runs CMake by itself when a CMake file or the source list changed.
if [ ! -f build/release/build.ninja ]; then
  cmake -S . -B build/release "${release_config[@]}" -DZT_BENCHMARKS=OFF "${launcher[@]}" >/dev/null
fi
cmake --build build/release --target zeltrac -j "$(build_jobs)"
# Started as a process of its own (not exec'd in place of this script), so that its start-up report
# counts from its own start rather than from the build's.
if [ $virtual -eq 1 ]; then
  echo "The program runs on a virtual display of its own (Xvfb): its window cannot be seen or used from here." >&2
  echo "Ctrl+C ends it." >&2
  xvfb-run -a build/release/zeltrac "$@"
else
  build/release/zeltrac "$@"
fi
