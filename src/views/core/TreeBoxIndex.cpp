// The tree box's index tables (node offsets, subtree ends, parents, siblings), built on worker
// threads, and the shown-row table of the UI thread.
#include <algorithm>
#include <chrono>
#include <mutex>

#include "views/core/NodeBytes.h"
#include "views/core/TreeBoxData.h"

namespace {

enum class Walk { Done, Invalid, Interrupted };

// Walks the nodes of a snapshot in order, calling visit(index, markerPos, level). Invalid when the
// buffer breaks the node rules (a marker inside a header, a level that is negative or more than one
// deeper than the node before, a node count that differs from the markers): no table is built from
// such a buffer and readers scan it. Looks at interrupted() every 1024 nodes.
template <class Snap, class Visit, class Check>
Walk WalkNodes(const Snap& s, Visit&& visit, Check&& interrupted) {
    const std::string_view bytes(s.bytes);
    int64_t end = 0;
    int32_t index = 0;
    int32_t previousLevel = -1;
    for (int32_t p = node_bytes::Find(bytes, s.marker, 0); p >= 0;
         p = node_bytes::Find(bytes, s.marker, int64_t(p) + s.markerLength)) {
        if ((index & 1023) == 0 && interrupted()) return Walk::Interrupted;
        if (index >= s.nodeCount || p < end) return Walk::Invalid;
        end = int64_t(p) + s.markerLength + s.headerLength;
        if (end > int64_t(bytes.size())) return Walk::Invalid;
        const int32_t level = node_bytes::ReadInt32(bytes, int64_t(p) + s.markerLength);
        if (level < 0 || level > previousLevel + 1) return Walk::Invalid;
        visit(index, p, level);
        previousLevel = level;
        ++index;
    }
    return (index == s.nodeCount && end == int64_t(bytes.size())) ? Walk::Done : Walk::Invalid;
}

// Grows a list of per-level slots to hold index `level`, new slots -1.
void EnsureSlot(std::vector<int32_t>& slots, int32_t level) {
    if (int32_t(slots.size()) <= level) slots.resize(size_t(level) + 1, -1);
}

}  // namespace

TreeBoxData::IndexTable& TreeBoxData::Table(TableKind kind) const {
    switch (kind) {
        case TableKind::Offsets: return OffsetTable;
        case TableKind::SubtreeEnds: return SubtreeEndTable;
        case TableKind::Parents: return ParentTable;
        case TableKind::Siblings: break;
    }
    return SiblingTables;
}

// ---- currency and reads ------------------------------------------------------------------------------

bool TreeBoxData::TableCurrent(const IndexTable& table) const {
    std::lock_guard<Mutex> hold(table.guard.Lock);
    return table.complete && table.stamp == int32_t(NodeBuffer.size()) && table.version == layoutVersion_;
}

bool TreeBoxData::IsOffsetTableCurrent() const {
    return TableCurrent(OffsetTable);
}

bool TreeBoxData::IsSubtreeEndTableCurrent() const {
    return TableCurrent(SubtreeEndTable);
}

bool TreeBoxData::IsParentTableCurrent() const {
    return TableCurrent(ParentTable);
}

bool TreeBoxData::AreSiblingTablesCurrent() const {
    return TableCurrent(SiblingTables);
}

int32_t TreeBoxData::TableEntry(const IndexTable& table, bool nextArray, int32_t n, int32_t missing) const {
    if (n < 0 || n >= NodeCount) return -1;
    std::lock_guard<Mutex> hold(table.guard.Lock);
    const std::vector<int32_t>& entries = nextArray ? table.next : table.entries;
    return n < int32_t(entries.size()) ? entries[size_t(n)] : missing;
}

int32_t TreeBoxData::GetNodeOffset(int32_t n) const {
    return TableEntry(OffsetTable, false, n, 0);
}

int32_t TreeBoxData::ReadParentTable(int32_t n) const {
    return TableEntry(ParentTable, false, n, -1);
}

int32_t TreeBoxData::ReadSubtreeEndTable(int32_t n) const {
    return TableEntry(SubtreeEndTable, false, n, 0);
}

int32_t TreeBoxData::ReadPreviousSiblingTable(int32_t n) const {
    return TableEntry(SiblingTables, false, n, -1);
}

int32_t TreeBoxData::ReadNextSiblingTable(int32_t n) const {
    return TableEntry(SiblingTables, true, n, 0);
}

int32_t TreeBoxData::LastByteFromTable(int32_t n) const {
    return (n + 1 < NodeCount ? GetNodeOffset(n + 1) : int32_t(NodeBuffer.size())) - 1;
}

