/*
 * Provides a multi-line text field on top of QPlainTextEdit and the keyword panel around it. The
 * field translates between the CR LF line ends of the program's texts and the single line feeds of
 * the Qt widget. The panel creates its children at fixed design positions in BuildControls, and
 * OnResize then fits them to the actual client area. The choice in the recombine combo decides
 * whether the pattern field can be edited.
 */
#include "windows/KeywordInputPanel.h"

#include <QPlainTextEdit>

#include "base/ui/Dpi.h"
#include "base/ui/Pictures.h"
#include "base/ui/QtText.h"
#include "controls/InputBox.h"
#include "windows/ToolWindow.h"

// ---- MultiLineEditBox -----------------------------------------------------------------------------------

QWidget* MultiLineEditBox::MakeWindow(QWidget* parent) {
    auto* edit = new QPlainTextEdit(parent);
    edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    edit->setReadOnly(EditIsReadOnly());
    // The widget is also the context object, so the connection ends with it. The comparison with
    // Window() drops changes from a widget that is not, or not yet, the one this control stands
    // for.
    QObject::connect(edit, &QPlainTextEdit::textChanged, edit, [this, edit] {
        if (Window() == edit) TextChanged.Fire(*this);
    });
    return edit;
}

// Qt separates lines with a single line feed, so each one gets a carriage return put before it:
// "a\nb" comes back as "a\r\nb". Without a widget the base class answers and nothing is converted.
Text MultiLineEditBox::ControlGetText() const {
    if (auto* edit = qobject_cast<QPlainTextEdit*>(Window())) {
        Text text = TextFromQString(edit->toPlainText());
        Text out;
        // Leaves room for one added carriage return per 16 units, so 1,600 units reserve 1,700.
        // Text with shorter lines just makes the string grow.
        out.reserve(text.size() + text.size() / 16);
        for (char16_t c : text) {
            if (c == u'\n') out += u'\r';
            out += c;
        }
        return out;
    }
    return Control::ControlGetText();
}

void MultiLineEditBox::ControlSetText(const Text& text) {
    auto* edit = qobject_cast<QPlainTextEdit*>(Window());
    if (!edit) {
        // Before the widget exists the text goes to the base class with its line ends unchanged.
        Control::ControlSetText(text);
        return;
    }
    // CR LF, a lone CR and a lone LF all end a line in the field.
    Text plain;
    plain.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'\r') {
            plain += u'\n';
            // Skips the line feed of a CR LF pair, which would otherwise give an extra blank line.
            // The bounds test covers a carriage return at the very end: "a\r\nb\r" becomes
            // "a\nb\n".
            if (i + 1 < text.size() && text[i + 1] == u'\n') ++i;
        } else {
            plain += text[i];
        }
    }
    edit->setPlainText(ToQString(plain));
}

// ---- the panel ------------------------------------------------------------------------------------------

const Text RecombineHelpText =
    u"【可引用项目列表】\r\n"
    u"[关键词]：代表本组的关键词\r\n"
    u"[时间戳]：13位时间戳，即从1970年起到现在的毫秒数\r\n"
    u"[年][月][日][时][分][秒]：当前日期和时间的各个部分\r\n"
    u"动态项目的格式为 [随机项,随机字数,繁体或全角]，例如：\r\n"
    u"[数大小,6-8]：6到8个随机的数字和大小写字母\r\n"
    u"[数,3-5,全]：3到5个全角数字\r\n"
    u"还可以写成 [数]、[数小]、[数大]；[大小]；[大小,3]；[大小,3-8]\r\n"
    u"不写字数时，默认为5到10个字符\r\n"
    u"[汉]：5到10个随机汉字\r\n"
    u"[汉,7-11]：7到11个随机汉字\r\n"
    u"[汉,7-11,繁]：7到11个随机繁体汉字\r\n"
    u"--------------------------------\r\n"
    u"以上项目都可以在“关键词再组合”里自由组合使用，\r\n"
    u"一行写一种组合，可以写多行，\r\n"
    u"每次随机取其中一行来生成。\r\n"
    u"建议用作网址时以 .html、.htm 或 / 结尾，\r\n"
    u"这样生成的地址更像真实的网页地址。";

const char16_t rg_GuanJianCiBianJiKuangShuRuLei::kPatternSample[] =
    u"[关键词]\r\n[关键词]-[数大小,6-8].html\r\n[大小,3-10]-[关键词]/\r\n[关键词]-[数小,4-5]-[关键词].htm\r\n"
    u"[关键词]-[汉,7-11].shtml\r\n[时间戳]-[关键词]-[年]-[月]-[日]-[时]-[分]-[秒]/";
const char16_t rg_GuanJianCiBianJiKuangShuRuLei::kKeywordSample[] = u"一行一个关键词\r\n或一行一个网址";

// Cuts off the handlers, which capture this, before the child controls are destroyed.
rg_GuanJianCiBianJiKuangShuRuLei::~rg_GuanJianCiBianJiKuangShuRuLei() {
    events_.Detach();
}

// The caller owns the new panel. Its children are made later, by BuildControls.
std::unique_ptr<rg_GuanJianCiBianJiKuangShuRuLei> rg_GuanJianCiBianJiKuangShuRuLei::CreateInstance() {
    return std::make_unique<rg_GuanJianCiBianJiKuangShuRuLei>();
}

int32_t rg_GuanJianCiBianJiKuangShuRuLei::DesignWidth() const {
    return ScaleDesignValue(kDesignWidth);
}

int32_t rg_GuanJianCiBianJiKuangShuRuLei::DesignHeight() const {
    return ScaleDesignValue(kDesignHeight);
}

