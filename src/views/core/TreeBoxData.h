// The tree box's data: its nodes in one byte buffer, the index tables that make lookups fast, and the
// structure queries that recover parents, siblings and subtrees from the buffer. No window here: the
// tree box control derives from this class and adds painting and input.
//
// Node buffer (read byte by byte by other code, so the layout is fixed): nodes in depth-first order,
// each one its text as UTF-16LE (no terminator), the marker bytes 01 02 03 04, then a header of
// HeaderLength bytes, all integers 32-bit little-endian:
//
//     +0 level   +4 tag   +8 selectedImage   +12 extra   +16 expandState (byte)   +17 checkState (byte)
//     +18 textColour   +22 backColour        (the two colours are absent when NoColours is set)
//
// A node's level is 0 at the top and at most the previous node's level + 1; a node's descendants
// follow it contiguously. Nodes are found by scanning for the marker, so no text may contain it: texts
// are stored with the few code units that could make one escaped (see StoredTextBytes), and every
// reader gets the text back as it was given.
//
// Position records (IntArray): text start, last header byte, level. An absent or short record counts
// as empty and is filled by locating the node.
//
// Threads: everything runs on the UI thread except the four index builds, which run on one worker
// thread per table (started by the first request, stopped and joined when the box goes).
// A build copies the buffer under the store lock (every change of the buffer's bytes holds it), fills a
// fresh table and swaps it in under its table's guard lock; readers test currency and read under that
// lock. Tables are stamped with the buffer length and a layout version, so a table built for an older
// layout is never taken for current even when the length came back to the same value.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

#include "base/core/Containers.h"
#include "base/core/Events.h"
#include "base/core/ObjectBase.h"
#include "services/Queues.h"

class TreeBoxData : public Object<TreeBoxData> {
  public:
    static constexpr bool kValueEquality = true;
    // Header field offsets after the marker.
    static constexpr int32_t kLevelField = 0, kTagField = 4, kSelectedImageField = 8, kExtraField = 12,
                             kExpandField = 16, kCheckField = 17, kTextColourField = 18, kBackColourField = 22;
    static constexpr int32_t kHeaderWithColours = 26, kHeaderWithoutColours = 18;

    ByteBuffer NodeBuffer;  // read freely on the UI thread; change it only through the operations below
    // Marker and header length are settings fixed before nodes are added (SetNoColours sets both
    // header length and NoColours); the index builds read them.
    ByteBuffer Marker{"\x01\x02\x03\x04", 4};
    int32_t MarkerLength = 4;
    int32_t HeaderLength = kHeaderWithColours;
    int32_t NodeCount = 0;
    int32_t RedrawEnabled = 1;
    int32_t FirstShownNode = 0;
    int32_t CheckStateCount = 2;  // 2: cycling alternates 0 and 1; otherwise 0, 1, 2
    int32_t SelectionCause = 0;   // passed with the next SelectionChanged, then reset
    int32_t NoColours = 0;
    int32_t SelectedNode = -1;
    // Rows that the expansion states let show: node indexes in node order (row r is entry r - 1).
    int32_t ShownRowStamp = 0;
    int32_t ShownRowCount = 0;
    IntArray ShownRowTable;

    // (box, node or -1, cause: 0 program, 1 left click, 2 keyboard, 3 right click, reclick flag)
    EventBinding<TreeBoxData&, int32_t, int32_t, int32_t> SelectionChanged;
    // (box, text, tag, selectedImage, extra, expandState, checkState, textColour, backColour, level)
    EventBinding<TreeBoxData&, const Text&, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t>
        NodeAppended;

    TreeBoxData();
    // Copies the nodes and settings; the copy's index tables start stale and its events unbound.
    TreeBoxData(const TreeBoxData& other);
    TreeBoxData& operator=(const TreeBoxData& other);
    // Stops the index builds and waits for them.
    ~TreeBoxData() override;

    // Validates what it read (marker, header length, node count against the buffer); a bad stream
    // changes nothing.
    bool ReadFrom(BinaryStream& s) override;

    // ---- node store ------------------------------------------------------------------------------
    // Sets NoColours and the header length that goes with it; do it before adding nodes.
    void SetNoColours(bool on);

    // 1 and the record filled when node n is found; 0 (record cleared) otherwise. A non-empty record
    // is taken as node hintIndex's and the scan continues after it.
    int32_t LocateNode(int32_t n, IntArray* record, int32_t hintIndex) const;
    // The record of the node whose marker follows textStart; unchanged when no marker follows.
    void MakePositionRecord(int32_t textStart, IntArray* record) const;

