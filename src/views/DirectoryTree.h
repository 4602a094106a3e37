// A folder tree on a tree box: the desktop and documents folders, the computer with its volumes, the
// system folders and the favourites from the settings store. A folder is listed when it is first
// opened; nodes can be navigated to by path, renamed in place, created and moved to the trash.
#pragma once

#include <memory>
#include <vector>

#include "base/core/Containers.h"
#include "base/core/Events.h"
#include "base/core/Files.h"
#include "base/core/Text.h"
#include "base/ui/Menu.h"
#include "views/TreeBox.h"

class rg_VarnixPeiZhiLei;

// One folder the tree shows as a fixed node: its display name and its path (ending in "/").
struct FolderPlace {
    Text name;
    Text path;
};

// Where the fixed folders come from; tests give a fake set. A folder that cannot be determined is
// left out (or empty for the desktop and documents).
class FolderSources {
  public:
    virtual ~FolderSources() = default;
    virtual Text Desktop() const = 0;
    virtual Text Documents() const = 0;
    // "/" first, then the mounted volumes.
    virtual std::vector<FolderPlace> Volumes() const = 0;
    // The home folder and the user's standard folders that exist.
    virtual std::vector<FolderPlace> SystemFolders() const = 0;
};

// The real machine's folders: the standard locations and the volumes mounted on block devices.
class SystemFolderSources : public FolderSources {
  public:
    Text Desktop() const override;
    Text Documents() const override;
    std::vector<FolderPlace> Volumes() const override;
    std::vector<FolderPlace> SystemFolders() const override;
};

// The directory tree's right-click menu.
class rg_VarnixMuLuShuKuangCaiChanLei : public Object<rg_VarnixMuLuShuKuangCaiChanLei, Menu> {
  public:
    enum Command : int32_t {
        kReadIn = 60002,
        kOpen = 60003,
        kRename = 60005,
        kDelete = 60006,
        kCopyName = 60008,
        kCopyPath = 60009,
        kCheckChildren = 60011,
        kRefresh = 60012,
        kAddFavourite = 60013,
        kNewFolder = 60014,
        kRebuild = 60016,
        kJumpToClipboardPath = 60017,
    };
    Text GetMenuDefinition() const override;
    ZT_OBJECT(rg_VarnixMingLingJi_ChuangKouZuJian_MuLuShu, rg_VarnixMuLuShuKuangCaiChanLei)
};

// Whether a folder (its path with symbolic links resolved) may be moved to the trash from the tree or
// with a favourite: not "/", a mount point, the folder of the running program, the folder of its
// settings, the home folder, nor a folder that holds one of those. The reason names which it is; it
// is empty when the folder may go.
Text FolderTrashRefusal(const Text& resolvedPath);
// The same for a path as given: symbolic links are resolved first (into *resolved, when asked); a
// path that does not lead to anything is refused too.
Text FolderTrashRefusalOf(const Text& path, Text* resolved = nullptr);

// The path a typed or pasted text names: the text itself when something is there (a name may begin
// or end with a space), else the text without the blanks around it.
Text PathAsGiven(const Text& text);

// The path with every link, "." and ".." resolved; empty when it leads nowhere.
Text ResolvedPath(const Text& path);

// A name a folder may be given in place: one path component, not "." or "..", no NUL, at most 255
// bytes on disk.
bool IsValidFolderName(const Text& name);

class DirectoryTree {
  public:
    enum Tag : int32_t {
        kPlaceholder = -1,
        kFavouritesRoot = 2,
        kPlace = 3,  // a system folder (under kSystemRoot) or a favourite (under kFavouritesRoot)
        kFolder = 5,
        kComputer = 6,
        kDocuments = 7,
        kSystemRoot = 8,
        kRootVolume = 9,
        kVolume = 10,
        kDesktop = 11,
    };

    // The tree box is the caller's (created or not); the settings store holds the favourites.
    DirectoryTree(rg_VarnixShuXingKuang& box, std::shared_ptr<const FolderSources> sources,
                  rg_VarnixPeiZhiLei& settings);
    DirectoryTree(const DirectoryTree&) = delete;
    DirectoryTree& operator=(const DirectoryTree&) = delete;

    Text treeName = u"目录树";
    int32_t singleCheck = 1;

    // Raised with the selection's cause (1 click, 2 key, 3 right click, 0 program) when the selected
    // folder changes (not while a listing moves its node), and with 0 when a rename changed the
    // selected node's path or 读入 asks for it.
    EventBinding<DirectoryTree&, int32_t> PathSelected;
    EventBinding<DirectoryTree&, const TextArray&> FilesDropped;
    // After the context menu closed (also when none could be shown).
    EventBinding<DirectoryTree&> ContextMenuShown;
    // A click changed a node's check state.
    EventBinding<DirectoryTree&> CheckChanged;
    rg_VarnixMuLuShuKuangCaiChanLei ContextMenu;

