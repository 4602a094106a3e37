#include "base/ui/X11Clipboard.h"

#include <poll.h>
#include <sys/mman.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "base/core/Charset.h"
#include "base/core/MessagePump.h"

namespace {

struct FreeReply {
    void operator()(void* p) const { std::free(p); }
};
template <class T>
using Reply = std::unique_ptr<T, FreeReply>;

using Clock = std::chrono::steady_clock;

// The pieces of a property are asked for this many 32-bit units at a time.
constexpr uint32_t kPropertyPieceUnits = 1u << 20;
constexpr uint64_t kMostTargetsBytes = 1u << 16;

enum AtomIndex {
    kClipboard,
    kTargets,
    kUtf8String,
    kUtf8Plain,
    kPlain,
    kIncr,
    kProperty,
    kDropSelection,
    kClipboardManager,
    kSaveTargets,
    kMultiple,
    kTimestamp,
    kAtomPair,
    kAtomCount
};
constexpr const char* kAtomNames[kAtomCount] = {"CLIPBOARD",    "TARGETS",           "UTF8_STRING",
                                                "text/plain;charset=utf-8", "text/plain", "INCR",
                                                "ZELTRAC_CLIPBOARD", "XdndSelection",  "CLIPBOARD_MANAGER",
                                                "SAVE_TARGETS", "MULTIPLE",          "TIMESTAMP",
                                                "ATOM_PAIR"};

// Targets that every holder lists and that carry no content of their own.
bool IsBookkeepingTarget(std::string_view name) {
    return name == "TARGETS" || name == "TIMESTAMP" || name == "MULTIPLE" || name == "SAVE_TARGETS" ||
           name == "DELETE" || name == "INSERT_PROPERTY" || name == "INSERT_SELECTION";
}

// A connection of its own to the display, with an input-only window that hears its own property
// changes, and the atoms both the read and the handover use.
class XLink {
  public:
    explicit XLink(const std::string& display) {
        int screenNumber = 0;
        c_ = xcb_connect(display.empty() ? nullptr : display.c_str(), &screenNumber);
        if (!c_ || xcb_connection_has_error(c_)) return;
        xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c_));
        for (int i = 0; i < screenNumber && screens.rem > 0; ++i) xcb_screen_next(&screens);
        if (screens.rem == 0) return;
        window_ = xcb_generate_id(c_);
        const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(c_, XCB_COPY_FROM_PARENT, window_, screens.data->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, screens.data->root_visual, XCB_CW_EVENT_MASK, &events);
        xcb_intern_atom_cookie_t cookies[kAtomCount];
        for (int i = 0; i < kAtomCount; ++i)
            cookies[i] = xcb_intern_atom(c_, 0, uint16_t(std::char_traits<char>::length(kAtomNames[i])), kAtomNames[i]);
        for (int i = 0; i < kAtomCount; ++i) {
            Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(c_, cookies[i], nullptr));
            if (!reply) return;
            atoms_[i] = reply->atom;
        }
        ok_ = true;
    }
    ~XLink() {
        if (c_) xcb_disconnect(c_);
    }
    XLink(const XLink&) = delete;
    XLink& operator=(const XLink&) = delete;

    bool Ok() const { return ok_ && !xcb_connection_has_error(c_); }
    xcb_connection_t* C() const { return c_; }
    xcb_window_t Window() const { return window_; }
    xcb_atom_t Atom(AtomIndex i) const { return atoms_[i]; }

    xcb_atom_t Intern(const std::string& name) {
        if (name == "STRING") return XCB_ATOM_STRING;
        Reply<xcb_intern_atom_reply_t> reply(
            xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, uint16_t(name.size()), name.data()), nullptr));
        return reply ? reply->atom : xcb_atom_t(XCB_NONE);
    }
    // The names of atoms (empty for those the server does not know).
    std::vector<std::string> Names(const std::vector<xcb_atom_t>& atoms) {
        std::vector<xcb_get_atom_name_cookie_t> cookies;
        for (xcb_atom_t a : atoms) cookies.push_back(xcb_get_atom_name(c_, a));
        std::vector<std::string> names;
        for (xcb_get_atom_name_cookie_t cookie : cookies) {
            Reply<xcb_get_atom_name_reply_t> reply(xcb_get_atom_name_reply(c_, cookie, nullptr));
            names.emplace_back(reply ? std::string(xcb_get_atom_name_name(reply.get()),
                                                   size_t(xcb_get_atom_name_name_length(reply.get())))
                                     : std::string());
        }
        return names;
    }
    xcb_window_t Owner(xcb_atom_t selection) {
        Reply<xcb_get_selection_owner_reply_t> reply(
            xcb_get_selection_owner_reply(c_, xcb_get_selection_owner(c_, selection), nullptr));
        return reply ? reply->owner : xcb_window_t(XCB_NONE);
    }
    // The next event, or null after waitMs without one.
    Reply<xcb_generic_event_t> Next(int waitMs) {
        if (xcb_generic_event_t* e = xcb_poll_for_event(c_)) return Reply<xcb_generic_event_t>(e);
        pollfd fd{xcb_get_file_descriptor(c_), POLLIN, 0};
        ::poll(&fd, 1, waitMs);
        return Reply<xcb_generic_event_t>(xcb_poll_for_event(c_));
    }

  private:
    xcb_connection_t* c_ = nullptr;
    xcb_window_t window_ = 0;
    xcb_atom_t atoms_[kAtomCount] = {};
    bool ok_ = false;
};

