/*
 * Checks that tags swapped for placeholders come back in their places, also after the text between
 * them was edited. HideTags changes the text and keeps the tags and the placeholder in the object,
 * which RestoreTags then needs, so both calls go to the same object or to one filled from its
 * stream. Tags are stored last first but restored in text order.
 */
#include "text/HtmlTagHider.h"

#include <gtest/gtest.h>

#include "base/core/Utf16Bytes.h"

namespace {

const Text kDefault(5, char16_t(0xFFFF));

TEST(HtmlTagHider, HidesTagsFromTheEnd) {
    const Text p = kDefault;
    const std::pair<Text, Text> cases[] = {
        {u"<p>a</p>", p + u"a" + p},
        {u"<b>x</b> a > b", p + u"x" + p + u" a > b"},  // a stray ">" stays
        {u"<i>1 > 0</i>", p + u"1 > 0" + p},
        {u"<a>>", p + u">"},
        {u"a < b", u"a < b"},
        {u"a > b", u"a > b"},
        {u"<a <b>>", u"<a " + p + u">"},  // only the inner tag
        {u"x<", u"x<"},
        {u"", u""},
    };
    for (const auto& [text, hidden] : cases) {
        rg_VarnixHTMLZhanWeiHuiFuLei hider;
        Text t = text;
        hider.HideTags(t, {}, nullptr);
        EXPECT_EQ(t, hidden) << ToUtf8(text);
        hider.RestoreTags(t, 0);
        EXPECT_EQ(t, text) << ToUtf8(text);
    }
}

TEST(HtmlTagHider, RestoresByOrderAroundChangedText) {
    rg_VarnixHTMLZhanWeiHuiFuLei hider;
    Text t = u"<p>a</p><p>b</p>";
    hider.HideTags(t, {}, nullptr);
    ASSERT_EQ(hider.Tags.size(), 4u);
    EXPECT_EQ(Utf16LeBytesToText(hider.Tags[0]), u"</p>");  // the last tag of the text first
    t.erase(0, kDefault.size());                            // the operation lost one placeholder
    Text dropped = t, appended = t;
    // The three placeholders left take the first three tags in text order, <p>, </p> and <p>, so
    // each tag lands one place late. The final </p> has no placeholder: 0 drops it, 1 appends it
    // to the text.
    hider.RestoreTags(dropped, 0);
    EXPECT_EQ(dropped, u"a<p></p>b<p>");
    hider.RestoreTags(appended, 1);
    EXPECT_EQ(appended, u"a<p></p>b<p></p>");
    Text plain = u"x";
    hider.RestoreTags(plain, 1);  // tags are not used up
    EXPECT_EQ(plain, u"x<p></p><p></p>");

    t = u"<p>x</p>" + kDefault;  // more placeholders than tags: the extra one stays
    // Hiding again starts a new tag list; a tag kept from the first text could otherwise fill the
    // third placeholder.
    hider.HideTags(t, {}, nullptr);
    hider.RestoreTags(t, 0);
    EXPECT_EQ(t, u"<p>x</p>" + kDefault);
}

TEST(HtmlTagHider, PlaceholderFromTextOrBytes) {
    rg_VarnixHTMLZhanWeiHuiFuLei hider;
    Text t = u"<b>粗</b>体";
    hider.HideTags(t, u"tag标签占位符tag", nullptr);
    EXPECT_EQ(t, u"tag标签占位符tag粗tag标签占位符tag体");
    t.replace(t.find(u"粗"), 1, u"细一点");
    t.back() = u'字';
    // Placeholders are found by their content, not by position, so the longer replacement text
    // does no harm.
    hider.RestoreTags(t, 0);
    EXPECT_EQ(t, u"<b>细一点</b>字");

    const ByteBuffer bytes("\x20\x1f\x1e\x1d", 4);
    t = u"<br>ab";
    hider.HideTags(t, {}, &bytes);
    // The bytes are read as little-endian UTF-16: 20 1f becomes U+1F20 and 1e 1d becomes U+1D1E.
    EXPECT_EQ(t, Text(u"\u1f20\u1d1eab"));
    const ByteBuffer odd("\x41", 1);  // padded to a whole code unit
    t = u"<br>";
    hider.HideTags(t, {}, &odd);
    EXPECT_EQ(t, u"A");
    EXPECT_EQ(hider.Placeholder, ByteBuffer("A\0", 2));

    rg_VarnixHTMLZhanWeiHuiFuLei fresh;
    t = kDefault + u"x";
    fresh.RestoreTags(t, 1);  // hid nothing: nothing changes
    EXPECT_EQ(t, kDefault + u"x");
}

TEST(HtmlTagHider, ObjectOperations) {
    rg_VarnixHTMLZhanWeiHuiFuLei hider;
    Text t = u"<i>x</i>";
    hider.HideTags(t, u"#", nullptr);
    BinaryStream out;
    // Counts are four bytes each and give bytes, not characters, for strings: 4 + 2 for "#", 4 for
    // the tag count, 4 + 8 for "</i>" and 4 + 6 for "<i>" make 32.
    ASSERT_TRUE(hider.WriteTo(out));
    // placeholder (count, bytes), tag count, then each tag (count, bytes)
    EXPECT_EQ(out.Buffer(), ByteBuffer("\2\0\0\0#\0\2\0\0\0\x08\0\0\0<\0/\0i\0>\0\x06\0\0\0<\0i\0>\0", 32));
    rg_VarnixHTMLZhanWeiHuiFuLei read;
    BinaryStream in(out.Buffer());
    ASSERT_TRUE(read.ReadFrom(in));
    read.RestoreTags(t, 0);
    EXPECT_EQ(t, u"<i>x</i>");
    // Equals is false even for an object filled from the other's stream, so it cannot serve to
    // compare contents.
    EXPECT_FALSE(read.Equals(hider));
    auto copy = hider.CloneAs();
    EXPECT_EQ(copy->Tags, hider.Tags);
    copy->ResetToDefaults();
    EXPECT_TRUE(copy->Tags.empty());
    EXPECT_TRUE(copy->Placeholder.empty());
}

}  // namespace
