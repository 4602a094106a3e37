#include "views/FolderBrowser.h"

#include <QKeySequence>
#include <QShortcut>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <sys/stat.h>

#include "base/core/MessageBox.h"
#include "base/core/NativePath.h"
#include "base/core/PathHelpers.h"
#include "base/core/PlatformHooks.h"
#include "base/ui/Dpi.h"
#include "base/ui/ModalServices.h"
#include "base/ui/PasteText.h"
#include "base/ui/Pictures.h"
#include "base/ui/ScreenPlacement.h"
#include "engine/Config.h"
#include "text/FileNames.h"

namespace {

bool IsFolderPath(const Text& path) {
    struct stat st {};
    return !path.empty() && ::stat(PathToNative(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The tree's roots that hold no folder of their own show their names as their paths.
bool IsRootWithoutFolder(const Text& text) {
    return text == u"我的电脑" || text == u"收藏夹" || text == u"系统夹";
}

int32_t Scaled(int32_t n) {
    return int32_t(n * DpiFactor() + 0.5);
}

// Two texts that name one folder: the same path once links, "." and ".." are resolved and a
// trailing "/" is dropped, or, where either leads nowhere, the same text. A folder bound to another
// place by a bind mount is the same directory but not the same folder here: its path differs.
bool NamesSameFolder(const Text& a, const Text& b) {
    const Text ra = ResolvedPath(PathAsGiven(a)), rb = ResolvedPath(PathAsGiven(b));
    return !ra.empty() && !rb.empty() ? ra == rb : a == b;
}

// The browser's design (96-dpi units): the prompt above the tree, and below it the path row and
// the button row, which keep their size while the tree takes what the window's height leaves.
constexpr int32_t kMargin = 7, kRightMargin = 11, kTreeTop = 64, kBelowTree = 118, kLeastTreeHeight = 96;

}  // namespace

FolderBrowser::FolderBrowser(std::shared_ptr<const FolderSources> sources, rg_VarnixPeiZhiLei* settings)
    : sources_(sources ? std::move(sources) : std::make_shared<SystemFolderSources>()),
      settings_(settings ? settings : &GlobalConfiguration()) {}

void FolderBrowser::Build(QWidget* owner) {
    // Over the window that asked, inside the available area of that window's screen.
    const QRect area = AvailableScreenArea(owner);
    const QRect place = CentredOver(owner ? owner->frameGeometry() : area,
                                    QSize(Scaled(kDesignWidth), Scaled(kDesignHeight)), area);
    Window.FormCreate(nullptr, place.x(), place.y(), place.width(), place.height());
    QWidget* window = Window.Window();
    window->setWindowTitle(QStringLiteral("选择文件夹"));
    // Once the window manager has framed the window, the whole of it within the screen's free area:
    // on a small screen or at a large scale the window shrinks, and its tree with it.
    KeepInsideScreenWhenFramed(window);
    // Escape is 取消, except in the tree's rename field, where it leaves the name as it was.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), window);
    QObject::connect(escape, &QShortcut::activated, window, [this] {
        if (TreeBox.Editing)
            TreeBox.CancelEdit();
        else
            OnButtonClick(kCancel);
    });
    TreeBox.CheckBoxes = 0;
    Tree = std::make_unique<DirectoryTree>(TreeBox, sources_, *settings_);
    // A click on the selected folder only selects it: renaming is asked for by F2 or the menu, so
    // that a click and Delete trash the folder rather than clear its name.
    TreeBox.EditOnClick = 0;
    TreeBox.ControlCreate(Window, Scaled(7), Scaled(64), Scaled(544), Scaled(424), 101);
    TreeBox.FileDrop.EnableDrop(TreeBox.VisibleCanvas.Window());
    Prompt.ControlSetFont(u"微软雅黑, 13, 0, 0, 0, 0, 0");
    Prompt.ControlSetTooltip(u"选择文件夹后点击确定");
    Prompt.LabelSetWordWrap(true);
    Prompt.ControlCreate(Window, Scaled(7), Scaled(6), Scaled(544), Scaled(58), 102);
    const struct {
        rg_VarnixAnNiu1* button;
        int32_t id, left, top, side;
        const char16_t* caption;
        int32_t picture, pictureSide;
    } buttons[] = {
        {&OkButton, kOk, 263, 542, 136, u"确定", 524, 28},
        {&CancelButton, kCancel, 415, 542, 136, u"取消", 525, 28},
        {&NewButton, kNew, 7, 542, 136, u"新建", 532, 32},
        {&PasteButton, kPaste, 519, 497, 32, u"", 521, 16},
    };
    for (const auto& b : buttons) {
        const int32_t height = b.id == kPaste ? 32 : 48;
        b.button->SetCaption(b.caption);
        b.button->SetFontText(b.id == kPaste ? u"微软雅黑, 11, 0, 0, 0, 0, 0" : u"微软雅黑, 15, 0, 0, 0, 0, 0");
        b.button->SourceNormal = LoadResourceData(b.picture);
        b.button->PictureWidth = b.pictureSide;
        b.button->PictureHeight = b.pictureSide;
        b.button->ControlCreate(Window, Scaled(b.left), Scaled(b.top), Scaled(b.side), Scaled(height), b.id);
        b.button->ReloadStateImages(false);
        const int32_t id = b.id;
        b.button->ConnectClicked(receiver_, [this, id](rg_VarnixAnNiu1&) {
            OnButtonClick(id);
            return 0;
        });
    }
    PasteButton.SetToolTip(u"可以直接粘贴文件夹地址，再点击确定");
    PathEdit.ControlSetFont(u"微软雅黑, 13, 0, 0, 0, 0, 0");
    PathEdit.EditSetHoldsName(true);  // a folder's path, character for character
    PathEdit.ControlCreate(Window, Scaled(7), Scaled(497), Scaled(513), Scaled(32), 107);
    PathEdit.ControlSetTooltip(u"可以直接粘贴文件夹地址，再点击确定");
    // The path box shows what the tree selects, except while the window itself takes the tree to a
    // path it was given: that path stays as it was given.
    Tree->PathSelected.Bind(receiver_, [this](DirectoryTree& tree, int32_t) {
        if (goingToGivenPath_) return 0;
        const Text selected = tree.GetSelectedPath();
        if (!NamesSameFolder(PathEdit.ControlGetText(), selected)) PathEdit.ControlSetText(selected);
        return 0;
    });
    // A path typed into the box: the tree keeps its selection only while it names that folder, so
    // that its commands never act on another one.
    PathEdit.TextEdited.Bind(receiver_, [this](EditBox&) {
        KeepTreeToPathBox();
        return 0;
    });
    Tree->FilesDropped.Bind(receiver_, [this](DirectoryTree&, const TextArray& paths) {
        OnFilesDropped(paths);
        return 0;
    });
    Tree->BuildRoots();
    LayOut();
    Window.Resized.Bind(receiver_, [this](LayoutContainer&, int32_t, int32_t) {
        LayOut();
        return 0;
    });
}

void FolderBrowser::LayOut() {
    QWidget* window = Window.Window();
    if (!window) return;
    // Sizes as designed; the tree takes the height (and all controls the width) the window has.
    const int32_t width = window->width(), height = window->height();
    const int32_t margin = Scaled(kMargin), right = width - Scaled(kRightMargin);
    const int32_t treeHeight = std::max(Scaled(kLeastTreeHeight), height - Scaled(kTreeTop + kBelowTree));
    const int32_t treeBottom = Scaled(kTreeTop) + treeHeight;
    const int32_t pathTop = treeBottom + Scaled(9), buttonTop = treeBottom + Scaled(54);
    const int32_t buttonWidth = Scaled(136), pasteSide = Scaled(32);
    Prompt.ControlMove(margin, Scaled(6), right - margin, Scaled(58));
    TreeBox.ControlMove(margin, Scaled(kTreeTop), right - margin, treeHeight);
    PathEdit.ControlMove(margin, pathTop, right - pasteSide + Scaled(1) - margin, pasteSide);
    PasteButton.ControlMove(right - pasteSide, pathTop);
    NewButton.ControlMove(margin, buttonTop);
    CancelButton.ControlMove(right - buttonWidth, buttonTop);
    OkButton.ControlMove(right - 2 * buttonWidth - Scaled(16), buttonTop);
}

Text FolderBrowser::ShowModal(const Text& prompt, const Text& startFolder, QWidget* owner) {
    ResultPath.clear();
    // A closed window is gone with its children: every run builds them anew.
    Tree.reset();
    Build(owner);
    Prompt.ControlSetText(prompt);
    PathEdit.ControlSetText(Text());
    if (!startFolder.empty() && IsFolderPath(PathAsGiven(startFolder))) GoToGivenPath(startFolder);
    // Once shown, the start folder's node is scrolled into view (its rows have a size only then).
    Window.Shown.Bind(receiver_, [this](LayoutContainer&) {
        QTimer::singleShot(0, Window.Window(), [this] {
            const int32_t selected = TreeBox.GetSelectedNode();
            if (selected >= 0) TreeBox.EnsureNodeVisible(selected);
        });
        return 0;
    });
    Window.FormShowModal();
    Text result = ResultPath;
    return result;
}

void FolderBrowser::OnFilesDropped(const TextArray& paths) {
    if (paths.empty() || !Tree) return;
    GoToGivenPath(GetFolderPart(RemoveTrailingBackslash(paths.front())));
}

void FolderBrowser::GoToGivenPath(const Text& path) {
    PathEdit.ControlSetText(path);
    if (!Tree) return;
    goingToGivenPath_ = true;
    Tree->GoToPath(path);
    goingToGivenPath_ = false;
    KeepTreeToPathBox();
}

void FolderBrowser::KeepTreeToPathBox() {
    if (!Tree) return;
    const int32_t selected = TreeBox.GetSelectedNode();
    if (selected < 0 || NamesSameFolder(PathEdit.ControlGetText(), Tree->GetSelectedPath())) return;
    TreeBox.SelectNode(-1);
    TreeBox.Redraw(-1);
}

void FolderBrowser::OnButtonClick(int32_t id) {
    switch (id) {
        case kPaste: {
            // A clipboard without text leaves the path as it was, and says why. The text is the path
            // character for character, except that the box's own shown form pasted back (with or
            // without a last "/") is the path it shows. A text that the box shows otherwise than it
            // reads is said, so that a look-alike never takes the tree elsewhere unnoticed.
            std::optional<Text> path = TextToPaste(PasteButton.Window());
            if (!path) break;
            const Text held = PathEdit.ControlGetText();
            if (RemoveTrailingBackslash(*path) == RemoveTrailingBackslash(ShownName(held))) path = held;
            GoToGivenPath(*path);
            if (const Text shown = ShownName(*path); *path != held && shown != *path)
                ShowNotice(u"粘贴的路径按原样使用，显示为：" + shown, PathEdit.Window());
            break;
        }
        case kOk: {
            const Text typed = PathAsGiven(PathEdit.ControlGetText());
            if (IsFolderPath(typed)) {
                ResultPath = typed;
            } else if (!typed.empty() && PathExists(typed)) {
                // A file is not returned: its folder is shown and the window stays open.
                GoToGivenPath(GetFolderPart(typed));
                break;
            } else if (typed.empty()) {
                // Nothing chosen is not a cancel: the window stays open and says what it needs.
                PathEdit.ControlMessageBox(
                    u"还没有选择文件夹：请在目录树中选择一个文件夹，或在下面输入文件夹的路径",
                    MB_OK | MB_ICONWARNING, u"信息:");
                break;
            } else if (!IsRootWithoutFolder(typed)) {
                // A path that leads nowhere is said, and the window stays open to correct it.
                PathEdit.ControlMessageBox(u"找不到这个文件夹：" + ShownName(typed), MB_OK | MB_ICONWARNING, u"信息:");
                break;
            }
            Window.FormEndModal(1);
            break;
        }
        case kNew: {
            if (!Tree) break;
            // In the folder selected in the tree, which is the one the path box names; a folder the
            // tree cannot show gets no new folder from here.
            const Text named = PathAsGiven(PathEdit.ControlGetText());
            if (TreeBox.GetSelectedNode() >= 0) {
                Tree->CreateNewFolder(-1, true);
                break;
            }
            const Text why = IsFolderPath(named)
                                 ? u"目录树中无法显示这个文件夹，不能在其中新建文件夹：" + ShownName(named)
                             : named.empty() ? Text(u"请先在目录树中选择一个文件夹，再新建文件夹")
                                             : u"找不到这个文件夹，不能在其中新建文件夹：" + ShownName(named);
            PathEdit.ControlMessageBox(why, MB_OK | MB_ICONWARNING, u"信息:");
            break;
        }
        case kCancel:
            ResultPath.clear();
            Window.FormEndModal(0);
            break;
        default: break;
    }
}
