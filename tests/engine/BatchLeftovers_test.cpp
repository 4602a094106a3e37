// What a killed batch leaves under hidden names, and who may keep the next batch from clearing it: a
// batch killed at any act on an article's name leaves only files the next batch over the folder can
// prove its own and clears; hidden files it cannot prove are named, never removed; locks and marks
// that others place in a folder neither stall a batch nor stop the clearing, and what is not cleared
// is named once.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "base/core/FolderLocks.h"
#include "base/core/Folders.h"
#include "base/core/LeftoverRecord.h"
#include "engine/BatchRun.h"
#include "engine/BatchTree.h"
#include "support/MarkStranger.h"

namespace fs = std::filesystem;

namespace {

const Text kLeftoverMark = u"【改】";

struct LeftoverHost : BatchHost {
    BatchOptions options;
    std::vector<BatchSummary> summaries;
    bool sideBySide = false;
    static void Group(Text& content, Text&, int32_t) { content += kLeftoverMark; }
    void ProcessArticle(Text& content, Text& title, int32_t code) override { Group(content, title, code); }
    std::vector<ArticleProcessor> ConcurrentProcessors(int32_t count) override {
        return sideBySide ? std::vector<ArticleProcessor>(size_t(std::max(count, 2)), Group) : std::vector<ArticleProcessor>{};
    }
    BatchOptions ReadOptions() override { return options; }
    void ShowSummary(const BatchSummary& summary) override { summaries.push_back(summary); }
};

// Every hidden name of the program's temporary form (".zt" and six letters or digits) under the tree.
std::vector<std::string> HiddenLeftovers(const BatchTree& tree) {
    static const std::regex form("\\.zt[a-z0-9]{6}");
    std::vector<std::string> found;
    for (const auto& e : fs::recursive_directory_iterator(ToUtf8(tree.temp.Join(""))))
        if (std::regex_match(e.path().filename().string(), form)) found.push_back(e.path().string());
    return found;
}

// Whether the tree's file system keeps the extended attributes the program's marks are.
bool KeepsMarks(const BatchTree& tree) {
    const std::string probe = ToUtf8(tree.temp.Join("probe"));
    std::ofstream(probe) << "x";
    const bool keeps = ::setxattr(probe.c_str(), "user.zeltrac.probe", "1", 1, 0) == 0;
    fs::remove(probe);
    return keeps;
}

// Runs the batch over the folder in a child process killed (SIGKILL) at the k-th act on a source's
// name: just before it (the result already under its hidden name in place) or just after the name was
// moved aside or exchanged. True when it was killed.
bool KilledAtAct(const Text& folder, const BatchOptions& options, bool afterTheMove, int k) {
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        int acts = 0;
        auto kill = [&](const Text&) {
            if (++acts == k) ::raise(SIGKILL);
        };
        if (afterTheMove)
            SetSourceMovedHookForTests(kill);
        else
            SetSourceActHookForTests(kill);
        LeftoverHost host;
        host.options = options;
        BatchRun(host).StartOrStopBatch({}, {folder});
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

struct KillCase {
    const char* name;
    BatchOptions options;
    bool afterTheMove;
    bool leavesHidden;  // what the kill leaves under a hidden name: the result, or the article moved aside
};

std::vector<KillCase> KillCases() {
    const BatchOptions inPlace = SavingOptions(false, false, true), inPlaceBackup = SavingOptions(false, false, false);
    const BatchOptions moved = SavingOptions(true, true, false), deleted = SavingOptions(true, true, true);
    return {
        {"in place, result under its hidden name", inPlace, false, true},
        {"in place, article exchanged out", inPlace, true, true},
        {"in place with backup, result under its hidden name", inPlaceBackup, false, true},
        {"in place with backup, article exchanged out", inPlaceBackup, true, true},
        {"new location, source backed up, just before its move", moved, false, false},
        {"new location, source backed up, moved aside", moved, true, true},
        {"new location, source deleted, moved aside", deleted, true, true},
    };
}

}  // namespace

// Killed at each act on an article's name, in each way of saving: whatever the kill left under a hidden
// name the next batch over the folder clears, although a process of this user that runs another
// program holds locks where the marks of use lie; no article is lost, and nothing is named.
TEST(BatchLeftovers, AKillAtEachActLeavesOnlyWhatTheNextBatchClears) {
    for (const KillCase& c : KillCases()) {
        SCOPED_TRACE(c.name);
        BatchTree tree;
        if (!KeepsMarks(tree)) GTEST_SKIP() << "the temporary folder's file system keeps no extended attributes";
        const std::vector<Text> texts = {u"第一篇正文", u"第二篇正文", u"第三篇正文"};
        for (size_t i = 0; i < texts.size(); ++i) tree.Put("d/a" + std::to_string(i) + ".txt", Utf8(texts[i]));
        ASSERT_TRUE(KilledAtAct(tree.Path("d"), c.options, c.afterTheMove, 2));
        EXPECT_EQ(!HiddenLeftovers(tree).empty(), c.leavesHidden);

        const MarkStranger stranger(ToUtf8(tree.Path("d")), false);
        ASSERT_GT(stranger.pid, 0);
        LeftoverHost host;
        host.options = c.options;
        BatchRun(host).StartOrStopBatch({}, {tree.Path("d")});
        EXPECT_EQ(HiddenLeftovers(tree), std::vector<std::string>());
        ASSERT_EQ(host.summaries.size(), 1u);
        EXPECT_TRUE(host.summaries[0].keptHidden.empty()) << ToUtf8(host.summaries[0].text);
        EXPECT_TRUE(host.summaries[0].unclearedFolders.empty()) << ToUtf8(host.summaries[0].text);
        for (size_t i = 0; i < texts.size(); ++i) {
            const std::string name = "d/a" + std::to_string(i) + ".txt";
            const ByteBuffer once = Utf8(texts[i] + kLeftoverMark), twice = Utf8(texts[i] + kLeftoverMark + kLeftoverMark);
            if (c.options.saveToNewLocation) {
                EXPECT_EQ(tree.Read("排版结果/" + name), once) << name;
            } else {
                const ByteBuffer now = tree.Read(name);
                EXPECT_TRUE(now == once || now == twice) << name << ": " << now;
            }
            if (!c.options.noBackup && tree.Has("原文件备份/" + name)) {
                EXPECT_EQ(tree.Read("原文件备份/" + name), Utf8(texts[i])) << name;
            }
        }
    }
}

// Hidden files of the program's form that it cannot prove its own stay as they are and are named with
// why: a user's own file of that name, a folder of that name, and an article moved aside by a killed
// batch but written since (its record vouches only for the file as it was).
TEST(BatchLeftovers, HiddenFilesItCannotProveItsOwnAreNamedAndKept) {
    BatchTree tree;
    if (!KeepsMarks(tree)) GTEST_SKIP() << "the temporary folder's file system keeps no extended attributes";
    const BatchOptions deleted = SavingOptions(true, true, true);
    tree.Put("d/a0.txt", Utf8(u"第一篇"));
    tree.Put("d/a1.txt", Utf8(u"第二篇"));
    ASSERT_TRUE(KilledAtAct(tree.Path("d"), deleted, true, 1));
    const std::vector<std::string> moved = HiddenLeftovers(tree);
    ASSERT_EQ(moved.size(), 1u);
    {
        std::ofstream(moved[0], std::ios::app) << "，后来补写的一句";
    }
    tree.Put("d/.ztrack01", ByteBuffer("the user's own"));
    fs::create_directory(ToUtf8(tree.Path("d/.ztdir001")));
    const auto before = tree.Files();

    LeftoverHost host;
    host.options = deleted;
    BatchRun(host).StartOrStopBatch({}, {tree.Path("d")});
    ASSERT_EQ(host.summaries.size(), 1u);
    const BatchSummary& s = host.summaries[0];
    for (const auto& [name, bytes] : before)
        if (name.find(".zt") != std::string::npos) {
            EXPECT_EQ(tree.Read(name), bytes) << name;
        }
    const Text movedName = ToText(fs::path(moved[0]).filename().string());
    const std::vector<std::pair<Text, Text>> named = {
        {movedName, u"移到一旁的原文件，之后又被改动过"}, {u".ztrack01", u"它没有本程序的标记"}, {u".ztdir001", u"这是一个文件夹"}};
    EXPECT_EQ(s.keptHidden.size(), named.size()) << ToUtf8(s.text);
    for (const auto& [name, why] : named) {
        const Text path = tree.Path("d/" + ToUtf8(name));
        const auto line = std::find_if(s.keptHidden.begin(), s.keptHidden.end(),
                                       [&path](const auto& kept) { return kept.first == path; });
        ASSERT_NE(line, s.keptHidden.end()) << ToUtf8(name) << "\n" << ToUtf8(s.text);
        EXPECT_NE(line->second.find(why), Text::npos) << ToUtf8(line->second);
        EXPECT_NE(s.text.find(name), Text::npos) << ToUtf8(s.text);
    }
    EXPECT_NE(s.text.find(u"个隐藏文件的名字像本程序的临时文件，没有删除"), Text::npos)
        << ToUtf8(s.text);
    EXPECT_NE(BatchSummaryFileList(s).find(u".ztrack01"), Text::npos);
}

// Folders whose save lock another process holds: the batch does not wait for a lock it needs only to
// clear leftovers. It converts every article, workers side by side, and names each such folder once,
// with the process that holds its lock.
TEST(BatchLeftovers, AFolderWhoseLockIsHeldElsewhereIsNamedOnce) {
    BatchTree tree;
    for (const char* folder : {"d1", "d2", "d3"})
        for (const char* name : {"a.txt", "b.txt", "c.txt"}) tree.Put(std::string(folder) + "/" + name, Utf8(u"正文"));
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    std::fflush(nullptr);
    const pid_t holder = ::fork();
    if (holder == 0) {
        FolderSaveLock one(tree.Path("d1")), two(tree.Path("d2")), three(tree.Path("d3"));
        if (!one.Result() || !two.Result() || !three.Result() || ::write(ready[1], "h", 1) != 1) ::_exit(2);
        ::pause();
        ::_exit(0);
    }
    char c = 0;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    LeftoverHost host;
    host.options = SavingOptions(false, false, true);
    host.options.recursive = true;
    host.sideBySide = true;
    BatchRun(host).StartOrStopBatch({}, {tree.base});
    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
    ::close(ready[0]);
    ::close(ready[1]);

    ASSERT_EQ(host.summaries.size(), 1u);
    const BatchSummary& s = host.summaries[0];
    EXPECT_EQ(s.converted, 9);
    ASSERT_EQ(s.unclearedFolders.size(), 3u) << ToUtf8(s.text);
    std::vector<Text> folders;
    for (const auto& [folder, why] : s.unclearedFolders) {
        folders.push_back(folder);
        EXPECT_NE(why.find(u"进程 " + IntToText(int64_t(holder))), Text::npos) << ToUtf8(why);
    }
    std::sort(folders.begin(), folders.end());
    EXPECT_EQ(folders, (std::vector<Text>{tree.Path("d1"), tree.Path("d2"), tree.Path("d3")}));
    EXPECT_NE(s.text.find(u"3 个文件夹加不了锁，没有在其中清理带本程序标记的隐藏临时文件"), Text::npos) << ToUtf8(s.text);
}

namespace {
// The names under the folder (hidden ones left out) whose file bears the program's mark.
std::vector<std::string> MarkedVisibleNames(const std::string& folder) {
    static const std::regex hidden("\\.zt[a-z0-9]{6}");
    std::vector<std::string> marked;
    char value[128];
    for (const auto& e : fs::recursive_directory_iterator(folder))
        if (e.is_regular_file() && !std::regex_match(e.path().filename().string(), hidden) &&
            ::lgetxattr(e.path().c_str(), "user.zeltrac.temporary", value, sizeof value) >= 0)
            marked.push_back(e.path().string());
    return marked;
}
}  // namespace

// A result under a name of the user's bears nothing of the program's, also where it takes over a
// write-protected mode (with which its owner, unless root, could not take a mark off): articles of mode
// 0444 replaced in place with a backup, with the batch's record of hidden names and without one (a
// settings folder that takes no file, where the program marks its hidden files). Run as a user other
// than root, as a user is (as root, in a child that is the user daemon).
TEST(BatchLeftovers, AResultUnderAVisibleNameBearsNoMarkAlsoWhereWriteProtected) {
    constexpr uid_t kDaemon = 1;
    const bool root = ::geteuid() == 0;
    struct Case {
        const char* name;
        BatchOptions options;
        bool record;
    };
    const Case cases[] = {
        {"with a record", SavingOptions(false, false, false), true},
        {"without a record", SavingOptions(false, false, false), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BatchTree tree;
        if (!KeepsMarks(tree)) GTEST_SKIP() << "the temporary folder's file system keeps no extended attributes";
        const std::string top = ToUtf8(tree.temp.Join(""));
        for (int i = 0; i < 12; ++i) {
            const std::string name = "d/a" + std::to_string(i) + ".txt";
            tree.Put(name, Utf8(u"第" + IntToText(i) + u"篇"));
            if (c.options.saveToNewLocation) tree.Put("排版结果/" + name, ByteBuffer("earlier"));
        }
        const std::string settings = top + "/settings";
        fs::create_directory(settings);
        if (root) {
            ASSERT_EQ(::chmod(top.c_str(), 0755), 0);
            for (const auto& e : fs::recursive_directory_iterator(top)) ASSERT_EQ(::lchown(e.path().c_str(), kDaemon, kDaemon), 0);
            ASSERT_EQ(::chown(top.c_str(), kDaemon, kDaemon), 0);
        }
        for (const auto& e : fs::recursive_directory_iterator(ToUtf8(tree.base))) {
            if (e.is_regular_file()) {
                ASSERT_EQ(::chmod(e.path().c_str(), 0444), 0);
            }
        }
        std::fflush(nullptr);
        const pid_t user = ::fork();
        if (user == 0) {
            if (root && (::setgid(kDaemon) != 0 || ::setuid(kDaemon) != 0)) ::_exit(90);
            // Without a record: a settings folder this user cannot write into.
            SetProgramFolderForTests(c.record ? ToText(settings) : u"/");
            LeftoverHost host;
            host.options = c.options;
            host.sideBySide = true;
            BatchRun(host).StartOrStopBatch({}, {tree.Path("d")});
            ::_exit(host.summaries.size() == 1 && host.summaries[0].converted == 12 ? 0 : 3);
        }
        int status = 0;
        ::waitpid(user, &status, 0);
        ASSERT_TRUE(WIFEXITED(status));
        ASSERT_EQ(WEXITSTATUS(status), 0);
        for (int i = 0; i < 12; ++i) {
            const std::string name = (c.options.saveToNewLocation ? "排版结果/d/a" : "d/a") + std::to_string(i) + ".txt";
            EXPECT_EQ(tree.Read(name), Utf8(u"第" + IntToText(i) + u"篇" + kLeftoverMark)) << name;
            struct stat st {};
            ASSERT_EQ(::stat(ToUtf8(tree.Path(name)).c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 07777, 0444u) << name;
        }
        EXPECT_EQ(MarkedVisibleNames(ToUtf8(tree.base)), std::vector<std::string>());
        EXPECT_EQ(HiddenLeftovers(tree), std::vector<std::string>());
    }
}

// A 删除原文件 batch killed just after it moved aside the last article of a folder: that folder holds no
// article any more, so the next batch over the picked folder writes nothing there, yet clears what the
// kill left there (and in every other folder the killed batch wrote into), and names nothing. So does the
// next start, which clears by the same records without any batch.
TEST(BatchLeftovers, WhatAKilledBatchLeftIsClearedWhereverItWrote) {
    for (const bool byStart : {false, true}) {
        SCOPED_TRACE(byStart ? "the next start" : "the next batch");
        BatchTree tree;
        BatchOptions deleted = SavingOptions(true, true, true);
        deleted.recursive = true;
        tree.Put("d/one/a0.txt", Utf8(u"第一篇"));
        tree.Put("d/two/b0.txt", Utf8(u"第二篇"));
        tree.Put("d/two/b1.txt", Utf8(u"第三篇"));
        // Articles in order: d/one/a0, d/two/b0, d/two/b1. Killed once the first one is moved aside.
        ASSERT_TRUE(KilledAtAct(tree.Path("d"), deleted, true, 1));
        ASSERT_EQ(HiddenLeftovers(tree).size(), 1u);
        EXPECT_NE(HiddenLeftovers(tree)[0].find("/d/one/"), std::string::npos);

        if (byStart) {
            const LeftoverSweep sweep = ClearLeftoversOfKilledRuns();
            EXPECT_EQ(sweep.removed, 1u);
            EXPECT_TRUE(sweep.kept.empty());
            EXPECT_EQ(HiddenLeftovers(tree), std::vector<std::string>());
        }
        LeftoverHost host;
        host.options = deleted;
        BatchRun(host).StartOrStopBatch({}, {tree.Path("d")});
        ASSERT_EQ(host.summaries.size(), 1u);
        const BatchSummary& s = host.summaries[0];
        EXPECT_EQ(s.converted, 2);
        EXPECT_TRUE(s.keptHidden.empty()) << ToUtf8(s.text);
        EXPECT_EQ(HiddenLeftovers(tree), std::vector<std::string>());
        EXPECT_EQ(tree.Read("排版结果/d/one/a0.txt"), Utf8(u"第一篇" + kLeftoverMark));
        EXPECT_FALSE(tree.Has("d/one/a0.txt"));
    }
}

// Another user's lock file in a shared article folder (mode 1777) that this user cannot use (a file it
// cannot open, a link, a second name of another file): the batch in place processes the folder's
// articles, names the folder once with what holds its lock, whose it is and what to do, and no line of
// the summary says the folder cannot be saved or was not processed.
TEST(BatchLeftovers, ASummaryNamingAnUnusableLockFileSaysOnlyWhatWasSkipped) {
    if (::geteuid() != 0) GTEST_SKIP() << "acting as another user needs root";
    constexpr uid_t kNobody = 65534, kDaemon = 1;
    const struct {
        const char* name;
        std::function<void(const std::string& lock, const std::string& elsewhere)> make;
    } locks[] = {
        {"a file this user cannot open",
         [](const std::string& lock, const std::string&) {
             std::ofstream(lock) << "4242 65534\n";
             ASSERT_EQ(::chmod(lock.c_str(), 0600), 0);
         }},
        {"a symbolic link", [](const std::string& lock, const std::string& elsewhere) { fs::create_symlink(elsewhere, lock); }},
        {"a second name of another file",
         [](const std::string& lock, const std::string& elsewhere) {
             std::ofstream(elsewhere) << "another file";
             ASSERT_EQ(::lchown(elsewhere.c_str(), kNobody, kNobody), 0);
             fs::create_hard_link(elsewhere, lock);
         }},
    };
    for (const auto& l : locks) {
        SCOPED_TRACE(l.name);
        BatchTree tree;
        ASSERT_EQ(::chmod(ToUtf8(tree.temp.Join("")).c_str(), 0755), 0);
        ASSERT_EQ(::chmod(ToUtf8(tree.base).c_str(), 01777), 0);
        tree.Put("a.txt", Utf8(u"正文"));
        ASSERT_EQ(::chown(ToUtf8(tree.Path("a.txt")).c_str(), kDaemon, kDaemon), 0);
        const std::string lock = ToUtf8(tree.Path(".ztlock"));
        l.make(lock, ToUtf8(tree.Path("elsewhere")));
        ASSERT_EQ(::lchown(lock.c_str(), kNobody, kNobody), 0);
        int out[2];
        ASSERT_EQ(::pipe(out), 0);
        std::fflush(nullptr);
        const pid_t user = ::fork();
        if (user == 0) {
            if (::setgid(kDaemon) != 0 || ::setuid(kDaemon) != 0) ::_exit(90);
            LeftoverHost host;
            host.options = SavingOptions(false, false, true);
            BatchRun(host).StartOrStopBatch({}, {tree.base});
            if (host.summaries.size() != 1) ::_exit(3);
            const BatchSummary& s = host.summaries[0];
            const std::string report = std::to_string(s.converted) + "\n" + std::to_string(s.unclearedFolders.size()) +
                                       "\n" + (s.unclearedFolders.empty() ? "" : ToUtf8(s.unclearedFolders[0].first)) +
                                       "\n" + ToUtf8(s.text);
            if (::write(out[1], report.data(), report.size()) != ssize_t(report.size())) ::_exit(4);
            ::_exit(0);
        }
        ::close(out[1]);
        std::string report;
        char chunk[4096];
        for (ssize_t n; (n = ::read(out[0], chunk, sizeof chunk)) > 0;) report.append(chunk, size_t(n));
        ::close(out[0]);
        int status = 0;
        ::waitpid(user, &status, 0);
        ASSERT_TRUE(WIFEXITED(status));
        ASSERT_EQ(WEXITSTATUS(status), 0);
        std::istringstream lines(report);
        std::string converted, uncleared, folder;
        std::getline(lines, converted);
        std::getline(lines, uncleared);
        std::getline(lines, folder);
        const std::string text = report.substr(size_t(lines.tellg()));
        EXPECT_EQ(converted, "1") << text;
        EXPECT_EQ(uncleared, "1") << text;
        EXPECT_EQ(folder, ToUtf8(tree.base));
        EXPECT_NE(text.find("属于用户 nobody"), std::string::npos) << text;
        EXPECT_NE(text.find("请让用户 nobody 或管理员删除"), std::string::npos) << text;
        EXPECT_NE(text.find("文章照常处理"), std::string::npos) << text;
        for (const char* untrue : {"无法保存", "不能保存", "未处理", "没有处理"})
            EXPECT_EQ(text.find(untrue), std::string::npos) << untrue << "\n" << text;
        EXPECT_EQ(tree.Read("a.txt"), Utf8(u"正文【改】"));
    }
}
