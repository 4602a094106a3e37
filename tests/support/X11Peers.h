// Peers of the program on an X display, for the clipboard's tests and for trying the real window by
// hand (tests/support/X11PeerMain.cpp): an X server of the test's own (Xvfb); a holder of a
// selection that answers as other programs may (whole, in pieces, never, with a type that is not
// text); and a clipboard keeper that takes the text over when asked to keep it, as desktop clipboard
// managers do.
#pragma once

#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace x11peers {

// An X server for the test, on a display number nobody uses.
class TestXServer {
  public:
    TestXServer() {
        if (::access("/usr/bin/Xvfb", X_OK) != 0) return;
        int n = 120 + int(::getpid() % 200);
        for (struct stat st {}; ::stat(("/tmp/.X11-unix/X" + std::to_string(n)).c_str(), &st) == 0 ||
                                ::stat(("/tmp/.X" + std::to_string(n) + "-lock").c_str(), &st) == 0;)
            ++n;
        display_ = ":" + std::to_string(n);
        pid_ = ::fork();
        if (pid_ == 0) {
            // -noreset: the server would reset (and refuse connections meanwhile) each time its last
            // client goes, between one holder and the next.
            ::execl("/usr/bin/Xvfb", "Xvfb", display_.c_str(), "-nolisten", "tcp", "-noreset", "-screen", "0",
                    "64x64x24", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        for (int i = 0; i < 200; ++i) {
            xcb_connection_t* c = xcb_connect(display_.c_str(), nullptr);
            const bool up = !xcb_connection_has_error(c);
            xcb_disconnect(c);
            if (up) {
                ready_ = true;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    ~TestXServer() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }
    TestXServer(const TestXServer&) = delete;
    TestXServer& operator=(const TestXServer&) = delete;
    bool Ready() const { return ready_; }
    const std::string& Display() const { return display_; }

  private:
    std::string display_;
    pid_t pid_ = -1;
    bool ready_ = false;
};

inline xcb_atom_t XAtom(xcb_connection_t* c, const std::string& name) {
    if (name == "STRING") return XCB_ATOM_STRING;
    if (name == "PRIMARY") return XCB_ATOM_PRIMARY;
    xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(name.size()), name.c_str()), nullptr);
    const xcb_atom_t atom = r ? r->atom : xcb_atom_t(XCB_NONE);
    std::free(r);
    return atom;
}

inline std::string XAtomName(xcb_connection_t* c, xcb_atom_t atom) {
    xcb_get_atom_name_reply_t* r = xcb_get_atom_name_reply(c, xcb_get_atom_name(c, atom), nullptr);
    std::string name = r ? std::string(xcb_get_atom_name_name(r), size_t(xcb_get_atom_name_name_length(r))) : "";
    std::free(r);
    return name;
}

inline void SendSelectionNotify(xcb_connection_t* c, xcb_window_t requestor, xcb_atom_t selection, xcb_atom_t target,
                                xcb_atom_t property, xcb_timestamp_t time) {
    xcb_selection_notify_event_t n{};
    n.response_type = XCB_SELECTION_NOTIFY;
    n.requestor = requestor;
    n.selection = selection;
    n.target = target;
    n.property = property;
    n.time = time;
    xcb_send_event(c, 0, requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&n));
    xcb_flush(c);
}

// A connection with a window of its own, whose events a thread handles until it is told to stop.
class Peer {
  public:
    explicit Peer(const std::string& display) {
        c_ = xcb_connect(display.empty() ? nullptr : display.c_str(), nullptr);
        if (xcb_connection_has_error(c_)) return;
        xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
        window_ = xcb_generate_id(c_);
        const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(c_, XCB_COPY_FROM_PARENT, window_, screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                          screen->root_visual, XCB_CW_EVENT_MASK, &events);
        xcb_flush(c_);
    }
    virtual ~Peer() {
        Stop();
        xcb_disconnect(c_);
    }
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;
    bool Ok() const { return !xcb_connection_has_error(c_); }

