#include "base/ui/X11Clipboard.h"

#include <poll.h>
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

namespace {

struct FreeReply {
    void operator()(void* p) const { std::free(p); }
};
template <class T>
using Reply = std::unique_ptr<T, FreeReply>;

// The pieces of a property are asked for this many 32-bit units at a time.
constexpr uint32_t kPropertyPieceUnits = 1u << 20;
constexpr uint64_t kMostTargetsBytes = 1u << 16;

enum AtomIndex { kClipboard, kTargets, kUtf8String, kUtf8Plain, kPlain, kIncr, kProperty, kAtomCount };
constexpr const char* kAtomNames[kAtomCount] = {"CLIPBOARD", "TARGETS", "UTF8_STRING", "text/plain;charset=utf-8",
                                                "text/plain", "INCR", "ZELTRAC_CLIPBOARD"};

// Targets that every holder lists and that carry no content of their own.
bool IsBookkeepingTarget(std::string_view name) {
    return name == "TARGETS" || name == "TIMESTAMP" || name == "MULTIPLE" || name == "SAVE_TARGETS" ||
           name == "DELETE" || name == "INSERT_PROPERTY" || name == "INSERT_SELECTION";
}

class Connection {
  public:
    Connection(const std::string& display, const std::atomic<bool>& stop, int32_t silenceMs,
               std::chrono::steady_clock::time_point deadline)
        : stop_(stop), silenceMs_(silenceMs), deadline_(deadline) {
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
    ~Connection() {
        if (c_) xcb_disconnect(c_);
    }
    bool Ok() const { return ok_ && !xcb_connection_has_error(c_); }
    xcb_atom_t Atom(AtomIndex i) const { return atoms_[i]; }

    xcb_window_t Owner(xcb_atom_t selection) {
        Reply<xcb_get_selection_owner_reply_t> reply(
            xcb_get_selection_owner_reply(c_, xcb_get_selection_owner(c_, selection), nullptr));
        return reply ? reply->owner : xcb_window_t(XCB_NONE);
    }

    // Watches the holder's window: once it is destroyed (its program quit or dropped its
    // connection), every wait ends at once (OwnerGone).
    void WatchOwner(xcb_window_t owner) {
        const uint32_t events = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        Reply<xcb_generic_error_t> error(
            xcb_request_check(c_, xcb_change_window_attributes_checked(c_, owner, XCB_CW_EVENT_MASK, &events)));
        owner_ = owner;
        ownerGone_ = error != nullptr;
    }

    // Asks the holder for the selection as `target` into our property; false when it refuses (or
    // stays silent).
    bool Convert(xcb_atom_t selection, xcb_atom_t target) {
        xcb_delete_property(c_, window_, Atom(kProperty));
        xcb_convert_selection(c_, window_, selection, target, Atom(kProperty), XCB_CURRENT_TIME);
        xcb_flush(c_);
        Reply<xcb_generic_event_t> event = WaitFor([&](const xcb_generic_event_t* e) {
            if ((e->response_type & 0x7F) != XCB_SELECTION_NOTIFY) return false;
            const auto* n = reinterpret_cast<const xcb_selection_notify_event_t*>(e);
            return n->requestor == window_ && n->selection == selection;
        });
        if (!event) return false;
        return reinterpret_cast<const xcb_selection_notify_event_t*>(event.get())->property != XCB_NONE;
    }

    // Our property's whole value (read in pieces) and its type; false when it cannot be read, or
    // when it is longer than mostBytes (TooLong: then it is not read further).
    bool ReadProperty(std::string& value, xcb_atom_t& type, bool deleteIt, uint64_t mostBytes = UINT64_MAX) {
        value.clear();
        for (uint32_t offset = 0;; offset += kPropertyPieceUnits) {
            Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
                c_, xcb_get_property(c_, 0, window_, Atom(kProperty), XCB_GET_PROPERTY_TYPE_ANY, offset,
                                     kPropertyPieceUnits),
                nullptr));
            if (!reply) return false;
            type = reply->type;
            if (uint64_t(value.size()) + uint64_t(xcb_get_property_value_length(reply.get())) + reply->bytes_after >
                mostBytes) {
                tooLong_ = true;
                return false;
            }
            value.append(static_cast<const char*>(xcb_get_property_value(reply.get())),
                         size_t(xcb_get_property_value_length(reply.get())));
            if (reply->bytes_after == 0) break;
        }
        if (deleteIt) {
            xcb_delete_property(c_, window_, Atom(kProperty));
            xcb_flush(c_);
        }
        return true;
    }

