// The object model: every class of the program offers class info, equality, new instance, clone,
// assign-from (refused for another class), reset to defaults, dump as text and stream read/write.
//
// A data class lists its members once:
//
//     class rg_Foo : public Object<rg_Foo> {
//     public:
//         int32_t count = 1;
//         Text name;
//         ZT_OBJECT(rg_Foo, count, name)
//     };
//
// and gets stream read/write in member order, value equality (when it declares
// `static constexpr bool kValueEquality = true;`, otherwise identity), and a dump. Copy, clone,
// assign-from and reset come from C++ value semantics: members are values, so copies are deep.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <tuple>
#include <type_traits>
#include <typeinfo>
#include <utility>

#include "base/core/BinaryStream.h"
#include "base/core/Containers.h"
#include "base/core/Text.h"

class ObjectBase;

// One static record per class; two records denote the same class when they are the same record
// or carry the same name.
struct ClassInfo {
    const char* name;
    std::unique_ptr<ObjectBase> (*factory)();
    bool SameAs(const ClassInfo& o) const { return this == &o || std::strcmp(name, o.name) == 0; }
};

class ObjectBase {
  public:
    static constexpr uint32_t kNullObject = 1;  // an absent optional argument or member
    static constexpr uint32_t kBeingDestroyed = 2;

    virtual ~ObjectBase() = default;

    virtual const ClassInfo& GetClassInfo() const = 0;
    virtual bool Equals(const ObjectBase& other) const { return this == &other; }
    virtual std::unique_ptr<ObjectBase> NewInstance() const = 0;
    virtual std::unique_ptr<ObjectBase> Clone() const = 0;
    // Copies other into this; false (and nothing changed) when other is of another class.
    virtual bool AssignFrom(const ObjectBase& other) = 0;
    virtual void Reset() = 0;
    virtual Text Dump() const = 0;
    // Both return false when the stream has an error afterwards.
    virtual bool ReadFrom(BinaryStream& s) = 0;
    virtual bool WriteTo(BinaryStream& s) const = 0;
    virtual void Clear() { Reset(); }

    bool IsInstanceOf(const ClassInfo& info) const { return GetClassInfo().SameAs(info); }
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
        int32_t n = s.ReadCount();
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

// Splits the stringified member list "a, b, c" into names.
TextList SplitMemberNames(const char* names);

}  // namespace zt_detail

// Lists a class's members once. The class name is its ClassInfo name.
#define ZT_OBJECT(Class, ...)                         \
  public:                                             \
    static constexpr const char* kClassName = #Class; \
    auto ZtFields() {                                 \
        return std::tie(__VA_ARGS__);                 \
    }                                                 \
    auto ZtFields() const {                           \
        return std::tie(__VA_ARGS__);                 \
    }                                                 \
    static constexpr const char* ZtFieldNames() {     \
        return "" #__VA_ARGS__;                       \
    }

// Implements the ObjectBase operations for Derived from its member list. Base is ObjectBase or
// another Object<…> class whose members come first in the stream.
template <class Derived, class Base = ObjectBase>
class Object : public Base {
  public:
    static constexpr bool kValueEquality = false;

    static const ClassInfo& StaticClassInfo() {
        static const ClassInfo info{
            Derived::kClassName, []() -> std::unique_ptr<ObjectBase> { return std::make_unique<Derived>(); }};
        return info;
    }
    const ClassInfo& GetClassInfo() const override { return StaticClassInfo(); }

    std::unique_ptr<ObjectBase> NewInstance() const override { return std::make_unique<Derived>(); }
    std::unique_ptr<ObjectBase> Clone() const override { return std::make_unique<Derived>(Self()); }
    std::unique_ptr<Derived> CloneAs() const { return std::make_unique<Derived>(Self()); }

    bool AssignFrom(const ObjectBase& other) override {
        if (!other.GetClassInfo().SameAs(GetClassInfo())) return false;
        const auto* p = dynamic_cast<const Derived*>(&other);
        if (!p) return false;
        if (p != this) Self() = *p;
        return true;
    }
    void Reset() override { Self() = Derived(); }

    bool Equals(const ObjectBase& other) const override {
        if (this == &other) return true;
        if (!Derived::kValueEquality) return false;
        if (!other.GetClassInfo().SameAs(GetClassInfo())) return false;
        const auto* p = dynamic_cast<const Derived*>(&other);
        return p && MembersEqual(*p);
    }
    bool MembersEqual(const Derived& o) const {
        if constexpr (!std::is_same_v<Base, ObjectBase>)
            if (!static_cast<const Base&>(Self()).MembersEqual(static_cast<const Base&>(o))) return false;
        return EqualTuples(Self().ZtFields(), o.ZtFields(),
                           std::make_index_sequence<std::tuple_size_v<decltype(Self().ZtFields())>>());
    }

    bool WriteTo(BinaryStream& s) const override {
        if constexpr (!std::is_same_v<Base, ObjectBase>) Base::WriteTo(s);
        std::apply([&](const auto&... m) { (zt_detail::WriteMember(s, m), ...); }, Self().ZtFields());
        return s.Ok();
    }
    bool ReadFrom(BinaryStream& s) override {
        if constexpr (!std::is_same_v<Base, ObjectBase>) Base::ReadFrom(s);
        std::apply([&](auto&... m) { (ReadIfOk(s, m), ...); }, Self().ZtFields());
        return s.Ok();
    }

    Text Dump() const override {
        Text out = ToText(Derived::kClassName) + u"{" + DumpMembers() + u"}";
        return out;
    }
    Text DumpMembers() const {
        Text out;
        if constexpr (!std::is_same_v<Base, ObjectBase>) out = static_cast<const Base&>(Self()).DumpMembers();
        TextList names = zt_detail::SplitMemberNames(Derived::ZtFieldNames());
        size_t i = 0;
        std::apply(
            [&](const auto&... m) {
                ((out += (out.empty() ? u"" : u", ") + (i < names.size() ? names[i] : Text()) + u"=" +
                         zt_detail::DumpMember(m),
                  ++i),
                 ...);
            },
            Self().ZtFields());
        return out;
    }

  protected:
    Derived& Self() { return static_cast<Derived&>(*this); }
    const Derived& Self() const { return static_cast<const Derived&>(*this); }

  private:
    template <class T>
    static void ReadIfOk(BinaryStream& s, T& m) {
        if (s.Ok()) zt_detail::ReadMember(s, m);
    }
    template <class A, class B, size_t... I>
    static bool EqualTuples(const A& a, const B& b, std::index_sequence<I...>) {
        return (zt_detail::MemberEquals(std::get<I>(a), std::get<I>(b)) && ...);
    }
};