    // Takes `selection`; a round trip makes sure that the server has it before another connection asks.
    void Own(xcb_atom_t selection) {
        xcb_set_selection_owner(c_, window_, selection, XCB_CURRENT_TIME);
        std::free(xcb_get_selection_owner_reply(c_, xcb_get_selection_owner(c_, selection), nullptr));
    }
    void Start() {
        thread_ = std::thread([this] {
            while (!done_) {
                xcb_generic_event_t* e = Next(20);
                if (!e) continue;
                Handle(*e);
                std::free(e);
            }
        });
    }
    void Stop() {
        done_ = true;
        if (thread_.joinable()) thread_.join();
    }

  protected:
    virtual void Handle(const xcb_generic_event_t& e) = 0;

    // The next event, or null after waitMs without one.
    xcb_generic_event_t* Next(int waitMs) {
        if (xcb_generic_event_t* e = xcb_poll_for_event(c_)) return e;
        pollfd fd{xcb_get_file_descriptor(c_), POLLIN, 0};
        ::poll(&fd, 1, waitMs);
        return xcb_poll_for_event(c_);
    }
    // Waits (handling the others meanwhile) for the event that `wanted` takes; null after timeoutMs.
    xcb_generic_event_t* WaitFor(const std::function<bool(const xcb_generic_event_t&)>& wanted, int timeoutMs) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (!done_ && std::chrono::steady_clock::now() < end) {
            xcb_generic_event_t* e = Next(20);
            if (!e) continue;
            if (wanted(*e)) return e;
            Handle(*e);
            std::free(e);
        }
        return nullptr;
    }

    xcb_connection_t* c_ = nullptr;
    xcb_window_t window_ = 0;
    std::atomic<bool> done_{false};
    std::thread thread_;
};

// How a holder's incremental transfer goes: to its end, or after `afterPieces` pieces it sends no
// more, or it quits (its window goes), or it never ends (the text starts again, and no empty piece
// comes); Dribbles sends a byte every 20 ms without end.
enum class Ending { Whole, Silent, Quits, Never, Dribbles };
// How a holder answers a request for its text: with it, never (a program that hangs), or with the
// text's bytes under the type ATOM (not text).
enum class Answer { Text, Never, WrongType };

// Holds a selection (CLIPBOARD unless said) on a connection of its own and answers requests on a
// thread: for `target` it sends `data`, in pieces of `piece` bytes through an incremental transfer
// when it is larger, ended as `ending` says.
class SelectionHolder : public Peer {
  public:
    SelectionHolder(const std::string& display, const std::string& target, std::string data, size_t piece,
                    Ending ending = Ending::Whole, int afterPieces = 0, Answer answer = Answer::Text,
                    const std::string& selection = "CLIPBOARD")
        : Peer(display), data_(std::move(data)), piece_(piece), ending_(ending), after_(afterPieces), answer_(answer) {
        targets_ = XAtom(c_, "TARGETS");
        incr_ = XAtom(c_, "INCR");
        target_ = XAtom(c_, target);
        Own(XAtom(c_, selection));
        Start();
    }
    ~SelectionHolder() override { Stop(); }
    // The requests that came so far.
    int Requests() const { return requests_.load(); }
    // The pieces of an incremental transfer sent so far (the announcement not counted).
    int PiecesSent() const { return piecesSent_.load(); }

