#include "base/core/Files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <random>
#include <set>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "base/core/Charset.h"
#include "base/core/ConfinedFolder.h"
#include "base/core/Containers.h"
#include "base/core/Random.h"
#include "base/core/Sha1.h"
#include "support/KilledChild.h"
#include "support/SanitizerRounds.h"
#include "support/TempFolder.h"

namespace fs = std::filesystem;

namespace {
struct TempDir {
    fs::path path;
    TempDir() : path(MakeTestTempFolder("zt-files")) {}
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    Text Join(const char* name) const { return ToText((path / name).string()); }
};
}  // namespace

TEST(Files, AtomicWriteReplacesAndKeepsModeOwnerAndGroup) {
    TempDir dir;
    Text p = dir.Join("文章.txt");
    ASSERT_TRUE(WriteFileAtomically(p, ByteBuffer("old")));
    chmod(ToUtf8(p).c_str(), 0640);
    const bool mayChown = ::chown(ToUtf8(p).c_str(), 1234, 5678) == 0;  // root (as in CI)
    ASSERT_TRUE(WriteFileAtomically(p, ByteBuffer("new content")));
    ByteBuffer b;
    ASSERT_TRUE(ReadWholeFile(p, b));
    EXPECT_EQ(b, "new content");
    struct stat st {};
    stat(ToUtf8(p).c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    if (mayChown) {
        EXPECT_EQ(st.st_uid, 1234u);
        EXPECT_EQ(st.st_gid, 5678u);
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path), fs::directory_iterator()), 1);  // no temp left
}

TEST(Files, NewFilesFollowTheUmaskWhileThreadsSave) {
    TempDir dir;
    const mode_t previous = ::umask(027);
    auto save = [&](int thread) {
        for (int i = 0; i < 300; ++i)
            (void)WriteFileAtomically(dir.Join(("t" + std::to_string(thread) + "-" + std::to_string(i)).c_str()),
                                ByteBuffer("x"));
    };
    std::thread a(save, 0), b(save, 1);
    a.join();
    b.join();
    EXPECT_EQ(::umask(previous), 027u);  // the process's umask was never changed for good
    int loose = 0;
    for (const auto& entry : fs::directory_iterator(dir.path)) {
        struct stat st {};
        ::stat(entry.path().c_str(), &st);
        if ((st.st_mode & 0777) != 0640) ++loose;
    }
    EXPECT_EQ(loose, 0);
}

TEST(Files, SavesNamesOfTheLongestAllowedLength) {
    TempDir dir;
    std::string chinese;
    for (int i = 0; i < 85; ++i) chinese += "文";  // 255 bytes
    for (const std::string& name : {chinese, std::string(255, 'a')}) {
        SCOPED_TRACE(name.size());
        const Text p = dir.Join(name.c_str());
        ASSERT_TRUE(WriteFileAtomically(p, ByteBuffer("one")));
        ASSERT_TRUE(WriteFileAtomically(p, ByteBuffer("two")));
        ByteBuffer b;
        ASSERT_TRUE(ReadWholeFile(p, b));
        EXPECT_EQ(b, "two");
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path), fs::directory_iterator()), 2);
}

TEST(Files, WritesThroughSymbolicLinks) {
    TempDir dir;
    fs::create_directory(dir.path / "real");
    ASSERT_TRUE(WriteFileAtomically(dir.Join("real/a.ini"), ByteBuffer("old")));
    chmod((dir.path / "real/a.ini").c_str(), 0600);
    fs::create_symlink("real/a.ini", dir.path / "relative");        // relative to the link's folder
    fs::create_symlink(dir.path / "relative", dir.path / "chain");  // a link to a link
    fs::create_symlink("real/new.ini", dir.path / "dangling");      // its file does not exist yet
    const struct {
        const char* link;
        const char* real;
    } cases[] = {{"relative", "real/a.ini"}, {"chain", "real/a.ini"}, {"dangling", "real/new.ini"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.link);
        const ByteBuffer content = ByteBuffer("through ") + c.link;
        ASSERT_TRUE(WriteFileAtomically(dir.Join(c.link), content));
        EXPECT_TRUE(fs::is_symlink(dir.path / c.link));
        ByteBuffer b;
        ASSERT_TRUE(ReadWholeFile(dir.Join(c.real), b));
        EXPECT_EQ(b, content);
    }
    struct stat st {};
    stat((dir.path / "real/a.ini").c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path / "real"), fs::directory_iterator()), 2);

    fs::create_symlink("loop2", dir.path / "loop1");
    fs::create_symlink("loop1", dir.path / "loop2");
    EXPECT_EQ(WriteFileAtomically(dir.Join("loop1"), ByteBuffer("x")).error, ELOOP);
}

TEST(Files, FailedWriteLeavesOldFileIntactAndSaysWhy) {
    TempDir dir;
    Text p = dir.Join("a.ini");
    ASSERT_TRUE(WriteFileAtomically(p, ByteBuffer("good")));
    for (int error : {ENOSPC, EACCES, EIO}) {
        ScopedFileErrorForTests failing(
            [&](FileAccess access, const Text&) { return access == FileAccess::Write ? error : 0; });
        const FileResult r = WriteFileAtomically(p, ByteBuffer("bad"));
        EXPECT_FALSE(r);
        EXPECT_EQ(r.error, error);
        EXPECT_EQ(r.message, FileErrorMessage(error));
    }
    ByteBuffer b;
    ASSERT_TRUE(ReadWholeFile(p, b));
    EXPECT_EQ(b, "good");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path), fs::directory_iterator()), 1);

    // A folder that does not exist: failure, nothing created.
    const FileResult missing = WriteFileAtomically(dir.Join("missing/x.txt"), ByteBuffer("x"));
    EXPECT_EQ(missing.error, ENOENT);
    EXPECT_EQ(missing.message, u"文件或文件夹不存在");
}

