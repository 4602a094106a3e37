#include "text/HtmlParser.h"

#include <algorithm>
#include <map>
#include <optional>
#include <string_view>
#include <unordered_map>

#include "base/core/MessagePump.h"
#include "base/core/Random.h"
#include "base/core/Utf16Bytes.h"
#include "text/ArticleLimit.h"
#include "text/HtmlElementDeleter.h"
#include "text/TextHelpers.h"

void StreamWrite(BinaryStream& s, const NestCounter& v) {
    s.WriteInt32(v[0]);
    s.WriteInt32(v[1]);
}

void StreamRead(BinaryStream& s, NestCounter& v) {
    v[0] = s.ReadInt32();
    v[1] = s.ReadInt32();
}

namespace {

// Where one tag name's start tags ("<" + name, not followed by more of a name) and end tags
// ("</" + name + ">") stand in the lower-cased page.
struct TagPositions {
    std::vector<int32_t> starts, ends;

    struct End {
        bool closed = false;
        int32_t at = -1;  // the closing end tag, or the last end tag looked at
        int32_t startCount = 0, endCount = 0;
    };

    // The end tag that closes an element whose opening tag ends at s (its ">"): the first end tag after
    // s before which as many start tags as end tags of the name follow s. An end tag inside the opening
    // tag (in an attribute value) never closes it. Each end tag carries the key (start tags before it)
    // - (end tags before it); the closing one is the first end tag after s whose key equals that
    // difference taken at s, so nesting is matched by lookups, not by counting again per element.
    End FindEnd(int32_t s) {
        End r;
        const size_t first = size_t(std::upper_bound(ends.begin(), ends.end(), s) - ends.begin());
        if (first == ends.size()) return r;
        if (!keyed_) {
            size_t p = 0;
            for (size_t j = 0; j < ends.size(); ++j) {
                while (p < starts.size() && starts[p] < ends[j]) ++p;
                endsByKey_[int64_t(p) - int64_t(j)].push_back(int32_t(j));
            }
            keyed_ = true;
        }
        const int64_t startsUpToS = std::upper_bound(starts.begin(), starts.end(), s) - starts.begin();
        size_t j = ends.size() - 1;
        auto it = endsByKey_.find(startsUpToS - int64_t(first));
        if (it != endsByKey_.end()) {
            auto k = std::lower_bound(it->second.begin(), it->second.end(), int32_t(first));
            if (k != it->second.end()) {
                j = size_t(*k);
                r.closed = true;
            }
        }
        r.at = ends[j];
        r.startCount = int32_t(std::lower_bound(starts.begin(), starts.end(), r.at) - starts.begin() - startsUpToS);
        r.endCount = int32_t(j - first);
        return r;
    }

  private:
    bool keyed_ = false;
    std::unordered_map<int64_t, std::vector<int32_t>> endsByKey_;
};

// What a search knows about the lower-cased page: where "<" stands, the next ">", and the start and
// end tags of the names it looked for.
class PageScan {
  public:
    explicit PageScan(const Text& lower) : s_(lower) {
        for (size_t i = s_.find(u'<'); i != Text::npos; i = s_.find(u'<', i + 1)) lt_.push_back(int32_t(i));
    }

    // The first ">" at or after from; -1 when there is none. Searches move forward, so the last
    // answer is reused while it still holds.
    int32_t NextGt(int32_t from) {
        if (gtFrom_ >= 0 && from >= gtFrom_ && (gtAt_ < 0 || from <= gtAt_)) return gtAt_;
        const size_t at = s_.find(u'>', size_t(from));
        gtFrom_ = from;
        gtAt_ = at == Text::npos ? -1 : int32_t(at);
        return gtAt_;
    }

    // Start and end tags of any name, by a pass over every "<".
    TagPositions& ForTag(const Text& name) {
        auto [it, added] = names_.try_emplace(name);
        if (!added) return it->second;
        const Text end = u"</" + name + u">";
        const TextView page(s_);
        for (int32_t i : lt_) {
            if (IsStart(i, name)) it->second.starts.push_back(i);
            if (page.substr(size_t(i), end.size()) == end) it->second.ends.push_back(i);
        }
        return it->second;
    }