    // An incremental transfer, started by deleting the property that announced it: the holder puts
    // the text into our property piece by piece, each time we have deleted the piece before; an empty
    // piece ends it. `piece` gets each piece's bytes; at most mostBytes come in all (else TooLong).
    template <class Piece>
    bool ReadIncrementally(uint64_t mostBytes, Piece&& piece) {
        uint64_t gathered = 0;
        for (;;) {
            Reply<xcb_generic_event_t> event = WaitFor([&](const xcb_generic_event_t* e) {
                if ((e->response_type & 0x7F) != XCB_PROPERTY_NOTIFY) return false;
                const auto* n = reinterpret_cast<const xcb_property_notify_event_t*>(e);
                return n->window == window_ && n->atom == Atom(kProperty) && n->state == XCB_PROPERTY_NEW_VALUE;
            });
            if (!event) return false;
            std::string value;
            xcb_atom_t type = XCB_NONE;
            if (!ReadProperty(value, type, true, mostBytes - gathered)) return false;
            if (value.empty()) return true;
            gathered += value.size();
            piece(value);
        }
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

    bool TimedOut() const { return timedOut_; }
    bool Overdue() const { return overdue_; }
    bool OwnerGone() const { return ownerGone_; }
    bool TooLong() const { return tooLong_; }
    void SetTooLong() { tooLong_ = true; }

  private:
    // The next event that `wanted` accepts; null when the holder keeps silent for silenceMs, the
    // read's whole time is up, the holder's window goes, the connection breaks or the read is stopped.
    template <class Wanted>
    Reply<xcb_generic_event_t> WaitFor(Wanted&& wanted) {
        const auto silenceEnd = std::chrono::steady_clock::now() + std::chrono::milliseconds(silenceMs_);
        for (;;) {
            // A stop ends the read at once, however fast the holder sends.
            while (!ownerGone_ && !stop_.load(std::memory_order_relaxed)) {
                xcb_generic_event_t* e = xcb_poll_for_event(c_);
                if (!e) break;
                Reply<xcb_generic_event_t> event(e);
                if ((e->response_type & 0x7F) == XCB_DESTROY_NOTIFY &&
                    reinterpret_cast<const xcb_destroy_notify_event_t*>(e)->window == owner_)
                    ownerGone_ = true;
                else if (wanted(event.get()))
                    return event;
            }
            if (ownerGone_ || xcb_connection_has_error(c_) || stop_.load(std::memory_order_relaxed)) return nullptr;
            const auto now = std::chrono::steady_clock::now();
            if (now >= deadline_) {
                overdue_ = true;
                return nullptr;
            }
            if (now >= silenceEnd) {
                timedOut_ = true;
                return nullptr;
            }
            pollfd fd{xcb_get_file_descriptor(c_), POLLIN, 0};
            ::poll(&fd, 1, 50);
        }
    }

    xcb_connection_t* c_ = nullptr;
    xcb_window_t window_ = 0;
    xcb_atom_t atoms_[kAtomCount] = {};
    xcb_window_t owner_ = XCB_NONE;
    bool ok_ = false;
    bool timedOut_ = false;
    bool overdue_ = false;
    bool ownerGone_ = false;
    bool tooLong_ = false;
    const std::atomic<bool>& stop_;
    const int32_t silenceMs_;
    const std::chrono::steady_clock::time_point deadline_;
};

ClipboardContent Unreadable(const Text& problem) {
    ClipboardContent content;
    content.kind = ClipboardContent::Kind::Unreadable;
    content.problem = problem;
    return content;
}

// A text's bytes as they come, kept in blocks: a single string grown to gigabytes would be copied at
// every doubling, the old and the new copy both in memory for a moment.
class GatheredBytes {
  public:
    void Append(std::string_view piece) {
        if (blocks_.empty() || blocks_.back().capacity() - blocks_.back().size() < piece.size()) {
            blocks_.emplace_back();
            blocks_.back().reserve(std::max(kBlockBytes, piece.size()));
        }
        blocks_.back().append(piece);
        size_ += piece.size();
    }
    void Append(std::string&& whole) {
        size_ += whole.size();
        blocks_.push_back(std::move(whole));
    }
    uint64_t Size() const { return size_; }

    // The text (UTF-8, or Latin-1), each block given back once it is decoded.
    Text TakeText(bool latin1) {
        Text text;
        // Never more code units than bytes; the room left over is never touched.
        text.reserve(size_t(size_));
        if (latin1) {
            for (std::string& block : blocks_) {
                for (const char b : block) text.push_back(char16_t(static_cast<unsigned char>(b)));
                std::string().swap(block);
            }
        } else {
            size_t block = 0, blockStart = 0;
            std::string joined;  // the few bytes of a slice that spans two blocks
            DecodeUtf8InPieces(
                size_t(size_),
                [&](size_t from, size_t size) -> std::string_view {
                    while (block < blocks_.size() && from >= blockStart + blocks_[block].size()) {
                        blockStart += blocks_[block].size();
                        std::string().swap(blocks_[block++]);
                    }
                    if (block == blocks_.size()) return {};
                    if (from + size <= blockStart + blocks_[block].size())
                        return std::string_view(blocks_[block]).substr(from - blockStart, size);
                    joined.assign(blocks_[block], from - blockStart);
                    for (size_t b = block + 1; b < blocks_.size() && joined.size() < size; ++b)
                        joined.append(blocks_[b], 0, size - joined.size());
                    return joined;
                },
                [&](std::string_view utf16le) {
                    text.append(reinterpret_cast<const char16_t*>(utf16le.data()), utf16le.size() / 2);
                    return true;
                },
                size_t(1) << 20);
        }
        blocks_.clear();
        size_ = 0;
        return text;
    }