    // Drops what it holds (as XdndSelection) on the top-level window `target` at the point (x, y) of
    // the screen, as a drag-and-drop source does: it enters the window offering text, moves to the
    // point, and drops there once the window has had time to answer.
    void DropOn(xcb_window_t target, int16_t x, int16_t y) {
        const auto send = [&](const char* type, uint32_t d1, uint32_t d2, uint32_t d3, uint32_t d4) {
            xcb_client_message_event_t m{};
            m.response_type = XCB_CLIENT_MESSAGE;
            m.format = 32;
            m.window = target;
            m.type = XAtom(c_, type);
            m.data.data32[0] = window_;
            m.data.data32[1] = d1;
            m.data.data32[2] = d2;
            m.data.data32[3] = d3;
            m.data.data32[4] = d4;
            xcb_send_event(c_, 0, target, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&m));
            xcb_flush(c_);
        };
        send("XdndEnter", 5u << 24, target_, XAtom(c_, "text/plain;charset=utf-8"), XAtom(c_, "text/plain"));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        send("XdndPosition", 0, (uint32_t(uint16_t(x)) << 16) | uint16_t(y), XCB_CURRENT_TIME, XAtom(c_, "XdndActionCopy"));
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        send("XdndDrop", 0, XCB_CURRENT_TIME, 0, 0);
    }

  protected:
    void Handle(const xcb_generic_event_t& e) override {
        const uint8_t type = e.response_type & 0x7F;
        if (type == XCB_SELECTION_REQUEST) Answer(reinterpret_cast<const xcb_selection_request_event_t&>(e));
        if (type == XCB_PROPERTY_NOTIFY) NextPiece(reinterpret_cast<const xcb_property_notify_event_t&>(e));
    }

  private:
    void Answer(const xcb_selection_request_event_t& r) {
        ++requests_;
        if (answer_ == Answer::Never) return;
        xcb_atom_t property = r.property;
        if (r.target == targets_) {
            const xcb_atom_t offered[] = {targets_, target_};
            xcb_change_property(c_, XCB_PROP_MODE_REPLACE, r.requestor, r.property, XCB_ATOM_ATOM, 32, 2, offered);
        } else if (r.target == target_ && answer_ == Answer::WrongType) {
            std::string padded = data_;
            padded.resize((padded.size() + 3) / 4 * 4);
            xcb_change_property(c_, XCB_PROP_MODE_REPLACE, r.requestor, r.property, XCB_ATOM_ATOM, 32,
                                uint32_t(padded.size() / 4), padded.data());
        } else if (r.target == target_ && data_.size() <= piece_) {
            xcb_change_property(c_, XCB_PROP_MODE_REPLACE, r.requestor, r.property, target_, 8, uint32_t(data_.size()),
                                data_.data());
        } else if (r.target == target_) {
            // Announced, then sent piece by piece as the requestor deletes each.
            const uint32_t size = uint32_t(data_.size());
            const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
            xcb_change_window_attributes(c_, r.requestor, XCB_CW_EVENT_MASK, &events);
            xcb_change_property(c_, XCB_PROP_MODE_REPLACE, r.requestor, r.property, incr_, 32, 1, &size);
            requestor_ = r.requestor;
            property_ = r.property;
            sent_ = 0;
            pieces_ = 0;
            finished_ = false;
        } else {
            property = XCB_NONE;
        }
        SendSelectionNotify(c_, r.requestor, r.selection, r.target, property, r.time);
    }
    void NextPiece(const xcb_property_notify_event_t& p) {
        if (p.window != requestor_ || p.atom != property_ || p.state != XCB_PROPERTY_DELETE || finished_) return;
        if ((ending_ == Ending::Silent || ending_ == Ending::Quits) && pieces_ >= after_) {
            if (ending_ == Ending::Quits) xcb_destroy_window(c_, window_);
            xcb_flush(c_);
            finished_ = true;
            return;
        }
        if (ending_ == Ending::Never && sent_ == data_.size()) sent_ = 0;
        if (ending_ == Ending::Dribbles) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            sent_ = 0;
        }
        const size_t n = std::min(ending_ == Ending::Dribbles ? 1 : piece_, data_.size() - sent_);
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, requestor_, property_, target_, 8, uint32_t(n), data_.data() + sent_);
        xcb_flush(c_);
        sent_ += n;
        ++pieces_;
        if (n > 0) ++piecesSent_;
        finished_ = n == 0;
    }

    xcb_window_t requestor_ = 0;
    xcb_atom_t targets_ = 0, incr_ = 0, target_ = 0, property_ = 0;
    std::string data_;
    size_t piece_;
    Ending ending_;
    int after_;
    enum Answer answer_;
    size_t sent_ = 0;
    int pieces_ = 0;
    bool finished_ = false;
    std::atomic<int> requests_{0};
    std::atomic<int> piecesSent_{0};
};

