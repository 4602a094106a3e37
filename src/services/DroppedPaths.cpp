#include "services/DroppedPaths.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "base/core/MessageBox.h"
#include "base/core/MessagePump.h"
#include "services/PathHelpers.h"

namespace {

namespace fs = std::filesystem;

// "*" any run, "?" one code unit; ASCII letters without case; "*.*" every name.
bool Matches(TextView name, TextView pattern) {
    if (pattern == u"*.*" || pattern == u"*") return true;
    size_t n = 0, p = 0, starP = Text::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == u'?' || AsciiLower(pattern[p]) == AsciiLower(name[n]))) {
            ++n, ++p;
        } else if (p < pattern.size() && pattern[p] == u'*') {
            starP = p++;
            starN = n;
        } else if (starP != Text::npos) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == u'*') ++p;
    return p == pattern.size();
}

// The folder's files matching any pattern, or its visible subfolders (not links), by name, as full
// paths in a list that was emptied first.
void ListFolder(const Text& folder, const TextList& patterns, bool folders, rg_VarnixWenBenShuZuLei& list) {
    TextList names;
    std::error_code ec;
    for (fs::directory_iterator it(fs::path(ToUtf8(folder)), ec), end; !ec && it != end; it.increment(ec)) {
        const Text name = ToText(it->path().filename().string());
        std::error_code kind;
        if (folders) {
            if (it->is_symlink(kind) || !it->is_directory(kind) || name.empty() || name[0] == u'.') continue;
            names.push_back(name);
        } else if (!it->is_directory(kind) &&
                   std::any_of(patterns.begin(), patterns.end(), [&](const Text& p) { return Matches(name, p); })) {
            names.push_back(name);
        }
    }
    std::sort(names.begin(), names.end());
    const Text prefix = EnsureTrailingBackslash(folder);
    TextArray items;
    for (const Text& name : names) items.push_back(prefix + name);
    list.LoadFromTextArray(items);
}

}  // namespace

void CollectDroppedPaths(int32_t& choice, const rg_VarnixWenBenShuZuLei& paths, Text& output, const Text& patterns,
                         void* ownerWindow, bool namesOnly) {
    ProcessPendingMessages();
    const TextList patternList = TextSplit(patterns, u"|", true, true);
    for (int32_t i = 0; i < paths.ItemCount(); ++i) {
        const Text path = paths.GetItem(i);
        if (FileExists(path)) {
            if (!output.empty()) output += u"\r\n";
            output += namesOnly ? GetFileNameWithoutExtension(path) : path;
            continue;
        }
        if (!FolderExists(path)) continue;
        if (choice == kDroppedFoldersAsk) {
            const int32_t answer = ShowMessageBox(
                u"你的拖放中存在目录，请选择操作：\r\n\r\n选【是】读取目录下的文件\r\n选【否】读取目录及子目录下文件\r\n选【取消】忽略目录",
                MB_YESNOCANCEL | MB_ICONQUESTION, u"信息:", ownerWindow);
            choice = answer == IDYES ? kDroppedFoldersFiles : answer == IDNO ? kDroppedFoldersTree : kDroppedFoldersIgnore;
        }
        if (choice != kDroppedFoldersFiles && choice != kDroppedFoldersTree) continue;
        rg_VarnixWenBenShuZuLei inside;
        ListFolder(path, patternList, false, inside);
        CollectDroppedPaths(choice, inside, output, patterns, ownerWindow, namesOnly);
        if (choice == kDroppedFoldersTree) {
            ListFolder(path, patternList, true, inside);
            CollectDroppedPaths(choice, inside, output, patterns, ownerWindow, namesOnly);
        }
    }
}
