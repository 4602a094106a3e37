#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>

#include <sys/stat.h>

#include "GroupTreeFixture.h"
#include "base/core/Files.h"
#include "base/core/PathHelpers.h"
#include "base/core/Utf16Bytes.h"
#include "engine/Schemes.h"
#include "support/KilledChild.h"
#include "support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

std::string ReadSchemeBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteBytes(const fs::path& p, const std::string& bytes) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
}

// Every file under a folder by its relative path, with its bytes.
std::map<std::string, std::string> FilesUnder(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(folder))
        if (e.is_regular_file()) files[fs::relative(e.path(), folder).string()] = ReadSchemeBytes(e.path());
    return files;
}

struct SchemeFixture : GroupTreeFixture {
    TempFolder dir;
    Schemes schemes{engine, tree};
    Text dialogAnswer;  // the path the file dialogs choose; empty: cancelled
    std::vector<Text> dialogTitles;
    ScopedPlatformHooks dialogs{[this](PlatformHooks& h) {
        h.fileDialog = [this](const FileDialogRequest& r, Text& chosen) {
            dialogTitles.push_back(r.title);
            chosen = dialogAnswer;
            return !dialogAnswer.empty();
        };
    }};
    SchemeFixture() { SetProgramFolderForTests(dir.Join()); }
    ~SchemeFixture() { SetProgramFolderForTests(Text()); }
    fs::path SchemePath(const std::string& name) const { return dir.path / "排版方案" / (name + ".ini"); }
};

// The group "旧: a b" with a list in one entry, exported as "received/s.ini" in the fixture's folder.
Text ExportReceived(SchemeFixture& f, int entry, const Text& list) {
    f.Build("旧: a b");
    f.Entry(entry).replaceSettings.欲替换 = list;
    const fs::path folder = f.dir.path / "received";
    fs::create_directories(folder);
    const Text file = ToText((folder / "s.ini").string());
    EXPECT_TRUE(f.schemes.ExportTo(file, 0));
    return file;
}

// A group with one entry of every type, with settings away from their defaults (long texts with
// line breaks among them), two groups, a disabled entry and a reuse link.
void FillEveryType(EntryList& list) {
    for (int32_t t = 0; t < kFunctionTypeCount; ++t) {
        rg_PaiBanGongNeng e = MakeEntry(t, t % 3 ? Text() : u"名" + IntToText(t), t < 7 ? Text() : u"第二组", t != 4);
        e.replaceSettings.欲替换 = u"甲\r\n乙";
        e.replaceSettings.替换引擎 = 3;
        e.webPageSettings.输入锚链 = u"http://a\r\nhttp://b";
        e.keywordInsertSettings.关键词列表 = u"词一\r\n词二";
        e.positionInsertSettings.固定内容 = u"固定";
        e.paragraphSettings.行包含 = u"包含";
        e.conversionSettings.转换类型 = 5;
        e.deleteSettings.删汉字 = 1;
        e.extractSettings.头标记 = u"<h1>";
        e.dedupeSortSettings.排序类型 = 4;
        e.lineBreakPunctSettings.更多标点 = u"；";
        e.wordListReplaceSettings.原始词 = u"猫\r\n狗";
        e.imageReplaceSettings.新图片 = u"http://img/1.png";
        e.blankLineSettings = rg_KongHangGongNeng();
        list.Add(e);
    }
    list[1].sourceMark = 1234;
    list[13].reuseMark = 1234;
}

TEST(Schemes, ExportProposesTheGroupName) {
    SchemeFixture f;
    EXPECT_EQ(ToUtf8(f.schemes.GetGroupNameForExport(0)), "");
    f.Build("默认组: a | 二: b");
    EXPECT_EQ(ToUtf8(f.schemes.GetGroupNameForExport(0)), "");  // the default group has no name
    f.Select(3);
    EXPECT_EQ(ToUtf8(f.schemes.GetGroupNameForExport(1)), "二");
    EXPECT_EQ(ToUtf8(f.schemes.GetGroupNameForExport(0)), "");
    f.Build("一: a | 二: b");
    EXPECT_EQ(ToUtf8(f.schemes.GetGroupNameForExport(0)), "一");
}

