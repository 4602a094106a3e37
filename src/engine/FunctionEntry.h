// One entry of the function group: identity marks, name, group, enabled flag, function type and one
// settings object of every type (only the one of its own type is used). An entry with a reuse mark
// runs the settings and the type of the entry whose source mark equals it.
#pragma once

#include <cstdint>

#include "engine/FunctionSettings.h"

class rg_PaiBanGongNeng;
using EntryList = ObjectArray<rg_PaiBanGongNeng>;

// The fifteen function types in type order; the ids are the "索引" values of the ini layout.
constexpr int32_t kFunctionTypeCount = 15;
enum FunctionTypeId : int32_t {
    kReplaceType = 0,
    kWebPageType = 1,
    kKeywordInsertType = 2,
    kPositionInsertType = 3,
    kLineInsertType = 4,
    kParagraphType = 5,
    kConversionType = 6,
    kDeleteType = 7,
    kExtractType = 8,
    kDedupeSortType = 9,
    kLineBreakPunctType = 10,
    kWordListReplaceType = 11,
    kImageReplaceType = 12,
    kNoneType = 13,
    kBlankLineType = 14,
};
// The caption of the type's cell in the function type selector ("替换" … "空行"); empty outside 0-14.
const Text& FunctionTypeCaption(int32_t type);

// The cached reuse source of an entry. It points into the entry's own group, so a copy of the
// entry (a clone for a run, another engine's group) starts without it.
struct ReuseSourceCache {
    // Set by FindReuseSource, taken by ResolveReuseSource without a list. Not owned, never streamed.
    rg_PaiBanGongNeng* cachedReuseSource = nullptr;

    ReuseSourceCache() = default;
    ReuseSourceCache(const ReuseSourceCache&) {}
    ReuseSourceCache& operator=(const ReuseSourceCache&) {
        cachedReuseSource = nullptr;
        return *this;
    }
};

class rg_PaiBanGongNeng : public Object<rg_PaiBanGongNeng>, public ReuseSourceCache {
  public:
    int64_t sourceMark = 0;  // this entry's identity as a reuse source; 0 = none yet
    int64_t reuseMark = 0;   // 0: runs its own settings; else the source mark of the entry it runs
    Text name;       // empty: shown by a derived name
    Text groupName;  // empty: the default group "默认组"
    int32_t enabled = 0;
    int32_t functionType = 0;
    rg_TiHuanGongNeng replaceSettings;
    rg_WangYeGongNeng webPageSettings;
    rg_CiChaGongNeng keywordInsertSettings;
    rg_WeiChaGongNeng positionInsertSettings;
    rg_HangChaGongNeng lineInsertSettings;
    rg_DuanLaGongNeng paragraphSettings;
    rg_ZhuaiHuanGongNeng conversionSettings;
    rg_ShanChuGongNeng deleteSettings;
    rg_DiQuGongNeng extractSettings;
    rg_QuChongPaiXuGongNeng dedupeSortSettings;
    rg_HuanHangBiaoDianGongNeng lineBreakPunctSettings;
    rg_CiTiHuanGongNeng wordListReplaceSettings;
    rg_TuPianTiHuanGongNeng imageReplaceSettings;
    rg_MoGongNeng noneSettings;
    rg_KongHangGongNeng blankLineSettings;

    // The settings object of a type; nullptr outside 0-14.
    ObjectBase* SettingsOfType(int32_t type);
    const ObjectBase* SettingsOfType(int32_t type) const;
    // Calls f with the settings object of the type (its own class); false outside 0-14.
    template <class F>
    bool VisitSettings(int32_t type, F&& f);
    template <class F>
    bool VisitSettings(int32_t type, F&& f) const;

    // Copies every field of other but the cached source; this entry's flags and tag stay. No class
    // test.
    void AssignFields(const rg_PaiBanGongNeng& other) {
        const uint32_t ownFlags = flags;
        const int32_t ownTag = tag;
        *this = other;
        flags = ownFlags;
        tag = ownTag;
    }
    // Copies flags, tag and every field but the cached source.
    rg_PaiBanGongNeng& CopyFrom(const rg_PaiBanGongNeng& other) {
        *this = other;
        return *this;
    }