    // The same for a name taken from an opening tag (no blank, "/" or ">" in it), through indexes
    // built once, so that a page of many different names costs no pass per name.
    TagPositions& ForElementName(const Text& name) {
        auto [it, added] = names_.try_emplace(name);
        if (!added) return it->second;
        if (!indexed_) BuildIndexes();
        TagPositions& tags = it->second;
        if (auto e = endTags_.find(TextView(name)); e != endTags_.end()) tags.ends = e->second;
        if (tags.ends.empty()) return tags;  // without end tags no element of this name closes
        if (name.empty()) {
            tags.starts = lt_;
            return tags;
        }
        size_t word = 0;
        while (word < name.size() && ContinuesTagName(name[word])) ++word;
        auto w = words_.find(TextView(name).substr(0, word));
        if (w == words_.end()) return tags;
        for (int32_t i : w->second)
            if (word == name.size() || IsStart(i, name)) tags.starts.push_back(i);
        return tags;
    }

  private:
    bool IsStart(int32_t lt, const Text& name) const {
        if (name.empty()) return true;  // "<" alone needs no boundary
        const size_t from = size_t(lt) + 1;
        if (TextView(s_).substr(from, name.size()) != name) return false;
        const size_t after = from + name.size();
        return after >= s_.size() || !ContinuesTagName(s_[after]);
    }

    void BuildIndexes() {
        indexed_ = true;
        const TextView page(s_);
        for (int32_t i : lt_) {
            const size_t from = size_t(i) + 1;
            if (from < page.size() && page[from] == u'/') {
                // "</" name ">": a name holds no blank and no "/".
                size_t j = from + 1;
                while (j < page.size() && page[j] != u'>' && page[j] != u'/' && !IsTagBlank(page[j])) ++j;
                if (j < page.size() && page[j] == u'>') endTags_[page.substr(from + 1, j - from - 1)].push_back(i);
                continue;
            }
            // The run of name units after "<": any start tag found here begins with exactly this run.
            size_t j = from;
            while (j < page.size() && ContinuesTagName(page[j])) ++j;
            words_[page.substr(from, j - from)].push_back(i);
        }
    }

    const Text& s_;
    std::vector<int32_t> lt_;
    int32_t gtFrom_ = -1, gtAt_ = -1;
    std::unordered_map<Text, TagPositions> names_;
    bool indexed_ = false;
    std::unordered_map<TextView, std::vector<int32_t>> words_, endTags_;
};

// A tag path read into its tag name and its conditions or keywords.
struct TagPath {
    Text tag;
    bool keywordForm = false;
    Text keywords;
    KeyValueList conditions;

    TagPath(const Text& path, int32_t kind) {
        if (kind == 4) {
            keywordForm = true;
            const size_t bar = path.find(u'|');
            tag = (bar == Text::npos || bar == 0) ? path : path.substr(0, bar);
            if (bar != Text::npos) keywords = path.substr(bar + 1);
        } else if (path.find(u'<') != Text::npos) {
            tag = path;
            ReduceTagToName(tag, 0);
            rg_VarnixWeiZhiLei unused;
            ParseTagAttributes(path, conditions, {}, unused);
        } else {
            const TextList pieces = TextSplit(AsciiLowerText(path), u",", true, false);
            tag = pieces.empty() ? Text() : pieces[0];
            for (size_t i = 1; i < pieces.size(); ++i) {
                const TextList term = TextSplit(pieces[i], u"=", true, false);
                if (term.empty()) continue;
                ParseAttributeList(term[0], term.size() > 1 ? term[1] : Text(), conditions);
            }
        }
        // The page is searched lower-cased, so the name is too.
        tag = AsciiLowerText(tag);
    }

    bool Matches(TextView openingTag, int32_t kind, bool all) const {
        if (keywordForm) return MatchKeywordList(openingTag, keywords, all ? 1 : 0);
        if (conditions.Empty()) return true;
        KeyValueList pairs;
        rg_VarnixWeiZhiLei unused;
        ParseTagAttributes(Text(openingTag), pairs, {}, unused);
        if (kind < 0 || kind > 3) kind = 0;
        const bool nameContains = kind == 1 || kind == 2;
        const bool valueContains = kind == 1 || kind == 3;
        auto passes = [](const Text& have, const Text& want, bool contains) {
            return want.empty() || (contains ? have.find(want) != Text::npos : have == want);
        };
        for (const auto& c : conditions) {
            bool holds = false;
            for (const auto& p : pairs) {
                if (passes(p->Key, c->Key, nameContains) && passes(p->Value, c->Value, valueContains)) {
                    holds = true;
                    break;
                }
            }
            if (holds != all) return holds;
        }
        return all;
    }
};

// The opening tag of an element text without its brackets: from after the first "<" to the next ">";
// empty when there is no such pair.
TextView OpeningTagInside(TextView element) {
    const size_t lt = element.find(u'<');
    if (lt == TextView::npos) return {};
    const size_t gt = element.find(u'>', lt + 1);
    return gt == TextView::npos ? TextView() : element.substr(lt + 1, gt - lt - 1);
}

}  // namespace

