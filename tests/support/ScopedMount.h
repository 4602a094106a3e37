// A file system mounted for the life of the guard: a tmpfs of its own, or a folder bound to another
// place. Only root may mount; a test skips, saying why, where Error() is not 0.
#pragma once

#include <errno.h>
#include <sys/mount.h>

#include <cstring>
#include <string>

class ScopedMount {
  public:
    // A tmpfs at `at` (no source), or `source` bound there.
    explicit ScopedMount(const std::string& at, const std::string& source = std::string()) : at_(at) {
        const int result = source.empty() ? ::mount("zt-test", at.c_str(), "tmpfs", 0, "size=4m,mode=0777")
                                          : ::mount(source.c_str(), at.c_str(), nullptr, MS_BIND, nullptr);
        error_ = result == 0 ? 0 : errno;
    }
    ~ScopedMount() {
        if (error_ == 0) ::umount2(at_.c_str(), MNT_DETACH);
    }
    ScopedMount(const ScopedMount&) = delete;
    ScopedMount& operator=(const ScopedMount&) = delete;

    int Error() const { return error_; }
    std::string Why() const { return "cannot mount here: " + std::string(std::strerror(error_)); }

  private:
    std::string at_;
    int error_ = 0;
};
