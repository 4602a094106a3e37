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
#include <string>
#include <vector>

#include "base/core/FolderLocks.h"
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
// batch but written since (its mark vouches only for the file as it was).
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
        {movedName, u"它带的标记与文件不符"}, {u".ztrack01", u"它没有本程序的标记"}, {u".ztdir001", u"这是一个文件夹"}};
    EXPECT_EQ(s.keptHidden.size(), named.size()) << ToUtf8(s.text);
    for (const auto& [name, why] : named) {
        const Text path = tree.Path("d/" + ToUtf8(name));
        const auto line = std::find_if(s.keptHidden.begin(), s.keptHidden.end(),
                                       [&path](const auto& kept) { return kept.first == path; });
        ASSERT_NE(line, s.keptHidden.end()) << ToUtf8(name) << "\n" << ToUtf8(s.text);
        EXPECT_NE(line->second.find(why), Text::npos) << ToUtf8(line->second);
        EXPECT_NE(s.text.find(name), Text::npos) << ToUtf8(s.text);
    }
    EXPECT_NE(s.text.find(u"个隐藏文件的名字像本程序的临时文件，但无法确认是本程序留下的，没有删除"), Text::npos)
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
    EXPECT_NE(s.text.find(u"3 个文件夹没有清理中断的批量处理可能留下的隐藏临时文件"), Text::npos) << ToUtf8(s.text);
}

// In a shared folder (mode 1777) another user's lock file that this user cannot open: the batch in place
// goes on, and names the folder with whose file it is and what to do.
TEST(BatchLeftovers, AnotherUsersLockFileInASharedFolderIsNamed) {
    if (::geteuid() != 0) GTEST_SKIP() << "acting as another user needs root";
    constexpr uid_t kNobody = 65534;
    BatchTree tree;
    ASSERT_EQ(::chmod(ToUtf8(tree.temp.Join("")).c_str(), 0755), 0);
    ASSERT_EQ(::chmod(ToUtf8(tree.base).c_str(), 01777), 0);
    constexpr uid_t kDaemon = 1;  // the user the batch runs as: one the lock file's mode binds
    tree.Put("a.txt", Utf8(u"正文"));
    ASSERT_EQ(::chown(ToUtf8(tree.Path("a.txt")).c_str(), kDaemon, kDaemon), 0);
    const std::string lock = ToUtf8(tree.Path(".ztlock"));
    std::ofstream(lock) << "4242 65534\n";
    ASSERT_EQ(::chown(lock.c_str(), kNobody, kNobody), 0);
    ASSERT_EQ(::chmod(lock.c_str(), 0600), 0);
    std::fflush(nullptr);
    const pid_t user = ::fork();
    if (user == 0) {
        if (::setgid(kDaemon) != 0 || ::setuid(kDaemon) != 0) ::_exit(90);
        LeftoverHost host;
        host.options = SavingOptions(false, false, true);
        BatchRun(host).StartOrStopBatch({}, {tree.base});
        if (host.summaries.size() != 1 || host.summaries[0].converted != 1) ::_exit(3);
        const auto& uncleared = host.summaries[0].unclearedFolders;
        if (uncleared.size() != 1 || uncleared[0].first != tree.base) ::_exit(4);
        const Text& why = uncleared[0].second;
        if (why.find(u"属于用户 nobody") == Text::npos || why.find(u"请让用户 nobody 或管理员删除") == Text::npos) {
            std::fprintf(stderr, "%s\n", ToUtf8(why).c_str());
            ::_exit(5);
        }
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(user, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(tree.Read("a.txt"), Utf8(u"正文【改】"));
}
