// A folder tree of articles for the batch tests: files put by relative path, read back, listed.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "base/core/Charset.h"
#include "base/core/Files.h"
#include "base/core/Utf16Bytes.h"
#include "engine/BatchOptions.h"
#include "support/TempFolder.h"

struct BatchTree {
    TempFolder temp;
    Text base = temp.Join("in");  // the batch's base folder

    BatchTree() { (void)CreateFolders(base); }

    Text Path(const std::string& relative) const { return base + u"/" + ToText(relative); }
    void Put(const std::string& relative, const ByteBuffer& bytes) const {
        const Text path = Path(relative);
        (void)CreateFolders(path.substr(0, path.rfind(u'/')));
        ASSERT_TRUE(WriteFileAtomically(path, bytes));
    }
    bool Has(const std::string& relative) const { return PathExists(Path(relative)); }
    ByteBuffer Read(const std::string& relative) const {
        ByteBuffer bytes;
        (void)ReadWholeFile(Path(relative), bytes);
        return bytes;
    }
    // Every file under the base folder, or under another folder (relative path -> content), hidden
    // ones included.
    std::map<std::string, ByteBuffer> Files() const { return Files(base); }
    static std::map<std::string, ByteBuffer> Files(const Text& folder) {
        std::map<std::string, ByteBuffer> files;
        const std::filesystem::path root(ToUtf8(folder));
        for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
            if (!e.is_regular_file()) continue;
            ByteBuffer bytes;
            (void)ReadWholeFile(ToText(e.path().string()), bytes);
            files[std::filesystem::relative(e.path(), root).string()] = bytes;
        }
        return files;
    }
};

// The options of the ways of saving: "新位置保存", "删除原文件", "不允许备份".
inline BatchOptions SavingOptions(bool newLocation, bool deleteSource, bool noBackup) {
    BatchOptions o;
    o.saveToNewLocation = newLocation;
    o.deleteSource = deleteSource;
    o.noBackup = noBackup;
    return o;
}

inline ByteBuffer Gbk(const Text& text) {
    return TextToAnsi(text);
}
inline ByteBuffer Utf8(const Text& text, bool bom = false) {
    return (bom ? ByteBuffer("\xEF\xBB\xBF") : ByteBuffer()) + ToUtf8(text);
}
inline ByteBuffer Utf16Le(const Text& text, bool bom = true) {
    return (bom ? ByteBuffer("\xFF\xFE") : ByteBuffer()) + TextToUtf16LeBytes(text);
}
inline ByteBuffer Utf16Be(const Text& text, bool bom = true) {
    return (bom ? ByteBuffer("\xFE\xFF") : ByteBuffer()) + TextToUtf16BeBytes(text);
}
