// A batch writes only under the folder the user picked, and an article is its file, not its name:
// result and backup folders that are links or mount points, articles that are symbolic or hard
// links, and files that went missing, each named in the summary.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "base/core/PlatformHooks.h"
#include "engine/BatchRun.h"
#include "engine/BatchTree.h"
#include "text/FileNames.h"

namespace fs = std::filesystem;

namespace {

// The window side of a batch over a picked folder: 批量处理 and the folder chooser's answer.
struct PickingHost : BatchHost {
    BatchOptions options;
    Text picked;
    std::vector<BatchSummary> summaries;
    std::function<void(const Text& title)> onArticle;
    void ProcessArticle(Text& content, Text& title, int32_t) override {
        if (onArticle) onArticle(title);
        const size_t at = content.find(u"原标题1");
        if (at != Text::npos) content.replace(at, 4, u"新标题");
        content += u"【改】";
    }
    BatchOptions ReadOptions() override { return options; }
    Text ChooseFolder(const Text&) override { return picked; }
    void ShowSummary(const BatchSummary& summary) override { summaries.push_back(summary); }
};

const ByteBuffer kLinkSource = Utf8(u"原标题1 正文");
const ByteBuffer kLinkResult = Utf8(u"新标题 正文【改】");

// Runs the batch over the picked folder as 批量处理 does; the one summary it shows.
BatchSummary RunPicked(const Text& folder, const BatchOptions& options) {
    PickingHost host;
    host.options = options;
    host.picked = folder;
    BatchRun batch(host);
    batch.StartOrStopBatch({}, {});
    EXPECT_EQ(host.summaries.size(), 1u);
    return host.summaries.empty() ? BatchSummary() : host.summaries[0];
}

fs::path NativePathOf(const Text& path) {
    return fs::path(ToUtf8(path));
}

void MakeLink(const std::string& target, const Text& at) {
    fs::create_symlink(target, NativePathOf(at));
}

bool IsLink(const Text& path) {
    return fs::is_symlink(fs::symlink_status(NativePathOf(path)));
}

struct stat LinkStat(const Text& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(ToUtf8(path).c_str(), &st), 0) << ToUtf8(path);
    return st;
}

// The names the summary gives, each with its reason.
std::map<Text, Text> NamedIn(const BatchSummary& s) {
    std::map<Text, Text> named;
    for (const auto* list : {&s.failures, &s.skipped, &s.missingFiles})
        for (const FileOutcome& o : *list) named[o.source] = o.Reason();
    return named;
}

}  // namespace

