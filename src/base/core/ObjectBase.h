// The object model: every class of the program offers class info, equality, new instance, clone,
// assign-from, reset to defaults, dump as text and stream read/write.
//
// A data class declares its members and then lists them once:
//
//     class rg_Foo : public Object<rg_Foo> {
//       public:
//         int32_t count = 1;          // a plain member: stream, equality, dump
//         Text words;                 // an ini member: also ini read/write and its default
//         int32_t enabled;            // a boolean kept in an int32_t
//         ZT_OBJECT(rg_Varnix_MingLingJi, rg_Foo, count, ZT_INI(words, u"替换内容", u""),
//                   ZT_INI_AS(Bool, enabled, u"启用", 1))
//     };
//
// The list drives the stream form (base part first, then the members in list order), equality,
// the dump, and ReadIni/WriteIni of the ZT_INI members. A number member can carry the range of values
// its users work with (a ValueRange after the default of ZT_INI, or ZT_RANGED(member, lo, hi) for a
// plain member): read from an ini file, a value outside it is brought to the nearest end (a choice's
// becomes -1, none); read from a stream, it fails the read. An ini member's default is applied when
// the object is constructed (it overrides any initializer), so reset to defaults restores it too.
// ZT_OBJECT comes after the members it lists. The class-info name is "package::class" (the class
// alone for an empty package).
//
// Equality is identity unless the class or one of its bases declares
// `static constexpr bool kValueEquality = true;`; by value, the class, the null flag and the tag are
// compared first, then the members. Copy, clone, assign-from and reset come from C++ value
// semantics: members are values, so copies are deep.
//
// A class with a stream form of its own declares `void WriteFields(BinaryStream&) const` and
// `void ReadFields(BinaryStream&)`; a class whose state read from a stream needs checking declares
// `bool CheckReadState()` (calling its base's). ReadFrom reads into a copy and takes it over only
// when the read succeeded and the state passed the check, so a failed read changes nothing.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

#include "base/core/BinaryStream.h"
#include "base/core/Containers.h"
#include "base/core/IniValues.h"
#include "base/core/Text.h"

class ObjectBase;

// One static record per class; two records denote the same class when they are the same record
// or carry the same name.
struct ClassInfo {
    std::string name;                          // "package::class"
    std::unique_ptr<ObjectBase> (*factory)();  // nullptr for ObjectBase itself
    const ClassInfo* base;                     // the base class's record; nullptr for ObjectBase
    bool SameAs(const ClassInfo& o) const { return this == &o || name == o.name; }
};

class ObjectBase {
  public:
    static constexpr uint32_t kNullObject = 1;  // an absent optional argument or member
    static constexpr uint32_t kBeingDestroyed = 2;
    static constexpr bool kValueEquality = false;

    virtual ~ObjectBase() = default;

    static const ClassInfo& StaticClassInfo();
    virtual const ClassInfo& GetClassInfo() const = 0;
    virtual bool Equals(const ObjectBase& other) const { return this == &other; }
    virtual std::unique_ptr<ObjectBase> NewInstance() const = 0;
    virtual std::unique_ptr<ObjectBase> Clone() const = 0;
    // Copies this class's part of other into this object; false (and nothing changed) when other is
    // not an instance of this class. An object of a derived class is one.
    virtual bool AssignFrom(const ObjectBase& other) = 0;
    // Every field, flags and tag included, as a freshly constructed object has it.
    virtual void ResetToDefaults() = 0;
    virtual Text Dump() const = 0;
    // Both return false when the stream has an error afterwards; neither does anything on a stream
    // that already has one. A failed read changes nothing.
    virtual bool ReadFrom(BinaryStream& s) = 0;
    virtual bool WriteTo(BinaryStream& s) const = 0;
    virtual void Clear() { ResetToDefaults(); }

    // True for the object's own class and for each of its bases.
    bool IsInstanceOf(const ClassInfo& info) const;
    bool IsNull() const { return (flags & kNullObject) != 0; }

    uint32_t flags = 0;
    int32_t tag = 0;
};

