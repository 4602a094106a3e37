// The typed configuration: a current section, typed values in it, and long texts kept in side
// files of their own in the folder "ini" beside the configuration file.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <vector>

#include "base/core/FileDigests.h"
#include "base/core/IniValues.h"
#include "base/core/Utf16Bytes.h"
#include "engine/IniStore.h"

class rg_VarnixPeiZhiLei : public Object<rg_VarnixPeiZhiLei, rg_VarnixNeiCunPeiZhiJiLei> {
  public:
    // The section every typed operation uses; callers set it before their reads and writes.
    Text currentSection;
    // Side-file path to the SHA-1 of its content as last read or written by this object. Survives
    // loads; lives as long as the object.
    TextToTextMap longTextHashes;
    ZT_OBJECT(rg_Varnix_MingLingJi, rg_VarnixPeiZhiLei, currentSection, longTextHashes)

    // Texts are stored with their line breaks as control codes (see IniTextToStored), so that a value
    // stays on its line; a lone CR, a lone LF and CR LF each read back as themselves.
    Text ReadText(const Text& key, const Text& defaultValue = Text()) const;
    bool WriteText(const Text& key, const Text& value);
    int32_t ReadInt(const Text& key, int32_t defaultValue = 0) const;
    bool WriteInt(const Text& key, int32_t value);
    int64_t ReadInt64(const Text& key) const;  // 0 when missing
    bool WriteInt64(const Text& key, int64_t value);
    // "真" is true; any other stored text is false.
    bool ReadBool(const Text& key, bool defaultValue = false) const;
    bool WriteBool(const Text& key, bool value);

    // A long text lives in the file ini/<prefix>[<section>]<key> beside the configuration file, as
    // raw UTF-16LE. The prefix is the configuration file's name without extension, empty for
    // "软件配置". A missing side file reads as the default; an existing empty one as the empty text,
    // and so does one that cannot be read, which is then not written over until it has been read. A
    // side file that does not really lie in the configuration's folder (a link, or a folder link,
    // leading out of it: a received scheme's) is never read; it counts as one that cannot be read.
    Text ReadLongText(const Text& key, const Text& defaultValue = Text());
    // ReadLongText in two halves, so that a text of hundreds of megabytes can be read, decoded and
    // hashed on a worker while the window keeps answering. ReadLongTextFile uses nothing of an object
    // (any thread); TakeLongTextRead, on the object's thread, notes the read as ReadLongText does
    // and gives its text.
    struct LongTextRead {
        Text path;                // LongTextPath of the key; empty: nothing to read
        Text settingsPath;        // the configuration file's path when the read was asked for
        // What the loaded file's record (or this object's last read or write) says the file holds.
        bool recordActive = false;
        bool expected = false;
        uint64_t expectedSize = 0;
        Text expectedSha1;
        // What was found.
        FileResult read;
        bool present = false;     // a file (of any kind) is there
        Text why;                 // why it is not used; empty when it is
        Text text;
        uint64_t size = 0;
        Text digest;              // SHA-1 of the file's bytes, when read
    };
    LongTextRead StartLongTextRead(const Text& key) const;
    static void ReadLongTextFile(LongTextRead& pending);
    // ReadLongTextFile on a worker while this thread handles messages until it ends (a close asked
    // for meanwhile included: the read always runs to its end).
    static void ReadLongTextFileWhilePumping(LongTextRead& pending);
    Text TakeLongTextRead(LongTextRead&& done, const Text& defaultValue);
    // Rewrites the side file when its content changed (an empty text is written every time).
    // Succeeds when the side file is up to date; a failed write is tried again at the next call.
    // With a batch, the side file is staged into it and written by the batch's Commit, which must
    // come while this object lives.
    FileResult WriteLongText(const Text& key, const Text& value, SafeWriteBatch* batch = nullptr);
    // The same with the text's bytes handed over in pieces (an editor's document of hundreds of
    // megabytes): hashed and written in one pass, never held whole but with a batch. `edited`: the
    // caller knows the text was edited since it was last read or written, so it is written even if
    // its digest turns out the same; it is hashed all the same, for the settings file's record.
    // With together, the batch is one placed Together (a save of the configuration file with its side
    // files): the text goes beside its side file now under a hidden name, never held whole, and the
    // batch's commit puts it in place with the configuration file, or drops it (AddPiecesTogether);
    // a text that turns out to be the one last read or written there (and not edited) is not staged.
    FileResult WriteLongText(const Text& key, const Utf16LePieces& value, SafeWriteBatch* batch = nullptr,
                             bool edited = false, bool together = false);

