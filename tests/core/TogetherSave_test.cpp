// The together-save against what a folder from elsewhere may hold (records, links, hard links,
// hidden files of another user), against a copied or re-mounted folder, and against a second
// process saving the same files at the same moment.
#include "base/core/TogetherSave.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/core/Files.h"
#include "base/core/FolderLocks.h"
#include "base/core/Folders.h"
#include "base/core/LargeBuffer.h"
#include "base/core/Sha1.h"
#include "support/KilledChild.h"
#include "support/TempFolder.h"

namespace fs = std::filesystem;

namespace {
ByteBuffer BytesAt(const fs::path& p) {
    ByteBuffer b;
    return ReadWholeFile(ToText(p.string()), b) ? b : ByteBuffer("(none)");
}

void Put(const fs::path& p, const std::string& bytes) {
    fs::create_directories(p.parent_path());
    ASSERT_TRUE(WriteFileAtomically(ToText(p.string()), ByteBuffer(bytes)));
}

std::string RecordOf(const fs::path& main, char state) {
    const std::string name = main.filename().string();
    return (main.parent_path() / (".ztsave-" + Sha1Hex(name.data(), name.size()).substr(0, 16) + "." + state)).string();
}

ByteBuffer Fields(const std::vector<std::string>& fields) {
    ByteBuffer bytes;
    for (const std::string& f : fields) bytes += f + std::string(1, '\0');
    return bytes;
}

std::vector<std::string> HiddenUnder(const fs::path& folder) {
    std::vector<std::string> found;
    for (const auto& e : fs::recursive_directory_iterator(folder))
        if (e.path().filename().string()[0] == '.') found.push_back(fs::relative(e.path(), folder).string());
    std::sort(found.begin(), found.end());
    return found;
}

// The most memory the process held at once since `mark` was called, above what it held then; -1
// where the kernel cannot reset that peak.
struct PeakMemory {
    static long Field(const char* name) {
        std::FILE* f = std::fopen("/proc/self/status", "r");
        if (!f) return -1;
        char line[256];
        long kb = -1;
        while (std::fgets(line, sizeof line, f))
            if (std::strncmp(line, name, std::strlen(name)) == 0) kb = std::atol(line + std::strlen(name));
        std::fclose(f);
        return kb;
    }
    long atMark = -1;
    bool Mark() {
        std::FILE* f = std::fopen("/proc/self/clear_refs", "w");
        if (!f) return false;
        const bool reset = std::fputs("5", f) >= 0;  // the peak resident size starts again from now
        if (std::fclose(f) != 0 || !reset) return false;
        atMark = Field("VmRSS:");
        return atMark >= 0;
    }
    long KilobytesAbove() const { return Field("VmHWM:") - atMark; }
};

// A save of three files that share one tag, through a lock of its own.
FileResult SaveTagged(const fs::path& folder, const std::string& tag) {
    const Text main = ToText((folder / "main.ini").string());
    SafeWriteBatch batch(SafeWriteBatch::Placement::Together, main);
    for (const char* list : {"ini/a", "ini/b"})
        if (FileResult r = batch.Add(ToText((folder / list).string()), ByteBuffer(tag + " " + list)); !r) return r;
    if (FileResult r = batch.Add(main, ByteBuffer(tag)); !r) return r;
    return batch.Commit();
}
}  // namespace

