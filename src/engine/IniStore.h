// The in-memory ini store behind the settings file and the scheme files: named sections, each an
// ordered map of keys to text values, read from and written to the file in one piece.
//
// File form: FF FE, then UTF-16LE text; sections with at least one key in code-unit order of their
// names, each as "[name]" and then "key=value" lines in code-unit order of the keys; every line ends
// with CR LF. Nothing is escaped. The reader is lenient: CR LF, CR or LF line ends, blank and stray
// lines, repeated sections and keys (the last value wins).
#pragma once

#include <cstdint>
#include <vector>

#include "base/core/Containers.h"
#include "base/core/ObjectBase.h"
#include "base/core/Text.h"

class rg_VarnixNeiCunPeiZhiJiLei : public Object<rg_VarnixNeiCunPeiZhiJiLei> {
  public:
    Text filePath;    // the path of the last load; where a save goes by default
    Text lastDigest;  // SHA-1 of the content last loaded or written
    // One map per section in order of creation; a deleted section leaves its emptied map here,
    // reachable by no name, until the next load.
    std::vector<TextToTextMap> sectionMaps;
    TextToIntMap sectionIndex;  // live section names to their position in sectionMaps
    ZT_OBJECT(rg_Varnix_MingLingJi, rg_VarnixNeiCunPeiZhiJiLei, filePath, lastDigest, sectionMaps,
              sectionIndex)

    // Replaces the content by the file's. A missing or unreadable file gives an empty store.
    // Always true.
    bool LoadFromFile(const Text& path);
    // Writes the file when the content differs from what was last loaded or written. An empty path
    // stands for filePath (and is set to it when a write is attempted). True when the file is up to
    // date; false when it could not be written, and then the next save tries again. The file is
    // replaced through a temporary file, so a failed save leaves the old one intact.
    bool SaveToFile(Text& path);
    bool SaveToFile() {
        Text path;
        return SaveToFile(path);
    }

    // Adds the sections and keys of an ini text.
    void ParseIniText(const Text& text);
    // The ini text a save writes. Pumps pending messages before each section.
    void FormatIniText(Text& target);

    void SetValue(const Text& section, const Text& key, const Text& value);
    Text GetValue(const Text& section, const Text& key, const Text& defaultValue) const;
    void GetValueInto(Text& target, const Text& section, const Text& key, const Text& defaultValue) const;
    // 0 deleted, 1 no such section, 2 no such key. An empty key removes the whole section.
    int32_t DeleteValue(const Text& section, const Text& key);

  private:
    void ParseLines(Text&& text);
    void BuildIniText(Text& target, bool pump);
};

// The digest of the bytes as upper-case hex digits; empty for an algorithm other than SHA-1
// (id 0x8004, 20 bytes).
Text ComputeDigestText(const ByteBuffer& bytes, int32_t algorithmId, int32_t digestLength);
// SHA-1 as 40 lower-case hex digits.
Text ComputeSha1Text(const ByteBuffer& bytes);
