/*
 * Edits two parallel word lists, source words and their replacements, matched by line number.
 * SplitCombinedWordList turns lines such as 如果=假如,假设 into the two lists and MergeWordLists joins
 * them again; neither touches a control. SplitOrMergeWordLists takes the button clicks, reads the
 * separator from 数据分隔符, calls these functions and puts the result into the edit boxes or an input
 * box. The text last entered for splitting is kept in the Name of 拆分 and offered again the next
 * time.
 */
#include "panels/WordListPage.h"

#include "base/core/MessageBox.h"
#include "controls/InputBox.h"
#include "panels/PageControls.h"

namespace {

constexpr char16_t kLineBreak[] = u"\r\n";
constexpr int32_t kToolColour = 0x606060;

// Puts the break before a line rather than after it, so the text never gains a trailing break from
// here.
void AppendLine(Text& to, TextView line) {
    if (!to.empty()) to += kLineBreak;
    to += line;
}

}  // namespace

// The first piece of a line is the source word and the rest are its replacements, put back
// together with the separator: with = as separator, a=b=c gives a and b=c. Both lists gain one
// line per accepted input line, which keeps them matched by position.
SplitWordLists SplitCombinedWordList(TextView combined, TextView separator) {
    SplitWordLists out;
    for (const Text& line : TextSplitChars(combined, kLineBreak, true, true)) {
        const TextList parts = TextSplitChars(line, separator, true, true);
        // A line without a source word and a replacement is left out of both lists and of the
        // count.
        if (parts.size() < 2) continue;
        ++out.count;
        AppendLine(out.sourceWords, parts[0]);
        // Must come before the replacement is appended: the text is still empty only at the first
        // accepted line, so later lines cannot set the flag.
        if (out.replacementWords.empty() && parts.size() >= 3) out.firstHadSeveral = true;
        if (!out.replacementWords.empty()) out.replacementWords += kLineBreak;
        for (size_t i = 1; i < parts.size(); ++i) {
            if (i > 1) out.replacementWords += separator;
            out.replacementWords += parts[i];
        }
    }
    return out;
}

// The source words set the number of lines. Sources a, b, c with replacements x, y and the
// separator = give a=x, b=y and c=, while replacements beyond the last source are dropped.
MergedWordLists MergeWordLists(TextView sourceWords, TextView replacementWords, TextView separator) {
    MergedWordLists out;
    const TextList sources = TextSplitChars(sourceWords, kLineBreak, true, true);
    const TextList replacements = TextSplitChars(replacementWords, kLineBreak, true, true);
    for (size_t i = 0; i < sources.size(); ++i) {
        if (!out.merged.empty()) out.merged += kLineBreak;
        out.merged += sources[i];
        out.merged += separator;
        if (i < replacements.size()) out.merged += replacements[i];
    }
    out.count = int32_t(sources.size());
    return out;
}

rg_CiTiHuanMianBanLei::rg_CiTiHuanMianBanLei() {
    // Sample input for the first split, using the = that 数据分隔符 starts with. Bindings does not list
    // this text, so it is not among the bound settings.
    拆分.Name = u"如果=假如,假设\r\n美好=美丽,好看,漂亮\r\n强大=无敌,牛鼻,牛逼,牛X,强悍";
}

BindingTable<rg_CiTiHuanGongNeng> rg_CiTiHuanMianBanLei::Bindings() {
    using S = rg_CiTiHuanGongNeng;
    BindingTable<S> t;
    t.PlainText(&S::两词分隔符, 数据分隔符);
    t.PlainText(&S::子分隔符, 子分隔符);
    t.LongText(&S::原始词, 原始词框);
    t.LongText(&S::替换词, 替换词框);
    return t;
}