int32_t rg_VarnixWangYeJieXiLei::NextStart(const Text& pattern, int32_t fromUnit) {
    const size_t n = searchText_.size();
    size_t from = size_t(std::max(0, fromUnit));
    for (;;) {
        ProcessPendingMessages();
        if (from > n) return -1;
        const size_t at = searchText_.find(pattern, from);
        if (at == Text::npos) return -1;
        const size_t after = at + pattern.size();
        if (pattern.size() == 1 || after >= n || !ContinuesTagName(searchText_[after])) return int32_t(at);
        from = at + 1;  // part of a longer name
    }
}

void rg_VarnixWangYeJieXiLei::FindBytesPumping(const ByteBuffer& pattern, int32_t patternLength,
                                               IntBox* position) {
    if (!position) return;
    const size_t bytes = std::min(pattern.size(), size_t(std::max(0, patternLength)));
    const Text units = Utf16LeBytesToText(std::string_view(pattern).substr(0, bytes));
    // Searching starts after the byte in the box, at the next whole code unit.
    const int32_t at = units.empty() ? -1 : NextStart(units, (std::max(-1, position->value) + 2) / 2);
    position->value = at < 0 ? -1 : at * 2;
}

Text rg_VarnixWangYeJieXiLei::FindHtmlElementByPath(const Text& page, const Text& path, int32_t matchKind,
                                                    int32_t allMode, int32_t index, int32_t inner,
                                                    int32_t append) {
    const bool collecting = index == -1;
    if (collecting && !append) Elements.Clear();
    searchText_ = AsciiLowerText(page);
    PageByteCount = int32_t(page.size() * 2);

    const TagPath tagPath(path, matchKind);
    const Text& tag = tagPath.tag;
    const Text startText = u"<" + tag;
    StartPattern = TextToUtf16LeBytes(startText);
    StartPatternLength = int32_t(StartPattern.size());
    CloseBracketPattern = TextToUtf16LeBytes(u">");
    if (!tag.empty()) {
        EndPattern = TextToUtf16LeBytes(u"</" + tag + u">");
        EndPatternLength = int32_t(EndPattern.size());
    }

    PageScan scan(searchText_);
    Text found;
    int32_t matches = 0;
    for (int32_t box = -1;;) {
        const int32_t s = NextStart(startText, box + 1);
        if (s < 0) break;
        const int32_t gt = scan.NextGt(s + 1);
        if (gt < 0) break;
        box = s;
        const int32_t tagLength = gt - s + 1;
        const TextView opening = TextView(page).substr(size_t(s), size_t(tagLength));
        if (tag.empty() && TextStartsWith(opening, u"</")) continue;
        if (!tagPath.Matches(opening, matchKind, allMode != 0)) continue;
        if (!collecting && ++matches != index + 1) continue;

        const Text name = tag.empty() ? AsciiLowerText(GetTagName(Text(opening))) : tag;
        if (tag.empty()) {
            EndPattern = TextToUtf16LeBytes(u"</" + name + u">");
            EndPatternLength = int32_t(EndPattern.size());
            NestPattern = TextToUtf16LeBytes(u"<" + name);
        } else {
            NestPattern = StartPattern;
        }
        NestPatternLength = int32_t(NestPattern.size());

        const int32_t openingEnd = s + tagLength;
        int32_t end = openingEnd;
        bool closed = false;
        if (!TextEndsWith(opening, u"/>")) {
            const TagPositions::End e =
                (tag.empty() ? scan.ForElementName(name) : scan.ForTag(tag)).FindEnd(gt);
            NestCounts[0] = e.startCount;
            NestCounts[1] = e.endCount;
            if (e.closed) {
                closed = true;
                end = e.at + EndPatternLength / 2;
            }
        }
        int32_t from = s, to = end;
        if (inner) {
            from = openingEnd;
            to = closed ? end - EndPatternLength / 2 : openingEnd;
            box = openingEnd - 1;  // go on with what follows the opening tag
        }
        if (collecting) {
            rg_VarnixWeiZhiLei record;
            record.P9 = NestCounts[0];
            record.P10 = from * 2;
            record.P11 = to * 2;
            Elements.Add(record);
            continue;
        }
        found = page.substr(size_t(from), size_t(to - from));
        LastElementText = found;
        break;
    }
    searchText_.clear();
    searchText_.shrink_to_fit();
    // Made once the lower-cased copy is gone, so that a large page is not held three times.
    if (collecting) PageBytes = TextToUtf16LeBytes(page);
    return collecting ? IntToText(Elements.Count()) : found;
}