TEST(Schemes, ExportThenImportGivesTheSameSchemeByteForByte) {
    SchemeFixture f;
    FillEveryType(f.engine.entryList);
    f.host.ShowGroup(f.engine.entryList);
    const fs::path first = f.dir.path / "一" / "方案.ini";
    fs::create_directories(first.parent_path());
    f.dialogAnswer = ToText(first.string());
    f.schemes.ExportScheme(0);
    ASSERT_TRUE(f.boxes.empty()) << f.LastBox();
    ASSERT_EQ(f.host.captions.size(), 1u);
    EXPECT_EQ(f.host.captions[0].first, 146);
    EXPECT_EQ(ToUtf8(f.host.captions[0].second), "已导出");
    EXPECT_EQ(ToUtf8(f.dialogTitles[0]), "导出功能组，下次可以导入");

    SchemeFixture g;
    ASSERT_TRUE(g.schemes.ImportSchemeFile(ToText(first.string())));
    EXPECT_TRUE(g.boxes.empty()) << g.LastBox();
    ASSERT_EQ(g.engine.entryList.Count(), kFunctionTypeCount);
    EXPECT_EQ(g.Entry(13).GetReuseState(g.engine.entryList), 2);
    EXPECT_EQ(ToUtf8(g.Entry(11).wordListReplaceSettings.原始词), "猫\r\n狗");
    g.ExpectInSync();
    const fs::path second = f.dir.path / "二" / "方案.ini";
    fs::create_directories(second.parent_path());
    ASSERT_TRUE(g.schemes.ExportTo(ToText(second.string()), 0));

    const auto a = FilesUnder(first.parent_path()), b = FilesUnder(second.parent_path());
    EXPECT_GT(a.size(), 5u);  // the scheme and its side files
    EXPECT_EQ(a, b);
}

// A pipe or a device chosen as the scheme file is named as what it is, not as missing; an export
// that fails leaves no empty side-file folder where there was none (a full stick), and leaves one
// that was there as it was.
TEST(Schemes, NoSchemeFromAPipeAndNoFolderLeftByAFailedExport) {
    SchemeFixture f;
    f.Build("一: a");
    const fs::path pipe = f.dir.path / "管道.ini";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const struct {
        Text path;
        const char* message;
    } refused[] = {
        {ToText(pipe.string()), "没有导入方案：这是一个命名管道，不是普通文件，功能组没有改变：\r\n"},
        {u"/dev/null", "没有导入方案：这是一个设备，不是普通文件，功能组没有改变：\r\n"},
    };
    for (const auto& c : refused) {
        EXPECT_FALSE(f.schemes.ImportSchemeFile(c.path));
        EXPECT_EQ(f.LastBox(), c.message + ToUtf8(c.path));
        EXPECT_EQ(f.Layout(), "一: a");
    }

    FillEveryType(f.engine.entryList);
    f.host.ShowGroup(f.engine.entryList);
    const fs::path stick = f.dir.path / "U盘", kept = f.dir.path / "有ini";
    fs::create_directories(stick);
    fs::create_directories(kept / "ini");
    WriteBytes(kept / "ini" / "旧", "x");
    for (const fs::path& folder : {stick, kept}) {
        ScopedFileErrorForTests full(
            [](FileAccess a, const Text&) { return a == FileAccess::Write ? ENOSPC : 0; });
        EXPECT_FALSE(f.schemes.ExportTo(ToText((folder / "方案.ini").string()), 0));
    }
    EXPECT_TRUE(FilesUnder(stick).empty());
    EXPECT_FALSE(fs::exists(stick / "ini"));
    EXPECT_EQ(FilesUnder(kept).size(), 1u);
    // The same export with room to spare writes its side files into that folder.
    ASSERT_TRUE(f.schemes.ExportTo(ToText((stick / "方案.ini").string()), 0));
    EXPECT_TRUE(fs::is_directory(stick / "ini"));
}

TEST(Schemes, ExportKeepsOtherSectionsAndFocusExportTakesOneGroup) {
    SchemeFixture f;
    f.Build("一: a b | 二: c");
    const fs::path file = f.dir.path / "x.ini";
    WriteBytes(file, "[其它]\nk=v\n[功能组]\n9_名称=旧\n");
    f.Select(4);
    ASSERT_TRUE(f.schemes.ExportTo(ToText(file.string()), 1));
    rg_VarnixPeiZhiLei config;
    config.LoadFromFile(ToText(file.string()));
    EXPECT_EQ(ToUtf8(config.GetValue(u"其它", u"k", u"")), "v");
    EXPECT_EQ(ToUtf8(config.GetValue(u"功能组", u"9_名称", u"<none>")), "<none>");
    EXPECT_EQ(ToUtf8(config.GetValue(u"功能组", u"功能数", u"")), "1");
    EXPECT_EQ(ToUtf8(config.GetValue(u"功能组", u"0_名称", u"")), "c");
}

