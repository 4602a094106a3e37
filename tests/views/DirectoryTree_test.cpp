#include "views/DirectoryTree.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <filesystem>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "TreeBoxHost.h"
#include "base/core/Files.h"
#include "base/core/NativePath.h"
#include "base/core/PathHelpers.h"
#include "base/core/MessageBox.h"
#include "base/core/PlatformHooks.h"
#include "base/ui/QtText.h"
#include "base/ui/ModalServices.h"
#include "engine/Config.h"
#include "support/ScopedMount.h"

namespace {

void MakeFolder(const Text& path) {
    ASSERT_EQ(::mkdir(PathToNative(path).c_str(), 0777), 0) << PathToNative(path);
}

class FakeSources : public FolderSources {
  public:
    Text desktop, documents;
    std::vector<FolderPlace> volumes, systemFolders;
    Text Desktop() const override { return desktop; }
    Text Documents() const override { return documents; }
    std::vector<FolderPlace> Volumes() const override { return volumes; }
    std::vector<FolderPlace> SystemFolders() const override { return systemFolders; }
};

// A temporary tree: root/desk/, root/vol/a/b/c/d/, root/vol/多/新文件夹1, 新文件夹2, root/home/
// (the settings), root/vol/软件/bin/ (the program's folder, wherever the test program was built).
struct DirectoryFixture {
    QTemporaryDir dir;
    Text root = TextFromQString(dir.path()) + u"/";
    std::shared_ptr<FakeSources> sources = std::make_shared<FakeSources>();
    rg_VarnixPeiZhiLei settings;
    TreeHost host;
    std::unique_ptr<DirectoryTree> tree;