// A scheme folder from elsewhere whose record names a file outside it, through a link at the end of
// its path or a folder link inside it, with a few hundred inode guesses (as the first record format
// allowed) or with the right content (as an attacker who knows the file could write): importing the
// scheme file mends nothing there and removes nothing outside, and the record stays as it was.
TEST(TogetherSave, ARecordFromElsewhereRemovesNothingOutsideItsFolder) {
    TempFolder dir;
    const fs::path victim = dir.path / "软件配置.ini";
    const fs::path scheme = dir.path / "received";
    Put(victim, "mine");
    Put(scheme / "s.ini", "scheme");
    fs::create_symlink("../软件配置.ini", scheme / "ini.lst");
    fs::create_symlink("..", scheme / "up");
    struct stat st {};
    ASSERT_EQ(::stat(victim.c_str(), &st), 0);
    const std::string sha1 = Sha1Hex(ByteBuffer("mine"));
    for (const std::string target : {"ini.lst", "up/软件配置.ini"}) {
        for (const char state : {'b', 'f', 'p'}) {
            SCOPED_TRACE(target + " " + state);
            // The first format: "undo" a new file placed at target, once for every inode guess.
            std::vector<std::string> guesses = {"zeltrac together-save 1"};
            for (ino_t ino = st.st_ino - 150; ino <= st.st_ino + 150; ++ino)
                for (const std::string& f : {target, std::string(".ztabcdef"), std::to_string(ino), std::string(), std::string("0")})
                    guesses.push_back(f);
            // The present format, with the outside file's true content.
            const std::vector<std::string> knowing = {"zeltrac together-save 2", target, ".ztabcdef", "4", sha1, "", "", ""};
            for (const ByteBuffer& record : {Fields(guesses), Fields(knowing)}) {
                Put(RecordOf(scheme / "s.ini", state), record);
                Text ignored;
                EXPECT_TRUE(FinishInterruptedSave(ToText((scheme / "s.ini").string()), &ignored));
                EXPECT_NE(ignored.find(u"已忽略"), Text::npos);
                EXPECT_EQ(BytesAt(victim), "mine");
                EXPECT_EQ(BytesAt(RecordOf(scheme / "s.ini", state)), record);  // nothing of it done
                fs::remove(RecordOf(scheme / "s.ini", state));
            }
        }
    }
}

