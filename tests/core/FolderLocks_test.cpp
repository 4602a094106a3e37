#include "base/core/FolderLocks.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "base/core/FolderInstances.h"
#include "support/TempFolder.h"

namespace fs = std::filesystem;

namespace {
// The user a test acts as when it needs one that is not root: nobody.
constexpr uid_t kOtherUser = 65534;

std::string BytesOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// fork(), the child acting as kOtherUser when `asOther` (one that cannot become that user exits
// with 90).
pid_t ForkAs(bool asOther) {
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0 && asOther && (::setgid(kOtherUser) != 0 || ::setuid(kOtherUser) != 0)) ::_exit(90);
    return pid;
}

// Runs work in a child process (as kOtherUser when `asOther`) and returns its exit code.
int InChild(bool asOther, const std::function<int()>& work) {
    const pid_t pid = ForkAs(asOther);
    if (pid == 0) ::_exit(work());
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// A folder under a fresh temporary one that every user may reach.
struct SharedFolder {
    TempFolder top;
    fs::path path;
    explicit SharedFolder(mode_t mode) : path(top.path / "shared") {
        fs::create_directory(path);
        ::chmod(top.path.c_str(), 0755);
        ::chmod(path.c_str(), mode);
    }
    Text Shown() const { return ToText(path.string()); }
};
}  // namespace

// A lock file that is also the name of something else (a second name of a file, as an archive may
// hold; a link; a pipe) is never written into: its name goes, the lock is taken on a new file of one
// name, and what the old name named keeps its bytes. A folder by that name is no lock and is said.
TEST(FolderLocks, ALockFileThatNamesAnotherFileIsNeverWrittenInto) {
    const std::string original = "the only copy of the original article text";
    const struct {
        const char* what;
        std::function<void(const fs::path& lock, const fs::path& other)> make;
        bool locks;
    } cases[] = {
        {"a second name of a file", [](const fs::path& lock, const fs::path& other) { fs::create_hard_link(other, lock); }, true},
        {"a link to a file", [](const fs::path& lock, const fs::path& other) { fs::create_symlink(other, lock); }, true},
        {"a pipe", [](const fs::path& lock, const fs::path&) { ASSERT_EQ(::mkfifo(lock.c_str(), 0600), 0); }, true},
        {"a folder", [](const fs::path& lock, const fs::path&) { fs::create_directory(lock); }, false},
    };
    for (const auto& c : cases) {
        TempFolder dir;
        const fs::path lock = dir.path / ".ztlock", other = dir.path / "article.txt.bak";
        std::ofstream(other, std::ios::binary) << original;
        c.make(lock, other);
        {
            FolderSaveLock held(dir.Join());
            EXPECT_EQ(bool(held.Result()), c.locks) << c.what << ": " << ToUtf8(held.Result().message);
            if (c.locks) {
                struct stat st {}, backup {};
                ASSERT_EQ(::lstat(lock.c_str(), &st), 0) << c.what;
                ASSERT_EQ(::stat(other.c_str(), &backup), 0) << c.what;
                EXPECT_TRUE(S_ISREG(st.st_mode)) << c.what;
                EXPECT_EQ(st.st_nlink, 1u) << c.what;
                EXPECT_NE(st.st_ino, backup.st_ino) << c.what;
            } else {
                EXPECT_NE(held.Result().message.find(u".ztlock"), Text::npos) << ToUtf8(held.Result().message);
            }
        }
        EXPECT_EQ(BytesOf(other), original) << c.what;
        if (c.locks) {
            EXPECT_FALSE(fs::exists(fs::symlink_status(lock))) << c.what;
        }
    }
}