    DirectoryFixture() {
        for (const char16_t* p : {u"desk", u"desk/桌面下", u"vol", u"vol/a", u"vol/a/b", u"vol/a/b/c", u"vol/a/b/c/d",
                                  u"vol/多", u"vol/多/新文件夹1", u"vol/多/新文件夹2", u"vol/.hidden", u"home",
                                  u"vol/软件", u"vol/软件/bin"})
            MakeFolder(root + p);
        sources->desktop = root + u"desk/";
        sources->volumes = {{u"/", u"/"}, {u"数据", root + u"vol/"}, {u"空", Text()}};
        sources->systemFolders = {{u"主文件夹", root + u"home/"}};
        SetProgramFolderForTests(root + u"home");
        SetExecutableFolderForTests(program);
        tree = std::make_unique<DirectoryTree>(host.tree(), sources, settings);
        tree->BuildRoots();
    }
    ~DirectoryFixture() {
        SetProgramFolderForTests(Text());
        SetExecutableFolderForTests(Text());
    }
    const Text program = root + u"vol/软件/bin";
    rg_VarnixShuXingKuang& box() { return host.tree(); }
};

TEST(DirectoryTree, RootsAndDefaultFavourite) {
    DirectoryFixture f;
    rg_VarnixShuXingKuang& b = f.box();
    TextList level0;
    for (int32_t n = 0; n < b.NodeCount; ++n)
        if (b.GetNodeLevel(n) == 0) level0.push_back(b.GetNodeText(n));
    EXPECT_EQ(level0, (TextList{u"桌面", u"我的文档", u"我的电脑", u"系统夹", u"收藏夹"}));
    // The default favourite is written into the settings at once, with a trailing separator.
    ASSERT_EQ(f.tree->FavouritePaths().size(), 1u);
    EXPECT_EQ(f.tree->FavouritePaths().begin()->second, f.root + u"home/");
    f.settings.currentSection = u"目录树_收藏夹";
    EXPECT_EQ(f.settings.ReadText(IntToText(f.tree->FavouritePaths().begin()->first) + u"名称"), u"本软件所在目录");
    // The documents root has no folder: no path, no placeholder.
    EXPECT_EQ(f.tree->GetNodePath(1), u"");
    EXPECT_EQ(b.GetNodeLevel(2), 0);
}

TEST(DirectoryTree, ExpandToPathOpensEveryLevel) {
    DirectoryFixture f;
    rg_VarnixShuXingKuang& b = f.box();
    const int32_t n = f.tree->ExpandToPath(u"  " + f.root + u"vol/a/b/c/d  ");
    ASSERT_GE(n, 0);
    EXPECT_EQ(b.GetNodeText(n), u"d");
    EXPECT_EQ(b.GetSelectedNode(), n);
    EXPECT_EQ(f.tree->GetSelectedPath(), f.root + u"vol/a/b/c/d/");
    // With or without the trailing separator: the same node.
    EXPECT_EQ(f.tree->ExpandToPath(f.root + u"vol/a/b/c/d/"), n);
    // The volume's own root selects the volume node.
    EXPECT_EQ(b.GetNodeText(f.tree->ExpandToPath(f.root + u"vol")), u"数据");
    // A path under the desktop goes under 桌面.
    const int32_t d = f.tree->ExpandToPath(f.root + u"desk/桌面下");
    ASSERT_GE(d, 0);
    EXPECT_EQ(b.GetNodeTag(b.GetParentNode(d)), DirectoryTree::kDesktop);
    // Wrong letter case, a missing folder, a hidden folder not listed: -1.
    EXPECT_EQ(f.tree->ExpandToPath(f.root + u"vol/A/b"), -1);
    EXPECT_EQ(f.tree->ExpandToPath(f.root + u"vol/nothing"), -1);
    EXPECT_EQ(f.tree->ExpandToPath(f.root + u"vol/.hidden"), -1);
    EXPECT_EQ(f.tree->ExpandToPath(u""), -1);
    // A folder made after its parent was listed is found after the rebuild GoToPath does.
    MakeFolder(f.root + u"vol/a/新");
    EXPECT_EQ(f.tree->ExpandToPath(f.root + u"vol/a/新"), -1);
    f.tree->GoToPath(f.root + u"vol/a/新");
    EXPECT_EQ(f.tree->GetSelectedPath(), f.root + u"vol/a/新/");
}

TEST(DirectoryTree, CreateRenameAndTrash) {
    DirectoryFixture f;
    rg_VarnixShuXingKuang& b = f.box();
    const int32_t parent = f.tree->ExpandToPath(f.root + u"vol/多");
    ASSERT_GE(parent, 0);
    const int32_t made = f.tree->CreateNewFolder(parent);
    ASSERT_GE(made, 0);
    EXPECT_EQ(b.GetNodeText(made), u"新文件夹3");
    EXPECT_TRUE(PathExists(f.root + u"vol/多/新文件夹3"));

    // The edited node is renamed even when another node is selected.
    b.SelectNode(parent);
    EXPECT_TRUE(f.tree->RenameNode(made, u"改名"));
    EXPECT_EQ(b.GetNodeText(made), u"改名");
    EXPECT_TRUE(PathExists(f.root + u"vol/多/改名"));
    EXPECT_FALSE(PathExists(f.root + u"vol/多/新文件夹3"));
    EXPECT_TRUE(PathExists(f.root + u"vol/多"));

    // Trash, with the trash in a temporary folder.
    QTemporaryDir data;
    qputenv("XDG_DATA_HOME", data.path().toUtf8());
    const int32_t renamed = f.tree->ExpandToPath(f.root + u"vol/多/改名");
    ASSERT_GE(renamed, 0);
    const bool trashed = f.tree->TrashFolder(renamed);
    qunsetenv("XDG_DATA_HOME");
    EXPECT_TRUE(trashed);
    EXPECT_FALSE(PathExists(f.root + u"vol/多/改名"));
    EXPECT_EQ(f.tree->ExpandToPath(f.root + u"vol/多/改名"), -1);
    // Roots and places are neither renamed nor trashed.
    EXPECT_FALSE(f.tree->RenameNode(0, u"别名"));
    EXPECT_FALSE(f.tree->TrashFolder(0));
}

TEST(DirectoryTree, NameThatIsNotUtf8IsListedAndRenamed) {
    DirectoryFixture f;
    const std::string odd = PathToNative(f.root + u"vol/a") + "/bad\xff\xfe";
    ASSERT_EQ(::mkdir(odd.c_str(), 0777), 0);
    const int32_t a = f.tree->ExpandToPath(f.root + u"vol/a");
    f.tree->ListFolder(a);
    rg_VarnixShuXingKuang& b = f.box();
    int32_t odd_node = -1;
    for (int32_t n = a + 1; n < b.NodeCount && b.GetNodeLevel(n) > b.GetNodeLevel(a); ++n)
        if (b.GetNodeText(n).starts_with(u"bad")) odd_node = n;
    ASSERT_GE(odd_node, 0);
    EXPECT_EQ(PathToNative(f.tree->GetNodePath(odd_node)), odd + "/");
    EXPECT_TRUE(f.tree->RenameNode(odd_node, u"好"));
    EXPECT_TRUE(PathExists(f.root + u"vol/a/好"));
    struct stat st {};
    EXPECT_NE(::stat(odd.c_str(), &st), 0);
}

TEST(DirectoryTree, FavouritesHaveUniqueIdsAndRoundTrip) {
    DirectoryFixture f;
    const int32_t first = f.tree->AddFavourite(u"一", f.root + u"vol/a");
    const int32_t second = f.tree->AddFavourite(u"二", f.root + u"vol/a/b/");
    EXPECT_NE(first, second);
    EXPECT_EQ(f.tree->FavouritePaths().at(first), f.root + u"vol/a/");
    // An empty favourite path or one that points nowhere is kept without a placeholder.
    f.settings.currentSection = u"目录树_收藏夹";
    f.settings.WriteText(u"5名称", u"空");
    f.settings.WriteText(u"6名称", u"无处");
    f.settings.WriteText(u"6路径", f.root + u"gone");
    // A second tree over the same settings reads the same favourites.
    TreeHost other;
    DirectoryTree again(other.tree(), f.sources, f.settings);
    again.BuildRoots();
    EXPECT_EQ(again.FavouritePaths().size(), 5u);
    EXPECT_EQ(again.FavouritePaths().at(second), f.root + u"vol/a/b/");
    EXPECT_EQ(again.FavouritePaths().at(5), u"");
    // Renaming a favourite changes only its name.
    rg_VarnixShuXingKuang& b = other.tree();
    int32_t node = -1;
    for (int32_t n = 0; n < b.NodeCount; ++n)
        if (b.GetNodeText(n) == u"一") node = n;
    ASSERT_GE(node, 0);
    EXPECT_TRUE(again.RenameNode(node, u"甲"));
    f.settings.currentSection = u"目录树_收藏夹";
    EXPECT_EQ(f.settings.ReadText(IntToText(first) + u"名称"), u"甲");
    EXPECT_EQ(f.settings.ReadText(IntToText(first) + u"路径"), f.root + u"vol/a/");
    EXPECT_TRUE(again.RemoveFavourite(first));
    EXPECT_EQ(again.FavouritePaths().count(first), 0u);
}

TEST(DirectoryTree, CtrlCCopiesThePath) {
    DirectoryFixture f;
    Text copied;
    ScopedPlatformHooks hooks([&](PlatformHooks& h) { h.setClipboardText = [&](const Text& t) { copied = t; }; });
    ASSERT_GE(f.tree->ExpandToPath(f.root + u"vol/a/b"), 0);
    f.box().OnKeyDown('C', kModifierCtrl);
    EXPECT_EQ(copied, f.root + u"vol/a/b/");
}

// Message boxes, the clipboard, Ctrl and the desktop, answered by the test.
struct FakeDesk {
    TextList boxes;
    std::vector<int32_t> answers;  // given in turn; IDOK when they run out
    Text clipboard;
    bool ctrl = false;
    TextList opened;
    ScopedPlatformHooks hooks{[this](PlatformHooks& h) {
        h.messageBox = [this](const Text& text, int32_t, const Text&, void*) {
            boxes.push_back(text);
            if (answers.empty()) return IDOK;
            const int32_t a = answers.front();
            answers.erase(answers.begin());
            return a;
        };
        h.readClipboard = [this](bool, const ClipboardProgress&, uint64_t) { return ClipboardContent::OfText(clipboard); };
        h.setClipboardText = [this](const Text& t) { clipboard = t; };
        h.isKeyDown = [this](int32_t key) { return key == 0x11 && ctrl; };
        h.openInShell = [this](const Text& target) {
            opened.push_back(target);
            return true;
        };
    }};
};

// The trash in a temporary folder for the life of the guard.
struct TemporaryTrash {
    QTemporaryDir data;
    TemporaryTrash() { qputenv("XDG_DATA_HOME", data.path().toUtf8()); }
    ~TemporaryTrash() {
        qunsetenv("XDG_DATA_HOME");
        // Names that are not UTF-8 are beyond QTemporaryDir's own clean-up.
        std::error_code ec;
        std::filesystem::remove_all(data.path().toStdString() + "/Trash", ec);
    }
    Text Files() const { return TextFromQString(data.path()) + u"/Trash/files/"; }
};

int32_t NodeWithText(rg_VarnixShuXingKuang& b, const Text& text) {
    for (int32_t n = 0; n < b.NodeCount; ++n)
        if (b.GetNodeText(n) == text) return n;
    return -1;
}

TEST(DirectoryTree, MenuItemsFollowTheSelectedNode) {
    DirectoryFixture f;
    rg_VarnixShuXingKuang& b = f.box();
    using M = rg_VarnixMuLuShuKuangCaiChanLei;
    const int32_t folder = f.tree->ExpandToPath(f.root + u"vol/a");
    const struct {
        int32_t node;
        const char* what;
        bool open, remove, rename, favourite;
    } cases[] = {
        {-1, "nothing selected", true, false, false, false},
        {NodeWithText(b, u"我的电脑"), "computer", false, false, false, false},
        {NodeWithText(b, u"数据"), "volume", true, true, false, false},  // 删除 says why it is not trashed
        {NodeWithText(b, u"主文件夹"), "system folder", true, false, false, false},
        {NodeWithText(b, u"本软件所在目录"), "favourite", true, true, true, false},
        {folder, "folder", true, true, true, true},
    };
    for (const auto& c : cases) {
        b.SelectNode(c.node);
        f.tree->UpdateMenuStates();
        M& menu = f.tree->ContextMenu;
        EXPECT_EQ(menu.MenuIsItemEnabled(M::kOpen), c.open) << c.what;
        EXPECT_EQ(menu.MenuIsItemEnabled(M::kNewFolder), c.open) << c.what;
        EXPECT_EQ(menu.MenuIsItemEnabled(M::kCopyPath), c.open) << c.what;
        EXPECT_EQ(menu.MenuIsItemEnabled(M::kRefresh), c.open) << c.what;
        EXPECT_EQ(menu.MenuIsItemEnabled(M::kDelete), c.remove) << c.what;
        EXPECT_EQ(menu.MenuIsItemEnabled(M::kRename), c.rename) << c.what;
        EXPECT_EQ(menu.MenuIsItemEnabled(M::kAddFavourite), c.favourite) << c.what;
        EXPECT_TRUE(menu.MenuIsItemEnabled(M::kReadIn)) << c.what;
    }
    // The definition text parses, with its shortcuts.
    std::vector<MenuItemDefinition> items;
    ASSERT_TRUE(ParseMenuDefinition(f.tree->ContextMenu.GetMenuDefinition(), items));
    ASSERT_EQ(items.size(), 17u);
    EXPECT_EQ(MenuItemShownCaption(items[8]), u"复制名称\tCtrl+Shift+C");
}

TEST(DirectoryTree, KeysAndThePopupRunCommands) {
    DirectoryFixture f;
    FakeDesk desk;
    rg_VarnixShuXingKuang& b = f.box();
    std::vector<int32_t> causes;
    EventTargetRef receiver;
    f.tree->PathSelected.Bind(receiver, [&](DirectoryTree&, int32_t cause) { return causes.push_back(cause), 0; });
    // Nothing selected: the keys do nothing.
    b.SelectNode(-1);
    f.tree->OnKeyDown(0x74, 0);
    f.tree->OnKeyDown('C', kModifierCtrl);
    EXPECT_TRUE(causes.empty());
    EXPECT_EQ(desk.clipboard, u"");

    const int32_t folder = f.tree->ExpandToPath(f.root + u"vol/a/b");
    causes.clear();
    f.tree->OnKeyDown(0x74, 0);  // F5 reads the path in
    EXPECT_EQ(causes, std::vector<int32_t>{0});
    f.tree->OnKeyDown('C', kModifierCtrl | kModifierShift);
    EXPECT_EQ(desk.clipboard, u"b");
    f.tree->OnKeyDown(0x72, 0);  // F3 opens the folder
    EXPECT_EQ(desk.opened, TextList{f.root + u"vol/a/b/"});
    // F7 adds the folder to the favourites, in place: the last node under 收藏夹.
    f.tree->OnKeyDown(0x76, 0);
    int32_t favourites = 0;
    for (const auto& [id, path] : f.tree->FavouritePaths()) favourites += path == f.root + u"vol/a/b/";
    EXPECT_EQ(favourites, 1);
    const int32_t root = b.FindTag2Root();
    IntArray children, starts;
    b.ListNodesAtLevel(-1, children, starts, root);
    ASSERT_FALSE(children.empty());
    EXPECT_EQ(b.GetNodeText(children.back()), u"b");
    EXPECT_EQ(b.GetSelectedNode(), folder) << "the folder stays selected";

    // The popup: the chosen item runs, then ContextMenuShown.
    int32_t shown = 0;
    f.tree->ContextMenuShown.Bind(receiver, [&](DirectoryTree&) { return ++shown, 0; });
    ModalServices answers;
    answers.popupMenu = [](const Text&) { return int32_t(rg_VarnixMuLuShuKuangCaiChanLei::kCopyPath); };
    ScopedModalServices menu(answers);
    f.tree->ExpandToPath(f.root + u"vol/a");
    f.tree->ShowContextMenu();
    EXPECT_EQ(desk.clipboard, f.root + u"vol/a/");
    EXPECT_EQ(shown, 1);
}

TEST(DirectoryTree, CheckChildrenNewFolderAndClipboardJump) {
    DirectoryFixture f;
    FakeDesk desk;
    rg_VarnixShuXingKuang& b = f.box();
    using M = rg_VarnixMuLuShuKuangCaiChanLei;
    const int32_t many = f.tree->ExpandToPath(f.root + u"vol/多");
    f.tree->ListFolder(many);
    const auto checkedChildren = [&] {
        IntArray children, starts;
        b.ListNodesAtLevel(-1, children, starts, many);
        int32_t checked = 0;
        for (const int32_t child : children) checked += b.GetNodeCheckState(child) == 1;
        return checked;
    };
    f.tree->RunMenuCommand(M::kCheckChildren);
    EXPECT_EQ(checkedChildren(), 2);
    desk.ctrl = true;  // Ctrl clears them
    f.tree->RunMenuCommand(M::kCheckChildren);
    EXPECT_EQ(checkedChildren(), 0);
    desk.ctrl = false;

    // 新建 in a listed folder: 新文件夹3, selected and open for editing.
    b.SelectNode(f.tree->ExpandToPath(f.root + u"vol/多"));
    f.tree->RunMenuCommand(M::kNewFolder);
    EXPECT_EQ(f.tree->GetSelectedPath(), f.root + u"vol/多/新文件夹3/");
    EXPECT_EQ(b.EditedNode(), b.GetSelectedNode());
    b.CancelEdit();

    // The clipboard path: a file's folder is selected; a path that is nowhere is named in a message.
    QFile file(QString::fromStdU16String(f.root + u"vol/a/b/文.txt"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    desk.clipboard = f.root + u"vol/a/b/文.txt";
    f.tree->RunMenuCommand(M::kJumpToClipboardPath);
    EXPECT_EQ(f.tree->GetSelectedPath(), f.root + u"vol/a/b/");
    desk.clipboard = f.root + u"无处";
    f.tree->RunMenuCommand(M::kJumpToClipboardPath);
    EXPECT_EQ(desk.boxes, TextList{u"剪贴板中的路径不存在：" + f.root + u"无处"});
    EXPECT_EQ(f.tree->GetSelectedPath(), f.root + u"vol/a/b/");
}

TEST(DirectoryTree, DeletingFoldersAndFavourites) {
    DirectoryFixture f;
    FakeDesk desk;
    TemporaryTrash trash;
    rg_VarnixShuXingKuang& b = f.box();
    using M = rg_VarnixMuLuShuKuangCaiChanLei;
    // A folder: asked with its path; 取消 keeps it, 确定 moves it to the trash.
    f.tree->ExpandToPath(f.root + u"vol/a/b/c");
    desk.answers = {IDCANCEL};
    f.tree->OnKeyDown(0x2E, 0);
    EXPECT_EQ(desk.boxes, TextList{u"确定要删除到回收站吗？" + f.root + u"vol/a/b/c/"});
    EXPECT_TRUE(PathExists(f.root + u"vol/a/b/c"));
    f.tree->RunMenuCommand(M::kDelete);
    EXPECT_FALSE(PathExists(f.root + u"vol/a/b/c"));
    EXPECT_TRUE(PathExists(trash.Files() + u"c/d"));

    // Favourites: one reached through a link, one on the home folder, one on the program folder.
    MakeFolder(f.root + u"real");
    ASSERT_EQ(::symlink(PathToNative(f.root + u"real").c_str(), PathToNative(f.root + u"link").c_str()), 0);
    const int32_t linked = f.tree->AddFavourite(u"链接", f.root + u"link");
    const int32_t home = f.tree->AddFavourite(u"家", TextFromQString(QDir::homePath()));
    const auto removeFavourite = [&](const Text& name, bool ctrl) {
        desk.boxes.clear();
        desk.ctrl = ctrl;
        b.SelectNode(NodeWithText(b, name));
        f.tree->RunMenuCommand(M::kDelete);
        desk.ctrl = false;
    };
    // Without Ctrl only the favourite goes.
    removeFavourite(u"本软件所在目录", false);
    ASSERT_EQ(desk.boxes.size(), 1u);
    EXPECT_TRUE(desk.boxes[0].starts_with(u"确定要删除收藏项吗？本软件所在目录\r\n"));
    EXPECT_EQ(NodeWithText(b, u"本软件所在目录"), -1);
    EXPECT_TRUE(PathExists(f.root + u"home"));
    // With Ctrl the folder is named as it really is and asked for again; 取消 keeps the folder.
    desk.answers = {IDOK, IDCANCEL};
    removeFavourite(u"链接", true);
    ASSERT_EQ(desk.boxes.size(), 2u);
    EXPECT_EQ(desk.boxes[1], u"确定要把收藏指向的文件夹删除到回收站吗？\r\n" + f.root + u"real");
    EXPECT_TRUE(PathExists(f.root + u"real"));
    EXPECT_EQ(NodeWithText(b, u"链接"), -1);
    f.settings.currentSection = u"目录树_收藏夹";
    EXPECT_EQ(f.settings.ReadText(IntToText(linked) + u"路径"), u"");
    // The home folder is refused, the favourite still goes.
    removeFavourite(u"家", true);
    ASSERT_EQ(desk.boxes.size(), 2u);
    EXPECT_TRUE(desk.boxes[1].starts_with(u"不能把这个文件夹删除到回收站（主文件夹）")) << ToUtf8(desk.boxes[1]);
    EXPECT_TRUE(QDir::home().exists());
    EXPECT_EQ(f.settings.ReadText(IntToText(home) + u"名称"), u"");
    // 确定 twice: the folder goes to the trash.
    f.tree->AddFavourite(u"真", f.root + u"real");
    removeFavourite(u"真", true);
    EXPECT_FALSE(PathExists(f.root + u"real"));
}

TEST(DirectoryTree, FoldersThatAreNeverTrashed) {
    DirectoryFixture f;  // the program in root/vol/软件/bin
    MakeFolder(f.root + u"home/设置");
    SetProgramFolderForTests(f.root + u"home/设置");
    const QString home = QDir::homePath();
    const Text program = f.program;
    const struct {
        Text path;
        const char16_t* reason;
    } cases[] = {
        {u"/", u"根目录"},
        {u"/proc", u"挂载点"},
        {TextFromQString(home), u"主文件夹"},
        {program, u"本软件所在目录"},
        {GetFolderPart(program), u"其中有本软件所在目录"},
        {f.root + u"home/设置", u"本软件的设置所在目录"},
        {f.root + u"home", u"其中有本软件的设置所在目录"},
        {f.root.substr(0, f.root.size() - 1), u"其中有本软件所在目录"},
        {f.root + u"vol/a", u""},
    };
    for (const auto& c : cases) EXPECT_EQ(FolderTrashRefusal(c.path), c.reason) << ToUtf8(c.path);
}

TEST(DirectoryTree, NameThatIsNotUtf8IsTrashed) {
    DirectoryFixture f;
    TemporaryTrash trash;
    const std::string odd = PathToNative(f.root + u"vol/a") + "/bad\xff\xfe";
    ASSERT_EQ(::mkdir(odd.c_str(), 0777), 0);
    const int32_t a = f.tree->ExpandToPath(f.root + u"vol/a");
    f.tree->ListFolder(a);
    rg_VarnixShuXingKuang& b = f.box();
    int32_t node = -1;
    for (int32_t n = a + 1; n < b.NodeCount && b.GetNodeLevel(n) > b.GetNodeLevel(a); ++n)
        if (b.GetNodeText(n).starts_with(u"bad")) node = n;
    ASSERT_GE(node, 0);
    EXPECT_TRUE(f.tree->TrashFolder(node));
    struct stat st {};
    EXPECT_NE(::stat(odd.c_str(), &st), 0);
    const std::string trashed = trash.data.path().toStdString() + "/Trash/";
    EXPECT_EQ(::stat((trashed + "files/bad\xff\xfe").c_str(), &st), 0);
    std::string record;
    if (FILE* in = std::fopen((trashed + "info/bad\xff\xfe.trashinfo").c_str(), "r")) {
        char buffer[1024];
        record.assign(buffer, std::fread(buffer, 1, sizeof buffer, in));
        std::fclose(in);
    }
    EXPECT_NE(record.find("Path=" + PathToNative(f.root + u"vol/a").substr(0, 5)), std::string::npos) << record;
    EXPECT_NE(record.find("/bad%FF%FE\n"), std::string::npos) << record;
}

TEST(DirectoryTree, NamesLikeTheNodeMarkerKeepTheirOwnFolders) {
    // "ȁЃ" holds the tree's node marker at an even byte, "Ā̂Є" at an odd one; each has a sibling
    // named as a substitution of the marker's first unit would show it.
    DirectoryFixture f;
    FakeDesk desk;
    TemporaryTrash trash;
    rg_VarnixShuXingKuang& b = f.box();
    using M = rg_VarnixMuLuShuKuangCaiChanLei;
    const Text even{0x0201, 0x0403}, odd{0x0100, 0x0302, 0x0404};
    const Text evenLookalike{0xFFFD, 0x0403}, oddLookalike{0xFFFD, 0x0302, 0x0404};
    const Text m = f.root + u"vol/m/";
    MakeFolder(m);
    for (const Text& name : {even, odd, evenLookalike, oddLookalike}) MakeFolder(m + name);
    MakeFolder(m + even + u"/内");
    for (const Text& name : {even, odd, evenLookalike, oddLookalike}) {
        const int32_t n = f.tree->ExpandToPath(m + name);
        ASSERT_GE(n, 0) << ToUtf8(name);
        EXPECT_EQ(b.GetNodeText(n), name);
        EXPECT_EQ(f.tree->GetNodePath(n), m + name + u"/");
    }
    EXPECT_EQ(f.tree->GetSelectedPath(), m + oddLookalike + u"/");
    const int32_t inner = f.tree->ExpandToPath(m + even + u"/内");
    ASSERT_GE(inner, 0);
    EXPECT_EQ(f.tree->GetNodePath(inner), m + even + u"/内/");

    // Renaming and trashing act on the folder picked, not on its look-alike.
    EXPECT_TRUE(f.tree->RenameNode(f.tree->ExpandToPath(m + even), u"改名"));
    EXPECT_TRUE(PathExists(m + u"改名/内"));
    EXPECT_FALSE(PathExists(m + even));
    EXPECT_TRUE(PathExists(m + evenLookalike));
    f.tree->ExpandToPath(m + odd);
    f.tree->RunMenuCommand(M::kDelete);
    // The confirmation shows the combining mark as its code point, so that the name is told apart
    // (and the Cyrillic letter, which follows a Latin one in the same word).
    EXPECT_EQ(desk.boxes, TextList{u"确定要删除到回收站吗？" + m + u"\u0100<U+0302><U+0404>/"});
    EXPECT_FALSE(PathExists(m + odd));
    EXPECT_TRUE(PathExists(trash.Files() + odd));
    EXPECT_TRUE(PathExists(m + oddLookalike));
}

TEST(DirectoryTree, TreeFoldersThatAreNeverTrashed) {
    // As with a favourite's folder: the running program's folder, its settings folder, a folder that
    // holds one of them and a mount point are refused before any question, and the refusal names the
    // folder and what it is.
    DirectoryFixture f;  // the program in root/vol/软件/bin
    FakeDesk desk;
    TemporaryTrash trash;
    rg_VarnixShuXingKuang& b = f.box();
    using M = rg_VarnixMuLuShuKuangCaiChanLei;
    MakeFolder(f.root + u"home/设置");
    SetProgramFolderForTests(f.root + u"home/设置");
    const Text root = f.root.substr(0, f.root.size() - 1);
    const Text program = f.program;
    const struct {
        Text path;
        const char16_t* reason;
    } cases[] = {
        {program, u"本软件所在目录"},
        {GetFolderPart(program), u"其中有本软件所在目录"},
        {f.root + u"home/设置", u"本软件的设置所在目录"},
        {f.root + u"home", u"其中有本软件的设置所在目录"},
        {root, u"其中有本软件所在目录"},
        {u"/proc", u"挂载点"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(ToUtf8(c.path));
        const int32_t n = f.tree->ExpandToPath(c.path);
        ASSERT_GE(n, 0);
        ASSERT_EQ(b.GetNodeTag(n), DirectoryTree::kFolder);
        desk.boxes.clear();
        desk.answers = {IDCANCEL};  // were a question asked, it would be answered no
        f.tree->RunMenuCommand(M::kDelete);
        EXPECT_EQ(desk.boxes, TextList{u"不能把这个文件夹删除到回收站（" + Text(c.reason) + u"）：" + c.path});
        // Asked directly too: refused the same way.
        EXPECT_FALSE(f.tree->TrashFolder(n));
        EXPECT_TRUE(PathExists(c.path));
    }
}

}  // namespace

namespace {

// "a"+LF+"b" beside its CR LF look-alike, each with a file of its own.
struct LineBreakFolders {
    Text parent, lf, crlf;
    explicit LineBreakFolders(const Text& under) : parent(under), lf(under + u"a\nb"), crlf(under + u"a\r\nb") {
        for (const Text& f : {lf, crlf}) {
            MakeFolder(f);
            QFile file(QString::fromStdU16String(f + u"/f.txt"));
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        }
    }
};

TEST(DirectoryTree, RenameByKeysKeepsTheLineFeed) {
    // F2 on "a"+LF+"b", End, "2", Enter: that folder is renamed, the look-alike stays.
    DirectoryFixture f;
    LineBreakFolders folders(f.root + u"vol/");
    const int32_t n = f.tree->ExpandToPath(folders.lf);
    ASSERT_GE(n, 0);
    EXPECT_EQ(f.tree->GetNodePath(n), folders.lf + u"/");
    f.host.Key(Qt::Key_F2);
    QWidget* edit = f.box().EditField.Window();
    ASSERT_TRUE(f.box().Editing);
    QTest::keyClick(edit, Qt::Key_End);
    QTest::keyClick(edit, Qt::Key_2);
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_FALSE(f.box().Editing);
    EXPECT_TRUE(PathExists(folders.lf + u"2/f.txt"));
    EXPECT_TRUE(PathExists(folders.crlf + u"/f.txt"));
    EXPECT_FALSE(PathExists(folders.crlf + u"2"));
    EXPECT_EQ(f.tree->GetSelectedPath(), folders.lf + u"2/");
}

TEST(DirectoryTree, FavouriteKeepsItsPathAcrossARestart) {
    // F7 on "a"+LF+"b", the settings saved and read again by a new tree: the favourite is that folder,
    // and Ctrl+删除 moves that folder to the trash, not its look-alike.
    DirectoryFixture f;
    FakeDesk desk;
    TemporaryTrash trash;
    LineBreakFolders folders(f.root + u"vol/");
    const Text file = f.root + u"settings.ini";
    f.settings.LoadFromFile(file);
    f.tree->ExpandToPath(folders.lf);
    f.tree->OnKeyDown(0x76, 0);
    ASSERT_TRUE(f.settings.SaveToFile());

    rg_VarnixPeiZhiLei restarted;
    restarted.LoadFromFile(file);
    TreeHost host;
    DirectoryTree tree(host.tree(), f.sources, restarted);
    tree.BuildRoots();
    const int32_t node = NodeWithText(host.tree(), u"a\nb");
    ASSERT_GE(node, 0);
    EXPECT_EQ(tree.GetNodePath(node), folders.lf + u"/");
    host.tree().SelectNode(node);
    desk.ctrl = true;
    desk.answers = {IDOK, IDOK};
    tree.RunMenuCommand(rg_VarnixMuLuShuKuangCaiChanLei::kDelete);
    ASSERT_EQ(desk.boxes.size(), 2u);
    EXPECT_EQ(desk.boxes[1], u"确定要把收藏指向的文件夹删除到回收站吗？\r\n" + f.root + u"vol/a<U+000A>b");
    EXPECT_FALSE(PathExists(folders.lf));
    EXPECT_TRUE(PathExists(folders.crlf + u"/f.txt"));
    EXPECT_TRUE(PathExists(trash.Files() + u"a\nb/f.txt"));
}

TEST(DirectoryTree, TrashConfirmationShowsInvisibleCharacters) {
    DirectoryFixture f;
    FakeDesk desk;
    TemporaryTrash trash;
    const Text names[] = {u"sock\u200B", u"sock\u00A0x", u"x\u3000", u" lead"};
    const Text shown[] = {u"sock<U+200B>", u"sock<U+00A0>x", u"x<U+3000>", u" lead"};
    for (size_t i = 0; i < std::size(names); ++i) {
        MakeFolder(f.root + u"vol/" + names[i]);
        f.tree->GoToPath(f.root + u"vol/" + names[i]);
        ASSERT_EQ(f.tree->GetSelectedPath(), f.root + u"vol/" + names[i] + u"/") << i;
        desk.boxes.clear();
        desk.answers = {IDCANCEL};
        f.tree->RunMenuCommand(rg_VarnixMuLuShuKuangCaiChanLei::kDelete);
        EXPECT_EQ(desk.boxes, TextList{u"确定要删除到回收站吗？" + f.root + u"vol/" + shown[i] + u"/"});
    }
}

TEST(DirectoryTree, DeleteWithoutLocalShareGoesToTheHomeTrash) {
    // A home without ".local/share" and XDG_DATA_HOME unset: the trash is made there, never under
    // the working folder; a failure is said and the folder stays.
    DirectoryFixture f;
    FakeDesk desk;
    QTemporaryDir home, work;
    struct Environment {
        QByteArray home = qgetenv("HOME");
        QString work = QDir::currentPath();
        ~Environment() {
            QDir::setCurrent(work);
            qputenv("HOME", home);
        }
    } restored;
    qputenv("HOME", home.path().toUtf8());
    qunsetenv("XDG_DATA_HOME");
    QDir::setCurrent(work.path());
    const std::string odd = PathToNative(f.root + u"vol/a") + "/bad\xff";
    ASSERT_EQ(::mkdir(odd.c_str(), 0777), 0);
    const int32_t n = f.tree->ExpandToPath(PathFromNative(odd));
    ASSERT_GE(n, 0);
    f.tree->RunMenuCommand(rg_VarnixMuLuShuKuangCaiChanLei::kDelete);
    EXPECT_EQ(desk.boxes, TextList{u"确定要删除到回收站吗？" + f.root + u"vol/a/bad<0xFF>/"});
    struct stat st {};
    EXPECT_NE(::lstat(odd.c_str(), &st), 0);
    const std::string trash = home.path().toStdString() + "/.local/share/Trash";
    EXPECT_EQ(::lstat((trash + "/files/bad\xff").c_str(), &st), 0);
    EXPECT_EQ(::lstat((trash + "/info/bad\xff.trashinfo").c_str(), &st), 0);
    EXPECT_TRUE(QDir(work.path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));

    // The trash cannot be made (a file where ~/.local would be): said, and the folder stays.
    std::filesystem::remove_all(home.path().toStdString() + "/.local");
    ASSERT_TRUE(QFile(home.path() + "/.local").open(QIODevice::WriteOnly));
    ASSERT_GE(f.tree->ExpandToPath(f.root + u"vol/a/b"), 0);
    desk.boxes.clear();
    f.tree->RunMenuCommand(rg_VarnixMuLuShuKuangCaiChanLei::kDelete);
    ASSERT_EQ(desk.boxes.size(), 2u);
    EXPECT_TRUE(desk.boxes[1].starts_with(u"删除到回收站失败，文件夹仍在原处：" + f.root + u"vol/a/b/\r\n")) << ToUtf8(desk.boxes[1]);
    EXPECT_TRUE(PathExists(f.root + u"vol/a/b/c"));
    EXPECT_EQ(f.tree->GetSelectedPath(), f.root + u"vol/a/b/");
}

TEST(DirectoryTree, PathThroughAFolderLinkOpensTheTree) {
    // A path through a link to a folder opens the tree to the folder where it really is; the rest of
    // the tree stays as it was.
    DirectoryFixture f;
    ASSERT_EQ(::symlink(PathToNative(f.root + u"vol/a").c_str(), PathToNative(f.root + u"desk/link").c_str()), 0);
    const int32_t many = f.tree->ExpandToPath(f.root + u"vol/多");
    ASSERT_GE(many, 0);
    f.tree->GoToPath(f.root + u"desk/link/b/c");
    EXPECT_EQ(f.tree->GetSelectedPath(), f.root + u"vol/a/b/c/");
    // A path that exists but cannot be shown (a hidden folder) leaves nothing selected.
    EXPECT_EQ(f.tree->GoToPath(f.root + u"vol/.hidden"), -1);
    EXPECT_EQ(f.tree->GetSelectedPath(), u"");
}

TEST(DirectoryTree, RefusedRenamesSayWhy) {
    // A name taken or one a folder cannot have: the node and the disk stay as they were and a message
    // says why; an edit left empty or as it was says nothing.
    DirectoryFixture f;
    FakeDesk desk;
    rg_VarnixShuXingKuang& b = f.box();
    const Text folder = f.root + u"vol/多/新文件夹2";
    const int32_t n = f.tree->ExpandToPath(folder);
    ASSERT_GE(n, 0);
    const Text said = u"重命名失败，文件夹仍是原来的名称：" + folder + u"\r\n";
    const Text tooLong = u"名称太长：最多 255 个字节（一个汉字占 3 个字节）";
    const struct {
        Text name, why;
    } cases[] = {
        {u"新文件夹1", u"这里已有名为“新文件夹1”的文件或文件夹"},
        {u"a/b", u"名称中不能有“/”"},
        {u"..", u"名称不能是“.”或“..”"},
        {u".", u"名称不能是“.”或“..”"},
        {Text(256, u'x'), tooLong},
        {Text(86, u'长'), tooLong},  // 258 bytes on disk
        {u"", u""},
        {u"新文件夹2", u""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(ToUtf8(c.name));
        desk.boxes.clear();
        EXPECT_FALSE(f.tree->RenameNode(n, c.name));
        EXPECT_EQ(b.GetNodeText(n), u"新文件夹2");
        EXPECT_EQ(desk.boxes, c.why.empty() ? TextList{} : TextList{said + c.why});
    }
    EXPECT_TRUE(PathExists(folder));
    EXPECT_TRUE(PathExists(f.root + u"vol/多/新文件夹1"));

    // Through the keys: F2, the sibling's name, Enter.
    desk.boxes.clear();
    f.host.Key(Qt::Key_F2);
    ASSERT_TRUE(b.Editing);
    QWidget* edit = b.EditField.Window();
    QTest::keyClick(edit, Qt::Key_End);
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClick(edit, Qt::Key_1);
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_FALSE(b.Editing);
    EXPECT_EQ(desk.boxes, TextList{said + u"这里已有名为“新文件夹1”的文件或文件夹"});
    EXPECT_EQ(b.GetNodeText(n), u"新文件夹2");
    EXPECT_EQ(f.tree->GetSelectedPath(), folder + u"/");
    EXPECT_TRUE(PathExists(folder));
}

TEST(DirectoryTree, SelectionNeverMovesToAFolderNotAskedFor) {
    // A folder that exists but that the tree does not list (hidden, or below a hidden one, also
    // through a link) is not found, and nothing stays selected: no selection is passed on, Delete
    // asks about nothing, and the jump to the clipboard path says that the tree cannot show it.
    // Trashing the selected folder does not select its neighbour either.
    DirectoryFixture f;
    FakeDesk desk;
    rg_VarnixShuXingKuang& b = f.box();
    using M = rg_VarnixMuLuShuKuangCaiChanLei;
    TextList passedOn;
    EventTargetRef receiver;
    f.tree->PathSelected.Bind(receiver, [&](DirectoryTree& tree, int32_t) {
        passedOn.push_back(tree.GetSelectedPath());
        return 0;
    });
    MakeFolder(f.root + u"vol/.hidden/内");
    MakeFolder(f.root + u"vol/多/.藏");
    ASSERT_EQ(::symlink(PathToNative(f.root + u"vol/.hidden").c_str(), PathToNative(f.root + u"desk/链接").c_str()), 0);
    const Text earlier = f.root + u"vol/多/新文件夹2";
    for (const Text& hidden : {f.root + u"vol/.hidden", f.root + u"vol/.hidden/内", f.root + u"desk/链接/内",
                               f.root + u"vol/多/.藏", f.root + u"vol/a/../多/.藏"}) {
        SCOPED_TRACE(ToUtf8(hidden));
        // The earlier folder is selected after a folder that is listed on the way.
        f.tree->BuildRoots();
        ASSERT_GE(f.tree->ExpandToPath(earlier), 0);
        passedOn.clear();
        desk.boxes.clear();
        EXPECT_EQ(f.tree->GoToPath(hidden), -1);
        EXPECT_EQ(passedOn, TextList{});
        EXPECT_EQ(f.tree->GetSelectedPath(), u"");
        EXPECT_GE(NodeWithText(b, u"新文件夹2"), 0) << "the tree stays open where it was";
        f.host.Key(Qt::Key_Delete);
        f.tree->RunMenuCommand(M::kNewFolder);
        EXPECT_EQ(desk.boxes, TextList{});
        desk.clipboard = hidden;
        f.tree->RunMenuCommand(M::kJumpToClipboardPath);
        EXPECT_EQ(desk.boxes, TextList{u"目录树中无法显示这个文件夹：" + hidden});
        EXPECT_EQ(f.tree->GetSelectedPath(), u"");
        EXPECT_EQ(passedOn, TextList{});
    }
    EXPECT_TRUE(PathExists(earlier));

    TemporaryTrash trash;
    ASSERT_GE(f.tree->ExpandToPath(earlier), 0);
    passedOn.clear();
    desk.boxes.clear();
    f.host.Key(Qt::Key_Delete);
    EXPECT_EQ(desk.boxes, TextList{u"确定要删除到回收站吗？" + earlier + u"/"});
    EXPECT_FALSE(PathExists(earlier));
    EXPECT_EQ(f.tree->GetSelectedPath(), u"");
    EXPECT_EQ(passedOn, TextList{});
    EXPECT_TRUE(PathExists(f.root + u"vol/多/新文件夹1"));
}

TEST(DirectoryTree, MountPointsComeFromTheMountTable) {
    // A tmpfs mounted below a folder and a bind mount of a folder of the same disk: the mount points
    // and the folder that holds one are refused before any question, whatever their devices say. A
    // folder inside the bind mount goes to the trash at that mount's top.
    DirectoryFixture f;
    FakeDesk desk;
    TemporaryTrash trash;
    using M = rg_VarnixMuLuShuKuangCaiChanLei;
    const Text data = f.root + u"vol/data", source = f.root + u"vol/源", bound = f.root + u"vol/绑定";
    for (const Text& folder : {data, data + u"/usb", data + u"/keep", source, source + u"/里面", bound})
        MakeFolder(folder);
    const ScopedMount usb(PathToNative(data + u"/usb"));
    if (usb.Error() != 0) GTEST_SKIP() << usb.Why();
    const ScopedMount bind(PathToNative(bound), PathToNative(source));
    ASSERT_EQ(bind.Error(), 0) << bind.Why();
    ASSERT_TRUE(WriteFileAtomically(data + u"/usb/盘上.txt", ByteBuffer{'x'}));

    const struct {
        Text path;
        const char16_t* reason;
    } cases[] = {
        {data, u"其中有挂载点"},
        {data + u"/usb", u"挂载点"},
        {bound, u"挂载点"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(ToUtf8(c.path));
        EXPECT_EQ(FolderTrashRefusal(c.path), c.reason);
        ASSERT_GE(f.tree->ExpandToPath(c.path), 0);
        desk.boxes.clear();
        desk.answers = {IDOK, IDOK};  // were a question asked, it would be answered yes
        f.host.Key(Qt::Key_Delete);
        EXPECT_EQ(desk.boxes, TextList{u"不能把这个文件夹删除到回收站（" + Text(c.reason) + u"）：" + c.path});
        EXPECT_TRUE(PathExists(c.path));
    }
    EXPECT_TRUE(PathExists(data + u"/usb/盘上.txt"));

    ASSERT_GE(f.tree->ExpandToPath(bound + u"/里面"), 0);
    desk.boxes.clear();
    desk.answers = {IDOK};
    f.tree->RunMenuCommand(M::kDelete);
    ASSERT_EQ(desk.boxes, TextList{u"确定要删除到回收站吗？" + bound + u"/里面/"});
    EXPECT_FALSE(PathExists(source + u"/里面"));
    EXPECT_TRUE(PathExists(bound + u"/.Trash-" + IntToText(int32_t(::getuid())) + u"/files/里面"));
}

TEST(DirectoryTree, RowsOfLookAlikeNamesReadApart) {
    // Sibling folders whose names print alike: each row is drawn differently from its look-alikes,
    // while the nodes keep the names themselves.
    DirectoryFixture f;
    const Text folder = f.root + u"vol/look/";
    MakeFolder(folder);
    const Text notUtf8 = PathFromNative(PathToNative(folder) + "a\xff" "b");
    const std::vector<std::vector<Text>> groups = {
        {u"a\nb", u"a\r\nb", u"a\rb"},
        {notUtf8.substr(folder.size()), u"a\uFFFDb"},
        {u"\u304B\u3099", u"\u304C"},  // が decomposed and precomposed
        {u"x\u200B", u"x\u2800", u"x\u17B5"},
        {u"path", u"p\u0430th", u"p\u03B1th"},  // Latin a, Cyrillic a, Greek alpha
        {u"pot", u"p\u043Et", u"p\u03BFt"},    // Latin o, Cyrillic o, Greek omicron
    };
    for (const auto& group : groups)
        for (const Text& name : group) MakeFolder(folder + name);
    TreeHost host(400, 620);
    DirectoryTree tree(host.tree(), f.sources, f.settings);
    tree.BuildRoots();
    rg_VarnixShuXingKuang& b = host.tree();
    ASSERT_GE(tree.ExpandToPath(folder + u"a\nb"), 0);
    const int32_t parent = tree.ExpandToPath(folder);
    ASSERT_GE(parent, 0);
    b.Redraw(-1);
    const QImage canvas = b.VisibleCanvas.Window()->grab().toImage();
    // A row's picture and text, as drawn.
    const auto rowImage = [&](const Text& name) {
        int32_t node = -1;
        for (int32_t n = parent + 1; n < b.NodeCount && b.GetNodeLevel(n) > b.GetNodeLevel(parent); ++n)
            if (b.GetNodeText(n) == name) node = n;
        EXPECT_GE(node, 0) << ToUtf8(name);
        EXPECT_EQ(tree.GetNodePath(node), folder + name + u"/");
        const int32_t row = b.DrawnRowOf(node);
        EXPECT_GE(row, 0) << ToUtf8(name);
        if (row < 0) return QImage();
        const int32_t y = row * (b.LastRowHeight + b.RowGap) + b.RowMargin;
        const size_t r = size_t(row);
        return canvas.copy(b.RowHitStart[r] + b.CanvasLeft, y, b.RowHitEnd[r] - b.RowHitStart[r], b.LastRowHeight);
    };
    for (const auto& group : groups) {
        std::vector<QImage> images;
        for (const Text& name : group) images.push_back(rowImage(name));
        for (size_t i = 0; i < images.size(); ++i)
            for (size_t j = i + 1; j < images.size(); ++j)
                EXPECT_NE(images[i], images[j]) << ToUtf8(group[i]) << " / " << ToUtf8(group[j]);
    }
    EXPECT_EQ(::rmdir(PathToNative(notUtf8).c_str()), 0);
}

}  // namespace
