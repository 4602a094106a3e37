// The node store: locating, reading and changing nodes in the node buffer, and the selection.
#include "views/core/TreeBoxData.h"

#include <algorithm>
#include <mutex>

#include "base/core/Utf16Bytes.h"
#include "views/core/NodeBytes.h"

namespace {

// A stored text's escape: the next unit is the text's unit with the top bit of both bytes flipped.
// Neither the escape nor a flipped unit is U+0302 or U+0403, nor has the low byte 04.
constexpr char16_t kNodeEscape = 0xFDD0;  // a noncharacter: made for a program's internal use
// XOR with one constant is its own inverse, so writing and reading share it: U+0302 is stored as
// U+FDD0 U+8382 and U+0403 as U+FDD0 U+8483, and a second flip gives the unit back.
constexpr char16_t kEscapeFlip = 0x8080;

// 0 <-> 2 and 1 <-> 3; other values stay.
uint8_t ToggledExpandState(uint8_t state) {
    // For states 0 to 3 this flips bit 1 (expanded) and leaves bit 0 (has children) alone, which
    // matches how ExpandNode picks its states.
    switch (state) {
        case 0: return 2;
        case 2: return 0;
        case 1: return 3;
        case 3: return 1;
        default: return state;
    }
}

}  // namespace

uint64_t TreeBoxData::NewLayoutVersion() {
    // One counter for all boxes, so a copy never shares a version with the box it came from.
    static std::atomic<uint64_t> counter{0};
    // The increment comes before the value is returned, so the first version is 1. That leaves 0
    // free as the value of a table or row list that belongs to no layout.
    return ++counter;
}

TreeBoxData::TreeBoxData() : layoutVersion_(NewLayoutVersion()) {}

// The index tables, snapshot, lock and events start at their defaults here. The new version
// belongs to this box alone.
TreeBoxData::TreeBoxData(const TreeBoxData& other) : Object(other), layoutVersion_(NewLayoutVersion()) {
    ZtFields() = other.ZtFields();
}

// Assignment into a live box whose workers may be running, so the nodes and the version change
// under one hold of the store lock.
TreeBoxData& TreeBoxData::operator=(const TreeBoxData& other) {
    if (this == &other) return *this;
    std::lock_guard<std::mutex> hold(storeLock_);
    flags = other.flags;
    tag = other.tag;
    ZtFields() = other.ZtFields();
    // The assigned buffer can be exactly as long as the old one, so the length stamp alone would
    // not show that the tables are stale; the new version does.
    NewLayoutLocked();
    shownRowVersion_ = 0;
    return *this;
}

// The workers use the buffer, the lock and the tables, so they must be joined before those members
// are destroyed. Destroying a std::thread that is still joinable would also end the process.
TreeBoxData::~TreeBoxData() {
    StopIndexTasks();
}

// Everything is read into a temporary box and checked there; this box is assigned only once the
// checks pass. The minimum of 18 header bytes guarantees that the expand and check bytes at +16
// and +17 lie inside each header.
bool TreeBoxData::ReadFrom(BinaryStream& s) {
    TreeBoxData read;
    if (!read.Object::ReadFrom(s)) return false;
    // The marker is fixed: the stored texts are escaped against this one.
    const bool sound = read.Marker == ByteBuffer("\x01\x02\x03\x04", 4) &&
                       read.MarkerLength == int32_t(read.Marker.size()) &&
                       read.HeaderLength >= kHeaderWithoutColours && read.NodeCount >= 0 &&
                       read.CountEncodedNodes(read.NodeBuffer) == read.NodeCount;
    if (!sound) {
        s.Fail(BinaryStream::kReadError);
        return false;
    }
    *this = read;
    return true;
}

// EncodeFull writes colours by NoColours and pads by HeaderLength, so the two change together.
// Nodes already stored are not rewritten: after a switch from 26 to 18, each following text start
// would be computed 8 bytes too early.
void TreeBoxData::SetNoColours(bool on) {
    std::lock_guard<std::mutex> hold(storeLock_);
    NoColours = on ? 1 : 0;
    HeaderLength = on ? kHeaderWithoutColours : kHeaderWithColours;
}

// ---- byte helpers --------------------------------------------------------------------------------

int32_t TreeBoxData::FindBytes(std::string_view pattern, int64_t from) const {
    return node_bytes::Find(NodeBuffer, pattern, from);
}