// Bytes handed over in pieces land as one file; pieces that find the target as it should be leave it
// untouched (the same file, nothing staged left behind); a failed write leaves the old file.
TEST(Files, AtomicWriteInPieces) {
    TempDir dir;
    const Text p = dir.Join("原文");
    const auto inode = [&p] {
        struct stat st {};
        ::stat(ToUtf8(p).c_str(), &st);
        return st.st_ino;
    };
    const auto read = [&p] {
        ByteBuffer b;
        EXPECT_TRUE(ReadWholeFile(p, b));
        return b;
    };
    ASSERT_TRUE(WriteFileAtomically(p, ByteBuffer("old")));
    const std::vector<std::string> pieces = {"第一块", "", std::string(100000, 'x'), "end"};
    std::string all;
    for (const std::string& piece : pieces) all += piece;
    for (const bool wanted : {false, true}) {
        const ino_t before = inode();
        size_t put = 0;
        EXPECT_TRUE(WriteFileAtomically(p, [&](const BytePut& to) {
            for (const std::string& piece : pieces) put += to(piece);
            return wanted;
        }));
        EXPECT_EQ(put, pieces.size());
        EXPECT_EQ(read(), wanted ? all : "old");
        EXPECT_EQ(inode() == before, !wanted);
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.path), fs::directory_iterator()), 1);
    }
    ScopedFileErrorForTests failing([](FileAccess access, const Text&) { return access == FileAccess::Write ? EIO : 0; });
    EXPECT_EQ(WriteFileAtomically(p, OnePiece("new", 3)).error, EIO);
    EXPECT_EQ(read(), all);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path), fs::directory_iterator()), 1);
}

// Many megabytes in pieces of every size (the later ones written while the next are made) land whole
// and in order; pieces that answer that the file is not wanted leave the old one.
TEST(Files, AtomicWriteOfManyMegabytesInPiecesKeepsTheirOrder) {
    TempDir dir;
    const Text p = dir.Join("大文件");
    ASSERT_TRUE(WriteFileAtomically(p, ByteBuffer("old")));
    std::vector<std::string> pieces;
    for (size_t i = 0; i < 300; ++i) {
        const size_t size = i == 120 || i == 250 ? (size_t(5) << 20) + i : 1 + (i * 7919) % 70000;
        std::string piece(size, '\0');
        for (size_t k = 0; k < size; ++k) piece[k] = char('a' + (i + k / 4096) % 26);
        pieces.push_back(std::move(piece));
    }
    std::string all;
    for (const std::string& piece : pieces) all += piece;
    ASSERT_GT(all.size(), size_t(16) << 20);
    for (const bool wanted : {false, true}) {
        EXPECT_TRUE(WriteFileAtomically(p, [&](const BytePut& to) {
            for (const std::string& piece : pieces)
                if (!to(piece)) return false;
            return wanted;
        }));
        ByteBuffer b;
        ASSERT_TRUE(ReadWholeFile(p, b));
        EXPECT_TRUE(b == (wanted ? all : "old")) << b.size() << " bytes";
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.path), fs::directory_iterator()), 1);
    }
    // Asked for, the digest is of every byte written: of a few small pieces the caller writes itself,
    // and of all of them, most written by the writing thread.
    for (const size_t count : {size_t(3), pieces.size()}) {
        std::string expected;
        for (size_t i = 0; i < count; ++i) expected += pieces[i];
        Utf8Text digest;
        EXPECT_TRUE(WriteFileAtomically(p, [&](const BytePut& to, const WrittenDigest& written) {
            for (size_t i = 0; i < count; ++i)
                if (!to(pieces[i])) return false;
            digest = written();
            return digest == written();  // asked twice, the same
        }));
        EXPECT_EQ(digest, Sha1Hex(expected.data(), expected.size())) << count;
        ByteBuffer b;
        ASSERT_TRUE(ReadWholeFile(p, b));
        EXPECT_TRUE(b == expected) << b.size() << " bytes";
    }
    // What is written so far is flushed while the rest is written. Such a flush that fails fails the
    // file (the disk tells an error once only: the flush at the end would not see it), and the file
    // before stays.
    ByteBuffer before;
    ASSERT_TRUE(ReadWholeFile(p, before));
    std::atomic<int> flushes{0};
    ScopedFileErrorForTests failing([&](FileAccess access, const Text&) {
        return access == FileAccess::Flush && flushes.fetch_add(1) == 0 ? EIO : 0;
    });
    size_t put = 0;
    EXPECT_EQ(WriteFileAtomically(p, [&](const BytePut& to) {
                  for (const std::string& piece : pieces) {
                      if (!to(piece)) return false;
                      put += piece.size();
                      // With 16 MB put, at least 8 MB are written: a flush comes whatever the pace.
                      for (int i = 0; put >= (size_t(16) << 20) && flushes.load() == 0 && i < 10'000; ++i)
                          ::usleep(1000);
                  }
                  return true;
              }).error,
              EIO);
    EXPECT_GT(flushes.load(), 0);
    ByteBuffer after;
    ASSERT_TRUE(ReadWholeFile(p, after));
    EXPECT_TRUE(after == before);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path), fs::directory_iterator()), 1);
}

TEST(Files, BatchPlacesItsFilesAtCommitAndKeepsWhatFailed) {
    TempDir dir;
    const Text kept = dir.Join("kept.ini"), failing = dir.Join("failing.ini");
    ASSERT_TRUE(WriteFileAtomically(kept, ByteBuffer("old")));
    ASSERT_TRUE(WriteFileAtomically(failing, ByteBuffer("old")));
    chmod(ToUtf8(kept).c_str(), 0640);
    auto content = [](const Text& p) {
        ByteBuffer b;
        return ReadWholeFile(p, b) ? b : ByteBuffer("(unreadable)");
    };
    int placed = 0;
    {
        // Destroyed without a commit: nothing is replaced and nothing is left behind.
        SafeWriteBatch dropped;
        ASSERT_TRUE(dropped.Add(kept, ByteBuffer("dropped")));
    }
    SafeWriteBatch batch;
    ASSERT_TRUE(batch.Add(kept, ByteBuffer("first"), [&] { ++placed; }));
    ASSERT_TRUE(batch.Add(kept, ByteBuffer("second"), [&] { ++placed; }));  // the later one wins
    {
        ScopedFileErrorForTests fail([&](FileAccess a, const Text& p) {
            return a == FileAccess::Write && p == failing ? ENOSPC : 0;
        });
        EXPECT_EQ(batch.Add(failing, ByteBuffer("new"), [&] { ++placed; }).error, ENOSPC);
    }
    EXPECT_EQ(content(kept), "old");  // nothing is in place before the commit
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path), fs::directory_iterator()), 2);
    // More files than a batch keeps open at once, in a folder of their own.
    fs::create_directory(dir.path / "many");
    for (int i = 0; i < 600; ++i)
        ASSERT_TRUE(batch.Add(dir.Join(("many/" + std::to_string(i)).c_str()), ByteBuffer(std::to_string(i)),
                              [&] { ++placed; }));
    ASSERT_TRUE(batch.Commit());
    EXPECT_EQ(batch.size(), 0u);
    EXPECT_EQ(placed, 601);
    EXPECT_EQ(content(kept), "second");
    EXPECT_EQ(content(failing), "old");
    struct stat st {};
    stat(ToUtf8(kept).c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path), fs::directory_iterator()), 3);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path / "many"), fs::directory_iterator()), 600);
    for (int i : {0, 255, 256, 599}) EXPECT_EQ(content(dir.Join(("many/" + std::to_string(i)).c_str())), std::to_string(i));
}

