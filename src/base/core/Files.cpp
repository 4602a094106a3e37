#include "base/core/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <system_error>

#include "base/core/LargeBuffer.h"

namespace fs = std::filesystem;

namespace {
std::mutex g_lock;
std::function<bool(const Text&)> g_failWrite;
Text g_programFolderOverride;

fs::path ToPath(const Text& p) {
    return fs::path(ToUtf8(p));
}

bool WriteAll(int fd, const void* data, size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        ssize_t n = ::write(fd, p, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        size -= size_t(n);
    }
    return true;
}
}  // namespace

bool ReadWholeFile(const Text& path, ByteBuffer& out) {
    out.clear();
    int fd = ::open(ToUtf8(path).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        ::close(fd);
        return false;
    }
    // One buffer of the file's size, filled through a small chunk so that each byte of it is
    // written once (no zero-fill first); a file that grows meanwhile is read to its end.
    if (S_ISREG(st.st_mode) && st.st_size > 0) ReserveLarge(out, size_t(st.st_size));
    bool ok = true;
    char chunk[1 << 16];
    for (;;) {
        ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        out.append(chunk, size_t(n));
    }
    ::close(fd);
    if (!ok) out.clear();
    return ok;
}

void SetFileWriteFailureForTests(std::function<bool(const Text&)> shouldFail) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_failWrite = std::move(shouldFail);
}

bool WriteFileAtomically(const Text& path, const void* data, size_t size) {
    const std::string target = ToUtf8(path);
    fs::path tp(target);
    std::string folder = tp.has_parent_path() ? tp.parent_path().string() : std::string(".");
    std::string tmpl = folder + "/." + tp.filename().string() + ".tmp-XXXXXX";
    int fd = ::mkstemp(tmpl.data());
    if (fd < 0) return false;

    bool ok = WriteAll(fd, data, size);
    {
        std::lock_guard<std::mutex> lock(g_lock);
        if (ok && g_failWrite && g_failWrite(path)) ok = false;
    }
    struct stat st {};
    if (ok && ::stat(target.c_str(), &st) == 0)
        ::fchmod(fd, st.st_mode & 07777);
    else if (ok) {
        // A new file gets the usual mode for the current umask.
        mode_t mask = ::umask(0);
        ::umask(mask);
        ::fchmod(fd, 0666 & ~mask);
    }
    if (ok) ok = ::fsync(fd) == 0;
    if (::close(fd) != 0) ok = false;
    if (ok) ok = ::rename(tmpl.c_str(), target.c_str()) == 0;
    if (!ok) ::unlink(tmpl.c_str());
    return ok;
}

bool FileExists(const Text& path) {
    std::error_code ec;
    return fs::is_regular_file(ToPath(path), ec);
}

bool FolderExists(const Text& path) {
    std::error_code ec;
    return fs::is_directory(ToPath(path), ec);
}

bool CreateFolders(const Text& path) {
    std::error_code ec;
    fs::create_directories(ToPath(path), ec);
    return fs::is_directory(ToPath(path), ec);
}

Text ExecutableFolder() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return u".";
    return ToText(exe.parent_path().string());
}

Text ProgramFolder() {
    {
        std::lock_guard<std::mutex> lock(g_lock);
        if (!g_programFolderOverride.empty()) return g_programFolderOverride;
    }
    static const Text folder = [] {
        Text exeFolder = ExecutableFolder();
        if (FileExists(exeFolder + u"/软件配置.ini")) return exeFolder;
        std::string base;
        if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x == '/') {
            base = x;
        } else if (const char* h = std::getenv("HOME"); h && *h) {
            base = std::string(h) + "/.config";
        } else {
            base = "/tmp";
        }
        Text f = ToText(base) + u"/zeltrac";
        CreateFolders(f);
        return f;
    }();
    return folder;
}

void SetProgramFolderForTests(const Text& folder) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_programFolderOverride = folder;
    while (g_programFolderOverride.size() > 1 && g_programFolderOverride.back() == u'/')
        g_programFolderOverride.pop_back();
}