int32_t TreeBoxData::FindBytesBackward(std::string_view pattern, int64_t lastByte) const {
    return node_bytes::FindBackward(NodeBuffer, pattern, lastByte);
}

// The level is the first header field, so marker plus level is one searchable run of bytes. Level
// 2 gives 01 02 03 04 02 00 00 00, which finds the next node of that level without decoding the
// nodes between.
ByteBuffer TreeBoxData::LevelPattern(int32_t level) const {
    ByteBuffer pattern = Marker;
    node_bytes::AppendInt32(pattern, level);
    return pattern;
}

int32_t TreeBoxData::ReadInt32At(int64_t pos) const {
    return node_bytes::ReadInt32(NodeBuffer, pos);
}

uint8_t TreeBoxData::ReadByteAt(int64_t pos) const {
    return (pos >= 0 && pos < int64_t(NodeBuffer.size())) ? uint8_t(NodeBuffer[size_t(pos)]) : 0;
}

// A text has no start mark of its own; it begins where the previous node's header ends. With a
// previous marker at byte 2 and 26 header bytes, the text starts at 2 + 4 + 26 = 32. Without a
// previous marker it is the first node's text, at 0.
int32_t TreeBoxData::TextStartBeforeMarker(int32_t markerPos) const {
    if (markerPos < MarkerLength) return 0;
    const int32_t previous = FindMarkerEndingBy(int64_t(markerPos) - MarkerLength);
    return previous < 0 ? 0 : previous + MarkerLength + HeaderLength;
}

// Empty input is a valid list of 0 nodes, while -1 means malformed. The search resumes right after
// each marker, not after its header, so that a marker inside a header is noticed.
int32_t TreeBoxData::CountEncodedNodes(std::string_view bytes) const {
    if (bytes.empty()) return 0;
    int32_t count = 0;
    int64_t end = 0;  // first byte after the last header seen
    for (int32_t p = node_bytes::Find(bytes, Marker, 0); p >= 0; p = node_bytes::Find(bytes, Marker, p + MarkerLength)) {
        if (p < end) return -1;  // a marker inside a header
        end = int64_t(p) + MarkerLength + HeaderLength;
        // The last header is cut short.
        if (end > int64_t(bytes.size())) return -1;
        ++count;
    }
    // Bytes left after the last header would be a text without a marker, so they make the whole
    // input invalid.
    return (count > 0 && end == int64_t(bytes.size())) ? count : -1;
}

// The caller must already hold storeLock_. Dropping the weak reference makes the next build copy
// the new bytes; a build still running keeps its old snapshot alive through its own shared
// pointer.
void TreeBoxData::NewLayoutLocked() {
    layoutVersion_ = NewLayoutVersion();
    snapshot_.reset();
}

// Bytes, count and version change under one hold of the lock, so a snapshot taken under it cannot
// pair new bytes with an old count. Pass layoutChange as false only when no node moves and no
// level changes, because the tables then stay current.
void TreeBoxData::ChangeBuffer(int32_t pos, int32_t removeLength, std::string_view bytes, int32_t countDelta,
                               bool layoutChange) {
    std::lock_guard<std::mutex> hold(storeLock_);
    NodeBuffer.replace(size_t(pos), size_t(removeLength), bytes);
    NodeCount += countDelta;
    if (layoutChange) NewLayoutLocked();
}

// Used for the one-byte states. No node moves, so the layout version stays and the index tables
// remain valid. A position outside the buffer is ignored.
void TreeBoxData::WriteByte(int32_t pos, uint8_t value) {
    std::lock_guard<std::mutex> hold(storeLock_);
    if (pos >= 0 && pos < int32_t(NodeBuffer.size())) NodeBuffer[size_t(pos)] = char(value);
}

// ---- texts and encoding ----------------------------------------------------------------------------