// A result or backup folder that is a link, to the picked folder itself or elsewhere, is refused
// before anything is written: the articles and the files it leads to stay as they were, and the
// refusal names the link.
TEST(BatchLinks, ALinkedResultOrBackupFolderIsRefusedBeforeAnyWrite) {
    struct Case {
        const char* what;
        const char* linkName;
        const char* target;  // relative to the picked folder; "@" makes it the absolute path of other/
        BatchOptions options;
    };
    const Case cases[] = {
        {"result folder to itself, sources deleted without backup", "排版结果", ".", SavingOptions(true, true, true)},
        {"result folder to itself, default options", "排版结果", ".", SavingOptions(true, false, false)},
        {"result folder elsewhere, sources deleted without backup", "排版结果", "../other", SavingOptions(true, true, true)},
        {"result folder elsewhere by an absolute path", "排版结果", "@", SavingOptions(true, false, false)},
        {"backup folder elsewhere, in place", "原文件备份", "../other", SavingOptions(false, false, false)},
        {"backup folder to itself, in place", "原文件备份", ".", SavingOptions(false, false, false)},
        {"backup folder elsewhere, sources moved", "原文件备份", "../other", SavingOptions(true, true, false)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BatchTree tree;
        tree.Put("a.txt", kLinkSource);
        tree.Put("b.txt", kLinkSource);
        const Text other = tree.temp.Join("other");
        (void)CreateFolders(other);
        ASSERT_TRUE(WriteFileAtomically(other + u"/a.txt", Utf8(u"无关的文件")));
        const std::string target = std::string(c.target) == "@" ? ToUtf8(other) : c.target;
        MakeLink(target, tree.Path(c.linkName));

        const BatchSummary s = RunPicked(tree.base, c.options);
        EXPECT_EQ(s.converted, 0);
        EXPECT_EQ(tree.Read("a.txt"), kLinkSource);
        EXPECT_EQ(tree.Read("b.txt"), kLinkSource);
        EXPECT_TRUE(IsLink(tree.Path(c.linkName)));
        EXPECT_EQ(BatchTree::Files(other), (std::map<std::string, ByteBuffer>{{"a.txt", Utf8(u"无关的文件")}}));
        EXPECT_EQ(BatchTree::Files(tree.base).size(), 2u);  // a.txt and b.txt, nothing beside them
        EXPECT_NE(s.text.find(ShownName(tree.Path(c.linkName))), Text::npos) << ToUtf8(s.text);
        EXPECT_NE(s.text.find(u"符号链接"), Text::npos) << ToUtf8(s.text);
        EXPECT_TRUE(s.folderToOpen.empty());
    }
}

// With subfolders: a link inside the result or backup folder, or one named like them in a subfolder,
// never takes a write out of the picked folder; the articles it would have reached are named.
TEST(BatchLinks, LinksBelowTheResultAndBackupFoldersAreNeverFollowed) {
    for (bool inPlace : {false, true}) {
        SCOPED_TRACE(inPlace ? "in place with backups" : "result folder");
        BatchTree tree;
        tree.Put("a.txt", kLinkSource);
        tree.Put("sub/b.txt", kLinkSource);
        tree.Put("sub/deep/c.txt", kLinkSource);
        const Text other = tree.temp.Join("other");
        (void)CreateFolders(other);
        // Left by a received folder: a link where the batch puts sub's results or backups, and
        // links named like the batch's folders in a subfolder.
        const char* top = inPlace ? "原文件备份" : "排版结果";
        (void)CreateFolders(tree.Path(top));
        MakeLink("../../other", tree.Path(std::string(top) + "/sub"));
        MakeLink("../../other", tree.Path("sub/deep/排版结果"));
        MakeLink("../../other", tree.Path("sub/deep/原文件备份"));
        // And where a.txt's result goes, a link to a file outside: a result replaces only a regular file.
        const Text outside = tree.temp.Join("outside.txt");
        ASSERT_TRUE(WriteFileAtomically(outside, kLinkSource));
        if (!inPlace) MakeLink(ToUtf8(outside), tree.Path("排版结果/a.txt"));

        BatchOptions o = SavingOptions(!inPlace, false, false);
        o.recursive = true;
        const BatchSummary s = RunPicked(tree.base, o);
        EXPECT_TRUE(BatchTree::Files(other).empty());
        EXPECT_EQ(s.converted, 1);  // a.txt; sub's two articles would go through the link
        const std::map<Text, Text> named = NamedIn(s);
        for (const char* name : {"sub/b.txt", "sub/deep/c.txt"}) {
            ASSERT_TRUE(named.count(tree.Path(name))) << name << "\n" << ToUtf8(s.text);
            EXPECT_NE(named.at(tree.Path(name)).find(u"符号链接"), Text::npos) << ToUtf8(named.at(tree.Path(name)));
            EXPECT_EQ(tree.Read(name), kLinkSource);
        }
        EXPECT_EQ(tree.Read(inPlace ? "a.txt" : "排版结果/a (2).txt"), kLinkResult);
        EXPECT_EQ(BatchTree::Files(tree.temp.Join()).at("outside.txt"), kLinkSource);
        EXPECT_EQ(IsLink(tree.Path("排版结果/a.txt")), !inPlace);
    }
}

// Articles that are links: a symbolic link is left as it is and named, its target processed once
// under its own name; a target outside the picked folder is never written; a second hard link of
// an article is named, not processed again; a backup is a file of its own holding the bytes as
// they were. With the sources deleted, a link left without its target is named as such.
TEST(BatchLinks, AnArticleIsItsFileNotItsName) {
    struct Case {
        const char* what;
        BatchOptions options;
        const char* resultOfA;  // where a.txt's result is
        const char* backupOfA;  // nullptr: none
    };
    const Case cases[] = {
        {"in place with backups", SavingOptions(false, false, false), "a.txt", "原文件备份/a.txt"},
        {"in place without backups", SavingOptions(false, false, true), "a.txt", nullptr},
        {"sources moved to the backup folder", SavingOptions(true, true, false), "排版结果/a.txt", "原文件备份/a.txt"},
        {"sources deleted without backup", SavingOptions(true, true, true), "排版结果/a.txt", nullptr},
        {"result folder, sources kept", SavingOptions(true, false, false), "排版结果/a.txt", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BatchTree tree;
        tree.Put("a.txt", kLinkSource);
        tree.Put("h.txt", Utf8(u"原标题1 硬链接"));
        ASSERT_EQ(::link(ToUtf8(tree.Path("h.txt")).c_str(), ToUtf8(tree.Path("i.txt")).c_str()), 0);
        const Text outside = tree.temp.Join("outside.txt");
        ASSERT_TRUE(WriteFileAtomically(outside, kLinkSource));
        MakeLink("a.txt", tree.Path("b.txt"));
        MakeLink(ToUtf8(outside), tree.Path("c.txt"));
        int processed = 0;

        PickingHost host;
        host.options = c.options;
        host.picked = tree.base;
        host.onArticle = [&](const Text&) { ++processed; };
        BatchRun batch(host);
        batch.StartOrStopBatch({}, {});
        ASSERT_EQ(host.summaries.size(), 1u);
        const BatchSummary& s = host.summaries[0];

        EXPECT_EQ(processed, 2);  // a.txt and one name of h.txt
        EXPECT_EQ(s.converted, 2);
        EXPECT_EQ(tree.Read(c.resultOfA), kLinkResult);
        EXPECT_EQ(ByteBuffer(BatchTree::Files(tree.temp.Join()).at("outside.txt")), kLinkSource);
        EXPECT_TRUE(IsLink(tree.Path("b.txt")));
        EXPECT_TRUE(IsLink(tree.Path("c.txt")));
        EXPECT_FALSE(tree.Has("排版结果/b.txt") || tree.Has("排版结果/c.txt"));
        EXPECT_FALSE(tree.Has("原文件备份/b.txt") || tree.Has("原文件备份/c.txt"));
        if (c.backupOfA) {
            // Each backup is the only name of its bytes: h.txt's too, whose file i.txt still names.
            EXPECT_EQ(tree.Read(c.backupOfA), kLinkSource);
            EXPECT_EQ(LinkStat(tree.Path(c.backupOfA)).st_nlink, 1u);
            EXPECT_EQ(tree.Read("原文件备份/h.txt"), Utf8(u"原标题1 硬链接"));
            EXPECT_EQ(LinkStat(tree.Path("原文件备份/h.txt")).st_nlink, 1u);
            EXPECT_EQ(LinkStat(tree.Path("i.txt")).st_nlink, 1u);
        }
        // h.txt and i.txt are one file: processed under the first name, the second named.
        const std::map<Text, Text> named = NamedIn(s);
        ASSERT_TRUE(named.count(tree.Path("i.txt"))) << ToUtf8(s.text);
        EXPECT_NE(named.at(tree.Path("i.txt")).find(ShownName(tree.Path("h.txt"))), Text::npos);
        for (const char* link : {"b.txt", "c.txt"}) {
            ASSERT_TRUE(named.count(tree.Path(link))) << link << "\n" << ToUtf8(s.text);
            EXPECT_NE(named.at(tree.Path(link)).find(u"符号链接"), Text::npos) << ToUtf8(named.at(tree.Path(link)));
        }
        // The link to a moved or deleted article says that it no longer leads anywhere.
        const bool aGone = c.options.saveToNewLocation && c.options.deleteSource;
        EXPECT_EQ(tree.Has("a.txt"), !aGone);
        EXPECT_EQ(named.at(tree.Path("b.txt")).find(u"失效") != Text::npos, aGone) << ToUtf8(named.at(tree.Path("b.txt")));
        if (!c.options.saveToNewLocation) {
            EXPECT_EQ(tree.Read("i.txt"), Utf8(u"原标题1 硬链接"));  // its own name was not replaced
        }
    }
}

// Every file that was gone at its turn is named, not only counted.
TEST(BatchLinks, MissingFilesAreNamed) {
    BatchTree tree;
    for (const char* name : {"a.txt", "b.txt", "c.txt"}) tree.Put(name, kLinkSource);
    PickingHost host;
    host.options = SavingOptions(false, false, true);
    host.picked = tree.base;
    host.onArticle = [&](const Text& title) {
        if (title == u"a") (void)RemoveFile(tree.Path("b.txt")), (void)RemoveFile(tree.Path("c.txt"));
    };
    BatchRun batch(host);
    batch.StartOrStopBatch({}, {});
    ASSERT_EQ(host.summaries.size(), 1u);
    const BatchSummary& s = host.summaries[0];
    EXPECT_EQ(s.missing, 2);
    ASSERT_EQ(s.missingFiles.size(), 2u);
    EXPECT_TRUE(s.text.ends_with(u"\r\n跳过 2 个，文件已不存在：\r\n" + tree.Path("b.txt") + u"\r\n" + tree.Path("c.txt")))
        << ToUtf8(s.text);
}

// The walk names what it matched and left alone: a link to a folder with where it points, a link that
// leads nowhere, and a subfolder that became a link to a folder outside while the walk ran (a sync
// client renaming folders). Nothing behind a link is read, named or changed.
TEST(BatchLinks, TheWalkNamesFolderLinksBrokenLinksAndFoldersItCouldNotEnter) {
    BatchTree tree;
    tree.Put("a.txt", kLinkSource);
    tree.Put("sub1/b.txt", kLinkSource);
    tree.Put("sub2/c.txt", kLinkSource);
    const Text outside = tree.temp.Join("outside");
    ASSERT_TRUE(CreateFolders(outside));
    ASSERT_TRUE(WriteFileAtomically(outside + u"/keep.txt", kLinkSource));
    MakeLink("../outside", tree.Path("dirlink"));
    MakeLink("nowhere.txt", tree.Path("broken.txt"));
    // The first pump after the top folder was read: sub1 goes elsewhere and a link takes its name.
    int pumps = 0;
    ScopedPlatformHooks hooks([&](PlatformHooks& h) {
        h.pumpMessages = [&] {
            if (++pumps != 2) return;
            fs::rename(NativePathOf(tree.Path("sub1")), NativePathOf(tree.temp.Join("moved")));
            MakeLink("../outside", tree.Path("sub1"));
        };
    });
    BatchOptions options = SavingOptions(false, false, true);
    options.recursive = true;
    options.filePattern = u"*.txt";
    const BatchSummary s = RunPicked(tree.base, options);
    ASSERT_GE(pumps, 2);
    EXPECT_EQ(tree.Read("a.txt"), kLinkResult);
    EXPECT_EQ(tree.Read("sub2/c.txt"), kLinkResult);
    ByteBuffer kept;
    ASSERT_TRUE(ReadWholeFile(outside + u"/keep.txt", kept));
    EXPECT_EQ(kept, kLinkSource);
    EXPECT_EQ(s.converted, 2);
    const std::map<Text, Text> named = NamedIn(s);
    EXPECT_EQ(named, (std::map<Text, Text>{
                         {tree.Path("broken.txt"), u"这是一个符号链接，指向 nowhere.txt（链接已失效），未改动"},
                         {tree.Path("dirlink"), u"这是一个符号链接，指向 ../outside（一个文件夹，不会进入），未改动"}}));
    ASSERT_EQ(s.unenteredFolders.size(), 1u);
    EXPECT_EQ(s.unenteredFolders[0].first, tree.Path("sub1"));
    const Text line = u"1 个文件夹在查找时已不存在或换成了别的，没有进入，其中的文件未处理：\r\n" + tree.Path("sub1") +
                      u"：查找到它时已换成了符号链接，指向 ../outside";
    EXPECT_NE(s.text.find(line), Text::npos) << ToUtf8(s.text);
    EXPECT_NE(BatchSummaryFileList(s).find(line), Text::npos) << ToUtf8(BatchSummaryFileList(s));
    EXPECT_EQ(s.text.find(u"keep.txt"), Text::npos) << ToUtf8(s.text);
}

// A result folder is made only for a result: where an article's backup is refused (its backup folder
// is a link, or the backup cannot be written), the result folder made for it goes again, also when
// workers wrote results ahead into it.
TEST(BatchLinks, NoEmptyResultFolderIsLeftWhereABackupIsRefused) {
    struct SideBySideHost : PickingHost {
        bool sideBySide = false;
        std::vector<ArticleProcessor> ConcurrentProcessors(int32_t count) override {
            if (!sideBySide) return {};
            return std::vector<ArticleProcessor>(size_t(std::max(count, 2)), [](Text& c, Text&, int32_t) { c += u"【改】"; });
        }
    };
    for (const bool sideBySide : {false, true}) {
        SCOPED_TRACE(sideBySide ? "side by side" : "one at a time");
        BatchTree tree;
        tree.Put("top.txt", kLinkSource);
        tree.Put("linked/a.txt", kLinkSource);
        tree.Put("failing/deep/b.txt", kLinkSource);
        const Text outside = tree.temp.Join("outside");
        ASSERT_TRUE(CreateFolders(outside));
        ASSERT_TRUE(CreateFolders(tree.Path("原文件备份")));
        MakeLink("../../outside", tree.Path("原文件备份/linked"));
        ScopedFileErrorForTests seam([](FileAccess access, const Text& path) {
            return access == FileAccess::Write && path.find(u"/原文件备份/failing/") != Text::npos ? EIO : 0;
        });
        SideBySideHost host;
        host.sideBySide = sideBySide;
        host.options = SavingOptions(true, true, false);
        host.options.recursive = true;
        host.picked = tree.base;
        BatchRun batch(host);
        batch.StartOrStopBatch({}, {});
        ASSERT_EQ(host.summaries.size(), 1u);
        EXPECT_EQ(host.summaries[0].converted, 1);
        EXPECT_EQ(host.summaries[0].failed, 2);
        EXPECT_TRUE(tree.Has("排版结果/top.txt"));
        for (const char* folder : {"排版结果/linked", "排版结果/failing", "原文件备份/failing"})
            EXPECT_FALSE(fs::exists(NativePathOf(tree.Path(folder)))) << folder;
        EXPECT_EQ(tree.Read("linked/a.txt"), kLinkSource);
        EXPECT_EQ(tree.Read("failing/deep/b.txt"), kLinkSource);
    }
}

// A result folder that is a mount point (a bind mount shows the same device as the folder above it)
// is refused like a link. Needs the right to mount.
TEST(BatchLinks, AMountedResultFolderIsRefused) {
    BatchTree tree;
    tree.Put("a.txt", kLinkSource);
    const Text other = tree.temp.Join("other");
    (void)CreateFolders(other);
    (void)CreateFolders(tree.Path("排版结果"));
    if (::mount(ToUtf8(other).c_str(), ToUtf8(tree.Path("排版结果")).c_str(), nullptr, MS_BIND, nullptr) != 0)
        GTEST_SKIP() << "no bind mount allowed here: " << std::strerror(errno);
    const BatchSummary s = RunPicked(tree.base, SavingOptions(true, true, true));
    (void)::umount2(ToUtf8(tree.Path("排版结果")).c_str(), MNT_DETACH);
    EXPECT_EQ(s.converted, 0);
    EXPECT_EQ(tree.Read("a.txt"), kLinkSource);
    EXPECT_TRUE(BatchTree::Files(other).empty());
    EXPECT_NE(s.text.find(u"挂载点"), Text::npos) << ToUtf8(s.text);
}
