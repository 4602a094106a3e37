/*
 * Checks how a function entry names itself, how entries linked by sourceMark and reuseMark find
 * each other, how list moves reorder them, and what copies and streams carry. An entry whose
 * reuseMark equals another entry's sourceMark stands in for that entry, and the match is looked up
 * in the list the call is given. The tests therefore build small lists, set marks by hand and ask
 * again after changing the partner.
 */
#include "engine/FunctionEntry.h"

#include <gtest/gtest.h>

#include "FakeEngineHost.h"

namespace {

// The function group that a test's entries are judged against.
struct GroupScope {
    EntryList group;
    // Returns the stored entry, not the argument, so a test can go on editing marks after the add
    // and later lookups in the group see the change.
    rg_PaiBanGongNeng& Add(rg_PaiBanGongNeng e) { return group[group.Add(e)]; }
};

// Joining the names lets the order of a whole list be compared as one text.
Text EntryNames(const EntryList& list) {
    Text out;
    for (const auto& e : list) out += e->name;
    return out;
}

TEST(FunctionEntry, NewEntryAndItsNames) {
    GroupScope scope;
    rg_PaiBanGongNeng e;
    EXPECT_EQ(e.functionType, 0);
    EXPECT_EQ(e.enabled, 0);
    EXPECT_EQ(e.sourceMark, 0);
    EXPECT_EQ(e.reuseMark, 0);
    EXPECT_EQ(e.blankLineSettings.逐行处理, 1);
    EXPECT_EQ(e.GetDisplayName(scope.group), u"替换");
    EXPECT_EQ(e.GetGroupNameOrDefault(), u"默认组");
    // Type 99 has no caption, so the name is empty; an entry's own name goes before the caption of
    // its type.
    e.functionType = 99;
    EXPECT_EQ(e.GetDisplayName(scope.group), u"");
    e.functionType = 7;
    e.name = u"我的删除";
    EXPECT_EQ(e.GetDisplayName(scope.group), u"我的删除");
    EXPECT_EQ(FunctionTypeCaption(13), u"无");
    EXPECT_EQ(FunctionTypeCaption(-1), u"");
}

TEST(FunctionEntry, MarksAndReuseStates) {
    GroupScope scope;
    rg_PaiBanGongNeng lone;
    const int64_t mark = lone.GetEffectiveSourceMark();
    EXPECT_NE(mark, 0);
    // The mark is kept after the first call; a new one per call would cut off entries that already
    // reuse it.
    EXPECT_EQ(lone.GetEffectiveSourceMark(), mark);
    rg_PaiBanGongNeng other;
    EXPECT_NE(other.GetEffectiveSourceMark(), mark);  // marks made together still differ

    // Empty group: a source is unused (4), a reuse entry's source is missing (3).
    EXPECT_EQ(lone.GetReuseState(scope.group), 4);
    rg_PaiBanGongNeng reuser;
    reuser.reuseMark = mark;
    // A reuse entry hands on the mark it reuses and makes none of its own, so its sourceMark stays
    // 0.
    EXPECT_EQ(reuser.GetEffectiveSourceMark(), mark);
    EXPECT_EQ(reuser.sourceMark, 0);
    EXPECT_EQ(reuser.GetReuseState(scope.group), 3);
    EXPECT_EQ(reuser.FindReuseSourceIndex(scope.group), -1);

    rg_PaiBanGongNeng& source = scope.Add(MakeEntry(7, u"A"));
    source.sourceMark = mark;
    rg_PaiBanGongNeng& user = scope.Add(MakeEntry(13));
    user.reuseMark = mark;
    user.sourceMark = 42;  // both marks: judged as a reuse entry
    // 0 means no mark at all, 1 a source in use, 2 a reuse entry whose source is in the group.
    EXPECT_EQ(rg_PaiBanGongNeng().GetReuseState(scope.group), 0);
    EXPECT_EQ(source.GetReuseState(scope.group), 1);
    EXPECT_EQ(user.GetReuseState(scope.group), 2);
    // From 0 up the result is the source's index; -1 means the source is missing, -2 that the
    // entry reuses nothing.
    EXPECT_EQ(user.FindReuseSourceIndex(scope.group), 0);
    EXPECT_EQ(source.FindReuseSourceIndex(scope.group), -2);
    EXPECT_EQ(user.GetDisplayName(scope.group), u"A");  // a reuse entry without a name shows its source's
    // Only the partner changes here, yet user's state and name follow, so both depend on the
    // group's present marks.
    source.sourceMark = 0;
    EXPECT_EQ(user.GetReuseState(scope.group), 3);
    EXPECT_EQ(user.GetDisplayName(scope.group), u"无");  // source missing: its own type
}

TEST(FunctionEntry, ResolutionTakesTheFirstMatchOneStepOnly) {
    GroupScope scope;
    EntryList list;
    rg_PaiBanGongNeng a = MakeEntry(1, u"a"), b = MakeEntry(2, u"b"), c = MakeEntry(3, u"c");
    a.sourceMark = 5;
    b.sourceMark = 5;
    // b shares mark 5 with a and itself reuses c, so taking the later match would give b, and
    // following its link would give c.
    b.reuseMark = 6;
    c.sourceMark = 6;
    list.Add(a);
    list.Add(b);
    list.Add(c);
    rg_PaiBanGongNeng stub = MakeEntry(13);
    stub.reuseMark = 5;
    EXPECT_EQ(&stub.ResolveReuseSource(&list), &list[0]);  // not followed on to c
    // No source has mark 7, and mark 0 means no reuse; both fall back to the entry itself.
    stub.reuseMark = 7;
    EXPECT_EQ(&stub.ResolveReuseSource(&list), &stub);
    stub.reuseMark = 0;
    EXPECT_EQ(&stub.ResolveReuseSource(&list), &stub);

    // Without a list: the cache from FindReuseSource is taken once; then the entry stands for itself.
    rg_PaiBanGongNeng& inGroup = scope.Add(c);
    stub.reuseMark = 6;
    ASSERT_TRUE(stub.FindReuseSource(scope.group));
    EXPECT_EQ(stub.cachedReuseSource, &inGroup);
    EXPECT_EQ(&stub.ResolveReuseSource(nullptr), &inGroup);
    EXPECT_EQ(stub.cachedReuseSource, nullptr);
    EXPECT_EQ(&stub.ResolveReuseSource(nullptr), &stub);
}

TEST(FunctionEntry, AReuseLoopFromAHandMadeFileEnds) {
    GroupScope scope;
    // a's source is b and b's source is a, so a name lookup that kept following marks would never
    // return.
    rg_PaiBanGongNeng& a = scope.Add(MakeEntry(4));
    rg_PaiBanGongNeng& b = scope.Add(MakeEntry(5));
    a.sourceMark = 1;
    a.reuseMark = 2;
    b.sourceMark = 2;
    b.reuseMark = 1;
    EXPECT_EQ(a.GetDisplayName(scope.group), u"行插");
    EXPECT_EQ(b.GetDisplayName(scope.group), u"段落");
    rg_PaiBanGongNeng& self = scope.Add(MakeEntry(6));
    self.sourceMark = self.reuseMark = 9;
    EXPECT_EQ(self.GetDisplayName(scope.group), u"转换");
}

TEST(FunctionEntry, MoveEntryAndMoveEntryBlock) {
    // The target is an insertion position counted before anything is taken out: moving A from 0 to
    // 3 puts it before D, giving BCADE, and 5 is the end of the list. Only block rows use count.
    struct Case {
        bool block;
        int32_t first, count, to;
        const char16_t* expected;
    };
    // Rows expecting ABCDE change nothing: a target at either edge of the block (first 1, count 2,
    // to 1 or 3), an empty block, a negative start, or a block past the end, since 3 + 3 is more
    // than 5.
    const Case cases[] = {
        {false, 0, 1, 3, u"BCADE"}, {false, 3, 1, 0, u"DABCE"}, {false, 1, 1, 5, u"ACDEB"},
        {false, 2, 1, 2, u"ABCDE"}, {false, 4, 1, 9, u"ABCDE"}, {false, -1, 1, 0, u"ABCDE"},
        {true, 0, 2, 4, u"CDABE"},  {true, 3, 2, 1, u"ADEBC"},  {true, 1, 2, 3, u"ABCDE"},
        {true, 1, 2, 1, u"ABCDE"},  {true, 0, 0, 4, u"ABCDE"},  {true, 3, 3, 0, u"ABCDE"},
        {true, 2, 3, 0, u"CDEAB"},
    };
    for (const auto& c : cases) {
        EntryList list;
        for (char16_t n : Text(u"ABCDE")) list.Add(MakeEntry(0, Text(1, n)));
        if (c.block)
            MoveEntryBlock(list, c.first, c.count, c.to);
        else
            MoveEntry(list, c.first, c.to);
        EXPECT_EQ(EntryNames(list), c.expected) << c.block << " " << c.first << " " << c.count << " " << c.to;
    }
}

TEST(FunctionEntry, CopiesAndStreamForm) {
    GroupScope scope;
    rg_PaiBanGongNeng e = MakeEntry(9, u"名", u"组");
    e.sourceMark = 0x0102030405060708;
    e.reuseMark = -2;
    // Set to a non-null pointer so that the null checks below show that copies drop it.
    e.cachedReuseSource = &e;
    e.dedupeSortSettings.排序类型 = 3;
    e.tag = 4;
    rg_PaiBanGongNeng copy;
    copy.CopyFrom(e);
    EXPECT_EQ(copy.tag, 4);
    EXPECT_EQ(copy.cachedReuseSource, nullptr);  // it points into the original's group
    EXPECT_EQ(copy.Clone()->Equals(copy), false);
    EXPECT_EQ(static_cast<rg_PaiBanGongNeng&>(*e.Clone()).cachedReuseSource, nullptr);
    EXPECT_EQ(copy.dedupeSortSettings.排序类型, 3);
    EXPECT_FALSE(copy.Equals(e));  // entries compare by identity
    rg_PaiBanGongNeng fields;
    // Differs from e's tag of 4, so a copied tag would show.
    fields.tag = 9;
    fields.AssignFields(e);  // the fields only: flags and tag stay
    EXPECT_EQ(fields.tag, 9);
    EXPECT_EQ(fields.name, u"名");
    EXPECT_FALSE(copy.AssignFrom(rg_MoGongNeng()));

    BinaryStream s;
    ASSERT_TRUE(e.WriteTo(s));
    const ByteBuffer& b = s.Buffer();
    // sourceMark comes first, then reuseMark, eight bytes each with the lowest byte first; -2 is
    // FE and seven FF. The length is passed because the literal holds zero bytes, which would
    // otherwise end it early.
    EXPECT_EQ(b.substr(0, 20), ByteBuffer("\x08\x07\x06\x05\x04\x03\x02\x01\xFE\xFF\xFF\xFF\xFF\xFF\xFF\xFF\0\0\0\0", 20));
    rg_PaiBanGongNeng read;
    BinaryStream in(b);
    ASSERT_TRUE(read.ReadFrom(in));
    EXPECT_EQ(read.cachedReuseSource, nullptr);  // never restored
    EXPECT_EQ(read.name, u"名");
    EXPECT_EQ(read.groupName, u"组");
    EXPECT_EQ(read.functionType, 9);
    EXPECT_EQ(read.dedupeSortSettings.排序类型, 3);
    BinaryStream again;
    read.WriteTo(again);
    EXPECT_EQ(again.Buffer(), b);

    rg_PaiBanGongNengCanKaoZu v1, v2;
    EntryList list;
    EXPECT_TRUE(v1.Equals(v2));
    // Equality looks at the list pointer, but the stream form is four zero bytes even when it is
    // set, so no address is written.
    v1.list = &list;
    EXPECT_FALSE(v1.Equals(v2));
    BinaryStream vs;
    v1.WriteTo(vs);
    EXPECT_EQ(vs.Buffer(), ByteBuffer(4, '\0'));
}

}  // namespace