TEST(Schemes, QuickExportChecksTheNameAndAsksBeforeReplacing) {
    SchemeFixture f;
    f.Build("一: a");
    Text answer;
    f.host.inputBoxAnswer = [&](const Text& content, Text& inOut) {
        EXPECT_EQ(ToUtf8(content), "一");
        inOut = answer;
        return 1;
    };
    answer = u"a/b?c";  // made file-name safe
    f.schemes.QuickExportScheme(0);
    EXPECT_TRUE(fs::exists(f.SchemePath("a／b？c"))) << f.LastBox();
    EXPECT_EQ(ToUtf8(f.host.inputBoxes[0]), "输入本次导出的排版方案的名称：");
    EXPECT_EQ(f.host.captions.size(), 1u);

    for (const char* refused : {"", "...", " . ", "\n"}) {
        answer = ToText(refused);
        f.schemes.QuickExportScheme(0);
        EXPECT_EQ(f.LastBox(), "方案名称不能为空，也不能只有点号，请重新输入！") << refused;
    }
    answer = Text(100, u'名');  // 300 bytes
    f.schemes.QuickExportScheme(0);
    EXPECT_EQ(f.LastBox(), "方案名称太长：文件名最多 255 个字节（一个汉字占 3 个字节），请换一个短一些的名称！");
    EXPECT_EQ(f.host.captions.size(), 1u);

    // An existing scheme: Cancel keeps it as it was, OK replaces it.
    answer = u"a/b?c";
    const std::string before = ReadSchemeBytes(f.SchemePath("a／b？c"));
    f.Entry(0).name = u"改名";
    f.answers = {IDCANCEL};
    f.schemes.QuickExportScheme(0);
    EXPECT_EQ(f.LastBox(), "【排版方案】文件夹下已有方案【a／b？c】，要用当前功能组替换它吗？");
    EXPECT_EQ(ReadSchemeBytes(f.SchemePath("a／b？c")), before);
    f.answers = {IDOK};
    f.schemes.QuickExportScheme(0);
    EXPECT_NE(ReadSchemeBytes(f.SchemePath("a／b？c")), before);
    EXPECT_EQ(f.host.captions.size(), 2u);

    f.host.inputBoxAnswer = nullptr;  // cancelled: nothing happens
    const size_t shown = f.boxes.size();
    f.schemes.QuickExportScheme(0);
    EXPECT_EQ(f.boxes.size(), shown);
}

// Scheme names and paths that print alike are told apart wherever they are shown: in the messages
// and in the rows of the quick-import menu.
TEST(Schemes, NamesThatLookAlikeReadApartInMessagesAndTheMenu) {
    SchemeFixture f;
    f.Build("一: a");
    f.host.inputBoxAnswer = [](const Text&, Text& inOut) {
        inOut = u"方\u200B案";
        return 1;
    };
    f.schemes.QuickExportScheme(0);
    ASSERT_TRUE(fs::exists(f.SchemePath("方\u200B案"))) << f.LastBox();
    f.answers = {IDCANCEL};
    f.schemes.QuickExportScheme(0);
    EXPECT_EQ(f.LastBox(), "【排版方案】文件夹下已有方案【方<U+200B>案】，要用当前功能组替换它吗？");

    ASSERT_TRUE(f.schemes.ExportTo(ToText(f.SchemePath("方案").string()), 0));
    f.schemes.ShowQuickImportMenu();
    const std::string menu = ToUtf8(f.host.menus.back());
    EXPECT_NE(menu.find("\n方案：方案\n"), std::string::npos) << menu;
    EXPECT_NE(menu.find("\n方案：方<U+200B>案\n"), std::string::npos) << menu;

    f.schemes.ImportSchemeFile(f.dir.Join("缺\u200B.ini"));
    EXPECT_EQ(f.LastBox(), "找不到方案文件，功能组没有改变：\r\n" + ToUtf8(f.dir.Join("缺<U+200B>.ini")));
    WriteBytes(f.dir.path / "空\u200B.ini", "");
    f.schemes.ImportSchemeFile(f.dir.Join("空\u200B.ini"));
    EXPECT_EQ(f.LastBox().rfind("【空<U+200B>】中没有可以导入的功能", 0), 0u) << f.LastBox();
    WriteBytes(f.dir.path / "断\u200B.ini", "[a]\r\nb=1");  // its last line unended: cut short
    f.schemes.ImportSchemeFile(f.dir.Join("断\u200B.ini"));
    EXPECT_EQ(f.LastBox().rfind("没有导入这个方案，功能组没有改变：\r\n" + ToUtf8(f.dir.Join("断<U+200B>.ini")) + "\r\n", 0), 0u)
        << f.LastBox();

    f.dialogAnswer = f.dir.Join("导\u200B出.ini");
    {
        ScopedFileErrorForTests fail([](FileAccess a, const Text&) { return a == FileAccess::Write ? ENOSPC : 0; });
        f.schemes.ExportScheme(0);
    }
    EXPECT_EQ(f.LastBox().rfind("导出失败，方案没有保存：\r\n" + ToUtf8(f.dir.Join("导<U+200B>出.ini")) + "\r\n", 0), 0u)
        << f.LastBox();

    // A program folder whose scheme folder cannot be made.
    SetProgramFolderForTests(f.dir.Join("程\u200B序"));
    WriteBytes(f.dir.path / "程\u200B序" / "排版方案", "x");
    f.schemes.QuickExportScheme(0);
    EXPECT_EQ(f.LastBox().rfind("无法创建【排版方案】文件夹，方案没有保存：\r\n" +
                                    ToUtf8(f.dir.Join("程<U+200B>序/排版方案")) + "\r\n",
                                0),
              0u)
        << f.LastBox();
}

