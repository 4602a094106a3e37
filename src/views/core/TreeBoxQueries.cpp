// Structure queries: the tree is implied by the order of the nodes and their levels. Each query
// answers from the index tables when they are current and otherwise scans the buffer; a scan finds
// nodes of one level by searching for the marker followed by that level.
#include "views/core/NodeBytes.h"
#include "views/core/TreeBoxData.h"

// Counts the nodes below n at every depth; -1 means that n is out of range or could not be
// located. In a record, [0] is where the node's text starts, [1] its last byte and [2] its level.
// A caller's record that passes IsRecord is taken as n's own without a lookup, so pass n's record
// or one that gets filled here.
int32_t TreeBoxData::GetSubtreeRange(int32_t n, IntArray* record, IntArray* outSpan, bool includeSelf) const {
    IntArray local;
    IntArray& rec = record ? *record : local;
    if (n < 0 || n >= NodeCount) return -1;
    if (!IsRecord(rec) && !LocateNode(n, &rec, -2)) return -1;
    // The header is the last part of a node and begins with the level, so the level sits
    // HeaderLength - 1 bytes before the node's last byte.
    const int32_t level = ReadInt32At(int64_t(rec[1]) - HeaderLength + 1);
    const int32_t after = rec[1] + 1;
    int32_t count = 0;
    int32_t end = -1;
    if (CurrentWithOffsets(SubtreeEndTable)) {
        // The table gives the index of the last node in the subtree, so n = 3 with last = 7 means
        // 4 descendants. 0 stands for none, and is used without reading the table when n's last
        // byte ends the buffer.
        const int32_t last = after == int32_t(NodeBuffer.size()) ? 0 : ReadSubtreeEndTable(n);
        if (last > 0) {
            count = last - n;
            end = LastByteFromTable(last);
        }
    } else {
        // The subtree is the unbroken run of deeper nodes right after n. For n at level 1 followed
        // by levels 2, 3, 2, 1 the loop counts 3 and stops at the last one, leaving end at the
        // third node's last byte.
        for (int32_t p = FindMarker(after); p >= 0; p = FindMarker(int64_t(p) + MarkerLength)) {
            if (ReadInt32At(int64_t(p) + MarkerLength) <= level) break;
            ++count;
            end = LastByteAfterMarker(p);
        }
    }
    // Without descendants the span is {after, -1, level + 1}. With includeSelf its start moves
    // back to n's own text, and a -1 end becomes n's last byte.
    if (outSpan) *outSpan = {after, end, level + 1};
    if (includeSelf) {
        ++count;
        if (outSpan) {
            (*outSpan)[0] = rec[0];
            if (end == -1) (*outSpan)[1] = rec[1];
        }
    }
    return count;
}

// Counts all descendants, not just the direct children. -1 as n stands for the whole tree.
int32_t TreeBoxData::CountChildNodes(int32_t n, IntArray* record) const {
    if (n == -1) return NodeCount;
    return GetSubtreeRange(n, record, nullptr, false);
}

// The nearest earlier node one level up is the parent, because everything between a parent and its
// descendant lies deeper than the parent. The record's level must be above 0; GetParentNode and
// FindParentMarker return before this call when it is not.
int32_t TreeBoxData::ScanParentMarker(const IntArray& record) const {
    return FindBytesBackward(LevelPattern(record[2] - 1), int64_t(record[0]) - 1);
}

// Turns the text start of a node before n into its index. Without the offset table it counts the
// nodes from there through n's last byte, both ends included: for n = 7 and a span holding nodes 4
// to 7 the result is 7 - 4 + 1 = 4.
int32_t TreeBoxData::IndexBefore(int32_t n, int32_t textStart, const IntArray& record) const {
    if (IsOffsetTableCurrent()) return FindNodeAtOffset(textStart, n, true);
    return n - CountNodesInSpan({textStart, record[1]}) + 1;
}