    // The operations below that take a group judge the entry against that function group (the
    // engine's entryList): each engine passes its own.
    // The name; else the display name of the reuse source; else the caption of the own type.
    Text GetDisplayName(EntryList& group);
    // The group name, or "默认组" when it is empty.
    Text GetGroupNameOrDefault() const;
    // 0 plain; 1 a source in use; 2 a reuse entry whose source exists; 3 one whose source is missing;
    // 4 a source nobody reuses.
    int32_t GetReuseState(EntryList& group);
    // Caches the first entry of the group whose source mark equals the reuse mark; false (cache
    // cleared) when there is none, and also for an entry without a reuse mark (cache untouched).
    int32_t FindReuseSource(EntryList& group);
    // Its index in the group; -2 without a reuse mark, -1 when missing.
    int32_t FindReuseSourceIndex(EntryList& group);
    // The entry whose settings and type run for this one: this entry without a reuse mark; the first
    // entry of the list whose source mark matches (this entry when none does). Without a list: the
    // cached source (taking it), else this entry. One step: the result is not resolved again.
    rg_PaiBanGongNeng& ResolveReuseSource(EntryList* list);
    // The reuse mark when set; else the source mark, made now when it is still 0.
    int64_t GetEffectiveSourceMark();

    ZT_OBJECT(, rg_PaiBanGongNeng, ZT_INI(sourceMark, u"源头标记值", int64_t(0)),
              ZT_INI(reuseMark, u"复用标记值", int64_t(0)), cachedReuseSource, ZT_INI(name, u"名称", u""),
              ZT_INI(groupName, u"分组名", u""), ZT_INI_AS(Bool, enabled, u"启用", 0),
              ZT_INI(functionType, u"索引", 0), replaceSettings, webPageSettings, keywordInsertSettings,
              positionInsertSettings, lineInsertSettings, paragraphSettings, conversionSettings, deleteSettings,
              extractSettings, dedupeSortSettings, lineBreakPunctSettings, wordListReplaceSettings,
              imageReplaceSettings, noneSettings, blankLineSettings)
};

// Moves the entry at from so that it ends at to (to < from) or just before the entry that was at
// to (to > from), by swaps of neighbours. Out-of-range indexes change nothing.
void MoveEntry(EntryList& list, int32_t from, int32_t to);
// Moves count entries from first, keeping their order, to start at to (to < first) or to end just
// before the entry that was at to (to > first + count); nothing for first <= to <= first + count.
void MoveEntryBlock(EntryList& list, int32_t first, int32_t count, int32_t to);
// Entries from `first` on were appended to a group that already held the entries before it: an
// appended source whose mark the earlier entries already use gets a fresh mark, and so do the
// appended reuse entries that name it, so that each keeps running its own copy and the earlier
// entries keep theirs.
void RenewAppendedSourceMarks(EntryList& list, int32_t first);

// A non-owning view of an entry list.
class rg_PaiBanGongNengCanKaoZu : public Object<rg_PaiBanGongNengCanKaoZu> {
  public:
    static constexpr bool kValueEquality = true;
    EntryList* list = nullptr;
    // Equal when both view the same list and their null flags and tags agree.
    bool Equals(const ObjectBase& other) const override {
        const auto* o = dynamic_cast<const rg_PaiBanGongNengCanKaoZu*>(&other);
        return o && Object::Equals(other) && o->list == list;
    }
    ZT_OBJECT(, rg_PaiBanGongNengCanKaoZu, list)
};

template <class F>
bool rg_PaiBanGongNeng::VisitSettings(int32_t type, F&& f) {
    switch (type) {
        case 0: f(replaceSettings); return true;
        case 1: f(webPageSettings); return true;
        case 2: f(keywordInsertSettings); return true;
        case 3: f(positionInsertSettings); return true;
        case 4: f(lineInsertSettings); return true;
        case 5: f(paragraphSettings); return true;
        case 6: f(conversionSettings); return true;
        case 7: f(deleteSettings); return true;
        case 8: f(extractSettings); return true;
        case 9: f(dedupeSortSettings); return true;
        case 10: f(lineBreakPunctSettings); return true;
        case 11: f(wordListReplaceSettings); return true;
        case 12: f(imageReplaceSettings); return true;
        case 13: f(noneSettings); return true;
        case 14: f(blankLineSettings); return true;
        default: return false;
    }
}

template <class F>
bool rg_PaiBanGongNeng::VisitSettings(int32_t type, F&& f) const {
    return const_cast<rg_PaiBanGongNeng*>(this)->VisitSettings(
        type, [&](const auto& settings) { f(settings); });
}

// Compiled once, in FunctionEntry.cpp (see FunctionSettings.h).
extern template class Object<rg_PaiBanGongNeng>;