// A clipboard keeper: holds CLIPBOARD_MANAGER, and when a program asks it to keep the clipboard
// (SAVE_TARGETS) it fetches every target the clipboard's holder lists, all in one request (MULTIPLE)
// as desktop keepers do or one by one, each whole or in pieces, and then says that it has them.
// Mute never answers the ask; Refuses answers that it keeps nothing.
class ClipboardKeeper : public Peer {
  public:
    enum class Mode { Multiple, OneByOne, Mute, Refuses };
    // saved: called on the keeper's thread with what it kept, target by target, and the milliseconds
    // from the ask to the last byte.
    using Saved = std::function<void(const std::map<std::string, std::string>&, int64_t ms)>;
    ClipboardKeeper(const std::string& display, Mode mode, Saved saved = {})
        : Peer(display), mode_(mode), saved_(std::move(saved)) {
        clipboard_ = XAtom(c_, "CLIPBOARD");
        saveTargets_ = XAtom(c_, "SAVE_TARGETS");
        targets_ = XAtom(c_, "TARGETS");
        multiple_ = XAtom(c_, "MULTIPLE");
        incr_ = XAtom(c_, "INCR");
        atomPair_ = XAtom(c_, "ATOM_PAIR");
        own_ = XAtom(c_, "KEEPER_PROPERTY");
        Own(XAtom(c_, "CLIPBOARD_MANAGER"));
        Start();
    }
    ~ClipboardKeeper() override { Stop(); }

    // What the last keep took, target by target (empty before one has ended).
    std::map<std::string, std::string> Kept() {
        std::lock_guard<std::mutex> lock(mutex_);
        return kept_;
    }
    int Asks() const { return asks_.load(); }

