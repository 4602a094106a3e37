/*
 * Checks the object model in which a class names its members once, in a macro list, and gets
 * cloning, assignment, reset, equality, binary streaming, ini storage, a text dump and class
 * information from that list. Small classes in the anonymous namespace each show one variation:
 * value equality or identity, an inherited base, a read check, no members, an event binding, ini
 * keys, or no copying. Most tests set members to values unlike their defaults, pass them through
 * one operation and compare the result. Binary data goes through BinaryStream and ini data through
 * an in-memory map. Several tests count on exact byte positions, so the order and types of the
 * listed members matter.
 */
#include "base/core/ObjectBase.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "base/core/Events.h"

#include "base/core/FileReaderWriter.h"
#include "engine/Config.h"
#include "services/Queues.h"
#include "text/KeywordFilter.h"
#include "text/KeywordIndex.h"
#include "text/LineReaders.h"
#include "text/NonRepeatingRandom.h"
#include "text/ScriptRegex.h"
#include "text/Segmentation.h"
#include "text/TextList.h"
#include "text/WordListReplace.h"

namespace {

class Inner : public Object<Inner> {
  public:
    // Makes Equals compare the listed members; a class without this constant, such as Other,
    // equals only itself.
    static constexpr bool kValueEquality = true;
    int32_t n = 7;
    TextList words{u"x"};
    ZT_OBJECT(zt_test, Inner, n, words)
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
    // The order here is the order in the stream. AFailedReadChangesNothing finds the element count
    // of items by counting back from the end, so items and link must stay the last two members.
    ZT_OBJECT(zt_test, Sample, count, mark, on, ratio, name, inner, items, link)
};

// Shares the name and type of its one member with Sample, so that a refused assignment between the
// two can only come from the class, not from the fields.
class Other : public Object<Other> {
  public:
    int32_t count = 1;
    ZT_OBJECT(zt_test, Other, count)
};

// Inherits value equality from Sample without saying so again.
class Derived : public Object<Derived, Sample> {
  public:
    // The only member listed by Derived itself: the members of Sample come in through the base and
    // are streamed before it.
    Text extra = u"e";
    ZT_OBJECT(zt_test, Derived, extra)
};

// Refuses a negative count read from a stream.
class Checked : public Object<Checked> {
  public:
    static constexpr bool kValueEquality = true;
    int32_t count = 0;
    Text name;
    // Asked once the members have been read. False turns the read into a stream error, and the
    // object keeps the values it had before.
    bool CheckReadState() { return count >= 0; }
    ZT_OBJECT(zt_test, Checked, count, name)
};

// Has no members, so its elements take no bytes in a stream, and the size of the data says nothing
// about how many there are. The empty first argument leaves the class without a package.
class Empty : public Object<Empty> {
  public:
    ZT_OBJECT(, Empty)
};

class Source : public Object<Source> {
  public:
    int32_t n = 0;
    EventBinding<> changed;  // bound by the owner; never part of a copy
    // The binding is left out of the list on purpose: that is what keeps it out of copies, resets
    // and reads.
    ZT_OBJECT(zt_test, Source, n)
};

// The member without a byte size per element comes first, so that after its count a stream still
// holds the bytes of the two members behind it.
class Holder : public Object<Holder> {
  public:
    ObjectArray<Empty> empties;
    int32_t after = 0;
    ObjectArray<Sample> samples;
    ZT_OBJECT(zt_test, Holder, empties, after, samples)
};

// Gives each member but link a value other than its default, so a member that an operation forgets
// shows up in a comparison. Add clones, so the two items are separate objects though both come
// from the same variable.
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
    // Clone hands back the base type, so this shows that the copy is still a Sample with equal
    // members, not just its base part.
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

// The comparison with a new Sample covers the whole list; the two checks after it name a text and
// an array, whose contents have to be replaced or emptied.
TEST(ObjectModel, ResetRestoresDefaults) {
    Sample s = Filled();
    s.ResetToDefaults();
    EXPECT_TRUE(s.Equals(Sample()));
    EXPECT_EQ(s.name, u"默认");
    EXPECT_EQ(s.items.Count(), 0);
}

TEST(ObjectModel, EqualityByValueOrIdentity) {
    EXPECT_TRUE(Filled().Equals(Filled()));
    Sample a = Filled(), b = Filled();
    b.items[1].n = 4;  // a difference deep inside an owned element
    EXPECT_FALSE(a.Equals(b));
    // Both hold count 1, so comparing by value would call them equal.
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
    // Set before the read, so that the check below can tell a link left alone from one overwritten
    // with the null that the stream holds.
    r.link = &r.inner;
    ASSERT_TRUE(r.ReadFrom(in));
    // The read has to use up exactly what was written, including the 4 bytes that stand for the
    // link; otherwise whatever follows the object in a longer stream would be read from the wrong
    // place.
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
    EXPECT_NE(d.Dump().find(u"extra=\"x\""), Text::npos);
    EXPECT_NE(d.Dump().find(u"count=3"), Text::npos);
}

TEST(ObjectModel, ClassInfoNamesAndInstanceOfFollowTheBases) {
    Derived d;
    const ClassInfo& info = d.GetClassInfo();
    // The name joins package and class with "::". The base records form a chain from Derived
    // through Sample to ObjectBase, where base is null, and IsInstanceOf accepts each class on
    // that chain.
    EXPECT_EQ(info.name, "zt_test::Derived");
    EXPECT_EQ(Empty::StaticClassInfo().name, "Empty");  // no package: the class alone
    ASSERT_NE(info.base, nullptr);
    EXPECT_EQ(info.base, &Sample::StaticClassInfo());
    EXPECT_EQ(info.base->base, &ObjectBase::StaticClassInfo());
    EXPECT_EQ(info.base->base->base, nullptr);
    EXPECT_TRUE(d.IsInstanceOf(Derived::StaticClassInfo()));
    EXPECT_TRUE(d.IsInstanceOf(Sample::StaticClassInfo()));
    EXPECT_TRUE(d.IsInstanceOf(ObjectBase::StaticClassInfo()));
    EXPECT_FALSE(d.IsInstanceOf(Other::StaticClassInfo()));
    EXPECT_FALSE(Sample().IsInstanceOf(Derived::StaticClassInfo()));
    // A record of the same name denotes the same class.
    const ClassInfo lookalike{"zt_test::Sample", nullptr, nullptr};
    // The lookalike lies at another address and has neither base nor factory, so the match can
    // only come from its name. Two classes must therefore not share a full name.
    EXPECT_TRUE(d.IsInstanceOf(lookalike));
    auto made = info.factory();
    EXPECT_NE(dynamic_cast<Derived*>(made.get()), nullptr);

    // The program's service and toolkit classes carry their package in the name.
    const std::pair<const ClassInfo*, const char*> names[] = {
        {&rg_VarnixNeiCunPeiZhiJiLei::StaticClassInfo(), "rg_VarnixNeiCunPeiZhiJiLei"},
        {&rg_VarnixPeiZhiLei::StaticClassInfo(), "rg_VarnixPeiZhiLei"},
        {&rg_VarnixDouRuYiHangLei::StaticClassInfo(), "rg_VarnixDouRuYiHangLei"},
        {&rg_VarnixZiJieJiDouRuYiHangLei::StaticClassInfo(), "rg_VarnixZiJieJiDouRuYiHangLei"},
        {&rg_VarnixSuiJiShuBuChongFuLei::StaticClassInfo(), "rg_VarnixSuiJiShuBuChongFuLei"},
        {&rg_VarnixDuiLieWeiYiLei::StaticClassInfo(), "rg_VarnixDuiLieWeiYiLei"},
        {&rg_VarnixDuiLieLei::StaticClassInfo(), "rg_VarnixDuiLieLei"},
        {&rg_VarnixWenJianDouXieLei::StaticClassInfo(), "rg_VarnixWenJianDouXieLei"},
        {&rg_VarnixWenBenCiKuGuoLuLei::StaticClassInfo(), "rg_VarnixWenBenCiKuGuoLuLei"},
        {&rg_VarnixCiKuGuoLuLei::StaticClassInfo(), "rg_VarnixCiKuGuoLuLei"},
        {&rg_VarnixCiTiHuanLei::StaticClassInfo(), "rg_VarnixCiTiHuanLei"},
        {&rg_VarnixWenBenShuZuLei::StaticClassInfo(), "rg_VarnixWenBenShuZuLei"},
        {&rg_VarnixWenBenZuQuChuLei::StaticClassInfo(), "rg_VarnixWenBenZuQuChuLei"},
        {&rg_VarnixKuaiSuXinZhaoWenBenLei::StaticClassInfo(), "rg_VarnixKuaiSuXinZhaoWenBenLei"},
        {&rg_VarnixZhengZeBiaoDaShiLei::StaticClassInfo(), "rg_VarnixZhengZeBiaoDaShiLei"},
        {&rg_VarnixWenBenQuChanZiLei::StaticClassInfo(), "rg_VarnixWenBenQuChanZiLei"},
        {&rg_VarnixFenCiLei::StaticClassInfo(), "rg_VarnixFenCiLei"},
    };
    for (const auto& [record, name] : names)
        EXPECT_EQ(record->name, std::string("rg_Varnix_MingLingJi::") + name);
    rg_VarnixPeiZhiLei config;
    EXPECT_TRUE(config.IsInstanceOf(rg_VarnixNeiCunPeiZhiJiLei::StaticClassInfo()));
    EXPECT_TRUE(config.IsInstanceOf(ObjectBase::StaticClassInfo()));
}

// Assignment goes by IsInstanceOf and so works in one direction: Sample takes its own members and
// the tag from a Derived and has no place for extra. The other way round, extra would have no
// source, so nothing at all is copied and target keeps count 1.
TEST(ObjectModel, AssignFromTakesADerivedObjectButNotABaseOne) {
    Derived d;
    d.count = 8;
    d.name = u"派生";
    d.tag = 3;
    d.extra = u"x";
    Sample s;
    ASSERT_TRUE(s.AssignFrom(d));  // a derived object is an instance of the base class
    EXPECT_EQ(s.count, 8);
    EXPECT_EQ(s.name, u"派生");
    EXPECT_EQ(s.tag, 3);

    Derived target;
    EXPECT_FALSE(target.AssignFrom(Filled()));  // a base object is not a Derived
    EXPECT_EQ(target.count, 1);
    EXPECT_EQ(target.extra, u"e");
}

TEST(ObjectModel, ValueEqualityComparesNullFlagAndTagAndIsInherited) {
    EXPECT_TRUE(Derived().Equals(Derived()));  // inherited from Sample
    Derived a, b;
    b.extra = u"y";
    EXPECT_FALSE(a.Equals(b));
    Sample x, y;
    y.tag = 5;
    EXPECT_FALSE(x.Equals(y));
    // Puts the tag back first, so that the null flag is the one difference left.
    y.tag = 0;
    y.flags = ObjectBase::kNullObject;
    EXPECT_FALSE(x.Equals(y));
    y.flags = ObjectBase::kBeingDestroyed;  // only the null flag counts
    EXPECT_TRUE(x.Equals(y));
    EXPECT_FALSE(x.Equals(Derived()));  // another class, equal fields
}

// A read takes effect completely or not at all. The target starts with values that are neither
// those in the stream nor, for count, name and items, the defaults, so a half-finished read and a
// reset would both be noticed.
TEST(ObjectModel, AFailedReadChangesNothing) {
    Sample source = Filled();
    BinaryStream out;
    source.WriteTo(out);
    const ByteBuffer& bytes = out.Buffer();
    // The element count of items: before two elements of 16 bytes and the 4-byte link.
    const size_t itemsAt = bytes.size() - 4 - 2 * 16 - 4;
    ASSERT_EQ(bytes.substr(itemsAt, 4), ByteBuffer("\x02\x00\x00\x00", 4));

    // The first 20 bytes hold count, mark and on (4 + 8 + 4) and 4 bytes more, so several members
    // have been read when the data ends. The negative count swaps the 4 bytes at itemsAt for -1
    // and leaves the rest as it was.
    struct Case {
        const char* what;
        ByteBuffer bytes;
    } cases[] = {
        {"cut after the first members", bytes.substr(0, 20)},
        {"cut inside the last element", bytes.substr(0, bytes.size() - 3)},
        {"negative element count",
         bytes.substr(0, itemsAt) + ByteBuffer("\xFF\xFF\xFF\xFF", 4) + bytes.substr(itemsAt + 4)},
    };
    for (const auto& c : cases) {
        Sample target;
        target.count = 77;
        target.name = u"保留";
        target.items.Add(Inner());
        BinaryStream in(c.bytes);
        EXPECT_FALSE(target.ReadFrom(in)) << c.what;
        EXPECT_EQ(in.Error(), BinaryStream::kReadError) << c.what;
        EXPECT_EQ(target.count, 77) << c.what;
        EXPECT_EQ(target.name, u"保留") << c.what;
        EXPECT_EQ(target.inner.n, 7) << c.what;
        EXPECT_EQ(target.items.Count(), 1) << c.what;
    }

    // A state the class refuses is a read error and changes nothing either.
    BinaryStream bad;
    // These bytes are complete and well formed for Checked; the refusal comes from CheckReadState
    // alone, because -1 is below 0.
    bad.WriteInt32(-1);
    bad.WriteText(u"新");
    Checked checked;
    checked.name = u"旧";
    BinaryStream in(bad.Buffer());
    EXPECT_FALSE(checked.ReadFrom(in));
    EXPECT_EQ(in.Error(), BinaryStream::kReadError);
    EXPECT_EQ(checked.count, 0);
    EXPECT_EQ(checked.name, u"旧");

    // A stream that already failed reads nothing.
    BinaryStream failed(out.Buffer());
    failed.Fail(BinaryStream::kReadError);
    EXPECT_FALSE(checked.ReadFrom(failed));
    EXPECT_EQ(failed.ReadPosition(), 0u);
}

// The array is declared for Sample but may own objects of derived classes. Copying must go through
// each element's own Clone: a copy made by the declared element type would lose extra, and the
// dynamic_cast would give null.
TEST(ObjectModel, ObjectArrayClonesKeepTheElementsClass) {
    ObjectArray<Sample> list;
    Derived d;
    d.extra = u"派生";
    list.AddOwned(std::make_unique<Derived>(d));
    list.Add(d);  // Add clones: the clone stays a Derived too
    const ObjectArray<Sample> copy = list;
    for (int32_t i = 0; i < copy.Count(); ++i) {
        const auto* element = dynamic_cast<const Derived*>(&copy[i]);
        ASSERT_NE(element, nullptr) << i;
        EXPECT_EQ(element->extra, u"派生");
        EXPECT_NE(element, &list[i]);
    }
    Holder h;
    h.samples = list;
    EXPECT_NE(dynamic_cast<const Derived*>(&h.CloneAs()->samples[0]), nullptr);
}

TEST(ObjectModel, ElementCountsAreBoundedByTheBytesLeft) {
    Holder h;
    h.empties.Add(Empty());
    h.empties.Add(Empty());
    h.after = 9;
    BinaryStream out;
    h.WriteTo(out);
    Holder r;
    BinaryStream in(out.Buffer());
    ASSERT_TRUE(r.ReadFrom(in));
    EXPECT_EQ(r.empties.Count(), 2);
    EXPECT_EQ(r.after, 9);

    // Elements without members take no bytes: a huge count must fail at once, not loop 2^31 times.
    for (const char* count : {"\xFF\xFF\xFF\x7F", "\x09\x00\x00\x00"}) {
        // Eight bytes follow the count, so 9 is the smallest count to be refused. Without the
        // bound it would pass: nine empty elements use no bytes, after reads 1 and samples reads a
        // count of 0.
        BinaryStream huge(ByteBuffer(count, 4) + ByteBuffer("\x01\x00\x00\x00\x00\x00\x00\x00", 8));
        Holder t;
        EXPECT_FALSE(t.ReadFrom(huge));
        EXPECT_EQ(huge.Error(), BinaryStream::kReadError);
    }
}

namespace {

// A settings-like class: every ini member declared once, with its key and default.
class Options : public Object<Options> {
  public:
    static constexpr bool kValueEquality = true;
    Text words;
    Text longList;
    int32_t engine = 99;  // the list's default wins over this initializer
    // This member and the two below have no initializer; their first values come from the defaults
    // in the list.
    int32_t fast;         // a boolean kept in an int32_t
    bool caseless;
    int64_t mark;
    int32_t working = -1;  // not in the ini form
    // ZT_INI picks the stored form from the member's type, while ZT_INI_AS names it: Bool stores
    // an int32_t as 真 or 假, and LongText goes through the separate long text calls. The bare
    // working is still streamed, compared and dumped, but has no ini key.
    ZT_OBJECT(zt_test, Options, ZT_INI(words, u"替换内容", u"默认"),
              ZT_INI_AS(LongText, longList, u"欲替换", u""), ZT_INI(engine, u"替换引擎", 2),
              ZT_INI_AS(Bool, fast, u"极速模式", 1), ZT_INI(caseless, u"忽略大小写", false),
              ZT_INI(mark, u"源头标记值", int64_t(-5)), working)
};

// A plain map behind the key-to-text interface.
struct MapStore : IniReader, IniWriter {
    // Two maps, so that a test can see which of the two write calls a member went through.
    TextToTextMap values;
    TextToTextMap longTexts;
    Text ReadIniValue(const Text& key, const Text& defaultText) override {
        auto it = values.find(key);
        return it == values.end() ? defaultText : it->second;
    }
    Text ReadIniLongText(const Text& key, const Text& defaultValue) override {
        auto it = longTexts.find(key);
        return it == longTexts.end() ? defaultValue : it->second;
    }
    void WriteIniValue(const Text& key, const Text& storedText) override { values[key] = storedText; }
    FileResult WriteIniLongText(const Text& key, const Text& value) override {
        // The value is kept even when a failure is reported. A test asks for the failure by using
        // a prefix that contains 失败, which then stands in each key.
        longTexts[key] = value;
        return key.find(u"失败") == Text::npos ? FileResult::Success() : FileResult::Failure(ENOSPC);
    }
};

}  // namespace

TEST(ObjectModel, IniMembersCarryKeyAndDefault) {
    Options o;
    EXPECT_EQ(o.words, u"默认");
    EXPECT_EQ(o.engine, 2);
    EXPECT_EQ(o.fast, 1);
    EXPECT_FALSE(o.caseless);
    EXPECT_EQ(o.mark, -5);
    EXPECT_EQ(o.working, -1);

    o.words = u"一\r\n二\r\n三";
    o.longList = u"甲\r\n乙";
    o.engine = -7;
    o.fast = 0;
    o.caseless = true;
    o.mark = INT64_MIN;
    o.working = 4;
    MapStore store;
    EXPECT_TRUE(o.WriteIni(store, u"3_"));
    // The prefix goes in front of each key. In the ordinary text each CR LF becomes U+001E, so the
    // value fits on one line; the long text reaches the store with its line breaks unchanged.
    const TextToTextMap expected{{u"3_替换内容", u"一\x1E二\x1E三"},
                                 {u"3_替换引擎", u"-7"},
                                 {u"3_极速模式", u"假"},
                                 {u"3_忽略大小写", u"真"},
                                 {u"3_源头标记值", u"-9223372036854775808"}};
    EXPECT_EQ(store.values, expected);
    EXPECT_EQ(store.longTexts, (TextToTextMap{{u"3_欲替换", u"甲\r\n乙"}}));

    Options back;
    back.ReadIni(store, u"3_");
    // Has no ini key, so it is set by hand; otherwise it would be -1 here and 4 in o, and Equals
    // would fail.
    back.working = 4;
    EXPECT_TRUE(back.Equals(o));

    // A long text that cannot be stored is reported with its reason; the other members are written.
    MapStore failing;
    const FileResult failed = o.WriteIni(failing, u"失败_");
    EXPECT_FALSE(failed);
    EXPECT_EQ(failed.error, ENOSPC);
    EXPECT_FALSE(failed.message.empty());
    // Five are the ini members other than the long text. Four of them stand after it in the list,
    // so its failure does not end the writing.
    EXPECT_EQ(failing.values.size(), 5u);

    // Missing keys keep the current values, or take the declared defaults.
    Options kept = o;
    MapStore empty;
    kept.ReadIni(empty, u"3_");
    EXPECT_TRUE(kept.Equals(o));
    kept.ReadIni(empty, u"3_", IniMissingKey::TakeDefault);
    EXPECT_EQ(kept.words, u"默认");
    EXPECT_EQ(kept.longList, u"");
    EXPECT_EQ(kept.engine, 2);
    EXPECT_EQ(kept.fast, 1);
    EXPECT_EQ(kept.mark, -5);
    EXPECT_EQ(kept.working, 4);  // not an ini member

    // Stored texts are read as the configuration reads them: only "真" is true, numbers leniently.
    MapStore odd;
    odd.values = {
        {u"极速模式", u"1"}, {u"忽略大小写", u"true"}, {u"替换引擎", u" 12abc"}, {u"替换内容", u"a\x1E"}};
    Options parsed;
    // Both are true before the read, so a false afterwards comes from the stored text and not from
    // a value that was kept.
    parsed.fast = 1;
    parsed.caseless = true;
    parsed.ReadIni(odd);
    EXPECT_EQ(parsed.fast, 0);
    EXPECT_FALSE(parsed.caseless);
    EXPECT_EQ(parsed.engine, 12);
    EXPECT_EQ(parsed.words, u"a\r\n");

    // Reset restores the declared defaults; the dump names the members.
    o.ResetToDefaults();
    EXPECT_TRUE(o.Equals(Options()));
    EXPECT_NE(o.Dump().find(u"engine=2"), Text::npos);
    EXPECT_NE(o.Dump().find(u"working=-1"), Text::npos);

    // The stream form follows the same list.
    BinaryStream out;
    kept.WriteTo(out);
    // In list order: words as a 4-byte length and six bytes for 默认, the empty longList as a length
    // alone, then engine, fast and caseless with 4 bytes each, mark with 8 and working with 4,
    // which makes 38. A bool takes as much room as an int32_t.
    EXPECT_EQ(out.Buffer().size(), 4u + 6u + 4u + 4u + 4u + 4u + 8u + 4u);
    Options streamed;
    BinaryStream in(out.Buffer());
    ASSERT_TRUE(streamed.ReadFrom(in));
    EXPECT_TRUE(streamed.Equals(kept));
}

// Runs reset, assignment and read on the same object one after another and fires the event at the
// end: 5 is the handler's answer, so the binding outlived all three. The clone starts with nothing
// bound, and its event gives 0.
TEST(ObjectModel, ResetReadAndAssignKeepTheObjectsEventBindings) {
    EventTargetRef receiver;
    Source s;
    s.changed.Bind(receiver, [] { return 5; });
    s.n = 3;
    s.ResetToDefaults();
    EXPECT_EQ(s.n, 0);
    Source other;
    other.n = 4;
    ASSERT_TRUE(s.AssignFrom(other));
    BinaryStream out;
    other.WriteTo(out);
    BinaryStream in(out.Buffer());
    ASSERT_TRUE(s.ReadFrom(in));
    EXPECT_EQ(s.n, 4);
    EXPECT_EQ(s.changed.Fire(), 5);
    EXPECT_EQ(s.CloneAs()->changed.Fire(), 0);
}

// A class that cannot be copied (it holds a thread pool, say) takes the identity-only form.
class Plain : public Object<Plain> {
  public:
    int32_t n = 1;
    ZT_OBJECT(pkg, Plain, n)
};
// Its base Plain can be copied and streamed, so the refusals tested below come from the identity
// form and are not taken over from the base.
class Unique : public IdentityObject<Unique, Plain> {
  public:
    Unique() = default;
    Unique(const Unique&) = delete;
    ZT_IDENTITY(pkg, Unique)
};

TEST(ObjectModel, IdentityFormRefusesCopiesAndStreams) {
    Unique a, b;
    EXPECT_EQ(a.GetClassInfo().name, "pkg::Unique");
    EXPECT_EQ(a.GetClassInfo().factory, nullptr);
    EXPECT_TRUE(a.IsInstanceOf(Plain::StaticClassInfo()));
    EXPECT_TRUE(a.Equals(a));
    EXPECT_FALSE(a.Equals(b));
    EXPECT_EQ(a.NewInstance(), nullptr);
    EXPECT_EQ(a.Clone(), nullptr);
    // Assigning an object to itself has nothing to copy and succeeds; from another object of the
    // same class it fails and leaves b.n at 1.
    EXPECT_TRUE(a.AssignFrom(a));
    a.n = 5;
    EXPECT_FALSE(b.AssignFrom(a));
    EXPECT_EQ(b.n, 1);
    a.ResetToDefaults();
    EXPECT_EQ(a.n, 5);
    BinaryStream out;
    EXPECT_FALSE(a.WriteTo(out));
    EXPECT_FALSE(out.Ok());
    // Eight zero bytes would be enough for Plain to read n as 0, so the 5 checked below shows that
    // nothing was taken from the stream.
    BinaryStream in(ByteBuffer(8, 0));
    EXPECT_FALSE(a.ReadFrom(in));
    EXPECT_EQ(a.n, 5);
}
