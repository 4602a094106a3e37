// The options of a batch conversion, as the batch options panel sets them, and the names that come
// with them.
#pragma once

#include <cstdint>

#include "base/core/Text.h"

// The result folder and the backup folder under a batch's base folder. A folder walk of a batch never
// enters folders with these names.
inline constexpr char16_t kResultFolderName[] = u"排版结果";
inline constexpr char16_t kBackupFolderName[] = u"原文件备份";
inline constexpr char16_t kBatchWalkExclusions[] = u"排版结果|原文件备份";

struct BatchOptions {
    int32_t inputEncoding = 0;   // "读入编码": 0 detect, 1 ANSI, 2 UTF-8, 3 UTF-16LE, 4 UTF-16BE, 5 Big5
    int32_t outputEncoding = 0;  // "保存编码": the same; 0 keeps the input's encoding
    bool normalizeLineBreaks = true;  // "自动矫正换行": lone CR and LF become CR LF before processing
    bool recursive = false;           // "遍历子目录"
    bool saveToNewLocation = true;    // "新位置保存": results go into the result folder
    bool deleteSource = false;        // "删除原文件": with saveToNewLocation, the source goes (backup or deleted)
    bool noBackup = false;            // "不允许备份"
    int32_t bomMode = 0;              // "BOM": 0 as the source had one, 1 always, 2 never
    Text extension = u"自动";          // "保存扩展名": "自动" or empty keeps the source's extension
    Text filePattern = u"*.htm|*.html|*.txt";  // "过滤器": "|"-separated wildcard patterns

    // Work done ahead with other options is done again: every option counts, new ones too.
    bool operator==(const BatchOptions&) const = default;
};

// Whether a result takes the place of the article's only copy: written in place, or the source deleted,
// without a backup.
inline bool ResultReplacesOnlyCopy(const BatchOptions& o) {
    return o.noBackup && (!o.saveToNewLocation || o.deleteSource);
}

// The encoding name of an entry of the encoding lists: "", "ANSI", "UTF-8", "UTF-16", "UTF-16BE", and
// for the input list "BIG5"; any other index gives the empty name (detect, or for the output: as the
// input).
Text BatchEncodingName(int32_t index);
// The encoding code the apply pass takes: 1 UTF-8, 2 UTF-16 (LE), 3 UTF-16BE, 0 anything else.
int32_t ArticleEncodingCode(const Text& encodingName);
