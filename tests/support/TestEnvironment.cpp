// Linked into every test program: before any test runs, the program gets a home folder of its own
// and a temporary folder that exists, so that no test writes into the tester's real home (settings
// under ~/.config, the trash) and every test works whatever TMPDIR says.
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "support/TempFolder.h"

namespace {

class TestHome {
  public:
    TestHome() {
        // A TMPDIR that names no folder this user can write to (an empty one too) would make every
        // temporary file fail; the tests, and the programs they start, use /tmp instead. Without one,
        // /tmp is named too, so that every way of asking for the temporary folder gives the same.
        const char* tmp = ::getenv("TMPDIR");
        if (!UsableTempFolder(tmp)) {
            if (tmp) std::fprintf(stderr, "TMPDIR=%s is no folder that can be written to: the tests use /tmp\n", tmp);
            ::setenv("TMPDIR", "/tmp", 1);
        }
        home_ = MakeTestTempFolder("zt-home");
        owner_ = ::getpid();
        std::filesystem::create_directories(home_ / ".config");
        ::setenv("HOME", home_.c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (home_ / ".config").c_str(), 1);
    }
    // Only the process that made it removes it: a forked child that exits leaves it to its parent.
    ~TestHome() {
        if (::getpid() != owner_) return;
        std::error_code ec;
        std::filesystem::remove_all(home_, ec);
    }
    TestHome(const TestHome&) = delete;
    TestHome& operator=(const TestHome&) = delete;

  private:
    std::filesystem::path home_;
    pid_t owner_ = 0;
};

// Made before the other objects of the program that are made at start-up, in case one looks at HOME.
TestHome testHome __attribute__((init_priority(101)));

}  // namespace
