// The rests of overlong lines and how they follow the editor's changes and history (see LineRests.h).
#include "views/core/LineRests.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "base/core/Charset.h"

// Each byte that isn't a continuation byte (10xxxxxx) counts one, and a lead byte from 0xF0 up
// counts one more for the surrogate pair. "é" (C3 A9) gives 1, and a four-byte character gives 1 +
// 1 = 2.
int64_t Utf16UnitsOfUtf8(std::string_view utf8) {
    int64_t units = 0;
    for (const char c : utf8) units += int64_t((uint8_t(c) & 0xC0) != 0x80) + int64_t(uint8_t(c) >= 0xF0);
    return units;
}

bool HoldsRestMark(std::string_view bytes) {
    // The empty test comes first because an empty view may have a null data pointer, which memchr
    // must not be given even for zero bytes.
    return !bytes.empty() && std::memchr(bytes.data(), uint8_t(kRestMark), bytes.size()) != nullptr;
}

size_t HeldUtf8Length(TextView text, size_t utf8Length) {
    // The 4 covers up to three continuation bytes that finish the last shown character, plus the
    // mark. The result is therefore an upper bound: a line of 100000 ASCII bytes counts as 65540,
    // while the splitter leaves 65537.
    const size_t kept = size_t(kShownLineBytes) + 4;
    for (size_t start = 0; start < text.size();) {
        size_t end = TextFindEitherUnit(text, start, u'\r', u'\n');
        if (end == TextView::npos) end = text.size();
        // A line of fewer units than a third of the shown part is shown whole.
        if ((end - start) * 3 > kept) {
            const size_t line = Utf8Length(text.substr(start, end - start));
            if (line > kept) utf8Length -= line - kept;
        }
        start = end + 1;
    }
    return utf8Length;
}

// ---- LineRestSplitter ------------------------------------------------------------------------------

void LineRestSplitter::Split(std::string& slice) {
    // The slice is compacted in place, and write never passes read. hiding_, lineBytes_ and rest_
    // outlive the call, so a line may run over several slices.
    const size_t n = slice.size();
    size_t read = 0, write = 0, markAt = std::string::npos;
    const auto find = [&](char c) {
        const void* p = std::memchr(slice.data() + read, c, n - read);
        return p ? size_t(static_cast<const char*>(p) - slice.data()) : n;
    };
    // The next CR and LF, each searched again only once passed.
    size_t nextCr = find('\r'), nextLf = find('\n');
    while (read < n) {
        if (nextCr < read) nextCr = find('\r');
        if (nextLf < read) nextLf = find('\n');
        const size_t lineEnd = std::min(nextCr, nextLf);
        // With 65530 bytes already shown and 100 to come, the cut falls 6 bytes on, then moves
        // past continuation bytes so that no character is split. A line that fits exactly gets no
        // mark unless more of it comes in a later slice.
        if (!hiding_) {
            // The shown part ends at the first character that starts kShownLineBytes into the line.
            size_t cut = read + size_t(std::min<int64_t>(std::max<int64_t>(kShownLineBytes - lineBytes_, 0),
                                                         int64_t(lineEnd - read)));
            while (cut < lineEnd && (uint8_t(slice[cut]) & 0xC0) == 0x80) ++cut;
            if (write < read) std::memmove(slice.data() + write, slice.data() + read, cut - read);
            write += cut - read;
            written_ += intptr_t(cut - read);
            lineBytes_ += int64_t(cut - read);
            read = cut;
            if (read < lineEnd) {
                // This stays set when the slice ends inside the line, so the next slice's bytes
                // join the same rest without a second mark.
                hiding_ = true;
                rest_ = LineRest();
                rest_.at = written_++;
                markAt = write++;
            }
        }
        if (hiding_ && read < lineEnd) {
            const std::string_view part(slice.data() + read, lineEnd - read);
            rest_.bytes += part;
            rest_.units += Utf16UnitsOfUtf8(part);
            read = lineEnd;
        }
        // The mark goes in once the bytes it may overwrite are aside.
        if (markAt != std::string::npos) slice[markAt] = kRestMark;
        markAt = std::string::npos;
        // CR and LF each end a line, so CRLF just encloses an empty one. Both bytes stay in the
        // document.
        if (read < n) {  // a line break
            if (hiding_) rests.push_back(std::move(rest_));
            hiding_ = false;
            lineBytes_ = 0;
            slice[write++] = slice[read++];
            ++written_;
        }
    }
    slice.resize(write);
}

