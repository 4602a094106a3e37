/*
 * Builds the conversion settings page: a coloured grid of conversion kinds and, below it, four
 * option strips that share one place. A kind's number ties everything together: it is the box's
 * index in KindBoxes, selects the caption colour and decides which strip is shown. InitChildren
 * creates the strips and boxes, BindEvents sends the clicks to RefreshOptionStates, and OnCreated
 * fills the group in number order before it loads the saved settings. Clicks and loads both end in
 * RefreshOptionStates, which works out the visible strip and the enabled options from the boxes.
 */
#include "panels/ConversionPage.h"

#include "base/ui/Dpi.h"
#include "panels/PageControls.h"

namespace {

constexpr char16_t kBoldFont[] = u"微软雅黑, 11, 1, 0, 0, 0, 0";
// The name text by which the refresh knows a kind box.
const Text kKindName = u"1";

// Caption colours of the kind families (0xBBGGRR).
constexpr int32_t kTextFamily = 0x005757;
constexpr int32_t kBytesFamily = 0xE03058;
constexpr int32_t kUcs2Family = 0x000080;
constexpr int32_t kHtmlFamily = 0x008000;
constexpr int32_t kUrlFamily = 0xC06000;
constexpr int32_t kBase64Family = 0x800080;

// The tests run upwards, so each one only needs its upper bound: kind 16 fails 5, 11 and 13 and
// stops at 17, the HTML colour. Kind 24 has to be caught in the first line, or it would fall
// through to the Base64 colour together with 22 and 23.
int32_t FamilyColour(int32_t kind) {
    if (kind <= 5 || kind == 24) return kTextFamily;
    if (kind <= 11) return kBytesFamily;
    if (kind <= 13) return kUcs2Family;
    if (kind <= 17) return kHtmlFamily;
    if (kind <= 21) return kUrlFamily;
    return kBase64Family;
}

// The grid of kinds: four rows and up to seven columns (design units).
constexpr int32_t kRowTops[4] = {8, 41, 74, 107};
// Eight values for seven columns: the last one is the right edge of the grid, 941, which is also
// where the strips end (13 + 928).
constexpr int32_t kColumnLefts[8] = {13, 134, 256, 403, 557, 728, 851, 941};

}  // namespace

// The odd kinds from 13 to 21 are decoders without options of their own and give -1, while their
// encoding partners 12 to 20 share strip 1. For example 18 (URL编码) gives 1 and 19 (URL解码) gives
// -1.
int32_t ConversionStripOfKind(int32_t kind) {
    if ((kind >= 6 && kind <= 11) || kind == 22 || kind == 23) return 0;
    if (kind == 12 || kind == 14 || kind == 16 || kind == 18 || kind == 20) return 1;
    if (kind >= 0 && kind <= 5) return 2;
    if (kind == 24) return 3;
    return -1;
}

// The position in this list is the kind number, so the order must agree with FamilyColour,
// ConversionStripOfKind and the numbers in InitChildren. The list must also stay complete: a
// missing entry would compile and leave a null pointer at the end, which the loops over the boxes
// dereference.
std::array<rg_VarnixXuanZhongKuang1*, rg_ZhuaiHuanMianBanLei::kKindCount> rg_ZhuaiHuanMianBanLei::KindBoxes() {
    return {&到繁体,     &到简体,     &到大写,       &到小写,         &到全角,          &到半角,      &Bytes编码,
            &Bytes解码,  &BytesHex编码, &BytesHex解码, &BytesBin编码,   &BytesBin解码,    &UCS2编码,    &UCS2解码,
            &HTML转义编码, &HTML转义解码, &HTML转义Hex编码, &HTML转义Hex解码, &URL编码,         &URL解码,     &URL_UTF8编码,
            &URL_UTF8解码, &Base64编码,   &Base64解码,   &到拼音};
}

// KindBoxes is not const because it hands out pointers to changeable boxes; the cast is harmless
// here since the boxes are only read. If several were checked, the lowest number would win.
int32_t rg_ZhuaiHuanMianBanLei::CheckedKind() const {
    auto boxes = const_cast<rg_ZhuaiHuanMianBanLei*>(this)->KindBoxes();
    for (size_t k = 0; k < boxes.size(); ++k)
        if (boxes[k]->Checked) return int32_t(k);
    return -1;
}

BindingTable<rg_ZhuaiHuanGongNeng> rg_ZhuaiHuanMianBanLei::Bindings() {
    using S = rg_ZhuaiHuanGongNeng;
    BindingTable<S> t;
    t.Option(&S::转换类型, kindGroup);
    t.ExclusiveChoice(&S::字符格式, {&选原始内容, &选ANSI, &选UTF8, &选Unicode, &选UnicodeBE});
    t.PlatformCheck(&S::逐行转换, 逐行转换);
    t.Check(&S::ASCII字符, ASCII字符);
    t.Check(&S::换行, 换行);
    t.Check(&S::连接符, 连接符);
    t.Percent(&S::拼音概率, 拼音概率);
    t.Check(&S::带音调, 带音调);
    t.Check(&S::首字母大写, 首字母大写);
    t.Check(&S::自定义替换格式, 替换格式);
    t.PlainText(&S::替换格式, 替换格式框);
    t.PlatformCheck(&S::同时转换文件名, 同时转换文件名);
    return t;
}