// Returns the parent's index, or -1 for a top-level node. In that case both outputs are set to -1
// values; when n is invalid or cannot be located they are left as they were.
int32_t TreeBoxData::GetParentNode(int32_t n, IntArray* record, IntArray* outRecord, IntBox* outMarker) const {
    IntArray local;
    IntArray& rec = record ? *record : local;
    if (n < 0 || n >= NodeCount || (!IsRecord(rec) && !LocateNode(n, &rec, -2))) return -1;
    const int32_t level = rec[2];
    auto found = [&](int32_t index, int32_t marker, int32_t textStart) {
        if (outMarker) outMarker->value = marker;
        if (outRecord) *outRecord = {textStart, LastByteAfterMarker(marker), level - 1};
        return index;
    };
    auto none = [&] {
        if (outMarker) outMarker->value = -1;
        if (outRecord) *outRecord = {-1, -1, -1};
        return -1;
    };
    if (level <= 0) return none();
    if (CurrentWithOffsets(ParentTable)) {
        const int32_t parent = ReadParentTable(n);
        if (parent < 0) return none();
        const int32_t textStart = GetNodeOffset(parent);
        return found(parent, FindMarker(textStart), textStart);
    }
    const int32_t marker = ScanParentMarker(rec);
    if (marker < 0) return none();
    const int32_t textStart = TextStartBeforeMarker(marker);
    return found(IndexBefore(n, textStart, rec), marker, textStart);
}

// Gives the position of the parent's marker instead of its index, which spares the scan path the
// counting in IndexBefore. -1 means top level, no parent found or an invalid n.
int32_t TreeBoxData::FindParentMarker(int32_t n, IntArray* record) const {
    IntArray local;
    IntArray& rec = record ? *record : local;
    if (n < 0 || n >= NodeCount || (!IsRecord(rec) && !LocateNode(n, &rec, -2))) return -1;
    if (rec[2] <= 0) return -1;
    if (CurrentWithOffsets(ParentTable)) {
        const int32_t parent = ReadParentTable(n);
        return parent < 0 ? -1 : FindMarker(GetNodeOffset(parent));
    }
    return ScanParentMarker(rec);
}

// outRecord is written only when a sibling is found. outMarker depends on the path taken: -1 when
// n is the first node, the preceding node's marker when that node is the parent, -2 when the
// tables were asked, and the parent's marker after a scan.
int32_t TreeBoxData::GetPreviousSibling(int32_t n, IntArray* record, IntArray* outRecord, IntBox* outMarker) const {
    IntArray local;
    IntArray& rec = record ? *record : local;
    if (n < 0 || n >= NodeCount || (!IsRecord(rec) && !LocateNode(n, &rec, -2))) return -1;
    auto setMarker = [&](int32_t value) {
        if (outMarker) outMarker->value = value;
    };
    if (rec[0] == 0) {
        setMarker(-1);
        return -1;
    }
    const int32_t level = rec[2];
    const int32_t before = FindMarkerEndingBy(int64_t(rec[0]) - 1);  // the node just before n
    setMarker(before);
    if (before < 0 || ReadInt32At(int64_t(before) + MarkerLength) + 1 == level) return -1;  // it is n's parent
    if (CurrentWithOffsets(SiblingTables)) {
        setMarker(-2);
        const int32_t previous = ReadPreviousSiblingTable(n);
        if (previous < 0) return -1;
        if (outRecord) *outRecord = {GetNodeOffset(previous), LastByteFromTable(previous), level};
        return previous;
    }
    const int32_t parentMarker = FindParentMarker(n, &rec);
    setMarker(parentMarker);
    // The nearest earlier node of the same level is a sibling only if it comes after the parent's
    // marker: with the parent at 200, a candidate at 150 is rejected. Top-level nodes have
    // parentMarker -1 and skip this test.
    const int32_t candidate = FindBytesBackward(LevelPattern(level), int64_t(rec[0]) - 1);
    if (candidate < 0 || (parentMarker != -1 && candidate < parentMarker)) return -1;  // under another parent
    const int32_t textStart = TextStartBeforeMarker(candidate);
    const int32_t index = IndexBefore(n, textStart, rec);
    if (outRecord) *outRecord = {textStart, LastByteAfterMarker(candidate), level};
    return index;
}