TEST(Files, BatchTogetherPlacesAllOrNothing) {
    TempDir dir;
    fs::create_directory(dir.path / "lists");
    auto content = [](const Text& p) {
        ByteBuffer b;
        return ReadWholeFile(p, b) ? b : ByteBuffer("(none)");
    };
    auto names = [&] {
        std::vector<std::string> found;
        for (const auto& e : fs::recursive_directory_iterator(dir.path)) found.push_back(e.path().filename().string());
        std::sort(found.begin(), found.end());
        return found;
    };
    const Text main = dir.Join("main.ini");
    ASSERT_TRUE(WriteFileAtomically(main, ByteBuffer("old main")));
    // More lists than a batch keeps open at once: the first 300 exist, the rest are new.
    auto list = [&](int i) { return dir.Join(("lists/" + std::to_string(i)).c_str()); };
    {
        SafeWriteBatch old;
        for (int i = 0; i < 300; ++i) ASSERT_TRUE(old.Add(list(i), ByteBuffer("old")));
        ASSERT_TRUE(old.Commit());
    }
    const std::vector<std::string> before = names();

    // A new file after many replaced ones cannot be put in place: every earlier one goes back.
    {
        const Text failing = list(400);
        SafeWriteBatch batch(SafeWriteBatch::Placement::Together);
        int placed = 0;
        for (int i = 0; i < 500; ++i) ASSERT_TRUE(batch.Add(list(i), ByteBuffer("new"), [&] { ++placed; }));
        ASSERT_TRUE(batch.Add(main, ByteBuffer("new main"), [&] { ++placed; }));
        ScopedFileErrorForTests fail([&](FileAccess a, const Text& p) { return a == FileAccess::Place && p == failing ? EIO : 0; });
        EXPECT_EQ(batch.Commit().error, EIO);
        EXPECT_EQ(placed, 0);
        EXPECT_EQ(content(main), "old main");
        for (int i : {0, 150, 299}) EXPECT_EQ(content(list(i)), "old");
        EXPECT_EQ(names(), before);  // no new list, no hidden file left
    }

    SafeWriteBatch batch(SafeWriteBatch::Placement::Together);
    int placed = 0;
    for (int i = 0; i < 500; ++i) ASSERT_TRUE(batch.Add(list(i), ByteBuffer("new"), [&] { ++placed; }));
    ASSERT_TRUE(batch.Add(main, ByteBuffer("new main"), [&] { ++placed; }));
    ASSERT_TRUE(batch.Commit());
    EXPECT_EQ(placed, 501);
    EXPECT_EQ(content(main), "new main");
    for (int i : {0, 299, 300, 499}) EXPECT_EQ(content(list(i)), "new");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path / "lists"), fs::directory_iterator()), 500);
}

namespace {
ByteBuffer ContentOrNone(const Text& p) {
    ByteBuffer b;
    return ReadWholeFile(p, b) ? b : ByteBuffer("(none)");
}

// Every name under the folder, hidden ones too, relative to it.
std::vector<std::string> NamesUnder(const fs::path& folder) {
    std::vector<std::string> found;
    for (const auto& e : fs::recursive_directory_iterator(folder)) found.push_back(fs::relative(e.path(), folder).string());
    std::sort(found.begin(), found.end());
    return found;
}
}  // namespace

// Killed at any step of a save placed together, and again at any step of the mending that the next
// load runs: afterwards every file is whole, all old or all new, and no hidden file is left.
TEST(Files, BatchTogetherKilledAtAnyStepIsAllOldOrAllNewAfterwards) {
    const std::string kOld[] = {"ini/a", "ini/b", "main.ini"};
    const std::string kAll[] = {"ini/a", "ini/b", "ini/c", "main.ini"};  // ini/c is new
    int outcomes[2] = {0, 0};
    int result = -1;
    for (int k = 1; result != 0; ++k) {
        ASSERT_LT(k, 100);
        TempDir dir;
        fs::create_directory(dir.path / "ini");
        for (const std::string& n : kOld) ASSERT_TRUE(WriteFileAtomically(dir.Join(n.c_str()), ByteBuffer("old " + n)));
        const Text main = dir.Join("main.ini");
        result = RunInChildKilledAtStep(k, [&] {
            SafeWriteBatch batch(SafeWriteBatch::Placement::Together, main);
            for (const std::string& n : kAll)
                if (!batch.Add(dir.Join(n.c_str()), ByteBuffer("new " + n))) _exit(2);
            if (!batch.Commit()) _exit(3);
        });
        ASSERT_TRUE(result == 0 || result == -SIGKILL) << k << ": " << result;
        int mended = -SIGKILL;
        for (int tries = 0; mended == -SIGKILL; ++tries) {
            ASSERT_LT(tries, 50);
            mended = RunInChildKilledAtStep(1, [&] {
                if (!FinishInterruptedSave(main)) _exit(4);
            });
        }
        ASSERT_EQ(mended, 0) << k;
        const bool isNew = ContentOrNone(main) == "new main.ini";
        ++outcomes[isNew];
        for (const std::string& n : kAll) {
            const std::string expected = isNew ? "new " + n : n == "ini/c" ? "(none)" : "old " + n;
            EXPECT_EQ(ContentOrNone(dir.Join(n.c_str())), expected) << "killed at step " << k;
        }
        std::vector<std::string> expectedNames = {"ini", "ini/a", "ini/b", "main.ini"};
        if (isNew) expectedNames.insert(expectedNames.begin() + 3, "ini/c");
        EXPECT_EQ(NamesUnder(dir.path), expectedNames) << "killed at step " << k;
    }
    EXPECT_GT(outcomes[0], 0);
    EXPECT_GT(outcomes[1], 1);
}

