#include "base/core/ObjectBase.h"

#include <gtest/gtest.h>

namespace {

class Inner : public Object<Inner> {
  public:
    static constexpr bool kValueEquality = true;
    int32_t n = 7;
    TextList words{u"x"};
    ZT_OBJECT(Inner, n, words)
};

class Sample : public Object<Sample> {
  public:
    static constexpr bool kValueEquality = true;
    int32_t count = 1;
    int64_t mark = 0;
    bool on = true;
    double ratio = 0.5;
    Text name = u"默认";
    Inner inner;
    ObjectArray<Inner> items;
    Inner* link = nullptr;  // never streamed
    ZT_OBJECT(Sample, count, mark, on, ratio, name, inner, items, link)
};

class Other : public Object<Other> {
  public:
    int32_t count = 1;
    ZT_OBJECT(Other, count)
};

class Derived : public Object<Derived, Sample> {
  public:
    static constexpr bool kValueEquality = true;
    Text extra = u"e";
    ZT_OBJECT(Derived, extra)
};

Sample Filled() {
    Sample s;
    s.count = 5;
    s.mark = -1234567890123LL;
    s.on = false;
    s.ratio = 2.25;
    s.name = u"名称";
    s.inner.n = 9;
    s.inner.words = {u"a", u"b"};
    Inner i;
    i.n = 3;
    s.items.Add(i);
    s.items.Add(i);
    return s;
}

}  // namespace

TEST(ObjectModel, CloneIsDeep) {
    Sample s = Filled();
    auto c = s.CloneAs();
    c->items[0].n = 100;
    c->inner.words[0] = u"changed";
    EXPECT_EQ(s.items[0].n, 3);
    EXPECT_EQ(s.inner.words[0], u"a");
    auto base = s.Clone();
    EXPECT_TRUE(base->IsInstanceOf(Sample::StaticClassInfo()));
    EXPECT_TRUE(base->Equals(s));
}

TEST(ObjectModel, AssignFromAnotherClassFails) {
    Sample s = Filled();
    Other o;
    o.count = 42;
    EXPECT_FALSE(s.AssignFrom(o));
    EXPECT_EQ(s.count, 5);
    Sample t;
    EXPECT_TRUE(t.AssignFrom(s));
    EXPECT_TRUE(t.Equals(s));
}

TEST(ObjectModel, ResetRestoresDefaults) {
    Sample s = Filled();
    s.Reset();
    EXPECT_TRUE(s.Equals(Sample()));
    EXPECT_EQ(s.name, u"默认");
    EXPECT_EQ(s.items.Count(), 0);
}

TEST(ObjectModel, EqualityByValueOrIdentity) {
    EXPECT_TRUE(Filled().Equals(Filled()));
    Sample a = Filled(), b = Filled();
    b.items[1].n = 4;  // a difference deep inside an owned element
    EXPECT_FALSE(a.Equals(b));
    Other x, y;  // no value equality: identity

    EXPECT_FALSE(x.Equals(y));
    EXPECT_TRUE(x.Equals(x));
}

TEST(ObjectModel, StreamRoundTripInMemberOrder) {
    Sample s = Filled();
    s.link = &s.inner;
    BinaryStream out;
    ASSERT_TRUE(s.WriteTo(out));
    // The first member is written first.
    EXPECT_EQ(out.Buffer().substr(0, 4), ByteBuffer("\x05\x00\x00\x00", 4));
    BinaryStream in(out.Buffer());
    Sample r;
    r.link = &r.inner;
    ASSERT_TRUE(r.ReadFrom(in));
    EXPECT_EQ(in.ReadPosition(), out.Buffer().size());
    EXPECT_EQ(r.count, 5);
    EXPECT_EQ(r.mark, s.mark);
    EXPECT_EQ(r.name, s.name);
    EXPECT_EQ(r.inner.words, s.inner.words);
    ASSERT_EQ(r.items.Count(), 2);
    EXPECT_EQ(r.items[1].n, 3);
    EXPECT_EQ(r.link, &r.inner);  // a link is written as 0 and never restored

    // A truncated stream reads what it can and reports -3.
    BinaryStream cut(out.Buffer().substr(0, out.Buffer().size() - 3));
    Sample t;
    EXPECT_FALSE(t.ReadFrom(cut));
    EXPECT_EQ(cut.Error(), -3);
}

TEST(ObjectModel, DerivedClassStreamsBaseMembersFirst) {
    Derived d;
    d.count = 3;
    d.extra = u"x";
    BinaryStream out;
    d.WriteTo(out);
    Derived r;
    BinaryStream in(out.Buffer());
    ASSERT_TRUE(r.ReadFrom(in));
    EXPECT_EQ(r.count, 3);
    EXPECT_EQ(r.extra, u"x");
    EXPECT_TRUE(r.Equals(d));
    r.count = 4;
    EXPECT_FALSE(r.Equals(d));
    EXPECT_FALSE(d.IsInstanceOf(Sample::StaticClassInfo()));
    EXPECT_NE(d.Dump().find(u"extra=\"x\""), Text::npos);
    EXPECT_NE(d.Dump().find(u"count=3"), Text::npos);
}