    // The side files of the section are written whole by the save that follows (the function group
    // is): that save's record names only those written for it (WriteLongText) since this call, and
    // once it is in place through a batch, the section's other side files (of entries that are gone
    // or changed type) are removed.
    void RewriteSideFilesOf(const Text& section);

    // A batch given up before it saved the configuration file: the side files staged into it are not
    // what the disk holds, and the next save's record must not name them.
    void ForgetStagedSideFiles() { stagedMarks_.clear(); }

    // While held, each long text read is kept by this object, and a later read of the same side file
    // gives what the first read gave without reading the file again: a caller that checks the side
    // files and then uses them uses the bytes it checked. Letting go forgets the texts.
    void HoldLongTexts(bool hold);

    // Forgets what this object last read or wrote, side files and the file itself: the next save
    // writes them all (another process saved them since).
    void ForgetWrittenFiles();

    // The side file's path; empty when there is none (no configuration file path, or a section or
    // key that cannot be part of a file name).
    Text LongTextPath(const Text& key) const;

    // The configuration file records, for each of its side files, its name, size and SHA-1 (section
    // kSideFileRecordSection, written with every save; a file of an earlier version has none). Once
    // loaded with that record, a side file is used only when it is a regular file that holds what the
    // record says; any other (missing, cut, of another save, extra, a link, a pipe or a device) reads
    // as the empty text (never the default, which a reader may take from another entry) and is noted
    // here. With setAsideSideFiles, such a file still there is renamed beside itself ("未能使用."
    // before its name), byte for byte, so that nothing of it is lost.
    struct SideFileMismatch {
        Text name;   // below "ini", without the configuration file's prefix
        Text why;    // what was found
        Text aside;  // the name it was given; empty when it was not moved
        bool told = false;             // given out by TakeSideFileMismatchText (or the section's)
        bool toldForSection = false;   // given out by TakeSectionMismatchText
    };
    bool setAsideSideFiles = false;
    // Whether the last load found a record of side files to check against.
    bool HasSideFileRecord() const { return sideRecordActive_; }
    const std::vector<SideFileMismatch>& SideFileMismatches() const { return mismatches_; }
    // The mismatches not given out yet, as lines for a message; empty when none.
    Text TakeSideFileMismatchText();
    // The mismatches of one section's side files (a tool window's texts) not yet given out by this
    // call, whenever they were found (at start-up or as the window read them): the window that opens
    // without them says so. They count as given out for TakeSideFileMismatchText too.
    Text TakeSectionMismatchText(const Text& section);
    // Start-up, after the reads of the window: every side file in "ini" of this configuration that
    // was not read yet is checked against the loaded record now, so that whatever does not match is
    // set aside and named at once, not only when (or if) a window reads it: a file the record does
    // not name, one it names that is missing, a link, anything but a regular file, a file of another
    // size, and (up to hashUpTo bytes; larger ones are hashed when read) one of other content.
    // Nothing without an active record (a file of an earlier version takes its side files as they are).
    void CheckUnreadSideFiles(uint64_t hashUpTo);
    // The side files that another program changed during this session and that a save was about to
    // write over, each kept first under a name of its own ("别处改动." before its name): a message
    // naming them, not yet given out; empty when none.
    Text TakeChangedElsewhereText();

  protected:
    void AfterLoad(const Text& path) override;
    void BeforeSaveText(const Text& path, bool batch) override;
    void AfterSaveText() override;
    void AfterSaved(bool batch) override;

  private:
    struct SideMark {
        uint64_t size = 0;
        Text sha1;
        bool written = false;  // put there by this object (else found there)
        bool operator==(const SideMark& o) const { return size == o.size && sha1 == o.sha1; }
    };
    // The part of a side file's path before its name: <folder>/ini/<prefix>.
    Text SideFileStem() const;
    void NoteMismatch(const Text& path, const Text& name, Text why, bool present);
    Text MismatchLine(const SideFileMismatch& m) const;
    void ReadRecordOf(const Text& path);
    // Before a side file of this configuration is written over: one that holds neither what this object
    // last found or put there nor what the loaded record says was changed by another program, and is
    // kept under a new name first. What it holds is told by its bytes: `read` when they were read
    // during this save (while the new text was written), else read now. False when it could not be
    // kept: it must not be written over.
    bool KeepChangedElsewhere(const Text& path, const SafeWriteBatch* batch, const FileDigest* read = nullptr);
    // Whether KeepChangedElsewhere looks at the side file at all (its settings keep what others change,
    // and the file is known from this session or the record).
    bool ChecksBeforeOverwrite(const Text& path, const SafeWriteBatch* batch) const;
    // What this object last found or put at the side file, else what the loaded record says; null for
    // neither.
    const SideMark* KnownSideMark(const Text& path) const;
    static FileResult ChangedElsewhereRefusal(const Text& path);

