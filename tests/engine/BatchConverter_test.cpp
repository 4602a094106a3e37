/*
 * Runs whole conversions on a small real file tree and compares names and bytes afterwards, so a
 * lost source, a wrong name or a leftover temporary file shows up as a difference. Most tests
 * build a BatchTree, hand a processor that appends a fixed mark to a BatchConverter, call
 * ConvertOneFile and then check both the returned outcome and the files on disk. Disk errors are
 * injected through a seam that returns an errno value for a chosen access, or 0 to let it proceed.
 * ConvertAll registers the sources before it converts them in order, and ExpectNothingLost then
 * checks that each source is either untouched or completely converted.
 */
#include "engine/BatchConverter.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <map>
#include <optional>
#include <stdexcept>
#include <thread>
#include <string>

#include "base/core/PathHelpers.h"
#include "engine/BatchPaths.h"
#include "engine/BatchTree.h"

namespace {

// The line break is already CR LF, so normalising line breaks leaves this text alone and the
// expected bytes hold whichever way that option is set.
const Text kArticle = u"第一段，中文。\r\n第二段 ABC。";
// Appended once for each run of the processor, so the number of marks in a file tells how many
// times it was converted. The characters exist in GBK too, which lets the encoding test use the
// same mark.
const Text kMark = u"【已处理】";

// The function group of these tests: marks the content, and renames the titles it is told to.
struct MarkingRun {
    // The keys are titles without extension: "a" stands for a.txt. A title that is not in the map
    // passes through unchanged.
    std::map<Text, Text> titles;  // file title -> processed title
    std::vector<int32_t> codes;   // encoding code of every article
    // The returned function captures this, so the MarkingRun has to outlive the converter that
    // holds the function. The tests declare the run first for that reason.
    ArticleProcessor Processor() {
        return [this](Text& content, Text& title, int32_t code) {
            content += kMark;
            codes.push_back(code);
            // One lookup for each article, without following chains: with a -> b and b -> c in the
            // map, the article "a" becomes "b", not "c".
            if (auto it = titles.find(title); it != titles.end()) title = it->second;
        };
    }
};

// Has to stay below kArticle and kMark: namespace-scope objects of one source file are initialised
// in the order they are defined, and these two are built from them.
const ByteBuffer kSource = Utf8(kArticle);
const ByteBuffer kResult = Utf8(kArticle + kMark);

}  // namespace

