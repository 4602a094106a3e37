# Sourced by the build scripts from the checkout's top folder: sets `launcher` to the CMake arguments
# that compile through ccache when it is installed, keyed on paths relative to this checkout, so a
# fresh clone in another folder reuses the objects of earlier builds.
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