int32_t TreeBoxData::GetNextSibling(int32_t n, IntArray* record, IntArray* outRecord, IntBox* outMarker) const {
    IntArray local;
    IntArray& rec = record ? *record : local;
    if (n < 0 || n >= NodeCount || (!IsRecord(rec) && !LocateNode(n, &rec, -2))) return -1;
    const int32_t level = rec[2];
    if (CurrentWithOffsets(SiblingTables)) {
        if (outMarker) outMarker->value = -2;
        const int32_t next = ReadNextSiblingTable(n);
        // Node 0 has nothing before it and so can't be a next sibling, which leaves 0 free to mean
        // none.
        if (next <= 0) return -1;
        if (outRecord) *outRecord = {GetNodeOffset(next), LastByteFromTable(next), level};
        return next;
    }
    const int32_t parentMarker = FindParentMarker(n, &rec);
    if (outMarker) outMarker->value = parentMarker;
    // The search starts after n's last byte. With levels 0, 1 (n), 0, 1 it finds the last node,
    // whose nearest level 0 node is the third one and not n's parent, so the check below refuses
    // it.
    const int32_t candidate = FindBytes(LevelPattern(level), int64_t(rec[1]) + 1);
    if (candidate < 0) return -1;
    if (parentMarker != -1) {
        // The candidate's parent must be n's parent.
        const int32_t candidateParent = FindBytesBackward(LevelPattern(level - 1), int64_t(candidate) - 1);
        if (candidateParent != parentMarker || candidate < parentMarker) return -1;
    }
    const int32_t textStart = TextStartBeforeMarker(candidate);
    const int32_t lastByte = LastByteAfterMarker(candidate);
    // Counting from n's text start through the candidate's last byte includes both nodes: n = 3
    // and a count of 4 give index 6.
    const int32_t index = IsOffsetTableCurrent() ? FindNodeAtOffset(textStart, n, false)
                                                 : n + CountNodesInSpan({rec[0], lastByte}) - 1;
    if (outRecord) *outRecord = {textStart, lastByte, level};
    return index;
}

// Climbs parent by parent and returns the last one reached. A node that is already at top level
// gives -1, not itself. For n == -1 the caller's record is emptied.
int32_t TreeBoxData::GetTopLevelAncestor(int32_t n, IntArray* record) const {
    IntArray local;
    IntArray& rec = record ? *record : local;
    if (n == -1) {
        rec.clear();
        return -1;
    }
    if (n < 0 || n >= NodeCount || (!IsRecord(rec) && !LocateNode(n, &rec, -2))) return -1;
    int32_t ancestor = -1;
    // The climb works on a copy, so the caller's record still describes n afterwards. Each
    // parent's record is handed to the next round, which then needs no new lookup.
    IntArray current = rec;
    for (int32_t node = n;;) {
        IntArray parentRecord;
        const int32_t parent = GetParentNode(node, &current, &parentRecord, nullptr);
        if (parent < 0) break;
        ancestor = node = parent;
        current = std::move(parentRecord);
    }
    return ancestor;
}

// A first child always directly follows its parent, so looking at node n + 1 is enough: it must be
// exactly one level deeper.
bool TreeBoxData::HasChildNodes(int32_t n, IntArray* record) const {
    IntArray local;
    IntArray& rec = record ? *record : local;
    if (n < 0 || n >= NodeCount || (!IsRecord(rec) && !LocateNode(n, &rec, -2))) return false;
    IntArray next = rec;
    return LocateNode(n + 1, &next, n) && next[2] == rec[2] + 1;
}