void rg_ZhuaiHuanMianBanLei::CreateInStrip(Control& child, ShapePanel& strip, int32_t x, int32_t y, int32_t width,
                                         int32_t height) {
    // The strip is the parent, so x and y count from its corner and the child is hidden and shown
    // with it. The id comes from the page's running sequence, so moving a creation call shifts the
    // ids of the controls after it.
    child.ControlCreate(strip, ScaleDesignValue(x), ScaleDesignValue(y), ScaleDesignValue(width),
                        ScaleDesignValue(height), TakeChildId());
}

void rg_ZhuaiHuanMianBanLei::InitChildren() {
    PrepareChildren();
    // Every strip gets the same rectangle and starts hidden; RefreshOptionStates shows one of them
    // at most.
    const auto strip = [this](ShapePanel& s) {
        s.ControlSetVisible(false);
        CreateChild(s, 13, 137, 928, 32);
    };
    const auto radio = [this](RadioButton& r, const Text& caption, int32_t x, int32_t w) {
        r.ControlSetText(caption);
        r.ControlSetFont(kPageEditFont);
        CreateInStrip(r, 字符格式条, x, 3, w, 26);
    };
    const auto label = [this](Label& l, const Text& caption, ShapePanel& s, int32_t x, int32_t w) {
        l.ControlSetText(caption);
        l.ControlSetFont(kBoldFont);
        CreateInStrip(l, s, x, 3, w, 26);
    };
    const auto platformCheck = [this](CheckBox& c, const Text& caption, ShapePanel& s, int32_t x, int32_t w) {
        c.ControlSetText(caption);
        c.ControlSetFont(kPageEditFont);
        CreateInStrip(c, s, x, 3, w, 26);
    };
    const auto stripBox = [this](Box& b, const Text& caption, bool checked, ShapePanel& s, int32_t x, int32_t w) {
        SetUpCheckBox(b, caption, checked);
        b.SetFontText(kPageEditFont);
        CreateInStrip(b, s, x, 3, w, 26);
    };

    strip(字符格式条);
    radio(选UnicodeBE, u"UnicodeBE", 424, 110);
    radio(选Unicode, u"Unicode", 334, 88);
    radio(选原始内容, u"原始内容", 98, 96);
    选原始内容.RadioSetChecked(true);
    label(字符格式标签, u"字符格式：", 字符格式条, 8, 88);
    radio(选UTF8, u"UTF-8", 260, 72);
    radio(选ANSI, u"ANSI", 196, 62);
    platformCheck(逐行转换, u"逐行转换", 字符格式条, 540, 104);

    strip(编码范围条);
    stripBox(换行, u"换行", true, 编码范围条, 214, 70);
    label(编码包括标签, u"编码包括：", 编码范围条, 8, 88);
    stripBox(ASCII字符, u"ASCII字符", false, 编码范围条, 98, 112);
    stripBox(连接符, u"连接符", true, 编码范围条, 288, 86);

    strip(扩展条);
    label(扩展选项标签, u"扩展选项：", 扩展条, 8, 88);
    platformCheck(同时转换文件名, u"同时转换文件名", 扩展条, 98, 160);

    // The kinds in id order, each with its number (row and column of the grid follow from it).
    struct Kind {
        Box& box;
        int32_t number;
        const char16_t* caption;
        int32_t row, column;  // from 1
    };
    const Kind kinds[] = {
        {到拼音, 24, u"到拼音", 1, 7},           {HTML转义解码, 15, u"HTML转义解码", 3, 4},
        {到半角, 5, u"到半角", 1, 6},            {到全角, 4, u"到全角", 1, 5},
        {到小写, 3, u"到小写", 1, 4},            {到大写, 2, u"到大写", 1, 3},
        {到简体, 1, u"到简体", 1, 2},            {到繁体, 0, u"到繁体", 1, 1},
        {Bytes编码, 6, u"Bytes编码", 2, 1},      {Bytes解码, 7, u"Bytes解码", 2, 2},
        {BytesHex编码, 8, u"Bytes.Hex编码", 2, 3}, {BytesHex解码, 9, u"Bytes.Hex解码", 2, 4},
        {BytesBin编码, 10, u"Bytes.Bin编码", 2, 5}, {BytesBin解码, 11, u"Bytes.Bin解码", 2, 6},
        {UCS2编码, 12, u"UCS2编码", 3, 1},        {UCS2解码, 13, u"UCS2解码", 3, 2},
        {HTML转义编码, 14, u"HTML转义编码", 3, 3}, {HTML转义Hex解码, 17, u"HTML转义.Hex解码", 3, 6},
        {HTML转义Hex编码, 16, u"HTML转义.Hex编码", 3, 5}, {URL编码, 18, u"URL编码", 4, 1},
        {URL解码, 19, u"URL解码", 4, 2},          {URL_UTF8解码, 21, u"URL_UTF8解码", 4, 4},
        {URL_UTF8编码, 20, u"URL_UTF8编码", 4, 3}, {Base64编码, 22, u"Base64编码", 4, 5},
        {Base64解码, 23, u"Base64解码", 4, 6},
    };
    // The boxes are created in table order, while the number column alone decides kind, colour and
    // starting state.
    for (const Kind& k : kinds) {
        k.box.SetCaption(k.caption);
        k.box.RadioStyle = 1;
        k.box.Checked = k.number == 0 ? 1 : 0;
        // All kind boxes carry this same name. It separates them from the option boxes, which have
        // the same type and the same click handler.
        k.box.Name = kKindName;
        k.box.TextNormal = FamilyColour(k.number);
        const int32_t left = kColumnLefts[k.column - 1];
        // The sixth column reaches to the right edge in the rows without a seventh.
        const int32_t right = k.column == 6 && k.row > 1 ? kColumnLefts[7] : kColumnLefts[k.column] - 4;
        // Columns leave a gap of 4. 到半角 (row 1, column 6) runs from 728 to 851 - 4 = 847 and is
        // 119 wide; Bytes解码 for bits, number 11 (row 2, column 6), runs from 728 to 941 and is 213
        // wide.
        CreateChild(k.box, left, kRowTops[k.row - 1], right - left, 26);
        if (k.number >= 8 && k.number <= 11) k.box.SetToolTip(k.number <= 9 ? u"Hex即十六进制" : u"Bin即二进制");
    }

    strip(拼音条);
    替换格式框.ControlSetText(u"汉字[拼音]");
    替换格式框.ControlSetFont(kPageEditFont);
    替换格式框.EditSetCentred(true);
    CreateInStrip(替换格式框, 拼音条, 496, 3, 415, 26);
    stripBox(首字母大写, u"首字母大写", true, 拼音条, 278, 114);
    拼音概率.SetFontText(kPageEditFont);
    // Typing allowed: a stored chance that is no row shows as its text and reads back as its number.
    拼音概率.Style = rg_VarnixZuGeKuang1::kStyleEditable;
    拼音概率.SetListText(u"5%\r\n10%\r\n30%\r\n50%\r\n70%\r\n90%\r\n100%");
    拼音概率.SelectText(u"5%");
    CreateInStrip(拼音概率, 拼音条, 98, 3, 90, 26);
    label(拼音概率标签, u"拼音概率：", 拼音条, 8, 88);
    stripBox(带音调, u"带音调", false, 拼音条, 194, 80);
    stripBox(替换格式, u"替换格式", false, 拼音条, 396, 96);
}