  private:
    static constexpr size_t kBlockBytes = size_t(4) << 20;
    std::vector<std::string> blocks_;
    uint64_t size_ = 0;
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

X11ClipboardRead::X11ClipboardRead(const Text& display, bool selection, uint64_t mostUnits, int32_t silenceMs,
                                   uint64_t mostBytes)
    : mostUnits_(mostUnits), mostBytes_(std::max<uint64_t>(mostBytes, 1)), silenceMs_(silenceMs) {
    thread_ = std::thread([this, display = ToUtf8(display), selection] {
        try {
            Run(display, selection);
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

void X11ClipboardRead::Run(const std::string& display, bool selection) {
    // UTF-8 takes at most three bytes per UTF-16 code unit (Latin-1 one); a text of more bytes is
    // surely too long. Neither is read past what memory holds.
    const uint64_t boxUtf8Bytes = mostUnits_ > UINT64_MAX / 3 ? UINT64_MAX : mostUnits_ * 3;
    const uint64_t mostUtf8Bytes = std::min(boxUtf8Bytes, mostBytes_);
    const int64_t wholeMs =
        int64_t(silenceMs_) + int64_t(std::min<uint64_t>(mostUtf8Bytes, uint64_t(1) << 40) * 1000 / kLeastBytesPerSecond);
    Connection x(display, stop_, silenceMs_, std::chrono::steady_clock::now() + std::chrono::milliseconds(wholeMs));
    if (!x.Ok()) {
        result_ = Unreadable(u"无法连接到显示服务器");
        return;
    }
    const xcb_atom_t source = selection ? xcb_atom_t(XCB_ATOM_PRIMARY) : x.Atom(kClipboard);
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

    // What the holder offers: text in UTF-8, else in Latin-1, else nothing to paste.
    xcb_atom_t target = x.Atom(kUtf8String);
    if (x.Convert(source, x.Atom(kTargets))) {
        std::string value;
        xcb_atom_t type = XCB_NONE;
        // A list of formats is a few atoms; a holder that sends megabytes of them is not waited for.
        if (!x.ReadProperty(value, type, true, kMostTargetsBytes)) {
            result_ = x.TooLong() ? Unreadable(u"复制它的程序交出的格式清单太长") : silent();
            return;
        }
        std::vector<xcb_atom_t> targets(value.size() / sizeof(xcb_atom_t));
        std::char_traits<char>::copy(reinterpret_cast<char*>(targets.data()), value.data(), targets.size() * sizeof(xcb_atom_t));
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
    } else if (stop_.load(std::memory_order_relaxed) || x.TimedOut() || x.Overdue() || x.OwnerGone()) {
        result_ = silent();
        return;
    }
    const uint64_t mostBytes = latin1 ? std::min(mostUnits_, mostBytes_) : mostUtf8Bytes;

    if (!x.Convert(source, target)) {
        result_ = silent();
        return;
    }
    // Read and deleted: a large text announces an incremental transfer, which the deletion starts.
    std::string bytes;
    xcb_atom_t type = XCB_NONE;
    // (The four bytes that announce an incremental transfer always fit; a text read whole that is
    // longer than the box takes in units is refused below.)
    if (!x.ReadProperty(bytes, type, true, std::max<uint64_t>(mostBytes, sizeof(uint32_t)))) {
        result_ = silent();
        return;
    }
    GatheredBytes gathered;
    if (type == x.Atom(kIncr)) {
        // The announcement holds the least size of the text.
        uint32_t least = 0;
        if (bytes.size() >= sizeof least) std::char_traits<char>::copy(reinterpret_cast<char*>(&least), bytes.data(), sizeof least);
        if (least > mostBytes) x.SetTooLong();
        const bool whole = !x.TooLong() && x.ReadIncrementally(mostBytes, [&](const std::string& piece) {
            gathered.Append(piece);
            bytes_.store(gathered.Size(), std::memory_order_relaxed);
        });
        if (!whole) {
            result_ = silent();
            return;
        }
    } else {
        gathered.Append(std::move(bytes));
    }
    bytes_.store(gathered.Size(), std::memory_order_relaxed);
    Text text = gathered.TakeText(latin1);
    if (text.size() > mostUnits_) {
        result_ = ClipboardContent::TooLongFor(mostUnits_);
        return;
    }
    result_ = ClipboardContent::OfText(std::move(text));
}