TEST(Schemes, FailedWritesAreReportedNotShownAsExported) {
    SchemeFixture f;
    f.Build("一: a");
    f.host.inputBoxAnswer = [](const Text&, Text& inOut) {
        inOut = u"方案";
        return 1;
    };
    {  // the scheme file
        ScopedFileErrorForTests fail([](FileAccess a, const Text& p) {
            return a == FileAccess::Write && TextEndsWith(p, u"方案.ini") ? ENOSPC : 0;
        });
        f.schemes.QuickExportScheme(0);
    }
    EXPECT_TRUE(f.host.captions.empty());
    EXPECT_NE(f.LastBox().find("导出失败，方案没有保存："), std::string::npos);
    EXPECT_EQ(f.boxes.back().flags, MB_OK | MB_ICONERROR);

    // A scheme folder that cannot be made: its place is taken by a file.
    SchemeFixture g;
    g.Build("一: a");
    g.host.inputBoxAnswer = f.host.inputBoxAnswer;
    WriteBytes(g.dir.path / "排版方案", "x");
    g.schemes.QuickExportScheme(0);
    EXPECT_NE(g.LastBox().find("无法创建【排版方案】文件夹"), std::string::npos);
    EXPECT_TRUE(g.host.captions.empty());
}

TEST(Schemes, FailedSideFileIsReported) {
    SchemeFixture f;
    f.Build("一: a");
    f.Entry(0).replaceSettings.欲替换 = u"long";
    const fs::path file = f.dir.path / "s.ini";
    f.dialogAnswer = ToText(file.string());
    ScopedFileErrorForTests fail([](FileAccess a, const Text& p) {
        return a == FileAccess::Write && p.find(u"/ini/") != Text::npos ? EACCES : 0;
    });
    f.schemes.ExportScheme(0);
    EXPECT_TRUE(f.host.captions.empty());
    EXPECT_NE(f.LastBox().find("导出失败"), std::string::npos);
    EXPECT_FALSE(fs::exists(file));
}

// An export over a scheme, killed at any step: the next import reads the old scheme with its own
// lists or the new one with its own, never names of one with texts of the other, and no hidden
// file is left; so does the next export.
TEST(Schemes, AnExportKilledAtAnyStepImportsAsTheOldOrTheNewScheme) {
    int outcomes[2] = {0, 0};
    for (int k = 1, result = -1; result != 0; ++k) {
        ASSERT_LT(k, 100);
        SchemeFixture f;
        const Text file = f.dir.Join("s.ini");
        f.Build("旧: a b");
        f.Entry(0).replaceSettings.欲替换 = u"旧列表";
        ASSERT_TRUE(f.schemes.ExportTo(file, 0));
        f.Build("新: c d e");
        f.Entry(0).replaceSettings.欲替换 = u"新列表";
        result = RunInChildKilledAtStep(k, [&] {
            if (!f.schemes.ExportTo(file, 0)) _exit(2);
        });
        ASSERT_TRUE(result == 0 || result == -SIGKILL) << result;

        SchemeFixture g;
        ASSERT_TRUE(g.schemes.ImportSchemeFile(file)) << g.LastBox();
        const bool isNew = g.Layout() == "新: c d e";
        ++outcomes[isNew];
        EXPECT_EQ(g.Layout(), isNew ? "新: c d e" : "旧: a b") << "killed at step " << k;
        EXPECT_EQ(ToUtf8(g.Entry(0).replaceSettings.欲替换), isNew ? "新列表" : "旧列表") << "killed at step " << k;
        for (const auto& e : fs::recursive_directory_iterator(f.dir.path))
            EXPECT_NE(e.path().filename().string()[0], '.') << e.path() << ", killed at step " << k;
    }
    EXPECT_GT(outcomes[0], 0);
    EXPECT_GT(outcomes[1], 0);
}

