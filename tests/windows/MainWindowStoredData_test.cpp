// What users paste into the pages and what a settings file holds, through the main window and a new
// start: no pasted text can break the settings file, and a stored choice out of range selects nothing.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QTest>
#include <memory>
#include <vector>

#include "base/core/Files.h"
#include "base/core/MessageBox.h"
#include "base/core/PlatformHooks.h"
#include "base/ui/QtText.h"
#include "controls/TitleTip.h"
#include "panels/ConversionPage.h"
#include "panels/ReplacePage.h"
#include "support/TempFolder.h"
#include "windows/ControlStateConfig.h"
#include "windows/MainWindow.h"

namespace {

// The main window over a program folder of its own; Restart is a new start of the program.
struct StoredDataWindow {
    TempFolder folder;
    ScopedPlatformHooks hooks{[](PlatformHooks& h) {
        h.messageBox = [](const Text&, int32_t, const Text&, void*) { return IDOK; };
    }};
    std::unique_ptr<rg_ZhuChuangKouLei> w;

    StoredDataWindow() {
        SetProgramFolderForTests(folder.Join());
        Restart();
    }
    ~StoredDataWindow() {
        w.reset();
        SetProgramFolderForTests(Text());
    }
    void Restart() {
        w.reset();
        ControlStateConfiguration().LoadFromFile(folder.Join("软件配置.ini"));
        ControlStateConfiguration().controlKeyCache.clear();
        ForgetTitleTipTitle();
        w = std::make_unique<rg_ZhuChuangKouLei>();
        ASSERT_TRUE(w->FormCreate(nullptr, 10, 10, w->DesignWidth(), w->DesignHeight()));
    }
    PageFrame& ShowPage(int32_t type) {
        w->SetShownFunctionType(type);
        PageFrame* page = w->pageHost.Pages().ExistingPage(type);
        EXPECT_TRUE(page && page->HasWindow()) << type;
        return *page;
    }
};

// Every key an entry or a page writes, in its stored form (long texts marked as such).
struct StoredKeys : IniWriter {
    TextToTextMap keys;
    void WriteIniValue(const Text& key, const Text& storedText) override { keys[key] = storedText; }
    FileResult WriteIniLongText(const Text& key, const Text& value) override {
        keys[u"(side file) " + key] = value;
        return FileResult::Success();
    }
};

TextToTextMap KeysOf(const rg_PaiBanGongNeng& entry, int32_t type) {
    StoredKeys stored;
    entry.WriteIni(stored);
    entry.VisitSettings(type, [&](const auto& settings) { settings.WriteIni(stored); });
    return stored.keys;
}

std::vector<TextToTextMap> GroupKeys(rg_ZhuChuangKouLei& w) {
    std::vector<TextToTextMap> keys;
    for (int32_t i = 0; i < w.entryList.Count(); ++i) keys.push_back(KeysOf(w.entryList[i], w.entryList[i].functionType));
    return keys;
}

std::vector<TextToTextMap> PageKeys(StoredDataWindow& f) {
    std::vector<TextToTextMap> keys;
    for (int32_t t = 0; t < kFunctionTypeCount; ++t) {
        if (t == kNoneType) continue;
        f.ShowPage(t);
        rg_PaiBanGongNeng page;
        f.w->ReadPage(t, page);
        keys.push_back(KeysOf(page, t));
    }
    return keys;
}

// Ctrl+V into the field as a user presses it; a field disabled by the page's present options is
// enabled for the paste, as the user would by choosing them.
void PasteInto(QLineEdit& edit, const Text& text) {
    std::vector<QWidget*> disabled;
    for (QWidget* w = &edit; w; w = w->parentWidget())
        if (w->testAttribute(Qt::WA_Disabled)) disabled.push_back(w);
    for (QWidget* w : disabled) w->setEnabled(true);
    QGuiApplication::clipboard()->setText(ToQString(text));
    edit.selectAll();
    QTest::keyClick(&edit, Qt::Key_V, Qt::ControlModifier);
    for (QWidget* w : disabled) w->setEnabled(false);
}

}  // namespace