// A save killed between its steps in the settings' lists (a list written ahead for a commit that never
// came, a list being removed after it was proven to hold what was recorded) leaves hidden files that
// bear the program's mark: the next clearing of the folder removes them, and nothing else.
TEST(TogetherSave, WhatAKilledSaveLeavesInTheListsFolderIsCleared) {
    TempFolder settings;
    SetProgramFolderForTests(ToText(settings.path.string()));
    const struct {
        const char* what;
        int step;
        std::function<void(const fs::path& main, const fs::path& list)> work;
    } cases[] = {
        {"a list written ahead", 1000,
         [](const fs::path& main, const fs::path& list) {
             SafeWriteBatch batch(SafeWriteBatch::Placement::Together, ToText(main.string()));
             std::string sha1;
             uint64_t size = 0;
             const BytePieces pieces = [](const BytePut& put) { return put("the new list"); };
             if (!AddPiecesTogether(batch, ToText(list.string()), pieces, sha1, size)) ::_exit(2);
             ::_exit(0);  // killed before the commit: no destructor runs
         }},
        {"a list being removed", 1,
         [](const fs::path&, const fs::path& list) {
             (void)RemoveFileHolding(ToText(list.string()), 8, Sha1Hex(ByteBuffer("old list")));
             ::_exit(3);  // the kill comes first
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder dir;
        const fs::path main = dir.path / "s.ini", list = dir.path / "ini" / "[功能组]0_欲替换";
        Put(main, "settings");
        Put(list, "old list");
        Put(dir.path / "ini" / "other", "other list");
        const int code = RunInChildKilledAtStep(c.step, [&] { c.work(main, list); });
        EXPECT_TRUE(code == 0 || code == -SIGKILL) << code;
        ASSERT_EQ(HiddenUnder(dir.path / "ini").size(), 1u);
        const LeftoverClearing cleared = ClearLeftoverTemporaryFiles(ToText((dir.path / "ini").string()));
        EXPECT_EQ(cleared.removed, 1u);
        EXPECT_TRUE(cleared.kept.empty());
        EXPECT_EQ(HiddenUnder(dir.path / "ini"), std::vector<std::string>{});
        EXPECT_EQ(BytesAt(dir.path / "ini" / "other"), "other list");
        EXPECT_EQ(BytesAt(main), "settings");
    }
    SetProgramFolderForTests(Text());
}

// A record that is not one of ours stands where a save must put its own: the save is refused, says
// what is there and whose it is, and leaves the record and every file as they were.
TEST(TogetherSave, ASaveNeverRemovesARecordThatIsNotOurs) {
    TempFolder dir;
    const fs::path main = dir.path / "s.ini";
    Put(main, "old");
    Put(dir.path / "ini" / "list", "old list");
    for (const char state : {'p', 'f', 'b'}) {
        for (const bool link : {false, true}) {
            SCOPED_TRACE(std::string(1, state) + (link ? " link" : " file"));
            const std::string record = RecordOf(main, state);
            if (link)
                fs::create_symlink("/nowhere", record);
            else
                Put(record, "not a record of this program");
            SafeWriteBatch batch(SafeWriteBatch::Placement::Together, ToText(main.string()));
            ASSERT_TRUE(batch.Add(ToText((dir.path / "ini" / "list").string()), ByteBuffer("new list")));
            ASSERT_TRUE(batch.Add(ToText(main.string()), ByteBuffer("new")));
            const FileResult saved = batch.Commit();
            EXPECT_FALSE(saved);
            EXPECT_NE(saved.message.find(ToText(record)), Text::npos) << ToUtf8(saved.message);
            EXPECT_NE(saved.message.find(u"当前用户"), Text::npos) << ToUtf8(saved.message);
            EXPECT_TRUE(fs::is_symlink(record) || BytesAt(record) == "not a record of this program");
            EXPECT_EQ(BytesAt(main), "old");
            EXPECT_EQ(BytesAt(dir.path / "ini" / "list"), "old list");
            fs::remove(record);
        }
    }
    EXPECT_EQ(HiddenUnder(dir.path), std::vector<std::string>{});
}

// What else a received folder may hold against the user. Each case: the files outside the folder and
// the user's own keep their content and mode, and the folder's own files are all old or all new.
TEST(TogetherSave, AReceivedFolderCannotTurnARecordAgainstTheUser) {
    TempFolder dir;
    const fs::path secret = dir.path / "secret";
    Put(secret, "key");
    ::chmod(secret.c_str(), 0600);
    const fs::path scheme = dir.path / "received";
    const fs::path main = scheme / "s.ini";
    const std::string keySha1 = Sha1Hex(ByteBuffer("key"));
    struct Case {
        const char* what;
        std::vector<std::string> record;
        char state;
        std::function<void()> plant;
    };
    const Case cases[] = {
        // A hidden "new" file that is a second name of the secret: placing it would take over the
        // scheme file's mode (0644) for the secret.
        {"hard link as the new file", {"zeltrac together-save 2", "s.ini", ".ztaaaaaa", "3", keySha1, "", "", ""}, 'f',
         [&] { fs::create_hard_link(secret, scheme / ".ztaaaaaa"); }},
        // A hidden file that is a symbolic link to the secret.
        {"link as the new file", {"zeltrac together-save 2", "s.ini", ".ztaaaaaa", "3", keySha1, "", "", ""}, 'f',
         [&] { fs::create_symlink(secret, scheme / ".ztaaaaaa"); }},
        // A name reached through a folder link, in a record in the present format.
        {"folder link", {"zeltrac together-save 2", "up/secret", ".ztaaaaaa", "3", keySha1, "", "", ""}, 'b',
         [&] { fs::create_symlink("..", scheme / "up"); }},
        // One target named twice, and one hidden name used twice.
        {"target twice", {"zeltrac together-save 2", "s.ini", ".ztaaaaaa", "3", keySha1, "", "", "",
                          "s.ini", ".ztbbbbbb", "3", keySha1, "", "", ""}, 'f', [] {}},
        {"hidden name twice", {"zeltrac together-save 2", "s.ini", ".ztaaaaaa", "3", keySha1, ".ztaaaaaa", "3", keySha1}, 'b', [] {}},
        // Absolute and climbing paths.
        {"absolute", {"zeltrac together-save 2", secret.string(), ".ztaaaaaa", "3", keySha1, "", "", ""}, 'b', [] {}},
        {"climbing", {"zeltrac together-save 2", "x/../../secret", ".ztaaaaaa", "3", keySha1, "", "", ""}, 'b', [] {}},
        // The record itself a link to a record elsewhere.
        {"record is a link", {}, 'f', [&] {
             Put(dir.path / "elsewhere", std::string(Fields({"zeltrac together-save 2", "s.ini", ".ztaaaaaa", "3", keySha1, "", "", ""})));
             fs::create_symlink(dir.path / "elsewhere", RecordOf(main, 'f'));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(scheme);
        Put(main, "old");
        c.plant();
        if (!c.record.empty()) Put(RecordOf(main, c.state), std::string(Fields(c.record)));
        (void)FinishInterruptedSave(ToText(main.string()));
        EXPECT_EQ(BytesAt(secret), "key");
        struct stat st {};
        ASSERT_EQ(::stat(secret.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        EXPECT_TRUE(BytesAt(main) == "old" || BytesAt(main) == "key") << BytesAt(main);
        EXPECT_TRUE(fs::exists(fs::symlink_status(c.record.empty() ? RecordOf(main, 'f') : RecordOf(main, c.state))));
    }
}

// An export cut off between two placements, then copied elsewhere (as after a crash, to a stick):
// the copy's record is completed by content, not by inode numbers that the copy does not share. A
// copy that lacks one of the hidden files cannot be completed or undone: that is said, with what the
// files hold, and the record and the hidden files stay.
TEST(TogetherSave, ACopiedHalfSaveIsCompletedOrToldAndKept) {
    TempFolder dir;
    const fs::path origin = dir.path / "origin";
    for (int i = 0; i < 6; ++i) Put(origin / "ini" / std::to_string(i), "old " + std::to_string(i));
    Put(origin / "s.ini", "old");
    // Killed once three of the seven files are in place.
    int placed = 0;
    const int result = RunInChildKilledAtStep(1000, [&] {
        SetFileErrorForTests([&](FileAccess access, const Text&) {
            if (access == FileAccess::Place && ++placed == 4) ::raise(SIGKILL);
            return 0;
        });
        SafeWriteBatch batch(SafeWriteBatch::Placement::Together, ToText((origin / "s.ini").string()));
        for (int i = 0; i < 6; ++i) (void)batch.Add(ToText((origin / "ini" / std::to_string(i)).string()), ByteBuffer("new " + std::to_string(i)));
        (void)batch.Add(ToText((origin / "s.ini").string()), ByteBuffer("new"));
        (void)batch.Commit();
    });
    ASSERT_EQ(result, -SIGKILL);
    ASSERT_FALSE(HiddenUnder(origin).empty());
    for (const bool whole : {true, false}) {
        SCOPED_TRACE(whole ? "whole copy" : "a hidden file missing");
        const fs::path copy = dir.path / (whole ? "whole" : "partial");
        fs::copy(origin, copy, fs::copy_options::recursive);
        if (!whole) {
            // A new list not yet in place: without it the save can be neither completed nor undone
            // to the end the record says.
            for (const std::string& hidden : HiddenUnder(copy))
                if (hidden.find("ini/.zt") == 0 && BytesAt(copy / hidden).substr(0, 3) == "new") {
                    fs::remove(copy / hidden);
                    break;
                }
        }
        // (The lock file the killed save held goes with the next save lock.)
        std::vector<std::string> hiddenBefore = HiddenUnder(copy);
        std::erase(hiddenBefore, ".ztlock");
        const FileResult finished = FinishInterruptedSave(ToText((copy / "s.ini").string()));
        if (whole) {
            EXPECT_TRUE(finished) << ToUtf8(finished.message);
            EXPECT_EQ(BytesAt(copy / "s.ini"), "new");
            for (int i = 0; i < 6; ++i) EXPECT_EQ(BytesAt(copy / "ini" / std::to_string(i)), "new " + std::to_string(i));
            EXPECT_TRUE(HiddenUnder(copy).empty());
        } else {
            EXPECT_FALSE(finished);
            EXPECT_NE(finished.message.find(u"既不够把它完成，也不够恢复原样"), Text::npos) << ToUtf8(finished.message);
            EXPECT_NE(finished.message.find(u"个隐藏文件"), Text::npos) << ToUtf8(finished.message);
            EXPECT_EQ(HiddenUnder(copy), hiddenBefore);
        }
    }
}

// Two processes save the same three files 200 times each at the same moment: every save lands whole
// (none fails), the files are always one save's when read under the lock, and nothing hidden stays.
TEST(TogetherSave, TwoProcessesSavingAtOnceEachLandWhole) {
    TempFolder dir;
    fs::create_directory(dir.path / "ini");
    ASSERT_TRUE(SaveTagged(dir.path, "start"));
    std::vector<pid_t> children;
    for (const char* who : {"p", "q"}) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            int failed = 0;
            for (int i = 0; i < 200; ++i)
                if (const FileResult r = SaveTagged(dir.path, who + std::to_string(i)); !r) {
                    std::cerr << who << i << ": " << r.error << " " << ToUtf8(r.message) << "\n";
                    ++failed;
                }
            ::_exit(failed == 0 ? 0 : 1);
        }
        children.push_back(pid);
    }
    int mixed = 0;
    for (int i = 0; i < 100; ++i) {
        FolderSaveLock lock(dir.Join());
        ASSERT_TRUE(lock.Result());
        ::usleep(2000);
        const ByteBuffer tag = BytesAt(dir.path / "main.ini");
        if (BytesAt(dir.path / "ini/a") != tag + " ini/a" || BytesAt(dir.path / "ini/b") != tag + " ini/b") ++mixed;
    }
    for (const pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    EXPECT_EQ(mixed, 0);
    EXPECT_TRUE(HiddenUnder(dir.path).empty()) << HiddenUnder(dir.path).front();
}

namespace {
// The mount points at or below `folder` (from /proc/self/mountinfo).
std::vector<std::string> MountsUnder(const fs::path& folder) {
    std::error_code ec;
    const std::string base = fs::weakly_canonical(folder, ec).string();
    std::vector<std::string> mounts;
    std::ifstream info("/proc/self/mountinfo");
    for (std::string line; std::getline(info, line);) {
        // The fifth field, with space, tab, newline and backslash written as octal escapes.
        std::istringstream fields(line);
        std::string field;
        for (int i = 0; i < 5; ++i) fields >> field;
        std::string point;
        for (size_t i = 0; i < field.size(); ++i) {
            if (field[i] == '\\' && i + 3 < field.size()) {
                point += char(std::stoi(field.substr(i + 1, 3), nullptr, 8));
                i += 3;
            } else {
                point += field[i];
            }
        }
        if (point == base || point.starts_with(base + "/")) mounts.push_back(point);
    }
    return mounts;
}

// A FAT file system in an image, mounted by the kernel or, where it has no FAT driver (a container),
// by the FUSE one. Unmount and mount again model taking a stick out and putting it back.
struct FatImage {
    fs::path image, mount;
    bool fuse = false;
    std::string why;  // empty when mounted
    explicit FatImage(const fs::path& folder) : image(folder / "fat.img"), mount(folder / "fat") {
        fs::create_directory(mount);
        const std::string make = "truncate -s 16M '" + image.string() + "' && mkfs.vfat '" + image.string() + "' >/dev/null 2>&1";
        if (std::system(make.c_str()) != 0) {
            why = "mkfs.vfat is missing (package dosfstools)";
            return;
        }
        if (!Mount()) why = "neither a loop mount of vfat nor fusefat is allowed here";
    }
    bool Mount() {
        if (!fuse && std::system(("mount -o loop '" + image.string() + "' '" + mount.string() + "' >/dev/null 2>&1").c_str()) == 0)
            return true;
        // hard_remove: a removed name goes at once, as on the kernel's FAT, even while a killed
        // writer's descriptor is still being released; without it FUSE keeps the file under a
        // ".fuse_hidden" name until then.
        fuse = std::system(("fusefat -o rw+,hard_remove '" + image.string() + "' '" + mount.string() + "' >/dev/null 2>&1").c_str()) == 0;
        return fuse;
    }
    // Unmounts (a FUSE mount the FUSE way, else or failing that with umount) and waits until the
    // mount is gone: a mount still busy is tried again for a few seconds. True when it is gone.
    bool Unmount() {
        const std::string quoted = "'" + mount.string() + "'";
        const std::string command = (fuse ? "fusermount -u " + quoted + " >/dev/null 2>&1 || " : std::string()) +
                                    "umount " + quoted + " >/dev/null 2>&1";
        for (int i = 0; i < 100 && !MountsUnder(mount).empty(); ++i) {
            (void)std::system(command.c_str());
            if (!MountsUnder(mount).empty()) ::usleep(50'000);
        }
        return MountsUnder(mount).empty();
    }
    ~FatImage() {
        // A test that stopped early leaves no mount behind: one that stays busy is detached.
        if (!Unmount()) (void)std::system(("umount -l '" + mount.string() + "' >/dev/null 2>&1").c_str());
    }
};
}  // namespace

// On FAT, which has no hard links and numbers its files anew at every mount, a save killed at any
// step is completed or undone after the stick is taken out and put back, and leaves no hidden file.
TEST(TogetherSave, AFatStickKilledAtAnyStepAndPluggedAgainIsWhole) {
    if (::geteuid() != 0) GTEST_SKIP() << "mounting an image needs root";
    int outcomes[2] = {0, 0};
    for (int k = 1, result = -1; result != 0; ++k) {
        ASSERT_LT(k, 100);
        TempFolder dir;
        FatImage fat(dir.path);
        if (!fat.why.empty()) GTEST_SKIP() << fat.why;
        const fs::path folder = fat.mount / "scheme";
        Put(folder / "ini/a", "old a");
        Put(folder / "s.ini", "old");
        result = RunInChildKilledAtStep(k, [&] {
            SafeWriteBatch batch(SafeWriteBatch::Placement::Together, ToText((folder / "s.ini").string()));
            for (const char* n : {"ini/a", "ini/b", "s.ini"})
                if (FileResult r = batch.Add(ToText((folder / n).string()), ByteBuffer(std::string("new ") + n)); !r) {
                    std::fprintf(stderr, "%s\n", ToUtf8(r.message).c_str());
                    _exit(2);
                }
            if (FileResult r = batch.Commit(); !r) {
                std::fprintf(stderr, "%s\n", ToUtf8(r.message).c_str());
                _exit(3);
            }
        });
        ASSERT_TRUE(result == 0 || result == -SIGKILL) << result;
        ASSERT_TRUE(fat.Unmount()) << "killed at step " << k;
        ASSERT_TRUE(fat.Mount());
        const FileResult finished = FinishInterruptedSave(ToText((folder / "s.ini").string()));
        ASSERT_TRUE(finished) << "killed at step " << k << ": " << ToUtf8(finished.message);
        const bool isNew = BytesAt(folder / "s.ini") == "new s.ini";
        ++outcomes[isNew];
        EXPECT_EQ(BytesAt(folder / "ini/a"), isNew ? "new ini/a" : "old a") << "killed at step " << k;
        EXPECT_EQ(BytesAt(folder / "ini/b"), isNew ? "new ini/b" : "(none)") << "killed at step " << k;
        EXPECT_EQ(HiddenUnder(folder), std::vector<std::string>()) << "killed at step " << k;
        EXPECT_TRUE(fat.Unmount()) << "killed at step " << k;
        EXPECT_EQ(MountsUnder(dir.path), std::vector<std::string>()) << "killed at step " << k;
    }
    EXPECT_GT(outcomes[0], 0);
    EXPECT_GT(outcomes[1], 0);
}

// A received record of 16 MiB (NUL bytes compress to almost nothing in a download), bare or behind a
// true header: it is found not to be ours after reading it in pieces, never held whole nor split
// into millions of fields, and said so; a record over the bound is not read at all.
TEST(TogetherSave, AHugeRecordIsTakenForForeignInLittleMemory) {
    TempFolder dir;
    const fs::path main = dir.path / "s.ini";
    Put(main, "old");
    const std::string header = std::string("zeltrac together-save 2") + '\0';
    const struct {
        const char* what;
        std::string head;
        off_t size;
    } cases[] = {
        {"NUL bytes", "", off_t(16) << 20},
        {"a header and NUL bytes", header, off_t(16) << 20},
        {"over the bound", header, off_t(65) << 20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string record = RecordOf(main, 'f');
        {
            std::FILE* f = std::fopen(record.c_str(), "wb");
            ASSERT_NE(f, nullptr);
            std::fwrite(c.head.data(), 1, c.head.size(), f);
            std::fclose(f);
            ASSERT_EQ(::truncate(record.c_str(), c.size), 0);
        }
        PeakMemory peak;
        if (!peak.Mark()) GTEST_SKIP() << "the kernel does not reset the peak resident size here";
        Text ignored;
        EXPECT_TRUE(FinishInterruptedSave(ToText(main.string()), &ignored));
        EXPECT_LT(peak.KilobytesAbove(), 4 * 1024);
        EXPECT_NE(ignored.find(u"已忽略"), Text::npos) << ToUtf8(ignored);
        EXPECT_EQ(BytesAt(main), "old");
        EXPECT_EQ(fs::file_size(record), uint64_t(c.size));
        fs::remove(record);
    }
}

// A save that replaces a large file reads the old one to record what it held, but never holds it whole:
// the old side file of a large saved text is as large as the text, and a close would hold it twice.
TEST(TogetherSave, ALargeFileItReplacesIsNeverHeldWhole) {
    TempFolder dir;
    const fs::path main = dir.path / "s.ini", large = dir.path / "ini" / "large";
    Put(main, "old");
    Put(large, std::string(size_t(48) << 20, 'o'));
    SafeWriteBatch batch(SafeWriteBatch::Placement::Together, ToText(main.string()));
    ASSERT_TRUE(batch.Add(ToText(large.string()), ByteBuffer("new large")));
    ASSERT_TRUE(batch.Add(ToText(main.string()), ByteBuffer("new")));
    ReleaseSpareMemory(true);  // the freed 48 MB of the set-up is not there to be taken again
    PeakMemory peak;
    if (!peak.Mark()) GTEST_SKIP() << "the kernel does not reset the peak resident size here";
    ASSERT_TRUE(batch.Commit());
    EXPECT_LT(peak.KilobytesAbove(), 8 * 1024);
    EXPECT_EQ(BytesAt(large), "new large");
    EXPECT_EQ(BytesAt(main), "new");
}

// A large file that a save replaces is hashed while the new one is written. Left as it is, or
// changed in place after that hash (the same size: only its times tell), it is recorded as it is at
// the commit: a save killed at any step is completed or undone, nothing hidden stays behind, and an
// undone save leaves the file as it was at the commit.
TEST(TogetherSave, ALargeFileItReplacesIsRecordedAsItIsAtTheCommit) {
    const ScopedUnsettledTimeForTests settled(std::chrono::milliseconds(20));
    const std::string before(size_t(2) << 20, 'a'), changed(size_t(2) << 20, 'b');
    for (const bool change : {false, true}) {
        int outcomes[2] = {0, 0};
        for (int k = 1, result = -1; result != 0; ++k) {
            ASSERT_LT(k, 100);
            TempFolder dir;
            const fs::path main = dir.path / "s.ini", large = dir.path / "ini" / "large";
            Put(main, "old");
            Put(large, before);
            ::usleep(50'000);  // its last change lies before the time the hash ahead takes as unsettled
            result = RunInChildKilledAtStep(k, [&] {
                SafeWriteBatch batch(SafeWriteBatch::Placement::Together, ToText(main.string()));
                std::string sha1;
                uint64_t size = 0;
                const BytePieces pieces = [](const BytePut& put) { return put("new large"); };
                if (!AddPiecesTogether(batch, ToText(large.string()), pieces, sha1, size)) ::_exit(2);
                ::usleep(50'000);  // the hash ahead is done
                if (change) {
                    const int fd = ::open(large.c_str(), O_WRONLY);
                    if (fd < 0 || ::pwrite(fd, changed.data(), changed.size(), 0) != ssize_t(changed.size())) ::_exit(3);
                    ::close(fd);
                }
                if (!batch.Add(ToText(main.string()), ByteBuffer("new")) || !batch.Commit()) ::_exit(4);
            });
            ASSERT_TRUE(result == 0 || result == -SIGKILL) << result;
            const FileResult finished = FinishInterruptedSave(ToText(main.string()));
            ASSERT_TRUE(finished) << "killed at step " << k << ": " << ToUtf8(finished.message);
            const bool isNew = BytesAt(main) == "new";
            ++outcomes[isNew];
            if (isNew)
                EXPECT_EQ(BytesAt(large), "new large") << "killed at step " << k;
            else
                EXPECT_EQ(BytesAt(large), change ? changed : before) << "killed at step " << k;
            EXPECT_EQ(HiddenUnder(dir.path), std::vector<std::string>()) << "changed " << change << ", killed at step " << k;
        }
        EXPECT_GT(outcomes[0], 0);
        EXPECT_GT(outcomes[1], 0);
    }
}

// A file that turns into a named pipe after the save looked at it is refused as a pipe, by its name,
// not with an error left over from elsewhere; nothing of the folder changes.
TEST(TogetherSave, AFileThatBecameAPipeMeanwhileIsNamedAsOne) {
    TempFolder dir;
    const fs::path main = dir.path / "s.ini", side = dir.path / "side.txt", fifo = dir.path / "fifo";
    Put(main, "old");
    Put(side, "old side");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    SafeWriteBatch batch(SafeWriteBatch::Placement::Together, ToText(main.string()));
    ASSERT_TRUE(batch.Add(ToText(side.string()), ByteBuffer("new side")));
    ASSERT_TRUE(batch.Add(ToText(main.string()), ByteBuffer("new")));
    bool swapped = false;
    ScopedFileErrorForTests seam([&](FileAccess access, const Text&) {
        if (access == FileAccess::Flush && !swapped) swapped = ::rename(fifo.c_str(), side.c_str()) == 0;
        return 0;
    });
    const FileResult saved = batch.Commit();
    ASSERT_TRUE(swapped);
    EXPECT_FALSE(saved);
    EXPECT_EQ(saved.error, kNotRegularFile);
    EXPECT_NE(saved.message.find(NotRegularFileMessage(S_IFIFO)), Text::npos) << ToUtf8(saved.message);
    EXPECT_EQ(BytesAt(main), "old");
}

// A reader of a shared folder (who may open it and its files, not write there) takes every lock it can
// get on the folder and on its files, also on the lock file a killed save left: the saves of the
// folder's writers still go through. A writer that holds the save lock is named when a save gives up
// waiting for it.
TEST(TogetherSave, AReaderOfTheFolderCannotHoldUpItsSaves) {
    if (::geteuid() != 0) GTEST_SKIP() << "acting as another user needs root";
    TempFolder dir;
    const fs::path shared = dir.path / "shared";
    fs::create_directories(shared / "ini");
    for (const fs::path& p : {dir.path, shared, shared / "ini"}) ASSERT_EQ(::chmod(p.c_str(), 0755), 0);
    ASSERT_TRUE(SaveTagged(shared, "one"));
    // A save killed while it held the lock.
    const int killed = RunInChildKilledAtStep(1, [&] { ASSERT_TRUE(SaveTagged(shared, "two")); });
    ASSERT_EQ(killed, -SIGKILL);

    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t reader = ::fork();
    if (reader == 0) {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(1);
        std::vector<int> open;
        for (const fs::path& p : {shared, shared / ".ztlock", shared / "main.ini", shared / "ini"}) {
            const int fd = ::open(p.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd < 0) continue;
            (void)::flock(fd, LOCK_EX | LOCK_NB);
            struct flock range {};
            range.l_type = F_RDLCK;
            range.l_whence = SEEK_SET;
            (void)::fcntl(fd, F_OFD_SETLK, &range);
            open.push_back(fd);
        }
        if (::write(ready[1], "r", 1) != 1) ::_exit(2);
        ::pause();
        ::_exit(0);
    }
    char c = 0;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    const FileResult saved = SaveTagged(shared, "three");
    EXPECT_TRUE(saved) << ToUtf8(saved.message);
    EXPECT_EQ(BytesAt(shared / "main.ini"), "three");
    EXPECT_EQ(HiddenUnder(shared), std::vector<std::string>());
    ::kill(reader, SIGKILL);
    ::waitpid(reader, nullptr, 0);

    const pid_t writer = ::fork();
    if (writer == 0) {
        FolderSaveLock held(ToText(shared.string()));
        if (!held.Result() || ::write(ready[1], "w", 1) != 1) ::_exit(2);
        ::pause();
        ::_exit(0);
    }
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    const FileResult waited = SaveTagged(shared, "four");
    EXPECT_FALSE(waited);
    EXPECT_NE(waited.message.find(u"进程 " + ToText(std::to_string(writer))), Text::npos) << ToUtf8(waited.message);
    EXPECT_NE(waited.message.find(u"用户 root"), Text::npos) << ToUtf8(waited.message);
    ::kill(writer, SIGKILL);
    ::waitpid(writer, nullptr, 0);
    ::close(ready[0]);
    ::close(ready[1]);
}
