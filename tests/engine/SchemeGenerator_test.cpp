// Schemes from a generator: random valid groups round-trip exactly through the ini layout; damaged
// schemes load what they can without crashing or hanging.
#include <gtest/gtest.h>

#include <algorithm>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "FakeEngineHost.h"
#include "base/core/Files.h"
#include "base/core/Utf16Bytes.h"
#include "engine/GlobalTables.h"
#include "support/SanitizerRounds.h"
#include "support/TempFolder.h"

namespace {

namespace fs = std::filesystem;

// A scratch folder in memory when the system has one: the layout writes every long text through a
// flushed file, which costs milliseconds on a disk.
struct ScratchFolder {
    fs::path path;
    ScratchFolder() {
        std::error_code ec;
        // Both checks are needed: the folder may exist without being writable, and then the
        // ordinary test folder is used. The error_code form makes a failed check read as false
        // instead of throwing.
        const bool shm = fs::is_directory("/dev/shm", ec) && ::access("/dev/shm", W_OK) == 0;
        if (shm) {
            // mkdtemp replaces the X's in place, so it needs a writable buffer; the name it makes
            // is unique, so one round can hold two folders.
            std::string tmpl = "/dev/shm/zt-scheme-XXXXXX";
            path = ::mkdtemp(tmpl.data());
        } else {
            path = MakeTestTempFolder("zt-scheme");
        }
    }
    ~ScratchFolder() {
        std::error_code ec;
        // With the error_code argument a failed removal cannot throw out of the destructor.
        fs::remove_all(path, ec);
    }
    Text Join(const std::string& name) const { return ToText((path / name).string()); }
};

// Every draw of a round comes from this one seeded sequence, so adding, removing or reordering a
// call changes all values drawn after it for the same seed.
struct Random {
    std::mt19937 rng;
    explicit Random(uint32_t seed) : rng(seed) {}
    int32_t Int(int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(rng); }
    int64_t Int64() { return std::uniform_int_distribution<int64_t>(INT64_MIN, INT64_MAX)(rng); }
    // Int(0, 99) has 100 outcomes, so Chance(30) is true for 0 to 29; 0 is never true and 100
    // always is.
    bool Chance(int percent) { return Int(0, 99) < percent; }