    // Clears the tree and builds the roots.
    void BuildRoots();
    // The path of node n (-1: the selected node); folders end in "/"; the roots without a folder
    // give their names; empty for a placeholder or no node.
    Text GetNodePath(int32_t n);
    Text GetSelectedPath() { return GetNodePath(-1); }
    // Replaces node n's children by its folder's visible subfolders.
    void ListFolder(int32_t n);
    // Opens the tree down to the folder and selects it; -1 when it does not exist or is not found
    // (letter case matters below the root).
    int32_t ExpandToPath(const Text& path);
    // ExpandToPath; for a folder reached through a link, the folder where it really is; once more
    // after rebuilding the roots when the folder exists but is not found (made after its parent was
    // listed). The node, or -1: then a folder that exists but cannot be shown (hidden, below one
    // that cannot be read) leaves the tree open where it was with nothing selected, so that no
    // command acts on another folder; a path that leads nowhere leaves the tree as it was.
    int32_t GoToPath(const Text& path);
    // Creates 新文件夹N (the smallest N not taken) in node n's folder (-1: the selected node's) and
    // returns its node, or -1; the new node is selected, and its name opened for editing when asked.
    int32_t CreateNewFolder(int32_t n, bool startEditing = false);
    // Renames node n's folder or favourite; false (nothing changed) otherwise.
    bool RenameNode(int32_t n, const Text& newName);
    // Moves node n's folder to the trash and removes the node; a failure (the folder stays) says why.
    FileResult TrashFolder(int32_t n);
    // Adds a favourite (a unique id) as the last node under 收藏夹, brought into view; returns its id.
    int32_t AddFavourite(const Text& name, const Text& path);
    bool RemoveFavourite(int32_t id);
    const IntToTextMap& FavouritePaths() const { return favouritePaths_; }

    rg_VarnixShuXingKuang& Box() { return box_; }

    // The menu and its commands: items enabled for the selected node, the popup at the cursor, the
    // commands by id, and the keys that run them (Del, F3, F5, F7, Ctrl+C, Ctrl+Shift+C).
    void UpdateMenuStates();
    void ShowContextMenu();
    void RunMenuCommand(int32_t id);
    int32_t OnKeyDown(int32_t key, int32_t modifiers);
    // The twelve node pictures, by tag (done once per tree box).
    void LoadImages();

  private:
    Text FavouriteSection() const { return treeName + u"_收藏夹"; }
    TextArray FavouriteNameKeys() const;
    void AppendFolderNode(const Text& text, int32_t tag, int32_t extra, int32_t level, const Text& path,
                          uint8_t expandState = 0);
    bool IsPlaceholder(int32_t n);
    // The root node whose folder holds d (ending in "/"), and the length of that folder's path.
    int32_t RootNodeOf(const Text& d, size_t& rootLength);
    // A path below its root with a hidden name in it: the tree never lists it.
    bool IsNeverListed(const Text& path);
    int32_t ParentTag(int32_t n);
    int32_t OnExpandQuery(int32_t n);
    int32_t OnEditStarting(int32_t n);
    int32_t OnRowEdited(int32_t n, const Text& oldText, const Text& newText);
    int32_t OnSelectionChanged(int32_t n, int32_t cause);
    bool IsFavourite(int32_t n);
    // Writes a favourite's two keys under a free id and returns the id.
    int32_t StoreFavourite(const Text& name, const Text& path);
    void DeleteSelected();
    void SayTrashFailure(const Text& path, const FileResult& result);
    // Why node n (its path given) takes no command that needs its folder: a root without a folder,
    // or a folder that is gone.
    Text NoFolderHereText(int32_t n, const Text& path, const Text& what);
    void CheckChildren();
    void JumpToClipboardPath();
    void SetClipboard(const Text& text);

    rg_VarnixShuXingKuang& box_;
    std::shared_ptr<const FolderSources> sources_;
    rg_VarnixPeiZhiLei& settings_;
    Text desktop_, documents_;
    std::vector<FolderPlace> volumes_, systemFolders_;
    IntToTextMap favouritePaths_;
    int32_t fillingChildren_ = 0;
    // While set, selection changes are not passed on (a listing in progress, or a node selected
    // only to open the tree where it was).
    int32_t quiet_ = 0;
    EventTargetRef receiver_;
};