uint8_t EventType(const xcb_generic_event_t* e) {
    return e->response_type & 0x7F;
}

// The reading side of a connection: asks the holder for the selection and gathers what it sends.
class Connection : public XLink {
  public:
    Connection(const std::string& display, const std::atomic<bool>& stop, int32_t silenceMs, Clock::time_point deadline)
        : XLink(display), stop_(stop), silenceMs_(silenceMs), deadline_(deadline) {}

    // Watches the holder's window: once it is destroyed (its program quit or dropped its
    // connection), every wait ends at once (OwnerGone).
    void WatchOwner(xcb_window_t owner) {
        const uint32_t events = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        Reply<xcb_generic_error_t> error(
            xcb_request_check(C(), xcb_change_window_attributes_checked(C(), owner, XCB_CW_EVENT_MASK, &events)));
        owner_ = owner;
        ownerGone_ = error != nullptr;
    }

    // Asks the holder for the selection as `target` into our property; false when it refuses (or
    // stays silent).
    bool Convert(xcb_atom_t selection, xcb_atom_t target) {
        xcb_delete_property(C(), Window(), Atom(kProperty));
        xcb_convert_selection(C(), Window(), selection, target, Atom(kProperty), XCB_CURRENT_TIME);
        xcb_flush(C());
        Reply<xcb_generic_event_t> event = WaitFor([&](const xcb_generic_event_t* e) {
            if (EventType(e) != XCB_SELECTION_NOTIFY) return false;
            const auto* n = reinterpret_cast<const xcb_selection_notify_event_t*>(e);
            return n->requestor == Window() && n->selection == selection;
        });
        if (!event) return false;
        return reinterpret_cast<const xcb_selection_notify_event_t*>(event.get())->property != XCB_NONE;
    }