// Needed for a last line without a break, whose rest Split has not yet handed over. A second call
// adds nothing.
void LineRestSplitter::Finish() {
    if (hiding_) rests.push_back(std::move(rest_));
    hiding_ = false;
}

// ---- LineRests -------------------------------------------------------------------------------------

namespace {

// The test for the binary searches below, which rely on live_ being sorted by position.
bool AtLeast(const LineRest& r, intptr_t at) {
    return r.at >= at;
}

// Whether `text` holds marks exactly where the group's rests stand, and no others.
bool MarksMatch(std::string_view text, const std::vector<LineRest>& rests) {
    size_t marks = 0;
    for (const char c : text) marks += c == kRestMark;
    if (marks != rests.size()) return false;
    return std::all_of(rests.begin(), rests.end(), [&](const LineRest& r) {
        return r.at >= 0 && size_t(r.at) < text.size() && text[size_t(r.at)] == kRestMark;
    });
}

}  // namespace

LineRests::Extra LineRests::ExtraIn(intptr_t from, intptr_t to) const {
    Extra extra;
    const auto first = std::partition_point(live_.begin(), live_.end(), [&](const LineRest& r) { return !AtLeast(r, from); });
    for (auto it = first; it != live_.end() && it->at < to; ++it) {
        // The document already counts the mark as one byte and one unit, hence the subtractions: a
        // rest of 10 bytes and 5 units adds 9 and 4.
        extra.bytes += int64_t(it->bytes.size()) - 1;
        extra.units += it->units - 1;
        ++extra.rests;
    }
    return extra;
}

// A mark at `at` itself doesn't count here, but it does end the stretch in StretchEnd. With marks
// at 10 and 20 inside the bounds, `at` = 20 gives 11..20.
intptr_t LineRests::StretchStart(intptr_t from, intptr_t at) const {
    auto it = std::partition_point(live_.begin(), live_.end(), [&](const LineRest& r) { return !AtLeast(r, at); });
    return it != live_.begin() && std::prev(it)->at >= from ? std::prev(it)->at + 1 : from;
}

intptr_t LineRests::StretchEnd(intptr_t at, intptr_t to) const {
    const auto it = std::partition_point(live_.begin(), live_.end(), [&](const LineRest& r) { return !AtLeast(r, at); });
    return it != live_.end() && it->at < to ? it->at : to;
}

// A negative `by` keeps live_ sorted only if the marks in the removed range were taken out first.
void LineRests::Shift(intptr_t from, intptr_t by) {
    if (by == 0) return;
    const auto first = std::partition_point(live_.begin(), live_.end(), [&](const LineRest& r) { return !AtLeast(r, from); });
    for (auto it = first; it != live_.end(); ++it) it->at += by;
}

// The rests go in as one block, so they must be in order and no live mark may lie among them.
// Callers that insert or replace text shift the later marks first.
void LineRests::Put(intptr_t offset, std::vector<LineRest>& rests) {
    if (rests.empty()) return;
    for (LineRest& r : rests) r.at += offset;
    const auto at = std::partition_point(live_.begin(), live_.end(),
                                         [&](const LineRest& r) { return !AtLeast(r, rests.front().at); });
    live_.insert(at, std::make_move_iterator(rests.begin()), std::make_move_iterator(rests.end()));
    rests.clear();
}