// Lines copied from other programs (LF or lone CR line ends) whose next line looks like a section or
// a key, pasted into every one-line box and editable combo of every page: each field keeps them with
// CR LF, and after a save and a new start the group and the pages give back every key as it was.
TEST(MainWindowStoredData, LinesPastedIntoEveryOneLineFieldSurviveARestart) {
    StoredDataWindow f;
    const Text pasted[] = {u"，\n[其它]", u"a\n[x]\nk=v", u"〔〕\r[索引8]\r提取方法=3", u"7\n[功能组]\r功能数=0\n"};
    const Text kept[] = {u"，\r\n[其它]", u"a\r\n[x]\r\nk=v", u"〔〕\r\n[索引8]\r\n提取方法=3",
                         u"7\r\n[功能组]\r\n功能数=0\r\n"};
    size_t fields = 0;
    for (int32_t t = 0; t < kFunctionTypeCount; ++t) {
        if (t == kNoneType) continue;
        PageFrame& page = f.ShowPage(t);
        for (QLineEdit* edit : page.Window()->findChildren<QLineEdit*>()) {
            if (edit->isReadOnly()) continue;
            const size_t k = fields++ % std::size(pasted);
            PasteInto(*edit, pasted[k]);
            EXPECT_EQ(TextFromQString(edit->text()), kept[k]) << "page " << t << ", field " << fields;
        }
        f.w->OnCommandClick(f.w->addButton, 0);  // one entry of every page
    }
    EXPECT_GT(fields, 40u);
    ASSERT_EQ(f.w->entryList.Count(), kFunctionTypeCount - 1);
    const std::vector<TextToTextMap> group = GroupKeys(*f.w), pages = PageKeys(f);
    f.w->SaveOrLoadUiState(1, 0);

    f.Restart();
    ASSERT_EQ(f.w->entryList.Count(), kFunctionTypeCount - 1);
    EXPECT_EQ(GroupKeys(*f.w), group);
    EXPECT_EQ(PageKeys(f), pages);
}

// A settings file from elsewhere whose choices lie outside the lists: the entries and the pages
// select nothing (never the nearest item), and a page's own "no selection" comes back as saved.
TEST(MainWindowStoredData, StoredChoicesOutOfRangeSelectNothing) {
    StoredDataWindow f;
    f.w.reset();
    {
        rg_VarnixPeiZhiLei file;
        file.LoadFromFile(f.folder.Join("软件配置.ini"));
        file.currentSection = u"功能组";
        file.WriteInt(u"功能数", 2);
        file.WriteInt(u"功能索引", 99);
        file.WriteInt(u"0_索引", kReplaceType);
        file.WriteInt(u"0_替换目标", 5);
        file.WriteInt(u"1_索引", kConversionType);
        file.WriteInt(u"1_字符格式", 9);
        file.currentSection = u"索引0";
        file.WriteInt(u"替换目标", 5);
        file.currentSection = u"索引6";
        file.WriteInt(u"字符格式", 9);
        ASSERT_TRUE(file.SaveToFile());
    }
    f.Restart();
    ASSERT_EQ(f.w->entryList.Count(), 2);
    EXPECT_EQ(f.w->ShownFunctionType(), -1) << "a stored type beyond the cells shows none";
    EXPECT_EQ(f.w->entryList[0].replaceSettings.替换目标, -1);
    EXPECT_EQ(f.w->entryList[1].conversionSettings.字符格式, -1);

    auto& conversion = static_cast<rg_ZhuaiHuanMianBanLei&>(f.ShowPage(kConversionType));
    for (RadioButton* r : {&conversion.选原始内容, &conversion.选ANSI, &conversion.选UTF8, &conversion.选Unicode,
                           &conversion.选UnicodeBE})
        EXPECT_EQ(r->RadioGetChecked(), 0);
    auto& replace = static_cast<rg_TiHuanMianBanLei&>(f.ShowPage(kReplaceType));
    EXPECT_EQ(replace.替换目标.GetSelectedIndex(), -1);

    // The page as it is, without a selection, added and saved: no selection after a new start.
    f.w->OnCommandClick(f.w->addButton, 0);
    ASSERT_EQ(f.w->entryList.Count(), 3);
    EXPECT_EQ(f.w->entryList[2].replaceSettings.替换目标, -1);
    f.w->SaveOrLoadUiState(1, 0);
    f.Restart();
    ASSERT_EQ(f.w->entryList.Count(), 3);
    EXPECT_EQ(f.w->entryList[2].replaceSettings.替换目标, -1);
    EXPECT_EQ(static_cast<rg_TiHuanMianBanLei&>(f.ShowPage(kReplaceType)).替换目标.GetSelectedIndex(), -1);
}