// Fills two parallel lists, indexes and text starts, and returns their length. With a parent, the
// search is limited to that node and its subtree, and level -1 means its direct children; a
// negative parent means the whole tree.
int32_t TreeBoxData::ListNodesAtLevel(int32_t level, IntArray& outIndexes, IntArray& outStarts, int32_t parent) const {
    outIndexes.clear();
    outStarts.clear();
    int32_t first = 0;
    int32_t textStart = 0;
    int32_t parentLevel = -1;
    if (parent >= 0) {
        IntArray rec;
        if (!LocateNode(parent, &rec, -2)) return 0;  // nothing at or after it
        parentLevel = rec[2];
        if (level == -1) level = parentLevel + 1;
        first = parent;
        textStart = rec[0];
    } else {
        parent = -1;
    }
    if (level == parentLevel + 1 && CurrentWithOffsets(SiblingTables)) {
        // Direct children (or the top-level nodes): follow the next-sibling chain.
        int32_t child = parent >= 0 ? (HasChildNodes(parent) ? parent + 1 : -1) : (NodeCount > 0 ? 0 : -1);
        while (child >= 0) {
            outIndexes.push_back(child);
            outStarts.push_back(GetNodeOffset(child));
            const int32_t next = ReadNextSiblingTable(child);  // 0: none
            child = next > 0 ? next : -1;
        }
        return int32_t(outIndexes.size());
    }
    // The scan begins at the parent itself, so index and textStart describe the node whose marker
    // p is.
    int32_t index = first;
    for (int32_t p = FindMarker(textStart); p >= 0; p = FindMarker(int64_t(p) + MarkerLength), ++index) {
        const int32_t nodeLevel = ReadInt32At(int64_t(p) + MarkerLength);
        // The parent is exempt from this test, as its own level would end the scan at once. The
        // first later node that is not deeper lies outside the subtree.
        if (index > parent && parent >= 0 && nodeLevel <= parentLevel) break;
        if (nodeLevel == level) {
            outIndexes.push_back(index);
            outStarts.push_back(textStart);
        }
        textStart = p + MarkerLength + HeaderLength;
    }
    return int32_t(outIndexes.size());
}

// Walks every node once and collects those whose check byte is exactly 1. The optional lists stay
// parallel to outIndexes, and all given lists are emptied first.
int32_t TreeBoxData::ListCheckedNodes(IntArray& outIndexes, TextArray* outTexts, IntArray* outExtras,
                                      IntArray* outStarts) const {
    outIndexes.clear();
    if (outTexts) outTexts->clear();
    if (outExtras) outExtras->clear();
    if (outStarts) outStarts->clear();
    int32_t textStart = 0;
    int32_t index = 0;
    for (int32_t p = FindMarker(0); p >= 0; p = FindMarker(int64_t(p) + MarkerLength), ++index) {
        const int64_t header = int64_t(p) + MarkerLength;
        if (ReadByteAt(header + kCheckField) == 1) {
            outIndexes.push_back(index);
            if (outTexts) outTexts->push_back(ReadTextAt(textStart));
            if (outExtras) outExtras->push_back(ReadInt32At(header + kExtraField));
            if (outStarts) outStarts->push_back(textStart);
        }
        textStart = int32_t(header) + HeaderLength;
    }
    return int32_t(outIndexes.size());
}

// Level and tag are adjacent in the header, so one pattern tests both. The first match counts: if
// it is the third node, the span from byte 0 holds 3 nodes and the index is 2.
int32_t TreeBoxData::FindTag2Root() const {
    ByteBuffer pattern = Marker;
    node_bytes::AppendInt32(pattern, 0);  // level 0
    node_bytes::AppendInt32(pattern, 2);  // tag 2
    const int32_t m = FindBytes(pattern, 0);
    if (m < 0) return -1;
    return CountNodesInSpan({0, LastByteAfterMarker(m)}) - 1;
}