// A lock file left read-only (copied from a read-only medium) is still a lock: a second holder waits
// for the first one, also when neither may write the file. Acted out by a user that the file's mode
// binds: this one when it is not root, else nobody.
TEST(FolderLocks, ALockFileThisUserMayOnlyReadStillKeepsHoldersApart) {
    const bool asOther = ::geteuid() == 0;
    SharedFolder folder(0755);
    std::ofstream(folder.path / ".ztlock") << "12345 0";
    ASSERT_EQ(::chmod((folder.path / ".ztlock").c_str(), 0444), 0);
    if (asOther) {
        ASSERT_EQ(::chown(folder.path.c_str(), kOtherUser, kOtherUser), 0);
        ASSERT_EQ(::chown((folder.path / ".ztlock").c_str(), kOtherUser, kOtherUser), 0);
    }
    // Set by the first holder just before it lets go: the second must see it set once it holds.
    auto* letGo = static_cast<std::atomic<int>*>(
        ::mmap(nullptr, sizeof(std::atomic<int>), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(letGo, MAP_FAILED);
    new (letGo) std::atomic<int>(0);
    int held[2];
    ASSERT_EQ(::pipe(held), 0);
    const pid_t first = ForkAs(asOther);
    if (first == 0) {
        FolderSaveLock lock(folder.Shown());
        if (!lock.Result()) ::_exit(3);
        if (::write(held[1], "h", 1) != 1) ::_exit(4);
        ::usleep(500'000);
        letGo->store(1);
        ::_exit(0);  // the lock goes with the process
    }
    char c = 0;
    ASSERT_EQ(::read(held[0], &c, 1), 1);
    const int second = InChild(asOther, [&] {
        FolderSaveLock lock(folder.Shown());
        if (!lock.Result()) return 3;
        return letGo->load() == 1 ? 0 : 5;  // 5: both held it at once
    });
    int status = 0;
    ASSERT_EQ(::waitpid(first, &status, 0), first);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(second, 0);
    ::munmap(letGo, sizeof(std::atomic<int>));
    ::close(held[0]);
    ::close(held[1]);
}

// Another user's lock file that this user cannot open at all: a user who only reads the folder reads
// without the lock, as before; one who may write the folder does not save unlocked, but waits, then
// is refused with the file's owner named.
TEST(FolderLocks, ALockFileThisUserCannotOpenStopsTheWritersSavesAndIsNamed) {
    if (::geteuid() != 0) GTEST_SKIP() << "making another user's lock file needs root";
    for (const mode_t mode : {mode_t(0755), mode_t(0777)}) {
        SharedFolder folder(mode);
        std::ofstream(folder.path / ".ztlock") << "12345 0";
        ASSERT_EQ(::chmod((folder.path / ".ztlock").c_str(), 0600), 0);
        int pipeEnds[2];
        ASSERT_EQ(::pipe(pipeEnds), 0);
        const int code = InChild(true, [&] {
            FolderSaveLock lock(folder.Shown());
            const std::string message = ToUtf8(lock.Result().message);
            (void)!::write(pipeEnds[1], message.data(), message.size());
            return lock.Result() ? 0 : 1;
        });
        ::close(pipeEnds[1]);
        char buffer[1024] = {};
        const ssize_t n = ::read(pipeEnds[0], buffer, sizeof buffer - 1);
        ::close(pipeEnds[0]);
        const std::string message(buffer, size_t(std::max<ssize_t>(n, 0)));
        if (mode == 0755) {
            EXPECT_EQ(code, 0) << "a reader goes on without the lock: " << message;
        } else {
            EXPECT_EQ(code, 1) << "a writer must not save without the lock";
            EXPECT_NE(message.find("用户 root"), std::string::npos) << message;
            EXPECT_NE(message.find(".ztlock"), std::string::npos) << message;
        }
        EXPECT_EQ(BytesOf(folder.path / ".ztlock"), "12345 0");
    }
}

// A save that gives up waiting names the process that holds the lock by the kernel's list, not by
// what the lock file says: anyone who may write the file could have written another process there.
TEST(FolderLocks, TheHolderNamedIsTheOneThatHoldsTheLock) {
    TempFolder dir;
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    std::fflush(nullptr);
    const pid_t holder = ::fork();
    if (holder == 0) {
        FolderSaveLock held(dir.Join());
        if (!held.Result() || ::write(ready[1], "h", 1) != 1) ::_exit(2);
        ::pause();
        ::_exit(0);
    }
    char c = 0;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    {
        std::fstream note(dir.path / ".ztlock", std::ios::in | std::ios::out | std::ios::binary);
        note << "1 0                                    \n";
    }
    const FolderSaveLock waited(dir.Join());
    const std::string message = ToUtf8(waited.Result().message);
    EXPECT_FALSE(waited.Result());
    EXPECT_NE(message.find("进程 " + std::to_string(holder)), std::string::npos) << message;
    EXPECT_EQ(message.find("进程 1（"), std::string::npos) << message;
    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
    ::close(ready[0]);
    ::close(ready[1]);
}

// Another window is a process of this user that runs this program and marks the folder. Locks others
// place in it (20,000 of them, one over the whole range placed first, one above the window's placed
// before it, some at the numbers of real processes that are not this program's) neither name a window
// nor hide one, and the listing asks one lock question per process of this program, not per lock.
TEST(FolderInstances, OnlyThisUsersWindowsAreNamedWhateverLocksOthersPlace) {
    const bool asOther = ::geteuid() == 0;
    SharedFolder folder(0755);
    const Text shown = folder.Shown();
    constexpr off_t kSpan = off_t(1) << 23, kBase = kSpan * 2;  // the settings kind's pids
    constexpr long kNoSuchPid = 4'200'000;                     // above any process id the kernel gives
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t stranger = ForkAs(asOther);
    if (stranger == 0) {
        auto place = [&](int fd, off_t start, off_t length) {
            struct flock range {};
            range.l_type = F_RDLCK;
            range.l_whence = SEEK_SET;
            range.l_start = start;
            range.l_len = length;
            return ::fcntl(fd, F_OFD_SETLK, &range) == 0;
        };
        // Kept open over the exec below: the locks stay while it sleeps as another program.
        const int whole = ::open(folder.path.c_str(), O_RDONLY | O_DIRECTORY);
        const int each = ::open(folder.path.c_str(), O_RDONLY | O_DIRECTORY);
        bool placed = whole >= 0 && each >= 0 && place(whole, kBase, kSpan) && place(each, kBase + kNoSuchPid + 1, 1) &&
                      place(each, kBase + 1, 1) && place(each, kBase + ::getpid(), 1);
        for (long i = 0; placed && i < 20'000; ++i) placed = place(each, kBase + kNoSuchPid + 3 + 2 * i, 1);
        if (!placed || ::write(ready[1], "s", 1) != 1) ::_exit(2);
        ::execlp("sleep", "sleep", "600", static_cast<char*>(nullptr));
        ::_exit(3);
    }
    char c = 0;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    const pid_t window = ::fork();
    if (window == 0) {
        FolderInstanceMark mark(shown, FolderUseKind::Settings);
        if (::write(ready[1], "w", 1) != 1) ::_exit(2);
        ::pause();
        ::_exit(0);
    }
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    // Until the stranger runs another program.
    for (int i = 0; i < 500 && BytesOf("/proc/" + std::to_string(stranger) + "/comm") != "sleep\n"; ++i) ::usleep(10'000);
    size_t looks = 0;
    const std::vector<long> found = InstancesUsingFolder(shown, FolderUseKind::Settings, &looks);
    EXPECT_NE(std::find(found.begin(), found.end(), long(window)), found.end());
    for (const long pid : found) {
        EXPECT_NE(pid, 1);
        EXPECT_NE(pid, long(stranger));
        EXPECT_LT(pid, kNoSuchPid);
    }
    EXPECT_LT(looks, 1000u);  // the processes of this program, not the 20,000 locks
    ::kill(window, SIGKILL);
    ::waitpid(window, nullptr, 0);
    const std::vector<long> after = InstancesUsingFolder(shown, FolderUseKind::Settings);
    EXPECT_EQ(std::find(after.begin(), after.end(), long(window)), after.end());
    ::kill(stranger, SIGKILL);
    ::waitpid(stranger, nullptr, 0);
    ::close(ready[0]);
    ::close(ready[1]);
}