ByteBuffer TreeBoxData::StoredTextBytes(TextView text) {
    Text stored;
    stored.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i];
        // U+0302 and U+0403 are the units every marker inside a text holds whole (01 02 03 04 at an odd
        // or an even byte); a first unit with the low byte 04 could end a marker that the header bytes
        // before the text begin; and the escape itself.
        const bool escaped =
            unit == kNodeEscape || unit == 0x0302 || unit == 0x0403 || (i == 0 && (unit & 0xFF) == 0x04);
        // At an even byte the marker would be the units 0201 0403; at an odd byte its middle is
        // the unit 0302. If header bytes end in 01 02 03, a first unit such as U+0104 would
        // complete the marker with its low byte, hence the extra test at i == 0.
        if (escaped) {
            stored += kNodeEscape;
            stored += char16_t(unit ^ kEscapeFlip);
        } else {
            stored += unit;
        }
    }
    return TextToUtf16LeBytes(stored);
}

// Reverses StoredTextBytes. A text without the escape is returned as decoded, with no second pass.
Text TreeBoxData::TextFromStoredBytes(std::string_view bytes) {
    Text stored = Utf16LeBytesToText(bytes);
    if (stored.find(kNodeEscape) == Text::npos) return stored;
    Text text;
    text.reserve(stored.size());
    for (size_t i = 0; i < stored.size(); ++i) {
        // The increment consumes the flipped unit together with its escape, so it is not examined
        // again. An escape that is the very last unit has no partner and is kept as it stands.
        if (stored[i] == kNodeEscape && i + 1 < stored.size())
            text += char16_t(stored[++i] ^ kEscapeFlip);
        else
            text += stored[i];
    }
    return text;
}

void TreeBoxData::EncodeFull(ByteBuffer& out, TextView text, int32_t level, int32_t tag, int32_t selectedImage,
                             int32_t extra, uint8_t expandState, uint8_t checkState) const {
    out += StoredTextBytes(text);
    out += Marker;
    // Taken after the marker, so the final resize measures the header alone: four integers and two
    // bytes make 18, and two colours bring it to 26.
    const size_t headerStart = out.size();
    node_bytes::AppendInt32(out, level);
    node_bytes::AppendInt32(out, tag);
    node_bytes::AppendInt32(out, selectedImage);
    node_bytes::AppendInt32(out, extra);
    out.push_back(char(expandState));
    out.push_back(char(checkState));
    if (!NoColours) {
        // Both colours start as -1, the value the colour getters also return when there is none to
        // read.
        node_bytes::AppendInt32(out, -1);
        node_bytes::AppendInt32(out, -1);
    }
    // The header is always HeaderLength bytes, so the scans stay in step with what was written.
    out.resize(headerStart + size_t(std::max(HeaderLength, 0)), '\0');
}

void TreeBoxData::EncodeNode(ByteBuffer& out, const Text& text, int32_t tag, int32_t selectedImage,
                             int32_t level) const {
    EncodeFull(out, text, level, tag, selectedImage, 0, 0, 0);
}

// ---- locating and reading ----------------------------------------------------------------------------

int32_t TreeBoxData::LocateNode(int32_t n, IntArray* record, int32_t hintIndex) const {
    // Finds node n by the cheapest start available: after a known earlier record, at its entry in
    // a current offset table, backwards from the end, or else forwards from byte 0. In the forward
    // loop, counter is the index of the last node before start.
    IntArray local;
    IntArray& rec = record ? *record : local;
    int64_t start = 0;
    int64_t counter = -1;
    if (n >= 0 && n < NodeCount) {
        if (IsRecord(rec)) {
            // Counting goes on from the given record, so hintIndex must be that node's true index.
            // From node 4 to node 7 the loop passes three markers. A hint at or beyond n ends with
            // the record cleared and 0 returned.
            start = int64_t(rec[1]) + 1;
            counter = hintIndex;
        } else if (IsOffsetTableCurrent()) {
            start = GetNodeOffset(n);
            counter = n - 1;
        } else if (n >= NodeCount / 2) {
            // Nearer the end: count the markers back from there (trees grow at the end, so callers
            // mostly locate nodes there).
            rec.clear();
            int32_t p = -1;
            // Each round steps back one marker. With 10 nodes and n = 8, k runs through 10 and 9,
            // and the second marker from the end is node 8's.
            for (int64_t k = NodeCount, lastByte = int64_t(NodeBuffer.size()) - 1; k > n; --k) {
                p = FindMarkerEndingBy(lastByte);
                if (p < 0) return 0;
                lastByte = int64_t(p) - 1;
            }
            rec = {TextStartBeforeMarker(p), LastByteAfterMarker(p), ReadInt32At(int64_t(p) + MarkerLength)};
            return 1;
        }
    } else {
        // Setting counter to n skips the loop, so an index out of range clears the record and
        // returns 0.
        counter = n;  // fails below
    }
    // Must follow the branches above, which still read the old record to find the start.
    rec.clear();
    while (counter < n) {
        const int32_t p = FindMarker(start);
        if (p < 0) return 0;
        if (++counter == n) {
            rec = {TextStartBeforeMarker(p), LastByteAfterMarker(p), ReadInt32At(int64_t(p) + MarkerLength)};
            return 1;
        }
        start = int64_t(p) + MarkerLength;
    }
    return 0;
}