namespace zt_detail {

template <class T>
constexpr bool kIsObject = std::is_base_of_v<ObjectBase, std::remove_cvref_t<T>>;

template <class T>
struct IsObjectArray : std::false_type {};
template <class T>
struct IsObjectArray<ObjectArray<T>> : std::true_type {};

template <class>
constexpr bool kAlwaysFalse = false;

// The values a number member may take when it is read from an ini file or a stream. A choice (an
// index into a list of options, -1 for none) reads a stored value outside them as -1: a setting
// from a newer or damaged file selects nothing rather than a neighbouring option.
struct ValueRange {
    int64_t lo = INT64_MIN, hi = INT64_MAX;
    bool choice = false;
    constexpr bool Holds(int64_t v) const { return v >= lo && v <= hi; }
};

// One entry of a member list that carries an ini key and a default, and for a number the range its
// values are checked against when read.
template <class T, IniKind Kind>
struct IniMember {
    static constexpr IniKind kKind = Kind;
    T& value;
    const char16_t* key;
    const char* name;
    std::remove_const_t<T> defaultValue;
    ValueRange range;
};

template <class T>
struct IsIniMemberT : std::false_type {};
template <class T, IniKind K>
struct IsIniMemberT<IniMember<T, K>> : std::true_type {};
template <class M>
constexpr bool kIsIniMember = IsIniMemberT<std::remove_cvref_t<M>>::value;

// A plain number member with the range its values are checked against when read from a stream.
template <class T>
struct RangedMember {
    T& value;
    const char* name;
    ValueRange range;
};

template <class T>
struct IsRangedMemberT : std::false_type {};
template <class T>
struct IsRangedMemberT<RangedMember<T>> : std::true_type {};
template <class M>
constexpr bool kIsRangedMember = IsRangedMemberT<std::remove_cvref_t<M>>::value;

template <class T>
RangedMember<T> MakeRangedMember(T& value, const char* name, int64_t lo, int64_t hi) {
    static_assert(std::is_integral_v<std::remove_const_t<T>>, "a ranged member is a number");
    return {value, name, ValueRange{lo, hi}};
}

// The range a member's values are checked against (every value for a plain member).
template <class M>
constexpr ValueRange RangeOf(const M& m) {
    if constexpr (kIsRangedMember<M> || kIsIniMember<M>)
        return m.range;
    else
        return ValueRange{};
}

template <class T, IniKind Kind>
constexpr IniKind ResolveIniKind() {
    using V = std::remove_const_t<T>;
    if constexpr (Kind == IniKind::Auto) {
        if constexpr (std::is_same_v<V, Text>)
            return IniKind::Text;
        else if constexpr (std::is_same_v<V, bool>)
            return IniKind::Bool;
        else if constexpr (std::is_same_v<V, int32_t>)
            return IniKind::Int;
        else if constexpr (std::is_same_v<V, int64_t>)
            return IniKind::Int64;
        else
            static_assert(kAlwaysFalse<V>, "an ini member is a Text, bool, int32_t or int64_t");
    } else {
        static_assert(Kind != IniKind::Text || std::is_same_v<V, Text>, "a text kind needs a Text member");
        static_assert(Kind != IniKind::LongText || std::is_same_v<V, Text>,
                      "a long text needs a Text member");
        static_assert(Kind != IniKind::Int || std::is_same_v<V, int32_t>, "Int needs an int32_t member");
        static_assert(Kind != IniKind::Int64 || std::is_same_v<V, int64_t>, "Int64 needs an int64_t member");
        static_assert(Kind != IniKind::Bool || std::is_same_v<V, bool> || std::is_same_v<V, int32_t>,
                      "Bool needs a bool or int32_t member");
    }
    return Kind;
}

template <IniKind Kind, class T, class D>
IniMember<T, ResolveIniKind<T, Kind>()> MakeIniMember(T& value, const char16_t* key, const char* name,
                                                      D&& defaultValue, ValueRange range = {}) {
    return {value, key, name, std::remove_const_t<T>(std::forward<D>(defaultValue)), range};
}

// A member list as a tuple: plain members by reference, ini members as their entries.
template <class... M>
std::tuple<M...> MakeMembers(M&&... members) {
    return std::tuple<M...>(std::forward<M>(members)...);
}

template <class M>
auto& ValueOf(M& m) {
    if constexpr (kIsIniMember<M> || kIsRangedMember<M>)
        return m.value;
    else
        return m;
}

template <class T>
void WriteMember(BinaryStream& s, const T& v) {
    if constexpr (kIsObject<T>) {
        v.WriteTo(s);
    } else if constexpr (IsObjectArray<T>::value) {
        s.WriteInt32(v.Count());
        for (const auto& item : v) item->WriteTo(s);
    } else if constexpr (std::is_enum_v<T>) {
        s.WriteInt32(int32_t(v));
    } else {
        StreamWrite(s, v);
    }
}

template <class T>
void ReadMember(BinaryStream& s, T& v) {
    if constexpr (kIsObject<T>) {
        v.ReadFrom(s);
    } else if constexpr (IsObjectArray<T>::value) {
        v.Clear();
        const int32_t n = s.ReadCount();
        // An element whose class has no members takes no bytes, so the stream cannot bound the
        // count by itself: no count may exceed the bytes that follow it.
        if (s.Ok() && size_t(n) > s.BytesLeft()) s.Fail(BinaryStream::kReadError);
        for (int32_t i = 0; i < n && s.Ok(); ++i) {
            using Item = std::remove_cvref_t<decltype(v[0])>;
            auto item = std::make_unique<Item>();
            if (!item->ReadFrom(s)) break;
            v.AddOwned(std::move(item));
        }
    } else if constexpr (std::is_enum_v<T>) {
        v = T(s.ReadInt32());
    } else {
        StreamRead(s, v);
    }
}

template <class T>
bool MemberEquals(const T& a, const T& b) {
    if constexpr (kIsObject<T>) {
        return a.Equals(b);
    } else if constexpr (IsObjectArray<T>::value) {
        if (a.Count() != b.Count()) return false;
        for (int32_t i = 0; i < a.Count(); ++i)
            if (!a[i].Equals(b[i])) return false;
        return true;
    } else if constexpr (std::is_pointer_v<T>) {
        return true;  // links are not part of an object's value
    } else {
        return a == b;
    }
}

// The stored text of an ini member's value, and the value of a stored text.
template <IniKind Kind, class V>
Text ToIniStored(const V& v) {
    if constexpr (Kind == IniKind::Text)
        return IniTextToStored(v);
    else if constexpr (Kind == IniKind::Bool)
        return IniBoolText(v != 0);
    else
        return IntToText(v);
}

template <IniKind Kind, class V>
V FromIniStored(const Text& stored) {
    if constexpr (Kind == IniKind::Text)
        return IniTextFromStored(stored);
    else if constexpr (Kind == IniKind::Bool)
        return V(IniBoolFromText(stored) ? 1 : 0);
    else if constexpr (Kind == IniKind::Int64)
        return TextToInt64(stored);
    else
        return TextToInt(stored);
}

template <class M>
FileResult WriteIniMember(IniWriter& w, const Text& prefix, const M& m) {
    if constexpr (kIsIniMember<M>) {
        constexpr IniKind kind = M::kKind;
        if constexpr (kind == IniKind::LongText)
            return w.WriteIniLongText(prefix + m.key, m.value);
        else
            w.WriteIniValue(prefix + m.key, ToIniStored<kind>(m.value));
    }
    return FileResult::Success();
}

template <class M>
void ReadIniMember(IniReader& r, const Text& prefix, M& m, IniMissingKey missing) {
    if constexpr (kIsIniMember<M>) {
        constexpr IniKind kind = M::kKind;
        using V = std::remove_cvref_t<decltype(m.value)>;
        const V& fallback = missing == IniMissingKey::KeepCurrent ? m.value : m.defaultValue;
        if constexpr (kind == IniKind::LongText) {
            m.value = r.ReadIniLongText(prefix + m.key, fallback);
        } else {
            m.value = FromIniStored<kind, V>(r.ReadIniValue(prefix + m.key, ToIniStored<kind>(fallback)));
            // A number outside the range its users work with is brought to the nearest end; a
            // choice outside its options becomes none.
            if constexpr (std::is_integral_v<V>) {
                const ValueRange range = RangeOf(m);
                if (range.choice && !range.Holds(int64_t(m.value))) m.value = V(-1);
                if (int64_t(m.value) < range.lo) m.value = V(range.lo);
                if (int64_t(m.value) > range.hi) m.value = V(range.hi);
            }
        }
    }
}

template <class M>
void ApplyDefault(M& m) {
    if constexpr (kIsIniMember<M>) m.value = m.defaultValue;
}

Text DumpValue(int64_t v);
Text DumpValue(double v);
Text DumpValue(bool v);
Text DumpValue(const Text& v);
Text DumpBytes(const ByteBuffer& v);

template <class T>
Text DumpMember(const T& v) {
    if constexpr (kIsObject<T>) {
        return v.Dump();
    } else if constexpr (std::is_same_v<T, bool>) {
        return DumpValue(v);
    } else if constexpr (std::is_integral_v<T> || std::is_enum_v<T>) {
        return DumpValue(int64_t(v));
    } else if constexpr (std::is_floating_point_v<T>) {
        return DumpValue(double(v));
    } else if constexpr (std::is_same_v<T, Text>) {
        return DumpValue(v);
    } else if constexpr (std::is_same_v<T, ByteBuffer>) {
        return DumpBytes(v);
    } else if constexpr (std::is_pointer_v<T>) {
        return u"<link>";
    } else if constexpr (IsObjectArray<T>::value) {
        Text out = u"[";
        for (int32_t i = 0; i < v.Count(); ++i) out += (i ? u", " : u"") + v[i].Dump();
        return out + u"]";
    } else if constexpr (requires {
                             v.begin();
                             v.size();
                         }) {
        Text out = u"[";
        bool first = true;
        for (const auto& item : v) {
            if (!first) out += u", ";
            first = false;
            if constexpr (requires { item.first; })
                out += DumpMember(item.first) + u": " + DumpMember(item.second);
            else
                out += DumpMember(static_cast<const std::remove_cvref_t<decltype(*v.begin())>&>(item));
        }
        return out + u"]";
    } else {
        return u"?";
    }
}

// Splits the stringified member list "a, ZT_INI(b, u\"k\", 1), c" into its entries.
TextList SplitMemberNames(const char* names);
std::string QualifiedClassName(const char* package, const char* name);

// Applies a class's ini defaults as the last step of its member initialisation; copies copy.
template <class C>
struct DefaultsApplier {
    explicit DefaultsApplier(C* self) { self->ZtApplyDefaults(); }
    DefaultsApplier(const DefaultsApplier&) {}
    DefaultsApplier& operator=(const DefaultsApplier&) { return *this; }
};

}  // namespace zt_detail