// A folder where a file should go stays where it is and fails the commit; a rollback that fails
// itself says which files hold the new content, and the next FinishInterruptedSave puts them back.
TEST(Files, BatchTogetherKeepsFoldersAndSaysWhatAFailedRollbackLeft) {
    TempDir dir;
    const Text main = dir.Join("main.ini"), a = dir.Join("a"), b = dir.Join("b"), folder = dir.Join("sub");
    for (const Text& p : {main, a, b}) ASSERT_TRUE(WriteFileAtomically(p, ByteBuffer("old")));
    fs::create_directory(dir.path / "sub");
    ASSERT_TRUE(WriteFileAtomically(dir.Join("sub/kept"), ByteBuffer("kept")));
    const std::vector<std::string> before = NamesUnder(dir.path);
    {
        SafeWriteBatch batch(SafeWriteBatch::Placement::Together, main);
        for (const Text& p : {a, folder, main}) ASSERT_TRUE(batch.Add(p, ByteBuffer("new")));
        const FileResult r = batch.Commit();
        EXPECT_EQ(r.error, EISDIR);
        EXPECT_NE(r.message.find(folder), Text::npos) << ToUtf8(r.message);
        EXPECT_EQ(ContentOrNone(dir.Join("sub/kept")), "kept");
        EXPECT_EQ(ContentOrNone(a), "old");
        std::vector<std::string> names = NamesUnder(dir.path);
        std::erase(names, ".ztlock");  // the save lock, held as long as the batch lives
        EXPECT_EQ(names, before);
    }
    {
        int placesOfA = 0;
        ScopedFileErrorForTests fail([&](FileAccess access, const Text& p) {
            if (access != FileAccess::Place) return 0;
            if (p == main) return EIO;
            return p == a && ++placesOfA == 2 ? EACCES : 0;  // the second time: putting the old one back
        });
        SafeWriteBatch batch(SafeWriteBatch::Placement::Together, main);
        for (const Text& p : {a, b, main}) ASSERT_TRUE(batch.Add(p, ByteBuffer("new")));
        const FileResult r = batch.Commit();
        EXPECT_EQ(r.error, EIO);
        EXPECT_NE(r.message.find(u"恢复原来的文件时又出错（没有权限）"), Text::npos) << ToUtf8(r.message);
        EXPECT_NE(r.message.find(u"新内容已在 " + a + u"，"), Text::npos) << ToUtf8(r.message);
        EXPECT_EQ(ContentOrNone(a), "new");
        EXPECT_EQ(ContentOrNone(b), "old");
        EXPECT_EQ(ContentOrNone(main), "old");
    }
    EXPECT_TRUE(FinishInterruptedSave(main));
    for (const Text& p : {main, a, b}) EXPECT_EQ(ContentOrNone(p), "old");
    EXPECT_EQ(NamesUnder(dir.path), before);
}

// The record of an interrupted save is read from the folder of the file being loaded, which may
// come from elsewhere: it can name no file outside that folder, and none but hidden ones to remove.
// One that tries is not one of ours: it stays as it is, and nothing of it is done.
TEST(Files, AnInterruptedSaveRecordReachesNoOtherFile) {
    TempDir dir;
    fs::create_directory(dir.path / "schemes");
    const Text victim = dir.Join("victim");
    ASSERT_TRUE(WriteFileAtomically(victim, ByteBuffer("mine")));
    struct stat st {};
    ASSERT_EQ(::stat(ToUtf8(victim).c_str(), &st), 0);
    const std::string inode = std::to_string(st.st_ino);
    const std::string record =
        (dir.path / "schemes" / (".ztsave-" + Sha1Hex(std::string("x.ini")).substr(0, 16) + ".b")).string();
    for (const std::string& target : {std::string("../victim"), ToUtf8(victim), std::string("./../victim")}) {
        SCOPED_TRACE(target);
        // "Undo" a new file placed at target: it would be removed.
        const std::string fields[] = {"zeltrac together-save 1", target, ".ztabcdef", inode, "", "0"};
        ByteBuffer bytes;
        for (const std::string& f : fields) bytes += f + std::string(1, '\0');
        ASSERT_TRUE(WriteFileAtomically(ToText(record), bytes));
        EXPECT_TRUE(IsTemporaryFileName(ToText(fs::path(record).filename().string())));
        EXPECT_TRUE(FinishInterruptedSave(dir.Join("schemes/x.ini")));
        EXPECT_EQ(ContentOrNone(victim), "mine");
        EXPECT_TRUE(fs::exists(record));
    }
}

// Each file of a batch is flushed on its own, whatever their number: one whose flush fails stays out,
// its target untouched, and the failure is the commit's result; the others are placed.
TEST(Files, BatchFlushesEachFileAndKeepsOneThatCouldNotBeFlushed) {
    TempDir dir;
    for (const int count : {3, 40}) {
        const Text failing = dir.Join(("f" + std::to_string(count) + "_1").c_str());
        ASSERT_TRUE(WriteFileAtomically(failing, ByteBuffer("old")));
        std::atomic<int> asked{0};
        ScopedFileErrorForTests flushFails([&](FileAccess a, const Text& p) {
            if (a != FileAccess::Flush) return 0;
            ++asked;
            return p == failing ? EIO : 0;
        });
        SafeWriteBatch batch;
        for (int i = 0; i < count; ++i)
            ASSERT_TRUE(batch.Add(dir.Join(("f" + std::to_string(count) + "_" + std::to_string(i)).c_str()),
                                  ByteBuffer("new")));
        EXPECT_EQ(batch.Commit().error, EIO) << count;
        EXPECT_EQ(asked.load(), count);
        for (int i = 0; i < count; ++i) {
            ByteBuffer b;
            ASSERT_TRUE(ReadWholeFile(dir.Join(("f" + std::to_string(count) + "_" + std::to_string(i)).c_str()), b));
            EXPECT_EQ(b, i == 1 ? "old" : "new") << count << " " << i;
        }
    }
    // No temporary file is left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path), fs::directory_iterator()), 43);
}

namespace {
size_t OpenDescriptors() {
    return size_t(std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator()));
}

// A scratch folder open as a confined one, with the number of descriptors then open and the umask.
struct ConfinedScratch {
    TempDir dir;
    std::shared_ptr<ConfinedFolder> folder = std::make_shared<ConfinedFolder>();
    size_t descriptors = 0;
    mode_t mask = 0;
    ConfinedScratch() {
        EXPECT_TRUE(folder->Open(ToText(dir.path.string()), u"", false));
        descriptors = OpenDescriptors();
        mask = ::umask(0);
        ::umask(mask);
    }
};
}  // namespace

