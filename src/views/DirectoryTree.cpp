/*
 * Fills a tree box with the desktop, the documents, the volumes, the system folders and the stored
 * favourites, and lets the user browse, rename, create, check and trash folders there. A row holds
 * a name, a tag and an index or id; GetNodePath works the path out from these when asked, so the
 * lists filled by BuildRoots and the rows must be replaced together. The constructor just binds
 * events and loads images, and there are no rows until BuildRoots has run. Subfolders are listed
 * late: a "+" row stands in for them until OnExpandQuery or ExpandToPath has ListFolder replace
 * it. Selections go out as PathSelected unless quiet_ is set, and keys and menu both end in
 * RunMenuCommand.
 */
#include "views/DirectoryTree.h"

#include <QDateTime>
#include <QDir>
#include <QStandardPaths>
#include <QStorageInfo>
#include <algorithm>
#include <climits>
#include <sys/stat.h>
#include <unistd.h>

#include "base/core/Files.h"
#include "base/core/KeyState.h"
#include "base/core/MessageBox.h"
#include "base/core/NativePath.h"
#include "base/core/PathHelpers.h"
#include "base/core/PlatformHooks.h"
#include "base/ui/Control.h"
#include "controls/ControlHelpers.h"
#include "controls/IconCache.h"
#include "engine/Config.h"
#include "services/FolderWalker.h"
#include "services/MountTable.h"
#include "services/Shell.h"
#include "services/Trash.h"
#include "text/FileNames.h"
#include "text/TextList.h"

