#include "engine/IniStore.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <set>
#include <utility>

#include "base/core/IniValues.h"
#include "base/core/MessagePump.h"
#include "base/core/NativePath.h"
#include "base/core/PathHelpers.h"
#include "base/core/Sha1.h"
#include "base/core/Utf16Bytes.h"
#include "text/Encoding.h"
#include "text/FileNames.h"
#include "text/LineReaders.h"

namespace {
constexpr int32_t kSha1AlgorithmId = 0x8004;
constexpr char kByteOrderMark[] = "\xFF\xFE";

Text Sha1OfUnits(const void* data, size_t size) {
    return ToText(Sha1Hex(data, size));
}

bool StartsWith(std::string_view bytes, std::string_view mark) {
    return bytes.substr(0, mark.size()) == mark;
}

// The text of a settings or scheme file. The program writes UTF-16LE after FF FE, and reads bytes
// without a mark as UTF-16LE too, as it always has; but a text editor may have saved the file again
// as UTF-8 (with or without its mark) or as UTF-16BE, and such a file is read as what it is. Without
// a mark, UTF-8 is taken only when every byte sequence is valid UTF-8 and there is no zero byte,
// which every UTF-16 ini text has ("[", "=" and the line breaks).
// utf16 tells whether the bytes were taken as UTF-16 (either byte order).
Text DecodeSettingsBytes(std::string_view bytes, bool& utf16) {
    utf16 = true;
    if (StartsWith(bytes, kByteOrderMark)) return Utf16LeBytesToText(bytes.substr(2));
    if (StartsWith(bytes, "\xFE\xFF")) return TextFromUtf16BeBytes(bytes.substr(2));
    utf16 = false;
    if (StartsWith(bytes, "\xEF\xBB\xBF")) return ToText(bytes.substr(3));
    if (!bytes.empty() && bytes.find('\0') == std::string_view::npos) {
        Text text = ToText(bytes);
        if (ToUtf8(text) == bytes) return text;  // invalid sequences would not come back unchanged
    }
    utf16 = true;
    return Utf16LeBytesToText(bytes);
}

// Whether this user may write the file by its permission bits (root: any write bit). A file made
// read-only by its owner says "keep me as I am", even where its folder would let it be replaced.
// Another user's file in the folder is left to the folder's permissions, as before.
bool WritableByOwnBits(const struct stat& st) {
    const uid_t me = ::geteuid();
    if (me == st.st_uid) return (st.st_mode & S_IWUSR) != 0;
    return me != 0 || (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
}

FileResult ReadOnlyFileRefusal(const Text& file, const Text& linkToIt, unsigned mode) {
    char bits[8];
    std::snprintf(bits, sizeof bits, "%04o", mode & 07777u);
    return FileResult::Failure(
        kFileReadOnly, u"文件是只读的（权限 " + ToText(std::string(bits)) + u"），没有替换它：" + ShownName(file) +
                           (linkToIt.empty() ? Text() : u"（" + ShownName(linkToIt) + u" 是指向它的链接）") +
                           u"\r\n要保存，请先允许写入这个文件，例如在终端中执行：chmod u+w '" + ShownName(file) + u"'");
}

FileResult LinkLeadingNowhereRefusal(const Text& path, const KeptLink& link, LinkLeads leads) {
    if (leads == LinkLeads::IntoMissingFolder)
        return FileResult::Failure(
            ENOENT, ShownName(path) + u" 是指向 " + ShownName(link.target) + u" 的链接，而它所在的文件夹 " +
                        ShownName(GetFolderPart(link.target)) +
                        u" 不存在（也许在还没有挂载的磁盘上）。链接保持原样，没有保存。\r\n"
                        u"请让这个文件夹可用（例如挂载那个磁盘）后再保存；不再使用它时，可以删除这个链接。");
    return FileResult::Failure(ELOOP, ShownName(path) + u" 是一个链接，但它指向的 " + ShownName(link.target) +
                                          u" 不是普通文件（或者链接绕成了圈）。链接保持原样，没有保存。");
}

bool IsLineBreak(char16_t c) {
    return c == u'\r' || c == u'\n';
}

// Whether the text's first line is the head line, which announces the end line, or the text is what
// a cut within that line left of it.
bool BeginsWithHead(TextView text) {
    const TextView head = kIniHeadLine;
    if (text.size() <= head.size()) return !text.empty() && head.starts_with(text);
    return text.starts_with(head) && IsLineBreak(text[head.size()]);
}

// Whether one of the text's lines is the end line, ended. It is the last line the program writes,
// so whatever stands before it is whole; lines after it can only come from a hand edit. Its line
// end counts: a key line cut short could read like the end line up to there, but its line end
// stands after an "=".
bool HasEndLine(TextView text) {
    const TextView end = kIniEndLine;
    for (size_t at = text.rfind(end); at != TextView::npos && at > 0; at = text.rfind(end, at - 1)) {
        const size_t after = at + end.size();
        if (IsLineBreak(text[at - 1]) && after < text.size() && IsLineBreak(text[after])) return true;
    }
    return false;
}

// Signs that a file was cut short; success when there are none. A file whose head announces the
// end line (ownHead, see BeginsWithHead) is whole exactly when that line is there. Any other file
// (of an earlier version, or one whose head was edited away) is judged as before by what every save
// writes: whole UTF-16 units after the byte order mark, an end to every line, no section without
// keys.
FileResult CutShortSigns(std::string_view bytes, bool utf16, const Text& text, bool ownHead) {
    auto cut = [](TextView why) { return FileResult::Failure(kFileCutShort, u"文件不完整：" + Text(why)); };
    if (ownHead)
        return HasEndLine(text) ? FileResult::Success() : cut(u"结尾缺失，没有最后一行“" + Text(kIniEndLine) + u"”");
    if (utf16 && bytes.size() % 2 != 0) return cut(u"字节数是奇数，最后一个字符只剩半个");
    // A settings or scheme file always holds a section: a byte order mark alone is what a cut left.
    // A file of no bytes stays an empty store (an empty "软件配置.ini" is how a portable install is
    // made).
    if (text.empty()) return bytes.empty() ? FileResult::Success() : cut(u"只有字节顺序标记，没有内容");
    // The line end the reader takes for this text (see ParseIniText) must end its last line too.
    const TextView end = text.find(u"\r\n") != Text::npos ? u"\r\n" : text.find(u'\r') != Text::npos ? u"\r" : u"\n";
    if (!TextView(text).ends_with(end)) return cut(u"最后一行没有结束");
    const TextView body = TextView(text).substr(0, text.size() - end.size());
    const size_t brk = body.find_last_of(u"\r\n");
    const TextView last = brk == TextView::npos ? body : body.substr(brk + 1);
    if (last.size() >= 2 && last.front() == u'[' && last.back() == u']') return cut(u"最后一节没有内容");
    return FileResult::Success();
}

// Whether a piece after a lone line break within a line is a line of its own rather than more of
// a value: a section line, or a key line.
bool IsLineOfItsOwn(TextView piece) {
    return (piece.size() >= 2 && piece.front() == u'[' && piece.back() == u']') ||
           piece.find(u'=') != TextView::npos;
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
    FileResult read = ReadWholeFile(path, bytes);
    bool utf16 = false;
    Text text = DecodeSettingsBytes(bytes, utf16);
    const bool holdsText = !text.empty();
    const bool ownHead = BeginsWithHead(text);
    FileResult cutShort = read ? CutShortSigns(bytes, utf16, text, ownHead) : FileResult::Success();
    ParseLines(std::move(text));
    // A file with text in it of which nothing parsed is not this program's (or is damaged), and one
    // cut short holds less than it did: either is kept as it is, like a file that could not be read.
    // (A file with the program's head is its own, whole or cut short, even with no section.)
    if (read && sectionIndex.empty() && holdsText && !ownHead)
        read = FileResult::Failure(EILSEQ, u"文件内容无法识别");
    if (read && !cutShort) read = std::move(cutShort);
    NoteReadResult(path, read);
    // The digest is that of the content as a save would write it, so a file with lines the store
    // drops (stray text, another line end, a damaged tail) is not rewritten with less until
    // something is actually changed. For a file the program wrote, it is the digest of its bytes.
    Text canonical;
    BuildIniText(canonical);
    lastDigest = Sha1OfUnits(canonical.data(), canonical.size() * 2);
    knownDigests_[path] = lastDigest;
    AfterLoad(path);
    return true;
}

FileResult rg_VarnixNeiCunPeiZhiJiLei::SaveToFile(Text& path) {
    return Save(path, nullptr);
}

FileResult rg_VarnixNeiCunPeiZhiJiLei::SaveToFile(Text& path, SafeWriteBatch& batch) {
    return Save(path, &batch);
}

FileResult rg_VarnixNeiCunPeiZhiJiLei::Save(Text& path, SafeWriteBatch* batch) {
    // What is written and where is fixed before messages are pumped: a handler run by the pump
    // may change the store or even load another file into it.
    const Text target = path.empty() ? filePath : path;
    Text text;
    BeforeSaveText(target, batch != nullptr);
    BuildIniText(text);
    AfterSaveText();
    ProcessPendingMessages();
    const Text digest = Sha1OfUnits(text.data(), text.size() * 2);
    if (!target.empty()) {
        auto known = knownDigests_.find(target);
        if (known != knownDigests_.end() && known->second == digest) return FileResult::Success();
    }
    if (path.empty()) path = target;
    if (target.empty()) return FileResult::Failure(EINVAL, u"没有指定文件");
    if (FileResult refused = RefusalToOverwrite(target); !refused) return refused;
    // A link of the user's that leads nowhere a file can be made is never replaced by a file: where it
    // leads may be a disk not mounted yet.
    KeptLink link;
    const LinkLeads leads = keepLinkedFile ? WhereLinkLeads(target, link) : LinkLeads::NotALink;
    if (leads == LinkLeads::IntoMissingFolder || leads == LinkLeads::ElsewhereThanAFile)
        return LinkLeadingNowhereRefusal(target, link, leads);
    // The user's own file, or the one a link of theirs leads to, that they made read-only.
    struct stat now {};
    const Text file = leads == LinkLeads::ToFile ? link.target : target;
    if (keepReadOnlyFile && ::lstat(PathToNative(file).c_str(), &now) == 0 && S_ISREG(now.st_mode) &&
        !WritableByOwnBits(now))
        return ReadOnlyFileRefusal(file, file == target ? Text() : target, now.st_mode);
    ByteBuffer bytes(kByteOrderMark, 2);
    bytes += TextToUtf16LeBytes(text);
    // No folder is created: a settings or scheme file lives in a folder that exists.
    if (batch && (leads == LinkLeads::ToFile || leads == LinkLeads::ToMissingFile)) {
        // The batch puts its file where the link is, with the side files in one step; the bytes then
        // go to the file the link leads to, and the link back in its place.
        return batch->Add(target, bytes, [this, target, digest, link, bytes] {
            lastDigest = digest;
            knownDigests_[target] = digest;
            if (WriteFileAtomically(link.target, bytes)) (void)PutLinkBack(target, link);
            NoteSavedMainFile(target);
            AfterSaved(true);
        });
    }
    if (batch) return batch->Add(target, bytes, [this, target, digest] {
        lastDigest = digest;
        knownDigests_[target] = digest;
        AfterSaved(true);
    });
    if (FileResult written = WriteFileAtomically(target, bytes); !written) return written;
    lastDigest = digest;
    knownDigests_[target] = digest;
    AfterSaved(false);
    return FileResult::Success();
}

void rg_VarnixNeiCunPeiZhiJiLei::NoteReadResult(const Text& path, const FileResult& read) {
    if (read || read.Missing())
        unreadable_.erase(path);
    else
        unreadable_[path] = read;
}

FileResult rg_VarnixNeiCunPeiZhiJiLei::ReadFailure(const Text& path) const {
    auto it = unreadable_.find(path);
    return it == unreadable_.end() ? FileResult::Success() : it->second;
}

FileResult rg_VarnixNeiCunPeiZhiJiLei::RefusalToOverwrite(const Text& path) const {
    auto it = unreadable_.find(path);
    if (it == unreadable_.end()) return FileResult::Success();
    return FileResult::Failure(
        it->second.error, u"上次未能读出这个文件（" + it->second.message + u"），为免丢失其内容，没有写入");
}

void rg_VarnixNeiCunPeiZhiJiLei::ParseIniText(const Text& text) {
    ParseLines(Text(text));
}

void rg_VarnixNeiCunPeiZhiJiLei::ParseLines(Text&& text) {
    // A lone CR or LF at the very end of the text ends the last line, whatever the text's line breaks.
    if (const size_t n = text.size();
        n > 0 && (text[n - 1] == u'\r' || (text[n - 1] == u'\n' && (n < 2 || text[n - 2] != u'\r'))))
        text.pop_back();
    rg_VarnixDouRuYiHangLei reader;
    reader.Source = std::move(text);
    reader.SetSeparator(Text());
    int64_t current = -1;
    Text line;
    while (reader.Position <= reader.LastIndex) {
        reader.ReadLine(line);
        size_t brk = line.find_first_of(u"\r\n");
        if (brk == Text::npos) {
            ParseLine(line, current);
            continue;
        }
        // Another kind of line break inside the line: a value's own line break, or the end of a
        // line that an editor wrote with other line breaks.
        Text logical = line.substr(0, brk);
        while (brk != Text::npos) {
            const size_t start = brk + 1;
            const size_t next = line.find_first_of(u"\r\n", start);
            const TextView piece =
                TextView(line).substr(start, next == Text::npos ? Text::npos : next - start);
            if (IsLineOfItsOwn(piece)) {
                ParseLine(logical, current);
                logical.assign(piece);
            } else {
                logical += line[brk];
                logical += piece;
            }
            brk = next;
        }
        ParseLine(logical, current);
    }
}

void rg_VarnixNeiCunPeiZhiJiLei::ParseLine(const Text& line, int64_t& current) {
    if (line.empty()) return;
    if (line.size() >= 2 && line.front() == u'[' && line.back() == u']') {
        Text name = line.substr(1, line.size() - 2);
        auto it = sectionIndex.find(name);
        if (it == sectionIndex.end() || !MapAt(it->second)) {
            sectionMaps.emplace_back();
            it = sectionIndex.insert_or_assign(std::move(name), int32_t(sectionMaps.size() - 1)).first;
        }
        current = it->second;
        return;
    }
    if (current < 0) return;
    size_t eq = line.find(u'=');
    if (eq == Text::npos) return;
    sectionMaps[size_t(current)].insert_or_assign(line.substr(0, eq), line.substr(eq + 1));
}

void rg_VarnixNeiCunPeiZhiJiLei::FormatIniText(Text& target) {
    BuildIniText(target);
    ProcessPendingMessages();
}

void rg_VarnixNeiCunPeiZhiJiLei::BuildIniText(Text& target) const {
    target.clear();
    size_t size = 0;
    for (const auto& [name, pos] : sectionIndex) {
        const TextToTextMap* map = MapAt(pos);
        if (!map || map->empty()) continue;
        size += name.size() + 4;
        for (const auto& [key, value] : *map) size += key.size() + value.size() + 3;
    }
    const TextView head = kIniHeadLine, end = kIniEndLine;
    target.reserve(size + head.size() + end.size() + 4);
    target += head;
    target += u"\r\n";
    for (const auto& [name, pos] : sectionIndex) {
        const TextToTextMap* map = MapAt(pos);
        if (!map || map->empty()) continue;
        target += u'[';
        target += name;
        target += u"]\r\n";
        for (const auto& [key, value] : *map) {
            target += key;
            target += u'=';
            // A value set raw, or read leniently from an older file, may still hold a line break:
            // it is written as the typed writes store one, so the value stays on its line and reads
            // back as it was.
            if (value.find_first_of(u"\r\n") == Text::npos)
                target += value;
            else
                target += IniLineBreaksToStored(value);
            target += u"\r\n";
        }
    }
    target += end;
    target += u"\r\n";
}

const TextToTextMap* rg_VarnixNeiCunPeiZhiJiLei::MapAt(int32_t position) const {
    return position >= 0 && size_t(position) < sectionMaps.size() ? &sectionMaps[size_t(position)] : nullptr;
}

TextToTextMap* rg_VarnixNeiCunPeiZhiJiLei::MutableMapAt(int32_t position) {
    return const_cast<TextToTextMap*>(std::as_const(*this).MapAt(position));
}

bool rg_VarnixNeiCunPeiZhiJiLei::CheckReadState() {
    std::set<int32_t> used;
    for (const auto& [name, pos] : sectionIndex)
        if (!MapAt(pos) || !used.insert(pos).second) return false;
    return true;
}

void rg_VarnixNeiCunPeiZhiJiLei::SetValue(const Text& section, const Text& key, const Text& value) {
    auto it = sectionIndex.find(section);
    if (it == sectionIndex.end() || !MapAt(it->second)) {
        sectionMaps.emplace_back();
        it = sectionIndex.insert_or_assign(section, int32_t(sectionMaps.size() - 1)).first;
    }
    sectionMaps[size_t(it->second)].insert_or_assign(key, value);
}

Text rg_VarnixNeiCunPeiZhiJiLei::GetValue(const Text& section, const Text& key,
                                          const Text& defaultValue) const {
    auto it = sectionIndex.find(section);
    if (it == sectionIndex.end()) return defaultValue;
    const TextToTextMap* map = MapAt(it->second);
    if (!map) return defaultValue;
    auto kv = map->find(key);
    return kv == map->end() ? defaultValue : kv->second;
}

void rg_VarnixNeiCunPeiZhiJiLei::GetValueInto(Text& target, const Text& section, const Text& key,
                                              const Text& defaultValue) const {
    target = GetValue(section, key, defaultValue);
}

int32_t rg_VarnixNeiCunPeiZhiJiLei::DeleteValue(const Text& section, const Text& key) {
    auto it = sectionIndex.find(section);
    if (it == sectionIndex.end()) return 1;
    TextToTextMap* map = MutableMapAt(it->second);
    if (key.empty()) {
        if (map) map->clear();
        sectionIndex.erase(it);
        return 0;
    }
    return map && map->erase(key) ? 0 : 2;
}
