#include "engine/Config.h"

#include <cassert>
#include <cerrno>
#include <filesystem>
#include <thread>
#include <utility>

#include "base/core/Files.h"
#include "base/core/PathHelpers.h"
#include "base/core/Sha1.h"
#include "base/core/Utf16Bytes.h"

namespace {
// The settings file's own side files carry no prefix.
constexpr char16_t kSettingsBaseName[] = u"软件配置";

rg_VarnixPeiZhiLei* g_installedConfig = nullptr;

Text Sha1OfText(const Text& text) {
    ByteBuffer copy;
    const std::string_view units = Utf16LeBytesView(text, copy);
    return ToText(Sha1Hex(units.data(), units.size()));
}

// Whether the path names a regular file of no bytes (a link is not followed).
bool IsEmptyFile(const Text& path) {
    std::error_code ec;
    const std::filesystem::path p(ToUtf8(path));  // the bytes of the name as they are
    return std::filesystem::is_regular_file(std::filesystem::symlink_status(p, ec)) &&
           std::filesystem::file_size(p, ec) == 0 && !ec;
}

// A side file is read, and written other than as a name of its own, only where it really lies in
// the configuration's folder: a scheme from elsewhere may hold links to any file of the user's.
FileResult SideFileOutside(const Text& path, const Text& configFile) {
    if (LiesWithinFolder(path, GetFolderPart(configFile))) return FileResult::Success();
    return FileResult::Failure(EACCES, u"长文本文件是指向所在文件夹之外的链接，为免读写别处的文件，没有使用它");
}

// The thread the configuration belongs to: the first one that touches it.
[[maybe_unused]] bool OnConfigurationThread() {
    static const std::thread::id owner = std::this_thread::get_id();
    return owner == std::this_thread::get_id();
}

// The typed readers of the store and of a snapshot: the same decoding over any GetValue.
template <typename Store>
Text ReadTextOf(const Store& store, const Text& section, const Text& key, const Text& defaultValue) {
    return IniTextFromStored(store.GetValue(section, key, defaultValue));
}

template <typename Store>
int32_t ReadIntOf(const Store& store, const Text& section, const Text& key, int32_t defaultValue) {
    return TextToInt(store.GetValue(section, key, IntToText(defaultValue)));
}

template <typename Store>
int64_t ReadInt64Of(const Store& store, const Text& section, const Text& key) {
    return TextToInt64(store.GetValue(section, key, u"0"));
}

template <typename Store>
bool ReadBoolOf(const Store& store, const Text& section, const Text& key, bool defaultValue) {
    return IniBoolFromText(store.GetValue(section, key, IniBoolText(defaultValue)));
}
}  // namespace

Text rg_VarnixPeiZhiLei::ReadText(const Text& key, const Text& defaultValue) const {
    return ReadTextOf(*this, currentSection, key, defaultValue);
}

bool rg_VarnixPeiZhiLei::WriteText(const Text& key, const Text& value) {
    SetValue(currentSection, key, IniTextToStored(value));
    return true;
}

int32_t rg_VarnixPeiZhiLei::ReadInt(const Text& key, int32_t defaultValue) const {
    return ReadIntOf(*this, currentSection, key, defaultValue);
}

bool rg_VarnixPeiZhiLei::WriteInt(const Text& key, int32_t value) {
    SetValue(currentSection, key, IntToText(value));
    return true;
}

int64_t rg_VarnixPeiZhiLei::ReadInt64(const Text& key) const {
    return ReadInt64Of(*this, currentSection, key);
}

bool rg_VarnixPeiZhiLei::WriteInt64(const Text& key, int64_t value) {
    SetValue(currentSection, key, IntToText(value));
    return true;
}

bool rg_VarnixPeiZhiLei::ReadBool(const Text& key, bool defaultValue) const {
    return ReadBoolOf(*this, currentSection, key, defaultValue);
}

bool rg_VarnixPeiZhiLei::WriteBool(const Text& key, bool value) {
    SetValue(currentSection, key, IniBoolText(value));
    return true;
}

