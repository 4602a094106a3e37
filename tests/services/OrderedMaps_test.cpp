/*
 * Checks ordered map classes with text or integer keys: how entries come into being, the order in
 * which they are walked, the rules for comparing and assigning whole maps, and the text that Dump
 * produces.
 */
#include "services/OrderedMaps.h"

#include <gtest/gtest.h>

TEST(OrderedMaps, OrderLookupsAndObjectRules) {
    rg_WenBenDaoLuoJiXingHaXiBiao seen;
    // Inserted as b, a, B but listed by code unit: B is 0x42, a is 0x61, b is 0x62.
    for (auto k : {u"b", u"a", u"B"}) seen.GetOrInsert(k) = true;
    TextList keys;
    for (auto& [k, v] : seen.Entries()) keys.push_back(k);
    EXPECT_EQ(keys, (TextList{u"B", u"a", u"b"}));  // code-unit order, case-sensitive

    rg_BianZhengShuDaoWenBenXingHaXiBiao names;
    // Looking up an absent key creates it with an empty value, which is why the map contains -7
    // and counts one entry afterwards.
    EXPECT_EQ(names.GetOrInsert(-7), u"");
    EXPECT_TRUE(names.Contains(-7));
    EXPECT_FALSE(names.Contains(7));
    names.Erase(99);  // absent: nothing changes
    EXPECT_EQ(names.Count(), 1);

    // Same class, flags and tag: equal, whatever the entries.
    rg_WenBenDaoLuoJiXingHaXiBiao other;
    EXPECT_TRUE(seen.Equals(other));
    other.tag = 1;
    EXPECT_FALSE(seen.Equals(other));
    EXPECT_FALSE(seen.Equals(names));

    // Assign-from copies the entries; clear does nothing; no stream form.
    EXPECT_TRUE(other.AssignFrom(seen));
    EXPECT_EQ(other.Count(), 3);
    other.Clear();
    EXPECT_EQ(other.Count(), 3);
    BinaryStream s;
    other.WriteTo(s);
    EXPECT_TRUE(s.Buffer().empty());

    rg_ZhengShuDaoLuoJiXingHaXiBiao empty;
    // The count line is printed for an empty map too, and each line ends with CR LF.
    EXPECT_EQ(empty.Dump(), u"哈希表成员数: 0\r\n");
    rg_ChangZhengShuDaoZhengShuHaXiBiao m;
    m.GetOrInsert(-5) = 2;
    m.GetOrInsert(3) = 1;
    EXPECT_EQ(m.Dump(), u"哈希表成员数: 2\r\n关键字: -5; 对应值: 2\r\n关键字: 3; 对应值: 1\r\n");
}

TEST(OrderedMaps, ClassNamesCarryTheCommonPackage) {
    EXPECT_EQ(rg_WenBenDaoLuoJiXingHaXiBiao::StaticClassInfo().name,
                 "rg_VarnixMingLingJi_ChangYongJiChengLei::rg_WenBenDaoLuoJiXingHaXiBiao");
}