void TreeBoxData::MakePositionRecord(int32_t textStart, IntArray* record) const {
    // textStart goes into the record unchecked, so it must be a real text start; a position inside
    // a text would give a record that begins there.
    const int32_t m = FindMarker(textStart);
    if (m < 0 || !record) return;
    *record = {textStart, LastByteAfterMarker(m), ReadInt32At(int64_t(m) + MarkerLength)};
}

// A filled record is used without checking that it belongs to n. After an insert, removal or swap,
// callers must clear or update the records they hold, or they reach another node.
int32_t TreeBoxData::NodeMarker(int32_t n, IntArray& record) const {
    if (n < 0 || n >= NodeCount) return -1;
    if (!IsRecord(record) && !LocateNode(n, &record, -2)) return -1;
    const int32_t m = FindMarker(record[0]);
    // The marker has to lie within the record's own span; one found beyond it belongs to a later
    // node.
    return (m < 0 || m > record[1]) ? -1 : m;
}

int32_t TreeBoxData::ReadHeaderInt(int32_t n, IntArray* record, int32_t field, int32_t failure) const {
    IntArray local;
    const int32_t m = NodeMarker(n, record ? *record : local);
    return m < 0 ? failure : ReadInt32At(int64_t(m) + MarkerLength + field);
}

// Failure gives 255, which SetNodeTextAndStates takes as "keep" when it is passed on as a check
// state.
uint8_t TreeBoxData::ReadHeaderByte(int32_t n, IntArray* record, int32_t field) const {
    IntArray local;
    const int32_t m = NodeMarker(n, record ? *record : local);
    return m < 0 ? 255 : ReadByteAt(int64_t(m) + MarkerLength + field);
}

Text TreeBoxData::GetNodeText(int32_t n, IntArray* record) const {
    IntArray local;
    IntArray& rec = record ? *record : local;
    const int32_t m = NodeMarker(n, rec);
    // No text length is stored; the text is whatever lies between the record's start and the
    // marker.
    if (m < 0 || rec[0] < 0) return Text();
    return TextFromStoredBytes(std::string_view(NodeBuffer).substr(size_t(rec[0]), size_t(m - rec[0])));
}

int32_t TreeBoxData::GetNodeLevel(int32_t n, IntArray* record) const {
    // The getters fill an empty record, so passing the same one to several of them for one node
    // costs a single search.
    return ReadHeaderInt(n, record, kLevelField, -1);
}

int32_t TreeBoxData::GetNodeTag(int32_t n, IntArray* record) const {
    return ReadHeaderInt(n, record, kTagField, -1);
}

int32_t TreeBoxData::GetNodeExtra(int32_t n, IntArray* record) const {
    return ReadHeaderInt(n, record, kExtraField, 0);
}

uint8_t TreeBoxData::GetNodeExpandState(int32_t n, IntArray* record) const {
    return ReadHeaderByte(n, record, kExpandField);
}

uint8_t TreeBoxData::GetNodeCheckState(int32_t n, IntArray* record) const {
    return ReadHeaderByte(n, record, kCheckField);
}

int32_t TreeBoxData::GetNodeColour(int32_t n, IntArray* record) const {
    // This test must come first: an 18-byte header has no colour fields, and offset +18 would
    // already be the next node's text.
    if (NoColours) return -1;
    return ReadHeaderInt(n, record, kTextColourField, -1);
}

int32_t TreeBoxData::GetNodeSelectedImage(int32_t n, IntArray* record) const {
    return ReadHeaderInt(n, record, kSelectedImageField, -1);
}

int32_t TreeBoxData::GetNodeBackColour(int32_t n, IntArray* record) const {
    if (NoColours) return -1;
    return ReadHeaderInt(n, record, kBackColourField, -1);
}