    // Our property's whole value, read in pieces, each handed to `take` (false from it ends the
    // read); its type and format. False when it cannot be read, or when it is longer than mostBytes
    // (TooLong: then it is not read further).
    template <class Take>
    bool ReadProperty(Take&& take, xcb_atom_t& type, uint8_t& format, bool deleteIt, uint64_t mostBytes = UINT64_MAX) {
        uint64_t read = 0;
        for (uint32_t offset = 0;; offset += kPropertyPieceUnits) {
            Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
                C(), xcb_get_property(C(), 0, Window(), Atom(kProperty), XCB_GET_PROPERTY_TYPE_ANY, offset, kPropertyPieceUnits),
                nullptr));
            if (!reply) return false;
            type = reply->type;
            format = reply->format;
            const auto length = uint64_t(xcb_get_property_value_length(reply.get()));
            if (read + length + reply->bytes_after > mostBytes) {
                tooLong_ = true;
                return false;
            }
            read += length;
            if (!take(std::string_view(static_cast<const char*>(xcb_get_property_value(reply.get())), size_t(length))))
                return false;
            if (reply->bytes_after == 0) break;
        }
        if (deleteIt) {
            xcb_delete_property(C(), Window(), Atom(kProperty));
            xcb_flush(C());
        }
        return true;
    }
    bool ReadProperty(std::string& value, xcb_atom_t& type, uint8_t& format, bool deleteIt, uint64_t mostBytes) {
        value.clear();
        return ReadProperty(
            [&](std::string_view piece) {
                value.append(piece);
                return true;
            },
            type, format, deleteIt, mostBytes);
    }

    // An incremental transfer, started by deleting the property that announced it: the holder puts
    // the text into our property piece by piece, each time we have deleted the piece before; an empty
    // piece ends it. Every piece must be of `target`'s type (else WrongType). `take` gets each
    // piece's bytes (false from it ends the transfer); at most mostBytes come in all (else TooLong).
    template <class Take>
    bool ReadIncrementally(xcb_atom_t target, uint64_t mostBytes, Take&& take) {
        uint64_t gathered = 0;
        for (;;) {
            Reply<xcb_generic_event_t> event = WaitFor([&](const xcb_generic_event_t* e) {
                if (EventType(e) != XCB_PROPERTY_NOTIFY) return false;
                const auto* n = reinterpret_cast<const xcb_property_notify_event_t*>(e);
                return n->window == Window() && n->atom == Atom(kProperty) && n->state == XCB_PROPERTY_NEW_VALUE;
            });
            if (!event) return false;
            xcb_atom_t type = XCB_NONE;
            uint8_t format = 0;
            uint64_t piece = 0;
            const bool read = ReadProperty(
                [&](std::string_view bytes) {
                    piece += bytes.size();
                    if (bytes.empty()) return true;
                    // The type shows with the first bytes, before any of them is taken.
                    if (type != target || format != 8) {
                        wrongType_ = type;
                        return false;
                    }
                    return take(bytes);
                },
                type, format, true, mostBytes - gathered);
            if (!read) return false;
            if (piece == 0) return true;
            gathered += piece;
        }
    }

    bool TimedOut() const { return timedOut_; }
    bool Overdue() const { return overdue_; }
    bool OwnerGone() const { return ownerGone_; }
    bool TooLong() const { return tooLong_; }
    void SetTooLong() { tooLong_ = true; }
    // The type of an answer that was not text (XCB_NONE: none came).
    xcb_atom_t WrongType() const { return wrongType_; }
    void SetWrongType(xcb_atom_t type) { wrongType_ = type; }

  private:
    // The next event that `wanted` accepts; null when the holder keeps silent for silenceMs, the
    // read's whole time is up, the holder's window goes, the connection breaks or the read is stopped.
    template <class Wanted>
    Reply<xcb_generic_event_t> WaitFor(Wanted&& wanted) {
        const auto silenceEnd = Clock::now() + std::chrono::milliseconds(silenceMs_);
        for (;;) {
            // A stop ends the read at once, however fast the holder sends.
            while (!ownerGone_ && !stop_.load(std::memory_order_relaxed)) {
                xcb_generic_event_t* e = xcb_poll_for_event(C());
                if (!e) break;
                Reply<xcb_generic_event_t> event(e);
                if (EventType(e) == XCB_DESTROY_NOTIFY &&
                    reinterpret_cast<const xcb_destroy_notify_event_t*>(e)->window == owner_)
                    ownerGone_ = true;
                else if (wanted(event.get()))
                    return event;
            }
            if (ownerGone_ || xcb_connection_has_error(C()) || stop_.load(std::memory_order_relaxed)) return nullptr;
            const auto now = Clock::now();
            if (now >= deadline_) {
                overdue_ = true;
                return nullptr;
            }
            if (now >= silenceEnd) {
                timedOut_ = true;
                return nullptr;
            }
            pollfd fd{xcb_get_file_descriptor(C()), POLLIN, 0};
            ::poll(&fd, 1, 50);
        }
    }

    xcb_window_t owner_ = XCB_NONE;
    xcb_atom_t wrongType_ = XCB_NONE;
    bool timedOut_ = false;
    bool overdue_ = false;
    bool ownerGone_ = false;
    bool tooLong_ = false;
    const std::atomic<bool>& stop_;
    const int32_t silenceMs_;
    const Clock::time_point deadline_;
};

ClipboardContent Unreadable(const Text& problem) {
    ClipboardContent content;
    content.kind = ClipboardContent::Kind::Unreadable;
    content.problem = problem;
    return content;
}

// Memory of its own for gathered bytes, given back to the system as soon as it is freed: the bytes
// of a large text go while it is decoded, and those of a refused one at once.
class MappedBlock {
  public:
    explicit MappedBlock(size_t capacity) : capacity_(capacity) {
        void* p = ::mmap(nullptr, capacity, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) throw std::bad_alloc();
        data_ = static_cast<char*>(p);
    }
    ~MappedBlock() { ::munmap(data_, capacity_); }
    MappedBlock(const MappedBlock&) = delete;
    MappedBlock& operator=(const MappedBlock&) = delete;

    std::string_view View() const { return std::string_view(data_, size_); }
    size_t Room() const { return capacity_ - size_; }
    void Append(std::string_view bytes) {
        std::char_traits<char>::copy(data_ + size_, bytes.data(), bytes.size());
        size_ += bytes.size();
    }

  private:
    char* data_ = nullptr;
    size_t capacity_;
    size_t size_ = 0;
};

// A text's bytes as they come, kept in blocks (a single string grown to gigabytes would be copied at
// every doubling, the old and the new copy both in memory for a moment), and the UTF-16 code units
// they decode to counted as they come: every byte that is not a UTF-8 continuation byte starts a
// character (or a replacement character for a malformed one), so their count is never more than
// the units of the text, and a text found past its bound is refused before it is decoded.
class GatheredBytes {
  public:
    explicit GatheredBytes(bool latin1) : latin1_(latin1) {}

