#include "services/FolderWalker.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "base/core/MessagePump.h"
#include "base/core/NativePath.h"
#include "base/core/PlatformHooks.h"
#include "support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

void Touch(const fs::path& p) {
    fs::create_directories(p.parent_path());
    std::ofstream(p) << "x";
}

TextList Items(const rg_VarnixWenBenShuZuLei& list) {
    TextList out;
    for (int32_t i = 0; i < list.ItemCount(); ++i) out.push_back(list.GetItem(i));
    return out;
}

// Records every folder event of a walk as "folder: file names".
struct Recorder {
    EventTargetRef ref;
    std::vector<std::pair<Text, TextList>> visits;
    std::function<void(rg_VarnixBianLiZiMuLuLei&, const Text&)> onVisit;
    void Attach(rg_VarnixBianLiZiMuLuLei& w) {
        w.FolderFilesEvent.Bind(ref, [this](rg_VarnixBianLiZiMuLuLei& walker, rg_VarnixWenBenShuZuLei& files,
                                            const Text& folder) {
            visits.push_back({folder, Items(files)});
            if (onVisit) onVisit(walker, folder);
            return 1;
        });
    }
    TextList Folders() const {
        TextList out;
        for (auto& v : visits) out.push_back(v.first);
        return out;
    }
};

}  // namespace