// Where results and backups go, for each way of saving, with the title kept and changed.
TEST(BatchConverter, PlacesResultsAndBackupsByTheOptions) {
    // The flags of SavingOptions are, in order: save to the result folder, delete the source, make
    // no backup. sourceStays means that sub/a.txt still holds the source bytes afterwards. It is
    // therefore false when the result is written over that name, although a file of that name is
    // still there.
    struct Case {
        const char* what;
        BatchOptions options;
        const char* newTitle;  // nullptr: unchanged
        const char* result;
        const char* backup;  // nullptr: none
        bool sourceStays;
    } cases[] = {
        {"result folder", SavingOptions(true, false, false), nullptr, "排版结果/sub/a.txt", nullptr, true},
        {"result folder, renamed", SavingOptions(true, false, false), "新", "排版结果/sub/新.txt", nullptr, true},
        {"result folder, source moved", SavingOptions(true, true, false), nullptr, "排版结果/sub/a.txt",
         "原文件备份/sub/a.txt", false},
        {"result folder, source deleted", SavingOptions(true, true, true), nullptr, "排版结果/sub/a.txt", nullptr, false},
        {"in place with backup", SavingOptions(false, false, false), nullptr, "sub/a.txt", "原文件备份/sub/a.txt", false},
        {"in place with backup, renamed", SavingOptions(false, false, false), "新", "sub/新.txt", "原文件备份/sub/a.txt",
         false},
        {"in place over the source", SavingOptions(false, false, true), nullptr, "sub/a.txt", nullptr, false},
        {"in place beside the source", SavingOptions(false, false, true), "新", "sub/新.txt", nullptr, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BatchTree tree;
        tree.Put("sub/a.txt", kSource);
        MarkingRun run;
        // Without an entry in the map the processor leaves the title alone, which is what a null
        // newTitle asks for.
        if (c.newTitle) run.titles[u"a"] = ToText(c.newTitle);
        BatchConverter converter(run.Processor());
        const FileOutcome outcome = converter.ConvertOneFile(tree.Path("sub/a.txt"), tree.base, c.options);
        ASSERT_EQ(outcome.kind, FileOutcome::Converted) << ToUtf8(outcome.Reason());
        EXPECT_EQ(outcome.result, tree.Path(c.result));
        // Where no backup was asked for, the outcome must report an empty path, not the place a
        // backup would have had.
        EXPECT_EQ(outcome.backup, c.backup ? tree.Path(c.backup) : Text());

        // Builds the complete tree from the row. In place over the source, the result and the
        // source share the key sub/a.txt; sourceStays is false there, so the source bytes do not
        // overwrite the expected result.
        std::map<std::string, ByteBuffer> expected{{c.result, kResult}};
        if (c.backup) expected[c.backup] = kSource;
        if (c.sourceStays) expected["sub/a.txt"] = kSource;
        EXPECT_EQ(tree.Files(), expected);  // nothing else, no temporary file
        EXPECT_EQ(converter.ConvertedCount(), 1);
    }
}

// The base folder matches by whole path components; "/" is a proper root; a file outside the base
// folder is placed under its own folder, never over itself.
TEST(BatchConverter, PathsBelowTheBaseFolderByComponents) {
    // /data/in2/x.txt starts with the characters of /data/in but lies in another folder, so a
    // plain prefix comparison would wrongly accept it. A folder is not below itself, and an empty
    // folder contains nothing.
    struct Case {
        const char* folder;
        const char* path;
        bool under;
        const char* relative;
    } cases[] = {
        {"/data/in", "/data/in/a/x.txt", true, "a/x.txt"},  {"/data/in/", "/data/in/x.txt", true, "x.txt"},
        {"/data/in", "/data/in2/x.txt", false, ""},         {"/data/in", "/data/in", false, ""},
        {"/", "/x.txt", true, "x.txt"},                     {"/", "/data/x.txt", true, "data/x.txt"},
        {"", "/x.txt", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.folder) + " " + c.path);
        Text relative;
        EXPECT_EQ(RelativePathUnder(ToText(c.folder), ToText(c.path), relative), c.under);
        // The relative path is checked only after a match; its content after a refusal is not part
        // of what is tested.
        if (c.under) {
            EXPECT_EQ(relative, ToText(c.relative));
        }
    }
    // Joining to the root must not double the slash, and joining an empty name must not leave a
    // trailing one.
    EXPECT_EQ(JoinPath(u"/", u"排版结果"), u"/排版结果");
    EXPECT_EQ(JoinPath(u"/data", u""), u"/data");

    BatchTree tree;
    tree.Put("other/x.txt", kSource);
    MarkingRun run;
    BatchConverter converter(run.Processor());
    // The base folder passed here is other2, while the file lies in other. No relative path
    // exists, so the result folder is expected inside the file's own folder, and the source must
    // keep its bytes.
    const FileOutcome outcome =
        converter.ConvertOneFile(tree.Path("other/x.txt"), tree.base + u"/other2", SavingOptions(true, false, false));
    ASSERT_EQ(outcome.kind, FileOutcome::Converted);
    EXPECT_EQ(outcome.result, tree.Path("other/排版结果/x.txt"));
    EXPECT_EQ(tree.Read("other/x.txt"), kSource);
}

