#include "engine/FunctionSettings.h"

#include <gtest/gtest.h>

#include "base/core/Files.h"

#include <set>
#include <tuple>

namespace {

// Gives every field a value of its own, different from the default: ini booleans flip, every other
// number and text is distinct; member objects are filled through their own operations, or their
// member lists (a regular expression keeps its default: its stream form carries only whether it is
// compiled).
struct Filler {
    int32_t next = 1;

    void Value(int32_t& v) { v = next++ * 7 - 500; }
    void Value(int64_t& v) { v = int64_t(next++) << 40; }
    void Value(Text& v) { v = u"值" + IntToText(next++) + u"\r\n第二行"; }
    void Value(TextArray& v) { v = {u"甲" + IntToText(next++), u"", u"乙"}; }
    void Value(IntArray& v) { v = {next++, -1, 0}; }
    void Value(IntBox& v) { v.value = next++; }
    void Value(std::set<int32_t>& v) { v = {next++, 3}; }
    void Value(ByteBuffer& v) { v = "bytes" + std::to_string(next++); }
    template <size_t N>
    void Value(std::array<int32_t, N>& v) {
        for (auto& x : v) x = next++;
    }
    void Value(rg_VarnixZhengZeBiaoDaShiLei&) {}
    void Value(rg_VarnixSuiJiShuBuChongFuLei& picker) {
        picker.Next(0, 9);
        picker.Next(0, 9);
    }
    void Value(rg_VarnixWenBenCiKuGuoLuLei& filter) {
        filter.Keywords = {u"词" + IntToText(next++), u"另一个"};
        filter.Replacements = {u"甲", u"乙", u"丙"};
        filter.PickReplacement();
    }
    void Value(rg_VarnixWenBenShuZuLei& list) {
        list.LoadFromTextArray({u"词" + IntToText(next++), u"第二"});
        list.TakeNextItem(true);
    }
    template <class T>
    requires zt_detail::kIsObject<T>
    void Value(T& object) { Members(object); }