int32_t TreeBoxData::FindNodeAtOffset(int32_t textStart, int32_t from, bool backwards) const {
    std::lock_guard<Mutex> hold(OffsetTable.guard.Lock);
    // Text starts grow with the index, so the entry is found by bisection.
    const std::vector<int32_t>& offsets = OffsetTable.entries;
    const auto it = std::lower_bound(offsets.begin(), offsets.end(), textStart);
    if (it == offsets.end() || *it != textStart) return NodeCount;
    const int32_t index = int32_t(it - offsets.begin());
    const bool inRange = from < 0 || (backwards ? index <= from : index >= from);
    return inRange ? index : NodeCount;
}

int32_t TreeBoxData::CountNodesInSpan(const IntArray& span) const {
    if (span.size() < 2 || span[1] == -1) return 0;
    const int64_t first = span[0], last = span[1];
    if (IsOffsetTableCurrent()) {
        // Node i's marker lies just before node i + 1's text start (or the buffer's end).
        std::lock_guard<Mutex> hold(OffsetTable.guard.Lock);
        const std::vector<int32_t>& offsets = OffsetTable.entries;
        const int64_t headerSpan = int64_t(MarkerLength) + HeaderLength;
        const int32_t count = int32_t(offsets.size());
        auto markerOf = [&](int32_t i) {
            return (i + 1 < count ? int64_t(offsets[size_t(i) + 1]) : int64_t(NodeBuffer.size())) - headerSpan;
        };
        auto firstAtOrAfter = [&](int64_t pos) {  // first node whose marker is at or after pos
            int32_t lo = 0, hi = count;
            while (lo < hi) {
                const int32_t mid = lo + (hi - lo) / 2;
                if (markerOf(mid) < pos) lo = mid + 1; else hi = mid;
            }
            return lo;
        };
        return std::max(0, firstAtOrAfter(last + 1) - firstAtOrAfter(first));
    }
    int32_t count = 0;
    for (int32_t p = FindMarker(first); p >= 0 && p <= last; p = FindMarker(int64_t(p) + MarkerLength)) ++count;
    return count;
}

void TreeBoxData::InvalidateIndexTables() {
    for (IndexTable* table : {&OffsetTable, &SubtreeEndTable, &ParentTable, &SiblingTables}) {
        std::lock_guard<Mutex> hold(table->guard.Lock);
        table->complete = 0;
        table->stamp = -1;
    }
}

// ---- builds ----------------------------------------------------------------------------------------

std::shared_ptr<const TreeBoxData::Snapshot> TreeBoxData::TakeSnapshot() {
    std::lock_guard<std::mutex> hold(storeLock_);
    std::shared_ptr<const Snapshot> shared = snapshot_.lock();
    if (shared && shared->version == layoutVersion_) return shared;
    auto copy = std::make_shared<Snapshot>();
    copy->bytes = NodeBuffer;
    copy->marker = Marker;
    copy->nodeCount = NodeCount;
    copy->markerLength = MarkerLength;
    copy->headerLength = HeaderLength;
    copy->version = layoutVersion_;
    snapshot_ = copy;
    return copy;
}

// A tree of at most this many bytes (about a thousand nodes) has its tables built at once on the
// caller's thread: that takes less than starting or waking a thread for each table, which a window's
// first paint would wait for on a busy machine.
constexpr size_t kTablesBuiltAtOnceBytes = 64 * 1024;

int32_t TreeBoxData::StartIndexTasks() {
    if (stopping_) return 1;
    const int32_t length = int32_t(NodeBuffer.size());
    const bool atOnce = NodeBuffer.size() <= kTablesBuiltAtOnceBytes;
    for (TableKind kind : {TableKind::Offsets, TableKind::SubtreeEnds, TableKind::Parents, TableKind::Siblings}) {
        IndexTable& table = Table(kind);
        {
            std::lock_guard<Mutex> hold(table.guard.Lock);
            if (table.stamp == length && table.version == layoutVersion_) continue;  // built or requested
            table.complete = 0;
            table.stamp = length;
            table.version = layoutVersion_;
            if (table.guard.Busy) {
                table.guard.Again = 1;  // the running build starts over with the new buffer
                continue;
            }
            if (!atOnce) {
                table.requested = true;
                if (!table.worker.joinable()) table.worker = std::thread([this, kind] { IndexWorker(kind); });
                table.wake.notify_one();
                continue;
            }
        }
        RunBuild(kind);
    }
    return 1;
}

void TreeBoxData::IndexWorker(TableKind kind) {
    IndexTable& table = Table(kind);
    std::unique_lock<Mutex> hold(table.guard.Lock);
    for (;;) {
        table.wake.wait(hold, [&] { return table.requested || stopping_; });
        if (stopping_) return;
        table.requested = false;
        hold.unlock();
        RunBuild(kind);
        hold.lock();
    }
}