    // Texts with what a stored value must survive: line breaks, "=", brackets, blanks. (A lone CR or
    // LF followed by a key-like "…=" reads as a line of its own: the store's tolerance of files with
    // mixed line ends. The program's texts use CR LF.)
    Text Text_(int32_t maxLength) {
        static const Text pieces[] = {u"\r\n", u"=", u"[", u"]", u" ", u"\t", u"|", u"a", u"Z", u"7", u"-"};
        Text out;
        const int32_t n = Int(0, maxLength);
        for (int32_t i = 0; i < n; ++i) {
            // maxLength counts draws, not units: the CR LF piece adds two units in one draw, so 12
            // draws can give 24 units.
            if (Chance(50))
                out += CommonCharacterList()[size_t(Int(0, 2499))];
            else
                out += pieces[Int(0, int32_t(std::size(pieces)) - 1)];
        }
        return out;
    }
};

// Random values for the ini fields of a settings object.
struct RandomSettings {
    Random& r;
    // Small numbers are drawn on purpose in 30 of 100 cases, since a full-range draw would hardly
    // ever land near zero.
    void Value(int32_t& v) { v = r.Chance(30) ? r.Int(-3, 3) : r.Int(INT32_MIN, INT32_MAX); }
    void Value(Text& v) { v = r.Text_(12); }
    template <class M>
    void Entry(M& m) {
        if constexpr (zt_detail::kIsIniMember<M>) {
            if constexpr (M::kKind == IniKind::Bool) {
                m.value = r.Int(0, 1);
            } else {
                Value(m.value);
                // A number stays within the range its function works with (a load brings it there).
                if constexpr (std::is_same_v<std::remove_cvref_t<decltype(m.value)>, int32_t>) {
                    // Without the clamp a load would change the number, and the second save of the
                    // round-trip test would differ from the first. With a range of 0 to 10, for
                    // example, a drawn -3 is stored as 0.
                    const zt_detail::ValueRange range = zt_detail::RangeOf(m);
                    m.value = int32_t(std::clamp<int64_t>(m.value, range.lo, range.hi));
                }
            }
        }
    }
    template <class T>
    void Fill(T& settings) {
        auto fields = settings.ZtFields();
        // The comma fold visits the fields from left to right, which keeps the order of the draws
        // fixed for a seed.
        std::apply([&](auto&... m) { (Entry(m), ...); }, fields);
    }
};

// The engine is built on a reference to the host, so the host must be declared first: it is then
// constructed before the engine and destroyed after it.
struct Scene {
    FakeEngineHost host;
    RunEngine engine{host};
};

// Fills a scene in dependent steps: the entries first, then the host's rows from them, then a
// selection within those rows, and last the settings pages. One group in ten has no entries.
void GenerateGroup(Random& r, Scene& s) {
    static const Text groups[] = {u"", u"默认组", u"甲", u"乙组"};
    const int32_t count = r.Chance(10) ? 0 : r.Int(1, 8);
    for (int32_t i = 0; i < count; ++i) {
        rg_PaiBanGongNeng e;
        // About 5 in 100 entries get a type outside the known range, 99 or -3. The round-trip test
        // compares entry counts with these included, so loading has to keep them.
        e.functionType = r.Chance(5) ? (r.Chance(50) ? 99 : -3) : r.Int(0, kFunctionTypeCount - 1);
        e.enabled = r.Int(0, 1);
        e.name = r.Chance(40) ? Text() : r.Text_(6);
        if (e.name == FunctionTypeCaption(e.functionType)) e.name += u"·";  // such a name is dropped on load
        // Picking mostly from four names makes entries share groups, the unnamed one included.
        e.groupName = r.Chance(70) ? groups[r.Int(0, 3)] : r.Text_(4);
        e.sourceMark = r.Chance(50) ? 0 : r.Int64();
        e.reuseMark = r.Chance(70) ? 0 : r.Int64();
        RandomSettings fill{r};
        e.VisitSettings(e.functionType, [&](auto& settings) { fill.Fill(settings); });
        s.engine.entryList.Add(e);
    }
    s.host.ShowGroup(s.engine.entryList);
    const RunMode mode = RunMode(r.Int(0, 2));
    s.host.SetMode(mode);
    // Drawn only after ShowGroup, because the upper bound is the row count; with no rows the range
    // shrinks to -1, meaning nothing selected.
    s.host.selected = mode == RunMode::CurrentFunction ? -1 : r.Int(-1, int32_t(s.host.rows.size()) - 1);
    s.host.shownType = r.Int(-1, kFunctionTypeCount - 1);
    for (int32_t t = 0; t < kFunctionTypeCount; ++t) {
        if (t == kNoneType || r.Chance(60)) continue;
        RandomSettings fill{r};
        s.host.pages[t].VisitSettings(t, [&](auto& settings) { fill.Fill(settings); });
    }
}

// A file that cannot be opened gives an empty buffer, the same as an empty file.
ByteBuffer ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return ByteBuffer(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The settings file and every side file beside it.
std::map<std::string, ByteBuffer> FilesOf(const fs::path& folder) {
    // Keys are relative to the folder, so the files of two scratch folders can be matched by name.
    std::map<std::string, ByteBuffer> files;
    for (const auto& e : fs::recursive_directory_iterator(folder))
        if (e.is_regular_file()) files[fs::relative(e.path(), folder).string()] = ReadAll(e.path());
    return files;
}

// Compares files, not fields: a group is saved, loaded into a fresh scene and saved again, and
// both folders must hold the same files with the same bytes.
TEST(SchemeGenerator, RandomValidGroupsRoundTripExactly) {
    for (uint32_t seed = 1; seed <= uint32_t(RoundsUnderSanitizers(1000)); ++seed) {
        SCOPED_TRACE(seed);
        Random r(seed);
        ScratchFolder first, second;
        Scene written;
        GenerateGroup(r, written);
        rg_VarnixPeiZhiLei a;
        // Nothing exists at this path yet; the call ties the object to it, since SaveToFile takes
        // no path.
        a.LoadFromFile(first.Join("方案.ini"));
        ASSERT_TRUE(written.engine.SaveFunctionGroup(a, 0));
        ASSERT_TRUE(a.SaveToFile());

        Scene read;
        // Indexing creates a default page for each type the first scene had. The loop after the
        // group load then fills them one type at a time, so that the second save has the same
        // pages to write.
        for (const auto& [type, page] : written.host.pages) read.host.pages[type];
        rg_VarnixPeiZhiLei loaded;
        loaded.LoadFromFile(first.Join("方案.ini"));
        ASSERT_TRUE(read.engine.LoadFunctionGroup(loaded, 0, -1, 0));
        for (const auto& [type, page] : read.host.pages) read.engine.LoadFunctionGroup(loaded, 0, type, 0);
        ASSERT_EQ(read.engine.entryList.Count(), written.engine.entryList.Count());

        rg_VarnixPeiZhiLei b;
        b.LoadFromFile(second.Join("方案.ini"));
        ASSERT_TRUE(read.engine.SaveFunctionGroup(b, 0));
        ASSERT_TRUE(b.SaveToFile());
        const auto before = FilesOf(first.path), after = FilesOf(second.path);
        // Equal counts plus a lookup of each name prove that neither folder has a file the other
        // lacks.
        ASSERT_EQ(before.size(), after.size());
        for (const auto& [name, bytes] : before) {
            auto it = after.find(name);
            ASSERT_NE(it, after.end()) << name;
            EXPECT_TRUE(it->second == bytes) << name << ": " << it->second.size() << " bytes after, " << bytes.size()
                                             << " before";
        }
    }
}

// Damages a saved scheme in one of five ways.
Text Damage(Random& r, Text text) {
    TextList lines = TextSplit(text, u"\r\n");
    auto join = [&] {
        Text out;
        for (const auto& l : lines) out += l + u"\r\n";
        return out;
    };
    switch (r.Int(0, 4)) {
        case 0:  // truncated
            return text.substr(0, size_t(r.Int(0, int32_t(text.size()))));
        case 1: {  // values of the wrong kind
            // Among these are a number too long for 64 bits, one just below the smallest 32-bit
            // integer, full-width digits, and a digit between blanks.
            static const Text junk[] = {u"abc", u"", u"-", u"99999999999999999999", u"-2147483649", u"真假",
                                        u"\x1E", u"１２", u"0x10", u" 7 ", u"1e9"};
            for (auto& l : lines) {
                const size_t eq = l.find(u'=');
                // Only the part after the first "=" is replaced: "0_名称=c" can become "0_名称=abc".
                if (eq != Text::npos && r.Chance(40)) l = l.substr(0, eq + 1) + junk[r.Int(0, 10)];
            }
            return join();
        }
        case 2: {  // huge or negative counts and indexes
            // 10001 is one more than the entry count the test accepts after loading.
            static const Text numbers[] = {u"2147483647", u"-1", u"1000000000", u"-2147483648", u"10001"};
            // Keys are matched anywhere in the line, so "_索引=" also finds numbered ones: "3_索引=5"
            // can become "3_索引=-1".
            for (auto& l : lines)
                for (const Text key : {u"功能数=", u"功能组选中项=", u"功能索引=", u"_索引="})
                    if (l.find(key) != Text::npos) l = l.substr(0, l.find(key) + key.size()) + numbers[r.Int(0, 4)];
            return join();
        }
        case 3:  // missing keys
            // Section headings are lines too and can vanish along with the keys.
            std::erase_if(lines, [&](const Text&) { return r.Chance(30); });
            return join();
        default: {  // random units, with some structure left in
            Text out;
            const int32_t n = r.Int(0, 400);
            static const Text pieces[] = {u"[功能组]", u"功能数=", u"_索引=", u"\r\n", u"=", u"[", u"]"};
            // Units cover the whole 16-bit range, so zero units and unpaired surrogates occur.
            for (int32_t i = 0; i < n; ++i)
                out += r.Chance(20) ? pieces[r.Int(0, 6)] : Text(1, char16_t(r.Int(0, 0xFFFF)));
            return out;
        }
    }
}

TEST(SchemeGenerator, DamagedSchemesLoadWhatTheyCan) {
    for (uint32_t seed = 1; seed <= uint32_t(RoundsUnderSanitizers(1000)); ++seed) {
        SCOPED_TRACE(seed);
        // The offset keeps these groups from repeating those of the round-trip test, whose seeds
        // start at 1.
        Random r(seed + 50000);
        ScratchFolder folder;
        Scene source;
        GenerateGroup(r, source);
        rg_VarnixPeiZhiLei valid;
        valid.LoadFromFile(folder.Join("方案.ini"));
        // Saving the group puts long texts into side files under "ini"; the main text is taken
        // from memory below, so it can be damaged before it is written.
        ASSERT_TRUE(source.engine.SaveFunctionGroup(valid, 0));
        Text text;
        valid.FormatIniText(text);

        // Through the file, so that odd byte counts and missing byte order marks are met too.
        ByteBuffer bytes = TextToUtf16LeBytes(Damage(r, text));
        // Dropping a byte leaves half a UTF-16 unit at the end. For empty input the size wraps to
        // a huge count, which substr cuts back to nothing.
        if (r.Chance(30)) bytes = bytes.substr(0, bytes.size() - 1);
        if (r.Chance(50)) bytes = "\xFF\xFE" + bytes;
        ASSERT_TRUE(WriteFileAtomically(folder.Join("方案.ini"), bytes));
        std::error_code noFolder;
        // A group without long texts may have no "ini" folder; the error_code form then yields an
        // empty loop instead of an exception.
        for (const auto& side : fs::directory_iterator(folder.path / "ini", noFolder))
            if (r.Chance(20)) {
                ByteBuffer junk(size_t(r.Int(0, 9)), char(r.Int(0, 255)));
                ASSERT_TRUE(WriteFileAtomically(ToText(side.path().string()), junk));
            }

        Scene target;
        // Only these types get a page, so the loads by type below meet types with and without one.
        for (int32_t t : {0, 3, 5, 11, 14}) target.host.pages[t];
        target.host.SetMode(RunMode(r.Int(0, 2)));
        rg_VarnixPeiZhiLei damaged;
        damaged.LoadFromFile(folder.Join("方案.ini"));
        const int32_t keep = r.Int(0, 1);
        ASSERT_TRUE(target.engine.LoadFunctionGroup(damaged, keep, -1, r.Int(0, 1)));
        // Runs past both ends of the type range. It includes -1, which loads the whole group a
        // second time, now with 0 in place of keep.
        for (int32_t t = -2; t <= kFunctionTypeCount + 1; ++t) target.engine.LoadFunctionGroup(damaged, 0, t, 0);

        EXPECT_LE(target.engine.entryList.Count(), 10000);
        EXPECT_GE(target.host.shownType, -1);
        EXPECT_LE(target.host.shownType, kFunctionTypeCount - 1);
        // Rows with tag 0 stand for entries; their number must equal the list's, or the shown tree
        // and the list have drifted apart.
        int32_t entryRows = 0;
        for (const auto& row : target.host.rows) entryRows += row.tag == 0;
        EXPECT_EQ(entryRows, target.engine.entryList.Count());
        rg_VarnixPeiZhiLei again;
        (void)target.engine.SaveFunctionGroup(again, 0);  // and it saves again (no file: side files fail)
    }
}

}  // namespace