    template <class M>
    void Entry(M& m) {
        if constexpr (zt_detail::kIsIniMember<M>) {
            if constexpr (M::kKind == IniKind::Bool) {
                m.value = m.defaultValue ? 0 : 1;
            } else {
                Value(m.value);
                if constexpr (std::is_integral_v<std::remove_cvref_t<decltype(m.value)>>)
                    KeepInRange(m.value, zt_detail::RangeOf(m), m.defaultValue);
            }
        } else if constexpr (zt_detail::kIsRangedMember<M>) {
            const auto fresh = m.value;
            Value(m.value);
            KeepInRange(m.value, m.range, fresh);
        } else {
            Value(m);
        }
    }
    // A number with a range takes a value inside it that differs from its default.
    template <class V>
    static void KeepInRange(V& v, zt_detail::ValueRange range, V defaultValue) {
        if (!range.Holds(int64_t(v)))
            v = V(range.lo + (int64_t(v) < 0 ? -int64_t(v) : int64_t(v)) % (range.hi - range.lo + 1));
        if (v == defaultValue) v = int64_t(v) == range.hi ? V(range.lo) : V(v + 1);
    }
    template <class T>
    void Members(T& object) {
        auto fields = object.ZtFields();
        std::apply([&](auto&... m) { (Entry(m), ...); }, fields);
    }
};

// The ini store as a plain map.
struct MapStore : IniReader, IniWriter {
    TextToTextMap values;
    Text ReadIniValue(const Text& key, const Text& defaultText) override {
        auto it = values.find(key);
        return it == values.end() ? defaultText : it->second;
    }
    Text ReadIniLongText(const Text& key, const Text& defaultValue) override {
        auto it = values.find(u"<long>" + key);
        return it == values.end() ? defaultValue : it->second;
    }
    void WriteIniValue(const Text& key, const Text& storedText) override { values[key] = storedText; }
    FileResult WriteIniLongText(const Text& key, const Text& value) override {
        values[u"<long>" + key] = value;
        return FileResult::Success();
    }
};

ByteBuffer StreamOf(const ObjectBase& o) {
    BinaryStream s;
    EXPECT_TRUE(o.WriteTo(s));
    return s.Buffer();
}

// Every field of an object read back from ini values: the ini fields match the source, the
// working fields keep their defaults.
template <class T>
void ExpectIniFieldsOnly(const T& read, const T& source) {
    const T fresh;
    auto r = read.ZtFields();
    auto s = source.ZtFields();
    auto f = fresh.ZtFields();
    [&]<size_t... I>(std::index_sequence<I...>) {
        [[maybe_unused]] auto one = [&](const auto& rm, const auto& sm, const auto& fm) {
            using M = std::remove_cvref_t<decltype(rm)>;
            const auto& expected = [&]() -> const auto& {
                if constexpr (zt_detail::kIsIniMember<M>) return zt_detail::ValueOf(sm);
                else return zt_detail::ValueOf(fm);
            }();
            BinaryStream a, b;
            zt_detail::WriteMember(a, zt_detail::ValueOf(rm));
            zt_detail::WriteMember(b, expected);
            EXPECT_EQ(a.Buffer(), b.Buffer());
        };
        (one(std::get<I>(r), std::get<I>(s), std::get<I>(f)), ...);
    }(std::make_index_sequence<std::tuple_size_v<decltype(r)>>());
}

struct Expectation {
    int32_t iniKeys;
    int32_t longTextKeys;
    bool byValue;
    int32_t nonZeroDefaults;  // value fields whose default is not 0 or empty
};

// The value fields of a fresh object that are not 0 or empty (member objects have their own).
template <class T>
int32_t NonZeroDefaults(const T& fresh) {
    int32_t count = 0;
    auto check = [&](const auto& m) {
        using V = std::remove_cvref_t<decltype(zt_detail::ValueOf(m))>;
        const V& v = zt_detail::ValueOf(m);
        if constexpr (std::is_same_v<V, int32_t> || std::is_same_v<V, int64_t>)
            count += v != 0;
        else if constexpr (std::is_same_v<V, Text> || std::is_same_v<V, TextArray> || std::is_same_v<V, IntArray>)
            count += !v.empty();
        else if constexpr (std::is_same_v<V, IntBox>)
            count += v.value != 0;
        else if constexpr (std::is_same_v<V, std::array<int32_t, 6>>)
            count += v != std::array<int32_t, 6>{};
    };
    auto fields = fresh.ZtFields();
    std::apply([&](const auto&... m) { (check(m), ...); }, fields);
    return count;
}

template <class T>
void CheckSettingsClass(const Expectation& want) {
    SCOPED_TRACE(T::StaticClassInfo().name);
    const T fresh;
    T filled;
    Filler().Members(filled);

    // Defaults, and reset back to them.
    EXPECT_EQ(NonZeroDefaults(fresh), want.nonZeroDefaults);
    T reset = filled;
    reset.ResetToDefaults();
    EXPECT_EQ(StreamOf(reset), StreamOf(fresh));
    if constexpr (!std::is_same_v<T, rg_MoGongNeng>) {
        EXPECT_NE(StreamOf(filled), StreamOf(fresh));
    }

    // Clone and assign-from; another settings class is refused and changes nothing.
    auto clone = filled.Clone();
    ASSERT_TRUE(clone->IsInstanceOf(T::StaticClassInfo()));
    EXPECT_EQ(StreamOf(*clone), StreamOf(filled));
    T target;
    EXPECT_TRUE(target.AssignFrom(filled));
    EXPECT_EQ(StreamOf(target), StreamOf(filled));
    rg_MoGongNeng none;
    rg_TiHuanGongNeng replace;
    ObjectBase& other = std::is_same_v<T, rg_MoGongNeng> ? static_cast<ObjectBase&>(replace) : none;
    EXPECT_FALSE(target.AssignFrom(other));
    EXPECT_EQ(StreamOf(target), StreamOf(filled));

    // Equality: by value or by identity.
    const T fresh2;
    EXPECT_TRUE(filled.Equals(filled));
    EXPECT_EQ(fresh.Equals(fresh2), want.byValue);
    EXPECT_EQ(clone->Equals(filled), want.byValue);
    T tagged = fresh;
    tagged.tag = 5;
    EXPECT_FALSE(tagged.Equals(fresh));
    if constexpr (!std::is_same_v<T, rg_MoGongNeng>) {
        EXPECT_FALSE(filled.Equals(fresh));
    }

    // Stream round trip of every field; a short stream fails and changes nothing.
    const ByteBuffer bytes = StreamOf(filled);
    T read;
    BinaryStream in(bytes);
    ASSERT_TRUE(read.ReadFrom(in));
    EXPECT_EQ(StreamOf(read), bytes);
    if (!bytes.empty()) {
        T untouched;
        BinaryStream cut(bytes.substr(0, bytes.size() - 1));
        EXPECT_FALSE(untouched.ReadFrom(cut));
        EXPECT_EQ(StreamOf(untouched), StreamOf(fresh));
    }

    // Ini: every key written under the prefix; read back into a fresh object.
    MapStore store;
    EXPECT_TRUE(filled.WriteIni(store, u"3_"));
    EXPECT_EQ(int32_t(store.values.size()), want.iniKeys);
    int32_t longTexts = 0;
    for (const auto& [key, value] : store.values) {
        EXPECT_TRUE(TextStartsWith(key, u"3_") || TextStartsWith(key, u"<long>3_")) << ToUtf8(key);
        if (TextStartsWith(key, u"<long>")) ++longTexts;
        else EXPECT_EQ(value.find(u'\n'), Text::npos) << "a stored text stays on its line";
    }
    EXPECT_EQ(longTexts, want.longTextKeys);
    T fromIni;
    fromIni.ReadIni(store, u"3_");
    ExpectIniFieldsOnly(fromIni, filled);
}

TEST(FunctionSettings, EveryClassFromItsMemberList) {
    CheckSettingsClass<rg_TiHuanGongNeng>({12, 2, false, 0});
    CheckSettingsClass<rg_WangYeGongNeng>({26, 1, false, 0});
    CheckSettingsClass<rg_CiChaGongNeng>({18, 1, false, 0});
    CheckSettingsClass<rg_WeiChaGongNeng>({17, 3, false, 1});
    CheckSettingsClass<rg_HangChaGongNeng>({12, 0, false, 0});
    CheckSettingsClass<rg_DuanLaGongNeng>({35, 2, false, 0});
    CheckSettingsClass<rg_ZhuaiHuanGongNeng>({12, 0, true, 0});
    CheckSettingsClass<rg_ShanChuGongNeng>({25, 0, false, 0});
    CheckSettingsClass<rg_DiQuGongNeng>({7, 0, false, 0});
    CheckSettingsClass<rg_QuChongPaiXuGongNeng>({10, 0, true, 0});
    CheckSettingsClass<rg_HuanHangBiaoDianGongNeng>({9, 0, false, 0});
    CheckSettingsClass<rg_CiTiHuanGongNeng>({4, 2, false, 0});
    CheckSettingsClass<rg_TuPianTiHuanGongNeng>({10, 1, false, 0});
    CheckSettingsClass<rg_MoGongNeng>({0, 0, true, 0});
    CheckSettingsClass<rg_KongHangGongNeng>({5, 0, true, 1});
}

// A number outside the range of its function: from an ini file it is brought to the nearest end, and
// a choice outside its options is none (-1), never a neighbouring option; so no later arithmetic sees
// it. From a stream it fails the read, which changes nothing.
TEST(FunctionSettings, NumbersOutsideTheirRangeNeverReachAFunction) {
    MapStore store;
    store.values = {{u"0_排序类型", u"-2147483648"},
                    {u"0_去重类型", u"99"},
                    {u"0_指定序号", u"2147483647"},
                    {u"0_子序号", u"-2147483648"},
                    {u"0_删除空行", u"真"}};
    rg_QuChongPaiXuGongNeng sort;
    sort.ReadIni(store, u"0_");
    EXPECT_EQ(sort.排序类型, -1);
    EXPECT_EQ(sort.去重类型, -1);
    EXPECT_EQ(sort.指定序号, kMaxNumber);
    EXPECT_EQ(sort.子序号, kMinNumber);
    EXPECT_EQ(sort.删除空行, 1);

    store.values = {{u"1_缩进处理", u"11"}, {u"1_空行处理", u"-1"}, {u"1_概率", u"-1"}, {u"1_替换数量", u"-5"}};
    rg_WangYeGongNeng page;
    page.ReadIni(store, u"1_");
    EXPECT_EQ(page.缩进处理, -1);
    EXPECT_EQ(page.空行处理, -1) << "none comes back as none";
    EXPECT_EQ(page.概率, 0);
    EXPECT_EQ(page.替换数量, 0);

    struct ChoiceCase {
        const char16_t* stored;
        int32_t replaceTarget, charForm;  // 替换目标 0-2, 字符格式 0-4
    };
    for (const ChoiceCase& c : {ChoiceCase{u"0", 0, 0}, {u"2", 2, 2}, {u"4", -1, 4}, {u"-1", -1, -1}, {u"5", -1, -1},
                                {u"9", -1, -1}, {u"-2", -1, -1}, {u"99999999999", -1, -1}, {u"abc", 0, 0}}) {
        SCOPED_TRACE(ToUtf8(c.stored));
        store.values = {{u"替换目标", c.stored}, {u"字符格式", c.stored}};
        rg_TiHuanGongNeng replace;
        replace.ReadIni(store);
        EXPECT_EQ(replace.替换目标, c.replaceTarget);
        rg_ZhuaiHuanGongNeng conversion;
        conversion.ReadIni(store);
        EXPECT_EQ(conversion.字符格式, c.charForm);
    }

    // A web page object whose indent unit count came from a stream: refused on read.
    rg_WangYeGongNeng huge;
    huge.IndentUnitCount = 1'000'000'000;
    const ByteBuffer bytes = StreamOf(huge);
    rg_WangYeGongNeng read;
    read.IndentUnitCount = 2;
    BinaryStream in(bytes);
    EXPECT_FALSE(read.ReadFrom(in));
    EXPECT_EQ(read.IndentUnitCount, 2);
    huge.IndentUnitCount = 8;
    BinaryStream fine(StreamOf(huge));
    EXPECT_TRUE(read.ReadFrom(fine));
    EXPECT_EQ(read.IndentUnitCount, 8);

    // The same for a setting and for a boolean in a stream.
    rg_QuChongPaiXuGongNeng streamed;
    streamed.排序类型 = INT32_MIN;
    BinaryStream sortStream(StreamOf(streamed));
    EXPECT_FALSE(sort.ReadFrom(sortStream));
    streamed.排序类型 = 6;
    streamed.删除首尾空 = 2;
    BinaryStream boolStream(StreamOf(streamed));
    EXPECT_FALSE(sort.ReadFrom(boolStream));
    EXPECT_EQ(sort.排序类型, -1);
    // A choice of none streams like any option.
    streamed.删除首尾空 = 1;
    streamed.排序类型 = -1;
    sort.排序类型 = 3;
    BinaryStream noneStream(StreamOf(streamed));
    EXPECT_TRUE(sort.ReadFrom(noneStream));
    EXPECT_EQ(sort.排序类型, -1);
}

TEST(FunctionSettings, DefaultsThatAreNotZero) {
    rg_KongHangGongNeng blank;
    BinaryStream s;
    blank.WriteTo(s);
    EXPECT_EQ(s.Buffer(), ByteBuffer("\0\0\0\0\0\0\0\0\1\0\0\0\0\0\0\0\0\0\0\0", 20));
    blank.逐行处理 = 0;
    blank.ResetToDefaults();
    EXPECT_EQ(blank.逐行处理, 1);

    rg_WeiChaGongNeng position;
    EXPECT_EQ(position.SequenceIndex, -1);
    position.SequenceIndex = 4;
    position.ResetToDefaults();
    EXPECT_EQ(position.SequenceIndex, -1);

    EXPECT_EQ(StreamOf(rg_MoGongNeng()), ByteBuffer());
    rg_MoGongNeng none;
    BinaryStream empty;
    EXPECT_TRUE(none.ReadFrom(empty));

    rg_DuanLaGongNeng paragraph;
    EXPECT_EQ(paragraph.NumberCounter.value, 0);
    paragraph.NumberCounter.value = 12;
    EXPECT_EQ(rg_DuanLaGongNeng(paragraph).NumberCounter.value, 12);  // carried with copies
}

}  // namespace