void rg_ZhuaiHuanMianBanLei::BindEvents() {
    // One handler serves kinds and options alike; the sender tells RefreshOptionStates which part
    // to redo.
    const auto refresh = [this](Button& sender) {
        RefreshOptionStates(&sender, 0);
        return 0;
    };
    for (Box* box : KindBoxes()) box->ConnectClicked(events_, refresh);
    for (Box* box : {&换行, &ASCII字符, &连接符, &首字母大写, &带音调, &替换格式}) box->ConnectClicked(events_, refresh);
}

void rg_ZhuaiHuanMianBanLei::OnCreated() {
    kindGroup = {};
    for (Box* box : KindBoxes()) kindGroup.AddMember(*box);
    ReloadSavedSettings();
}

// A load passes a null sender with fromLoad 1 and runs both parts. A click on a kind runs only the
// first part, a click on 替换格式 only the last line, and a click on another option such as 换行 changes
// nothing here.
void rg_ZhuaiHuanMianBanLei::RefreshOptionStates(Control* sender, int32_t fromLoad) {
    auto* kindSender = dynamic_cast<Box*>(sender);
    if (kindSender && kindSender->Name != kKindName) kindSender = nullptr;
    if (fromLoad == 1 || kindSender) {
        // The group has to settle the choice first, because CheckedKind reads the boxes
        // afterwards.
        if (kindSender) kindGroup.SelectButton(kindSender);
        const int32_t kind = CheckedKind();
        const int32_t shown = ConversionStripOfKind(kind);
        ShapePanel* strips[4] = {&字符格式条, &编码范围条, &扩展条, &拼音条};
        // With shown at -1 no index matches, so all four strips are hidden.
        for (int32_t i = 0; i < 4; ++i) strips[i]->ControlSetVisible(i == shown);
        // The scope strip also serves kinds 12, 14 and 16, where 连接符 stays visible but cannot be
        // used; it is usable for the URL kinds only.
        SetButtonUsable(连接符, kind >= 18 && kind <= 21);
        if (fromLoad == 0) return;
    }
    if (fromLoad == 0 && sender != &替换格式) return;
    替换格式框.ControlSetEnabled(替换格式.Checked != 0);
}
