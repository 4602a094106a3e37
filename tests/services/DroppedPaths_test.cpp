/*
 * Checks how CollectDroppedPaths turns a drop of files and folders into one text with a path per
 * line. DropFixture builds a real folder tree, while Asked and Answering replace the message box,
 * so a test sets the answer and counts the questions. The choice goes in and comes back changed:
 * starting from kDroppedFoldersAsk, the first folder raises the question and the answer then holds
 * for later folders.
 */
#include "services/DroppedPaths.h"

#include <gtest/gtest.h>

#include <fstream>

#include "base/core/MessageBox.h"
#include "base/core/PlatformHooks.h"
#include "support/TempFolder.h"

namespace {

// a.txt, b.TXT, c.doc; sub/x.txt, sub/deeper/y.txt; .hidden/z.txt
struct DropFixture {
    TempFolder root;
    DropFixture() {
        // Folders must exist before the files, since ofstream creates no missing parents and would
        // fail without a word.
        for (const char* d : {"sub", "sub/deeper", ".hidden", "empty"})
            std::filesystem::create_directories(root.path / d);
        for (const char* f : {"a.txt", "b.TXT", "c.doc", "sub/x.txt", "sub/deeper/y.txt", ".hidden/z.txt"})
            std::ofstream(root.path / f) << "x";
    }
    Text P(const char* relative) const { return root.Join(relative); }
};

rg_VarnixWenBenShuZuLei List(const TextArray& items) {
    rg_VarnixWenBenShuZuLei list;
    list.LoadFromTextArray(items);
    return list;
}

struct Asked {
    int times = 0;
    int32_t answer = IDYES;
    Text text, caption;
    int32_t flags = 0;
};

// The hook keeps a reference to asked, so asked has to outlive the hooks; both tests declare it
// first.
PlatformHooks Answering(Asked& asked) {
    PlatformHooks hooks;
    hooks.messageBox = [&asked](const Text& text, int32_t flags, const Text& caption, void*) {
        ++asked.times;
        asked.text = text;
        asked.flags = flags;
        asked.caption = caption;
        return asked.answer;
    };
    return hooks;
}

TEST(CollectDroppedPaths, FoldersByTheOneAnswer) {
    DropFixture f;
    const struct {
        int32_t answer;
        // c.doc appears under every answer although the pattern is *.txt: patterns filter what is
        // found inside folders, not files dropped directly. The missing path adds no line.
        Text expected;
    } cases[] = {
        {IDYES, f.P("a.txt") + u"\r\n" + f.P("sub/x.txt") + u"\r\n" + f.P("c.doc")},
        {IDNO, f.P("a.txt") + u"\r\n" + f.P("sub/x.txt") + u"\r\n" + f.P("sub/deeper/y.txt") + u"\r\n" +
                   f.P("c.doc")},
        {IDCANCEL, f.P("a.txt") + u"\r\n" + f.P("c.doc")},
    };
    for (const auto& c : cases) {
        Asked asked;
        asked.answer = c.answer;
        ScopedPlatformHooks hooks(Answering(asked));
        int32_t choice = kDroppedFoldersAsk;
        Text out;
        // A file, a folder, a second folder (not asked about again), a path that is gone, a file.
        CollectDroppedPaths(choice, List({f.P("a.txt"), f.P("sub"), f.P("empty"), f.P("gone"), f.P("c.doc")}),
                            out, u"*.txt", nullptr, false);
        EXPECT_EQ(out, c.expected) << c.answer;
        EXPECT_EQ(asked.times, 1) << c.answer;
        EXPECT_EQ(choice, c.answer == IDYES  ? kDroppedFoldersFiles
                          : c.answer == IDNO ? kDroppedFoldersTree
                                             : kDroppedFoldersIgnore);
        EXPECT_EQ(asked.flags, MB_YESNOCANCEL | MB_ICONQUESTION);
        EXPECT_EQ(asked.caption, u"信息:");
        EXPECT_EQ(asked.text,
                  u"你的拖放中存在目录，请选择操作：\r\n\r\n选【是】读取目录下的文件\r\n选【否】读取目录及子"
                  u"目录下文件\r\n选【取消】忽略目录");
    }
}

TEST(CollectDroppedPaths, NamesOnlyPatternsAndAChoiceMadeBefore) {
    DropFixture f;
    Asked asked;
    ScopedPlatformHooks hooks(Answering(asked));
    int32_t choice = kDroppedFoldersFiles;  // decided earlier in the same drop: no question
    Text out = u"已有";
    std::ofstream(f.root.path / "report.final.txt") << "x";
    // Names only drops just the last extension, so report.final.txt becomes report.final. It
    // appears twice because the dropped file and the folder's listing are separate items, and
    // repeats are removed only within a folder.
    CollectDroppedPaths(choice, List({f.P("report.final.txt"), f.root.Join()}), out, u"*.txt|*.doc", nullptr,
                        true);
    // The folder's files pattern by pattern, in name order, each listed once.
    EXPECT_EQ(out, u"已有\r\nreport.final\r\na\r\nb\r\nreport.final\r\nc");
    EXPECT_EQ(asked.times, 0);
}

}  // namespace
