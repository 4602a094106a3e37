# Sourced by the build scripts from the checkout's top folder: sets `launcher` to the CMake arguments
# that compile through ccache when it is installed, keyed on paths relative to this checkout, so a
# fresh clone in another folder reuses the objects of earlier builds.
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  export CCACHE_BASEDIR="$PWD"
  export CCACHE_NOHASHDIR=1
fi