    // Out of range or not found: "", -1, -1, 0, 255, 255, -1 (and -1 for every node with NoColours).
    Text GetNodeText(int32_t n, IntArray* record = nullptr) const;
    int32_t GetNodeLevel(int32_t n, IntArray* record = nullptr) const;
    int32_t GetNodeTag(int32_t n, IntArray* record = nullptr) const;
    int32_t GetNodeExtra(int32_t n, IntArray* record = nullptr) const;
    uint8_t GetNodeExpandState(int32_t n, IntArray* record = nullptr) const;
    uint8_t GetNodeCheckState(int32_t n, IntArray* record = nullptr) const;
    int32_t GetNodeColour(int32_t n, IntArray* record = nullptr) const;
    int32_t GetNodeSelectedImage(int32_t n, IntArray* record = nullptr) const;
    int32_t GetNodeBackColour(int32_t n, IntArray* record = nullptr) const;
    // The text from textStart up to the next marker.
    Text ReadTextAt(int32_t textStart) const;

    // Adds a node as parent's last child (record = parent's), or at the end at level 0 for parent < 0.
    // Returns its index, -1 when the parent cannot be located.
    int32_t InsertNode(int32_t parent, const Text& text, int32_t tag, int32_t selectedImage, int32_t extra,
                       uint8_t checkState, IntArray* record = nullptr, bool noRedraw = false);
    // Inserts before node n at n's level (record = n's); n out of range appends at the level of node
    // n - 1 (0 when there is none). Returns the new node's index, -1 when node n cannot be located.
    int32_t InsertNodeAt(int32_t n, const Text& text, int32_t tag, uint8_t checkState, IntArray* record = nullptr);
    // Appends without redrawing and raises NodeAppended; the caller keeps the level rule.
    void AppendNode(const Text& text, int32_t tag, int32_t extra, uint8_t expandState, int32_t level);
    // Appends one encoded node to out (extra 0, states 0, colours -1) without touching the box.
    void EncodeNode(ByteBuffer& out, const Text& text, int32_t tag, int32_t selectedImage, int32_t level) const;
    // Replaces node n with its descendants (mode 0) or only its descendants (modes 1 and 2; mode 2 keeps
    // the new first node's expand state) by encoded nodes. Returns the number of nodes removed; 0 when
    // n is out of range or bytes are not whole encoded nodes (then nothing changes). The node count
    // follows the markers in bytes; countDelta is what the caller expects them to be.
    int32_t ReplaceNodes(int32_t n, int32_t mode, const ByteBuffer& bytes, int32_t countDelta,
                         IntArray* record = nullptr);
    // Exchanges the spans of a and b (with their descendants when asked). False when either cannot be
    // located or the spans overlap.
    bool SwapNodes(int32_t a, int32_t b, bool withDescendants);
    void ClearNodes();
    // text nullptr keeps the text; expandState -1 keeps, -2 toggles; checkState 255 keeps, 254 cycles.
    // A changed text length updates the caller's record.
    bool SetNodeTextAndStates(int32_t n, const Text* text, int32_t expandState, uint8_t checkState,
                              IntArray* record = nullptr, bool noRedraw = false);
    bool SetNodeText(int32_t n, const Text& text, IntArray* record = nullptr, bool noRedraw = false);
    bool SetNodeCheckState(int32_t n, uint8_t state, bool cycle, IntArray* record = nullptr, bool noRedraw = false);
    bool ExpandNode(int32_t n, bool expand, bool toggle, IntArray* record = nullptr);

    // SelectedNode, reset to -1 first when it is out of range.
    int32_t GetSelectedNode();
    // Selects n (-1 none), reveals it and returns the SelectionChanged handler's result.
    int32_t SelectNode(int32_t n);
    int32_t RaiseSelectionChangedEvent(int32_t node, int32_t cause, int32_t reclick);

    // A text's bytes as the buffer holds them: UTF-16LE with U+0302, U+0403, U+FDD0 and a first unit
    // whose low byte is 04 each stored as U+FDD0 and the unit with both top bits flipped. So no text
    // lets the marker appear in the buffer, inside it or across the header bytes before it, and
    // every text comes back unchanged (TextFromStoredBytes).
    static ByteBuffer StoredTextBytes(TextView text);
    static Text TextFromStoredBytes(std::string_view bytes);

    // Repaints from node start (-1: all rows). Nothing to paint here; the tree box control paints.
    virtual void Redraw(int32_t start) {}
    // Expands the node's collapsed ancestors and scrolls it into view; the tree box control does it.
    virtual void EnsureNodeVisible(int32_t n, const IntArray* record) {}

