#include "views/DirectoryTree.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QStorageInfo>
#include <sys/stat.h>

#include "base/core/Files.h"
#include "base/core/NativePath.h"
#include "base/core/PlatformHooks.h"
#include "base/ui/Control.h"
#include "engine/Config.h"
#include "services/FolderWalker.h"
#include "services/PathHelpers.h"
#include "text/TextList.h"

namespace {

Text FromQt(const QString& s) {
    return Text(reinterpret_cast<const char16_t*>(s.utf16()), size_t(s.size()));
}

Text ExistingFolder(const QString& path) {
    if (path.isEmpty() || !QDir(path).exists()) return {};
    return EnsureTrailingBackslash(FromQt(QDir::cleanPath(path)));
}

Text StandardFolder(QStandardPaths::StandardLocation kind) {
    return ExistingFolder(QStandardPaths::writableLocation(kind));
}

bool IsFolder(const Text& path) {
    struct stat st {};
    return !path.empty() && ::stat(PathToNative(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The last component of a path (a trailing "/" ignored).
Text LastComponent(const Text& path) {
    const Text p = path.size() > 1 ? RemoveTrailingBackslash(path) : path;
    const size_t slash = p.rfind(u'/');
    return slash == Text::npos ? p : p.substr(slash + 1);
}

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
    std::vector<FolderPlace> places{{u"/", u"/"}};
    for (const QStorageInfo& v : QStorageInfo::mountedVolumes()) {
        // Volumes on block devices only: pseudo file systems have no device node.
        if (!v.isValid() || !v.isReady() || !v.device().startsWith("/dev/") || v.isRoot()) continue;
        const Text path = ExistingFolder(v.rootPath());
        if (path.empty()) continue;
        const Text name = v.name().isEmpty() ? RemoveTrailingBackslash(path) : FromQt(v.name());
        places.push_back({name, path});
    }
    return places;
}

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

bool IsValidFolderName(const Text& name) {
    if (name.empty() || name == u"." || name == u"..") return false;
    if (name.find(u'/') != Text::npos || name.find(u'\0') != Text::npos) return false;
    return PathToNative(name).size() <= 255;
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
}

void DirectoryTree::AppendFolderNode(const Text& text, int32_t tag, int32_t extra, int32_t level,
                                     const Text& path, uint8_t expandState) {
    box_.AppendNode(text, tag, extra, expandState, level);
    if (!path.empty() && HasSubfolders(path)) box_.AppendNode(u"+", kPlaceholder, 0, 0, level + 1);
}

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

void DirectoryTree::BuildRoots() {
    box_.RedrawEnabled = 0;
    box_.ClearNodes();
    desktop_ = sources_->Desktop();
    documents_ = sources_->Documents();
    volumes_ = sources_->Volumes();
    systemFolders_ = sources_->SystemFolders();

    AppendFolderNode(u"桌面", kDesktop, 0, 0, desktop_);
    AppendFolderNode(u"我的文档", kDocuments, 0, 0, documents_);
    box_.AppendNode(u"我的电脑", kComputer, 0, 2, 0);
    for (size_t i = 0; i < volumes_.size(); ++i)
        AppendFolderNode(volumes_[i].name, volumes_[i].path == u"/" ? kRootVolume : kVolume, int32_t(i), 1,
                         volumes_[i].path);
    box_.AppendNode(u"系统夹", kSystemRoot, 0, 0, 0);
    for (size_t i = 0; i < systemFolders_.size(); ++i)
        AppendFolderNode(systemFolders_[i].name, kPlace, int32_t(i), 1, systemFolders_[i].path);

    box_.AppendNode(u"收藏夹", kFavouritesRoot, 0, 0, 0);
    settings_.currentSection = FavouriteSection();
    favouritePaths_.clear();
    TextArray keys = FavouriteNameKeys();
    if (keys.empty()) {
        AddFavourite(u"本软件所在目录", EnsureTrailingBackslash(ProgramFolder()));
        return;  // AddFavourite rebuilt the tree
    }
    for (const Text& key : keys) {
        const int32_t id = TextToInt(TextView(key).substr(0, key.find(u"名称")));
        const Text name = settings_.ReadText(key);
        Text path = settings_.ReadText(IntToText(id) + u"路径");
        // Paths of subfolders are built on the favourite's path, so it ends with a separator.
        if (!path.empty()) path = EnsureTrailingBackslash(path);
        favouritePaths_[id] = path;
        AppendFolderNode(name, kPlace, id, 1, IsFolder(path) ? path : Text());
    }
    box_.RedrawEnabled = 1;
    box_.Redraw(-1);
}

int32_t DirectoryTree::AddFavourite(const Text& name, const Text& path) {
    settings_.currentSection = FavouriteSection();
    int32_t id = int32_t(QDateTime::currentSecsSinceEpoch());
    // Ids are unique: two favourites added within one second get consecutive ids.
    while (!settings_.ReadText(IntToText(id) + u"名称").empty() || !settings_.ReadText(IntToText(id) + u"路径").empty())
        ++id;
    settings_.WriteText(IntToText(id) + u"名称", name);
    settings_.WriteText(IntToText(id) + u"路径", EnsureTrailingBackslash(path));
    BuildRoots();
    return id;
}

bool DirectoryTree::RemoveFavourite(int32_t id) {
    const Text section = FavouriteSection();
    const bool removed = settings_.DeleteValue(section, IntToText(id) + u"名称") == 0;
    settings_.DeleteValue(section, IntToText(id) + u"路径");
    if (removed) BuildRoots();
    return removed;
}

bool DirectoryTree::IsPlaceholder(int32_t n) {
    return n >= 0 && n < box_.NodeCount && box_.GetNodeTag(n) == kPlaceholder && box_.GetNodeText(n) == u"+";
}

int32_t DirectoryTree::ParentTag(int32_t n) {
    const int32_t parent = box_.GetParentNode(n);
    return parent < 0 ? -2 : box_.GetNodeTag(parent);
}

Text DirectoryTree::GetNodePath(int32_t n) {
    if (n == -1) n = box_.GetSelectedNode();
    if (n < 0 || n >= box_.NodeCount) return {};
    switch (box_.GetNodeTag(n)) {
        case kDesktop: return desktop_;
        case kDocuments: return documents_;
        case kComputer: return u"我的电脑";
        case kSystemRoot: return u"系统夹";
        case kFavouritesRoot: return u"收藏夹";
        case kRootVolume:
        case kVolume: {
            const size_t i = size_t(box_.GetNodeExtra(n));
            return i < volumes_.size() ? volumes_[i].path : Text();
        }
        case kPlace: {
            const int32_t extra = box_.GetNodeExtra(n);
            if (ParentTag(n) == kFavouritesRoot) {
                const auto it = favouritePaths_.find(extra);
                return it == favouritePaths_.end() ? Text() : it->second;
            }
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

void DirectoryTree::ListFolder(int32_t n) {
    const Text path = GetNodePath(n);
    if (path.empty() || path.back() != u'/' || !PathExists(path)) return;
    box_.RedrawEnabled = 0;
    rg_VarnixWenBenShuZuLei entries;
    ListFolderEntries(path, u"*", entries, true, false);
    const int32_t level = box_.GetNodeLevel(n);
    ByteBuffer buffer;
    int32_t count = 0;
    for (int32_t i = 0; i < entries.ItemCount(); ++i) {
        const Text entry = entries.GetItem(i);
        box_.EncodeNode(buffer, LastComponent(entry), kFolder, 4, level + 1);
        ++count;
        if (HasSubfolders(entry)) {
            box_.EncodeNode(buffer, u"+", kPlaceholder, -1, level + 2);
            ++count;
        }
    }
    const int32_t selected = box_.GetSelectedNode();
    const int32_t before = box_.NodeCount;
    box_.ReplaceNodes(n, 2, buffer, count);
    if (selected > n) box_.SelectNode(selected + box_.NodeCount - before);
    box_.RedrawEnabled = 1;
    box_.Redraw(-1);
}

int32_t DirectoryTree::OnExpandQuery(int32_t n) {
    if (int8_t(box_.GetNodeExpandState(n)) <= 1 && IsPlaceholder(n + 1)) {
        fillingChildren_ = 1;
        ListFolder(n);
        fillingChildren_ = 0;
    }
    return 0;
}

int32_t DirectoryTree::ExpandToPath(const Text& path) {
    Text d = TrimmedCopy(path);
    if (d.empty() || !PathExists(d)) return -1;
    d = EnsureTrailingBackslash(d);
    // The root: the fixed folder whose path is the longest prefix of d on a component boundary
    // (every root path ends with "/"); the desktop and documents folders win over the volumes.
    int32_t root = -1;
    size_t rootLength = 0;
    const auto consider = [&](int32_t node, const Text& rootPath, bool preferred) {
        if (rootPath.empty() || d.compare(0, rootPath.size(), rootPath) != 0) return;
        if (preferred ? rootPath.size() < rootLength : rootPath.size() <= rootLength) return;
        root = node;
        rootLength = rootPath.size();
    };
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
    if (root < 0) return -1;
    const TextList parts = TextSplit(TextView(d).substr(rootLength), u"/", true, true);
    int32_t node = root;
    for (const Text& part : parts) {
        if (IsPlaceholder(node + 1)) ListFolder(node);
        const int32_t level = box_.GetNodeLevel(node) + 1;
        int32_t child = node + 1;
        if (child >= box_.NodeCount || box_.GetNodeLevel(child) != level) return -1;
        while (child >= 0 && box_.GetNodeText(child) != part) child = box_.GetNextSibling(child);
        if (child < 0) return -1;
        node = child;
    }
    box_.SelectNode(node);
    if (QWidget* w = box_.VisibleCanvas.Window()) w->setFocus();
    return node;
}

void DirectoryTree::GoToPath(const Text& path) {
    if (ExpandToPath(path) == -1 && PathExists(TrimmedCopy(path))) {
        BuildRoots();
        ExpandToPath(path);
    }
}

int32_t DirectoryTree::CreateNewFolder(int32_t n) {
    if (n == -1) n = box_.GetSelectedNode();
    const Text folder = GetNodePath(n);
    if (!IsFolder(folder)) return -1;
    for (int32_t i = 1; i < 100000; ++i) {
        const Text name = u"新文件夹" + IntToText(i);
        if (PathExists(folder + name)) continue;
        if (::mkdir(PathToNative(folder + name).c_str(), 0777) != 0) {
            if (errno == EEXIST) continue;
            return -1;
        }
        ListFolder(n);
        return ExpandToPath(folder + name);
    }
    return -1;
}

bool DirectoryTree::RenameNode(int32_t n, const Text& newName) {
    if (n < 0 || n >= box_.NodeCount) return false;
    const Text oldText = box_.GetNodeText(n);
    if (OnRowEdited(n, oldText, newName) != 0) return false;
    box_.SetNodeText(n, newName);
    return true;
}

int32_t DirectoryTree::OnEditStarting(int32_t n) {
    const int32_t tag = box_.GetNodeTag(n);
    if (tag == kFolder) return 0;
    if (tag == kPlace && ParentTag(n) == kFavouritesRoot) return 0;
    return 1;  // roots, volumes (labels are not renamed here), system folders, placeholders
}

int32_t DirectoryTree::OnRowEdited(int32_t n, const Text& oldText, const Text& newText) {
    if (newText.empty() || newText == oldText) return 1;
    const int32_t tag = box_.GetNodeTag(n);
    if (tag == kPlace && ParentTag(n) == kFavouritesRoot) {
        settings_.currentSection = FavouriteSection();
        return settings_.WriteText(IntToText(box_.GetNodeExtra(n)) + u"名称", newText) ? 0 : 1;
    }
    if (tag != kFolder || !IsValidFolderName(newText)) return 1;
    // The edited node's folder, not the selected one's.
    const Text existing = RemoveTrailingBackslash(GetNodePath(n));
    if (existing.empty()) return 1;
    const Text target = ParentFolder(existing) + newText;
    return MoveFileNoReplace(existing, target) ? 0 : 1;
}

bool DirectoryTree::TrashFolder(int32_t n) {
    if (n == -1) n = box_.GetSelectedNode();
    if (n < 0 || box_.GetNodeTag(n) != kFolder) return false;
    const Text path = RemoveTrailingBackslash(GetNodePath(n));
    if (!IsFolder(path)) return false;
    const std::string native = PathToNative(path);
    if (!QFile::moveToTrash(QFile::decodeName(QByteArray(native.data(), qsizetype(native.size())))))
        return false;
    const int32_t parent = box_.GetParentNode(n);
    if (parent >= 0) ListFolder(parent);
    return true;
}

int32_t DirectoryTree::OnSelectionChanged(int32_t n, int32_t cause) {
    if (n == -1 || cause == 3) return 0;
    if (singleCheck) {
        IntArray checked;
        box_.ListCheckedNodes(checked, nullptr, nullptr, nullptr);
        if (checked.size() == 1) box_.SetNodeCheckState(checked[0], 0, false, nullptr, true);
        if (checked.size() <= 1) box_.SetNodeCheckState(n, 1, false);
    }
    if (!fillingChildren_) PathSelected.Fire(*this, cause);
    return 0;
}

int32_t DirectoryTree::OnKeyDown(int32_t key, int32_t modifiers) {
    if (key == 'C' && (modifiers & kModifierCtrl)) {
        const auto hooks = CurrentPlatformHooks();
        if (hooks && hooks->setClipboardText) hooks->setClipboardText(GetSelectedPath());
    } else if (key == 0x74) {  // F5: list the selected folder again
        const int32_t n = box_.GetSelectedNode();
        if (n >= 0 && box_.GetNodeTag(n) == kFolder) ListFolder(n);
    }
    return 0;
}
