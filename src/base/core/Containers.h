// Containers and small value types shared by the whole program.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "base/core/Text.h"

using TextArray = TextList;
using IntArray = std::vector<int32_t>;
using LongArray = std::vector<int64_t>;
using DoubleArray = std::vector<double>;
using BoolArray = std::vector<bool>;

// std::u16string compares by unsigned code units, which is the order the program's files use.
using TextToIntMap = std::map<Text, int32_t>;
using IntToTextMap = std::map<int32_t, Text>;
using TextToTextMap = std::map<Text, Text>;
using TextSet = std::set<Text>;
using IntToIntHashMap = std::unordered_map<int32_t, int32_t>;
using TextHashSet = std::unordered_set<Text>;

struct Rect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    int32_t Width() const { return right - left; }
    int32_t Height() const { return bottom - top; }
    bool operator==(const Rect&) const = default;
};
struct Size {
    int32_t width = 0, height = 0;
    bool operator==(const Size&) const = default;
};
struct Point {
    int32_t x = 0, y = 0;
    bool operator==(const Point&) const = default;
};

// Optional in/out arguments: pass a pointer to a box, or nullptr for "absent".
struct IntBox {
    int32_t value = 0;
};
struct LongBox {
    int64_t value = 0;
};
struct BoolBox {
    bool value = false;
};
// A pointer-sized integer (an address or 0).
struct IntPtrBox {
    intptr_t value = 0;
};

// An array that owns its elements; copies are deep (every element is cloned).
// Objects (classes with a virtual Clone) are cloned as what they are; other types are copied.
template <class T>
class ObjectArray {
  public:
    ObjectArray() = default;
    ObjectArray(const ObjectArray& o) { *this = o; }
    ObjectArray(ObjectArray&&) noexcept = default;
    ObjectArray& operator=(ObjectArray&&) noexcept = default;
    ObjectArray& operator=(const ObjectArray& o) {
        if (this == &o) return *this;
        std::vector<std::unique_ptr<T>> items;
        items.reserve(o.items_.size());
        for (const auto& p : o.items_) items.push_back(CloneOne(*p));
        items_ = std::move(items);
        return *this;
    }

    int32_t Count() const { return int32_t(items_.size()); }
    bool Empty() const { return items_.empty(); }
    T& operator[](int32_t i) { return *items_[size_t(i)]; }
    const T& operator[](int32_t i) const { return *items_[size_t(i)]; }
    T* At(int32_t i) { return (i >= 0 && i < Count()) ? items_[size_t(i)].get() : nullptr; }
    const T* At(int32_t i) const { return (i >= 0 && i < Count()) ? items_[size_t(i)].get() : nullptr; }

    // Stores a clone of item; returns its index.
    int32_t Add(const T& item) {
        items_.push_back(CloneOne(item));
        return Count() - 1;
    }
    int32_t AddOwned(std::unique_ptr<T> item) {
        items_.push_back(std::move(item));
        return Count() - 1;
    }
    void Insert(int32_t index, const T& item) {
        index = std::max(0, std::min(index, Count()));
        items_.insert(items_.begin() + index, CloneOne(item));
    }
    void InsertOwned(int32_t index, std::unique_ptr<T> item) {
        index = std::max(0, std::min(index, Count()));
        items_.insert(items_.begin() + index, std::move(item));
    }
    void Remove(int32_t index) {
        if (index >= 0 && index < Count()) items_.erase(items_.begin() + index);
    }
    std::unique_ptr<T> Take(int32_t index) {
        auto p = std::move(items_[size_t(index)]);
        items_.erase(items_.begin() + index);
        return p;
    }
    void Clear() { items_.clear(); }
    void Swap(int32_t a, int32_t b) { std::swap(items_[size_t(a)], items_[size_t(b)]); }

    auto begin() { return items_.begin(); }
    auto end() { return items_.end(); }
    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }

  private:
    // Objects clone through their virtual Clone, so an element of a derived class stays one.
    static std::unique_ptr<T> CloneOne(const T& v) {
        if constexpr (requires { v.Clone(); })
            return std::unique_ptr<T>(static_cast<T*>(v.Clone().release()));  // Clone keeps v's class
        else
            return std::make_unique<T>(v);
    }
    std::vector<std::unique_ptr<T>> items_;
};