int32_t TreeBoxData::RunIndexTask(int32_t taskId) {
    switch (taskId) {
        case 1: BuildNodeOffsetTable(); break;
        case 2: BuildSubtreeEndTable(); break;
        case 3: BuildParentTable(); break;
        case 4: BuildSiblingTables(); break;
        default: break;
    }
    return 0;
}

void TreeBoxData::BuildNodeOffsetTable() {
    RunBuild(TableKind::Offsets);
}

void TreeBoxData::BuildSubtreeEndTable() {
    RunBuild(TableKind::SubtreeEnds);
}

void TreeBoxData::BuildParentTable() {
    RunBuild(TableKind::Parents);
}

void TreeBoxData::BuildSiblingTables() {
    RunBuild(TableKind::Siblings);
}

void TreeBoxData::RunBuild(TableKind kind) {
    IndexTable& table = Table(kind);
    {
        std::lock_guard<Mutex> hold(table.guard.Lock);
        if (stopping_ || !table.guard.TryBegin()) return;  // a running build takes the request as "again"
        table.building = 1;
    }
    auto interrupted = [&] { return stopping_.load() || table.guard.TakeAgain(); };
    for (;;) {
        const std::shared_ptr<const Snapshot> snap = TakeSnapshot();
        std::vector<int32_t> entries, next;
        Walk walk = Walk::Invalid;
        if (snap->nodeCount > 0) {
            const size_t count = size_t(snap->nodeCount);
            switch (kind) {
                case TableKind::Offsets: {
                    entries.reserve(count);
                    int64_t textStart = 0;
                    walk = WalkNodes(*snap, [&](int32_t, int32_t p, int32_t) {
                        entries.push_back(int32_t(textStart));
                        textStart = int64_t(p) + snap->markerLength + snap->headerLength;
                    }, interrupted);
                    break;
                }
                case TableKind::SubtreeEnds: {
                    // open[k]: the latest node of level k; when the level falls, the nodes left open
                    // above it end with the node just before.
                    entries.assign(count, 0);
                    std::vector<int32_t> open;
                    int32_t previousLevel = -1;
                    walk = WalkNodes(*snap, [&](int32_t i, int32_t, int32_t level) {
                        EnsureSlot(open, level);
                        for (int32_t k = level; k < previousLevel; ++k) entries[size_t(open[size_t(k)])] = i - 1;
                        open[size_t(level)] = i;
                        previousLevel = level;
                    }, interrupted);
                    for (int32_t k = 0; walk == Walk::Done && k < previousLevel; ++k)
                        entries[size_t(open[size_t(k)])] = snap->nodeCount - 1;
                    break;
                }
                case TableKind::Parents: {
                    // last[L + 1]: the latest node of level L, so last[L] is the parent of a level-L node.
                    entries.reserve(count);
                    std::vector<int32_t> last{-1};
                    walk = WalkNodes(*snap, [&](int32_t i, int32_t, int32_t level) {
                        EnsureSlot(last, level + 1);
                        last[size_t(level) + 1] = i;
                        entries.push_back(last[size_t(level)]);
                    }, interrupted);
                    break;
                }
                case TableKind::Siblings: {
                    entries.reserve(count);
                    std::vector<int32_t> last{-1};
                    int32_t previousLevel = -1;
                    walk = WalkNodes(*snap, [&](int32_t i, int32_t, int32_t level) {
                        if (level < previousLevel)
                            std::fill(last.begin() + level + 1, last.begin() + previousLevel + 1, -1);
                        else
                            EnsureSlot(last, level);
                        entries.push_back(last[size_t(level)]);
                        last[size_t(level)] = i;
                        previousLevel = level;
                    }, interrupted);
                    if (walk == Walk::Done) {
                        next.assign(count, 0);
                        for (size_t i = 0; i < count; ++i) {
                            if ((i & 1023) == 0 && interrupted()) {
                                walk = Walk::Interrupted;
                                break;
                            }
                            if (entries[i] != -1) next[size_t(entries[i])] = int32_t(i);
                        }
                    }
                    break;
                }
            }
        }
        if (stopping_) break;
        if (walk == Walk::Interrupted) continue;  // a new request: start over with a fresh copy
        std::lock_guard<Mutex> hold(table.guard.Lock);
        if (table.guard.TakeAgain()) continue;
        if (walk == Walk::Done) {
            table.entries = std::move(entries);
            table.next = std::move(next);
            table.stamp = int32_t(snap->bytes.size());
            table.version = snap->version;
            table.complete = 1;
        }
        // An empty or broken buffer leaves the table not complete; readers scan.
        table.guard.Busy = 0;
        table.building = 0;
        return;
    }
    std::lock_guard<Mutex> hold(table.guard.Lock);
    table.guard.Busy = 0;
    table.guard.Again = 0;
    table.building = 0;
}