    // ---- index tables ------------------------------------------------------------------------------
    // Starts a build of every table not built or requested for the current layout; returns 1.
    int32_t StartIndexTasks();
    // Runs build 1 (offsets), 2 (subtree ends), 3 (parents) or 4 (siblings) on the calling thread.
    int32_t RunIndexTask(int32_t taskId);
    void BuildNodeOffsetTable();
    void BuildSubtreeEndTable();
    void BuildParentTable();
    void BuildSiblingTables();
    bool IsOffsetTableCurrent() const;
    bool IsSubtreeEndTableCurrent() const;
    bool IsParentTableCurrent() const;
    bool AreSiblingTablesCurrent() const;
    // Marks every table stale (as a swap does, which keeps the length).
    void InvalidateIndexTables();
    // Asks running builds to stop and waits for them; no build starts afterwards.
    void StopIndexTasks();

    // Table reads; none tests currency. -1 for n out of range (0 for missing entries of a short table).
    int32_t GetNodeOffset(int32_t n) const;
    int32_t ReadParentTable(int32_t n) const;
    int32_t ReadSubtreeEndTable(int32_t n) const;       // 0: no descendants
    int32_t ReadPreviousSiblingTable(int32_t n) const;  // -1: none
    int32_t ReadNextSiblingTable(int32_t n) const;      // 0: none
    // The node whose text starts at textStart, searched forwards from entry from (from the start when
    // from < 0) or backwards from it (from the end when from < 0); NodeCount when there is none.
    int32_t FindNodeAtOffset(int32_t textStart, int32_t from, bool backwards) const;

    // start < 0: rebuilds ShownRowTable and returns its rows. start >= 0: writes to out the rows that
    // start's descendants give when start is expanded (record = start's) and returns their number.
    int32_t BuildRows(int32_t start, const IntArray* record, IntArray* out);
    bool IsShownRowTableCurrent() const;
    // Rebuilds the shown rows when they are stale (the painting calls it before it draws).
    void RefreshShownRowTable();
    int32_t GetNodeAtRow(int32_t row) const;   // 1-based; -1 when there is no such row
    int32_t FindRowEntry(int32_t node) const;  // 6 × (row - 1), -1 when the node has no row
    int32_t GetRowOfNode(int32_t node) const;  // 1 also for a node without a row

    // ---- structure queries --------------------------------------------------------------------------
    // Descendants of n (+1 with includeSelf), -1 when n is out of range or not found. outSpan: first
    // byte after n (n's text start with includeSelf), last byte of the subtree or -1, n's level + 1.
    int32_t GetSubtreeRange(int32_t n, IntArray* record, IntArray* outSpan, bool includeSelf) const;
    // All descendants of n; NodeCount for -1; -1 when n is out of range.
    int32_t CountChildNodes(int32_t n, IntArray* record = nullptr) const;
    // Nodes whose marker lies in (first byte, last byte); 0 when the last byte is -1.
    int32_t CountNodesInSpan(const IntArray& span) const;
    // Parent and siblings: the index, outRecord = the found node's record, outMarker = its marker
    // (-2 when a sibling query answered from the tables); -1 when there is none.
    int32_t GetParentNode(int32_t n, IntArray* record = nullptr, IntArray* outRecord = nullptr,
                          IntBox* outMarker = nullptr) const;
    int32_t GetPreviousSibling(int32_t n, IntArray* record = nullptr, IntArray* outRecord = nullptr,
                               IntBox* outMarker = nullptr) const;
    int32_t GetNextSibling(int32_t n, IntArray* record = nullptr, IntArray* outRecord = nullptr,
                           IntBox* outMarker = nullptr) const;
    int32_t FindParentMarker(int32_t n, IntArray* record = nullptr) const;
    // The level-0 ancestor of n; -1 when n is at level 0 or -1. Leaves n's record in record.
    int32_t GetTopLevelAncestor(int32_t n, IntArray* record = nullptr) const;
    bool HasChildNodes(int32_t n, IntArray* record = nullptr) const;
    // Nodes of a level (within parent's subtree when parent >= 0; level -1 then means its children).
    int32_t ListNodesAtLevel(int32_t level, IntArray& outIndexes, IntArray& outStarts, int32_t parent = -1) const;
    // Nodes with check state 1; absent outputs are neither cleared nor filled.
    int32_t ListCheckedNodes(IntArray& outIndexes, TextArray* outTexts, IntArray* outExtras, IntArray* outStarts) const;
    // The first node with level 0 and tag 2, -1 when none.
    int32_t FindTag2Root() const;

    ZT_OBJECT(rg_VarnixMingLingJi_ChuangKouZuJian, TreeBoxData, NodeBuffer, Marker, MarkerLength, HeaderLength, NodeCount, RedrawEnabled, FirstShownNode,
              CheckStateCount, SelectionCause, NoColours, SelectedNode, ShownRowStamp, ShownRowCount, ShownRowTable)

