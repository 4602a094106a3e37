#!/usr/bin/env bash
# Builds the program (Release) and starts it. It needs a display (X11 or Wayland).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
. scripts/build-env.sh
# A configured build folder re-runs CMake by itself when a CMake file or the source list changed.
if [ ! -f build/release/build.ninja ]; then
  cmake -S . -B build/release "${release_config[@]}" -DZT_BENCHMARKS=OFF "${launcher[@]}" >/dev/null
fi
cmake --build build/release --target zeltrac
# Started as a process of its own (not exec'd in place of this script), so that its start-up report
# counts from its own start rather than from the build's.
build/release/zeltrac "$@"