// A member of the list with its ini key and default; the kind follows the member's type.
#define ZT_INI(member, key, ...) \
    ::zt_detail::MakeIniMember<::IniKind::Auto>(member, key, #member, __VA_ARGS__)
// The same with a kind of IniKind named: ZT_INI_AS(LongText, …), ZT_INI_AS(Bool, …) for an int32_t.
#define ZT_INI_AS(kind, member, key, ...) \
    ::zt_detail::MakeIniMember<::IniKind::kind>(member, key, #member, __VA_ARGS__)
// A plain number member whose values read from a stream must lie in [lo, hi].
#define ZT_RANGED(member, lo, hi) ::zt_detail::MakeRangedMember(member, #member, lo, hi)

// Lists a class's members once (see the top of this file).
#define ZT_OBJECT(Package, Class, ...)                    \
  public:                                                 \
    static constexpr const char* kPackageName = #Package; \
    static constexpr const char* kClassName = #Class;     \
    auto ZtFields() {                                     \
        return ::zt_detail::MakeMembers(__VA_ARGS__);     \
    }                                                     \
    auto ZtFields() const {                               \
        return ::zt_detail::MakeMembers(__VA_ARGS__);     \
    }                                                     \
    static constexpr const char* ZtFieldNames() {         \
        return "" #__VA_ARGS__;                           \
    }                                                     \
    [[no_unique_address]] ::zt_detail::DefaultsApplier<Class> ztDefaultsApplier_{this};

// Implements the ObjectBase operations for Derived from its member list. Base is ObjectBase or
// another Object<…> class, whose members come first.
template <class Derived, class Base = ObjectBase>
class Object : public Base {
    static_assert(std::is_base_of_v<ObjectBase, Base>);
    static constexpr bool kHasObjectBase = !std::is_same_v<Base, ObjectBase>;

  public:
    static const ClassInfo& StaticClassInfo() {
        static const ClassInfo info{
            zt_detail::QualifiedClassName(Derived::kPackageName, Derived::kClassName),
            []() -> std::unique_ptr<ObjectBase> { return std::make_unique<Derived>(); },
            &Base::StaticClassInfo()};
        return info;
    }
    const ClassInfo& GetClassInfo() const override { return StaticClassInfo(); }

    std::unique_ptr<ObjectBase> NewInstance() const override { return std::make_unique<Derived>(); }
    std::unique_ptr<ObjectBase> Clone() const override { return std::make_unique<Derived>(Self()); }
    std::unique_ptr<Derived> CloneAs() const { return std::make_unique<Derived>(Self()); }

    bool AssignFrom(const ObjectBase& other) override {
        if (!other.IsInstanceOf(GetClassInfo())) return false;
        const auto* p = dynamic_cast<const Derived*>(&other);
        if (!p) return false;
        if (p != this) Self() = *p;
        return true;
    }
    // Assigns from a fresh object (by copy, so that event bindings stay with this object).
    void ResetToDefaults() override {
        const Derived fresh{};
        Self() = fresh;
    }

    bool Equals(const ObjectBase& other) const override {
        if (this == &other) return true;
        if constexpr (!Derived::kValueEquality) {
            return false;
        } else {
            if (!other.GetClassInfo().SameAs(GetClassInfo())) return false;
            if (other.IsNull() != this->IsNull() || other.tag != this->tag) return false;
            const auto* p = dynamic_cast<const Derived*>(&other);
            return p && MembersEqual(*p);
        }
    }
    // Only for classes compared by value, so that an explicit instantiation leaves it out for the
    // others (whose members need not be comparable). A member template, so that the constraint is
    // checked where it is called, when Derived is complete (clang checks a plain member's constraint
    // when the class template is instantiated, where Derived is still incomplete).
    template <class D = Derived>
        requires std::is_same_v<D, Derived> && D::kValueEquality
    bool MembersEqual(const D& o) const {
        if constexpr (kHasObjectBase)
            if (!static_cast<const Base&>(Self()).MembersEqual(static_cast<const Base&>(o))) return false;
        return EqualTuples(Self().ZtFields(), o.ZtFields(),
                           std::make_index_sequence<std::tuple_size_v<decltype(Self().ZtFields())>>());
    }

    bool WriteTo(BinaryStream& s) const override {
        if (!s.Ok()) return false;
        Self().WriteFields(s);
        return s.Ok();
    }
    bool ReadFrom(BinaryStream& s) override {
        if (!s.Ok()) return false;
        Derived read(Self());
        read.ReadFields(s);
        if (s.Ok() && !read.CheckReadState()) s.Fail(BinaryStream::kReadError);
        if (!s.Ok()) return false;
        Self() = std::as_const(read);
        return true;
    }
    void WriteFields(BinaryStream& s) const {
        if constexpr (kHasObjectBase) Base::WriteFields(s);
        auto fields = Self().ZtFields();
        std::apply([&](const auto&... m) { (zt_detail::WriteMember(s, zt_detail::ValueOf(m)), ...); },
                   fields);
    }
    void ReadFields(BinaryStream& s) {
        if constexpr (kHasObjectBase) Base::ReadFields(s);
        auto fields = Self().ZtFields();
        std::apply([&](auto&... m) { (ReadCheckedIfOk(s, m), ...); }, fields);
    }
    bool CheckReadState() {
        if constexpr (kHasObjectBase)
            return Base::CheckReadState();
        else
            return true;
    }

    // Writes every ini member (the base's first) under prefix + key. The result is the first long
    // text that could not be stored, or success.
    FileResult WriteIni(IniWriter& w, const Text& prefix = Text()) const {
        FileResult result;
        if constexpr (kHasObjectBase) result = Base::WriteIni(w, prefix);
        auto keep = [&](FileResult r) {
            if (result && !r) result = std::move(r);
        };
        auto fields = Self().ZtFields();
        std::apply([&](const auto&... m) { (keep(zt_detail::WriteIniMember(w, prefix, m)), ...); }, fields);
        return result;
    }
    // Reads the ini members; a missing key keeps the member's value or gives it its default.
    void ReadIni(IniReader& r, const Text& prefix = Text(),
                 IniMissingKey missing = IniMissingKey::KeepCurrent) {
        if constexpr (kHasObjectBase) Base::ReadIni(r, prefix, missing);
        auto fields = Self().ZtFields();
        std::apply([&](auto&... m) { (zt_detail::ReadIniMember(r, prefix, m, missing), ...); }, fields);
    }
    void ZtApplyDefaults() {
        auto fields = Self().ZtFields();
        std::apply([](auto&... m) { (zt_detail::ApplyDefault(m), ...); }, fields);
    }

    Text Dump() const override { return ToText(GetClassInfo().name) + u"{" + DumpMembers() + u"}"; }
    Text DumpMembers() const {
        Text out;
        if constexpr (kHasObjectBase) out = static_cast<const Base&>(Self()).DumpMembers();
        const TextList names = zt_detail::SplitMemberNames(Derived::ZtFieldNames());
        size_t i = 0;
        const auto fields = Self().ZtFields();
        std::apply(
            [&](const auto&... m) {
                ((out += (out.empty() ? u"" : u", ") + MemberName(m, names, i) + u"=" +
                         zt_detail::DumpMember(zt_detail::ValueOf(m)),
                  ++i),
                 ...);
            },
            fields);
        return out;
    }

  protected:
    Derived& Self() { return static_cast<Derived&>(*this); }
    const Derived& Self() const { return static_cast<const Derived&>(*this); }

  private:
    // Reads one member; a number outside its range fails the stream, so the read changes nothing.
    template <class M>
    static void ReadCheckedIfOk(BinaryStream& s, M& m) {
        if (!s.Ok()) return;
        auto& v = zt_detail::ValueOf(m);
        zt_detail::ReadMember(s, v);
        if constexpr (std::is_integral_v<std::remove_cvref_t<decltype(v)>>)
            if (s.Ok() && !zt_detail::RangeOf(m).Holds(int64_t(v))) s.Fail(BinaryStream::kReadError);
    }
    template <class M>
    static Text MemberName(const M& m, const TextList& names, size_t i) {
        if constexpr (zt_detail::kIsIniMember<M> || zt_detail::kIsRangedMember<M>)
            return ToText(m.name);
        else
            return i < names.size() ? names[i] : Text();
    }
    template <class A, class B, size_t... I>
    static bool EqualTuples(const A& a, const B& b, std::index_sequence<I...>) {
        return (
            zt_detail::MemberEquals(zt_detail::ValueOf(std::get<I>(a)), zt_detail::ValueOf(std::get<I>(b))) &&
            ...);
    }
};

// The object model of window classes that own what cannot be copied (a run engine and its threads,
// a batch, tool windows): class info, identity equality and the class tests as every class has them,
// while new instance, clone, assign-from another object, reset to defaults and the stream form refuse:
// they answer nullptr or false (a stream is marked failed) and say so on standard error. Nothing in
// the program copies or streams such a window.
//
//     class rg_Window : public IdentityObject<rg_Window, Form> { … ZT_IDENTITY(rg_Package, rg_Window) };
#define ZT_IDENTITY(Package, Class)                       \
  public:                                                 \
    static constexpr const char* kPackageName = #Package; \
    static constexpr const char* kClassName = #Class;

namespace zt_detail {
// Writes "<class>: <operation> refused (...)" to standard error.
void ReportIdentityRefusal(const std::string& className, const char* operation);
}  // namespace zt_detail

template <class Derived, class Base>
class IdentityObject : public Base {
    static_assert(std::is_base_of_v<ObjectBase, Base>);

  public:
    static const ClassInfo& StaticClassInfo() {
        static const ClassInfo info{zt_detail::QualifiedClassName(Derived::kPackageName, Derived::kClassName),
                                    nullptr, &Base::StaticClassInfo()};
        return info;
    }
    const ClassInfo& GetClassInfo() const override { return StaticClassInfo(); }
    bool Equals(const ObjectBase& other) const override { return this == &other; }
    std::unique_ptr<ObjectBase> NewInstance() const override {
        zt_detail::ReportIdentityRefusal(StaticClassInfo().name, "new instance");
        return nullptr;
    }
    std::unique_ptr<ObjectBase> Clone() const override {
        zt_detail::ReportIdentityRefusal(StaticClassInfo().name, "clone");
        return nullptr;
    }
    // Only from itself, which changes nothing.
    bool AssignFrom(const ObjectBase& other) override {
        if (&other == this) return true;
        zt_detail::ReportIdentityRefusal(StaticClassInfo().name, "assign-from");
        return false;
    }
    void ResetToDefaults() override { zt_detail::ReportIdentityRefusal(StaticClassInfo().name, "reset"); }
    void Clear() override {}
    Text Dump() const override { return ToText(StaticClassInfo().name) + u"{}"; }
    bool ReadFrom(BinaryStream& s) override {
        zt_detail::ReportIdentityRefusal(StaticClassInfo().name, "stream read");
        if (s.Ok()) s.Fail(BinaryStream::kReadError);
        return false;
    }
    bool WriteTo(BinaryStream& s) const override {
        zt_detail::ReportIdentityRefusal(StaticClassInfo().name, "stream write");
        if (s.Ok()) s.Fail(BinaryStream::kWriteError);
        return false;
    }
};
