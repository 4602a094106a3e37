#include "base/core/FolderLocks.h"

#include <fcntl.h>
#include <pwd.h>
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
#include "base/core/Folders.h"
#include "support/EventWait.h"
#include "support/MarkStranger.h"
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
// hold; a link; a pipe; a folder) is never written into nor removed: the lock is refused, and the
// refusal says what is there. Only a second name of a lock file the program made itself (a copy of the
// folder made with hard links) loses that name, and the lock is taken on a new file of one name.
TEST(FolderLocks, ALockFileThatNamesAnotherFileIsNeverWrittenIntoNorRemoved) {
    const std::string original = "the only copy of the original article text";
    TempFolder settings;
    SetProgramFolderForTests(settings.Join());
    const struct {
        const char* what;
        std::function<void(const fs::path& lock, const fs::path& other)> make;
        bool locks;
        const char16_t* said;
    } cases[] = {
        {"a second name of a file", [](const fs::path& lock, const fs::path& other) { fs::create_hard_link(other, lock); },
         false, u"硬链接"},
        {"a link to a file", [](const fs::path& lock, const fs::path& other) { fs::create_symlink(other, lock); }, false,
         u"符号链接"},
        {"a pipe", [](const fs::path& lock, const fs::path&) { ASSERT_EQ(::mkfifo(lock.c_str(), 0600), 0); }, false,
         u"命名管道"},
        {"a folder", [](const fs::path& lock, const fs::path&) { fs::create_directory(lock); }, false, u"文件夹"},
        {"a second name of the program's own lock file",
         [](const fs::path& lock, const fs::path&) {
             const fs::path copy = lock.parent_path() / "copied lock";
             {
                 FolderSaveLock held(ToText(lock.parent_path().string()));
                 ASSERT_TRUE(held.Result());
                 fs::create_hard_link(lock, copy);
             }
             fs::create_hard_link(copy, lock);
         },
         true, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder dir;
        const fs::path lock = dir.path / ".ztlock", other = dir.path / "article.txt.bak";
        std::ofstream(other, std::ios::binary) << original;
        c.make(lock, other);
        struct stat planted {};
        ASSERT_EQ(::lstat(lock.c_str(), &planted), 0);
        {
            FolderSaveLock held(dir.Join());
            EXPECT_EQ(bool(held.Result()), c.locks) << ToUtf8(held.Result().message);
            if (c.locks) {
                struct stat st {};
                ASSERT_EQ(::lstat(lock.c_str(), &st), 0);
                EXPECT_TRUE(S_ISREG(st.st_mode));
                EXPECT_EQ(st.st_nlink, 1u);
                EXPECT_NE(st.st_ino, planted.st_ino);
            } else {
                const Text message = held.Result().message;
                EXPECT_NE(message.find(u".ztlock"), Text::npos) << ToUtf8(message);
                EXPECT_NE(message.find(c.said), Text::npos) << ToUtf8(message);
                EXPECT_NE(message.find(u"请删除它或给它改名"), Text::npos) << ToUtf8(message);
            }
        }
        EXPECT_EQ(BytesOf(other), original);
        struct stat after {};
        if (c.locks) {
            EXPECT_FALSE(fs::exists(fs::symlink_status(lock)));
        } else {
            ASSERT_EQ(::lstat(lock.c_str(), &after), 0);  // what was planted stays as it was
            EXPECT_EQ(after.st_ino, planted.st_ino);
            EXPECT_EQ(after.st_mode, planted.st_mode);
        }
    }
    SetProgramFolderForTests(Text());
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
    ASSERT_TRUE(WaitUntil([&] { return BytesOf("/proc/" + std::to_string(stranger) + "/comm") == "sleep\n"; }));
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

// A folder is used elsewhere only where a process of this user that runs this program marks it: locks
// that a process running another program, or (as root) another user who may only read the folder,
// places at the marks' bytes (the old shared ones, the whole span of each kind, this process's own)
// make it used for neither kind. Another open of this process, and a window of this program, do.
TEST(FolderLocks, OnlyThisUsersWindowsMakeAFolderUsed) {
    SharedFolder folder(0755);
    const Text shown = folder.Shown();
    for (const bool asOther : {false, true}) {
        if (asOther && ::geteuid() != 0) continue;  // said at the end
        SCOPED_TRACE(asOther ? "another user" : "another program of this user");
        const MarkStranger stranger(folder.path.string(), asOther);
        ASSERT_GT(stranger.pid, 0);
        EXPECT_FALSE(FolderUsedElsewhere(shown, FolderUseKind::Settings));
        EXPECT_FALSE(FolderUsedElsewhere(shown, FolderUseKind::Results));
        {
            FolderUse mine(shown, FolderUseKind::Results);
            EXPECT_TRUE(FolderUsedElsewhere(shown, FolderUseKind::Results));
            EXPECT_FALSE(FolderUsedElsewhere(shown, FolderUseKind::Settings));
        }
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t window = ::fork();
        if (window == 0) {
            FolderUse use(shown, FolderUseKind::Settings);
            if (::write(ready[1], "w", 1) != 1) ::_exit(2);
            ::pause();
            ::_exit(0);
        }
        char c = 0;
        ASSERT_EQ(::read(ready[0], &c, 1), 1);
        EXPECT_TRUE(FolderUsedElsewhere(shown, FolderUseKind::Settings));
        ::kill(window, SIGKILL);
        ::waitpid(window, nullptr, 0);
        EXPECT_FALSE(FolderUsedElsewhere(shown, FolderUseKind::Settings));
        ::close(ready[0]);
        ::close(ready[1]);
    }
    if (::geteuid() != 0) GTEST_SKIP() << "another user's locks: acting as another user needs root";
}

// A lock file that can be neither used nor removed refuses the save at once where it is not waited
// for, and says in Chinese what is there, whose it is and what to do. Another user's link, pipe, second
// name of a file and private file in a shared folder (mode 1777, where no one may remove another's
// file), and a folder of that name, this user's or another's; what stands there stays as it was.
TEST(FolderLocks, AnUnusableLockFileIsNamedWithWhatWhoseAndWhatToDo) {
    const bool root = ::geteuid() == 0;
    const struct {
        const char* what;
        bool others;  // planted by another user
        std::function<void(const fs::path& lock)> make;
        std::vector<std::u16string> said;
    } cases[] = {
        {"a folder of this user's", false, [](const fs::path& lock) { fs::create_directory(lock); },
         {u"是一个文件夹", u"请删除它或给它改名"}},
        {"a folder", true, [](const fs::path& lock) { fs::create_directory(lock); }, {u"是一个文件夹"}},
        {"a link", true, [](const fs::path& lock) { fs::create_symlink("/nowhere/at/all", lock); },
         {u"是一个符号链接（指向 /nowhere/at/all）"}},
        {"a pipe", true, [](const fs::path& lock) { ASSERT_EQ(::mkfifo(lock.c_str(), 0600), 0); }, {u"是一个命名管道"}},
        {"a second name", true,
         [](const fs::path& lock) {
             std::ofstream(lock.parent_path() / "bob.txt") << "bob's";
             fs::create_hard_link(lock.parent_path() / "bob.txt", lock);
         },
         {u"是另一个文件的硬链接（这个文件共有 2 个名字）"}},
        {"a private file", true,
         [](const fs::path& lock) {
             std::ofstream(lock) << "4242 65534";
             ASSERT_EQ(::chmod(lock.c_str(), 0600), 0);
         },
         {u"当前用户不能打开它"}},
    };
    for (const auto& c : cases) {
        if (c.others && !root) continue;  // said at the end
        SCOPED_TRACE(c.what);
        SharedFolder folder(01777);
        const fs::path lock = folder.path / ".ztlock";
        ASSERT_EQ(InChild(c.others, [&] {
                      c.make(lock);
                      return ::testing::Test::HasFatalFailure() ? 1 : 0;
                  }),
                  0);
        struct stat planted {};
        ASSERT_EQ(::lstat(lock.c_str(), &planted), 0);
        int pipeEnds[2];
        ASSERT_EQ(::pipe(pipeEnds), 0);
        // Acted out by a user other than the planter (root may remove anything).
        const int code = InChild(false, [&] {
            if (root && c.others && (::setgid(1) != 0 || ::setuid(1) != 0)) return 90;
            const int dir = ::open(folder.path.c_str(), O_RDONLY | O_DIRECTORY);
            FolderSaveLock held(dir, folder.Shown(), false);
            const std::string message = ToUtf8(held.Result().message);
            (void)!::write(pipeEnds[1], message.data(), message.size());
            return held.Result() ? 0 : 1;
        });
        ::close(pipeEnds[1]);
        char buffer[2048] = {};
        const ssize_t n = ::read(pipeEnds[0], buffer, sizeof buffer - 1);
        ::close(pipeEnds[0]);
        const Text message = ToText(std::string(buffer, size_t(std::max<ssize_t>(n, 0))));
        EXPECT_EQ(code, 1) << ToUtf8(message);
        std::vector<std::u16string> said = c.said;
        said.push_back(u"锁文件 " + folder.Shown() + u"/.ztlock");
        if (c.others) said.push_back(u"属于用户 nobody。"), said.push_back(u"请让用户 nobody 或管理员删除它");
        for (const std::u16string& part : said) EXPECT_NE(message.find(part), Text::npos) << ToUtf8(part) << " in " << ToUtf8(message);
        // No English error text: the only Latin letters are those of the paths and the user's name.
        Text rest = message;
        const struct passwd* self = ::getpwuid(::geteuid());
        for (const Text& known : {folder.Shown(), Text(u".ztlock"), Text(u"/nowhere/at/all"), Text(u"nobody"),
                                  ToText(self ? self->pw_name : "")})
            for (size_t at; (at = rest.find(known)) != Text::npos;) rest.erase(at, known.size());
        EXPECT_EQ(std::count_if(rest.begin(), rest.end(), [](char16_t ch) { return ch < 0x80 && std::isalpha(int(ch)); }), 0)
            << ToUtf8(message);
        struct stat after {};
        ASSERT_EQ(::lstat(lock.c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, planted.st_ino);
        EXPECT_EQ(after.st_mode, planted.st_mode);
    }
    if (!root) GTEST_SKIP() << "another user's lock files: acting as another user needs root";
}