Text rg_VarnixPeiZhiLei::LongTextPath(const Text& key) const {
    // "/" would reach into other folders and NUL cannot be in a file name: such a side file
    // cannot exist, as on a file system that refuses the character.
    for (const Text* part : {&currentSection, &key})
        if (part->find_first_of(Text(u"/\0", 2)) != Text::npos) return Text();
    const Text folder = GetFolderPart(filePath);
    if (folder.empty()) return Text();
    Text prefix = GetFileNameWithoutExtension(filePath);
    if (prefix == kSettingsBaseName) prefix.clear();
    return EnsureTrailingBackslash(folder) + u"ini/" + prefix + u"[" + currentSection + u"]" + key;
}

Text rg_VarnixPeiZhiLei::ReadLongText(const Text& key, const Text& defaultValue) {
    LongTextRead pending = StartLongTextRead(key);
    ReadLongTextFile(pending);
    return TakeLongTextRead(std::move(pending), defaultValue);
}

void rg_VarnixPeiZhiLei::ReadLongTextFile(LongTextRead& pending) {
    if (pending.path.empty()) return;
    ByteBuffer bytes;
    pending.read = SideFileOutside(pending.path, pending.settingsPath);
    if (pending.read) pending.read = ReadWholeFile(pending.path, bytes);
    if (pending.read.Missing()) return;
    pending.text = Utf16LeBytesToText(bytes);
    if (pending.read) pending.digest = Sha1OfText(pending.text);
}

Text rg_VarnixPeiZhiLei::TakeLongTextRead(LongTextRead&& done, const Text& defaultValue) {
    if (done.path.empty()) return defaultValue;
    // A side file that exists but cannot be read gives the empty text, and is not written over
    // until it has been read.
    NoteReadResult(done.path, done.read);
    Text result = done.read.Missing() ? defaultValue : std::move(done.text);
    // Remembered as the text it stands for, so writing the same text back writes nothing.
    if (done.read.Missing())
        longTextHashes[done.path] = Sha1OfText(result);
    else if (done.read)
        longTextHashes[done.path] = std::move(done.digest);
    return result;
}

FileResult rg_VarnixPeiZhiLei::WriteLongText(const Text& key, const Text& value, SafeWriteBatch* batch) {
    ByteBuffer copy;
    return WriteLongText(key, Utf16LePiecesOf(value, copy), batch);
}

FileResult rg_VarnixPeiZhiLei::WriteLongText(const Text& key, const Utf16LePieces& value, SafeWriteBatch* batch) {
    const Text path = LongTextPath(key);
    if (path.empty()) return FileResult::Failure(EINVAL, u"没有可用的长文本文件路径");
    const auto known = longTextHashes.find(path);
    // The same non-empty text as last read or written is not written again.
    const auto unchanged = [&](const Text& digest) {
        return !value.empty && known != longTextHashes.end() && known->second == digest;
    };
    // The text's digest, its bytes handed to `put` (when there is one) as they are hashed: a text of
    // hundreds of megabytes is gone through once.
    const auto hashAndPut = [&value](const BytePut* put) {
        Sha1Stream sha;
        value.each([&](std::string_view bytes) {
            sha.Update(bytes.data(), bytes.size());
            return !put || (*put)(bytes);
        });
        return ToText(sha.Hex());
    };
    const FileResult refused = RefusalToOverwrite(path);
    // A batch saved together replaces a link as a name; a single write would follow it, so it is
    // made only to a side file that lies in the settings' folder.
    const FileResult outside = batch ? FileResult::Success() : SideFileOutside(path, filePath);
    if (refused && outside && !batch && !value.empty) {
        // Hashed while written; a text found unchanged at the end leaves the side file as it is.
        Text digest;
        FileResult written = WriteBytesToFile(path, [&](const BytePut& put) {
            digest = hashAndPut(&put);
            return !unchanged(digest);
        });
        if (written) longTextHashes[path] = digest;
        return written;
    }
    ByteBuffer bytes;  // for a batch, which holds them until its commit
    const BytePut keep = [&bytes](std::string_view piece) {
        bytes.append(piece);
        return true;
    };
    const Text digest = hashAndPut(batch ? &keep : nullptr);
    if (unchanged(digest)) return FileResult::Success();
    if (!refused) return refused;
    // The empty text is an empty side file: one already there stays as it is (rewriting it, flushed,
    // before every run cost more than the run of a large article).
    if (value.empty && IsEmptyFile(path)) {
        longTextHashes[path] = digest;
        return FileResult::Success();
    }
    if (batch) return WriteBytesToFile(path, bytes, *batch, [this, path, digest] {
        longTextHashes[path] = digest;
    });
    if (!outside) return outside;
    if (FileResult written = WriteBytesToFile(path, bytes); !written) return written;  // the empty text
    longTextHashes[path] = digest;
    return FileResult::Success();
}