// Commits that hand what they replace to ReplacedFiles: more files than may wait at a time, a free name
// (nothing to hand over), a name taken without replace, and a symbolic link replaced as a name. Every
// target ends up with its new bytes, the file a link pointed to keeps its own, nothing but the targets
// is left in the folder, and no descriptor stays open once Wait returns.
TEST(Files, CommitsHandReplacedFilesOverAndLeaveNoDescriptorOpen) {
    TempDir dir;
    const size_t before = OpenDescriptors();
    constexpr int kFiles = 300;
    for (int i = 0; i < kFiles; ++i)
        ASSERT_TRUE(WriteFileAtomically(dir.Join(("r" + std::to_string(i)).c_str()), ByteBuffer("old")));
    ASSERT_TRUE(WriteFileAtomically(dir.Join("pointed"), ByteBuffer("pointed")));
    fs::create_symlink("pointed", dir.path / "link");
    {
        ReplacedFiles replaced;
        for (int round = 0; round < 2; ++round) {  // a second batch after Wait starts workers again
            for (int i = 0; i < kFiles; ++i) {
                StagedFile staged;
                const ByteBuffer bytes("new" + std::to_string(round));
                ASSERT_TRUE(staged.Stage(dir.Join(("r" + std::to_string(i)).c_str()), bytes, false));
                ASSERT_TRUE(staged.Commit(dir.Join(("r" + std::to_string(i)).c_str()), true, &replaced));
            }
            replaced.Wait();
            EXPECT_EQ(OpenDescriptors(), before);
        }
        StagedFile fresh, refused, overLink;
        ASSERT_TRUE(fresh.Stage(dir.Join("fresh"), ByteBuffer("fresh"), false));
        ASSERT_TRUE(fresh.Commit(dir.Join("fresh"), true, &replaced));
        ASSERT_TRUE(refused.Stage(dir.Join("r0"), ByteBuffer("refused"), false));
        EXPECT_EQ(refused.Commit(dir.Join("r0"), false, &replaced).error, EEXIST);
        refused.Discard();
        ASSERT_TRUE(overLink.Stage(dir.Join("link"), ByteBuffer("link"), false));
        ASSERT_TRUE(overLink.Commit(dir.Join("link"), true, &replaced));
    }  // the destructor waits
    EXPECT_EQ(OpenDescriptors(), before);
    size_t names = 0;
    for (const auto& entry : fs::directory_iterator(dir.path)) {
        ++names;
        const std::string name = entry.path().filename().string();
        ByteBuffer b;
        ASSERT_TRUE(ReadWholeFile(ToText(entry.path().string()), b)) << name;
        EXPECT_EQ(b, name[0] == 'r' ? ByteBuffer("new1") : ByteBuffer(name)) << name;
    }
    EXPECT_EQ(names, size_t(kFiles + 3));
    EXPECT_FALSE(fs::is_symlink(dir.path / "link"));
}