// The same killed export, copied the way a file manager or "cp dir/*.ini; cp dir/ini/*" copies it:
// the visible files only, without the save record and the hidden files. The copy imports as the old
// or the new scheme with its own lists, or is refused with what it found; never names of one with
// lists of the other. A list cut or replaced by a pipe in such a copy is refused too.
TEST(Schemes, ACopyWithoutHiddenFilesImportsWholeOrIsRefused) {
    int refused = 0;
    for (int k = 1, result = -1; result != 0; ++k) {
        ASSERT_LT(k, 100);
        SchemeFixture f;
        const Text file = f.dir.Join("s.ini");
        f.Build("旧: a b c");
        for (int i = 0; i < 3; ++i) f.Entry(i).replaceSettings.欲替换 = u"旧列表" + IntToText(i);
        ASSERT_TRUE(f.schemes.ExportTo(file, 0));
        f.Build("新: c a b");
        for (int i = 0; i < 3; ++i) f.Entry(i).replaceSettings.欲替换 = u"新列表" + IntToText(i);
        result = RunInChildKilledAtStep(k, [&] {
            if (!f.schemes.ExportTo(file, 0)) _exit(2);
        });
        ASSERT_TRUE(result == 0 || result == -SIGKILL) << result;
        const fs::path copy = f.dir.path / "copy";
        fs::create_directories(copy / "ini");
        fs::copy_file(f.dir.path / "s.ini", copy / "s.ini");
        for (const auto& e : fs::directory_iterator(f.dir.path / "ini"))
            if (e.path().filename().string()[0] != '.') fs::copy_file(e.path(), copy / "ini" / e.path().filename());

        SchemeFixture g;
        g.Build("本地: x");
        if (!g.schemes.ImportSchemeFile(ToText((copy / "s.ini").string()))) {
            ++refused;
            EXPECT_NE(g.LastBox().find("与方案文件中的记录不符"), std::string::npos) << g.LastBox();
            EXPECT_EQ(g.Layout(), "本地: x");
            continue;
        }
        const bool isNew = g.Layout() == "新: c a b";
        EXPECT_EQ(g.Layout(), isNew ? "新: c a b" : "旧: a b c") << "killed at step " << k;
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(ToUtf8(g.Entry(i).replaceSettings.欲替换), (isNew ? "新列表" : "旧列表") + std::to_string(i))
                << "killed at step " << k << ", entry " << i;
    }
    EXPECT_GT(refused, 0);

    SchemeFixture f;
    const Text file = ExportReceived(f, 1, u"条目2的词");
    const fs::path folder = f.dir.path / "received";
    const std::string list = (folder / "ini" / "s[功能组]1_欲替换").string();
    for (const char* damage : {"cut", "emptied", "a pipe"}) {
        SCOPED_TRACE(damage);
        ASSERT_TRUE(f.schemes.ExportTo(file, 0));
        if (std::string(damage) == "a pipe") {
            fs::remove(list);
            ASSERT_EQ(::mkfifo(list.c_str(), 0600), 0);
        } else {
            fs::resize_file(list, std::string(damage) == "cut" ? 4 : 0);
        }
        SchemeFixture g;
        g.Build("本地: x");
        EXPECT_FALSE(g.schemes.ImportSchemeFile(file));
        EXPECT_NE(g.LastBox().find("第 2 个功能的“欲替换”"), std::string::npos) << g.LastBox();
        EXPECT_EQ(g.Layout(), "本地: x");
        fs::remove(list);
    }
}