    void Append(std::string_view piece) {
        while (!piece.empty()) {
            if (blocks_.empty() || blocks_.back()->Room() == 0) blocks_.push_back(std::make_unique<MappedBlock>(kBlockBytes));
            const size_t n = std::min(piece.size(), blocks_.back()->Room());
            blocks_.back()->Append(piece.substr(0, n));
            piece.remove_prefix(n);
        }
    }
    // Appends a piece and counts its units: false when they pass mostUnits (the piece is not kept).
    bool AppendCounted(std::string_view piece, uint64_t mostUnits) {
        uint64_t units = piece.size();
        if (!latin1_) {
            units = 0;
            for (const char b : piece) units += uint64_t((uint8_t(b) & 0xC0) != 0x80);
        }
        units_ += units;
        if (units_ > mostUnits) return false;
        Append(piece);
        size_ += piece.size();
        return true;
    }
    uint64_t Size() const { return size_; }

    // The text (UTF-8, or Latin-1), each block given back once it is decoded.
    Text TakeText() {
        Text text;
        // Never more code units than bytes; the room left over is never touched.
        text.reserve(size_t(size_));
        if (latin1_) {
            for (std::unique_ptr<MappedBlock>& block : blocks_) {
                for (const char b : block->View()) text.push_back(char16_t(static_cast<unsigned char>(b)));
                block.reset();
            }
        } else {
            size_t block = 0, blockStart = 0;
            std::string joined;  // the few bytes of a slice that spans two blocks
            DecodeUtf8InPieces(
                size_t(size_),
                [&](size_t from, size_t size) -> std::string_view {
                    while (block < blocks_.size() && from >= blockStart + blocks_[block]->View().size()) {
                        blockStart += blocks_[block]->View().size();
                        blocks_[block++].reset();
                    }
                    if (block == blocks_.size()) return {};
                    const std::string_view here = blocks_[block]->View();
                    if (from + size <= blockStart + here.size()) return here.substr(from - blockStart, size);
                    joined.assign(here.substr(from - blockStart));
                    for (size_t b = block + 1; b < blocks_.size() && joined.size() < size; ++b)
                        joined.append(blocks_[b]->View().substr(0, size - joined.size()));
                    return joined;
                },
                [&](std::string_view utf16le) {
                    text.append(reinterpret_cast<const char16_t*>(utf16le.data()), utf16le.size() / 2);
                    return true;
                },
                size_t(1) << 20);
        }
        blocks_.clear();
        size_ = units_ = 0;
        return text;
    }

  private:
    static constexpr size_t kBlockBytes = size_t(4) << 20;
    const bool latin1_;
    std::vector<std::unique_ptr<MappedBlock>> blocks_;
    uint64_t size_ = 0;
    uint64_t units_ = 0;
};

Text MegabytesHeld(uint64_t bytes) {
    return IntToText(int64_t(bytes >> 20));
}

}  // namespace

uint64_t X11ClipboardRead::MostBytesInMemory() {
    std::ifstream meminfo("/proc/meminfo");
    std::string key;
    uint64_t kilobytes = 0;
    while (meminfo >> key >> kilobytes) {
        if (key == "MemAvailable:") return MostBytesFor(kilobytes << 10);
        meminfo.ignore(64, '\n');
    }
    return MostBytesFor(0);
}

X11ClipboardRead::X11ClipboardRead(const Text& display, X11Selection selection, uint64_t mostUnits, int32_t silenceMs,
                                   uint64_t mostBytes, bool offerOnly)
    : selection_(selection),
      mostUnits_(mostUnits),
      mostBytes_(std::max<uint64_t>(mostBytes, 1)),
      silenceMs_(silenceMs),
      offerOnly_(offerOnly) {
    thread_ = std::thread([this, display = ToUtf8(display)] {
        try {
            Run(display);
        } catch (const std::bad_alloc&) {
            result_ = Unreadable(u"内存不足，放不下剪贴板中的文本（约 " +
                                 IntToText(int64_t(bytes_.load(std::memory_order_relaxed) >> 20)) + u" MB）");
        }
        done_.store(true, std::memory_order_release);
    });
}

X11ClipboardRead::~X11ClipboardRead() {
    Stop();
    if (thread_.joinable()) thread_.join();
}

ClipboardContent X11ClipboardRead::Take() {
    if (!Done()) return Unreadable(u"读取还没有结束");
    return std::move(result_);
}

