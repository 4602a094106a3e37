#include "views/DirectoryTree.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "TreeBoxHost.h"
#include "base/core/Files.h"
#include "base/core/NativePath.h"
#include "base/core/PlatformHooks.h"
#include "engine/Config.h"

namespace {

Text FromQt(const QString& s) {
    return Text(reinterpret_cast<const char16_t*>(s.utf16()), size_t(s.size()));
}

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

// A temporary tree: root/desk/, root/vol/a/b/c/d/, root/vol/多/新文件夹1, 新文件夹2, root/home/.
struct DirectoryFixture {
    QTemporaryDir dir;
    Text root = FromQt(dir.path()) + u"/";
    std::shared_ptr<FakeSources> sources = std::make_shared<FakeSources>();
    rg_VarnixPeiZhiLei settings;
    TreeHost host;
    std::unique_ptr<DirectoryTree> tree;

    DirectoryFixture() {
        for (const char16_t* p : {u"desk", u"desk/桌面下", u"vol", u"vol/a", u"vol/a/b", u"vol/a/b/c", u"vol/a/b/c/d",
                                  u"vol/多", u"vol/多/新文件夹1", u"vol/多/新文件夹2", u"vol/.hidden", u"home"})
            MakeFolder(root + p);
        sources->desktop = root + u"desk/";
        sources->volumes = {{u"/", u"/"}, {u"数据", root + u"vol/"}, {u"空", Text()}};
        sources->systemFolders = {{u"主文件夹", root + u"home/"}};
        SetProgramFolderForTests(root + u"home");
        tree = std::make_unique<DirectoryTree>(host.tree(), sources, settings);
        tree->BuildRoots();
    }
    ~DirectoryFixture() { SetProgramFolderForTests(Text()); }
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

    // Renames that must be refused leave the node and the disk as they were.
    for (const Text& bad : {Text(u"新文件夹1"), Text(u"a/b"), Text(u".."), Text(u"."), Text(u""), Text(300, u'x')}) {
        EXPECT_FALSE(f.tree->RenameNode(made, bad));
        EXPECT_EQ(b.GetNodeText(made), u"新文件夹3");
    }
    EXPECT_TRUE(PathExists(f.root + u"vol/多/新文件夹3"));
    EXPECT_TRUE(PathExists(f.root + u"vol/多/新文件夹1"));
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

}  // namespace