// An import reads each list once: what the check against the scheme's record read is what loads,
// also when the file changes after the check (here: at any later read of it).
TEST(Schemes, AnImportLoadsTheListsItChecked) {
    SchemeFixture f;
    const Text file = ExportReceived(f, 1, u"条目2的词");
    const Text list = ToText((f.dir.path / "received" / "ini" / "s[功能组]1_欲替换").string());
    std::map<Text, int> reads;
    ScopedFileErrorForTests seam([&](FileAccess access, const Text& path) {
        if (access == FileAccess::Read && path.find(u"/ini/") != Text::npos && ++reads[path] == 2 && path == list)
            WriteBytes(ToUtf8(path), TextToUtf16LeBytes(u"后来的词"));
        return 0;
    });
    SchemeFixture g;
    g.Build("本地: x");
    ASSERT_TRUE(g.schemes.ImportSchemeFile(file)) << g.LastBox();
    EXPECT_EQ(g.Layout(), "旧: a b");
    EXPECT_EQ(g.Entry(1).replaceSettings.欲替换, u"条目2的词");
    EXPECT_EQ(reads.count(list), 1u);
    for (const auto& [path, count] : reads) EXPECT_EQ(count, 1) << ToUtf8(path);
}

TEST(Schemes, ImportReplacesOrWithCtrlAppendsAndKeepsTheRunMode) {
    SchemeFixture f;
    f.Build("二: b c");
    const Text file = f.dir.Join("s.ini");
    ASSERT_TRUE(f.schemes.ExportTo(file, 0));
    for (bool ctrl : {false, true}) {
        SchemeFixture g;
        g.Build("一: a");
        g.host.SetMode(RunMode::FunctionGroup);
        if (ctrl) g.keysDown = {kKeyControl};
        g.dialogAnswer = file;
        g.schemes.ImportSchemeWithDialog();
        EXPECT_EQ(g.Layout(), ctrl ? "一: a | 二: b c" : "二: b c");
        EXPECT_TRUE(g.host.modeDown[RunMode::FunctionGroup]);
        EXPECT_EQ(g.host.uiStateSaves, 1);
        EXPECT_EQ(ToUtf8(g.dialogTitles[0]), "将之前导出的功能组配置文件导入：");
        g.ExpectInSync();
    }
}

TEST(Schemes, AnAppendedGroupWhoseNameIsTakenIsNumberedAndStaysApartAfterARestart) {
    SchemeFixture f;
    f.Build("甲: a b | 乙: c");
    const Text file = f.dir.Join("s.ini");
    ASSERT_TRUE(f.schemes.ExportTo(file, 0));
    f.keysDown = {kKeyControl};
    f.dialogAnswer = file;
    for (int round = 0; round < 2; ++round) f.schemes.ImportSchemeWithDialog();
    EXPECT_EQ(f.Layout(), "甲: a b | 乙: c | 甲(2): a b | 乙(2): c | 甲(3): a b | 乙(3): c");
    f.ExpectInSync();
    ASSERT_EQ(f.boxes.size(), 2u);
    EXPECT_EQ(f.boxes[0].text,
              "已导入 3 个功能。\r\n功能组中已有分组【甲】，导入的同名分组改名为【甲(2)】。"
              "\r\n功能组中已有分组【乙】，导入的同名分组改名为【乙(2)】。");
    // What the import saved is what the next start shows.
    rg_VarnixPeiZhiLei stored;
    (void)f.engine.SaveFunctionGroup(stored, 0);
    GroupTreeFixture next;
    next.engine.LoadFunctionGroup(stored, 0, -1, 0);
    EXPECT_EQ(next.Layout(), f.Layout());

    // Into a group of other names, or replacing it: nothing to rename, nothing said.
    SchemeFixture g;
    g.Build("丙: x");
    g.keysDown = {kKeyControl};
    g.dialogAnswer = file;
    g.schemes.ImportSchemeWithDialog();
    EXPECT_EQ(g.Layout(), "丙: x | 甲: a b | 乙: c");
    g.keysDown.clear();
    g.schemes.ImportSchemeWithDialog();
    EXPECT_EQ(g.Layout(), "甲: a b | 乙: c");
    EXPECT_TRUE(g.boxes.empty());
}