ClipboardContent X11ClipboardRead::Wait(const ClipboardProgress& progress) {
    // A small text is there within moments; a large one is waited for while messages are handled.
    for (int i = 0; i < 20 && !Done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    while (!Done()) {
        if (progress && !progress(BytesSoFar())) Stop();
        WaitWithMessagePump(10);
    }
    return Take();
}

void X11ClipboardRead::Run(const std::string& display) {
    // UTF-8 takes at most three bytes per UTF-16 code unit (Latin-1 one); a text of more bytes is
    // surely too long. Neither is read past what memory holds.
    const uint64_t boxUtf8Bytes = mostUnits_ > UINT64_MAX / 3 ? UINT64_MAX : mostUnits_ * 3;
    const uint64_t mostUtf8Bytes = std::min(boxUtf8Bytes, mostBytes_);
    const int64_t wholeMs =
        int64_t(silenceMs_) + int64_t(std::min<uint64_t>(mostUtf8Bytes, uint64_t(1) << 40) * 1000 / kLeastBytesPerSecond);
    Connection x(display, stop_, silenceMs_, Clock::now() + std::chrono::milliseconds(wholeMs));
    if (!x.Ok()) {
        result_ = Unreadable(u"无法连接到显示服务器");
        return;
    }
    const xcb_atom_t source = selection_ == X11Selection::Primary ? xcb_atom_t(XCB_ATOM_PRIMARY)
                              : selection_ == X11Selection::Drop  ? x.Atom(kDropSelection)
                                                                  : x.Atom(kClipboard);
    bool latin1 = false;
    // A text past the bytes that memory holds is said to be so; one past the box's units as usual.
    const auto tooLong = [&] {
        if (mostBytes_ >= (latin1 ? mostUnits_ : boxUtf8Bytes)) return ClipboardContent::TooLongFor(mostUnits_);
        ClipboardContent content = ClipboardContent::TooLongFor(mostUnits_);
        content.problem = u"文本超过了 " + MegabytesHeld(mostBytes_) + u" MB，这台电脑现在的可用内存放不下";
        return content;
    };
    const auto silent = [&] {
        if (stop_.load(std::memory_order_relaxed)) return Unreadable(u"读取被中断");
        if (x.WrongType() != XCB_NONE) {
            const std::vector<std::string> names = x.Names({x.WrongType()});
            return Unreadable(u"复制它的程序交出的不是文本，而是 " + ToText(names.front().empty() ? "?" : names.front()) +
                              u" 类型的数据");
        }
        if (x.TooLong()) return tooLong();
        if (x.OwnerGone()) return Unreadable(u"复制它的程序已经退出，没有交完文本");
        if (x.Overdue())
            return Unreadable(u"复制它的程序在 " + IntToText((wholeMs + 999) / 1000) + u" 秒内没有交完文本");
        return Unreadable(x.TimedOut() ? Text(u"复制它的程序在 " + IntToText((silenceMs_ + 999) / 1000) +
                                              u" 秒内没有交出文本（它可能已经退出，或者太忙）")
                                       : Text(u"复制它的程序没有交出文本"));
    };
    const xcb_window_t owner = x.Owner(source);
    if (owner == XCB_NONE) return;  // nothing on it: Empty
    x.WatchOwner(owner);

    // What the holder offers: text in UTF-8, else in Latin-1, else nothing to paste. A holder that
    // lists no formats (or answers the list with something else) is asked for UTF-8 text.
    xcb_atom_t target = x.Atom(kUtf8String);
    if (x.Convert(source, x.Atom(kTargets))) {
        std::string value;
        xcb_atom_t type = XCB_NONE;
        uint8_t format = 0;
        // A list of formats is a few atoms; a holder that sends megabytes of them is not waited for.
        if (!x.ReadProperty(value, type, format, true, kMostTargetsBytes)) {
            result_ = x.TooLong() ? Unreadable(u"复制它的程序交出的格式清单太长") : silent();
            return;
        }
        if ((type == XCB_ATOM_ATOM || type == x.Atom(kTargets)) && format == 32) {
            std::vector<xcb_atom_t> targets(value.size() / sizeof(xcb_atom_t));
            std::char_traits<char>::copy(reinterpret_cast<char*>(targets.data()), value.data(),
                                         targets.size() * sizeof(xcb_atom_t));
            const auto offers = [&](xcb_atom_t a) { return std::find(targets.begin(), targets.end(), a) != targets.end(); };
            if (offers(x.Atom(kUtf8String))) {
                target = x.Atom(kUtf8String);
            } else if (offers(x.Atom(kUtf8Plain))) {
                target = x.Atom(kUtf8Plain);
            } else if (offers(XCB_ATOM_STRING)) {
                target = XCB_ATOM_STRING;
                latin1 = true;
            } else if (offers(x.Atom(kPlain))) {
                target = x.Atom(kPlain);
            } else {
                bool content = false;
                for (const std::string& name : x.Names(targets)) content = content || !IsBookkeepingTarget(name);
                if (content) result_.kind = ClipboardContent::Kind::NoText;
                return;
            }
        }
    } else if (stop_.load(std::memory_order_relaxed) || x.TimedOut() || x.Overdue() || x.OwnerGone()) {
        result_ = silent();
        return;
    }
    if (offerOnly_) {
        result_.kind = ClipboardContent::Kind::Text;
        return;
    }
    const uint64_t mostBytes = latin1 ? std::min(mostUnits_, mostBytes_) : mostUtf8Bytes;

    if (!x.Convert(source, target)) {
        result_ = silent();
        return;
    }
    // Read and deleted: a large text announces an incremental transfer, which the deletion starts.
    // The answer's type shows with its first piece: only text of the type asked for is taken.
    GatheredBytes gathered(latin1);
    const auto take = [&](std::string_view piece) {
        if (!gathered.AppendCounted(piece, mostUnits_)) {
            x.SetTooLong();
            return false;
        }
        bytes_.store(gathered.Size(), std::memory_order_relaxed);
        return true;
    };
    xcb_atom_t type = XCB_NONE;
    uint8_t format = 0;
    std::string announced;
    // (The four bytes that announce an incremental transfer always fit.)
    const bool read = x.ReadProperty(
        [&](std::string_view piece) {
            if (piece.empty()) return true;
            if (type == x.Atom(kIncr) && format == 32) {
                announced.append(piece);
                return true;
            }
            if (type != target || format != 8) {
                x.SetWrongType(type);
                return false;
            }
            return take(piece);
        },
        type, format, true, std::max<uint64_t>(mostBytes, sizeof(uint32_t)));
    if (!read) {
        result_ = silent();
        return;
    }
    if (type == x.Atom(kIncr) && format == 32) {
        // The announcement holds the least size of the text.
        uint32_t least = 0;
        if (announced.size() >= sizeof least) std::char_traits<char>::copy(reinterpret_cast<char*>(&least), announced.data(), sizeof least);
        if (least > mostBytes) x.SetTooLong();
        if (x.TooLong() || !x.ReadIncrementally(target, mostBytes, take)) {
            result_ = silent();
            return;
        }
    } else if (type != target) {
        // An empty answer of another type.
        if (type != XCB_NONE) x.SetWrongType(type);
        result_ = type == XCB_NONE ? ClipboardContent() : silent();
        return;
    }
    bytes_.store(gathered.Size(), std::memory_order_relaxed);
    Text text = gathered.TakeText();
    if (text.size() > mostUnits_) {
        result_ = ClipboardContent::TooLongFor(mostUnits_);
        return;
    }
    result_ = ClipboardContent::OfText(std::move(text));
}

namespace {

// Serves the clipboard's forms from the window of a handover's own connection: the list of forms,
// the time it took the clipboard, several forms in one request (MULTIPLE, as keepers ask), and each
// form whole or, when larger than a piece, in pieces (an incremental transfer, one piece each time
// the requestor has deleted the one before).
class FormServer {
  public:
    struct Form {
        xcb_atom_t target;
        std::shared_ptr<const std::string> bytes;
    };

    FormServer(XLink& x, std::vector<Form> forms, xcb_timestamp_t time, std::atomic<uint64_t>& sent)
        : x_(x), forms_(std::move(forms)), time_(time), sent_(sent) {
        const uint64_t most = uint64_t(xcb_get_maximum_request_length(x.C())) * 4;
        piece_ = size_t(std::clamp<uint64_t>(most > 1024 ? most - 1024 : most / 2, 1, X11ClipboardHandover::kPieceBytes));
    }

    void Request(const xcb_selection_request_event_t& r) {
        // A requestor of old names no property: the target is its name then.
        const xcb_atom_t property = r.property == XCB_NONE ? r.target : r.property;
        bool served = false;
        if (r.selection == x_.Atom(kClipboard) && r.owner == x_.Window()) {
            if (r.target == x_.Atom(kTargets)) {
                std::vector<xcb_atom_t> targets{x_.Atom(kTargets), x_.Atom(kMultiple), x_.Atom(kTimestamp)};
                for (const Form& form : forms_) targets.push_back(form.target);
                xcb_change_property(x_.C(), XCB_PROP_MODE_REPLACE, r.requestor, property, XCB_ATOM_ATOM, 32,
                                    uint32_t(targets.size()), targets.data());
                served = true;
            } else if (r.target == x_.Atom(kTimestamp)) {
                xcb_change_property(x_.C(), XCB_PROP_MODE_REPLACE, r.requestor, property, XCB_ATOM_INTEGER, 32, 1, &time_);
                served = true;
            } else if (r.target == x_.Atom(kMultiple) && r.property != XCB_NONE) {
                served = Multiple(r.requestor, property);
            } else {
                served = One(r.requestor, r.target, property);
            }
        }
        xcb_selection_notify_event_t n{};
        n.response_type = XCB_SELECTION_NOTIFY;
        n.requestor = r.requestor;
        n.selection = r.selection;
        n.target = r.target;
        n.property = served ? property : xcb_atom_t(XCB_NONE);
        n.time = r.time;
        xcb_send_event(x_.C(), 0, r.requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&n));
        xcb_flush(x_.C());
    }

    // A property deleted: the next piece when it is one of an incremental transfer's (true then).
    bool Deleted(const xcb_property_notify_event_t& p) {
        for (auto t = transfers_.begin(); t != transfers_.end(); ++t) {
            if (t->requestor != p.window || t->property != p.atom) continue;
            const size_t n = std::min(piece_, t->bytes->size() - t->sent);
            xcb_change_property(x_.C(), XCB_PROP_MODE_REPLACE, t->requestor, t->property, t->target, 8, uint32_t(n),
                                t->bytes->data() + t->sent);
            xcb_flush(x_.C());
            t->sent += n;
            sent_.fetch_add(n, std::memory_order_relaxed);
            // The empty piece that ends it has gone.
            if (n == 0) transfers_.erase(t);
            return true;
        }
        return false;
    }

  private:
    struct Transfer {
        xcb_window_t requestor;
        xcb_atom_t property;
        xcb_atom_t target;
        std::shared_ptr<const std::string> bytes;
        size_t sent;
    };

    bool One(xcb_window_t requestor, xcb_atom_t target, xcb_atom_t property) {
        const auto form = std::find_if(forms_.begin(), forms_.end(), [&](const Form& f) { return f.target == target; });
        if (form == forms_.end()) return false;
        const std::string& bytes = *form->bytes;
        if (bytes.size() <= piece_) {
            xcb_change_property(x_.C(), XCB_PROP_MODE_REPLACE, requestor, property, target, 8, uint32_t(bytes.size()),
                                bytes.data());
            sent_.fetch_add(bytes.size(), std::memory_order_relaxed);
            return true;
        }
        // Announced with the text's size; the requestor's deletion of the announcement asks for the
        // first piece.
        const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_change_window_attributes(x_.C(), requestor, XCB_CW_EVENT_MASK, &events);
        const uint32_t size = uint32_t(std::min<size_t>(bytes.size(), UINT32_MAX));
        xcb_change_property(x_.C(), XCB_PROP_MODE_REPLACE, requestor, property, x_.Atom(kIncr), 32, 1, &size);
        std::erase_if(transfers_, [&](const Transfer& t) { return t.requestor == requestor && t.property == property; });
        transfers_.push_back({requestor, property, target, form->bytes, 0});
        return true;
    }

    // The requestor's property holds pairs of a target and the property it wants it in; a pair
    // whose target is not served gets no property in the list written back.
    bool Multiple(xcb_window_t requestor, xcb_atom_t property) {
        Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
            x_.C(), xcb_get_property(x_.C(), 0, requestor, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 1u << 16), nullptr));
        if (!reply || reply->format != 32) return false;
        const auto* pairs = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
        std::vector<xcb_atom_t> answer(pairs, pairs + xcb_get_property_value_length(reply.get()) / 4);
        for (size_t i = 0; i + 1 < answer.size(); i += 2)
            if (answer[i + 1] == XCB_NONE || !One(requestor, answer[i], answer[i + 1])) answer[i + 1] = XCB_NONE;
        xcb_change_property(x_.C(), XCB_PROP_MODE_REPLACE, requestor, property, reply->type, 32, uint32_t(answer.size()),
                            answer.data());
        return true;
    }

    XLink& x_;
    const std::vector<Form> forms_;
    const xcb_timestamp_t time_;
    std::atomic<uint64_t>& sent_;
    size_t piece_ = 0;
    std::vector<Transfer> transfers_;
};

}  // namespace

