#include "engine/IniStore.h"

#include "base/core/Files.h"
#include "base/core/MessagePump.h"
#include "base/core/Sha1.h"
#include "base/core/Utf16Bytes.h"
#include "services/LineReaders.h"

namespace {
constexpr int32_t kSha1AlgorithmId = 0x8004;
constexpr char kByteOrderMark[] = "\xFF\xFE";

Text Sha1OfUnits(const void* data, size_t size) {
    return ToText(Sha1Hex(data, size));
}
}  // namespace

Text ComputeDigestText(const ByteBuffer& bytes, int32_t algorithmId, int32_t digestLength) {
    if (algorithmId != kSha1AlgorithmId || digestLength != 20) return Text();
    Text hex = ToText(Sha1Hex(bytes));
    for (char16_t& c : hex) c = AsciiUpper(c);
    return hex;
}

Text ComputeSha1Text(const ByteBuffer& bytes) {
    return ToText(Sha1Hex(bytes));
}

bool rg_VarnixNeiCunPeiZhiJiLei::LoadFromFile(const Text& path) {
    sectionMaps.clear();
    sectionIndex.clear();
    filePath = path;
    ByteBuffer bytes;
    ReadWholeFile(path, bytes);
    size_t start = bytes.size() >= 2 && bytes.compare(0, 2, kByteOrderMark, 2) == 0 ? 2 : 0;
    ParseLines(Utf16LeBytesToText(std::string_view(bytes).substr(start)));
    // The digest is that of the content as a save would write it, so a file with lines the store
    // drops (stray text, another line end, a damaged tail) is not rewritten with less until
    // something is actually changed. For a file the program wrote, it is the digest of its bytes.
    Text canonical;
    BuildIniText(canonical, false);
    lastDigest = Sha1OfUnits(canonical.data(), canonical.size() * 2);
    return true;
}

bool rg_VarnixNeiCunPeiZhiJiLei::SaveToFile(Text& path) {
    Text text;
    FormatIniText(text);
    ByteBuffer bytes(kByteOrderMark, 2);
    bytes += TextToUtf16LeBytes(text);
    const Text digest = Sha1OfUnits(bytes.data() + 2, bytes.size() - 2);
    if (digest == lastDigest) return true;
    if (path.empty()) path = filePath;
    if (path.empty()) return false;
    // No folder is created: a settings or scheme file lives in a folder that exists.
    if (!WriteFileAtomically(path, bytes)) return false;
    lastDigest = digest;
    return true;
}

void rg_VarnixNeiCunPeiZhiJiLei::ParseIniText(const Text& text) {
    ParseLines(Text(text));
}

void rg_VarnixNeiCunPeiZhiJiLei::ParseLines(Text&& text) {
    rg_VarnixDouRuYiHangLei reader;
    reader.Source = std::move(text);
    reader.SetSeparator(Text());
    int64_t current = -1;
    Text line;
    while (reader.Position <= reader.LastIndex) {
        reader.ReadLine(line);
        if (line.empty()) continue;
        if (line.size() >= 2 && line.front() == u'[' && line.back() == u']') {
            Text name = line.substr(1, line.size() - 2);
            auto it = sectionIndex.find(name);
            if (it == sectionIndex.end()) {
                sectionMaps.emplace_back();
                it = sectionIndex.emplace(std::move(name), int32_t(sectionMaps.size() - 1)).first;
            }
            current = it->second;
            continue;
        }
        if (current < 0) continue;
        size_t eq = line.find(u'=');
        if (eq == Text::npos) continue;
        sectionMaps[size_t(current)].insert_or_assign(line.substr(0, eq), line.substr(eq + 1));
    }
}

void rg_VarnixNeiCunPeiZhiJiLei::FormatIniText(Text& target) {
    BuildIniText(target, true);
}

void rg_VarnixNeiCunPeiZhiJiLei::BuildIniText(Text& target, bool pump) {
    target.clear();
    // Sections are taken before the first pump: a handler that runs during the pump may add
    // sections (they wait for the next save) or even reload the store, so each map is looked up
    // again by position after pumping.
    std::vector<std::pair<Text, int32_t>> sections(sectionIndex.begin(), sectionIndex.end());
    size_t size = 0;
    for (const auto& [name, pos] : sections) {
        const TextToTextMap& map = sectionMaps[size_t(pos)];
        if (map.empty()) continue;
        size += name.size() + 4;
        for (const auto& [key, value] : map) size += key.size() + value.size() + 3;
    }
    target.reserve(size);
    for (const auto& [name, pos] : sections) {
        if (pump) ProcessPendingMessages();
        if (size_t(pos) >= sectionMaps.size()) continue;
        const TextToTextMap& map = sectionMaps[size_t(pos)];
        if (map.empty()) continue;
        target += u'[';
        target += name;
        target += u"]\r\n";
        for (const auto& [key, value] : map) {
            target += key;
            target += u'=';
            target += value;
            target += u"\r\n";
        }
    }
}

void rg_VarnixNeiCunPeiZhiJiLei::SetValue(const Text& section, const Text& key, const Text& value) {
    auto it = sectionIndex.find(section);
    if (it == sectionIndex.end()) {
        sectionMaps.emplace_back();
        it = sectionIndex.emplace(section, int32_t(sectionMaps.size() - 1)).first;
    }
    sectionMaps[size_t(it->second)].insert_or_assign(key, value);
}

Text rg_VarnixNeiCunPeiZhiJiLei::GetValue(const Text& section, const Text& key,
                                          const Text& defaultValue) const {
    auto it = sectionIndex.find(section);
    if (it == sectionIndex.end()) return defaultValue;
    const TextToTextMap& map = sectionMaps[size_t(it->second)];
    auto kv = map.find(key);
    return kv == map.end() ? defaultValue : kv->second;
}

void rg_VarnixNeiCunPeiZhiJiLei::GetValueInto(Text& target, const Text& section, const Text& key,
                                              const Text& defaultValue) const {
    target = GetValue(section, key, defaultValue);
}

int32_t rg_VarnixNeiCunPeiZhiJiLei::DeleteValue(const Text& section, const Text& key) {
    auto it = sectionIndex.find(section);
    if (it == sectionIndex.end()) return 1;
    TextToTextMap& map = sectionMaps[size_t(it->second)];
    if (key.empty()) {
        map.clear();
        sectionIndex.erase(it);
        return 0;
    }
    return map.erase(key) ? 0 : 2;
}
