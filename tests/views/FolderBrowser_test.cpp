#include "views/FolderBrowser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

#include "base/core/Files.h"
#include "base/core/MessageBox.h"
#include "base/core/NativePath.h"
#include "base/core/PlatformHooks.h"
#include "base/ui/ModalServices.h"
#include "base/ui/QtText.h"
#include "engine/Config.h"
#include "support/ScopedMount.h"

namespace {

class BrowserSources : public FolderSources {
  public:
    Text root;
    Text Desktop() const override { return {}; }
    Text Documents() const override { return {}; }
    std::vector<FolderPlace> Volumes() const override { return {{u"/", u"/"}, {u"测试", root}}; }
    std::vector<FolderPlace> SystemFolders() const override { return {}; }
};

struct BrowserFixture {
    QTemporaryDir dir;
    Text root = TextFromQString(dir.path()) + u"/";
    std::shared_ptr<BrowserSources> sources = std::make_shared<BrowserSources>();
    rg_VarnixPeiZhiLei settings;
    FolderBrowser browser{sources, &settings};

    BrowserFixture() {
        sources->root = root;
        ::mkdir(PathToNative(root + u"甲").c_str(), 0777);
        ::mkdir(PathToNative(root + u"甲/乙").c_str(), 0777);
        QFile file(dir.path() + "/甲/乙/文.txt");
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
        file.close();
        EXPECT_TRUE(PathExists(root + u"甲/乙/文.txt"));
    }
    // Runs the modal window; `act` runs inside it once it is shown.
    Text Run(const Text& start, std::function<void()> act) {
        bool ran = false;
        QObject timers;  // a timer that has not fired by the end of the run never fires later
        QTimer::singleShot(50, &timers, [act, &ran] {
            ran = true;
            act();
        });
        const Text result = browser.ShowModal(u"选择要转换的文件所在文件夹", start);
        EXPECT_TRUE(ran);
        // The closed window goes away at the next turn of the event loop.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        return result;
    }
};

TEST(FolderBrowser, StartFolderIsSelectedAndOkReturnsIt) {
    BrowserFixture f;
    Text shownPath;
    const Text result = f.Run(f.root + u"甲/乙", [&] {
        shownPath = f.browser.Tree->GetSelectedPath();
        f.browser.PathEdit.ControlSetText(shownPath);
        f.browser.OnButtonClick(FolderBrowser::kOk);
    });
    EXPECT_EQ(shownPath, f.root + u"甲/乙/");
    EXPECT_EQ(result, f.root + u"甲/乙/");
}

TEST(FolderBrowser, CancelCloseAndNonFoldersReturnNothing) {
    BrowserFixture f;
    EXPECT_EQ(f.Run(f.root + u"甲", [&] { f.browser.OnButtonClick(FolderBrowser::kCancel); }), u"");
    EXPECT_EQ(f.Run(f.root + u"甲", [&] { f.browser.Window.Window()->close(); }), u"");
    for (const char16_t* root : {u"我的电脑", u"收藏夹", u"系统夹"}) {
        EXPECT_EQ(f.Run(Text(), [&] {
            f.browser.PathEdit.ControlSetText(root);
            f.browser.OnButtonClick(FolderBrowser::kOk);
        }),
                  u"");
    }
    // A file is not returned: its folder is selected and shown, and the window stays open.
    bool stillOpen = false;
    Text shown;
    const Text result = f.Run(Text(), [&] {
        f.browser.PathEdit.ControlSetText(f.root + u"甲/乙/文.txt");
        f.browser.OnButtonClick(FolderBrowser::kOk);
        stillOpen = f.browser.Window.FormIsModal();
        shown = f.browser.PathEdit.ControlGetText();
        f.browser.OnButtonClick(FolderBrowser::kOk);
    });
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(shown, f.root + u"甲/乙");
    EXPECT_EQ(result, f.root + u"甲/乙");
}

TEST(FolderBrowser, DroppedFileSelectsItsFolder) {
    BrowserFixture f;
    Text selected;
    f.Run(Text(), [&] {
        f.browser.OnFilesDropped({f.root + u"甲/乙/文.txt"});
        selected = f.browser.Tree->GetSelectedPath();
        f.browser.OnButtonClick(FolderBrowser::kCancel);
    });
    EXPECT_EQ(selected, f.root + u"甲/乙/");
}

TEST(FolderBrowser, OkReturnsTheFolderClickedEvenBesideALookalike) {
    // "ȁЃ" holds the tree's node marker; "\uFFFDЃ" is how a substituted store would have shown it.
    BrowserFixture f;
    const Text marker{0x0201, 0x0403}, lookalike{0xFFFD, 0x0403};
    for (const Text& name : {marker, lookalike}) ::mkdir(PathToNative(f.root + name).c_str(), 0777);
    TextList shown;
    const Text result = f.Run(f.root, [&] {
        rg_VarnixShuXingKuang& box = f.browser.TreeBox;
        const int32_t volume = box.GetSelectedNode();
        f.browser.Tree->ListFolder(volume);
        // Each child clicked shows its own path in the path box; the marker's folder is chosen last.
        int32_t chosen = -1;
        for (int32_t n = volume + 1; n < box.NodeCount && box.GetNodeLevel(n) > box.GetNodeLevel(volume); ++n) {
            if (box.GetNodeLevel(n) != box.GetNodeLevel(volume) + 1) continue;
            box.SelectNode(n);
            shown.push_back(f.browser.PathEdit.ControlGetText());
            if (shown.back() == f.root + marker + u"/") chosen = n;
        }
        box.SelectNode(chosen);
        f.browser.OnButtonClick(FolderBrowser::kOk);
    });
    std::sort(shown.begin(), shown.end());
    TextList expected{f.root + u"甲/", f.root + marker + u"/", f.root + lookalike + u"/"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(result, f.root + marker + u"/");
}

}  // namespace

namespace {

// A click on a button as the user gives it.
void Click(rg_VarnixAnNiu1& button) {
    QWidget* w = button.DisplayBox.Window();
    QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, w->rect().center());
}

void Key(QWidget* w, Qt::Key key) {
    QTest::keyClick(w, key);
}

// Message boxes and the clipboard, answered by the test.
struct BrowserDesk {
    TextList boxes;
    Text clipboard;
    std::optional<ClipboardContent> other;  // what the clipboard holds when that is no text
    int32_t answer = IDOK;
    ScopedPlatformHooks hooks{[this](PlatformHooks& h) {
        h.messageBox = [this](const Text& text, int32_t, const Text&, void*) {
            boxes.push_back(text);
            return answer;
        };
        h.readClipboard = [this](bool, const ClipboardProgress&, uint64_t) { return other ? *other : ClipboardContent::OfText(clipboard); };
        h.setClipboardText = [this](const Text& text) { clipboard = text; };
    }};
};

// A folder named with a line feed beside one named with the eight characters that show it: the path
// box copies the one it holds, a paste of that copy or of the box's own shown form keeps it, and
// 确定 returns it. The look-alike pasted over another path is taken as it is, shown apart, and said.
TEST(FolderBrowser, CopyAndPasteOfTheLineFeedFolderKeepItNotItsLookalike) {
    BrowserFixture f;
    BrowserDesk desk;
    const Text lineFeed = f.root + u"q\nz", lookAlike = f.root + u"q<U+000A>z";
    for (const Text& folder : {lineFeed, lookAlike}) ASSERT_EQ(::mkdir(PathToNative(folder).c_str(), 0777), 0);
    struct Seen {
        Text copied, held, selected, shown, notice;
    };
    const auto copyThenPaste = [&](const Text& pasted) {
        Seen seen;
        QWidget* edit = f.browser.PathEdit.Window();
        QTest::mouseClick(edit, Qt::LeftButton);
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(edit, Qt::Key_C, Qt::ControlModifier);
        seen.copied = desk.clipboard;
        if (!pasted.empty()) desk.clipboard = pasted;
        Click(f.browser.PasteButton);
        seen.held = f.browser.PathEdit.ControlGetText();
        seen.selected = f.browser.Tree->GetSelectedPath();
        seen.shown = TextFromQString(static_cast<QLineEdit*>(edit)->text());
        seen.notice = ShownNoticeText();
        return seen;
    };
    Seen copied, shownForm;
    const Text result = f.Run(lineFeed + u"/", [&] {
        copied = copyThenPaste(Text());
        shownForm = copyThenPaste(f.root + u"q<U+000A>z");
        Click(f.browser.OkButton);
    });
    EXPECT_EQ(copied.copied, lineFeed + u"/");
    EXPECT_EQ(copied.selected, lineFeed + u"/");
    EXPECT_EQ(copied.shown, f.root + u"q<U+000A>z/");
    EXPECT_EQ(shownForm.held, lineFeed + u"/") << "the box's own shown form pasted back";
    EXPECT_EQ(shownForm.selected, lineFeed + u"/");
    EXPECT_EQ(result, lineFeed + u"/");

    Seen other;
    const Text elsewhere = f.Run(f.root + u"甲", [&] {
        other = copyThenPaste(lookAlike);
        Click(f.browser.OkButton);
    });
    EXPECT_EQ(other.selected, lookAlike + u"/");
    EXPECT_EQ(other.shown, f.root + u"q<U+003C>U+000A>z");
    EXPECT_EQ(other.notice, u"粘贴的路径按原样使用，显示为：" + f.root + u"q<U+003C>U+000A>z");
    EXPECT_EQ(elsewhere, lookAlike);
}

// In the tree's rename field, everything typed over and then undone gives back the name as it was:
// Enter then renames nothing.
TEST(FolderBrowser, RenameTypedOverAndUndoneKeepsTheName) {
    BrowserFixture f;
    BrowserDesk desk;
    const Text lineFeed = f.root + u"a\nb";
    ASSERT_EQ(::mkdir(PathToNative(lineFeed).c_str(), 0777), 0);
    Text selected;
    f.Run(lineFeed, [&] {
        QWidget* canvas = f.browser.TreeBox.VisibleCanvas.Window();
        Key(canvas, Qt::Key_F2);
        QWidget* edit = f.browser.TreeBox.EditField.Window();
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(edit, QStringLiteral("x"));
        QTest::keyClick(edit, Qt::Key_Z, Qt::ControlModifier);
        QTest::keyClick(edit, Qt::Key_Return);
        selected = f.browser.Tree->GetSelectedPath();
        Click(f.browser.CancelButton);
    });
    EXPECT_EQ(selected, lineFeed + u"/");
    EXPECT_TRUE(PathExists(lineFeed));
    EXPECT_FALSE(PathExists(f.root + u"a<U+000A>b"));
    EXPECT_FALSE(PathExists(f.root + u"x"));
    EXPECT_TRUE(desk.boxes.empty());
}

TEST(FolderBrowser, OkOnTheLineFeedFolderReturnsItNotItsLookalike) {
    // "a"+LF+"b" beside "a"+CR LF+"b": the one reached with the keys is the one the path box shows and
    // 确定 returns. With only the CR LF form in the path box and no such folder, 确定 says so and the
    // window stays open.
    BrowserFixture f;
    BrowserDesk desk;
    const Text lf = f.root + u"a\nb", crlf = f.root + u"a\r\nb";
    for (const Text& folder : {lf, crlf}) ASSERT_EQ(::mkdir(PathToNative(folder).c_str(), 0777), 0);
    Text shown;
    const Text result = f.Run(f.root, [&] {
        QWidget* canvas = f.browser.TreeBox.VisibleCanvas.Window();
        Key(canvas, Qt::Key_Right);  // opens the volume
        Key(canvas, Qt::Key_Down);   // its first folder: "a"+LF+"b" comes first by its bytes
        shown = f.browser.PathEdit.ControlGetText();
        Click(f.browser.OkButton);
    });
    EXPECT_EQ(shown, lf + u"/");
    EXPECT_EQ(result, lf + u"/");

    ASSERT_EQ(::rmdir(PathToNative(crlf).c_str()), 0);
    bool stillOpen = false;
    const Text none = f.Run(f.root, [&] {
        f.browser.PathEdit.ControlSetText(crlf);
        Click(f.browser.OkButton);
        stillOpen = f.browser.Window.FormIsModal();
        Click(f.browser.CancelButton);
    });
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(none, u"");
    EXPECT_EQ(desk.boxes, TextList{u"找不到这个文件夹：" + f.root + u"a<U+000D><U+000A>b"});
}

TEST(FolderBrowser, PathBoxFollowsARename) {
    BrowserFixture f;
    Text shown;
    const Text result = f.Run(f.root + u"甲", [&] {
        QWidget* canvas = f.browser.TreeBox.VisibleCanvas.Window();
        Key(canvas, Qt::Key_F2);
        QWidget* edit = f.browser.TreeBox.EditField.Window();
        QTest::keyClick(edit, Qt::Key_End);
        QTest::keyClick(edit, Qt::Key_2);
        QTest::keyClick(edit, Qt::Key_Return);
        shown = f.browser.PathEdit.ControlGetText();
        Click(f.browser.OkButton);
    });
    EXPECT_EQ(shown, f.root + u"甲2/");
    EXPECT_EQ(result, f.root + u"甲2/");
    EXPECT_TRUE(PathExists(f.root + u"甲2/乙/文.txt"));
}

TEST(FolderBrowser, PastedPathThroughALinkOpensTheTreeThere) {
    BrowserFixture f;
    BrowserDesk desk;
    ASSERT_EQ(::symlink(PathToNative(f.root + u"甲").c_str(), PathToNative(f.root + u"链接").c_str()), 0);
    desk.clipboard = f.root + u"链接/乙";
    Text selected;
    const Text result = f.Run(Text(), [&] {
        Click(f.browser.PasteButton);
        selected = f.browser.Tree->GetSelectedPath();
        Click(f.browser.OkButton);
    });
    EXPECT_EQ(selected, f.root + u"甲/乙/");
    EXPECT_EQ(result, f.root + u"链接/乙");
    EXPECT_TRUE(desk.boxes.empty());
}

// 粘贴 with a clipboard that holds no text (a picture only) leaves the typed path as it was, and the
// notice under the button says why.
TEST(FolderBrowser, PasteWithoutTextKeepsThePath) {
    BrowserFixture f;
    BrowserDesk desk;
    desk.other.emplace();
    desk.other->kind = ClipboardContent::Kind::NoText;
    Text path, notice;
    f.Run(Text(), [&] {
        f.browser.PathEdit.ControlSetText(f.root + u"甲");
        Click(f.browser.PasteButton);
        path = f.browser.PathEdit.ControlGetText();
        notice = ShownNoticeText();
        Click(f.browser.CancelButton);
    });
    EXPECT_EQ(path, f.root + u"甲");
    EXPECT_EQ(notice, u"剪贴板中没有文本（只有图片等其它内容），没有粘贴任何内容。");
}

TEST(FolderBrowser, TheProgramsOwnFolderIsNotTrashed) {
    // Its path pasted, then Delete in the tree: refused with a reason that names it; it stays. The
    // program's folder is one in the test's own folder, wherever the test program was built.
    BrowserFixture f;
    BrowserDesk desk;
    desk.answer = IDCANCEL;  // were it asked whether to trash it, the answer is no
    const Text program = f.root + u"程序";
    ASSERT_EQ(::mkdir(PathToNative(program).c_str(), 0777), 0);
    SetExecutableFolderForTests(program);
    struct Restore {
        ~Restore() { SetExecutableFolderForTests(Text()); }
    } restore;
    desk.clipboard = program;
    Text selected;
    f.Run(Text(), [&] {
        Click(f.browser.PasteButton);
        selected = f.browser.Tree->GetSelectedPath();
        Key(f.browser.TreeBox.VisibleCanvas.Window(), Qt::Key_Delete);
        Click(f.browser.CancelButton);
    });
    EXPECT_EQ(selected, program + u"/");
    EXPECT_EQ(desk.boxes, TextList{u"不能把这个文件夹删除到回收站（本软件所在目录）：" + program});
    EXPECT_TRUE(FolderExists(program));
}

TEST(FolderBrowser, AGivenPathStaysAndNothingActsOnAnotherFolder) {
    // Whatever the path box is given (pasted, dropped, typed; through a link or ".."; hidden; beside
    // a look-alike; leading nowhere) stays there as given and 确定 returns exactly that. The tree keeps a node selected only
    // while it names that folder, so that Delete, F7 and 新建 never act on another one: the window
    // opened at 甲/乙 each time.
    BrowserFixture f;
    BrowserDesk desk;
    desk.answer = IDCANCEL;
    const Text hidden = f.root + u"甲/.隐藏", typed = f.root + u"typed", start = f.root + u"甲/乙/";
    const Text crlf = f.root + u"a\r\nb";  // beside "a"+LF+"b", which the tree shows alike
    for (const Text& folder : {hidden, typed, crlf, f.root + u"a\nb"})
        ASSERT_EQ(::mkdir(PathToNative(folder).c_str(), 0777), 0);
    ASSERT_TRUE(WriteFileAtomically(hidden + u"/文.txt", ByteBuffer{'x'}));
    ASSERT_EQ(::symlink(PathToNative(f.root + u"甲").c_str(), PathToNative(f.root + u"链接").c_str()), 0);
    const Text cannotShow = u"目录树中无法显示这个文件夹，不能在其中新建文件夹：";
    const auto paste = [&](const Text& text) {
        return [&f, &desk, text] {
            desk.clipboard = text;
            Click(f.browser.PasteButton);
        };
    };
    const struct {
        const char* what;
        Text given;
        std::function<void()> act;
        Text selected;  // what the tree shows selected afterwards
        TextList boxes;  // what Delete, F7, 新建 and 确定 said
        Text result;
    } cases[] = {
        {"hidden, pasted", hidden, paste(hidden), u"", {cannotShow + hidden}, hidden},
        {"hidden with a slash", hidden + u"/", paste(hidden + u"/"), u"", {cannotShow + hidden + u"/"}, hidden + u"/"},
        {"a file in it, dropped", hidden, [&] { f.browser.OnFilesDropped({hidden + u"/文.txt"}); }, u"",
         {cannotShow + hidden}, hidden},
        {"through ..", start + u"../乙", paste(start + u"../乙"), start, {u"确定要删除到回收站吗？" + start}, start + u"../乙"},
        {"through a link", f.root + u"链接/乙", paste(f.root + u"链接/乙"), start, {u"确定要删除到回收站吗？" + start},
         f.root + u"链接/乙"},
        {"typed",
         typed,
         [&] {
             QWidget* edit = f.browser.PathEdit.Window();
             edit->setFocus();
             QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
             QTest::keyClicks(edit, QString::fromStdU16String(typed));
         },
         u"",
         {cannotShow + typed},
         typed},
        {"beside a look-alike", crlf, paste(crlf), crlf + u"/",
         {u"确定要删除到回收站吗？" + f.root + u"a<U+000D><U+000A>b/"}, crlf},
        {"nowhere", f.root + u"无处", paste(f.root + u"无处"), u"",
         {u"找不到这个文件夹，不能在其中新建文件夹：" + f.root + u"无处", u"找不到这个文件夹：" + f.root + u"无处"}, u""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        desk.boxes.clear();
        Text shown, selected;
        size_t favourites = 0, favouritesAfter = 0;
        const Text result = f.Run(start, [&] {
            c.act();
            shown = f.browser.PathEdit.ControlGetText();
            selected = f.browser.Tree->GetSelectedPath();
            QWidget* canvas = f.browser.TreeBox.VisibleCanvas.Window();
            favourites = f.browser.Tree->FavouritePaths().size();
            Key(canvas, Qt::Key_Delete);
            Key(canvas, Qt::Key_F7);
            favouritesAfter = f.browser.Tree->FavouritePaths().size();
            if (selected.empty()) Click(f.browser.NewButton);
            Click(f.browser.OkButton);
            if (c.result.empty()) Click(f.browser.CancelButton);  // 确定 said why and left it open
        });
        EXPECT_EQ(shown, c.given);
        EXPECT_EQ(selected, c.selected);
        EXPECT_EQ(desk.boxes, c.boxes);
        EXPECT_EQ(favouritesAfter, favourites + (c.selected.empty() ? 0 : 1));
        EXPECT_EQ(result, c.result);
    }
    EXPECT_TRUE(PathExists(hidden + u"/文.txt"));
    EXPECT_FALSE(PathExists(hidden + u"/新文件夹1"));
}

TEST(FolderBrowser, ARightClickedFolderIsTheOneThePathBoxNames) {
    // The menu acts on the node right-clicked, so the path box names it too; Delete then asks about
    // that folder, the one 确定 would return.
    BrowserFixture f;
    BrowserDesk desk;
    desk.answer = IDCANCEL;
    ModalServices answers;
    answers.popupMenu = [](const Text&) { return 0; };  // the menu closed without a choice
    ScopedModalServices menu(answers);
    Text shown;
    const Text result = f.Run(f.root + u"甲/乙", [&] {
        rg_VarnixShuXingKuang& box = f.browser.TreeBox;
        const int32_t parent = box.GetParentNode(box.GetSelectedNode());
        box.Redraw(-1);
        const int32_t row = box.DrawnRowOf(parent);
        ASSERT_GE(row, 0);
        const QPoint at((box.RowHitStart[size_t(row)] + box.RowHitEnd[size_t(row)]) / 2 + box.CanvasLeft,
                        row * (box.LastRowHeight + box.RowGap) + box.RowMargin + box.LastRowHeight / 2);
        QTest::mouseClick(box.VisibleCanvas.Window(), Qt::RightButton, Qt::NoModifier, at);
        shown = f.browser.PathEdit.ControlGetText();
        Key(box.VisibleCanvas.Window(), Qt::Key_Delete);
        Click(f.browser.OkButton);
    });
    EXPECT_EQ(shown, f.root + u"甲/");
    EXPECT_EQ(desk.boxes, TextList{u"确定要删除到回收站吗？" + f.root + u"甲/"});
    EXPECT_EQ(result, f.root + u"甲/");
}

// A click on the folder already selected only selects it: Delete then asks to trash that folder
// (renaming comes from F2 or the menu). Escape leaves an open rename field as the name was, and
// otherwise closes the window as 取消 does.
TEST(FolderBrowser, AClickOnTheSelectedFolderOpensNoRenameAndEscapeCloses) {
    BrowserFixture f;
    BrowserDesk desk;
    desk.answer = IDCANCEL;
    bool editing = true, stillOpen = false, closedByEscape = false;
    Text afterEscape;
    const Text result = f.Run(f.root + u"甲", [&] {
        rg_VarnixShuXingKuang& box = f.browser.TreeBox;
        QWidget* canvas = box.VisibleCanvas.Window();
        box.Redraw(-1);
        const int32_t row = box.DrawnRowOf(box.GetSelectedNode());
        ASSERT_GE(row, 0);
        const QPoint at((box.RowHitStart[size_t(row)] + box.RowHitEnd[size_t(row)]) / 2 + box.CanvasLeft,
                        row * (box.LastRowHeight + box.RowGap) + box.RowMargin + box.LastRowHeight / 2);
        QTest::mouseClick(canvas, Qt::LeftButton, Qt::NoModifier, at);
        QTest::qWait(rg_VarnixShuXingKuang::kEditDelayMs + 100);
        editing = box.Editing != 0;
        Key(canvas, Qt::Key_Delete);
        // F2 opens the field; Escape there closes the field only.
        Key(canvas, Qt::Key_F2);
        QWidget* edit = box.EditField.Window();
        QTest::keyClick(edit, Qt::Key_End);
        QTest::keyClick(edit, Qt::Key_2);
        QTest::keyClick(edit, Qt::Key_Escape);
        stillOpen = f.browser.Window.FormIsModal() && !box.Editing;
        afterEscape = f.browser.Tree->GetSelectedPath();
        QPointer<QWidget> window = f.browser.Window.Window();
        Key(canvas, Qt::Key_Escape);
        closedByEscape = !window || !window->isVisible();
        if (!closedByEscape) f.browser.OnButtonClick(FolderBrowser::kCancel);
    });
    EXPECT_TRUE(closedByEscape);
    EXPECT_FALSE(editing);
    EXPECT_EQ(desk.boxes, TextList{u"确定要删除到回收站吗？" + f.root + u"甲/"});
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(afterEscape, f.root + u"甲/");
    EXPECT_TRUE(FolderExists(f.root + u"甲"));
    EXPECT_EQ(result, u"");
}

// Nothing the browser refuses is refused without a word: F7 and 新建 on a folder deleted from
// outside while it is shown, 确定 with nothing in the path box (the window stays open), and Delete
// on a volume, which is never trashed.
TEST(FolderBrowser, EveryRefusalSaysWhy) {
    BrowserFixture f;
    BrowserDesk desk;
    desk.answer = IDCANCEL;
    const Text gone = f.root + u"甲/乙";
    bool stillOpen = false;
    size_t favourites = 0, favouritesAfter = 0;
    const Text result = f.Run(gone, [&] {
        QWidget* canvas = f.browser.TreeBox.VisibleCanvas.Window();
        favourites = f.browser.Tree->FavouritePaths().size();
        ASSERT_TRUE(RemoveFile(gone + u"/文.txt"));
        ASSERT_EQ(::rmdir(PathToNative(gone).c_str()), 0);
        Key(canvas, Qt::Key_F7);
        favouritesAfter = f.browser.Tree->FavouritePaths().size();
        Click(f.browser.NewButton);
        f.browser.PathEdit.ControlSetText(Text());
        Click(f.browser.OkButton);
        stillOpen = f.browser.Window.FormIsModal();
        f.browser.Tree->GoToPath(u"/");
        Key(canvas, Qt::Key_Delete);
        Click(f.browser.CancelButton);
    });
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(result, u"");
    EXPECT_EQ(desk.boxes, (TextList{u"这个文件夹已不存在（可能已被删除或移走），不能加入收藏夹：" + gone,
                                    u"这个文件夹已不存在（可能已被删除或移走），不能在其中新建文件夹：" + gone,
                                    u"还没有选择文件夹：请在目录树中选择一个文件夹，或在下面输入文件夹的路径",
                                    u"不能把这个文件夹删除到回收站（根目录）：/"}));
    EXPECT_EQ(favouritesAfter, favourites);
}

TEST(FolderBrowser, AFolderAndItsBindMountAreTwoFolders) {
    // "b2" is "b1" bound to another place: one directory under two paths. Down from the one to the
    // other shows the other's path, the one that Delete names and 确定 returns.
    BrowserFixture f;
    BrowserDesk desk;
    desk.answer = IDCANCEL;
    for (const char16_t* name : {u"b1", u"b2"}) ASSERT_EQ(::mkdir(PathToNative(f.root + name).c_str(), 0777), 0);
    const ScopedMount bind(PathToNative(f.root + u"b2"), PathToNative(f.root + u"b1"));
    if (bind.Error() != 0) GTEST_SKIP() << bind.Why();
    Text shown;
    const Text result = f.Run(f.root + u"b1", [&] {
        QWidget* canvas = f.browser.TreeBox.VisibleCanvas.Window();
        Key(canvas, Qt::Key_Down);
        shown = f.browser.PathEdit.ControlGetText();
        Key(canvas, Qt::Key_Delete);
        Click(f.browser.OkButton);
    });
    EXPECT_EQ(shown, f.root + u"b2/");
    EXPECT_EQ(desk.boxes, TextList{u"不能把这个文件夹删除到回收站（挂载点）：" + f.root + u"b2"});
    EXPECT_EQ(result, f.root + u"b2/");
}

}  // namespace