void TreeBoxData::StopIndexTasks() {
    stopping_ = true;
    for (IndexTable* table : {&OffsetTable, &SubtreeEndTable, &ParentTable, &SiblingTables}) {
        std::thread worker;
        {
            std::lock_guard<Mutex> hold(table->guard.Lock);
            table->wake.notify_all();
            worker = std::move(table->worker);
        }
        if (worker.joinable()) worker.join();
        // A build that a caller runs on a thread of its own sees the stop at its next check.
        for (;;) {
            {
                std::lock_guard<Mutex> hold(table->guard.Lock);
                if (!table->guard.Busy) break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
}

// ---- shown rows ----------------------------------------------------------------------------------

bool TreeBoxData::IsShownRowTableCurrent() const {
    return ShownRowStamp == int32_t(NodeBuffer.size()) && shownRowVersion_ == layoutVersion_;
}

void TreeBoxData::RefreshShownRowTable() {
    if (IsShownRowTableCurrent()) return;
    ShownRowStamp = int32_t(NodeBuffer.size());
    shownRowVersion_ = layoutVersion_;
    ShownRowCount = BuildRows(-1, nullptr, nullptr);
}

int32_t TreeBoxData::BuildRows(int32_t start, const IntArray* record, IntArray* out) {
    IntArray previous;  // record of the last node handled (or of start)
    int32_t previousIndex = -1;
    int32_t endByte = -1;
    IntArray* rows = out;
    if (start < 0) {
        ShownRowTable.clear();
        ShownRowTable.reserve(size_t(NodeCount));
        rows = &ShownRowTable;
    } else {
        if (out) out->clear();
        if (record) previous = *record;
        IntArray span;
        if (GetSubtreeRange(start, &previous, &span, false) <= 0) return 0;
        endByte = span[1];
        previousIndex = start;
    }
    int32_t count = 0;
    for (int32_t k = previousIndex + 1; k < NodeCount;) {
        IntArray current = previous;
        if (!LocateNode(k, &current, previousIndex)) break;
        if (rows) rows->push_back(k);
        ++count;
        int32_t last = k;
        if (GetNodeExpandState(k, &current) < 2) {
            // Collapsed: its descendants give no rows.
            IntArray span;
            const int32_t descendants = GetSubtreeRange(k, &current, &span, false);
            if (descendants > 0) {
                last = k + descendants;
                current[1] = span[1];
            }
        }
        if (start >= 0 && current[1] == endByte) break;
        previous = std::move(current);
        previousIndex = last;
        k = last + 1;
    }
    return count;
}

void TreeBoxData::PatchShownRows(int32_t n, IntArray& record, uint8_t before, uint8_t after) {
    if ((before >= 2) == (after >= 2) || !IsShownRowTableCurrent()) return;
    const int32_t entry = FindRowEntry(n);
    if (entry < 0) {
        // A node without a row opened or closed: rebuild at the next paint.
        ShownRowStamp = -1;
        std::lock_guard<Mutex> hold(OffsetTable.guard.Lock);
        OffsetTable.stamp = -1;
        return;
    }
    IntArray rows;
    const int32_t count = BuildRows(n, &record, &rows);
    if (count <= 0) return;
    const auto at = ShownRowTable.begin() + (entry / 6 + 1);
    if (after >= 2) {
        ShownRowTable.insert(at, rows.begin(), rows.end());
        ShownRowCount += count;
    } else {
        ShownRowTable.erase(at, at + std::min<ptrdiff_t>(count, ShownRowTable.end() - at));
        ShownRowCount -= count;
    }
}

int32_t TreeBoxData::GetNodeAtRow(int32_t row) const {
    if (row < 1 || row > int32_t(ShownRowTable.size())) return -1;
    return ShownRowTable[size_t(row) - 1];
}

int32_t TreeBoxData::FindRowEntry(int32_t node) const {
    // Rows are in node order.
    const auto it = std::lower_bound(ShownRowTable.begin(), ShownRowTable.end(), node);
    if (it == ShownRowTable.end() || *it != node) return -1;
    return int32_t(it - ShownRowTable.begin()) * 6;
}

int32_t TreeBoxData::GetRowOfNode(int32_t node) const {
    return FindRowEntry(node) / 6 + 1;
}