  protected:
    void Handle(const xcb_generic_event_t& e) override {
        if ((e.response_type & 0x7F) != XCB_SELECTION_REQUEST) return;
        const auto& r = reinterpret_cast<const xcb_selection_request_event_t&>(e);
        if (r.target != saveTargets_) {
            SendSelectionNotify(c_, r.requestor, r.selection, r.target, XCB_NONE, r.time);
            return;
        }
        ++asks_;
        if (mode_ == Mode::Mute) return;
        const auto asked = std::chrono::steady_clock::now();
        bool whole = mode_ != Mode::Refuses;
        std::map<std::string, std::string> kept;
        if (whole) whole = Keep(kept);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            kept_ = kept;
        }
        if (whole && saved_)
            saved_(kept, std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - asked).count());
        SendSelectionNotify(c_, r.requestor, r.selection, r.target, whole ? r.property : xcb_atom_t(XCB_NONE), r.time);
    }

  private:
    static constexpr int kWaitMs = 10'000;

    bool Keep(std::map<std::string, std::string>& kept) {
        std::string list;
        xcb_atom_t type = XCB_NONE;
        if (!Convert(targets_, own_) || !Read(own_, list, type) || type != XCB_ATOM_ATOM) return false;
        std::vector<xcb_atom_t> targets(list.size() / 4);
        std::memcpy(targets.data(), list.data(), targets.size() * 4);
        std::vector<xcb_atom_t> wanted;
        for (const xcb_atom_t t : targets) {
            const std::string name = XAtomName(c_, t);
            if (name != "TARGETS" && name != "MULTIPLE" && name != "TIMESTAMP" && name != "SAVE_TARGETS") wanted.push_back(t);
        }
        if (mode_ == Mode::OneByOne) {
            for (const xcb_atom_t t : wanted) {
                std::string value;
                if (!Convert(t, own_) || !Read(own_, value, type)) return false;
                kept[XAtomName(c_, t)] = std::move(value);
            }
            return true;
        }
        // One request for all: pairs of a target and the property it goes into.
        std::vector<xcb_atom_t> pairs;
        for (size_t i = 0; i < wanted.size(); ++i) {
            pairs.push_back(wanted[i]);
            pairs.push_back(XAtom(c_, "KEEPER_PART_" + std::to_string(i)));
        }
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, window_, own_, atomPair_, 32, uint32_t(pairs.size()), pairs.data());
        if (!Convert(multiple_, own_)) return false;
        std::string answered;
        if (!Read(own_, answered, type) || answered.size() != pairs.size() * 4) return false;
        std::memcpy(pairs.data(), answered.data(), answered.size());
        for (size_t i = 0; i + 1 < pairs.size(); i += 2) {
            if (pairs[i + 1] == XCB_NONE) return false;
            std::string value;
            if (!Read(pairs[i + 1], value, type)) return false;
            kept[XAtomName(c_, pairs[i])] = std::move(value);
        }
        return true;
    }

    bool Convert(xcb_atom_t target, xcb_atom_t property) {
        xcb_convert_selection(c_, window_, clipboard_, target, property, XCB_CURRENT_TIME);
        xcb_flush(c_);
        xcb_generic_event_t* e = WaitFor(
            [&](const xcb_generic_event_t& ev) {
                return (ev.response_type & 0x7F) == XCB_SELECTION_NOTIFY &&
                       reinterpret_cast<const xcb_selection_notify_event_t&>(ev).requestor == window_;
            },
            kWaitMs);
        const bool ok = e && reinterpret_cast<xcb_selection_notify_event_t*>(e)->property != XCB_NONE;
        std::free(e);
        return ok;
    }
    // A property's value, deleted once read; one that announces an incremental transfer is read to
    // its end.
    bool Read(xcb_atom_t property, std::string& value, xcb_atom_t& type) {
        if (!ReadOnce(property, value, type)) return false;
        if (type != incr_) return true;
        value.clear();
        for (;;) {
            xcb_generic_event_t* e = WaitFor(
                [&](const xcb_generic_event_t& ev) {
                    if ((ev.response_type & 0x7F) != XCB_PROPERTY_NOTIFY) return false;
                    const auto& p = reinterpret_cast<const xcb_property_notify_event_t&>(ev);
                    return p.window == window_ && p.atom == property && p.state == XCB_PROPERTY_NEW_VALUE;
                },
                kWaitMs);
            if (!e) return false;
            std::free(e);
            std::string piece;
            if (!ReadOnce(property, piece, type)) return false;
            if (piece.empty()) return true;
            value += piece;
        }
    }
    bool ReadOnce(xcb_atom_t property, std::string& value, xcb_atom_t& type) {
        value.clear();
        for (uint32_t offset = 0;;) {
            xcb_get_property_reply_t* r = xcb_get_property_reply(
                c_, xcb_get_property(c_, 0, window_, property, XCB_GET_PROPERTY_TYPE_ANY, offset, 1u << 22), nullptr);
            if (!r) return false;
            type = r->type;
            const int length = xcb_get_property_value_length(r);
            value.append(static_cast<const char*>(xcb_get_property_value(r)), size_t(length));
            offset += uint32_t(length) / 4;
            const bool more = r->bytes_after > 0;
            std::free(r);
            if (!more) break;
        }
        xcb_delete_property(c_, window_, property);
        xcb_flush(c_);
        return true;
    }

    const Mode mode_;
    Saved saved_;
    xcb_atom_t clipboard_ = 0, saveTargets_ = 0, targets_ = 0, multiple_ = 0, incr_ = 0, atomPair_ = 0, own_ = 0;
    std::mutex mutex_;
    std::map<std::string, std::string> kept_;
    std::atomic<int> asks_{0};
};

}  // namespace x11peers