// A file staged in an open folder and parked under a hidden name, kept open or not, ends the same way:
// replacing a file it takes over that file's permission bits (from the status the caller took, when
// given) and loses the mark of a temporary file; a name taken without replace leaves it for the next
// name; put at a hidden name of its own, or discarded, it leaves nothing but what it was put as, and
// no descriptor stays open.
TEST(Files, ParkedFilesCommitAlikeOpenOrClosed) {
    for (const bool keepOpen : {false, true}) {
        for (const bool statusGiven : {false, true}) {
            SCOPED_TRACE(std::string(keepOpen ? "kept open" : "closed") + (statusGiven ? ", status given" : ""));
            TempDir dir;
            const size_t before = OpenDescriptors();
            ASSERT_TRUE(WriteFileAtomically(dir.Join("result.txt"), ByteBuffer("old")));
            ASSERT_TRUE(WriteFileAtomically(dir.Join("taken.txt"), ByteBuffer("taken")));
            ASSERT_EQ(::chmod((dir.path / "result.txt").c_str(), 0640), 0);
            {
                auto folder = std::make_shared<ConfinedFolder>();
                ASSERT_TRUE(folder->Open(ToText(dir.path.string()), u"", false));
                StagedFile replacing, moved, hidden, dropped;
                for (StagedFile* s : {&replacing, &moved, &hidden, &dropped}) {
                    ASSERT_TRUE(s->Stage(folder, u"result.txt", ByteBuffer("new"), false));
                    ASSERT_TRUE(s->Park(keepOpen));
                    EXPECT_FALSE(s->Anonymous());
                }
                struct stat there {};
                ASSERT_TRUE(folder->StatOf(u"result.txt", there));
                ASSERT_TRUE(replacing.CommitAs(u"result.txt", true, nullptr, statusGiven ? &there : nullptr));
                EXPECT_EQ(moved.CommitAs(u"taken.txt", false).error, EEXIST);
                ASSERT_TRUE(moved.CommitAs(u"result (2).txt", false));
                ASSERT_TRUE(hidden.CommitAsHidden(u".ztkept01"));
                dropped.Discard();
            }
            EXPECT_EQ(OpenDescriptors(), before);
            struct stat st {};
            ASSERT_EQ(::stat((dir.path / "result.txt").c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 07777, 0640u);
            char mark[128];
            for (const char* name : {"result.txt", "result (2).txt"}) {
                EXPECT_EQ(ContentOrNone(dir.Join(name)), "new") << name;
                EXPECT_LT(::getxattr((dir.path / name).c_str(), "user.zeltrac.temporary", mark, sizeof mark), 0) << name;
            }
            EXPECT_GT(::getxattr((dir.path / ".ztkept01").c_str(), "user.zeltrac.temporary", mark, sizeof mark), 0);
            std::vector<std::string> names;
            for (const auto& e : fs::directory_iterator(dir.path)) names.push_back(e.path().filename().string());
            std::sort(names.begin(), names.end());
            EXPECT_EQ(names, (std::vector<std::string>{".ztkept01", "result (2).txt", "result.txt", "taken.txt"}));
            EXPECT_EQ(ContentOrNone(dir.Join("taken.txt")), "taken");
        }
    }
}


// A file readied to replace another (ParkToReplace) and committed after a second
// process acted on the name meanwhile (also put a file at a name that held nothing when the file was
// readied): the name ends up holding the new bytes, only what the name held at the commit is
// replaced (a file renamed away keeps its new name and bytes), the result has that file's permission
// bits, and once the replaced files were waited for it bears no mark, no hidden name is left and no
// descriptor stays open; also where the replaced files' threads cannot be started. Random acts
// against a model of the folder's names and bytes.
TEST(Files, AFileReadiedToReplaceAnotherReplacesOnlyWhatTheNameHoldsAtItsCommit) {
    ConfinedScratch scratch;
    TempDir& dir = scratch.dir;
    const auto& folder = scratch.folder;
    const size_t before = scratch.descriptors;
    const mode_t mask = scratch.mask;
    std::mt19937 rng(8617);
    std::map<std::string, std::string> model;  // every name in the folder and its bytes
    const fs::path target = dir.path / "r.txt";
    const auto write = [&](const std::string& name, const std::string& bytes) {
        ASSERT_TRUE(WriteFileAtomically(dir.Join(name.c_str()), ByteBuffer(bytes)));
        model[name] = bytes;
    };
    const auto rename = [&](const std::string& from, const std::string& to) {
        ASSERT_EQ(::rename((dir.path / from).c_str(), (dir.path / to).c_str()), 0);
        model[to] = model[from];
        model.erase(from);
    };
    const int rounds = RoundsUnderSanitizers(160);
    for (int round = 0; round < rounds; ++round) {
        const std::string n = std::to_string(round);
        SCOPED_TRACE("round " + n);
        const bool noThreads = round % 5 == 4;
        ReplacedFiles::FailThreadStartsForTests(noThreads ? 1000 : 0);
        {
            ReplacedFiles replaced;
            if (rng() % 5 != 0) {
                write("r.txt", "old" + n);
                ASSERT_EQ(::chmod(target.c_str(), std::array<mode_t, 3>{0600, 0640, 0664}[rng() % 3]), 0);
            } else if (model.erase("r.txt")) {
                ASSERT_EQ(::unlink(target.c_str()), 0);
            }
            StagedFile staged;
            // As a batch's worker readies it (which only parks the file where the name holds something).
            ASSERT_TRUE(staged.Stage(folder, u"r.txt", ByteBuffer("new" + n), false));
            ASSERT_TRUE(staged.ParkToReplace(u"r.txt"));
            // The second process, between the worker that readied the file and the commit.
            const bool there = model.count("r.txt") > 0;
            switch (there ? rng() % 6 : 5 + rng() % 2) {
                case 1: {  // written in place
                    std::ofstream(target, std::ios::binary | std::ios::trunc) << "rewritten" << n;
                    model["r.txt"] = "rewritten" + n;
                    break;
                }
                case 2:
                    rename("r.txt", "kept" + n + ".txt");
                    break;
                case 3:
                    rename("r.txt", "kept" + n + ".txt");
                    write("r.txt", "other" + n);
                    break;
                case 4:
                    ASSERT_EQ(::unlink(target.c_str()), 0);
                    model.erase("r.txt");
                    break;
                case 5:
                    if (there) {
                        ASSERT_EQ(::chmod(target.c_str(), 0600), 0);
                    }
                    break;
                case 6:  // a file comes to the name that held nothing
                    write("r.txt", "arrived" + n);
                    break;
                default:
                    break;
            }
            struct stat st {};
            const bool exists = folder->StatOf(u"r.txt", st);
            ASSERT_TRUE(staged.CommitAs(u"r.txt", exists, &replaced, exists ? &st : nullptr));
            model["r.txt"] = "new" + n;
            replaced.Wait();
            struct stat now {};
            ASSERT_EQ(::stat(target.c_str(), &now), 0);
            EXPECT_EQ(now.st_mode & 07777, exists ? st.st_mode & 07777 : 0666 & ~mask);
        }
        char mark[128];
        EXPECT_LT(::getxattr(target.c_str(), "user.zeltrac.temporary", mark, sizeof mark), 0);
        std::map<std::string, std::string> found;
        for (const auto& e : fs::directory_iterator(dir.path))
            found[e.path().filename().string()] = ContentOrNone(ToText(e.path().string()));
        EXPECT_EQ(found, model);
        EXPECT_EQ(OpenDescriptors(), before);
        if (HasFailure()) break;
    }
    ReplacedFiles::FailThreadStartsForTests(0);
}


TEST(Files, ReadsTellMissingFromUnreadable) {
    TempDir dir;
    const Text p = dir.Join("a.txt");
    ASSERT_TRUE(WriteFileAtomically(p, ByteBuffer("abc")));
    ByteBuffer b = "stale";
    const FileResult gone = ReadWholeFile(dir.Join("none.txt"), b);
    EXPECT_TRUE(gone.Missing());
    EXPECT_EQ(gone.message, u"文件或文件夹不存在");
    EXPECT_TRUE(b.empty());
    EXPECT_TRUE(ReadWholeFile(dir.Join("a.txt/below"), b).Missing());  // a file in place of a folder
    const FileResult folder = ReadWholeFile(dir.Join(""), b);
    EXPECT_EQ(folder.error, EISDIR);
    EXPECT_FALSE(folder.Missing());

    const struct {
        int error;
        const char16_t* message;
    } cases[] = {{EACCES, u"没有权限"}, {EIO, u"读写磁盘出错"}, {EMFILE, u"同时打开的文件太多"}};
    for (const auto& c : cases) {
        ScopedFileErrorForTests failing([&](FileAccess access, const Text& path) {
            return access == FileAccess::Read && path == p ? c.error : 0;
        });
        b = "stale";
        const FileResult r = ReadWholeFile(p, b);
        EXPECT_FALSE(r);
        EXPECT_FALSE(r.Missing());
        EXPECT_EQ(r.error, c.error);
        EXPECT_EQ(r.message, c.message);
        EXPECT_TRUE(b.empty());
        FileBytes bytes;
        const FileResult once = bytes.Read(p);
        EXPECT_EQ(once.error, c.error);
        EXPECT_TRUE(bytes.View().empty());
    }
    ASSERT_TRUE(ReadWholeFile(p, b));
    EXPECT_EQ(b, "abc");
    FileBytes bytes;
    EXPECT_TRUE(bytes.Read(dir.Join("none.txt")).Missing());
    EXPECT_EQ(bytes.Read(dir.Join("")).error, EISDIR);

    EXPECT_EQ(FileErrorMessage(ENOSPC), u"磁盘空间不足");
    EXPECT_EQ(FileErrorMessage(EPROTO), ToText(std::error_code(EPROTO, std::generic_category()).message()));
}

// Files read once: small ones into an ordinary buffer, large ones into memory of their own that is
// given back from the front; what is not given back stays as it was read. Sizes on both sides of
// the 64 KB a read asks for (a short read past the file's size is its end), and a file that says it
// has no size (/proc) is read to its end all the same.
TEST(Files, FileBytesReadOnceAndGiveBack) {
    TempDir dir;
    std::mt19937 random(5);
    for (size_t size : {size_t(0), size_t(1), size_t(100), size_t(65535), size_t(65536), size_t(65537), size_t(131072),
                        size_t(131073), size_t(1) << 20, (size_t(5) << 20) + 77}) {
        ByteBuffer content(size, '\0');
        for (char& c : content) c = char(random());
        const Text p = dir.Join("f.bin");
        ASSERT_TRUE(WriteFileAtomically(p, content));
        FileBytes bytes;
        ASSERT_TRUE(bytes.Read(p)) << size;
        ASSERT_TRUE(bytes.View() == content) << size;
        // Given back in steps, as a decoder reports its progress; the rest is still readable.
        for (size_t step : {size_t(4096), size / 3, size / 2, size / 2 + 10, size}) {
            const size_t at = std::min(size, step);
            bytes.ReleaseBefore(bytes.View().data() + at);
            EXPECT_TRUE(bytes.View().substr(at) == std::string_view(content).substr(at)) << size << " " << at;
        }
        ASSERT_TRUE(bytes.Read(p));  // a second read of the same object starts over
        EXPECT_TRUE(bytes.View() == content) << size;
        ByteBuffer whole;
        ASSERT_TRUE(ReadWholeFile(p, whole)) << size;
        EXPECT_TRUE(std::string_view(whole.data(), whole.size()) == bytes.View()) << size;
    }
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    const std::string cmdline((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(cmdline.empty());
    FileBytes bytes;
    ASSERT_TRUE(bytes.Read(u"/proc/self/cmdline"));
    EXPECT_EQ(std::string(bytes.View()), cmdline);
    ByteBuffer whole;
    ASSERT_TRUE(ReadWholeFile(u"/proc/self/cmdline", whole));
    EXPECT_EQ(std::string(whole.data(), whole.size()), cmdline);
}

// Leftovers are cleared only when the program can prove they are its own: the hidden file a killed
// write left goes; a user's own ".ztrack01" and a link of that shape stay, and a folder reached
// through a link is not cleared. A file that was placed carries no mark of having been temporary.
TEST(Files, OnlyLeftoversTheProgramMadeAreCleared) {
    TempDir dir;
    const fs::path folder = dir.path / "out";
    fs::create_directories(folder);
    const Text target = ToText((folder / "result.txt").string());
    ASSERT_TRUE(WriteFileAtomically(target, ByteBuffer("old")));
    char mark[2];
    EXPECT_LT(::getxattr((folder / "result.txt").c_str(), "user.zeltrac.temporary", mark, sizeof mark), 0);
    // A write killed at its hidden name, a file staged and parked under one, both left behind.
    const int killed = RunInChildKilledAtStep(1, [&] {
        SetFileErrorForTests([](FileAccess access, const Text&) {
            if (access == FileAccess::Place) ::raise(SIGKILL);
            return 0;
        });
        StagedFile staged;
        if (!staged.Stage(target, "parked", 6, false) || !staged.Park()) ::_exit(2);
        (void)staged.Commit(target, true);  // killed as it places the file: it never returns
    });
    ASSERT_EQ(killed, -SIGKILL);
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(folder)) left.push_back(e.path().filename().string());
    ASSERT_EQ(left.size(), 2u);  // result.txt and the parked file
    {
        std::ofstream(folder / ".ztrack01") << "the user's own";
        fs::create_symlink(folder / "result.txt", folder / ".ztlink01");
    }
    const fs::path linked = dir.path / "linked";
    fs::create_directory_symlink(folder, linked);
    EXPECT_EQ(ClearLeftoverTemporaryFiles(ToText(linked.string())).removed, 0u);
    EXPECT_EQ(ClearLeftoverTemporaryFiles(ToText(folder.string())).removed, 1u);
    std::vector<std::string> kept;
    for (const auto& e : fs::directory_iterator(folder)) kept.push_back(e.path().filename().string());
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(kept, (std::vector<std::string>{".ztlink01", ".ztrack01", "result.txt"}));
    EXPECT_EQ(ContentOrNone(target), "old");
}

// A hidden file is a leftover of this program only when its mark is the keyed digest of that very file
// under the key in this user's settings folder (made there once, for this user alone): a copy that
// came with an archive or a copy of the folder (its mark carried along), a file with the plain mark
// of older versions and one with any other value all stay.
TEST(Files, MarksThatCameFromElsewhereClearNothing) {
    TempDir dir;
    const fs::path settings = dir.path / "settings", folder = dir.path / "out";
    fs::create_directories(settings);
    fs::create_directories(folder);
    SetProgramFolderForTests(ToText(settings.string()));
    const Text target = ToText((folder / "result.txt").string());
    // A staged file parked under a hidden name by a process that ended before it was placed.
    ASSERT_EQ(RunInChildKilledAtStep(1000, [&] {
                  StagedFile staged;
                  if (!staged.Stage(target, "parked", 6, false) || !staged.Park()) ::_exit(2);
                  ::_exit(0);
              }),
              0);
    std::vector<fs::path> left;
    for (const auto& e : fs::directory_iterator(folder)) left.push_back(e.path());
    ASSERT_EQ(left.size(), 1u);
    char mark[128];
    const ssize_t n = ::getxattr(left[0].c_str(), "user.zeltrac.temporary", mark, sizeof mark);
    ASSERT_GT(n, 0);
    const struct {
        const char* name;
        std::string value;
    } others[] = {{".ztcopy01", std::string(mark, size_t(n))}, {".ztold001", "1"}, {".ztfor001", std::string(64, 'a')}};
    for (const auto& o : others) {
        std::ofstream(folder / o.name) << "parked";
        ASSERT_EQ(::setxattr((folder / o.name).c_str(), "user.zeltrac.temporary", o.value.data(), o.value.size(), 0), 0);
    }
    EXPECT_EQ(ClearLeftoverTemporaryFiles(ToText(folder.string())).removed, 1u);
    std::vector<std::string> kept;
    for (const auto& e : fs::directory_iterator(folder)) kept.push_back(e.path().filename().string());
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(kept, (std::vector<std::string>{".ztcopy01", ".ztfor001", ".ztold001"}));
    struct stat key {};
    ASSERT_EQ(::stat((settings / "临时文件标记密钥").c_str(), &key), 0);
    EXPECT_EQ(key.st_mode & 07777, 0600u);
    SetProgramFolderForTests(u"");
}

TEST(Files, ProgramFolderOverride) {
    TempDir dir;
    SetProgramFolderForTests(ToText(dir.path.string()) + u"/");
    EXPECT_EQ(ProgramFolder(), ToText(dir.path.string()));
    SetProgramFolderForTests(u"");
    EXPECT_FALSE(ProgramFolder().empty());
}

TEST(Files, UserSettingsFolderIsNeverASharedOne) {
    const struct {
        UserFolderSources from;
        const char16_t* folder;
    } cases[] = {
        {{"/cfg", "/home/u", "/home/acct", "/run/user/7"}, u"/cfg/zeltrac"},
        {{"cfg", "/home/u", "/home/acct", "/run/user/7"}, u"/home/u/.config/zeltrac"},  // relative: not set
        {{nullptr, nullptr, "/home/acct", "/run/user/7"}, u"/home/acct/.config/zeltrac"},  // HOME unset
        {{"", "", "", "/run/user/7"}, u"/run/user/7/zeltrac"},
        {{nullptr, nullptr, nullptr, nullptr}, u""},  // nothing of this user's: no folder at all
        {{nullptr, "/", nullptr, nullptr}, u"/.config/zeltrac"},  // no doubled slash
        {{"/cfg//", "/home/u", nullptr, nullptr}, u"/cfg/zeltrac"},
    };
    for (const auto& c : cases) EXPECT_EQ(ChooseUserSettingsFolder(c.from), c.folder) << ToUtf8(c.folder);
}

// The settings folder the program makes is readable by its owner only: no other user may read the
// settings or place a lock in the folder that would pass for another window on them.
TEST(Files, TheSettingsFolderIsMadeForItsOwnerOnly) {
    SetProgramFolderForTests(u"");
    struct stat st {};
    ASSERT_EQ(::stat(ToUtf8(ProgramFolder()).c_str(), &st), 0) << ToUtf8(ProgramFolder());
    EXPECT_EQ(st.st_mode & 07777, 0700u);
}

// A home folder that does not exist is passed over, without being made, and the notice names it and
// where the settings go instead.
TEST(Files, AMissingHomeFolderIsPassedOverAndNamed) {
    TempDir dir;
    fs::create_directories(dir.path / "home" / "acct");
    fs::create_directories(dir.path / "run");
    const std::string home = (dir.path / "home" / "u").string(), acct = (dir.path / "home" / "acct").string(),
                      gone = (dir.path / "home" / "gone").string(), run = (dir.path / "run").string(),
                      cfg = (dir.path / "cfg").string();
    const struct {
        const char* what;
        UserFolderSources from;
        Text folder;
        Text noticeStart;
    } cases[] = {
        {"home missing: the runtime folder", {nullptr, home.c_str(), nullptr, run.c_str()},
         ToText(run) + u"/zeltrac", u"主文件夹不存在：" + ToText(home) + u"\r\n\r\n本次的设置保存在 " + ToText(run) + u"/zeltrac。"},
        {"home missing: the account's home", {nullptr, home.c_str(), acct.c_str(), run.c_str()},
         ToText(acct) + u"/.config/zeltrac", u"HOME 所指的文件夹不存在：" + ToText(home)},
        {"home and account's home missing, no runtime folder", {nullptr, home.c_str(), gone.c_str(), nullptr}, u"",
         u"主文件夹不存在：" + ToText(home) + u"，也没有设置 XDG_RUNTIME_DIR。"},
        {"home there", {nullptr, acct.c_str(), nullptr, run.c_str()}, ToText(acct) + u"/.config/zeltrac", u""},
        {"config folder set", {cfg.c_str(), home.c_str(), nullptr, run.c_str()}, ToText(cfg) + u"/zeltrac", u""},
    };
    for (const auto& c : cases) {
        const UserSettingsFolderChoice choice = ChooseExistingUserSettingsFolder(c.from);
        EXPECT_EQ(choice.folder, c.folder) << c.what;
        EXPECT_EQ(choice.notice.substr(0, c.noticeStart.size()), c.noticeStart) << c.what;
        EXPECT_EQ(choice.notice.empty(), c.noticeStart.empty()) << c.what;
    }
    EXPECT_FALSE(fs::exists(home));
}

TEST(Charset, AnsiIsGbkWithQuestionMarks) {
    EXPECT_EQ(TextToAnsi(u"中a"), ByteBuffer("\xD6\xD0"
                                             "a"));
    EXPECT_EQ(AnsiToText(ByteBuffer("\xD6\xD0\x00"
                                    "a",
                                    4)),
              Text(u"中\0a", 3));  // NUL does not cut
    EXPECT_EQ(TextToAnsi(u"\U0001F600x"), ByteBuffer("?x"));
    Text out;
    EXPECT_FALSE(DecodeCharset("abc", "no-such-charset", out));
    ASSERT_TRUE(DecodeCharset("\xA4\xA4", "Big5", out));
    EXPECT_EQ(out, u"中");
}

TEST(Sha1, KnownValue) {
    EXPECT_EQ(Sha1Hex(ByteBuffer("abc")), "a9993e364706816aba3e25717850c26c9cd0d89d");
    Sha1Stream pieces;  // the same bytes handed over piece by piece
    for (const char* piece : {"a", "", "bc"}) pieces.Update(piece, std::strlen(piece));
    EXPECT_EQ(pieces.Hex(), "a9993e364706816aba3e25717850c26c9cd0d89d");
}

TEST(Random, RangeAndSeed) {
    SeedRandomForTests(1);
    int32_t first = RandomInRange(0, 1000000);
    SeedRandomForTests(1);
    EXPECT_EQ(RandomInRange(0, 1000000), first);
    for (int i = 0; i < 1000; ++i) {
        int32_t v = RandomInRange(5, -3);
        EXPECT_GE(v, -3);
        EXPECT_LE(v, 5);
        int32_t r = Random15();
        EXPECT_GE(r, 0);
        EXPECT_LE(r, 32767);
    }
    EXPECT_EQ(RandomInRange(INT32_MIN, INT32_MIN), INT32_MIN);
}
