#include "engine/Config.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <future>
#include <memory>
#include <thread>
#include <utility>

#include "base/core/Files.h"
#include "base/core/MessagePump.h"
#include "base/core/NativePath.h"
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

constexpr char16_t kRecordDigestKey[] = u"内容";
constexpr char16_t kAsidePrefix[] = u"未能使用.";
// Before the name of a side file that another program changed during a session, kept as it was.
constexpr char16_t kChangedElsewherePrefix[] = u"别处改动.";
// Side files from this size on that a write replaces are read for the check before it while the new
// text is written.
constexpr off_t kDigestAheadFrom = off_t(1) << 20;

// What a side file was found to be when read.
enum class SideFound { Read, Missing, Link, NotRegular, Failed };

// Reads <folder>/ini/<name> one part at a time without following a link (see ReadFileBelow): what
// is checked is what is read.
SideFound ReadSideFileAt(const Text& folder, const Text& name, ByteBuffer& bytes, int& error, unsigned& mode) {
    const FileResult read = ReadFileBelow(folder, u"ini/" + name, bytes, &mode);
    error = read.error;
    if (read) return SideFound::Read;
    if (read.Missing()) return SideFound::Missing;
    if (read.error == ELOOP) return SideFound::Link;
    return read.error == kNotRegularFile || read.error == EISDIR ? SideFound::NotRegular : SideFound::Failed;
}

// Names under <folder>/ini that begin with the prefix and then "[" (the side files of one
// configuration file), each without the prefix, and whether it is a regular file.
std::vector<std::pair<Text, bool>> SideFileNamesIn(const Text& folder, const Text& prefix) {
    std::vector<std::pair<Text, bool>> names;
    const int dir = ::open(PathToNative(EnsureTrailingBackslash(folder) + u"ini").c_str(),
                           O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir < 0) return names;
    DIR* list = ::fdopendir(dir);
    if (!list) {
        ::close(dir);
        return names;
    }
    const Text start = prefix + u"[";
    while (const dirent* e = ::readdir(list)) {
        const Text name = PathFromNative(e->d_name);
        if (name.size() <= start.size() || name.compare(0, start.size(), start) != 0) continue;
        struct stat st {};
        const bool regular = ::fstatat(dirfd(list), e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode);
        names.emplace_back(name.substr(prefix.size()), regular);
    }
    ::closedir(list);
    std::sort(names.begin(), names.end());
    return names;
}

constexpr char16_t kLinkWhy[] = u"这是一个链接，不是普通文件";
constexpr char16_t kNotRecordedWhy[] = u"记录中没有它，不属于这次保存";
constexpr char16_t kMissingWhy[] = u"文件不见了";
constexpr char16_t kOtherContentWhy[] = u"内容与记录不符，属于另一次保存";

Text SizeMismatchWhy(uint64_t found, uint64_t recorded) {
    return u"有 " + IntToText(int64_t(found)) + u" 字节，记录的是 " + IntToText(int64_t(recorded)) +
           u" 字节（被截短或改动过）";
}

