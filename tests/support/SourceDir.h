// The checkout's top folder, for tests that read files kept in it: $ZT_SOURCE_DIR when set (ctest
// sets it), otherwise the folder the tests were built from, so a test program run by hand finds them.
#pragma once

#include <string>

std::string TestSourceDir();