TEST(Schemes, QuickImportMenuListsTheSchemeFolder) {
    SchemeFixture f;
    f.schemes.ShowQuickImportMenu();
    EXPECT_EQ(f.LastBox(),
              "【排版方案】文件夹下还没有导出的方案！请先导出方案或手动复制配置文件(.ini)到软件目录【排版方案】文件夹下！\r\n\r\n"
              "导出功能的右边按钮，可以快速导出到【排版方案】下");
    EXPECT_TRUE(f.host.menus.empty());

    fs::create_directories(f.dir.path / "排版方案");
    f.Build("x: a");
    ASSERT_TRUE(f.schemes.ExportTo(ToText(f.SchemePath("x").string()), 0));
    f.Build("y: b");
    ASSERT_TRUE(f.schemes.ExportTo(ToText(f.SchemePath("y").string()), 0));
    WriteBytes(f.dir.path / "排版方案" / "notes.txt", "");
    f.Build("z: c");
    f.host.menuChoice = kSchemeMenuFirstId + 1;
    f.schemes.ShowQuickImportMenu();
    ASSERT_EQ(f.schemes.schemeFileList.ItemCount(), 2);
    const std::string second = ToUtf8(f.schemes.schemeFileList.GetItem(1));
    const std::string menu = ToUtf8(f.host.menus.back());
    for (int32_t i = 0; i < 2; ++i) {
        const std::string item = "\n1\n方案：" + ToUtf8(GetFileNameWithoutExtension(f.schemes.schemeFileList.GetItem(i))) +
                                 "\n\n" + std::to_string(kSchemeMenuFirstId + i) + "\n";
        EXPECT_NE(menu.find(item), std::string::npos) << menu;
    }
    EXPECT_EQ(menu.rfind("1\n0\n动态顶级菜单\n动态顶级菜单\n30000\n\n\n0\n0\n0\n0\n0\n", 0), 0u);
    EXPECT_EQ(f.Layout(), second == "x.ini" ? "x: a" : "y: b");  // the second item was imported

    for (int32_t ignored : {kSchemeMenuPlaceholderId, kSchemeMenuFirstId + 2}) {
        f.Build("z: c");
        f.schemes.OnSchemeMenuCommand(ignored);
        EXPECT_EQ(f.Layout(), "z: c");
    }
    f.host.windowReady = false;
    f.schemes.OnSchemeMenuCommand(kSchemeMenuFirstId);
    EXPECT_EQ(f.Layout(), "z: c");
    f.host.windowReady = true;
    f.schemes.OnSchemeMenuCommand(kSchemeMenuFirstId);
    EXPECT_NE(f.Layout(), "z: c");

    EXPECT_EQ(ToUtf8(DynamicMenuDefinition()),
              "1\n0\n动态顶级菜单\n动态顶级菜单\n30000\n\n\n0\n0\n0\n0\n0\n1\n子菜单\n子菜单\n30001\n\n\n0\n0\n0\n0\n0");
}

// An exported scheme cut at any byte, and so at every line end, is refused with a message and the
// group stays as it was: part of a scheme is not the scheme. A cut that keeps the end line lost
// nothing and imports; a file of no bytes holds nothing to import.
TEST(Schemes, EveryCutOfAnExportedSchemeIsRefused) {
    SchemeFixture f;
    f.Build("一: a b | 二: c");
    f.Entry(1).replaceSettings.欲替换 = u"甲\r\n乙";
    const fs::path file = f.dir.path / "s.ini";
    ASSERT_TRUE(f.schemes.ExportTo(ToText(file.string()), 0));
    const std::string whole = ReadSchemeBytes(file);

    SchemeFixture g;
    g.Build("三: d");
    for (size_t n = 0; n < whole.size(); ++n) {
        const bool lineEnd = n >= 4 && whole.compare(n - 4, 4, std::string("\r\0\n\0", 4)) == 0;
        SCOPED_TRACE(testing::Message() << "cut to " << n << " of " << whole.size() << " bytes" << (lineEnd ? ", at a line end" : ""));
        WriteBytes(file, whole.substr(0, n));
        g.boxes.clear();
        if (n >= whole.size() - 2) {  // a cut between the last CR and LF keeps the end line whole
            EXPECT_TRUE(g.schemes.ImportSchemeFile(ToText(file.string()))) << g.LastBox();
            EXPECT_EQ(g.Layout(), "一: a b | 二: c");
            EXPECT_EQ(ToUtf8(g.Entry(1).replaceSettings.欲替换), "甲\r\n乙");
            g.Build("三: d");
            continue;
        }
        EXPECT_FALSE(g.schemes.ImportSchemeFile(ToText(file.string())));
        EXPECT_EQ(g.Layout(), "三: d");
        ASSERT_EQ(g.boxes.size(), 1u);
        EXPECT_NE(g.LastBox().find(n == 0 ? "没有可以导入的功能" : "文件不完整"), std::string::npos) << g.LastBox();
    }
    g.ExpectInSync();
}