// The SHA-1 of the regular file `name` in the open folder, read now (Sha1OfFileAt); false when it is no
// regular file or cannot be read whole. st: its status as opened.
bool HashFileAt(int dir, const char* name, Text& sha1, struct stat& st) {
    std::string hex;
    uint64_t size = 0;
    if (!Sha1OfFileAt(dir, name, hex, size, st)) return false;
    sha1 = ToText(hex);
    return true;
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

Text rg_VarnixPeiZhiLei::SideFileStem() const {
    const Text folder = GetFolderPart(filePath);
    if (folder.empty()) return Text();
    Text prefix = GetFileNameWithoutExtension(filePath);
    if (prefix == kSettingsBaseName) prefix.clear();
    return EnsureTrailingBackslash(folder) + u"ini/" + prefix;
}

Text rg_VarnixPeiZhiLei::LongTextPath(const Text& key) const {
    // "/" would reach into other folders and NUL cannot be in a file name: such a side file
    // cannot exist, as on a file system that refuses the character.
    for (const Text* part : {&currentSection, &key})
        if (part->find_first_of(Text(u"/\0", 2)) != Text::npos) return Text();
    const Text stem = SideFileStem();
    return stem.empty() ? Text() : stem + u"[" + currentSection + u"]" + key;
}

Text rg_VarnixPeiZhiLei::ReadLongText(const Text& key, const Text& defaultValue) {
    LongTextRead pending = StartLongTextRead(key);
    if (holdTexts_ && !pending.path.empty())
        if (auto held = heldTexts_.find(pending.path); held != heldTexts_.end())
            return held->second.missing ? defaultValue : held->second.text;
    const Text path = pending.path;
    ReadLongTextFile(pending);
    const bool missing = pending.why.empty() && pending.read.Missing();
    Text text = TakeLongTextRead(std::move(pending), defaultValue);
    if (holdTexts_ && !path.empty()) heldTexts_[path] = {missing, missing ? Text() : text};
    return text;
}

void rg_VarnixPeiZhiLei::HoldLongTexts(bool hold) {
    holdTexts_ = hold;
    if (!hold) heldTexts_.clear();
}

rg_VarnixPeiZhiLei::LongTextRead rg_VarnixPeiZhiLei::StartLongTextRead(const Text& key) const {
    LongTextRead pending;
    pending.path = LongTextPath(key);
    pending.settingsPath = filePath;
    if (pending.path.empty()) return pending;
    pending.recordActive = sideRecordActive_;
    const SideMark* expected = nullptr;
    if (auto it = sideMarks_.find(pending.path); it != sideMarks_.end())
        expected = &it->second;
    else if (auto r = recordedMarks_.find(pending.path.substr(SideFileStem().size())); r != recordedMarks_.end())
        expected = &r->second;
    if (expected) {
        pending.expected = true;
        pending.expectedSize = expected->size;
        pending.expectedSha1 = expected->sha1;
    }
    return pending;
}

void rg_VarnixPeiZhiLei::ReadLongTextFile(LongTextRead& pending) {
    if (pending.path.empty()) return;
    ByteBuffer bytes;
    int error = 0;
    unsigned mode = 0;
    const SideFound found =
        ReadSideFileAt(GetFolderPart(pending.settingsPath), GetFileNamePart(pending.path), bytes, error, mode);
    pending.present = found != SideFound::Missing;
    FileResult& read = pending.read;
    if (found == SideFound::Link && !pending.recordActive) {
        // A file of an earlier version: a link that stays in the configuration's folder is read as it
        // always was.
        read = SideFileOutside(pending.path, pending.settingsPath);
        if (read) read = ReadWholeFile(pending.path, bytes);
    } else if (found == SideFound::Missing) {
        read = FileResult::Failure(ENOENT);
    } else if (found == SideFound::Failed) {
        read = FileResult::Failure(error);
    }
    if (read) {
        pending.size = bytes.size();
        pending.digest = ToText(Sha1Hex(bytes));
    }
    if (found == SideFound::NotRegular) {
        pending.why = NotRegularFileMessage(mode);
    } else if (found == SideFound::Link && pending.recordActive) {
        pending.why = kLinkWhy;
    } else if (pending.recordActive && (read || read.Missing())) {
        if (!read && pending.expected)
            pending.why = kMissingWhy;
        else if (read && !pending.expected)
            pending.why = kNotRecordedWhy;
        else if (read && pending.expectedSize != bytes.size())
            pending.why = SizeMismatchWhy(bytes.size(), pending.expectedSize);
        else if (read && pending.digest != pending.expectedSha1)
            pending.why = kOtherContentWhy;
    }
    if (pending.why.empty() && !read.Missing()) pending.text = Utf16LeBytesToText(bytes);
}

void rg_VarnixPeiZhiLei::ReadLongTextFileWhilePumping(LongTextRead& pending) {
    std::future<void> reading = std::async(std::launch::async, [&pending] { ReadLongTextFile(pending); });
    while (reading.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready) WaitWithMessagePump(20);
    reading.get();
}

Text rg_VarnixPeiZhiLei::TakeLongTextRead(LongTextRead&& done, const Text& defaultValue) {
    if (done.path.empty()) return defaultValue;
    readSinceLoad_.insert(done.path);
    if (!done.why.empty()) {
        // Empty, not the default: a reader's default may be another entry's list.
        NoteMismatch(done.path, done.path.substr(SideFileStem().size()), std::move(done.why), done.present);
        return Text();
    }
    // A side file that exists but cannot be read gives the empty text, and is not written over
    // until it has been read.
    NoteReadResult(done.path, done.read);
    Text result = done.read.Missing() ? defaultValue : std::move(done.text);
    if (done.read) {
        sideMarks_[done.path] = {done.size, done.digest, false};
        // Remembered as the text it stands for, so writing the same text back writes nothing.
        longTextHashes[done.path] = done.size % 2 == 0 ? done.digest : Sha1OfText(result);
    } else if (done.read.Missing()) {
        sideMarks_.erase(done.path);
        longTextHashes[done.path] = Sha1OfText(result);
    }
    return result;
}

void rg_VarnixPeiZhiLei::NoteMismatch(const Text& path, const Text& name, Text why, bool present) {
    SideFileMismatch m{name, std::move(why), Text()};
    sideMarks_.erase(path);
    recordedMarks_.erase(name);
    longTextHashes.erase(path);
    if (present && setAsideSideFiles) {
        // Renamed beside itself, never over another file set aside before.
        const Text folder = GetFolderPart(path) + u"/";
        Text aside = kAsidePrefix + GetFileNamePart(path);
        for (int32_t n = 2; PathExists(folder + aside) && n < 1000; ++n)
            aside = kAsidePrefix + GetFileNamePart(path) + u" (" + IntToText(n) + u")";
        if (MoveFileNoReplace(path, folder + aside)) m.aside = aside;
    }
    // A file still there (not moved, or a received scheme's) is not written over.
    NoteReadResult(path, !present || !m.aside.empty() ? FileResult::Success()
                                                       : FileResult::Failure(EEXIST, u"长文本文件与记录不符：" + m.why));
    mismatches_.push_back(std::move(m));
}

Text rg_VarnixPeiZhiLei::MismatchLine(const SideFileMismatch& m) const {
    Text what = u"ini/" + GetFileNamePart(SideFileStem()) + m.name;
    // A list of an entry of the function group: "[功能组]3_欲替换" is the fourth entry's.
    const Text group = u"[功能组]";
    if (m.name.compare(0, group.size(), group) == 0) {
        const size_t underscore = m.name.find(u'_', group.size());
        const Text number = m.name.substr(group.size(), underscore == Text::npos ? 0 : underscore - group.size());
        if (!number.empty() && number.find_first_not_of(u"0123456789") == Text::npos && number.size() < 6)
            what = u"第 " + IntToText(TextToInt(number) + 1) + u" 个功能的“" + m.name.substr(underscore + 1) + u"”（" +
                   what + u"）";
    }
    return what + u"：" + m.why + (m.aside.empty() ? Text() : u"；已原样改名为 " + m.aside);
}

Text rg_VarnixPeiZhiLei::TakeSideFileMismatchText() {
    Text lines;
    for (SideFileMismatch& m : mismatches_) {
        if (std::exchange(m.told, true)) continue;
        lines += (lines.empty() ? u"" : u"\r\n") + MismatchLine(m);
    }
    return lines;
}

Text rg_VarnixPeiZhiLei::TakeSectionMismatchText(const Text& section) {
    Text lines;
    const Text start = u"[" + section + u"]";
    for (SideFileMismatch& m : mismatches_) {
        if (!TextStartsWith(m.name, start) || std::exchange(m.toldForSection, true)) continue;
        m.told = true;
        lines += (lines.empty() ? u"" : u"\r\n") + MismatchLine(m);
    }
    return lines;
}

void rg_VarnixPeiZhiLei::CheckUnreadSideFiles(uint64_t hashUpTo) {
    if (!sideRecordActive_ || SideFileStem().empty()) return;
    const Text stem = SideFileStem();
    const Text folder = GetFolderPart(filePath);
    const int dir = ::open(PathToNative(EnsureTrailingBackslash(folder) + u"ini").c_str(),
                           O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir < 0) return;
    const auto noted = [this](const Text& name) {
        return std::any_of(mismatches_.begin(), mismatches_.end(), [&](const SideFileMismatch& m) { return m.name == name; });
    };
    std::set<Text> present;
    for (const auto& [name, regular] : SideFileNamesIn(folder, GetFileNamePart(stem))) {
        present.insert(name);
        const Text full = stem + name;
        // Read since the load: checked then, and again at every read.
        if (readSinceLoad_.count(full) || noted(name)) continue;
        const auto recorded = recordedMarks_.find(name);
        if (recorded == recordedMarks_.end()) {
            NoteMismatch(full, name, kNotRecordedWhy, true);
            continue;
        }
        const std::string native = PathToNative(GetFileNamePart(full));
        struct stat st {};
        Text why;
        if (::fstatat(dir, native.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            present.erase(name);  // gone meanwhile: told below
            continue;
        }
        Text sha1;
        if (S_ISLNK(st.st_mode))
            why = kLinkWhy;
        else if (!S_ISREG(st.st_mode))
            why = NotRegularFileMessage(st.st_mode);
        else if (uint64_t(st.st_size) != recorded->second.size)
            why = SizeMismatchWhy(uint64_t(st.st_size), recorded->second.size);
        else if (uint64_t(st.st_size) <= hashUpTo && HashFileAt(dir, native.c_str(), sha1, st) && sha1 != recorded->second.sha1)
            why = kOtherContentWhy;
        if (!why.empty()) NoteMismatch(full, name, std::move(why), true);
    }
    ::close(dir);
    std::vector<Text> missing;
    for (const auto& [name, mark] : recordedMarks_)
        if (!present.count(name) && !readSinceLoad_.count(stem + name) && !noted(name)) missing.push_back(name);
    for (const Text& name : missing) NoteMismatch(stem + name, name, kMissingWhy, false);
}

void rg_VarnixPeiZhiLei::AfterLoad(const Text& path) {
    (void)path;
    recordedMarks_.clear();
    sideRecordActive_ = false;
    mismatches_.clear();
    readSinceLoad_.clear();
    auto section = sectionIndex.find(kSideFileRecordSection);
    if (section == sectionIndex.end()) return;
    const TextToTextMap* map = MapAt(section->second);
    const TextToTextMap entries = map ? *map : TextToTextMap();
    DeleteValue(kSideFileRecordSection, Text());
    Text digest;
    for (const auto& [key, value] : entries) {
        if (key == kRecordDigestKey) {
            digest = value;
            continue;
        }
        // size,sha1,name
        const size_t a = value.find(u','), b = a == Text::npos ? Text::npos : value.find(u',', a + 1);
        if (b == Text::npos) continue;
        const Text size = value.substr(0, a);
        if (size.empty() || size.size() > 15 || size.find_first_not_of(u"0123456789") != Text::npos) continue;
        recordedMarks_[IniTextFromStored(value.substr(b + 1))] = {uint64_t(TextToInt64(size)), value.substr(a + 1, b - a - 1), false};
    }
    // The record holds for this content only: a file saved again by an earlier version, which keeps
    // the section as it found it, has none.
    Text rest;
    BuildIniText(rest);
    ByteBuffer copy;
    const std::string_view units = Utf16LeBytesView(rest, copy);
    sideRecordActive_ = !digest.empty() && digest == ToText(Sha1Hex(units.data(), units.size()));
    if (!sideRecordActive_) recordedMarks_.clear();
}

void rg_VarnixPeiZhiLei::BeforeSaveText(const Text& path, bool batch) {
    DeleteValue(kSideFileRecordSection, Text());
    if (path != filePath || SideFileStem().empty()) return;
    const Text stem = SideFileStem();
    const Text folder = GetFolderPart(filePath);
    std::map<Text, SideMark> record;
    stale_.clear();
    const auto leftOut = [&](const Text& name) {
        for (const auto& [section, written] : rewritten_)
            if (TextStartsWith(name, u"[" + section + u"]")) return written.count(name) == 0;
        return false;
    };
    for (const auto& [name, regular] : SideFileNamesIn(folder, GetFileNamePart(stem))) {
        const Text full = stem + name;
        if (leftOut(name)) {
            // Removed once the save is in place, only where it still holds what this object read or
            // wrote there, or what the loaded record says: a file the program cannot show it made
            // stays (the next start sets it aside and names it).
            if (!regular) continue;
            if (auto known = sideMarks_.find(full); known != sideMarks_.end())
                stale_.emplace_back(full, known->second);
            else if (auto recorded = recordedMarks_.find(name); recorded != recordedMarks_.end())
                stale_.emplace_back(full, recorded->second);
            continue;
        }
        if (auto staged = stagedMarks_.find(full); batch && staged != stagedMarks_.end()) {
            record[name] = staged->second;
        } else if (!regular) {
            continue;
        } else if (auto known = sideMarks_.find(full); known != sideMarks_.end()) {
            record[name] = known->second;
        } else if (auto recorded = recordedMarks_.find(name); recorded != recordedMarks_.end()) {
            record[name] = recorded->second;
        } else if (!sideRecordActive_) {
            // A file of an earlier version: its side files are taken as they are, once.
            ByteBuffer bytes;
            int error = 0;
            unsigned mode = 0;
            if (ReadSideFileAt(folder, GetFileNamePart(full), bytes, error, mode) == SideFound::Read)
                record[name] = {bytes.size(), ToText(Sha1Hex(bytes)), false};
        }
    }
    if (batch)
        for (const auto& [full, mark] : stagedMarks_)
            if (full.compare(0, stem.size(), stem) == 0) record.emplace(full.substr(stem.size()), mark);
    if (batch) stagedMarks_.clear();
    rewritten_.clear();
    // Recorded also when there are none: a side file that a save which did not complete left behind
    // is then never taken for this file's.
    Text rest;
    BuildIniText(rest);
    ByteBuffer copy;
    const std::string_view units = Utf16LeBytesView(rest, copy);
    SetValue(kSideFileRecordSection, kRecordDigestKey, ToText(Sha1Hex(units.data(), units.size())));
    int32_t n = 0;
    for (const auto& [name, mark] : record)
        SetValue(kSideFileRecordSection, IntToText(++n),
                 IntToText(int64_t(mark.size)) + u"," + mark.sha1 + u"," + IniTextToStored(name));
}

void rg_VarnixPeiZhiLei::AfterSaveText() {
    DeleteValue(kSideFileRecordSection, Text());
}

void rg_VarnixPeiZhiLei::AfterSaved(bool batch) {
    // Named by no record now. Removed only under the save lock the batch holds, so that no other
    // instance's save of the same names can come between.
    if (batch)
        for (const auto& [path, mark] : stale_) {
            // One left stays unnamed by the record: never read, and set aside at the next start.
            (void)RemoveFileHolding(path, mark.size, ToUtf8(mark.sha1));
            sideMarks_.erase(path);
            longTextHashes.erase(path);
        }
    stale_.clear();
}

void rg_VarnixPeiZhiLei::RewriteSideFilesOf(const Text& section) {
    rewritten_[section].clear();
}

FileResult rg_VarnixPeiZhiLei::WriteLongText(const Text& key, const Text& value, SafeWriteBatch* batch) {
    ByteBuffer copy;
    return WriteLongText(key, Utf16LePiecesOf(value, copy), batch);
}

FileResult rg_VarnixPeiZhiLei::WriteLongText(const Text& key, const Utf16LePieces& value, SafeWriteBatch* batch,
                                             bool edited, bool together) {
    const Text path = LongTextPath(key);
    if (path.empty()) return FileResult::Failure(EINVAL, u"没有可用的长文本文件路径");
    if (auto rewritten = rewritten_.find(currentSection); rewritten != rewritten_.end())
        rewritten->second.insert(path.substr(SideFileStem().size()));
    const auto known = longTextHashes.find(path);
    // The same non-empty text as last read or written is not written again.
    const auto unchanged = [&](const Text& digest) {
        return !value.empty && known != longTextHashes.end() && known->second == digest;
    };
    // The text's digest, its bytes handed to `put` (when there is one) as they are hashed: a text of
    // hundreds of megabytes is gone through once.
    uint64_t size = 0;
    const auto hashAndPut = [&value, &size](const BytePut* put) {
        Sha1Stream sha;
        size = 0;
        value.each([&](std::string_view bytes) {
            sha.Update(bytes.data(), bytes.size());
            size += bytes.size();
            return !put || (*put)(bytes);
        });
        return ToText(sha.Hex());
    };
    const FileResult refused = RefusalToOverwrite(path);
    if (batch && together && refused && !value.empty) {
        // Written beside the side file now, hashed as it goes, and put in place with the batch's
        // other files: the text is never copied out whole, and the side file changes only with the save.
        if (FileResult made = CreateFolders(GetFolderPart(path)); !made) return made;
        auto mark = std::make_shared<SideMark>();
        std::string sha1;
        const BytePieces pieces = [&value](const BytePut& put) {
            value.each([&put](std::string_view bytes) { return put(bytes); });
            return true;
        };
        // A text found unchanged at the end is not put in place, unless the caller knows it was edited;
        // one that is, over a side file changed elsewhere, only once that file is kept. A large side
        // file is read for that while the text is written (`replaced`).
        bool asked = false, kept = true;
        const WantedPieces wanted = [&](const std::string& digest, const FileDigest* replaced) {
            if (!edited && unchanged(ToText(digest))) return false;
            if (!std::exchange(asked, true)) kept = KeepChangedElsewhere(path, batch, replaced);
            return kept;
        };
        FileResult added = AddPiecesTogether(
            *batch, path, pieces, sha1, mark->size,
            [this, path, mark] {
                longTextHashes[path] = mark->sha1;
                sideMarks_[path] = *mark;
            },
            wanted);
        if (!added) return added;
        if (!wanted(sha1, nullptr)) return kept ? added : ChangedElsewhereRefusal(path);
        mark->sha1 = ToText(sha1);
        mark->written = true;
        stagedMarks_[path] = *mark;
        return FileResult::Success();
    }
    // A batch saved together replaces a link as a name; a single write would follow it, so it is
    // made only to a side file that lies in the settings' folder.
    const FileResult outside = batch ? FileResult::Success() : SideFileOutside(path, filePath);
    if (refused && outside && !batch && !value.empty) {
        // Hashed while written (by the writer, beside the converting of the next pieces), for the
        // settings file's record of it; a text found unchanged at the end leaves the side file as it
        // is, unless the caller knows it was edited.
        Text digest;
        bool kept = true;
        // A large side file that the check below reads is read while the text is written.
        const std::shared_future<FileDigest> replaced =
            ChecksBeforeOverwrite(path, nullptr) ? DigestAhead(PathToNative(path), kDigestAheadFrom) : std::shared_future<FileDigest>();
        FileResult written = WriteBytesToFile(path, [&](const BytePut& put, const WrittenDigest& writtenDigest) {
            size = 0;
            value.each([&](std::string_view bytes) {
                size += bytes.size();
                return put(bytes);
            });
            digest = ToText(writtenDigest());
            if (!edited && unchanged(digest)) return false;
            const FileDigest* read = replaced.valid() && replaced.get().read ? &replaced.get() : nullptr;
            kept = KeepChangedElsewhere(path, nullptr, read);
            return kept;
        });
        if (written && !kept) return ChangedElsewhereRefusal(path);
        if (written) {
            longTextHashes[path] = digest;
            sideMarks_[path] = {size, digest, true};
        }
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
        sideMarks_[path] = {0, digest, true};
        return FileResult::Success();
    }
    if (!KeepChangedElsewhere(path, batch)) return ChangedElsewhereRefusal(path);
    const SideMark mark{size, digest, true};
    if (batch) {
        stagedMarks_[path] = mark;
        return WriteBytesToFile(path, bytes, *batch, [this, path, digest, mark] {
            longTextHashes[path] = digest;
            sideMarks_[path] = mark;
        });
    }
    if (!outside) return outside;
    if (FileResult written = WriteBytesToFile(path, bytes); !written) return written;  // the empty text
    longTextHashes[path] = digest;
    sideMarks_[path] = mark;
    return FileResult::Success();
}

const rg_VarnixPeiZhiLei::SideMark* rg_VarnixPeiZhiLei::KnownSideMark(const Text& path) const {
    const Text stem = SideFileStem();
    if (stem.empty() || path.compare(0, stem.size(), stem) != 0) return nullptr;
    if (auto it = sideMarks_.find(path); it != sideMarks_.end()) return &it->second;
    if (auto recorded = recordedMarks_.find(path.substr(stem.size())); recorded != recordedMarks_.end())
        return &recorded->second;
    return nullptr;
}

bool rg_VarnixPeiZhiLei::ChecksBeforeOverwrite(const Text& path, const SafeWriteBatch* batch) const {
    // Another instance's save is no other hand: the later save replaces the earlier one whole.
    const Text stem = SideFileStem();
    if (!setAsideSideFiles || stem.empty() || path.compare(0, stem.size(), stem) != 0 ||
        (batch && batch->MainFileSavedElsewhere()))
        return false;
    // A file of an earlier version, without a record: its side files are taken as they are.
    return KnownSideMark(path) || sideRecordActive_;
}

bool rg_VarnixPeiZhiLei::KeepChangedElsewhere(const Text& path, const SafeWriteBatch* batch, const FileDigest* read) {
    if (!ChecksBeforeOverwrite(path, batch)) return true;
    const SideMark* known = KnownSideMark(path);
    struct stat st {};
    // Nothing there, or no file (a link is replaced as a name; the file it leads to is not written).
    if (::lstat(PathToNative(path).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return true;
    // What the file holds now, by its bytes: read during this save (while the new text was written)
    // where the name still holds the file read then, else read here. Never a digest kept from an
    // earlier read for the file's status: a write through a shared mapping changes no size or time.
    Text sha1;
    struct stat opened {};
    if (read && read->read && read->status.st_dev == st.st_dev && read->status.st_ino == st.st_ino) {
        sha1 = ToText(read->sha1);
        opened = read->status;
        opened.st_size = off_t(read->size);
    } else if (!HashFileAt(AT_FDCWD, PathToNative(path).c_str(), sha1, opened)) {
        return false;
    }
    if (known && uint64_t(opened.st_size) == known->size && sha1 == known->sha1) return true;
    // Another program wrote it since this session read or wrote it: it is kept under a name of its
    // own (a second name, or a copy), byte for byte, and named; then the save may replace the name.
    const Text folder = GetFolderPart(path) + u"/";
    Text aside = kChangedElsewherePrefix + GetFileNamePart(path);
    FileResult linked = LinkOrCopyNoReplace(path, folder + aside);
    for (int32_t n = 2; !linked && linked.error == EEXIST && n < 1000; ++n) {
        aside = kChangedElsewherePrefix + GetFileNamePart(path) + u" (" + IntToText(n) + u")";
        linked = LinkOrCopyNoReplace(path, folder + aside);
    }
    if (!linked) return false;
    // What is there now is known: a save given up and tried again keeps it once.
    sideMarks_[path] = {uint64_t(opened.st_size), sha1, false};
    changedElsewhere_.push_back(u"ini/" + GetFileNamePart(path) + u" → " + aside);
    return true;
}

FileResult rg_VarnixPeiZhiLei::ChangedElsewhereRefusal(const Text& path) {
    return FileResult::Failure(EEXIST, u"长文本文件在本次运行中被别的程序改动过，未能把它另存，所以没有覆盖它：" + path);
}

Text rg_VarnixPeiZhiLei::TakeChangedElsewhereText() {
    Text lines;
    for (const Text& line : std::exchange(changedElsewhere_, {})) lines += (lines.empty() ? u"" : u"\r\n") + line;
    if (lines.empty()) return lines;
    return u"以下长文本文件在本次运行中被别的程序改动过。保存设置时没有覆盖它们的内容，已原样另存为：\r\n" + lines +
           u"\r\n\r\n（都在设置文件夹的 ini 文件夹中。）";
}

void rg_VarnixPeiZhiLei::ForgetWrittenFiles() {
    longTextHashes.clear();
    ForgetWrittenContent();
    // Another process saved the file since: the side files this object did not write are as that
    // save's record says.
    for (auto it = sideMarks_.begin(); it != sideMarks_.end();)
        it = it->second.written ? std::next(it) : sideMarks_.erase(it);
    if (filePath.empty()) return;
    rg_VarnixPeiZhiLei onDisk;
    onDisk.LoadFromFile(filePath);
    recordedMarks_ = std::move(onDisk.recordedMarks_);
    sideRecordActive_ = onDisk.sideRecordActive_;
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
