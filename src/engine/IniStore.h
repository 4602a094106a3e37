// The in-memory ini store behind the settings file and the scheme files: named sections, each an
// ordered map of keys to text values, read from and written to the file in one piece.
//
// File form: FF FE, then UTF-16LE text: the head line kIniHeadLine; sections with at least one key
// in code-unit order of their names, each as "[name]" and then "key=value" lines in code-unit order
// of the keys; the end line kIniEndLine; every line ends with CR LF. A value never holds a line break
// there: each one is written as a control code (see IniTextToStored), and reads back as the line
// break it was. The reader is lenient: CR LF, CR or LF line ends (also mixed, see ParseIniText),
// blank and stray lines, repeated sections and keys (the last value wins), and files that an editor
// saved again as UTF-8 or UTF-16BE.
//
// The head announces the end line, so a file cut short at any point shows it: it lacks that line.
// Both lines are skipped by every reader of the form (the head stands before the first section, the
// end line holds no "="), so earlier versions read these files as their own. A file without the head
// (of an earlier version, or whose head was edited away) is read as such files always were.
#pragma once

#include <cerrno>
#include <cstdint>
#include <map>
#include <vector>

#include "base/core/Containers.h"
#include "base/core/Files.h"
#include "base/core/ObjectBase.h"
#include "base/core/Text.h"

// The first and the last line of every file the store writes (see above).
inline constexpr char16_t kIniHeadLine[] = u";本文件以“;文件结束”一行结尾，没有这一行就是不完整的文件";
inline constexpr char16_t kIniEndLine[] = u";文件结束";
// The error of a load that found the file cut short (its message says how it shows).
inline constexpr int kFileCutShort = ENODATA;
// The error of a save refused because the file's own permission bits forbid this user to write it
// (see keepReadOnlyFile); not a read-only file system. Its message says how to allow the save.
inline constexpr int kFileReadOnly = EROFS;

class rg_VarnixNeiCunPeiZhiJiLei : public Object<rg_VarnixNeiCunPeiZhiJiLei> {
  public:
    Text filePath;    // the path of the last load; where a save goes by default
    Text lastDigest;  // SHA-1 of the content last loaded or written
    // One map per section in order of creation; a deleted section leaves its emptied map here,
    // reachable by no name, until the next load.
    std::vector<TextToTextMap> sectionMaps;
    TextToIntMap sectionIndex;  // live section names to their position in sectionMaps
    // A file that is a symbolic link (the user's own settings, kept among dotfiles) stays a link, and
    // a save writes the file it leads to (making it where it is missing in a folder that exists); a
    // link into a missing folder (a disk not mounted yet) or to anything but a file refuses the save
    // and stays as it is. Else a save in a batch replaces the link as a name.
    bool keepLinkedFile = false;
    // A file (or the file a kept link leads to) whose permission bits forbid this user to write it is
    // not replaced: the save is refused with kFileReadOnly, saying how to allow it.
    bool keepReadOnlyFile = false;
    ZT_OBJECT(rg_Varnix_MingLingJi, rg_VarnixNeiCunPeiZhiJiLei, filePath, lastDigest, sectionMaps,
              sectionIndex)

    // Replaces the content by the file's. A missing file gives an empty store. A file that exists
    // but cannot be read (no permission, I/O error, no free descriptor), or that holds something of
    // which nothing parses, also gives an empty store, and then the store refuses to write over that
    // file until a later load of it succeeds: the little in memory never replaces settings that
    // could not be read. A file that shows it was cut short (without the end line its head
    // announces; without the head: an odd number of bytes in UTF-16, the byte order mark alone, a
    // last line without its line end, a last section without keys) loads what it holds and is
    // refused the same way, with the error kFileCutShort. A file of no bytes is an empty store.
    // Always true.
    bool LoadFromFile(const Text& path);
    // Writes the file when the content differs from what this store last loaded from or wrote to
    // that path. An empty path stands for filePath (and is set to it when a write is attempted).
    // Succeeds when the file is up to date; fails when it could not be written (the next save tries
    // again) or when the store refuses to overwrite it (see LoadFromFile). The file is replaced
    // through a temporary file, so a failed save leaves the old one intact.
    FileResult SaveToFile(Text& path);
    FileResult SaveToFile() {
        Text path;
        return SaveToFile(path);
    }
    // The same into a batch: the file is staged now and goes to the disk at the batch's Commit,
    // which must come while this store lives.
    FileResult SaveToFile(Text& path, SafeWriteBatch& batch);