namespace {

// The length is passed along, so a NUL within the string does not cut it short.
Text FromQt(const QString& s) {
    return Text(reinterpret_cast<const char16_t*>(s.utf16()), size_t(s.size()));
}

// Gives a cleaned path that ends with a separator, or nothing. The test for an empty path has to
// come first, because QDir takes an empty path for the current directory, which exists.
Text ExistingFolder(const QString& path) {
    if (path.isEmpty() || !QDir(path).exists()) return {};
    return EnsureTrailingBackslash(FromQt(QDir::cleanPath(path)));
}

Text StandardFolder(QStandardPaths::StandardLocation kind) {
    return ExistingFolder(QStandardPaths::writableLocation(kind));
}

// stat follows links, so a link to a folder counts as one. A path that cannot be examined, whether
// missing or barred, counts as no folder.
bool IsFolder(const Text& path) {
    struct stat st {};
    return !path.empty() && ::stat(PathToNative(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The last component of a path (a trailing "/" ignored).
Text LastComponent(const Text& path) {
    // "/a/b/" gives "b". The root is left whole here and comes out as an empty name, since nothing
    // follows its separator.
    const Text p = path.size() > 1 ? RemoveTrailingBackslash(path) : path;
    const size_t slash = p.rfind(u'/');
    return slash == Text::npos ? p : p.substr(slash + 1);
}

// Why a folder may not be named so, or empty: one path component, not "." or "..", no NUL, at
// most 255 bytes on disk.
Text FolderNameRefusal(const Text& name) {
    if (name.empty()) return u"名称不能为空";
    if (name == u"." || name == u"..") return u"名称不能是“.”或“..”";
    if (name.find(u'/') != Text::npos) return u"名称中不能有“/”";
    if (name.find(u'\0') != Text::npos) return u"名称中不能有空字符";
    // The limit counts bytes, not characters: 85 Chinese characters take 255 bytes and pass, 86
    // take 258 and are refused.
    if (PathToNative(name).size() > 255) return u"名称太长：最多 255 个字节（一个汉字占 3 个字节）";
    return {};
}

// The separator stays at the end, so that a name can be appended directly: "/a/b/" gives "/a/".
// Text without a separator has no parent and gives an empty result.
Text ParentFolder(const Text& path) {
    const Text p = RemoveTrailingBackslash(path);
    const size_t slash = p.rfind(u'/');
    return slash == Text::npos ? Text() : p.substr(0, slash + 1);
}

}  // namespace

// ---- folder sources ------------------------------------------------------------------------------

Text SystemFolderSources::Desktop() const {
    return StandardFolder(QStandardPaths::DesktopLocation);
}

Text SystemFolderSources::Documents() const {
    return StandardFolder(QStandardPaths::DocumentsLocation);
}

std::vector<FolderPlace> SystemFolderSources::Volumes() const {
    // The root volume comes first whatever the system reports. The loop skips it with isRoot, so
    // it is not listed twice.
    std::vector<FolderPlace> places{{u"/", u"/"}};
    for (const QStorageInfo& v : QStorageInfo::mountedVolumes()) {
        // Volumes on block devices only: pseudo file systems have no device node.
        if (!v.isValid() || !v.isReady() || !v.device().startsWith("/dev/") || v.isRoot()) continue;
        const Text path = ExistingFolder(v.rootPath());
        if (path.empty()) continue;
        // A volume without a label is shown by its mount path, less the trailing separator.
        const Text name = v.name().isEmpty() ? RemoveTrailingBackslash(path) : FromQt(v.name());
        places.push_back({name, path});
    }
    return places;
}

// Folders that do not exist are left out, so a place's index is its position in the result and not
// in the table. Without a 音乐 folder, 视频 is at 5 instead of 6. The tree's rows keep the index in
// the result.
std::vector<FolderPlace> SystemFolderSources::SystemFolders() const {
    const struct {
        const char16_t* name;
        QStandardPaths::StandardLocation kind;
    } kinds[] = {
        {u"主文件夹", QStandardPaths::HomeLocation},     {u"桌面", QStandardPaths::DesktopLocation},
        {u"文档", QStandardPaths::DocumentsLocation},    {u"下载", QStandardPaths::DownloadLocation},
        {u"图片", QStandardPaths::PicturesLocation},     {u"音乐", QStandardPaths::MusicLocation},
        {u"视频", QStandardPaths::MoviesLocation},
    };
    std::vector<FolderPlace> places;
    for (const auto& k : kinds) {
        const Text path = StandardFolder(k.kind);
        if (!path.empty()) places.push_back({k.name, path});
    }
    return places;
}

// Follows the links in the path and removes "." and "..". The result has no trailing separator
// except for "/" itself, unlike the paths of the tree's rows. A path that does not exist gives an
// empty result, which callers test for.
Text ResolvedPath(const Text& path) {
    char resolved[PATH_MAX];
    return ::realpath(PathToNative(path).c_str(), resolved) ? PathFromNative(resolved) : Text();
}

// Follows the rules by which OnRowEdited refuses a name, so a caller can test a name beforehand
// and get the same answer.
bool IsValidFolderName(const Text& name) {
    return FolderNameRefusal(name).empty();
}

// ---- the tree ------------------------------------------------------------------------------------

DirectoryTree::DirectoryTree(rg_VarnixShuXingKuang& box, std::shared_ptr<const FolderSources> sources,
                             rg_VarnixPeiZhiLei& settings)
    : box_(box), sources_(std::move(sources)), settings_(settings) {
    box_.TreeLines = 1;
    box_.EditOnClick = 1;
    box_.HoverUnderline = 1;
    box_.FontSize = 12;
    box_.FontName = u"微软雅黑";
    box_.SetNoColours(true);
    // Folder names are edited as they are on disk, line breaks and all, and shown as messages show
    // them; so are the rows, so that folders whose names look alike read apart. The nodes keep the
    // names themselves: paths are built from them.
    box_.EditField.EditSetHoldsName(true);
    box_.RowTextEventOn = 1;
    box_.RowText.Bind(receiver_, [this](rg_VarnixShuXingKuang&, int32_t n, Text& text) {
        text = TreeRowDisplayText(ShownName(box_.GetNodeText(n)), 0);
        return 0;
    });
    box_.ExpandQuery.Bind(receiver_, [this](rg_VarnixShuXingKuang&, int32_t n) { return OnExpandQuery(n); });
    box_.EditStarting.Bind(receiver_, [this](rg_VarnixShuXingKuang&, int32_t n, Text&) { return OnEditStarting(n); });
    box_.RowEdited.Bind(receiver_, [this](rg_VarnixShuXingKuang&, int32_t n, const Text& o, const Text& t) {
        return OnRowEdited(n, o, t);
    });
    box_.SelectionChanged.Bind(receiver_, [this](TreeBoxData&, int32_t n, int32_t cause, int32_t) {
        return OnSelectionChanged(n, cause);
    });
    box_.KeyDown.Bind(receiver_, [this](rg_VarnixShuXingKuang&, int32_t key, int32_t mods) {
        return OnKeyDown(key, mods);
    });
    box_.FilesDropped.Bind(receiver_, [this](rg_VarnixShuXingKuang&, const TextArray& paths) {
        FilesDropped.Fire(*this, paths);
        return 0;
    });
    box_.RightClicked.Bind(receiver_, [this](rg_VarnixShuXingKuang&) {
        ShowContextMenu();
        return 0;
    });
    // The popup's chosen item arrives as the tree box's menu command.
    box_.MenuCommand.Bind(receiver_, [this](Control&, int32_t id) {
        RunMenuCommand(id);
        return 0;
    });
    box_.CheckChanged.Bind(receiver_, [this](rg_VarnixShuXingKuang&, int32_t) {
        CheckChanged.Fire(*this);
        return 0;
    });
    LoadImages();
}

void DirectoryTree::LoadImages() {
    // A second run would append the images again after the first set.
    if (!box_.Images.empty()) return;
    // By index, which is the tag of the nodes that show it (4 is a selected folder).
    static constexpr struct {
        int32_t resource, width, height;
    } kImages[] = {{533, 24, 24}, {534, 24, 24}, {535, 24, 22}, {536, 24, 24}, {537, 24, 24}, {532, 24, 24},
                   {538, 24, 24}, {539, 24, 20}, {540, 24, 24}, {541, 22, 24}, {542, 22, 24}, {543, 24, 24}};
    // The former setting is put back at the end rather than 1, so a caller that had drawing turned
    // off keeps it off.
    const int32_t redraw = box_.RedrawEnabled;
    box_.RedrawEnabled = 0;
    for (const auto& image : kImages)
        box_.AddImage(RenderSvgResourceIcon(image.resource, image.width, image.height, false), true);
    box_.RedrawEnabled = redraw;
}

// Appends a folder's row and, if the folder has subfolders, a "+" row one level deeper. That row
// makes the folder expandable without listing it yet. With an empty path no disk is touched and
// the row stays without children, which is how a missing folder is shown.
void DirectoryTree::AppendFolderNode(const Text& text, int32_t tag, int32_t extra, int32_t level,
                                     const Text& path, uint8_t expandState) {
    box_.AppendNode(text, tag, extra, expandState, level);
    if (!path.empty() && HasSubfolders(path)) box_.AppendNode(u"+", kPlaceholder, 0, 0, level + 1);
}

// Returns the keys of the favourites' section that hold names, such as "1700000000名称". They are
// collected into a list of their own, so BuildRoots can read and write settings while it goes
// through them. A missing section gives an empty list.
TextArray DirectoryTree::FavouriteNameKeys() const {
    TextArray keys;
    const auto it = settings_.sectionIndex.find(FavouriteSection());
    if (it == settings_.sectionIndex.end()) return keys;
    if (const TextToTextMap* map = settings_.MapAt(it->second)) {
        for (const auto& [key, value] : *map)
            if (key.find(u"名称") != Text::npos) keys.push_back(key);
    }
    return keys;
}

// Starts the tree afresh: the folder sources are asked again, the rows are cleared and what was
// expanded or selected is lost. Row numbers taken before this call no longer hold, so a caller
// that wants to return to a folder keeps its path (see GoToPath and the rebuild command).
void DirectoryTree::BuildRoots() {
    box_.RedrawEnabled = 0;
    box_.ClearNodes();
    desktop_ = sources_->Desktop();
    documents_ = sources_->Documents();
    volumes_ = sources_->Volumes();
    systemFolders_ = sources_->SystemFolders();

    // Rows form one flat list in which children follow their parent, one level deeper. The order
    // of the appends is therefore the shape of the tree, and RootNodeOf relies on these two rows
    // coming before the volumes.
    AppendFolderNode(u"桌面", kDesktop, 0, 0, desktop_);
    AppendFolderNode(u"我的文档", kDocuments, 0, 0, documents_);
    box_.AppendNode(u"我的电脑", kComputer, 0, 2, 0);
    // The row keeps the volume's index in volumes_, from which GetNodePath reads its path. The
    // volume at "/" gets a tag of its own.
    for (size_t i = 0; i < volumes_.size(); ++i)
        AppendFolderNode(volumes_[i].name, volumes_[i].path == u"/" ? kRootVolume : kVolume, int32_t(i), 1,
                         volumes_[i].path);
    box_.AppendNode(u"系统夹", kSystemRoot, 0, 0, 0);
    for (size_t i = 0; i < systemFolders_.size(); ++i)
        AppendFolderNode(systemFolders_[i].name, kPlace, int32_t(i), 1, systemFolders_[i].path);

    box_.AppendNode(u"收藏夹", kFavouritesRoot, 0, 0, 0);
    // ReadText and WriteText are given just a key, so the section they work on has to be chosen
    // first.
    settings_.currentSection = FavouriteSection();
    favouritePaths_.clear();
    TextArray keys = FavouriteNameKeys();
    // An empty list of favourites gets the program's folder. This also happens when
    // RemoveFavourite takes away the last one, as it builds the roots again.
    if (keys.empty()) {
        StoreFavourite(u"本软件所在目录", EnsureTrailingBackslash(ProgramFolder()));
        keys = FavouriteNameKeys();
    }
    for (const Text& key : keys) {
        // The number before 名称 ties a favourite's two settings together: "1700000000名称" gives the
        // id 1700000000, whose path is under "1700000000路径".
        const int32_t id = TextToInt(TextView(key).substr(0, key.find(u"名称")));
        const Text name = settings_.ReadText(key);
        Text path = settings_.ReadText(IntToText(id) + u"路径");
        // Paths of subfolders are built on the favourite's path, so it ends with a separator.
        if (!path.empty()) path = EnsureTrailingBackslash(path);
        favouritePaths_[id] = path;
        // A favourite whose folder is gone keeps its row, so that it can still be renamed or
        // removed, but cannot be expanded.
        AppendFolderNode(name, kPlace, id, 1, IsFolder(path) ? path : Text());
    }
    box_.RedrawEnabled = 1;
    box_.Redraw(-1);
}

// Writes a favourite's name and path to the settings and returns its id, which is the current time
// in seconds or the next number with neither key in use. The tree is not touched: AddFavourite or
// BuildRoots shows the new entry.
int32_t DirectoryTree::StoreFavourite(const Text& name, const Text& path) {
    settings_.currentSection = FavouriteSection();
    int32_t id = int32_t(QDateTime::currentSecsSinceEpoch());
    // Ids are unique: two favourites added within one second get consecutive ids.
    while (!settings_.ReadText(IntToText(id) + u"名称").empty() || !settings_.ReadText(IntToText(id) + u"路径").empty())
        ++id;
    settings_.WriteText(IntToText(id) + u"名称", name);
    settings_.WriteText(IntToText(id) + u"路径", EnsureTrailingBackslash(path));
    return id;
}

// Stores the favourite and inserts its row into the tree as it stands, so that expanded folders
// stay expanded, which BuildRoots would not allow. The id is returned even if no row could be
// added.
int32_t DirectoryTree::AddFavourite(const Text& name, const Text& path) {
    const int32_t id = StoreFavourite(name, path);
    const Text stored = EnsureTrailingBackslash(path);
    favouritePaths_[id] = stored;
    // Without a root to put it under, the favourite is stored all the same and appears when
    // BuildRoots next runs.
    const int32_t root = box_.FindTag2Root();
    if (root < 0) return id;
    const int32_t node = box_.InsertNode(root, name, kPlace, -1, id, 0, nullptr, true);
    // Here the "+" row is added without looking for subfolders. If there are none, the first
    // expansion replaces it with an empty list.
    if (node >= 0 && IsFolder(stored)) box_.InsertNode(node, u"+", kPlaceholder, -1, 0, 0, nullptr, true);
    if (node >= 0) box_.EnsureNodeVisible(node);
    box_.Redraw(-1);
    return id;
}

// The result tells whether the name was there to delete. The path is deleted in either case, so no
// half of an entry is left behind, and the tree is built again only if there was a name.
bool DirectoryTree::RemoveFavourite(int32_t id) {
    const Text section = FavouriteSection();
    const bool removed = settings_.DeleteValue(section, IntToText(id) + u"名称") == 0;
    settings_.DeleteValue(section, IntToText(id) + u"路径");
    if (removed) BuildRoots();
    return removed;
}

// Callers ask about the row after a folder, which may lie past the end of the list, so the range
// is checked here before the row is read.
bool DirectoryTree::IsPlaceholder(int32_t n) {
    return n >= 0 && n < box_.NodeCount && box_.GetNodeTag(n) == kPlaceholder && box_.GetNodeText(n) == u"+";
}

// A row at the top has no parent whose tag could be read; -2 is returned for it.
int32_t DirectoryTree::ParentTag(int32_t n) {
    const int32_t parent = box_.GetParentNode(n);
    return parent < 0 ? -2 : box_.GetNodeTag(parent);
}

// Works out a row's path, with -1 meaning the selected row. A folder's path is its parent's path
// plus its own name, up to a root: "/", "home" and "u" give "/home/u/". Renaming a row therefore
// changes the paths of the rows below it. Folder paths end with "/"; a "+" row, an unknown index
// or a row outside the list gives an empty path.
Text DirectoryTree::GetNodePath(int32_t n) {
    if (n == -1) n = box_.GetSelectedNode();
    if (n < 0 || n >= box_.NodeCount) return {};
    switch (box_.GetNodeTag(n)) {
        case kDesktop: return desktop_;
        case kDocuments: return documents_;
        // These three roots stand for no folder and give their caption. It does not end with "/",
        // and by that ListFolder and the folder case below tell it from a path.
        case kComputer: return u"我的电脑";
        case kSystemRoot: return u"系统夹";
        case kFavouritesRoot: return u"收藏夹";
        case kRootVolume:
        case kVolume: {
            const size_t i = size_t(box_.GetNodeExtra(n));
            return i < volumes_.size() ? volumes_[i].path : Text();
        }
        case kPlace: {
            // One tag serves both favourites and system folders, and the number means something
            // else in each: an id under the favourites, an index into systemFolders_ elsewhere.
            // The parent row decides.
            const int32_t extra = box_.GetNodeExtra(n);
            if (ParentTag(n) == kFavouritesRoot) {
                const auto it = favouritePaths_.find(extra);
                return it == favouritePaths_.end() ? Text() : it->second;
            }
            // A negative number becomes a very large one in the conversion, so this one comparison
            // covers both ends of the range.
            return size_t(extra) < systemFolders_.size() ? systemFolders_[size_t(extra)].path : Text();
        }
        case kFolder: {
            const int32_t parent = box_.GetParentNode(n);
            const Text base = parent < 0 ? Text() : GetNodePath(parent);
            if (base.empty() || base.back() != u'/') return {};
            return base + box_.GetNodeText(n) + u"/";
        }
        default: return {};
    }
}

// Reads the subfolders of row n from disk and puts them in place of the rows below it. A row
// without a folder, or whose folder is gone, is left as it was. Row n keeps its number, while the
// rows after its children may move, so callers must look those up again.
void DirectoryTree::ListFolder(int32_t n) {
    const Text path = GetNodePath(n);
    if (path.empty() || path.back() != u'/' || !PathExists(path)) return;
    box_.RedrawEnabled = 0;
    rg_VarnixWenBenShuZuLei entries;
    ListFolderEntries(path, u"*", entries, true, false);
    const int32_t level = box_.GetNodeLevel(n);
    // The new rows are gathered here and handed over in one call. The count includes the "+" rows:
    // three subfolders, one of which has subfolders of its own, make four.
    ByteBuffer buffer;
    int32_t count = 0;
    const SubfolderTest subfolders(path);
    for (int32_t i = 0; i < entries.ItemCount(); ++i) {
        const Text name = LastComponent(entries.GetItem(i));
        box_.EncodeNode(buffer, name, kFolder, 4, level + 1);
        ++count;
        if (subfolders.HasSubfolders(name)) {
            box_.EncodeNode(buffer, u"+", kPlaceholder, -1, level + 2);
            ++count;
        }
    }
    // The selection stays on its folder: after the listed nodes it moves with them; inside them (the
    // folder was listed again) it is looked up again by its path. No selection event is passed on:
    // the selected folder has not changed, and meanwhile the index the tree box names may hold
    // another node.
    const int32_t selected = box_.GetSelectedNode();
    // Climbs from the selected row towards the root to see whether it lies below n. A row's parent
    // comes before it in the list, so the climb can stop once it is above n. If n itself is
    // selected, inside stays false and the selection needs no correction.
    bool inside = false;
    for (int32_t up = selected > n ? box_.GetParentNode(selected) : -1; up >= n; up = box_.GetParentNode(up))
        inside = inside || up == n;
    // The path has to be taken before the rows are replaced, because it is built from the very
    // rows that go.
    const Text selectedPath = inside ? GetNodePath(selected) : Text();
    const int32_t before = box_.NodeCount;
    // This is a counter and not a flag, because ExpandToPath below may call ListFolder again: the
    // inner call must not end the silence of the outer one.
    ++quiet_;
    box_.ReplaceNodes(n, 2, buffer, count);
    // Below n the old row number means nothing any more, so the selection is cleared first. After
    // n it shifts by the change in the number of rows: with 50 rows before and 53 now, row 20
    // becomes 23.
    if (inside)
        box_.SelectNode(-1);
    else if (selected > n)
        box_.SelectNode(selected + box_.NodeCount - before);
    box_.RedrawEnabled = 1;
    box_.Redraw(-1);
    // The new rows start out unlisted, so the way to the selected folder is listed again. If that
    // folder is gone, nothing stays selected.
    if (inside && IsFolder(selectedPath)) ExpandToPath(selectedPath);
    --quiet_;
}

// Lists a folder when it is first expanded, recognised by the "+" row directly after it. Once
// listed, its rows are kept and expanding it again does not read the disk; a refresh does that
// through ListFolder.
int32_t DirectoryTree::OnExpandQuery(int32_t n) {
    if (int8_t(box_.GetNodeExpandState(n)) <= 1 && IsPlaceholder(n + 1)) {
        // Until this is cleared, OnSelectionChanged passes no PathSelected on.
        fillingChildren_ = 1;
        ListFolder(n);
        fillingChildren_ = 0;
    }
    return 0;
}

int32_t DirectoryTree::RootNodeOf(const Text& d, size_t& rootLength) {
    // The fixed folder whose path is the longest prefix of d on a component boundary (every root
    // path ends with "/"); the desktop and documents folders win over the volumes.
    int32_t root = -1;
    rootLength = 0;
    // Takes a root if its path begins d and is longer than the best so far; a preferred root also
    // wins at equal length. For "/mnt/data/x/" the root "/" matches with 1 character and
    // "/mnt/data/" with 10, so the second is taken and rootLength is 10. An empty path would match
    // everything and is passed over.
    const auto consider = [&](int32_t node, const Text& rootPath, bool preferred) {
        if (rootPath.empty() || d.compare(0, rootPath.size(), rootPath) != 0) return;
        if (preferred ? rootPath.size() < rootLength : rootPath.size() <= rootLength) return;
        root = node;
        rootLength = rootPath.size();
    };
    // Set once the desktop or documents folder has matched; from then on volumes are not
    // considered, not even one with a longer path. This works in one pass because BuildRoots puts
    // those two rows before the volumes. Favourites and system folders are not looked at.
    bool special = false;
    for (int32_t n = 0; n < box_.NodeCount; ++n) {
        const int32_t tag = box_.GetNodeTag(n);
        if ((tag == kDesktop || tag == kDocuments) && box_.GetNodeLevel(n) == 0) {
            const size_t old = rootLength;
            consider(n, GetNodePath(n), true);
            special = special || rootLength != old;
        } else if ((tag == kRootVolume || tag == kVolume) && !special) {
            consider(n, GetNodePath(n), false);
        }
    }
    return root;
}

// Walks down from the best root to the folder, listing what is not yet listed, then selects it and
// returns its row, or -1 if a name on the way has no row. Folders listed before a failure stay
// listed and the selection stays as it was. Unless quiet_ is set, the selection is passed on as
// PathSelected.
int32_t DirectoryTree::ExpandToPath(const Text& path) {
    Text d = PathAsGiven(path);
    if (d.empty() || !PathExists(d)) return -1;
    // Root paths end with a separator, so without one here a root's own folder would not match it:
    // "/home" does not begin with "/home/".
    d = EnsureTrailingBackslash(d);
    size_t rootLength = 0;
    const int32_t root = RootNodeOf(d, rootLength);
    if (root < 0) return -1;
    // Each name as it is: one may begin or end with a space.
    const TextList parts = TextSplit(TextView(d).substr(rootLength), u"/", false, true);
    int32_t node = root;
    for (const Text& part : parts) {
        // Rows that are already listed are used as they are, so a folder made since then is not
        // found; GoToPath builds the roots again for that case. Listing changes rows after node,
        // so its own number still holds.
        if (IsPlaceholder(node + 1)) ListFolder(node);
        const int32_t level = box_.GetNodeLevel(node) + 1;
        int32_t child = node + 1;
        // If the next row is not exactly one level deeper, this folder has no children in the
        // tree.
        if (child >= box_.NodeCount || box_.GetNodeLevel(child) != level) return -1;
        while (child >= 0 && box_.GetNodeText(child) != part) child = box_.GetNextSibling(child);
        if (child < 0) return -1;
        node = child;
    }
    box_.SelectNode(node);
    if (QWidget* w = box_.VisibleCanvas.Window()) w->setFocus();
    return node;
}

// Tries the ways to a folder from the cheapest to the dearest: the path as given, the path with
// its links resolved, then both again on a tree built anew. A path that does not exist returns -1
// and leaves the selection alone; one that exists but cannot be shown returns -1 with nothing
// selected.
int32_t DirectoryTree::GoToPath(const Text& path) {
    if (const int32_t found = ExpandToPath(path); found != -1) return found;
    const Text given = PathAsGiven(path);
    if (given.empty() || !PathExists(given)) return -1;
    // Links to folders are not listed: a path through one opens the tree where the folder really is.
    const Text real = ResolvedPath(given);
    if (!real.empty() && real != given)
        if (const int32_t found = ExpandToPath(real); found != -1) return found;
    // A folder made after its parent was listed is found once the roots are built again. A hidden
    // one never is: for it the tree stays as it is.
    if (!IsNeverListed(real.empty() ? given : real)) {
        // Taken before BuildRoots, which clears the row it is read from.
        const Text shown = GetSelectedPath();
        BuildRoots();
        int32_t found = ExpandToPath(given);
        if (found == -1 && !real.empty()) found = ExpandToPath(real);
        if (found != -1) return found;
        // Opened again where it was, without passing that selection on: it is not the folder asked for.
        ++quiet_;
        if (!shown.empty()) ExpandToPath(shown);
        --quiet_;
    }
    // Nothing stays selected, so that no command acts on another folder than the one asked for.
    ++quiet_;
    box_.SelectNode(-1);
    --quiet_;
    box_.Redraw(-1);
    return -1;
}

// Tells whether a name below the root begins with a dot: with the root "/", "/home/u/.config/app"
// does. Dots in the root's own path do not count, since the root has a row anyway. A path under no
// root gives false, and GoToPath then still tries a new tree.
bool DirectoryTree::IsNeverListed(const Text& path) {
    const Text d = EnsureTrailingBackslash(path);
    size_t rootLength = 0;
    if (RootNodeOf(d, rootLength) < 0) return false;
    for (const Text& part : TextSplit(TextView(d).substr(rootLength), u"/", false, true))
        if (!part.empty() && part[0] == u'.') return true;
    return false;
}

// Makes a folder in row n's folder (-1 means the selected row) under the first free name 新文件夹1,
// 新文件夹2 and so on, and returns its row, or -1 if it could not be made or found. With startEditing
// its name is opened for editing at once.
int32_t DirectoryTree::CreateNewFolder(int32_t n, bool startEditing) {
    if (n == -1) n = box_.GetSelectedNode();
    const Text folder = GetNodePath(n);
    if (!IsFolder(folder)) {
        // With nothing selected there is nothing to say: the caller tells what is missing.
        if (n >= 0)
            box_.ControlMessageBox(NoFolderHereText(n, folder, u"不能在其中新建文件夹"),
                                   MB_OK | MB_ICONWARNING, u"信息:");
        return -1;
    }
    for (int32_t i = 1; i < 100000; ++i) {
        const Text name = u"新文件夹" + IntToText(i);
        if (PathExists(folder + name)) continue;
        if (::mkdir(PathToNative(folder + name).c_str(), 0777) != 0) {
            // The name may have been taken between the test above and mkdir, in which case the
            // next number is tried. Other errors would meet the following names as well, so they
            // end the attempt.
            if (errno == EEXIST) continue;
            ShowMessageBox(u"创建文件夹失败：" + ShownName(folder + name), MB_OK, u"信息:");
            return -1;
        }
        ListFolder(n);
        // The new row is looked up by path, and RootNodeOf knows just the desktop, the documents
        // and the volumes. For a folder made below a favourite, the row selected here is therefore
        // the one under one of those roots, not the one below n.
        const int32_t made = ExpandToPath(folder + name);
        if (made >= 0 && startEditing) box_.BeginEditNode(made, -1);
        return made;
    }
    return -1;
}

// Goes through the same checks and the same move as an edit in the tree, whose handler returns 0
// when the name was taken on. An unchanged or empty name gives false. For a favourite the row's
// text is set here alone; for a folder OnRowEdited has set it already.
bool DirectoryTree::RenameNode(int32_t n, const Text& newName) {
    if (n < 0 || n >= box_.NodeCount) return false;
    const Text oldText = box_.GetNodeText(n);
    if (OnRowEdited(n, oldText, newName) != 0) return false;
    box_.SetNodeText(n, newName);
    return true;
}

// Returning 0 lets the edit begin and 1 refuses it. The rows let through are those OnRowEdited can
// rename: folders and favourites.
int32_t DirectoryTree::OnEditStarting(int32_t n) {
    const int32_t tag = box_.GetNodeTag(n);
    if (tag == kFolder) return 0;
    if (tag == kPlace && ParentTag(n) == kFavouritesRoot) return 0;
    return 1;  // roots, volumes (labels are not renamed here), system folders, placeholders
}

// Returns 0 if the new name holds and 1 if the row is to keep its old one. A folder is renamed on
// disk, whereas a favourite just changes its name in the settings and the folder it points to is
// left alone.
int32_t DirectoryTree::OnRowEdited(int32_t n, const Text& oldText, const Text& newText) {
    // An edit left empty or as it was changes nothing and needs no word.
    if (newText.empty() || newText == oldText) return 1;
    const int32_t tag = box_.GetNodeTag(n);
    if (tag == kPlace && ParentTag(n) == kFavouritesRoot) {
        settings_.currentSection = FavouriteSection();
        return settings_.WriteText(IntToText(box_.GetNodeExtra(n)) + u"名称", newText) ? 0 : 1;
    }
    if (tag != kFolder) return 1;
    // The edited node's folder, not the selected one's.
    const Text existing = RemoveTrailingBackslash(GetNodePath(n));
    if (existing.empty()) return 1;
    Text refusal = FolderNameRefusal(newText);
    if (refusal.empty()) {
        // The name has been checked by now, so it is one component and the folder stays under the
        // same parent: "/x/old" with "new" becomes "/x/new".
        const Text target = ParentFolder(existing) + newText;
        const FileResult moved = MoveFileNoReplace(existing, target);
        if (!moved) refusal = moved.error == EEXIST ? u"这里已有名为“" + ShownName(newText) + u"”的文件或文件夹"
                                                    : moved.message;
    }
    if (!refusal.empty()) {
        // Said after the edit has closed: the node keeps its name.
        box_.ControlMessageBox(u"重命名失败，文件夹仍是原来的名称：" + ShownName(existing) + u"\r\n" + refusal,
                               MB_OK | MB_ICONWARNING, u"信息:");
        return 1;
    }
    // The node takes its new name now, so that the selected path (the node's or one below it)
    // follows the rename for whoever shows it.
    box_.SetNodeText(n, newText);
    // Renaming leaves the selected row where it is, so the changed path is announced here, and
    // just once: if the selected row is n or lies below it, the climb meets n.
    for (int32_t up = box_.GetSelectedNode(); up >= 0; up = box_.GetParentNode(up)) {
        if (up != n) continue;
        PathSelected.Fire(*this, 0);
        break;
    }
    return 0;
}

// Moves a folder to the trash without asking or showing anything; the caller does both and gets
// the reason for a failure in the result. Favourites and volumes are refused by their tag. After a
// success the parent is listed again, so n no longer names the folder.
FileResult DirectoryTree::TrashFolder(int32_t n) {
    if (n == -1) n = box_.GetSelectedNode();
    if (n < 0 || n >= box_.NodeCount || box_.GetNodeTag(n) != kFolder)
        return FileResult::Failure(EINVAL, u"这一项不是文件夹");
    const Text path = RemoveTrailingBackslash(GetNodePath(n));
    if (!IsFolder(path)) return FileResult::Failure(ENOENT, u"文件夹不存在");
    // The path is checked at the time of the move, even though DeleteSelected checked it before
    // its question: things may have changed while the question was open.
    if (const Text refusal = FolderTrashRefusalOf(path); !refusal.empty())
        return FileResult::Failure(EPERM, u"不能删除" + refusal);
    if (FileResult moved = MoveToTrash(path); !moved) return moved;
    const int32_t parent = box_.GetParentNode(n);
    if (parent >= 0) ListFolder(parent);
    return FileResult::Success();
}

// Passes a selection on as PathSelected, except when nothing is selected or quiet_ is set.
int32_t DirectoryTree::OnSelectionChanged(int32_t n, int32_t cause) {
    if (n == -1 || quiet_) return 0;
    // With singleCheck the check mark follows the selection as long as at most one row is checked.
    // Two or more checked rows are left as they are, so that moving the selection does not undo
    // them. A cause of 3 does not touch the marks.
    if (singleCheck && cause != 3) {
        IntArray checked;
        box_.ListCheckedNodes(checked, nullptr, nullptr, nullptr);
        if (checked.size() == 1) box_.SetNodeCheckState(checked[0], 0, false, nullptr, true);
        if (checked.size() <= 1) box_.SetNodeCheckState(n, 1, false);
    }
    // A right click selects the node its menu acts on; whoever shows the selected path shows that
    // one too, so that what a command acts on is never other than what is shown.
    if (!fillingChildren_) PathSelected.Fire(*this, cause);
    return 0;
}

// Turns the keys shown in the menu into its commands: 0x2E is Del, 0x72 F3, 0x74 F5 and 0x76 F7.
// Ctrl+C copies the path, Ctrl+Shift+C the name. F2 is not handled here, and without a selected
// row no key does anything.
int32_t DirectoryTree::OnKeyDown(int32_t key, int32_t modifiers) {
    const int32_t selected = box_.GetSelectedNode();
    if (selected < 0 || selected >= box_.NodeCount) return 0;
    using M = rg_VarnixMuLuShuKuangCaiChanLei;
    const bool ctrl = modifiers & kModifierCtrl, shift = modifiers & kModifierShift;
    int32_t id = 0;
    switch (key) {
        case 0x2E: id = M::kDelete; break;
        case 0x72: id = M::kOpen; break;
        case 0x74: id = M::kReadIn; break;
        case 0x76: id = M::kAddFavourite; break;
        case 'C':
            if (ctrl) id = shift ? M::kCopyName : M::kCopyPath;
            break;
        default: break;
    }
    if (id == 0) return 0;
    // The items' states date from the last time they were set, perhaps for another row, so they
    // are brought up to date before one is asked whether it is enabled.
    UpdateMenuStates();
    if (ContextMenu.MenuIsItemEnabled(id)) RunMenuCommand(id);
    return 0;
}

// ---- the menu ------------------------------------------------------------------------------------

Text rg_VarnixMuLuShuKuangCaiChanLei::GetMenuDefinition() const {
    // Writes the menu as text with one field to a line: a leading "1", then eleven lines for each
    // item. 读入 gives its level 1, its caption twice, its id, an empty line, "F5" and five zeros.
    // The fields are told apart by position alone, so a line added, dropped or containing a line
    // break would shift those after it.
    static constexpr struct {
        int32_t level;
        const char16_t* caption;
        int32_t id;
        const char16_t* key;
        bool ctrl, shift;
    } kItems[] = {
        {0, u"顶级菜单", 60000, u"", false, false},  {1, u"读入", kReadIn, u"F5", false, false},
        {1, u"打开", kOpen, u"F3", false, false},      {1, u"", 0, u"", false, false},
        {1, u"重命名", kRename, u"F2", false, false},  {1, u"删除", kDelete, u"Del", false, false},
        {1, u"新建", kNewFolder, u"", false, false},   {1, u"", 0, u"", false, false},
        {1, u"复制名称", kCopyName, u"C", true, true}, {1, u"复制路径", kCopyPath, u"C", true, false},
        {1, u"跳转剪贴板路径", kJumpToClipboardPath, u"", false, false},
        {1, u"", 0, u"", false, false},
        {1, u"批量选中", kCheckChildren, u"", false, false},
        {1, u"刷新子目录", kRefresh, u"", false, false},
        {1, u"加入收藏夹", kAddFavourite, u"F7", false, false},
        {1, u"", 0, u"", false, false},
        {1, u"重建目录树", kRebuild, u"", false, false},
    };
    // Appended field by field: a chain of temporaries here makes GCC 12 at -O3 warn falsely.
    Text out = u"1";
    const auto line = [&out](TextView field) {
        out += u'\n';
        out += field;
    };
    for (const auto& item : kItems) {
        // An empty caption marks a separator; its id is 0 and the ninth field is "1".
        const bool separator = item.caption[0] == 0;
        line(IntToText(item.level));
        line(item.caption);
        line(item.caption);
        line(IntToText(item.id));
        line(u"");
        line(item.key);
        line(item.ctrl ? u"1" : u"0");
        line(item.shift ? u"1" : u"0");
        line(separator ? u"1" : u"0");
        line(u"0");
        line(u"0");
    }
    return out;
}

bool DirectoryTree::IsFavourite(int32_t n) {
    return n >= 0 && n < box_.NodeCount && box_.GetNodeTag(n) == kPlace && ParentTag(n) == kFavouritesRoot;
}

// Enables the items that suit the selected row, and has to run before the menu opens or a key is
// acted on. With nothing selected the tag is -1, which leaves open, new folder, copy path and
// refresh enabled; opening, creating and refreshing check for a folder or a row themselves.
void DirectoryTree::UpdateMenuStates() {
    using M = rg_VarnixMuLuShuKuangCaiChanLei;
    const int32_t selected = box_.GetSelectedNode();
    const int32_t tag = selected >= 0 && selected < box_.NodeCount ? box_.GetNodeTag(selected) : -1;
    const bool rootWithoutFolder = tag == kFavouritesRoot || tag == kComputer || tag == kSystemRoot;
    const bool folder = tag == 4 || tag == kFolder;
    const bool favourite = IsFavourite(selected);
    for (const int32_t id : {M::kOpen, M::kNewFolder, M::kCopyPath, M::kRefresh})
        ContextMenu.MenuSetItemEnabled(id, !rootWithoutFolder);
    // A volume is never trashed; 删除 says why rather than doing nothing.
    ContextMenu.MenuSetItemEnabled(M::kDelete, folder || favourite || tag == kVolume || tag == kRootVolume);
    ContextMenu.MenuSetItemEnabled(M::kRename, folder || favourite);  // volume labels are not renamed here
    ContextMenu.MenuSetItemEnabled(M::kAddFavourite, folder);
}

// The popup does not return the choice; it arrives later through MenuCommand. Without a window
// there is no popup, but ContextMenuShown is still fired.
void DirectoryTree::ShowContextMenu() {
    UpdateMenuStates();
    if (box_.HasWindow()) {
        const ScreenPoint at = CursorScreenPosition();
        ContextMenu.MenuPopup(box_, at.x + 3, at.y + 3);
    }
    ContextMenuShown.Fire(*this);
}

// Without platform hooks, or without a clipboard among them, the text is dropped silently.
void DirectoryTree::SetClipboard(const Text& text) {
    const auto hooks = CurrentPlatformHooks();
    if (hooks && hooks->setClipboardText) hooks->setClipboardText(text);
}

void DirectoryTree::RunMenuCommand(int32_t id) {
    using M = rg_VarnixMuLuShuKuangCaiChanLei;
    const int32_t selected = box_.GetSelectedNode();
    switch (id) {
        // Sends the selected path out once more although the selection has not changed, so that a
        // listener can read the folder again.
        case M::kReadIn: PathSelected.Fire(*this, 0); break;
        case M::kOpen: {
            // Only a folder that exists is handed to the desktop; never a file, never through a shell.
            const Text path = GetSelectedPath();
            if (IsFolder(path)) OpenInShell(path);
            break;
        }
        case M::kRename:
            if (selected >= 0) box_.BeginEditNode(selected, -1);
            break;
        case M::kDelete: DeleteSelected(); break;
        case M::kCopyName:
            // This is the name kept in the row, as on disk, and not the form in which the row is
            // drawn.
            if (selected >= 0) SetClipboard(box_.GetNodeText(selected));
            break;
        case M::kCopyPath: SetClipboard(GetSelectedPath()); break;
        case M::kCheckChildren: CheckChildren(); break;
        case M::kRefresh:
            if (selected >= 0) ListFolder(selected);
            break;
        case M::kAddFavourite:
            if (selected < 0) break;
            if (IsFolder(GetSelectedPath()))
                AddFavourite(box_.GetNodeText(selected), GetSelectedPath());
            else
                box_.ControlMessageBox(NoFolderHereText(selected, GetSelectedPath(), u"不能加入收藏夹"),
                                       MB_OK | MB_ICONWARNING, u"信息:");
            break;
        case M::kNewFolder: CreateNewFolder(-1, true); break;
        case M::kRebuild: {
            // BuildRoots clears the selection, so the path is read first and found again
            // afterwards.
            const Text path = GetSelectedPath();
            BuildRoots();
            GoToPath(path);
            break;
        }
        case M::kJumpToClipboardPath: JumpToClipboardPath(); break;
        default: break;
    }
}

void DirectoryTree::CheckChildren() {
    const int32_t selected = box_.GetSelectedNode();
    if (selected < 0) return;
    IntArray children, starts;
    box_.ListNodesAtLevel(-1, children, starts, selected);
    if (children.empty()) return;
    // With Ctrl held down the command takes the marks off instead of setting them.
    const uint8_t state = IsKeyDown(kKeyControl) ? 0 : 1;
    for (const int32_t child : children) box_.SetNodeCheckState(child, state, false, nullptr, true);
    box_.Redraw(-1);
}

void DirectoryTree::JumpToClipboardPath() {
    const Text clip = PathAsGiven(ClipboardText());
    if (clip.empty() || !PathExists(clip)) {
        box_.ControlMessageBox(u"剪贴板中的路径不存在：" + ShownName(clip), MB_OK, u"信息:");
        return;
    }
    // For a file the tree goes to the folder that holds it.
    const Text folder = IsFolder(clip) ? clip : GetFolderPart(RemoveTrailingBackslash(clip));
    if (GoToPath(folder) == -1)
        box_.ControlMessageBox(u"目录树中无法显示这个文件夹：" + ShownName(folder), MB_OK, u"信息:");
}

// Words two cases: a root that stands for no folder asks the user to choose one first, while for
// other rows the folder is taken to be gone and its path is shown. The text in what is fitted into
// either sentence and says what could not be done.
Text DirectoryTree::NoFolderHereText(int32_t n, const Text& path, const Text& what) {
    const int32_t tag = n >= 0 && n < box_.NodeCount ? box_.GetNodeTag(n) : -1;
    if (tag == kFavouritesRoot || tag == kComputer || tag == kSystemRoot)
        return u"请先在目录树中选择一个文件夹，" + what;
    return u"这个文件夹已不存在（可能已被删除或移走），" + what + u"：" +
           ShownName(RemoveTrailingBackslash(path));
}

void DirectoryTree::SayTrashFailure(const Text& path, const FileResult& result) {
    box_.ControlMessageBox(u"删除到回收站失败，文件夹仍在原处：" + ShownName(path) + u"\r\n" + result.message,
                           MB_OK | MB_ICONWARNING, u"信息:");
}

// Deletes according to the kind of the selected row. A volume just brings up the reason why not, a
// folder goes to the trash after a question, and a favourite loses its entry and, if Ctrl is held,
// its folder too. Other rows do nothing.
void DirectoryTree::DeleteSelected() {
    const int32_t node = box_.GetSelectedNode();
    if (node < 0 || node >= box_.NodeCount) return;
    const Text path = GetSelectedPath();
    if (box_.GetNodeTag(node) == kVolume || box_.GetNodeTag(node) == kRootVolume) {
        Text real;
        const Text refusal = FolderTrashRefusalOf(path, &real);
        // A volume is refused even when FolderTrashRefusalOf has no objection, so a general reason
        // stands ready for that case.
        box_.ControlMessageBox(u"不能把这个文件夹删除到回收站（" +
                                   (refusal.empty() ? Text(u"我的电脑下的磁盘") : refusal) + u"）：" +
                                   ShownName(real.empty() ? path : real),
                               MB_OK | MB_ICONWARNING, u"信息:");
        return;
    }
    if (box_.GetNodeTag(node) == 4 || box_.GetNodeTag(node) == kFolder) {
        // The folders a favourite's folder may not go with are not trashed from the tree either.
        Text real;
        const Text refusal = FolderTrashRefusalOf(path, &real);
        if (!refusal.empty()) {
            box_.ControlMessageBox(u"不能把这个文件夹删除到回收站（" + refusal + u"）：" + ShownName(real.empty() ? path : real),
                                   MB_OK | MB_ICONWARNING, u"信息:");
        } else if (box_.ControlMessageBox(u"确定要删除到回收站吗？" + ShownName(path), MB_OKCANCEL | MB_ICONWARNING,
                                          u"信息:") == IDOK) {
            if (FileResult trashed = TrashFolder(node); !trashed) SayTrashFailure(path, trashed);
        }
        return;
    }
    if (!IsFavourite(node)) return;
    const Text name = box_.GetNodeText(node);
    if (box_.ControlMessageBox(u"确定要删除收藏项吗？" + ShownName(name) +
                                   u"\r\n(如果需要连同收藏指向的文件夹一起删除，请按下Ctrl键再点击确定按钮)",
                               MB_OKCANCEL | MB_ICONWARNING, u"信息:") != IDOK)
        return;
    // Ctrl is read after the question has closed, so what counts is whether it is down when OK is
    // pressed. Whatever becomes of the folder here, trashed, refused, declined or failed, the
    // favourite's entry is removed below.
    if (IsKeyDown(kKeyControl) && !path.empty()) {
        // The folder itself goes only after a second question that names it as it really is, and
        // never the program's own folder, the home folder, "/" or a mount point.
        Text real;
        const Text refusal = FolderTrashRefusalOf(path, &real);
        if (!refusal.empty()) {
            box_.ControlMessageBox(u"不能把这个文件夹删除到回收站（" + refusal + u"）：" + ShownName(real.empty() ? path : real),
                                   MB_OK | MB_ICONWARNING, u"信息:");
        } else if (box_.ControlMessageBox(u"确定要把收藏指向的文件夹删除到回收站吗？\r\n" + ShownName(real),
                                          MB_OKCANCEL | MB_ICONWARNING | MB_DEFBUTTON2, u"信息:") == IDOK) {
            // The resolved path is moved, the same one the question named: for a favourite that
            // points to a link, the folder behind the link goes.
            if (FileResult trashed = MoveToTrash(real); !trashed) SayTrashFailure(real, trashed);
        }
    }
    const Text section = FavouriteSection();
    // The id is read from the row, so this has to come before the row is replaced.
    const Text id = IntToText(box_.GetNodeExtra(node));
    settings_.DeleteValue(section, id + u"名称");
    settings_.DeleteValue(section, id + u"路径");
    // The tree is changed just at this row and the other folders stay expanded, where
    // RemoveFavourite would build all the roots again.
    box_.ReplaceNodes(node, 0, ByteBuffer(), 0);
    box_.Redraw(-1);
}

// ---- the trash -----------------------------------------------------------------------------------

Text FolderTrashRefusal(const Text& resolvedPath) {
    const Text path = resolvedPath.size() > 1 ? RemoveTrailingBackslash(resolvedPath) : resolvedPath;
    if (path.empty() || path == u"/") return u"根目录";
    // Mount points come from the mount table: a bind mount shows the same device as its parent.
    // Without the table, a device change at the folder still tells one.
    const std::string native = PathToNative(path);
    const MountTable mounts = MountTable::Current();
    if (mounts.Read()) {
        if (mounts.IsMountPoint(native)) return u"挂载点";
    } else {
        // Compares the folder with its "..": another device means that something is mounted here,
        // and the same inode means that the folder is its own parent, as the root of a file system
        // is.
        struct stat self {}, parent {};
        if (::stat(native.c_str(), &self) == 0 && ::stat((native + "/..").c_str(), &parent) == 0 &&
            (self.st_dev != parent.st_dev || self.st_ino == parent.st_ino))
            return u"挂载点";
    }
    // The folders the program needs, each named by what it is; the folder itself first, then one
    // that holds it.
    const struct {
        // These are resolved like the path under test, so that equal folders have equal text. One
        // that does not exist comes out empty and is skipped by the loops.
        Text folder;
        const char16_t* name;
    } kept[] = {
        {ResolvedPath(ExecutableFolder()), u"本软件所在目录"},
        {ResolvedPath(ProgramFolder()), u"本软件的设置所在目录"},
        {ResolvedPath(FromQt(QDir::homePath())), u"主文件夹"},
    };
    // All are tested for equality before any is tested for lying inside. If the program is
    // somewhere in the home folder, the home folder is thus refused as 主文件夹 and not as a folder
    // that holds the program; "/home" is then refused for what it holds.
    for (const auto& k : kept)
        if (!k.folder.empty() && k.folder == path) return k.name;
    for (const auto& k : kept)
        if (!k.folder.empty() && IsSameOrBelow(PathToNative(k.folder), native)) return u"其中有" + Text(k.name);
    // Emptying the trash would delete what is on a disk mounted below it.
    if (mounts.HoldsMountPoint(native)) return u"其中有挂载点";
    return {};
}

// Resolves the path and then judges it. If resolved is given it is set in every case, to an empty
// text when the path leads nowhere; callers then show the path they started from.
Text FolderTrashRefusalOf(const Text& path, Text* resolved) {
    const Text real = ResolvedPath(path);
    if (resolved) *resolved = real;
    return real.empty() ? Text(u"文件夹不存在") : FolderTrashRefusal(real);
}

// A name may really begin or end with a space, so text that exists as it stands is left alone.
// Otherwise the trimmed text is returned, as for a path pasted with a line break; it may not exist
// either, so callers test it.
Text PathAsGiven(const Text& text) {
    return PathExists(text) ? text : TrimmedCopy(text);
}
