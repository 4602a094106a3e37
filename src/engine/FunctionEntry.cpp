/*
 * Links function entries through numeric marks: a reuse entry stores the source mark of another
 * entry, and lookups scan the group for the first entry carrying it. FindReuseSource leaves its
 * hit in the entry's cache, and ResolveReuseSource without a list consumes it, so the two must be
 * called as a pair, in that order. New marks come from one process-wide counter. The list
 * functions at the end move entries and keep marks distinct after an append.
 */
#include "engine/FunctionEntry.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <vector>

#include "engine/GlobalTables.h"

namespace {

// With duplicate marks the earliest entry wins. Callers rule out mark 0 first, since it would
// match any entry that has no source mark yet.
rg_PaiBanGongNeng* FirstWithSourceMark(EntryList& list, int64_t mark) {
    for (auto& entry : list)
        if (entry->sourceMark == mark) return entry.get();
    return nullptr;
}

// Milliseconds since 1970 (UTC), but always above the last mark made, so two entries never get
// the same mark within one process, even when the clock steps back.
int64_t NewSourceMark() {
    static std::atomic<int64_t> last{0};
    const int64_t now = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
    int64_t prev = last.load();
    int64_t mark;
    // A failed exchange reloads prev with the current last mark, so the next pass computes from
    // that value. With last at 1000 and a clock reading of 990, the mark is 1001.
    do {
        mark = std::max(now, prev + 1);
    } while (!last.compare_exchange_weak(prev, mark));
    return mark;
}

}  // namespace

const Text& FunctionTypeCaption(int32_t type) {
    static const Text captions[kFunctionTypeCount + 1] = {
        u"替换", u"网页", u"词插", u"位插", u"行插", u"段落", u"转换", u"删除",
        u"提取", u"去重排序", u"换行标点", u"词替换", u"图片替换", u"无", u"空行", u""};
    // Out-of-range types, negative ones included, map to the extra empty text at index 15, so the
    // returned reference stays valid.
    return captions[type >= 0 && type < kFunctionTypeCount ? type : kFunctionTypeCount];
}

ObjectBase* rg_PaiBanGongNeng::SettingsOfType(int32_t type) {
    ObjectBase* found = nullptr;
    VisitSettings(type, [&](ObjectBase& settings) { found = &settings; });
    return found;
}

const ObjectBase* rg_PaiBanGongNeng::SettingsOfType(int32_t type) const {
    return const_cast<rg_PaiBanGongNeng*>(this)->SettingsOfType(type);
}

Text rg_PaiBanGongNeng::GetDisplayName(EntryList& group) {
    // Follows the reuse chain; a chain that comes back to an entry already passed (possible only in a
    // hand-made file) ends there, and this entry shows its own type.
    std::vector<const rg_PaiBanGongNeng*> passed;
    rg_PaiBanGongNeng* entry = this;
    for (;;) {
        if (!entry->name.empty()) return entry->name;
        if (std::find(passed.begin(), passed.end(), entry) != passed.end()) return FunctionTypeCaption(functionType);
        passed.push_back(entry);
        if (!entry->FindReuseSource(group)) return FunctionTypeCaption(entry->functionType);
        // Takes the cache that FindReuseSource has just filled, so the walk leaves no cached
        // pointer behind on the entries it passes.
        entry = &entry->ResolveReuseSource(nullptr);
    }
}

Text rg_PaiBanGongNeng::GetGroupNameOrDefault() const {
    return groupName.empty() ? DefaultGroupName() : groupName;
}

// For a reuse entry this also fills or clears the cached source, through FindReuseSource.
int32_t rg_PaiBanGongNeng::GetReuseState(EntryList& group) {
    if (reuseMark != 0) return FindReuseSource(group) ? 2 : 3;
    if (sourceMark == 0) return 0;
    for (auto& entry : group)
        if (entry->reuseMark == sourceMark) return 1;
    return 4;
}

int32_t rg_PaiBanGongNeng::FindReuseSource(EntryList& group) {
    if (reuseMark == 0) return 0;
    cachedReuseSource = FirstWithSourceMark(group, reuseMark);
    return cachedReuseSource != nullptr;
}

int32_t rg_PaiBanGongNeng::FindReuseSourceIndex(EntryList& group) {
    if (reuseMark == 0) return -2;
    cachedReuseSource = nullptr;
    for (int32_t i = 0; i < group.Count(); ++i)
        if (group[i].sourceMark == reuseMark) return i;
    return -1;
}

