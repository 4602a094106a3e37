#include "base/core/Containers.h"

#include <gtest/gtest.h>

#include "base/core/Resources.h"

// Maps and sets order texts by UTF-16 code units: a surrogate pair (D800-DBFF) sorts before U+FFFF,
// and U+E000 after a surrogate, unlike code-point order.
TEST(Containers, TextKeysInCodeUnitOrder) {
    const Text astral = u"\U00010000";  // D800 DC00
    TextSet set{u"\uFFFF", astral, u"\uE000", u"z", u"", u"Z", u"中"};
    TextList got(set.begin(), set.end());
    EXPECT_EQ(got, (TextList{u"", u"Z", u"z", u"中", astral, u"\uE000", u"\uFFFF"}));

    TextToIntMap m;
    m[u"10_名称"] = 1;
    m[u"1_名称"] = 2;
    m[u"2_名称"] = 3;
    TextList keys;
    for (const auto& [k, v] : m) keys.push_back(k);
    EXPECT_EQ(keys, (TextList{u"10_名称", u"1_名称", u"2_名称"}));
    IntToTextMap it;
    EXPECT_EQ(it[5], u"");  // reading a missing key for writing inserts an empty text
    EXPECT_EQ(m[u"missing"], 0);
}

TEST(Containers, ObjectArrayOwnsCopies) {
    ObjectArray<Text> a;
    Text t = u"x";
    a.Add(t);
    t = u"y";
    ObjectArray<Text> b = a;
    b[0] = u"changed";
    EXPECT_EQ(a[0], u"x");
    EXPECT_EQ(a.At(3), nullptr);
    a.Insert(0, u"first");
    EXPECT_EQ(a[0], u"first");
    EXPECT_EQ(a.Count(), 2);
}

TEST(Resources, UnknownIdIsEmpty) {
    EXPECT_TRUE(GetResourceData(-5).empty());
}