Text TreeBoxData::ReadTextAt(int32_t textStart) const {
    const int32_t m = FindMarker(textStart);
    // The search clamps a negative start to 0 and may still find a marker, so the sign is tested
    // separately before substr.
    if (m < 0 || textStart < 0) return Text();
    return TextFromStoredBytes(std::string_view(NodeBuffer).substr(size_t(textStart), size_t(m - textStart)));
}

// ---- changing nodes --------------------------------------------------------------------------------

int32_t TreeBoxData::InsertNode(int32_t parent, const Text& text, int32_t tag, int32_t selectedImage, int32_t extra,
                                uint8_t checkState, IntArray* record, bool noRedraw) {
    // Defaults for a top-level node: at the end of the buffer, level 0, index equal to the old
    // count.
    int32_t pos = int32_t(NodeBuffer.size());
    int32_t level = 0;
    int32_t index = NodeCount;
    if (parent >= 0) {
        IntArray span;
        // Without the parent itself, the span holds the byte after its header, the subtree's last
        // byte or -1, and the parent's level + 1. Parent 3 with 2 descendants gives the new node
        // index 3 + 2 + 1 = 6. The parent's own record stays valid, as the insertion lies behind
        // it.
        const int32_t descendants = GetSubtreeRange(parent, record, &span, false);
        if (descendants < 0) return -1;
        level = span[2];
        pos = span[1] == -1 ? span[0] : span[1] + 1;  // right after the parent's header when it has no children
        index = parent + descendants + 1;
    }
    ByteBuffer bytes;
    EncodeFull(bytes, text, level, tag, selectedImage, extra, 0, checkState);
    ChangeBuffer(pos, 0, bytes, 1, true);
    if (!noRedraw && RedrawEnabled) Redraw(-1);
    return index;
}

int32_t TreeBoxData::InsertNodeAt(int32_t n, const Text& text, int32_t tag, uint8_t checkState, IntArray* record) {
    IntArray local;
    IntArray& rec = record ? *record : local;
    ByteBuffer bytes;
    if (n >= 0 && n < NodeCount) {
        if (!IsRecord(rec) && !LocateNode(n, &rec, -2)) return -1;
        // Copied out because the record is overwritten after the insertion. With pos 32, a
        // one-unit text and 26 header bytes, the new node takes 2 + 4 + 26 = 32 bytes and its
        // record ends at byte 63.
        const int32_t pos = rec[0];
        const int32_t level = rec[2];
        EncodeFull(bytes, text, level, tag, -1, 0, 0, checkState);
        ChangeBuffer(pos, 0, bytes, 1, true);
        // The record now describes the new node n.
        rec = {pos, pos + int32_t(bytes.size()) - 1, level};
    } else {
        // Appended at the level of node n - 1 (the record, when given, is that node's).
        int32_t level = 0;
        // For n equal to NodeCount this is the last node. In an empty box the search fails and the
        // level stays 0.
        if (IsRecord(rec) || LocateNode(n - 1, &rec, -2)) level = rec[2];
        EncodeFull(bytes, text, level, tag, -1, 0, 0, checkState);
        // Read before ChangeBuffer raises the count, so it is the new node's index.
        n = NodeCount;
        ChangeBuffer(int32_t(NodeBuffer.size()), 0, bytes, 1, true);
    }
    if (RedrawEnabled) Redraw(-1);
    return n;
}

void TreeBoxData::AppendNode(const Text& text, int32_t tag, int32_t extra, uint8_t expandState, int32_t level) {
    ByteBuffer bytes;
    EncodeFull(bytes, text, level, tag, -1, extra, expandState, 0);
    ChangeBuffer(int32_t(NodeBuffer.size()), 0, bytes, 1, true);
    // Fired after the buffer has changed and the lock is released, so a handler already finds the
    // node in the box.
    NodeAppended.Fire(*this, text, tag, -1, extra, expandState, 0, -1, -1, level);
}