std::vector<LineRest> LineRests::TakeIn(intptr_t from, intptr_t to) {
    std::vector<LineRest> taken;
    const auto first = std::partition_point(live_.begin(), live_.end(), [&](const LineRest& r) { return !AtLeast(r, from); });
    auto last = first;
    while (last != live_.end() && last->at < to) ++last;
    taken.assign(std::make_move_iterator(first), std::make_move_iterator(last));
    live_.erase(first, last);
    for (LineRest& r : taken) r.at -= from;
    return taken;
}

void LineRests::BeforeInsert(intptr_t position, intptr_t length, Change change) {
    // A new recorded change ends the editor's redo history.
    if (change == Change::Recorded) redo_.clear();
    // A mark exactly at the insertion position moves too, since the new bytes go in before it.
    Shift(position, length);
    for (Pending& p : pending_)
        if (p.position >= position) p.position += length;
    if ((change == Change::Undo || change == Change::Redo) && length > 0) pending_.push_back({position, length, change});
}

void LineRests::BeforeDelete(intptr_t position, intptr_t length, Change change) {
    if (change == Change::Recorded) redo_.clear();
    for (auto it = pending_.begin(); it != pending_.end();) {
        if (it->position >= position + length) {
            // Wholly behind the deletion, so it only moves. One that ends at or before `position`
            // stays as it is.
            it->position -= length;
        } else if (it->position + it->length > position) {
            // An undo that takes back part of what it put in: its marks are no longer to be found.
            ++unaccounted_;
            it = pending_.erase(it);
            continue;
        }
        ++it;
    }
    // Taking comes before shifting, or later marks would land in the range being emptied. Deleting
    // 10..15 with marks at 12 and 20 keeps the first as offset 2 and moves the second to 15.
    std::vector<LineRest> gone = TakeIn(position, position + length);
    Shift(position + length, -length);
    // Rests of an unrecorded deletion are dropped here. Those an undo deletes go on the redo
    // stack, and those of a recorded change or a redo on the undo stack.
    if (gone.empty() || change == Change::Unrecorded) return;
    (change == Change::Undo ? redo_ : undo_).push_back({position, length, std::move(gone)});
}

void LineRests::Settle(const std::function<std::string_view(intptr_t from, intptr_t to)>& document) {
    std::vector<Pending> pending;
    pending.swap(pending_);
    for (const Pending& p : pending) {
        const std::string_view text = document(p.position, p.position + p.length);
        if (!HoldsRestMark(text)) continue;
        auto& kept = p.change == Change::Undo ? undo_ : redo_;
        // Only the top group can match, as history runs last in, first out. Position, length and
        // marks must all agree before its rests go live again.
        if (!kept.empty() && kept.back().position == p.position && kept.back().length == p.length &&
            MarksMatch(text, kept.back().rests)) {
            Group group = std::move(kept.back());
            kept.pop_back();
            Put(p.position, group.rests);
            continue;
        }
        for (const char c : text) unaccounted_ += c == kRestMark;
    }
}

std::vector<LineRest> LineRests::Replace(intptr_t from, intptr_t to, intptr_t length, std::vector<LineRest> rests,
                                         bool recorded) {
    if (recorded) redo_.clear();
    std::vector<LineRest> gone = TakeIn(from, to);
    // Replacing 10..20 by 4 bytes moves a mark at 25 to 19. This must precede Put, or new marks at
    // or past `to` would be shifted as well.
    Shift(to, length - (to - from));
    Put(from, rests);
    if (recorded && !gone.empty()) {
        // Stored in the same form as a recorded deletion, so Settle can match it when an undo puts
        // the old bytes back.
        undo_.push_back({from, to - from, std::move(gone)});
        gone.clear();
    }
    return gone;
}

void LineRests::ForgetHistory() {
    // live_ stays, since the marks in the document still need their rests.
    undo_.clear();
    redo_.clear();
    pending_.clear();
}

void LineRests::Clear() {
    live_.clear();
    ForgetHistory();
}
