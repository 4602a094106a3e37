/*
 * A path that is a file is appended at once; a folder is listed and its entries go through the
 * same function again. The choice and the output are shared by reference at every depth. One
 * answer therefore serves the whole recursion, and all lines land in one text.
 */
#include "services/DroppedPaths.h"

#include "base/core/MessageBox.h"
#include "base/core/MessagePump.h"
#include "base/core/PathHelpers.h"
#include "services/FolderWalker.h"

void CollectDroppedPaths(int32_t& choice, const rg_VarnixWenBenShuZuLei& paths, Text& output,
                         const Text& patterns, void* ownerWindow, bool namesOnly) {
    ProcessPendingMessages();
    for (int32_t i = 0; i < paths.ItemCount(); ++i) {
        const Text path = paths.GetItem(i);
        if (FileExists(path)) {
            // Written before a line, so text already in output is parted too and no break trails.
            if (!output.empty()) output += u"\r\n";
            output += namesOnly ? GetFileNameWithoutExtension(path) : path;
            continue;
        }
        if (!FolderExists(path)) continue;
        if (choice == kDroppedFoldersAsk) {
            const int32_t answer = ShowMessageBox(
                u"你的拖放中存在目录，请选择操作：\r\n\r\n选【是】读取目录下的文件\r\n选【否】读取目录及子目"
                u"录下文件\r\n选【取消】忽略目录",
                MB_YESNOCANCEL | MB_ICONQUESTION, u"信息:", ownerWindow);
            choice = answer == IDYES  ? kDroppedFoldersFiles
                     : answer == IDNO ? kDroppedFoldersTree
                                      : kDroppedFoldersIgnore;
        }
        if (choice != kDroppedFoldersFiles && choice != kDroppedFoldersTree) continue;
        rg_VarnixWenBenShuZuLei inside;
        ListFolderEntries(path, patterns, inside, false, true);
        CollectDroppedPaths(choice, inside, output, patterns, ownerWindow, namesOnly);
        if (choice == kDroppedFoldersTree) {
            // Subfolders are listed with *.* since file patterns such as *.txt would miss most
            // folder names; the listing clears inside first.
            ListFolderEntries(path, u"*.*", inside, true, true);
            CollectDroppedPaths(choice, inside, output, patterns, ownerWindow, namesOnly);
        }
    }
}