int32_t TreeBoxData::ReplaceNodes(int32_t n, int32_t mode, const ByteBuffer& bytes, int32_t countDelta,
                                  IntArray* record) {
    if (n < 0 || n >= NodeCount) return 0;
    // The node count follows what bytes hold; bytes that are not whole nodes would break the store.
    const int32_t added = CountEncodedNodes(bytes);
    if (added < 0) return 0;
    IntArray local;
    IntArray& rec = record ? *record : local;
    IntArray span;
    // Mode 0 includes node n, so its count is at least 1. The other modes cover only the
    // descendants and can give 0.
    const int32_t count = GetSubtreeRange(n, &rec, &span, mode == 0);
    if (count < 0) return 0;
    // Nothing to remove: the new nodes go right behind n's header. The return value is 0 here too,
    // and neither a redraw nor the selection event follows.
    if (count == 0) {
        if (!bytes.empty()) ChangeBuffer(span[0], 0, bytes, added, true);
        return 0;
    }
    ByteBuffer replacement = bytes;
    // In modes 0 and 1 the first new node takes over node n's expand state, which must be read
    // before the buffer changes. For a one-unit text the byte is at 2 + 4 + 16 = 22.
    if (!replacement.empty() && mode != 2) {
        const int64_t expandAt = int64_t(node_bytes::Find(replacement, Marker, 0)) + MarkerLength + kExpandField;
        if (expandAt < int64_t(replacement.size())) replacement[size_t(expandAt)] = char(GetNodeExpandState(n, &rec));
    }
    // The span's last byte is inclusive, hence the + 1. Empty replacement bytes make this a plain
    // removal.
    ChangeBuffer(span[0], span[1] - span[0] + 1, replacement, added - count, true);
    if (RedrawEnabled) Redraw(-1);
    RaiseSelectionChangedEvent(GetSelectedNode(), 0, 0);
    return count;
}

bool TreeBoxData::SwapNodes(int32_t a, int32_t b, bool withDescendants) {
    // Yields a first and an inclusive last byte, either for the single node or for its whole
    // subtree.
    auto spanOf = [&](int32_t n, IntArray& span) {
        IntArray rec;
        if (withDescendants) return GetSubtreeRange(n, &rec, &span, true) >= 0;
        if (n < 0 || n >= NodeCount || !LocateNode(n, &rec, -2)) return false;
        span = {rec[0], rec[1]};
        return true;
    };
    IntArray spanA, spanB;
    if (!spanOf(a, spanA) || !spanOf(b, spanB)) return false;
    if (a != b) {
        // A node inside the other's subtree would be copied twice and lost once.
        if (spanA[0] <= spanB[1] && spanB[0] <= spanA[1]) return false;
        const IntArray& early = spanA[0] < spanB[0] ? spanA : spanB;
        const IntArray& late = spanA[0] < spanB[0] ? spanB : spanA;
        // Both spans are copied before the first replace, since each one overwrites bytes the
        // other needs. Levels and states travel inside the spans unchanged.
        const ByteBuffer earlyBytes = NodeBuffer.substr(size_t(early[0]), size_t(early[1] - early[0] + 1));
        const ByteBuffer lateBytes = NodeBuffer.substr(size_t(late[0]), size_t(late[1] - late[0] + 1));
        std::lock_guard<std::mutex> hold(storeLock_);
        // The later span first, so the earlier positions stay valid.
        NodeBuffer.replace(size_t(late[0]), lateBytes.size(), earlyBytes);
        NodeBuffer.replace(size_t(early[0]), earlyBytes.size(), lateBytes);
        // A swap keeps the buffer's length, so only the new version tells old and new layouts
        // apart.
        NewLayoutLocked();
    }
    InvalidateIndexTables();
    // No buffer has length -1, so this stamp matches none.
    ShownRowStamp = -1;
    Redraw(-1);
    return true;
}

void TreeBoxData::ClearNodes() {
    {
        // The inner block frees the lock before the virtual calls below; std::mutex is not
        // recursive, so an override that took the lock again on this thread would deadlock.
        std::lock_guard<std::mutex> hold(storeLock_);
        NodeBuffer.clear();
        NodeCount = 0;
        NewLayoutLocked();
    }
    ShownRowStamp = -1;
    SelectedNode = -1;
    FirstShownNode = 0;
    ResetVerticalScroll();
    Redraw(-1);
}

