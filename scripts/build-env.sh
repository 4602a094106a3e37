# Sourced by the build scripts from the checkout's top folder: sets `launcher` to the CMake arguments
# that compile through ccache when it is installed, keyed on paths relative to this checkout, so a
# fresh clone in another folder reuses the objects of earlier builds.

# A TMPDIR that names no folder this user can write to would fail the compiler's temporary files and
# the scripts' own; /tmp serves instead, as in the test programs (tests/support/TestEnvironment.cpp).
if [ -n "${TMPDIR+set}" ] && ! { [[ $TMPDIR == /* ]] && [ -d "$TMPDIR" ] && [ -w "$TMPDIR" ] && [ -x "$TMPDIR" ]; }; then
  echo "TMPDIR=$TMPDIR is no folder that can be written to: /tmp is used" >&2
  export TMPDIR=/tmp
fi

launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  export CCACHE_BASEDIR="$PWD"
  export CCACHE_NOHASHDIR=1
fi
# The one configuration of the program users run and of every test program: scripts/run.sh and
# scripts/test.sh both build in build/release with these flags, so what the tests pass is what users get.
# Line tables (-g1) serve the backtraces of a failing test and change no code that is generated.
release_config=(-G Ninja -DCMAKE_BUILD_TYPE=Release "-DCMAKE_CXX_FLAGS_RELEASE=-O3 -DNDEBUG -g1" -DZT_UNITY_BATCH_SIZE=0)

# How many compiles a build runs at once: one per core, but no more than the memory available holds at
# compile_mb each (the largest compile, the window layer as one file, peaks at 3.3 GB at -O3 and at
# 3.7 GB in the AddressSanitizer build). Without that bound a machine with many cores and little memory
# runs out of it, and the kernel ends a compile or the machine stalls.
compile_mb=4000
build_jobs() {
  local cores available_kb limit current jobs
  cores=$(nproc)
  available_kb=$(awk '/^MemAvailable:/ { print $2 }' /proc/meminfo)
  # A container's own memory limit, where there is one (cgroup v2), bounds it too.
  if limit=$(cat /sys/fs/cgroup/memory.max 2>/dev/null) && [[ $limit =~ ^[0-9]+$ ]] &&
     current=$(cat /sys/fs/cgroup/memory.current 2>/dev/null) && [[ $current =~ ^[0-9]+$ ]]; then
    if [ $(((limit - current) / 1024)) -lt "$available_kb" ]; then available_kb=$(((limit - current) / 1024)); fi
  fi
  jobs=$((available_kb / 1024 / compile_mb))
  if [ "$jobs" -gt "$cores" ]; then jobs=$cores; fi
  if [ "$jobs" -lt 1 ]; then jobs=1; fi
  echo "$jobs"
}
