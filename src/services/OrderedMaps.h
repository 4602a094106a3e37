// Ordered maps with unique keys, visited in ascending key order (integers as signed numbers, texts
// by unsigned code units). Two maps of one class compare equal by null flag and tag alone; they have
// no stream form (reading or writing one reads or writes nothing); clearing through the object
// interface does nothing, while assign-from replaces every entry.
#pragma once

#include <cstdint>
#include <map>

#include "base/core/ObjectBase.h"

template <class Derived, class Key, class Value>
class OrderedMap : public Object<Derived> {
  public:
    static constexpr bool kValueEquality = true;

    // The key's value, inserting the map's new value (0, false or an empty text) first when absent.
    Value& GetOrInsert(const Key& key) { return entries_[key]; }
    bool Contains(const Key& key) const { return entries_.find(key) != entries_.end(); }
    void Erase(const Key& key) { entries_.erase(key); }
    void RemoveAll() { entries_.clear(); }
    int32_t Count() const { return int32_t(entries_.size()); }
    const std::map<Key, Value>& Entries() const { return entries_; }

    void Clear() override {}
    // "哈希表成员数: n" and a line per entry: "关键字: key; 对应值: value".
    Text Dump() const override {
        Text out = u"哈希表成员数: " + IntToText(Count()) + u"\r\n";
        for (const auto& [k, v] : entries_) out += u"关键字: " + Render(k) + u"; 对应值: " + Render(v) + u"\r\n";
        return out;
    }

  private:
    static Text Render(const Text& v) { return v; }
    static Text Render(bool v) { return v ? u"真" : u"假"; }
    static Text Render(int64_t v) { return IntToText(v); }
    static Text Render(int32_t v) { return IntToText(v); }
    std::map<Key, Value> entries_;
};

#define ZT_ORDERED_MAP(Name, Key, Value) \
    class Name : public OrderedMap<Name, Key, Value> {            \
        ZT_OBJECT(rg_VarnixMingLingJi_ChangYongJiChengLei, Name)                                         \
    };

ZT_ORDERED_MAP(rg_BianZhengShuDaoBianZhengShuHaXiBiao, int64_t, int64_t)
ZT_ORDERED_MAP(rg_BianZhengShuDaoWenBenXingHaXiBiao, int64_t, Text)
ZT_ORDERED_MAP(rg_ZhengShuDaoBianZhengShuHaXiBiao, int32_t, int64_t)
ZT_ORDERED_MAP(rg_ZhengShuDaoLuoJiXingHaXiBiao, int32_t, bool)
ZT_ORDERED_MAP(rg_ChangZhengShuDaoZhengShuHaXiBiao, int64_t, int32_t)
ZT_ORDERED_MAP(rg_WenBenDaoLuoJiXingHaXiBiao, Text, bool)

#undef ZT_ORDERED_MAP