TEST(Schemes, DamagedSchemesLoadWhatTheyCanAndSaySo) {
    struct Case {
        const char* name;
        std::string content;
        const char* layout;  // after the import; "" = the group as it was
        const char* message;
    } cases[] = {
        {"empty", "", "", "没有可以导入的功能"},
        {"binary", std::string("\x00\x01\xff\xfe\x00garbage\x00", 14), "", "没有可以导入的功能"},
        {"only type 27", "[功能组]\n功能数=1\n0_索引=27\n0_名称=x\n", "", "没有可以导入的功能"},
        {"type 27 among others",
         "[功能组]\n功能数=3\n0_索引=1\n0_名称=p\n1_索引=27\n1_名称=x\n2_索引=-3\n2_名称=y\n", "默认组: -p",  // no "启用": disabled
         "已导入 1 个功能。\r\n跳过了 2 个无法识别的功能（功能类型不在 0-14 之内）。"},
        {"huge count", "[功能组]\n功能数=2000000000\n0_索引=7\n0_名称=q\n0_分组名=组\n功能组选中项=99999\n", "组: -q",
         "已导入 1 个功能。\r\n方案中记录了 2000000000 个功能，文件里只有 1 个。"},
    };
    for (const Case& c : cases) {
        SchemeFixture f;
        f.Build("一: a");
        f.host.SetMode(RunMode::FunctionGroup);
        const fs::path file = f.dir.path / "bad.ini";
        WriteBytes(file, c.content);
        const bool loaded = f.schemes.ImportSchemeFile(ToText(file.string()));
        EXPECT_EQ(loaded, *c.layout != 0) << c.name;
        EXPECT_EQ(f.Layout(), *c.layout ? c.layout : "一: a") << c.name;
        EXPECT_NE(f.LastBox().find(c.message), std::string::npos) << c.name << ": " << f.LastBox();
        EXPECT_EQ(f.host.selected, -1) << c.name;  // an out-of-range selected row selects nothing
        f.ExpectInSync();
    }
    SchemeFixture f;
    f.schemes.ImportSchemeFile(f.dir.Join("missing.ini"));
    EXPECT_NE(f.LastBox().find("找不到方案文件"), std::string::npos);
}

}  // namespace

// A received scheme whose side files are links to a file outside its folder (or reach it through a
// folder link): importing it reads none of them and says so; exporting back over the
// scheme replaces each link as a name, and refuses a folder link: the outside files keep their content.
TEST(Schemes, SideFilesLinkedOutOfTheSchemeFolderAreNeitherReadNorWrittenThrough) {
    for (const bool folderLink : {false, true}) {
        SCOPED_TRACE(folderLink ? "the ini folder a link" : "each side file a link");
        SchemeFixture f;
        const Text file = ExportReceived(f, 0, u"方案的列表");
        const fs::path folder = f.dir.path / "received";
        const fs::path outside = f.dir.path / "private";
        const std::string secret = std::string(TextToUtf16LeBytes(u"私人内容"));
        int links = 0;
        if (folderLink) {
            fs::rename(folder / "ini", outside);
            for (const auto& e : fs::directory_iterator(outside)) WriteBytes(e.path(), secret);
            fs::create_directory_symlink(outside, folder / "ini");
            links = int(std::distance(fs::directory_iterator(outside), fs::directory_iterator()));
        } else {
            WriteBytes(outside / "secret", secret);
            for (const auto& e : fs::directory_iterator(folder / "ini")) {
                fs::remove(e.path());
                fs::create_symlink(outside / "secret", e.path());
                ++links;
            }
        }
        ASSERT_GT(links, 0);
        const auto outsideBefore = FilesUnder(outside);

        // The scheme file records its side files: links in their place are not its lists.
        SchemeFixture g;
        g.Build("本地: a b");
        EXPECT_FALSE(g.schemes.ImportSchemeFile(file));
        EXPECT_NE(g.LastBox().find("这是一个链接"), std::string::npos) << g.LastBox();
        EXPECT_EQ(ToUtf8(g.Entry(0).replaceSettings.欲替换), "");
        EXPECT_EQ(g.engine.entryList.Count(), 2);
        const FileResult exported = g.schemes.ExportTo(file, 0);
        EXPECT_EQ(bool(exported), !folderLink) << ToUtf8(exported.message);
        if (folderLink) {
            EXPECT_NE(exported.message.find(u"不在主文件的文件夹中"), Text::npos) << ToUtf8(exported.message);
        }
        EXPECT_EQ(FilesUnder(outside), outsideBefore);
        if (!folderLink) {
            for (const auto& e : fs::directory_iterator(folder / "ini")) {
                EXPECT_FALSE(fs::is_symlink(e.path())) << e.path();
            }
        }
    }
}