void rg_CiTiHuanMianBanLei::InitChildren() {
    PrepareChildren();
    const int32_t editable = rg_VarnixZuGeKuang1::kStyleEditable;

    辅助工具.SetCaption(u"辅助工具");
    CreateChild(辅助工具, 640, 6, 288, 30);

    数据分隔符.SetTitle(u"数据分隔符");
    数据分隔符.Style = editable;
    数据分隔符.SetListText(u"=\r\n:");
    数据分隔符.SelectIndex(0);
    CreateChild(数据分隔符, 640, 41, 288, 30);
    数据分隔符.SetToolTip(u"用于拆分和合并的分隔符");

    for (auto [button, caption, y, tip] :
         {std::tuple{&拆分, u"<< 输入你的数据，拆分到左边2组数据", 80,
                     u"将（使用分隔符）黏连在一起的两组词拆分到左边的原始词和替换词，"},
          std::tuple{&合并, u">> 合并左边2组数据，输出给你", 123,
                     u"将左边的原始词和替换词，根据分隔符合并到一起"}}) {
        button->SetCaption(caption);
        button->SetThemeColour(kToolColour);
        CreateChild(*button, 640, y, 288, 35);
        button->SetToolTip(tip);
    }

    子分隔符.SetTitle(u"子分隔符");
    子分隔符.Style = editable;
    子分隔符.SetListText(u",\r\n，\r\n{124}\r\n没有");
    // The first entry is the comma that separates the words in the sample replacements below.
    子分隔符.SelectIndex(0);
    子分隔符.SetFontText(kPageSmallFont);
    CreateChild(子分隔符, 465, 6, 102, 22);
    子分隔符.SetToolTip(u"替换词存在多个词时，需要设置分隔符。没有的话，就是作为整体词被替换到原始词");

    for (auto [paste, x] : {std::pair{&粘贴原始词, 256}, std::pair{&粘贴替换词, 574}}) {
        SetUpIconButton(*paste, kPasteIcon, 13, Text());
        paste->SetCaption(u"粘贴");
        paste->SetFontText(kPageSmallFont);
        CreateChild(*paste, x, 6, 51, 22);
        paste->ReloadStateImages(false);
        // Each heading label is created after its paste button and covers it: 6 + 301 = 307 is
        // also the button's right end, 256 + 51. Without the raise at the end of this method the
        // label would lie over the button.
        if (paste == &粘贴原始词) {
            原始词标签.SetCaption(u"原始词(一行一个)");
            CreateChild(原始词标签, 6, 6, 301, 30);
        } else {
            替换词标签.SetCaption(u"替换词(一行一个)");
            CreateChild(替换词标签, 324, 6, 301, 30);
        }
    }

    for (auto [box, x, text, tip] :
         {std::tuple{&原始词框, 6, u"如果\r\n美好\r\n强大\r\n", u"可以拖入文件，软件自动读入该文件的原始词"},
          std::tuple{&替换词框, 324, u"假如,假设\r\n美丽,好看,漂亮\r\n无敌,牛鼻,牛逼,牛X,强悍",
                     u"可以拖入文件，软件自动读入该文件的替换词"}}) {
        box->ControlSetFont(kPageEditFont);
        CreateChild(*box, x, 38, 301, 119);
        box->CodeEditSetText(text);
        box->CodeEditAcceptFiles(true);
        box->ControlSetTooltip(tip);
    }
    // The heading labels span their columns; the buttons and the combo on their line stay on top.
    for (Control* c : {static_cast<Control*>(&粘贴原始词), static_cast<Control*>(&粘贴替换词),
                       static_cast<Control*>(&子分隔符)})
        if (QWidget* w = c->Window()) w->raise();
}

void rg_CiTiHuanMianBanLei::BindEvents() {
    for (auto* button : {&拆分, &合并, &粘贴原始词, &粘贴替换词})
        button->ConnectClicked(events_, [this](rg_VarnixAnNiu1& b) {
            SplitOrMergeWordLists(&b);
            return 0;
        });
    // The handler receives the base type and casts it down unchecked, so only boxes of the derived
    // type may join this list.
    for (auto* box : {&原始词框, &替换词框})
        box->FilesDropped.Bind(events_, [this](CodeEditBox& b, const TextArray& paths) {
            OnFilesDropped(static_cast<rg_VarnixHuoHuaBianJiKuang1&>(b), paths);
            return 0;
        });
}

void rg_CiTiHuanMianBanLei::SplitOrMergeWordLists(Control* sender) {
    if (sender == &粘贴原始词 || sender == &粘贴替换词) {
        (sender == &粘贴原始词 ? 原始词框 : 替换词框).PasteFromClipboard(true, sender->Window());
    } else if (sender == &合并) {
        const MergedWordLists m =
            MergeWordLists(原始词框.CodeEditGetText(), 替换词框.CodeEditGetText(), ComboText(数据分隔符));
        // The merged text is only shown for the user to copy; with a null result pointer, edits
        // made there do not reach the two boxes.
        RunInputBox(m.merged, u"使用分隔符将原始词和替换词合并后的结果(" + IntToText(m.count) + u")：",
                    Text(), nullptr, 0, Text(), Text(), Text());
    } else if (sender == &拆分) {
        Text input = 拆分.Name;
        // Any result other than 1 leaves before the stored input, the separator or the boxes
        // change.
        if (RunInputBox(input, u"根据分隔符将两组词拆分并输入到原始词和替换词，方便软件后续替换。",
                        u"输入要拆分的两组词，一行一个：", &input, 0, Text(), Text(), Text()) != 1)
            return;
        拆分.Name = input;
        const Text separator = ComboText(数据分隔符);
        const SplitWordLists s = SplitCombinedWordList(input, separator);
        // Several replacements were rejoined with the data separator, so the sub-separator has to
        // be that one too for them to count as separate words. For 如果=假如,假设 the line has just two
        // pieces, the flag stays false and the user's choice is kept.
        if (s.firstHadSeveral) 子分隔符.SelectText(separator);
        // Both boxes are replaced as a whole, not added to. If no line could be split, both texts
        // are empty and the message reports 0.
        原始词框.CodeEditSetText(s.sourceWords);
        替换词框.CodeEditSetText(s.replacementWords);
        ShowMessageBox(u"已拆分" + IntToText(s.count) + u"条！已显示在原始词和替换词。",
                       MB_OK | MB_ICONINFORMATION, u"信息:");
    }
}

void rg_CiTiHuanMianBanLei::OnFilesDropped(rg_VarnixHuoHuaBianJiKuang1& box, const TextArray& paths) {
    // Only the first entry is used, and an empty list leaves the box as it was.
    if ((&box == &原始词框 || &box == &替换词框) && !paths.empty()) box.CodeEditSetText(paths[0]);
}