TEST(WildcardMatch, Cases) {
    struct Case {
        const char16_t* name;
        const char16_t* pattern;
        bool match;
    };
    const Case cases[] = {
        {u"a.txt", u"*.txt", true},      {u"A.TXT", u"*.txt", true},   {u"a.txt", u"*.TXT", true},
        {u"a.html", u"*.htm", false},    {u"a.htm", u"*.htm", true},   {u"noext", u"*.*", true},
        {u"文章.txt", u"文*.txt", true}, {u"abc", u"a?c", true},       {u"ac", u"a?c", false},
        {u"aXbXc", u"a*b*c", true},      {u"aXbX", u"a*b*c", false},   {u".hidden", u"*", true},
        {u"", u"*", true},               {u"a", u"", false},           {u"abab.txt", u"*ab.txt", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(ToUtf8(Text(c.name) + u" ~ " + c.pattern));
        EXPECT_EQ(WildcardMatch(c.name, c.pattern), c.match);
    }
}

TEST(FolderListing, PatternsPrefixesHiddenAndKinds) {
    TempFolder t;
    for (auto n : {"b.txt", "a.htm", "c.html", "d.TXT", ".hidden.txt", "note.md"}) Touch(t.path / n);
    fs::create_directories(t.path / "sub");
    fs::create_directories(t.path / ".git");
    fs::create_symlink(t.path / "a.htm", t.path / "link.txt");  // link to a file: a file
    fs::create_directory_symlink(t.path / "sub", t.path / "linkdir");  // link to a folder: neither
    ASSERT_EQ(::mkfifo((t.path / "pipe.txt").c_str(), 0600), 0);  // never listed: reading it would block

    const Text dir = t.Join();
    rg_VarnixWenBenShuZuLei list;
    // A name found by two patterns comes once, at its first pattern's place.
    EXPECT_EQ(ListFolderEntries(dir, u" *.txt | *.htm* |*.*", list, false, true), 7);
    EXPECT_EQ(list.ItemPrefix, dir + u"/");
    EXPECT_EQ(Items(list), (TextList{dir + u"/.hidden.txt", dir + u"/b.txt", dir + u"/d.TXT", dir + u"/link.txt",
                                     dir + u"/a.htm", dir + u"/c.html", dir + u"/note.md"}));

    // Without the prefix flag each item is stored whole; with a trailing "/" the items are the same.
    rg_VarnixWenBenShuZuLei whole;
    EXPECT_EQ(ListFolderEntries(dir + u"/", u"*.htm", whole, false, false), 1);
    EXPECT_EQ(whole.ItemPrefix, u"");
    EXPECT_EQ(Items(whole), TextList{dir + u"/a.htm"});

    // Subfolders: hidden ones and links to folders are not listed.
    rg_VarnixWenBenShuZuLei folders;
    EXPECT_EQ(ListFolderEntries(dir, u"*", folders, true, true), 1);
    EXPECT_EQ(Items(folders), TextList{dir + u"/sub"});
    EXPECT_TRUE(HasSubfolders(dir));
    EXPECT_FALSE(HasSubfolders(t.Join("sub")));
    EXPECT_FALSE(HasSubfolders(t.Join("missing")));

    // An empty folder text leaves the list alone; empty patterns empty it.
    EXPECT_EQ(ListFolderEntries(u"", u"*", folders, true, true), 0);
    EXPECT_EQ(folders.ItemCount(), 1);
    EXPECT_EQ(ListFolderEntries(dir, u" | |", folders, true, true), 0);
    EXPECT_EQ(folders.ItemCount(), 0);
    EXPECT_EQ(ListFolderEntries(t.Join("missing"), u"*", folders, false, true), 0);
}

// The cheap test over one parent answers as HasSubfolders does for every kind of child: a leaf, a
// folder with a subfolder, one with only a hidden subfolder, one with only a link to a folder, one
// with a file, a name that is not valid UTF-8, a file and a missing name.
TEST(FolderListing, SubfolderTestAnswersAsTheListing) {
    TempFolder tmp;
    const fs::path p = tmp.path;
    fs::create_directories(p / "leaf");
    fs::create_directories(p / "deep" / "sub");
    fs::create_directories(p / "hidden" / ".git");
    fs::create_directories(p / "linked");
    fs::create_directory_symlink(p / "deep", p / "linked" / "to-deep");
    fs::create_directories(p / "files");
    Touch(p / "files" / "a.txt");
    Touch(p / "plain.txt");
    const std::string odd = (p / "bad\xff").string();
    ASSERT_EQ(::mkdir(odd.c_str(), 0777), 0);
    ASSERT_EQ(::mkdir((odd + "/内").c_str(), 0777), 0);
    const Text parent = tmp.Join();
    const SubfolderTest test(parent);
    const struct {
        Text name;
        bool expected;
    } cases[] = {{u"leaf", false},     {u"deep", true},       {u"hidden", false}, {u"linked", false},
                 {u"files", false},    {u"plain.txt", false}, {u"missing", false}, {PathFromNative("bad\xff"), true}};
    for (const auto& c : cases) {
        EXPECT_EQ(test.HasSubfolders(c.name), c.expected) << ToUtf8(c.name);
        EXPECT_EQ(HasSubfolders(parent + u"/" + c.name), c.expected) << ToUtf8(c.name);
    }
    EXPECT_FALSE(SubfolderTest(tmp.Join("missing")).HasSubfolders(u"leaf"));
}

TEST(FolderListing, OnePatternCountsOnlyWhenSomethingMatches) {
    // A pattern that matches no name in the folder gives 0 even when the list already holds items; one
    // that matches gives the list's count, also when the match is of the other kind or a repeat.
    TempFolder tmp;
    Touch(tmp.path / "a.txt");
    fs::create_directories(tmp.path / "sub");
    const Text folder = tmp.Join() + u"/";
    rg_VarnixWenBenShuZuLei list;
    std::unordered_set<Text> seen;
    EXPECT_EQ(ListFilesMatching(folder, u"*.txt", list, true, true, seen), 1);
    EXPECT_EQ(ListFilesMatching(folder, u"*.htm", list, true, true, seen), 0);
    EXPECT_EQ(ListSubfoldersMatching(folder, u"nothing*", list, true, true, seen), 0);
    EXPECT_EQ(ListFilesMatching(folder, u"a.*", list, true, true, seen), 1);    // a repeat
    EXPECT_EQ(ListSubfoldersMatching(folder, u"*.txt", list, true, true, seen), 1);  // only a file matches
    EXPECT_EQ(ListSubfoldersMatching(folder, u"*", list, true, true, seen), 2);
    EXPECT_EQ(Items(list), (TextList{folder + u"a.txt", folder + u"sub"}));
    EXPECT_EQ(ListFilesMatching(tmp.Join("gone/"), u"*", list, true, true, seen), 0);
    EXPECT_EQ(list.ItemCount(), 2);
}

TEST(FolderListing, OddNamesAreDataAndReachable) {
    TempFolder t;
    const std::string newline = "line\nbreak.txt", quotes = "it's \"$(rm -rf x)\".txt";
    const std::string latin1 = std::string("caf\xE9.txt");  // not UTF-8
    for (auto& n : {newline, quotes, latin1}) {
        std::ofstream(t.path / n) << n;
    }
    rg_VarnixWenBenShuZuLei list;
    ASSERT_EQ(ListFolderEntries(t.Join(), u"*.txt", list, false, true), 3);
    for (int32_t i = 0; i < list.ItemCount(); ++i) {
        // Each listed path opens the same file again.
        const std::string native = PathToNative(list.GetItem(i));
        std::ifstream in(native);
        std::string content((std::istreambuf_iterator<char>(in)), {});
        EXPECT_EQ(fs::path(native).filename().string(), content);
    }
    // The undecodable byte travels as one lone surrogate and nothing else changes.
    EXPECT_EQ(PathFromNative(latin1), Text(u"caf") + char16_t(0xDCE9) + u".txt");
    EXPECT_EQ(PathToNative(PathFromNative("\xFF\xFE/ok/\xE4\xB8\xAD")), "\xFF\xFE/ok/\xE4\xB8\xAD");
}

TEST(FolderListing, TenThousandFilesInOneFolder) {
    TempFolder t;
    for (int i = 0; i < 10000; ++i) ::close(::open((t.path / ("f" + std::to_string(i) + ".txt")).c_str(), O_CREAT | O_WRONLY, 0644));
    int pumps = 0;
    ScopedPlatformHooks hooks([&](PlatformHooks& h) { h.pumpMessages = [&] { ++pumps; }; });
    rg_VarnixWenBenShuZuLei list;
    EXPECT_EQ(ListFolderEntries(t.Join(), u"*.txt", list, false, true), 10000);
    EXPECT_EQ(pumps, 2);  // after every 5000th entry
    EXPECT_EQ(list.GetItem(0), t.Join("f0.txt"));
}

TEST(FolderWalker, OrderDepthExclusionsAndCancel) {
    TempFolder t;
    Touch(t.path / "排版结果" / "top.txt");
    const fs::path root = t.path / "排版结果";  // a start folder with an exclusion word is walked
    Touch(root / "a" / "a1.txt");
    Touch(root / "a" / "deep" / "d.txt");
    Touch(root / "b" / "b.htm");
    Touch(root / "旧排版结果" / "skip.txt");
    Touch(root / "原文件备份x" / "x" / "skip.txt");
    fs::create_directories(root / "empty");
    const Text r = ToText(root.string());

    rg_VarnixBianLiZiMuLuLei walker;
    Recorder rec;
    rec.Attach(walker);
    EXPECT_EQ(walker.Walk(r + u"/", u"*.txt|*.htm", true, u"排版结果|原文件备份"), 1);
    // Pre-order: a folder's files before its subfolders; folder paths without a trailing "/".
    EXPECT_EQ(rec.Folders(), (TextList{r, r + u"/a", r + u"/a/deep", r + u"/b", r + u"/empty"}));
    EXPECT_EQ(rec.visits[0].second, TextList{r + u"/top.txt"});
    EXPECT_TRUE(rec.visits[4].second.empty());  // an empty folder still raises its event

    // Not recursive: the start folder only.
    rec.visits.clear();
    walker.Walk(r, u"*.txt", false, u"");
    EXPECT_EQ(rec.Folders(), TextList{r});

    // Depth limit 1: the start folder and its direct subfolders.
    rec.visits.clear();
    walker.DepthLimit = 1;
    walker.Walk(r, u"*", true, u"");
    EXPECT_EQ(rec.Folders().size(), 6u);
    for (const Text& f : rec.Folders()) EXPECT_NE(f, r + u"/a/deep");
    walker.DepthLimit = 0;

    // Cancelling inside a handler: no further event, every level returns 0, and later walks too.
    rec.visits.clear();
    rec.onVisit = [](rg_VarnixBianLiZiMuLuLei& w, const Text&) { w.CancelFlag = 1; };
    EXPECT_EQ(walker.Walk(r, u"*", true, u""), 0);
    EXPECT_EQ(rec.visits.size(), 1u);
    EXPECT_EQ(walker.Walk(r, u"*", true, u""), 0);
    EXPECT_EQ(rec.visits.size(), 1u);
}

TEST(FolderWalker, LinksLoopsAndUnreadableFolders) {
    TempFolder t;
    Touch(t.path / "a" / "x.txt");
    Touch(t.path / "gone" / "y.txt");
    fs::create_directory_symlink(t.path, t.path / "a" / "loop");  // points back up
    rg_VarnixBianLiZiMuLuLei walker;
    Recorder rec;
    rec.Attach(walker);
    // The handler removes a folder the walk has already listed: it is named as gone, not entered,
    // and the walk goes on.
    rec.onVisit = [&](rg_VarnixBianLiZiMuLuLei&, const Text& folder) {
        if (folder == t.Join()) fs::remove_all(t.path / "gone");
    };
    EXPECT_EQ(walker.Walk(t.Join(), u"*", true, u""), 1);
    EXPECT_EQ(rec.Folders(), (TextList{t.Join(), t.Join("a")}));
    EXPECT_EQ(walker.UnreadableFolders, 0);
    ASSERT_EQ(walker.PassedOver.size(), 2u);
    EXPECT_EQ(walker.PassedOver[0].path, t.Join("a/loop"));
    EXPECT_EQ(walker.PassedOver[0].why, PassedOverEntry::FolderLink);
    EXPECT_EQ(walker.PassedOver[0].target, t.Join());
    EXPECT_EQ(walker.PassedOver[1].path, t.Join("gone"));
    EXPECT_EQ(walker.PassedOver[1].why, PassedOverEntry::FolderGone);
    if (::geteuid() != 0) {
        fs::create_directories(t.path / "locked");
        ::chmod((t.path / "locked").c_str(), 0);
        rec.visits.clear();
        EXPECT_EQ(walker.Walk(t.Join(), u"*", true, u""), 1);
        EXPECT_EQ(walker.UnreadableFolders, 1);
        ::chmod((t.path / "locked").c_str(), 0755);
    }
}

// Every entry the walk matches and does not take is named: links to folders where a subfolder would
// be entered, links that lead nowhere, and subfolders that became a link or a file after their parent
// was read. Nothing is ever listed through a link, also when a folder is swapped for one mid-walk.
TEST(FolderWalker, NamesWhatItPassesOverAndNeverListsThroughALink) {
    TempFolder t;
    Touch(t.path / "in" / "a.txt");
    Touch(t.path / "in" / "sub1" / "b.txt");
    Touch(t.path / "in" / "sub2" / "c.txt");
    Touch(t.path / "in" / "sub3" / "d.txt");
    Touch(t.path / "outside" / "keep.txt");
    fs::create_directory_symlink("../outside", t.path / "in" / "dirlink");
    fs::create_directory_symlink("../outside", t.path / "in" / ".hiddenlink");  // as a hidden folder: not named
    fs::create_symlink("nowhere.txt", t.path / "in" / "broken.txt");
    fs::create_symlink("nowhere.doc", t.path / "in" / "broken.doc");  // the pattern does not match
    const Text in = t.Join("in");
    for (const bool recursive : {true, false}) {
        SCOPED_TRACE(recursive ? "recursive" : "one folder");
        Touch(t.path / "in" / "sub1" / "b.txt");
        rg_VarnixBianLiZiMuLuLei walker;
        Recorder rec;
        rec.Attach(walker);
        // Once the top folder is read, sub1 is swapped for a link to a folder outside (a sync client
        // renaming folders) and sub2 for a file.
        rec.onVisit = [&](rg_VarnixBianLiZiMuLuLei&, const Text& folder) {
            if (folder != in) return;
            fs::rename(t.path / "in" / "sub1", t.path / "moved1");
            fs::create_directory_symlink("../outside", t.path / "in" / "sub1");
            fs::rename(t.path / "in" / "sub2", t.path / "moved2");
            Touch(t.path / "in" / "sub2");
        };
        EXPECT_EQ(walker.Walk(in, u"*.txt", recursive, u""), 1);
        std::vector<std::pair<Text, PassedOverEntry::Why>> named;
        for (const PassedOverEntry& e : walker.PassedOver) named.push_back({e.path, e.why});
        if (recursive) {
            EXPECT_EQ(rec.Folders(), (TextList{in, t.Join("in/sub3")}));
            EXPECT_EQ(named, (std::vector<std::pair<Text, PassedOverEntry::Why>>{
                                 {t.Join("in/broken.txt"), PassedOverEntry::BrokenLink},
                                 {t.Join("in/dirlink"), PassedOverEntry::FolderLink},
                                 {t.Join("in/sub1"), PassedOverEntry::FolderBecameLink},
                                 {t.Join("in/sub2"), PassedOverEntry::FolderBecameOther}}));
            EXPECT_EQ(walker.PassedOver[1].target, u"../outside");
            EXPECT_EQ(walker.PassedOver[2].target, u"../outside");
        } else {
            EXPECT_EQ(rec.Folders(), TextList{in});
            EXPECT_EQ(named, (std::vector<std::pair<Text, PassedOverEntry::Why>>{
                                 {t.Join("in/broken.txt"), PassedOverEntry::BrokenLink}}));
        }
        EXPECT_EQ(walker.PassedOver[0].target, u"nowhere.txt");
        for (const auto& [folder, files] : rec.visits)
            for (const Text& file : files) EXPECT_EQ(file.find(u"keep.txt"), Text::npos) << ToUtf8(folder);
        fs::remove(t.path / "in" / "sub1");
        fs::remove(t.path / "in" / "sub2");
        fs::rename(t.path / "moved1", t.path / "in" / "sub1");
        fs::rename(t.path / "moved2", t.path / "in" / "sub2");
    }
}

TEST(FolderWalker, ObjectOperations) {
    rg_VarnixBianLiZiMuLuLei a, b;
    a.DepthLimit = 3;
    EXPECT_FALSE(a.Equals(b));
    EXPECT_TRUE(b.AssignFrom(a));
    EXPECT_TRUE(a.Equals(b));
    BinaryStream s;
    a.WriteTo(s);
    EXPECT_EQ(s.Buffer(), std::string("\0\0\0\0\3\0\0\0\1\0\0\0", 12));
    a.ResetToDefaults();
    EXPECT_EQ(a.FolderPrefixFlag, 1);
    EXPECT_EQ(a.DepthLimit, 0);
}
