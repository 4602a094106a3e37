/*
 * Hands the arguments to RunQtTests and returns its exit code.
 */
#include "support/QtTestMain.h"

int main(int argc, char** argv) {
    return RunQtTests(argc, argv);
}