int32_t rg_VarnixWangYeJieXiLei::FindElements(const Text& page, const Text& paths, int32_t matchKind,
                                              int32_t allMode, int32_t inner) {
    TextList list = TextSplit(paths, u"|", true, true);
    if (list.empty()) list.emplace_back();
    for (size_t i = 0; i < list.size(); ++i)
        FindHtmlElementByPath(page, list[i], matchKind, allMode, -1, inner, i > 0 ? 1 : 0);
    SortPositionsByStart(Elements);
    return Elements.Count();
}

Text rg_VarnixWangYeJieXiLei::GetElementText(int32_t index) const {
    const rg_VarnixWeiZhiLei* r = Elements.At(index);
    if (!r || r->P10 < 0 || r->P11 <= r->P10 || size_t(r->P11) > PageBytes.size()) return {};
    return Utf16LeBytesToText(std::string_view(PageBytes).substr(size_t(r->P10), size_t(r->P11 - r->P10)));
}

void rg_VarnixWangYeJieXiLei::ProcessHtmlElements(Text& page, const Text& paths, int32_t matchKind,
                                                  int32_t allMode, int32_t inner, int32_t deleteMode,
                                                  int32_t everyElement, int32_t index,
                                                  const Text& exclusionWords, int32_t probability) {
    if (probability < 1 || probability > 100) probability = 100;
    auto excluded = [&](TextView element) {
        return !exclusionWords.empty() && MatchKeywordList(OpeningTagInside(element), exclusionWords);
    };
    Text collected;
    auto act = [&](TextView element) {
        if (deleteMode) {
            if (element.empty()) return;
            const size_t at = page.find(element);
            if (at != Text::npos) page.erase(at, element.size());
        } else {
            if (!collected.empty()) collected += u"\r\n";
            collected += element;
            // Nested elements are each taken whole: what is extracted can outgrow the page many times.
            CheckGrownLength(collected.size());
        }
    };

    for (const Text& path : TextSplit(paths, u"|", true, true)) {
        if (!everyElement) {
            int32_t at = index;
            if (at < 0) at += TextToInt(FindHtmlElementByPath(page, path, matchKind, allMode, -1, inner, 0));
            const Text element =
                at >= 0 ? FindHtmlElementByPath(page, path, matchKind, allMode, at, inner, 0) : Text();
            if (!excluded(element)) act(element);
            continue;
        }
        FindElements(page, path, matchKind, allMode, inner);
        const Text found = page;  // the records point into the page as it was searched
        // Whole elements are deleted without searching the page for each one; contents, which may
        // occur anywhere, by searching it.
        std::optional<ElementTextDeleter> deleter;
        if (deleteMode && !inner) deleter.emplace(found, TagPath(path, matchKind).tag, Elements);
        if (deleteMode) SortPositionsByLength(Elements);
        for (int32_t i = 0; i < Elements.Count(); ++i) {
            if (probability < 100) {
                const int64_t r1 = Random15(), r2 = Random15();
                if ((r1 * 65536 + r2) % 100 >= probability) continue;
            }
            const rg_VarnixWeiZhiLei& r = Elements[i];
            const TextView element = TextView(found).substr(size_t(r.P10 / 2), size_t((r.P11 - r.P10) / 2));
            if (excluded(element)) continue;
            if (deleter)
                deleter->Delete(r.P10);
            else
                act(element);
        }
        if (deleter) page = deleter->Result();
    }
    if (!deleteMode) page = collected;
}

void SortPositionsByStart(PositionList& records) {
    std::stable_sort(records.begin(), records.end(), [](const auto& a, const auto& b) { return a->P10 < b->P10; });
}

void SortPositionsByLength(PositionList& records) {
    std::stable_sort(records.begin(), records.end(), [](const auto& a, const auto& b) {
        return int64_t(a->P11) - a->P10 < int64_t(b->P11) - b->P10;
    });
}