void rg_VarnixPeiZhiLei::ForgetWrittenFiles() {
    longTextHashes.clear();
    ForgetWrittenContent();
}

Text ConfigIniAccess::ReadIniValue(const Text& key, const Text& defaultText) {
    return config_.GetValue(config_.currentSection, key, defaultText);
}

Text ConfigIniAccess::ReadIniLongText(const Text& key, const Text& defaultValue) {
    return config_.ReadLongText(key, defaultValue);
}

void ConfigIniAccess::WriteIniValue(const Text& key, const Text& storedText) {
    config_.SetValue(config_.currentSection, key, storedText);
}

FileResult ConfigIniAccess::WriteIniLongText(const Text& key, const Text& value) {
    return config_.WriteLongText(key, value, batch_);
}

rg_VarnixPeiZhiLei& GlobalConfiguration() {
    assert(OnConfigurationThread() && "the configuration belongs to the UI thread; workers read a snapshot");
    static rg_VarnixPeiZhiLei builtIn;
    return g_installedConfig ? *g_installedConfig : builtIn;
}

void InstallGlobalConfiguration(rg_VarnixPeiZhiLei* config) {
    assert(OnConfigurationThread() && "the configuration belongs to the UI thread");
    g_installedConfig = config;
}

Text ConfigurationSnapshot::GetValue(const Text& section, const Text& key, const Text& defaultValue) const {
    auto it = sections.find(section);
    if (it == sections.end()) return defaultValue;
    auto kv = it->second.find(key);
    return kv == it->second.end() ? defaultValue : kv->second;
}

Text ConfigurationSnapshot::ReadText(const Text& section, const Text& key, const Text& defaultValue) const {
    return ReadTextOf(*this, section, key, defaultValue);
}

int32_t ConfigurationSnapshot::ReadInt(const Text& section, const Text& key, int32_t defaultValue) const {
    return ReadIntOf(*this, section, key, defaultValue);
}

int64_t ConfigurationSnapshot::ReadInt64(const Text& section, const Text& key) const {
    return ReadInt64Of(*this, section, key);
}

bool ConfigurationSnapshot::ReadBool(const Text& section, const Text& key, bool defaultValue) const {
    return ReadBoolOf(*this, section, key, defaultValue);
}

ConfigurationSnapshot SnapshotGlobalConfiguration() {
    const rg_VarnixPeiZhiLei& config = GlobalConfiguration();
    ConfigurationSnapshot snapshot;
    snapshot.filePath = config.filePath;
    for (const auto& [name, pos] : config.sectionIndex) {
        if (pos >= 0 && size_t(pos) < config.sectionMaps.size())
            snapshot.sections[name] = config.sectionMaps[size_t(pos)];
    }
    return snapshot;
}

int32_t ListConfigKeys(TextArray& target, const Text& keyContains, const Text& keyLacks,
                       const Text& sectionName, const Text& sectionContains, const Text& sectionLacks) {
    target.clear();
    const rg_VarnixPeiZhiLei& config = GlobalConfiguration();
    auto contains = [](const Text& text, const Text& part) { return text.find(part) != Text::npos; };
    for (const auto& [name, pos] : config.sectionIndex) {
        if (!sectionName.empty() && name != sectionName) continue;
        if (!sectionContains.empty() && !contains(name, sectionContains)) continue;
        if (!sectionLacks.empty() && contains(name, sectionLacks)) continue;
        const TextToTextMap* map = config.MapAt(pos);
        if (!map) continue;
        for (const auto& [key, value] : *map) {
            if (!keyContains.empty() && (key.empty() || !contains(key, keyContains))) continue;
            if (!keyLacks.empty() && contains(key, keyLacks)) continue;
            target.push_back(key);
        }
    }
    return int32_t(target.size());
}