  protected:
    // Puts the vertical scroll bar back to its start when the nodes are cleared; the control does it.
    virtual void ResetVerticalScroll() {}

  private:
    enum class TableKind { Offsets, SubtreeEnds, Parents, Siblings };

    struct Snapshot {
        ByteBuffer bytes;
        ByteBuffer marker;
        int32_t nodeCount = 0, markerLength = 0, headerLength = 0;
        uint64_t version = 0;
    };

    // One index table with its build state. Entries are typed; siblings keep two arrays.
    struct IndexTable {
        std::vector<int32_t> entries;
        std::vector<int32_t> next;
        int32_t complete = 0;
        int32_t building = 0;
        int32_t stamp = -1;    // buffer length the table was built (or requested) for; -1 invalidated
        uint64_t version = 0;  // layout version the table was built (or requested) for
        mutable rg_VarnixDuiLieWeiYiLei guard;  // its Lock guards every field here
        // The table's build thread, started by the first request; it sleeps between builds.
        std::thread worker;
        bool requested = false;
        std::condition_variable_any wake;
    };

    // Node store helpers (all bounds-checked: bytes past the end read as 0).
    int32_t FindBytes(std::string_view pattern, int64_t from) const;
    int32_t FindBytesBackward(std::string_view pattern, int64_t lastByte) const;
    int32_t FindMarker(int64_t from) const { return FindBytes(Marker, from); }
    int32_t FindMarkerEndingBy(int64_t lastByte) const { return FindBytesBackward(Marker, lastByte); }
    ByteBuffer LevelPattern(int32_t level) const;
    int32_t ReadInt32At(int64_t pos) const;
    uint8_t ReadByteAt(int64_t pos) const;
    int32_t TextStartBeforeMarker(int32_t markerPos) const;
    int32_t LastByteAfterMarker(int32_t markerPos) const { return markerPos + MarkerLength + HeaderLength - 1; }
    // A record holds three items; a shorter one counts as empty.
    static bool IsRecord(const IntArray& record) { return record.size() >= 3; }
    // Nodes in bytes when they are whole encoded nodes (each marker followed by a whole header, the
    // last header ending the bytes); -1 otherwise.
    int32_t CountEncodedNodes(std::string_view bytes) const;
    // Node n's marker position (record filled when empty); -1 when out of range or not found.
    int32_t NodeMarker(int32_t n, IntArray& record) const;
    int32_t ReadHeaderInt(int32_t n, IntArray* record, int32_t field, int32_t failure) const;
    uint8_t ReadHeaderByte(int32_t n, IntArray* record, int32_t field) const;
    void EncodeFull(ByteBuffer& out, TextView text, int32_t level, int32_t tag, int32_t selectedImage,
                    int32_t extra, uint8_t expandState, uint8_t checkState) const;
    // Replaces removeLength bytes at pos under the store lock; a layout change gets a new version.
    void ChangeBuffer(int32_t pos, int32_t removeLength, std::string_view bytes, int32_t countDelta,
                      bool layoutChange);
    void NewLayoutLocked();
    void WriteByte(int32_t pos, uint8_t value);
    void PatchShownRows(int32_t n, IntArray& record, uint8_t before, uint8_t after);

    // Index helpers.
    IndexTable& Table(TableKind kind) const;
    bool TableCurrent(const IndexTable& table) const;
    bool CurrentWithOffsets(const IndexTable& table) const { return TableCurrent(table) && IsOffsetTableCurrent(); }
    int32_t TableEntry(const IndexTable& table, bool nextArray, int32_t n, int32_t missing) const;
    int32_t LastByteFromTable(int32_t n) const;
    std::shared_ptr<const Snapshot> TakeSnapshot();
    void RunBuild(TableKind kind);
    void IndexWorker(TableKind kind);

    // Query helpers (scan paths).
    int32_t ScanParentMarker(const IntArray& record) const;
    int32_t IndexBefore(int32_t n, int32_t textStart, const IntArray& record) const;

    static uint64_t NewLayoutVersion();

    mutable std::mutex storeLock_;  // held by every change of NodeBuffer, NodeCount and layoutVersion_
    uint64_t layoutVersion_;
    std::weak_ptr<const Snapshot> snapshot_;  // shared by the builds of one layout; under storeLock_
    uint64_t shownRowVersion_ = 0;
    mutable IndexTable OffsetTable, SubtreeEndTable, ParentTable, SiblingTables;
    std::atomic<bool> stopping_{false};
};