// Encodings in and out, the byte order mark, and the encoding code the function group sees.
TEST(BatchConverter, ReadsAndWritesEncodingsAndByteOrderMarks) {
    // Has no line breaks, so the default line break handling cannot blur the comparison of
    // encodings.
    const Text text = u"中文，ABC。";
    const Text done = text + kMark;
    struct Case {
        // As the rows show, input 0 detects and 1 to 4 name ANSI, UTF-8, UTF-16LE and UTF-16BE;
        // output uses the same numbers, with 0 keeping the source's encoding. For bom, 0 keeps, 1
        // adds and 2 drops the mark. The code given to the processor is one lower than the input
        // number: 0 for ANSI up to 3 for UTF-16BE.
        const char* what;
        ByteBuffer source;
        int32_t input, output, bom;
        ByteBuffer result;
        int32_t code;
    } cases[] = {
        {"GBK detected, kept", Gbk(text), 0, 0, 0, Gbk(done), 0},
        {"ANSI given, kept, never a mark", Gbk(text), 1, 0, 1, Gbk(done), 0},
        {"UTF-8 with mark, kept", Utf8(text, true), 0, 0, 0, Utf8(done, true), 1},
        {"UTF-8 with mark, mark dropped", Utf8(text, true), 0, 0, 2, Utf8(done), 1},
        {"UTF-8 without mark, mark added", Utf8(text), 0, 0, 1, Utf8(done, true), 1},
        {"UTF-8 given on a file with a mark", Utf8(text, true), 2, 0, 0, Utf8(done, true), 1},
        {"UTF-8 to ANSI", Utf8(text), 0, 1, 0, Gbk(done), 1},
        {"GBK to UTF-8", Gbk(text), 0, 2, 0, Utf8(done), 0},
        {"UTF-16LE detected, kept", Utf16Le(text), 0, 0, 0, Utf16Le(done), 2},
        {"UTF-16LE to UTF-16BE", Utf16Le(text), 0, 4, 0, Utf16Be(done), 2},
        {"UTF-16BE detected, to UTF-8 without mark", Utf16Be(text), 0, 2, 2, Utf8(done), 3},
        {"UTF-16BE given, kept", Utf16Be(text), 4, 0, 0, Utf16Be(done), 3},
        {"UTF-16LE given without a mark", Utf16Le(text, false), 3, 0, 0, Utf16Le(done, false), 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BatchTree tree;
        tree.Put("a.txt", c.source);
        MarkingRun run;
        BatchConverter converter(run.Processor());
        BatchOptions options;
        options.inputEncoding = c.input;
        options.outputEncoding = c.output;
        options.bomMode = c.bom;
        ASSERT_EQ(converter.ConvertOneFile(tree.Path("a.txt"), tree.base, options).kind, FileOutcome::Converted);
        EXPECT_EQ(tree.Read("排版结果/a.txt"), c.result);
        // A vector of exactly one element proves that the processor ran once. The code is that of
        // the source, not of the output: "UTF-8 to ANSI" expects 1, "GBK to UTF-8" expects 0.
        EXPECT_EQ(run.codes, std::vector<int32_t>{c.code});
    }
}

// Line breaks are made CR LF before the function group runs, when asked.
TEST(BatchConverter, NormalisesLineBreaksWhenAsked) {
    for (bool normalise : {true, false}) {
        BatchTree tree;
        // Holds one lone LF and one lone CR. Both must become CR LF when normalising, and both
        // must survive as they are when not.
        tree.Put("a.txt", Utf8(u"一\n二\r三"));
        MarkingRun run;
        BatchConverter converter(run.Processor());
        BatchOptions options;
        options.normalizeLineBreaks = normalise;
        converter.ConvertOneFile(tree.Path("a.txt"), tree.base, options);
        EXPECT_EQ(tree.Read("排版结果/a.txt"), Utf8((normalise ? Text(u"一\r\n二\r\n三") : Text(u"一\n二\r三")) + kMark));
    }
}

// The result's name: extension option, processed title made safe, and the fallback for empty titles.
TEST(BatchConverter, NamesResultsAfterTheProcessedTitle) {
    // The table keeps a pointer into this text, so it has to be declared before the table and live
    // as long. Its 300 characters are first cut to 200; of the 255 bytes, ".txt" takes 4 and
    // leaves 251, which is room for 83 characters of 3 bytes each.
    const Text long300(300, u'长');
    // The rows fix these rules: the automatic and the empty extension both keep the source's,
    // leading dots of a given extension are dropped, characters not allowed in names become their
    // full-width forms, and control characters and tags disappear. A title of which nothing but
    // dots and blanks remains falls back to the file's own title.
    struct Case {
        const char* source;
        const char16_t* title;  // nullptr: unchanged
        const char16_t* extension;
        Text result;
    } cases[] = {
        {"a.txt", nullptr, u"自动", u"a.txt"},
        {"a.txt", nullptr, u"", u"a.txt"},
        {"a.txt", nullptr, u"html", u"a.html"},
        {"a.txt", nullptr, u"..htm", u"a.htm"},
        {"a.txt", nullptr, u"x/y", u"a.x／y"},
        {"README", nullptr, u"自动", u"README"},  // no trailing dot
        {"a.txt", u"<b>你好</b>?", u"自动", u"你好？.txt"},
        {"a.txt", u"一/二:三*四|五\"六", u"自动", u"一／二：三＊四｜五＂六.txt"},
        {"a.txt", u"换\r\n行\t题", u"自动", u"换行题.txt"},
        {"a.txt", u"控\x01制", u"自动", u"控制.txt"},
        {"a.txt", u"", u"自动", u"a.txt"},
        {"a.txt", u"...", u"自动", u"a.txt"},
        {"a.txt", u" .\u3000", u"自动", u"a.txt"},
        {"a.txt", u"<p></p>", u"自动", u"a.txt"},
        {"a.txt", long300.c_str(), u"自动", Text(83, u'长') + u".txt"},  // 200 units, then 255 bytes
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(ToUtf8(c.result));
        BatchTree tree;
        tree.Put(c.source, kSource);
        MarkingRun run;
        // For README, find returns npos and substr then takes the whole name, so files without an
        // extension need no special case.
        const Text fileTitle = ToText(c.source).substr(0, std::string(c.source).find('.'));
        // Tests the pointer, not the text: u"" is a real title that has been emptied, while
        // nullptr leaves the title unchanged.
        if (c.title) run.titles[fileTitle] = c.title;
        BatchConverter converter(run.Processor());
        BatchOptions options;
        options.extension = c.extension;
        const FileOutcome outcome = converter.ConvertOneFile(tree.Path(c.source), tree.base, options);
        ASSERT_EQ(outcome.kind, FileOutcome::Converted) << ToUtf8(outcome.Reason());
        EXPECT_EQ(outcome.result, tree.base + u"/排版结果/" + c.result);
        EXPECT_EQ(tree.Read("排版结果/" + ToUtf8(c.result)), kResult);
    }
}

// A name of 255 bytes: kept as it is, and cut at whole characters when a longer extension or a
// number would not fit.
TEST(BatchConverter, KeepsNamesWithinTheFileSystemLimit) {
    // The two ASCII letters put the byte limit in the middle of a character: 2 + 83 * 3 = 251, and
    // ".html" would make 256, one byte too many. A cut by bytes alone would split the last
    // character.
    const std::string stem = "xy" + ToUtf8(Text(83, u'名'));  // 251 bytes
    const std::string name = stem + ".txt";                    // 255 bytes
    BatchTree tree;
    tree.Put(name, kSource);
    tree.Put("b.txt", kSource);
    MarkingRun run;
    run.titles[u"b"] = ToText(stem);  // b takes the same title: it needs " (2)"
    BatchConverter converter(run.Processor());
    BatchOptions options;
    options.extension = u"html";
    FileOutcome first = converter.ConvertOneFile(tree.Path(name), tree.base, options);
    FileOutcome second = converter.ConvertOneFile(tree.Path("b.txt"), tree.base, options);
    ASSERT_EQ(first.kind, FileOutcome::Converted) << ToUtf8(first.Reason());
    ASSERT_EQ(second.kind, FileOutcome::Converted) << ToUtf8(second.Reason());
    // ".html" leaves 250 bytes for the stem. After "xy" there are 248, room for 82 whole
    // characters, so the name has 2 + 246 + 5 = 253 bytes.
    EXPECT_EQ(first.result, tree.base + u"/排版结果/xy" + Text(82, u'名') + u".html");
    // " (2).html" takes 9 bytes and leaves 246. After "xy" there are 244, room for 81 characters.
    // The stem is shortened to make room for the number, so the number itself is never cut off.
    EXPECT_EQ(second.result, tree.base + u"/排版结果/xy" + Text(81, u'名') + u" (2).html");
    EXPECT_EQ(tree.Read("排版结果/" + ToUtf8(GetFileNamePart(second.result))), kResult);

    // Unchanged title and extension: the result keeps the full 255-byte name.
    options.extension = u"自动";
    // The title of this file has no entry in the run's map, so it stays as it is, and with the
    // automatic extension the name comes to 251 + 4 = 255 bytes, exactly the limit.
    BatchConverter again(run.Processor());
    EXPECT_EQ(again.ConvertOneFile(tree.Path(name), tree.base, options).result, tree.base + u"/排版结果/" + ToText(name));
}

// Name clashes: a result never replaces another source or another result of the batch, and beside
// the sources never any other file; earlier results in the result folder are replaced, earlier
// backups are not.
TEST(BatchConverter, ResultsNeverTakeTheNameOfAnotherFile) {
    {
        SCOPED_TRACE("two sources with the same processed title");
        BatchTree tree;
        tree.Put("a.txt", Utf8(u"甲"));
        tree.Put("b.txt", Utf8(u"乙"));
        tree.Put("排版结果/同.txt", Utf8(u"上一次的结果"));
        MarkingRun run;
        run.titles = {{u"a", u"同"}, {u"b", u"同"}};
        // One converter has to serve both files, because the clash under test is between two
        // results of the same batch.
        BatchConverter converter(run.Processor());
        for (const char* name : {"a.txt", "b.txt"}) converter.ConvertOneFile(tree.Path(name), tree.base, {});
        // The name exists on disk at both turns. At the first it belongs to an earlier batch and
        // is replaced; at the second it belongs to this batch, so the later article moves on to "
        // (2)".
        EXPECT_EQ(tree.Read("排版结果/同.txt"), Utf8(u"甲" + kMark));
        EXPECT_EQ(tree.Read("排版结果/同 (2).txt"), Utf8(u"乙" + kMark));
    }
    {
        SCOPED_TRACE("in place: a title that names another source, and a file outside the batch");
        BatchTree tree;
        tree.Put("a.txt", Utf8(u"甲"));
        tree.Put("b.txt", Utf8(u"乙"));
        tree.Put("c.htm", Utf8(u"不在这批里"));
        MarkingRun run;
        // The article "a" wants the name of b.txt, which is still waiting to be converted, and "b"
        // wants c.htm, which is not part of the batch. Neither file may be overwritten.
        run.titles = {{u"a", u"b"}, {u"b", u"c"}};
        BatchConverter converter(run.Processor());
        converter.AddSource(tree.Path("a.txt"));
        converter.AddSource(tree.Path("b.txt"));
        BatchOptions options = SavingOptions(false, false, true);
        converter.ConvertOneFile(tree.Path("a.txt"), tree.base, options);
        // Changed between the two files: only with this extension does the new title "c" run into
        // c.htm.
        options.extension = u"htm";
        converter.ConvertOneFile(tree.Path("b.txt"), tree.base, options);
        // Both sources are still there because a result saved in place under another name, without
        // a backup, leaves its source alone.
        EXPECT_EQ(tree.Files(), (std::map<std::string, ByteBuffer>{{"a.txt", Utf8(u"甲")},
                                                                   {"b.txt", Utf8(u"乙")},
                                                                   {"b (2).txt", Utf8(u"甲" + kMark)},
                                                                   {"c.htm", Utf8(u"不在这批里")},
                                                                   {"c (2).htm", Utf8(u"乙" + kMark)}}));
    }
    {
        SCOPED_TRACE("in place with backups, twice: the first backup stays");
        BatchTree tree;
        tree.Put("a.txt", Utf8(u"原文"));
        MarkingRun run;
        for (int pass = 0; pass < 2; ++pass) {
            // A new converter for each pass makes the two passes separate batches. The second pass
            // reads the first one's result, so a.txt ends with two marks and the second backup
            // holds one.
            BatchConverter converter(run.Processor());
            EXPECT_EQ(converter.ConvertOneFile(tree.Path("a.txt"), tree.base, SavingOptions(false, false, false)).kind,
                      FileOutcome::Converted);
        }
        EXPECT_EQ(tree.Files(), (std::map<std::string, ByteBuffer>{{"a.txt", Utf8(u"原文" + kMark + kMark)},
                                                                   {"原文件备份/a.txt", Utf8(u"原文")},
                                                                   {"原文件备份/a (2).txt", Utf8(u"原文" + kMark)}}));
    }
}

namespace {

// Every source is untouched, or converted: its complete result written and, when backups were
// asked for, its backup holding the source. No temporary file is left anywhere.
void ExpectNothingLost(const BatchTree& tree, const std::map<std::string, ByteBuffer>& sources,
                       const std::vector<FileOutcome>& outcomes, const BatchOptions& options,
                       const std::function<ByteBuffer(const ByteBuffer&)>& resultOf = nullptr) {
    // With a result folder, a backup is due only when the source is to be removed; in place, it is
    // due unless it was declined.
    const bool backups = options.saveToNewLocation ? options.deleteSource && !options.noBackup : !options.noBackup;
    for (const FileOutcome& o : outcomes) {
        // Cuts the base folder and the slash after it from the path. Each outcome must therefore
        // come from a file below tree.base, and its relative path must be a key of sources, since
        // at() throws otherwise.
        const std::string relative = ToUtf8(o.source.substr(tree.base.size() + 1));
        SCOPED_TRACE(relative + ": " + ToUtf8(o.Reason()));
        const ByteBuffer& original = sources.at(relative);
        if (o.kind != FileOutcome::Converted) {
            EXPECT_TRUE(tree.Read(relative) == original) << "the source changed";
            EXPECT_TRUE(o.backup.empty());
            continue;
        }
        ByteBuffer result, backup;
        // Reads the path the outcome reports instead of working one out, because a clash may have
        // changed the name. A failed ASSERT leaves this function at once, so the remaining
        // outcomes go unchecked.
        ASSERT_TRUE(ReadWholeFile(o.result, result));
        // Without resultOf the source is taken as UTF-8 and the expected result as the same text
        // plus the mark. Sources in another encoding need their own function.
        const ByteBuffer expected = resultOf ? resultOf(original) : Utf8(ToText(original) + kMark);
        // Compared inside EXPECT_TRUE so that a mismatch prints two sizes instead of tens of
        // kilobytes of text.
        EXPECT_TRUE(result == expected) << "result of " << result.size() << " bytes, not " << expected.size();
        if (backups) {
            ASSERT_TRUE(ReadWholeFile(o.backup, backup));
            EXPECT_TRUE(backup == original) << "backup of " << backup.size() << " bytes, not " << original.size();
        }
    }
    // Temporary files have names starting with ".zt". The paths are relative, so such a name
    // follows a slash in a subfolder but stands at the very start at the top level; both places
    // are looked at.
    for (const auto& [path, bytes] : tree.Files())
        EXPECT_EQ(path.find("/.zt") == std::string::npos && path.rfind(".zt", 0) == std::string::npos, true) << path;
}

// Converts the files in order and returns the outcomes.
std::vector<FileOutcome> ConvertAll(BatchConverter& converter, const BatchTree& tree,
                                    const std::vector<std::string>& names, const BatchOptions& options) {
    // All names are registered before the first conversion, so the converter already knows the
    // later sources when it picks a name for the first result.
    for (const std::string& name : names) converter.AddSource(tree.Path(name));
    std::vector<FileOutcome> outcomes;
    for (const std::string& name : names)
        outcomes.push_back(converter.ConvertOneFile(tree.Path(name), tree.base, options));
    return outcomes;
}

}  // namespace

// Faults of one file leave it where it was, say why, and never stop the batch.
TEST(BatchConverter, FaultsLoseNothingAndSayWhy) {
    // arrange prepares the tree and seam injects errors; either may be null. The seam returns an
    // errno value for an access that is to fail and 0 for the rest. {base} in a reason stands for
    // the tree's folder, which the table cannot know.
    struct Case {
        const char* what;
        BatchOptions options;
        std::function<void(BatchTree&)> arrange;
        FileErrorSeam seam;
        FileOutcome::Kind kindOfA;  // b.txt is converted in every case
        const char16_t* reason;
    } cases[] = {
        {"read-only result folder, deleting sources", SavingOptions(true, true, true), nullptr,
         [](FileAccess access, const Text& path) {
             // The match includes the first letter of the file name, so only the result of a.txt
             // is refused and b.txt shows that the batch goes on.
             return access == FileAccess::Write && path.find(u"/排版结果/a") != Text::npos ? EACCES : 0;
         },
         FileOutcome::WriteFailed, u"写入失败：没有权限"},
        {"backup folder cannot be made, in place", SavingOptions(false, false, false),
         [](BatchTree& t) { t.Put("原文件备份", ByteBuffer("a file, not a folder")); }, nullptr,
         FileOutcome::BackupFailed, u"备份失败：路径中有一级不是文件夹：{base}/原文件备份"},
        {"backup cannot be written, moving sources", SavingOptions(true, true, false), nullptr,
         [](FileAccess access, const Text& path) {
             return access == FileAccess::Write && path.find(u"/原文件备份/a") != Text::npos ? EIO : 0;
         },
         FileOutcome::BackupFailed, u"备份失败：读写磁盘出错"},
        {"unreadable source", SavingOptions(true, true, true), nullptr,
         [](FileAccess access, const Text& path) {
             return access == FileAccess::Read && path.ends_with(u"/a.txt") ? EIO : 0;
         },
         FileOutcome::ReadFailed, u"读取失败：读写磁盘出错"},
        {"write-protected earlier result, moving sources", SavingOptions(true, true, false),
         [](BatchTree& t) {
             // On POSIX systems, renaming over a file asks for permission on its folder, not on
             // the file. This case pins down that a write-protected earlier result is refused
             // anyway, and that its source then stays.
             t.Put("排版结果/a.txt", ByteBuffer("earlier"));
             ::chmod(ToUtf8(t.Path("排版结果/a.txt")).c_str(), 0444);
         },
         nullptr, FileOutcome::WriteFailed, u"写入失败：没有权限"},
        {"in place over a write-protected source, no backup", SavingOptions(false, false, true),
         [](BatchTree& t) { ::chmod(ToUtf8(t.Path("a.txt")).c_str(), 0444); }, nullptr, FileOutcome::WriteFailed,
         u"写入失败：没有权限"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BatchTree tree;
        tree.Put("a.txt", Utf8(u"甲文"));
        tree.Put("b.txt", Utf8(u"乙文"));
        // Runs after the sources are written, because the last case changes the mode of a.txt,
        // which must exist by then.
        if (c.arrange) c.arrange(tree);
        MarkingRun run;
        BatchConverter converter(run.Processor());
        // Installed only for the cases that have a seam, so the others run against the real file
        // system alone.
        std::optional<ScopedFileErrorForTests> seam;
        if (c.seam) seam.emplace(c.seam);
        const std::vector<FileOutcome> outcomes = ConvertAll(converter, tree, {"a.txt", "b.txt"}, c.options);
        // Taken away before the checks, so that reading the files back cannot meet the injected
        // errors.
        seam.reset();
        EXPECT_EQ(outcomes[0].kind, c.kindOfA);
        Text reason = c.reason;
        // 6 is the length of "{base}".
        if (const size_t at = reason.find(u"{base}"); at != Text::npos) reason.replace(at, 6, tree.base);
        EXPECT_EQ(outcomes[0].Reason(), reason);
        // In place, the name of the backup folder is taken by a plain file, so b.txt must fail in
        // the same way. The other backup case refuses only a.txt's backup, and b.txt goes through.
        if (c.kindOfA == FileOutcome::BackupFailed && !c.options.saveToNewLocation) {
            EXPECT_EQ(outcomes[1].kind, FileOutcome::BackupFailed);  // the same folder for every file
        } else {
            EXPECT_EQ(outcomes[1].kind, FileOutcome::Converted);
        }
        ExpectNothingLost(tree, {{"a.txt", Utf8(u"甲文")}, {"b.txt", Utf8(u"乙文")}}, outcomes, c.options);
        EXPECT_EQ(converter.FailedCount() + converter.ConvertedCount(), 2);
    }
}

// A write that fails after the backup was made takes the backup away again, only while its name
// still holds what the batch made: a file put there by another hand in between stays.
TEST(BatchConverter, AFailedWriteRemovesOnlyItsOwnBackup) {
    // An empty resultFolder means the tree's base folder itself, which is where a result saved in
    // place lands.
    struct Case {
        const char* what;
        BatchOptions options;
        const char* resultFolder;  // where placing the result fails
        bool replaced;       // another hand puts its own file at the backup's name first
    } cases[] = {
        {"moving sources, backup replaced", SavingOptions(true, true, false), "/排版结果", true},
        {"in place, backup replaced", SavingOptions(false, false, false), "", true},
        {"moving sources, own backup", SavingOptions(true, true, false), "/排版结果", false},
        {"in place, own backup", SavingOptions(false, false, false), "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BatchTree tree;
        tree.Put("a.txt", Utf8(u"甲文"));
        tree.Put("other.txt", ByteBuffer("another hand's file"));
        MarkingRun run;
        BatchConverter converter(run.Processor());
        const Text failing = tree.base + ToText(c.resultFolder);
        ScopedFileErrorForTests seam([&](FileAccess access, const Text& path) {
            // Compares the parent folder exactly. In place, the failing folder is the base, which
            // is also a prefix of the backup folder's path; a looser match would already stop the
            // backup from being placed, and there would be nothing to take away again.
            if (access != FileAccess::Place || path.substr(0, path.rfind(u'/')) != failing) return 0;
            if (c.replaced) {
                // The seam is called when the backup is already there but the result is not.
                // Renaming other.txt over the backup leaves the same name with a different file
                // behind it.
                EXPECT_EQ(::rename(ToUtf8(tree.Path("other.txt")).c_str(), ToUtf8(tree.Path("原文件备份/a.txt")).c_str()), 0);
            }
            return ENOSPC;
        });
        const FileOutcome outcome = converter.ConvertOneFile(tree.Path("a.txt"), tree.base, c.options);
        EXPECT_EQ(outcome.kind, FileOutcome::WriteFailed);
        // The outcome must not point to a backup, whether it was taken away or replaced by a
        // foreign file.
        EXPECT_TRUE(outcome.backup.empty());
        EXPECT_EQ(tree.Read("a.txt"), Utf8(u"甲文"));
        if (c.replaced)
            EXPECT_EQ(tree.Read("原文件备份/a.txt"), ByteBuffer("another hand's file"));
        else
            EXPECT_FALSE(tree.Has("原文件备份/a.txt"));
    }
}

// A file that is gone when its turn comes is skipped and not counted; a function group that fails
// on one article leaves it as it was.
TEST(BatchConverter, SkipsVanishedFilesAndSurvivesFailingFunctions) {
    // The order matters: processing a.txt removes b.txt before its turn. Nothing is read ahead
    // here, so the converter finds the file missing when it comes to it.
    BatchTree tree;
    for (const char* name : {"a.txt", "b.txt", "c.txt"}) tree.Put(name, Utf8(u"文"));
    BatchConverter converter([&](Text& content, Text& title, int32_t) {
        if (title == u"a") (void)RemoveFile(tree.Path("b.txt"));  // removed while the batch runs
        // The message of the exception must come back in the outcome's reason, after the words for
        // a processing failure.
        if (title == u"c") throw std::runtime_error("函数出错");
        content += kMark;
    });
    // Sources are deleted without a backup, so if c.txt were removed after its failure, its text
    // would be gone for good.
    const std::vector<FileOutcome> outcomes =
        ConvertAll(converter, tree, {"a.txt", "b.txt", "c.txt"}, SavingOptions(true, true, true));
    EXPECT_EQ(outcomes[0].kind, FileOutcome::Converted);
    EXPECT_EQ(outcomes[1].kind, FileOutcome::Missing);
    EXPECT_EQ(outcomes[2].kind, FileOutcome::ProcessFailed);
    EXPECT_EQ(outcomes[2].Reason(), u"处理失败：函数出错");
    EXPECT_EQ(tree.Read("c.txt"), Utf8(u"文"));
    EXPECT_EQ(converter.ConvertedCount(), 1);
    // A vanished file has a counter of its own and adds to neither the converted nor the failed
    // ones.
    EXPECT_EQ(converter.MissingCount(), 1);
    EXPECT_EQ(converter.FailedCount(), 1);
}

namespace {

// A small file system of its own (tmpfs), where the machine lets the tests mount one.
class SmallFileSystem {
  public:
    SmallFileSystem(const Text& folder, const char* size) : folder_(ToUtf8(folder)) {
        // Mounting usually needs special rights. A non-zero exit status leaves mounted_ false, and
        // the folder remains an ordinary one; the error text is discarded because this is an
        // expected outcome.
        mounted_ = std::system(("mount -t tmpfs -o size=" + std::string(size) + " zt-test-tmpfs '" + folder_ +
                                "' 2>/dev/null")
                                   .c_str()) == 0;
    }
    ~SmallFileSystem() {
        if (mounted_) (void)std::system(("umount '" + folder_ + "'").c_str());
    }
    bool Mounted() const { return mounted_; }

  private:
    std::string folder_;
    bool mounted_ = false;
};

}  // namespace

// The disk fills up halfway through a batch that deletes its sources: the files that fit are
// converted, the others stay where they were.
TEST(BatchConverter, DiskFullHalfwayLosesNothing) {
    BatchTree tree;
    // Mounted before any file is written, since a mount hides what the folder held. Declared after
    // the tree, so it is destroyed first and the folder is unmounted before the tree's own
    // destructor runs.
    SmallFileSystem disk(tree.base, "1m");
    const Text text(10000, u'满');
    std::map<std::string, ByteBuffer> sources;
    std::vector<std::string> names;
    for (int i = 0; i < 40; ++i) {
        names.push_back("f" + std::to_string(i) + ".txt");
        // The number at the end makes each file's text different, so a result written for the
        // wrong source would be noticed.
        sources[names.back()] = Utf16Le(text + IntToText(i));  // 20 KB each, 30 KB as UTF-8
        tree.Put(names.back(), sources[names.back()]);
    }
    // Without a file system of its own, writes fail as on a full disk once 20 results are written.
    int written = 0;
    std::optional<ScopedFileErrorForTests> fullDisk;
    if (!disk.Mounted()) {
        fullDisk.emplace([&](FileAccess access, const Text&) {
            // The && counts write accesses only: the first 20 pass and the 21st and later ones
            // report a full disk.
            return access == FileAccess::Write && ++written > 20 ? ENOSPC : 0;
        });
    }
    MarkingRun run;
    BatchConverter converter(run.Processor());
    BatchOptions options = SavingOptions(true, true, true);
    // UTF-8 makes each result half as large again as its UTF-16 source. The 40 sources take about
    // 800 KB of the 1 MB, and each conversion trades 20 KB for 30 KB, so the free space shrinks
    // until the next result no longer fits.
    options.outputEncoding = 2;
    const std::vector<FileOutcome> outcomes = ConvertAll(converter, tree, names, options);
    fullDisk.reset();
    // Loose bounds, because on a real tmpfs the exact number depends on how it allocates space.
    // They only make sure that the disk filled up neither at once nor not at all.
    EXPECT_GT(converter.ConvertedCount(), 5);
    EXPECT_GT(converter.FailedCount(), 5);
    for (const FileOutcome& o : outcomes) {
        if (o.Failed()) {
            EXPECT_EQ(o.kind, FileOutcome::WriteFailed);
            EXPECT_EQ(o.Reason(), u"写入失败：磁盘空间不足");
        }
    }
    // The expected result is worked out from the source: substr(2) drops the two-byte UTF-16 mark,
    // and the UTF-8 result carries a mark because the default option keeps the one the source had.
    ExpectNothingLost(tree, sources, outcomes, options,
                      [](const ByteBuffer& original) { return Utf8(Utf16LeBytesToText(original.substr(2)) + kMark, true); });
    // Comes last so that all checks have run by then; skipping only reports that the full disk was
    // not a real one.
    if (!disk.Mounted()) GTEST_SKIP() << "no tmpfs here: the full disk was simulated by the write seam";
}

// Articles read ahead on the worker are read again at their turn when the file changed meanwhile or
// the options did; a file that went away meanwhile is skipped.
TEST(BatchConverter, ReadsAgainWhatChangedAfterItWasReadAhead) {
    // The lone LF shows in each result which line break option its text was read with.
    BatchTree tree;
    for (const char* name : {"a.txt", "b.txt", "c.txt", "d.txt"}) tree.Put(name, Utf8(u"旧\n文"));
    BatchConverter converter([&](Text& content, Text& title, int32_t) {
        content += kMark;
        if (title != u"a") return;
        // An allowance of time, not a guarantee. If the worker is slower, it finds the new b.txt
        // and no d.txt by itself, and the expected results are the same.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));  // the worker has read the rest by now
        // The new text differs in length as well as in content: 12 bytes as UTF-8 instead of 7.
        tree.Put("b.txt", Utf8(u"新的内容"));
        (void)RemoveFile(tree.Path("d.txt"));
    });
    BatchOptions options;
    converter.ReadAhead({tree.Path("a.txt"), tree.Path("b.txt"), tree.Path("c.txt"), tree.Path("d.txt")}, options);
    std::vector<FileOutcome> outcomes;
    for (const char* name : {"a.txt", "b.txt", "c.txt", "d.txt"}) {
        // c.txt itself does not change, but it was read ahead with line breaks normalised. Using
        // that text would give CR LF, so the LF expected below proves that it was read again under
        // the new option.
        if (std::string(name) == "c.txt") options.normalizeLineBreaks = false;
        outcomes.push_back(converter.ConvertOneFile(tree.Path(name), tree.base, options));
    }
    converter.EndReadAhead();
    EXPECT_EQ(tree.Read("排版结果/a.txt"), Utf8(u"旧\r\n文" + kMark));
    EXPECT_EQ(tree.Read("排版结果/b.txt"), Utf8(u"新的内容" + kMark));
    EXPECT_EQ(tree.Read("排版结果/c.txt"), Utf8(u"旧\n文" + kMark));
    EXPECT_EQ(outcomes[3].kind, FileOutcome::Missing);
}
