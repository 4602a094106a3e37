/*
 * Looks the folder up anew each call; an empty ZT_SOURCE_DIR counts as unset.
 */
#include "support/SourceDir.h"

#include <cstdlib>

std::string TestSourceDir() {
    const char* root = std::getenv("ZT_SOURCE_DIR");
    return root && *root ? root : ZT_BUILT_FROM_SOURCE_DIR;
}