// The cache is emptied as it is read, so a second call without a list returns this entry unless
// FindReuseSource ran again. A call with a list leaves the cache alone.
rg_PaiBanGongNeng& rg_PaiBanGongNeng::ResolveReuseSource(EntryList* list) {
    if (reuseMark == 0) return *this;
    if (list) {
        rg_PaiBanGongNeng* found = FirstWithSourceMark(*list, reuseMark);
        return found ? *found : *this;
    }
    rg_PaiBanGongNeng* cached = cachedReuseSource;
    cachedReuseSource = nullptr;
    return cached ? *cached : *this;
}

// May modify the entry: a plain entry becomes a source here. A reuse entry hands on the mark it
// follows, so an entry given this result points straight at that source.
int64_t rg_PaiBanGongNeng::GetEffectiveSourceMark() {
    if (reuseMark != 0) return reuseMark;
    if (sourceMark == 0) sourceMark = NewSourceMark();
    return sourceMark;
}

void RenewAppendedSourceMarks(EntryList& list, int32_t first) {
    const int32_t n = list.Count();
    first = std::clamp(first, 0, n);
    std::vector<int64_t> taken;  // every mark in use: none may be given out again
    for (int32_t i = 0; i < n; ++i)
        for (int64_t mark : {list[i].sourceMark, list[i].reuseMark})
            if (mark != 0) taken.push_back(mark);
    std::sort(taken.begin(), taken.end());
    const auto isTaken = [&](int64_t mark) { return std::binary_search(taken.begin(), taken.end(), mark); };
    // Reuse marks of the earlier entries count too: otherwise an appended source could be picked
    // up by an earlier reuse entry whose own source is missing.
    std::vector<int64_t> earlier;
    for (int32_t i = 0; i < first; ++i)
        for (int64_t mark : {list[i].sourceMark, list[i].reuseMark})
            if (mark != 0) earlier.push_back(mark);
    std::sort(earlier.begin(), earlier.end());

    std::map<int64_t, int64_t> renewed;
    for (int32_t i = first; i < n; ++i) {
        const int64_t mark = list[i].sourceMark;
        if (mark == 0 || renewed.count(mark) || !std::binary_search(earlier.begin(), earlier.end(), mark)) continue;
        // NewSourceMark knows only the marks made in this process, so a loaded mark may equal or
        // exceed the clock; hence the check against the list.
        int64_t fresh = NewSourceMark();
        while (isTaken(fresh)) fresh = NewSourceMark();
        renewed[mark] = fresh;
    }
    if (renewed.empty()) return;
    // Marks change only after the whole map is built, so a reuse entry standing before its source
    // is redirected too. If 100 is used earlier and renewed as 205, appended sources and reuse
    // entries with 100 both get 205.
    for (int32_t i = first; i < n; ++i) {
        rg_PaiBanGongNeng& entry = list[i];
        if (auto it = renewed.find(entry.sourceMark); entry.sourceMark != 0 && it != renewed.end())
            entry.sourceMark = it->second;
        if (auto it = renewed.find(entry.reuseMark); entry.reuseMark != 0 && it != renewed.end())
            entry.reuseMark = it->second;
    }
}

// In A B C D, moving 3 to 1 gives A D B C, and moving 0 to 2 gives B A C D. A target equal to the
// count moves the entry to the end.
void MoveEntry(EntryList& list, int32_t from, int32_t to) {
    const int32_t n = list.Count();
    if (from < 0 || from >= n || to < 0 || to > n || from == to) return;
    const auto at = [&](int32_t i) { return list.begin() + i; };
    if (to < from)
        std::rotate(at(to), at(from), at(from + 1));
    else
        std::rotate(at(from), at(from + 1), at(to));
}

void MoveEntryBlock(EntryList& list, int32_t first, int32_t count, int32_t to) {
    const int32_t n = list.Count();
    // Comparing count with n - first avoids overflowing first + count, and also rejects a first
    // beyond the end.
    if (count <= 0 || first < 0 || count > n - first || to < 0 || to > n) return;
    const auto at = [&](int32_t i) { return list.begin() + i; };
    if (to < first)
        std::rotate(at(to), at(first), at(first + count));
    else if (to > first + count)
        std::rotate(at(first), at(first + count), at(to));
}

// The one compiled copy of the entry's object model (declared extern in the header).
template class Object<rg_PaiBanGongNeng>;