X11ClipboardHandover::X11ClipboardHandover(const Text& display, Forms forms, int32_t silenceMs)
    : forms_(std::move(forms)), silenceMs_(silenceMs) {
    thread_ = std::thread([this, display = ToUtf8(display)] {
        try {
            Run(display);
        } catch (const std::bad_alloc&) {
            Fail(u"内存不足");
        }
        State running = State::Running;
        state_.compare_exchange_strong(running, State::Stopped, std::memory_order_acq_rel);
    });
}

X11ClipboardHandover::~X11ClipboardHandover() {
    Stop();
    if (thread_.joinable()) thread_.join();
}

Text X11ClipboardHandover::Problem() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return problem_;
}

void X11ClipboardHandover::Fail(const Text& problem) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        problem_ = problem;
    }
    state_.store(State::Failed, std::memory_order_release);
}

void X11ClipboardHandover::Run(const std::string& display) {
    XLink x(display);
    if (!x.Ok()) {
        Fail(u"无法连接到显示服务器");
        return;
    }
    if (x.Owner(x.Atom(kClipboardManager)) == XCB_NONE) {
        state_.store(State::NoKeeper, std::memory_order_release);
        return;
    }
    std::vector<FormServer::Form> forms;
    uint64_t largest = 0;
    for (const auto& [name, bytes] : forms_) {
        forms.push_back({x.Intern(name), bytes});
        largest = std::max<uint64_t>(largest, bytes->size());
    }
    const auto silence = std::chrono::milliseconds(silenceMs_);
    const auto deadline = Clock::now() + silence +
                          std::chrono::milliseconds(std::min<uint64_t>(largest, uint64_t(1) << 40) * 1000 /
                                                    X11ClipboardRead::kLeastBytesPerSecond);
    const Text silentKeeper = u"剪贴板管理器在 " + IntToText((silenceMs_ + 999) / 1000) + u" 秒内没有取走它";
    const auto stopped = [&] { return stop_.load(std::memory_order_relaxed); };
    // The clipboard is taken at a time the server gave: that of a change to our own property.
    xcb_change_property(x.C(), XCB_PROP_MODE_APPEND, x.Window(), x.Atom(kProperty), XCB_ATOM_STRING, 8, 0, nullptr);
    xcb_flush(x.C());
    xcb_timestamp_t time = XCB_CURRENT_TIME;
    for (auto end = Clock::now() + silence; time == XCB_CURRENT_TIME && Clock::now() < end && !stopped();) {
        Reply<xcb_generic_event_t> e = x.Next(50);
        if (e && EventType(e.get()) == XCB_PROPERTY_NOTIFY &&
            reinterpret_cast<const xcb_property_notify_event_t*>(e.get())->window == x.Window())
            time = reinterpret_cast<const xcb_property_notify_event_t*>(e.get())->time;
    }
    if (stopped()) return;
    if (time == XCB_CURRENT_TIME) {
        Fail(u"显示服务器没有应答");
        return;
    }
    xcb_set_selection_owner(x.C(), x.Window(), x.Atom(kClipboard), time);
    if (x.Owner(x.Atom(kClipboard)) != x.Window()) {
        Fail(u"未能接过剪贴板");
        return;
    }
    // Keep everything (no list of targets in the property): the keeper asks for the list and for
    // every form in it, then says whether it has them.
    xcb_delete_property(x.C(), x.Window(), x.Atom(kProperty));
    xcb_convert_selection(x.C(), x.Window(), x.Atom(kClipboardManager), x.Atom(kSaveTargets), x.Atom(kProperty), time);
    xcb_flush(x.C());
    FormServer server(x, std::move(forms), time, sent_);
    auto heard = Clock::now();
    while (!stopped()) {
        Reply<xcb_generic_event_t> e = x.Next(50);
        const auto now = Clock::now();
        if (!e) {
            if (xcb_connection_has_error(x.C())) {
                if (GetState() == State::Running) Fail(u"与显示服务器的连接断开了");
                return;
            }
            if (GetState() == State::Running && (now - heard > silence || now > deadline)) Fail(silentKeeper);
            continue;
        }
        switch (EventType(e.get())) {
            case XCB_SELECTION_REQUEST:
                heard = now;
                server.Request(*reinterpret_cast<const xcb_selection_request_event_t*>(e.get()));
                break;
            case XCB_PROPERTY_NOTIFY: {
                const auto* p = reinterpret_cast<const xcb_property_notify_event_t*>(e.get());
                if (p->state == XCB_PROPERTY_DELETE && server.Deleted(*p)) heard = now;
                break;
            }
            case XCB_SELECTION_NOTIFY: {
                const auto* n = reinterpret_cast<const xcb_selection_notify_event_t*>(e.get());
                if (n->requestor != x.Window() || n->selection != x.Atom(kClipboardManager) || GetState() != State::Running)
                    break;
                if (n->property != XCB_NONE) {
                    state_.store(State::Kept, std::memory_order_release);
                    return;
                }
                Fail(u"剪贴板管理器没有接收它");
                break;
            }
            case XCB_SELECTION_CLEAR:
                // Another program took the clipboard (the keeper, before it answers): once the
                // handover has ended there is nothing left to serve.
                if (GetState() != State::Running) return;
                break;
            default:
                break;
        }
    }
}