    // Adds the sections and keys of an ini text. Lines end as the text's line breaks say (CR LF when
    // it holds one, else CR, else LF); a lone CR or LF within such a line stays part of a value,
    // unless what follows it is a section line or a key line of its own, as in a file that an editor
    // extended with other line breaks.
    void ParseIniText(const Text& text);
    // The ini text a save writes, then pending messages are pumped (the text is complete before any
    // handler can run).
    void FormatIniText(Text& target);

    void SetValue(const Text& section, const Text& key, const Text& value);
    Text GetValue(const Text& section, const Text& key, const Text& defaultValue) const;
    void GetValueInto(Text& target, const Text& section, const Text& key, const Text& defaultValue) const;
    // 0 deleted, 1 no such section, 2 no such key. An empty key removes the whole section.
    int32_t DeleteValue(const Text& section, const Text& key);

    // Why the last read of the file failed, so that the store refuses to write over it; success when
    // that read succeeded, found no file, or there was none.
    FileResult ReadFailure(const Text& path) const;
    // Notes the result of a read of path: after a failure the store refuses to write over the file
    // until a read of it succeeds. A reader that finds more wrong than the store can see (a stored
    // function group that cannot be whole) notes that here too.
    void NoteReadResult(const Text& path, const FileResult& read);

    // Forgets what was last loaded from or written to every file, so that the next save writes the
    // file whatever it holds: another process may have written it since.
    void ForgetWrittenContent() { knownDigests_.clear(); }

    // The map at a position of sectionMaps; null for a position outside it.
    const TextToTextMap* MapAt(int32_t position) const;

    // A stream whose section positions lie outside the section list, or that gives two names one
    // position, is refused (read error) and changes nothing.
    bool CheckReadState();

  protected:
    // Files whose last read failed are not written over until a read of them succeeds: writers ask
    // before they write.
    FileResult RefusalToOverwrite(const Text& path) const;
    FileResult Save(Text& path, SafeWriteBatch* batch);
    // The ini text of the content (see the file form above), without pumping messages.
    void BuildIniText(Text& target) const;
    // Called once a load has parsed the file, and around the text a save of path writes: a derived
    // store may keep sections of its own there.
    virtual void AfterLoad(const Text& path) { (void)path; }
    virtual void BeforeSaveText(const Text& path, bool batch) {
        (void)path;
        (void)batch;
    }
    virtual void AfterSaveText() {}
    // Called once the file a save wrote is in place (through a batch: at its commit, under the
    // folder's save lock).
    virtual void AfterSaved(bool batch) { (void)batch; }

  private:
    TextToTextMap* MutableMapAt(int32_t position);
    void ParseLines(Text&& text);
    void ParseLine(const Text& line, int64_t& current);

    std::map<Text, Text> knownDigests_;      // path -> digest of the content last loaded or written there
    std::map<Text, FileResult> unreadable_;  // path -> why its last read failed
};

// The digest of the bytes as upper-case hex digits; empty for an algorithm other than SHA-1
// (id 0x8004, 20 bytes).
Text ComputeDigestText(const ByteBuffer& bytes, int32_t algorithmId, int32_t digestLength);
// SHA-1 as 40 lower-case hex digits.
Text ComputeSha1Text(const ByteBuffer& bytes);