void rg_GuanJianCiBianJiKuangShuRuLei::BindEvents() {
    Resized.Bind(events_, [this](LayoutContainer&, int32_t, int32_t) { return OnResize(); });
    helpButton.ConnectClicked(events_, [this](rg_VarnixAnNiu1& sender) { return OnButtonClick(sender); });
    recombineCombo.SelectionChanged.Bind(events_,
                                         [this](rg_VarnixZuGeKuang1& sender) { return OnRecombineChoicePicked(sender); });
    for (rg_VarnixAnNiu1* b : {&clearButton, &pasteButton})
        b->ConnectClicked(events_, [this](rg_VarnixAnNiu1& sender) { return OnButtonClick(sender); });
}

// Events are bound before the first child is created. The positions are those of the design size,
// and OnResize replaces most of them once the panel gets its real size.
void rg_GuanJianCiBianJiKuangShuRuLei::BuildControls() {
    BindEvents();
    helpButton.SourceNormal = LoadResourceData(514);
    helpButton.Margin = 0;
    CreateChild(helpButton, 267, 395, 26, 26);
    RenderToolButtonIcon(helpButton);

    recombineCombo.SetTitle(u"关键词再组合");
    recombineCombo.SetListText(u"无\r\n随机取一行");
    CreateChild(recombineCombo, 0, 395, 268, 26);
    // The first entry means no recombining, for which ApplyRecombineRule keeps the pattern field
    // disabled.
    recombineCombo.SelectIndex(0);

    recombineDataEdit.ControlSetFont(kToolFont11);
    CreateChild(recombineDataEdit, 0, 425, 293, 157);
    recombineDataEdit.ControlSetText(kPatternSample);

    SetUpToolButton(clearButton, u"清空", 0xFF0090, 0, kToolFont16);
    CreateChild(clearButton, 166, 0, 64, 37);
    SetUpToolButton(pasteButton, u"粘贴", 0x004F4F, 0, kToolFont16);
    CreateChild(pasteButton, 229, 0, 64, 37);

    keywordBox.ControlSetFont(kToolFont11);
    LimitToArticleLength(keywordBox, events_);
    CreateChild(keywordBox, 0, 43, 293, 351);
    keywordBox.CodeEditSetText(kKeywordSample);

    captionLabel.SetCaption(u"关键词组1");
    captionLabel.SetFontText(kToolFont16);
    captionLabel.TextColour = 0xE03058;
    captionLabel.LineMode = -1;
    CreateChild(captionLabel, 0, 0, 106, 37);
}

// Places the children in a fixed order, because each move reads the position or size that an
// earlier one has just set: paste, clear, then caption along the top, and keyword box, combo, then
// help button and pattern field below.
int rg_GuanJianCiBianJiKuangShuRuLei::OnResize() {
    const int32_t w = ControlClientWidth();
    const int32_t h = ControlClientHeight();
    // The height left for the two text fields, shared 80 to 20. With h = 582, a combo 26 high and
    // the keyword box at 43, r is 513 and the fields get 410 and 102, the fractions being cut off.
    // In a very low panel r is negative, and the heights stop at 0.
    const int32_t r = h - recombineCombo.ControlGetHeight() - keywordBox.ControlGetTop();
    keywordBox.ControlMove(kKeepPosition, kKeepPosition, w, std::max(0, int32_t(r * 0.8)));
    pasteButton.ControlMove(w - pasteButton.ControlGetWidth(), kKeepPosition);
    // The extra 1 lets the two buttons share a border pixel: in a width of 293 with buttons of 64,
    // paste starts at 229 and clear at 166.
    clearButton.ControlMove(pasteButton.ControlGetLeft() + 1 - clearButton.ControlGetWidth(), kKeepPosition);
    // The caption takes the row up to the two buttons, never over them.
    captionLabel.ControlMove(kKeepPosition, kKeepPosition, std::max(0, clearButton.ControlGetLeft()), -1);
    recombineCombo.ControlMove(0, keywordBox.ControlGetTop() + keywordBox.ControlGetHeight(),
                               w - helpButton.ControlGetWidth(), -1);
    helpButton.ControlMove(recombineCombo.ControlGetLeft() + recombineCombo.ControlGetWidth() - 1,
                           recombineCombo.ControlGetTop());
    recombineDataEdit.ControlMove(0, recombineCombo.ControlGetTop() + recombineCombo.ControlGetHeight(), w,
                                  std::max(0, int32_t(r * 0.2)));
    return 0;
}

int rg_GuanJianCiBianJiKuangShuRuLei::OnButtonClick(rg_VarnixAnNiu1& sender) {
    if (&sender == &helpButton) {
        RunInputBox(RecombineHelpText, Text(), Text(), nullptr, 0, Text(), Text(), Text(), Window());
    } else if (&sender == &clearButton) {
        // Clearing needs the editor's window, so a click without one does nothing.
        if (keywordBox.HasWindow()) keywordBox.CodeEditClearAll();
    } else if (&sender == &pasteButton) {
        keywordBox.PasteFromClipboard(true, sender.Window());
    }
    return 0;
}

int rg_GuanJianCiBianJiKuangShuRuLei::OnRecombineChoicePicked(rg_VarnixZuGeKuang1& sender) {
    if (&sender != &recombineCombo) return 0;
    ApplyRecombineRule();
    return 0;
}

// Sets only whether the pattern field is enabled; its text stays, so switching back and forth
// loses nothing.
void rg_GuanJianCiBianJiKuangShuRuLei::ApplyRecombineRule() {
    int32_t index = recombineCombo.GetSelectedIndex();
    // An index outside the list counts as no selection. Of the two entries, 0 disables the field
    // just as -1 does, and 1 enables it.
    if (index < 0 || index >= recombineCombo.ItemCount()) index = -1;
    recombineDataEdit.ControlSetEnabled(index >= 1);
}