bool TreeBoxData::SetNodeTextAndStates(int32_t n, const Text* text, int32_t expandState, uint8_t checkState,
                                       IntArray* record, bool noRedraw) {
    IntArray local;
    IntArray& rec = record ? *record : local;
    int32_t m = NodeMarker(n, rec);
    if (m < 0) return false;
    if (text) {
        const ByteBuffer bytes = StoredTextBytes(*text);
        const int32_t oldLength = m - rec[0];
        const int32_t delta = int32_t(bytes.size()) - oldLength;
        // The text is replaced first because the header moves with it: from two units to four,
        // delta is 4, and the marker and the record's last byte move by 4. With delta 0 nothing
        // moves and the tables stay valid.
        ChangeBuffer(rec[0], oldLength, bytes, 0, delta != 0);
        m += delta;
        rec[1] += delta;
    }
    const int32_t header = m + MarkerLength;
    if (expandState != -1) {
        const uint8_t before = ReadByteAt(header + kExpandField);
        const uint8_t after = expandState == -2 ? ToggledExpandState(before) : uint8_t(expandState);
        WriteByte(header + kExpandField, after);
        PatchShownRows(n, rec, before, after);
    }
    if (checkState != 255) {
        uint8_t state = checkState;
        if (checkState == 254) {
            const int32_t current = ReadByteAt(header + kCheckField);
            const int32_t highest = CheckStateCount == 2 ? 1 : 2;
            // Two states cycle 0, 1, 0; otherwise 0, 1, 2, 0. State 3 is outside the cycle and
            // stays.
            state = current == 3 ? 3 : (current + 1 <= highest ? uint8_t(current + 1) : 0);
        }
        WriteByte(header + kCheckField, state);
    }
    if (!noRedraw && RedrawEnabled) Redraw(-1);
    return true;
}

bool TreeBoxData::SetNodeText(int32_t n, const Text& text, IntArray* record, bool noRedraw) {
    return SetNodeTextAndStates(n, &text, -1, 255, record, noRedraw);
}

bool TreeBoxData::SetNodeCheckState(int32_t n, uint8_t state, bool cycle, IntArray* record, bool noRedraw) {
    // state uses the same parameter as the special codes, so 255 still means keep and 254 still
    // means cycle.
    return SetNodeTextAndStates(n, nullptr, -1, cycle ? 254 : state, record, noRedraw);
}

bool TreeBoxData::ExpandNode(int32_t n, bool expand, bool toggle, IntArray* record) {
    IntArray local;
    IntArray& rec = record ? *record : local;
    const int32_t m = NodeMarker(n, rec);
    if (m < 0) return false;
    const int32_t at = m + MarkerLength + kExpandField;
    const uint8_t before = ReadByteAt(at);
    const bool hasChildren = before == 1 || before == 3;
    // toggle takes precedence over expand. Otherwise the has-children bit is kept: expanding turns
    // 1 into 3 and 0 into 2, collapsing turns them back.
    const uint8_t after = toggle ? ToggledExpandState(before) : expand ? (hasChildren ? 3 : 2) : (hasChildren ? 1 : 0);
    WriteByte(at, after);
    PatchShownRows(n, rec, before, after);
    if (RedrawEnabled) Redraw(-1);
    return true;
}

// ---- selection ---------------------------------------------------------------------------------------

int32_t TreeBoxData::GetSelectedNode() {
    // Repairs the selection on reading, because a removal can leave the index beyond the last
    // node.
    if (SelectedNode < -1 || SelectedNode >= NodeCount) SelectedNode = -1;
    return SelectedNode;
}

int32_t TreeBoxData::SelectNode(int32_t n) {
    SelectedNode = (n < 0 || n >= NodeCount) ? -1 : n;
    if (RedrawEnabled) {
        const int32_t firstShown = FirstShownNode;
        EnsureNodeVisible(SelectedNode, nullptr);
        // The first call may itself move FirstShownNode; if it moved towards the top, the call is
        // repeated from the new position.
        if (FirstShownNode < firstShown) EnsureNodeVisible(SelectedNode, nullptr);
    }
    const int32_t result = RaiseSelectionChangedEvent(GetSelectedNode(), SelectionCause, 0);
    // Reset only after the event has used it, so a cause set for one selection does not carry over
    // to the next. The event is raised even when the same node is selected again or redrawing is
    // off.
    SelectionCause = 0;
    return result;
}

int32_t TreeBoxData::RaiseSelectionChangedEvent(int32_t node, int32_t cause, int32_t reclick) {
    return SelectionChanged.Fire(*this, node, cause, reclick);
}