    std::map<Text, SideMark> sideMarks_;    // path -> what this object last found or put there
    std::map<Text, SideMark> stagedMarks_;  // path -> staged into a batch, not yet placed
    std::map<Text, SideMark> recordedMarks_;  // name -> as the loaded file records
    bool sideRecordActive_ = false;
    std::vector<SideFileMismatch> mismatches_;
    std::vector<Text> changedElsewhere_;  // lines of TakeChangedElsewhereText
    std::set<Text> readSinceLoad_;  // side files read since the last load (their check is done)
    struct HeldText {
        bool missing = false;  // the caller's default stands for it
        Text text;
    };
    std::map<Text, std::set<Text>> rewritten_;  // section -> side-file names written since RewriteSideFilesOf
    std::vector<std::pair<Text, SideMark>> stale_;  // side files the save being placed leaves out, as known
    bool holdTexts_ = false;
    std::map<Text, HeldText> heldTexts_;  // path -> what its first read gave, while held
};

// The section of the side-file record (see rg_VarnixPeiZhiLei).
inline constexpr char16_t kSideFileRecordSection[] = u"长文本文件记录";

// Connects a class's ini members (ZT_INI in ObjectBase.h) to a configuration: values are keys of its
// current section, in the forms of the typed reads and writes above; long texts are its side files.
//     ConfigIniAccess ini(config);
//     config.currentSection = u"功能组";
//     settings.WriteIni(ini, u"0_");
// With a batch, side files are staged into it (see WriteLongText) and go to the disk at its Commit.
class ConfigIniAccess : public IniReader, public IniWriter {
  public:
    explicit ConfigIniAccess(rg_VarnixPeiZhiLei& config, SafeWriteBatch* batch = nullptr)
        : config_(config), batch_(batch) {}
    Text ReadIniValue(const Text& key, const Text& defaultText) override;
    Text ReadIniLongText(const Text& key, const Text& defaultValue) override;
    void WriteIniValue(const Text& key, const Text& storedText) override;
    FileResult WriteIniLongText(const Text& key, const Text& value) override;

  private:
    rg_VarnixPeiZhiLei& config_;
    SafeWriteBatch* batch_;
};

// The one configuration of the process, loaded from the settings file at start-up. The window
// layer may install an object of its own derived class before start-up; nullptr restores the
// built-in one.
//
// It belongs to the UI thread (the first thread that touches it, the one that starts the program)
// and has no lock: no other thread may read or change it, not even its typed readers, which move
// currentSection and the side-file memory. A run that works on other threads takes a
// ConfigurationSnapshot on the UI thread before it starts and hands that to its workers. Debug
// builds stop at a call from another thread.
rg_VarnixPeiZhiLei& GlobalConfiguration();
void InstallGlobalConfiguration(rg_VarnixPeiZhiLei* config);

// A value copy of the configuration's live sections at one moment, for workers: it shares nothing
// with the store, and any number of threads may read one snapshot at once. Reads take the section
// by argument and decode values as rg_VarnixPeiZhiLei's typed readers do. Long texts in side files
// are not part of it: a run reads those on the UI thread.
struct ConfigurationSnapshot {
    Text filePath;
    std::map<Text, TextToTextMap> sections;

    Text GetValue(const Text& section, const Text& key, const Text& defaultValue) const;
    Text ReadText(const Text& section, const Text& key, const Text& defaultValue = Text()) const;
    int32_t ReadInt(const Text& section, const Text& key, int32_t defaultValue = 0) const;
    int64_t ReadInt64(const Text& section, const Text& key) const;
    bool ReadBool(const Text& section, const Text& key, bool defaultValue = false) const;
};

// Copies the global configuration (on the UI thread, like every use of it).
ConfigurationSnapshot SnapshotGlobalConfiguration();

// Empties the target and appends every key of the global configuration (sections and keys in
// code-unit order) that passes the five filters; an empty filter lets everything pass. The
// section-name filter must equal the name; the others are case-sensitive substring tests.
// Returns the number of keys appended.
int32_t ListConfigKeys(TextArray& target, const Text& keyContains, const Text& keyLacks,
                       const Text& sectionName, const Text& sectionContains, const Text& sectionLacks);
