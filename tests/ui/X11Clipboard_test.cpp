// The clipboard read over a connection of its own, against an X server of the test's own (Xvfb) and a
// holder of the clipboard on another connection: a text in one piece, a large text in many pieces
// (an incremental transfer), text offered only as Latin-1, a picture only, nothing at all, a holder
// that stops sending halfway, and reads that must end: a text longer than the box takes, a transfer
// without end, a holder that quits halfway, one that sends a byte now and then.
#include "base/ui/X11Clipboard.h"

#include <gtest/gtest.h>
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
#include <string>
#include <thread>
#include <vector>

namespace {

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
    bool Ready() const { return ready_; }
    const std::string& Display() const { return display_; }

  private:
    std::string display_;
    pid_t pid_ = -1;
    bool ready_ = false;
};

xcb_atom_t XAtom(xcb_connection_t* c, const std::string& name) {
    xcb_intern_atom_reply_t* r =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(name.size()), name.c_str()), nullptr);
    const xcb_atom_t atom = r ? r->atom : xcb_atom_t(XCB_NONE);
    std::free(r);
    return atom;
}

// How a holder's incremental transfer goes: to its end, or after `afterPieces` pieces it sends no
// more, or it quits (its window goes), or it never ends (the text starts again, and no empty piece
// comes); Dribbles sends a byte every 20 ms without end.
enum class Ending { Whole, Silent, Quits, Never, Dribbles };

// Holds the clipboard on a connection of its own and answers requests on a thread: for `target` it
// sends `data`, in pieces of `piece` bytes through an incremental transfer when it is larger, ended as
// `ending` says.
class ClipboardHolder {
  public:
    ClipboardHolder(const std::string& display, const std::string& target, std::string data, size_t piece,
                    Ending ending = Ending::Whole, int afterPieces = 0)
        : data_(std::move(data)), piece_(piece), ending_(ending), after_(afterPieces) {
        c_ = xcb_connect(display.c_str(), nullptr);
        xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
        window_ = xcb_generate_id(c_);
        xcb_create_window(c_, XCB_COPY_FROM_PARENT, window_, screen->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, screen->root_visual, 0, nullptr);
        clipboard_ = XAtom(c_, "CLIPBOARD");
        targets_ = XAtom(c_, "TARGETS");
        incr_ = XAtom(c_, "INCR");
        target_ = target == "STRING" ? xcb_atom_t(XCB_ATOM_STRING) : XAtom(c_, target);
        xcb_set_selection_owner(c_, window_, clipboard_, XCB_CURRENT_TIME);
        // A round trip: the server has taken the ownership before the reader (on another
        // connection) asks for it.
        std::free(xcb_get_selection_owner_reply(c_, xcb_get_selection_owner(c_, clipboard_), nullptr));
        thread_ = std::thread([this] { Serve(); });
    }
    ~ClipboardHolder() {
        done_ = true;
        thread_.join();
        xcb_disconnect(c_);
    }

  private:
    void Serve() {
        while (!done_) {
            xcb_generic_event_t* e = xcb_poll_for_event(c_);
            if (!e) {
                pollfd fd{xcb_get_file_descriptor(c_), POLLIN, 0};
                ::poll(&fd, 1, 20);
                continue;
            }
            const uint8_t type = e->response_type & 0x7F;
            if (type == XCB_SELECTION_REQUEST) Answer(*reinterpret_cast<xcb_selection_request_event_t*>(e));
            if (type == XCB_PROPERTY_NOTIFY) NextPiece(*reinterpret_cast<xcb_property_notify_event_t*>(e));
            std::free(e);
        }
    }
    void Answer(const xcb_selection_request_event_t& r) {
        xcb_atom_t property = r.property;
        if (r.target == targets_) {
            const xcb_atom_t offered[] = {targets_, target_};
            xcb_change_property(c_, XCB_PROP_MODE_REPLACE, r.requestor, r.property, XCB_ATOM_ATOM, 32, 2, offered);
        } else if (r.target == target_ && data_.size() <= piece_) {
            xcb_change_property(c_, XCB_PROP_MODE_REPLACE, r.requestor, r.property, target_, 8,
                                uint32_t(data_.size()), data_.data());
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
        } else {
            property = XCB_NONE;
        }
        xcb_selection_notify_event_t n{};
        n.response_type = XCB_SELECTION_NOTIFY;
        n.requestor = r.requestor;
        n.selection = r.selection;
        n.target = r.target;
        n.property = property;
        n.time = r.time;
        xcb_send_event(c_, 0, r.requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&n));
        xcb_flush(c_);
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
        finished_ = n == 0;
    }

    xcb_connection_t* c_ = nullptr;
    xcb_window_t window_ = 0, requestor_ = 0;
    xcb_atom_t clipboard_ = 0, targets_ = 0, incr_ = 0, target_ = 0, property_ = 0;
    std::string data_;
    size_t piece_;
    Ending ending_;
    int after_;
    size_t sent_ = 0;
    int pieces_ = 0;
    bool finished_ = false;
    std::atomic<bool> done_{false};
    std::thread thread_;
};

ClipboardContent ReadFrom(const std::string& display, int32_t silenceMs = X11ClipboardRead::kSilenceMs,
                          uint64_t mostUnits = uint64_t(1) << 30, uint64_t* gathered = nullptr,
                          uint64_t mostBytes = UINT64_MAX) {
    X11ClipboardRead read(ToText(display), false, mostUnits, silenceMs, mostBytes);
    for (int i = 0; i < 3000 && !read.Done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(read.Done());
    if (gathered) *gathered = read.BytesSoFar();
    return read.Take();
}

TEST(X11Clipboard, ReadsTextsWholeAndSaysWhatElseItFinds) {
    TestXServer server;
    if (!server.Ready()) GTEST_SKIP() << "no X server to test with (Xvfb)";
    using Kind = ClipboardContent::Kind;
    // Nothing on the clipboard.
    EXPECT_EQ(ReadFrom(server.Display()).kind, Kind::Empty);
    // A short text in one piece; the same as a large one in many pieces; Latin-1 text.
    std::string large;
    for (int i = 0; large.size() < 3'000'000; ++i) large += "第" + std::to_string(i) + "行 line\r\n";
    // Several of the blocks the read gathers in, its pieces cutting characters (three bytes each).
    std::string wide;
    for (int i = 0; wide.size() < 9'500'000; ++i) wide += "汉字" + std::to_string(i % 10) + "\xF0\x9F\x98\x80";
    const struct {
        const char* what;
        std::string target, data;
        size_t piece;
        Text text;
    } texts[] = {
        {"one piece", "UTF8_STRING", "两行\r\n文字", 1 << 16, u"两行\r\n文字"},
        {"many pieces", "UTF8_STRING", large, 1 << 16, ToText(large)},
        {"many blocks", "UTF8_STRING", wide, 65'537, ToText(wide)},
        {"Latin-1", "STRING", "caf\xE9", 1 << 16, u"caf\u00E9"},
    };
    for (const auto& t : texts) {
        ClipboardHolder holder(server.Display(), t.target, t.data, t.piece);
        const ClipboardContent read = ReadFrom(server.Display());
        EXPECT_EQ(read.kind, Kind::Text) << t.what << ": " << ToUtf8(read.problem);
        EXPECT_TRUE(read.text == t.text) << t.what << ": " << read.text.size() << " units";
    }
    // A picture only: no text to paste.
    {
        ClipboardHolder holder(server.Display(), "image/png", "\x89PNG", 1 << 16);
        EXPECT_EQ(ReadFrom(server.Display()).kind, Kind::NoText);
    }
    // A holder that stops sending halfway: no text (none of a part), and why.
    {
        ClipboardHolder holder(server.Display(), "UTF8_STRING", large, 1 << 16, Ending::Silent, 5);
        const ClipboardContent read = ReadFrom(server.Display(), 300);
        EXPECT_EQ(read.kind, Kind::Unreadable);
        EXPECT_TRUE(read.text.empty());
        EXPECT_EQ(read.problem, u"复制它的程序在 1 秒内没有交出文本（它可能已经退出，或者太忙）");
    }
}

// A read ends however the holder behaves, without waiting out the silence (a minute here): a text
// longer than the box takes is refused once its size shows it, gathering no more than the box
// takes (a transfer without end included); a holder that quits is noticed at once; one that keeps
// sending a byte now and then is given up on when the whole read's time is up.
TEST(X11Clipboard, AReadEndsAtWhatTheBoxTakesAndWhenTheHolderQuitsOrDawdles) {
    TestXServer server;
    if (!server.Ready()) GTEST_SKIP() << "no X server to test with (Xvfb)";
    using Kind = ClipboardContent::Kind;
    const std::string line(1 << 16, 'a');
    const struct {
        const char* what;
        std::string data;
        Ending ending;
        int afterPieces;
        uint64_t mostUnits;
        Kind kind;
        Text problem;
        uint64_t mostBytes = UINT64_MAX;
    } cases[] = {
        {"one piece, too long", std::string(1000, 'a'), Ending::Whole, 0, 100, Kind::TooLong,
         u"文本太长，这里最多放得下 100 个字符"},
        {"announced too long", std::string(1 << 20, 'a'), Ending::Whole, 0, 1000, Kind::TooLong,
         u"文本太长，这里最多放得下 1000 个字符"},
        {"without end", line + line, Ending::Never, 0, 100'000, Kind::TooLong, u"文本太长，这里最多放得下 100000 个字符"},
        {"fits exactly", std::string(300'000, 'a'), Ending::Whole, 0, 300'000, Kind::Text, u""},
        {"holder quits", line + line + line + line, Ending::Quits, 2, 100'000, Kind::Unreadable,
         u"复制它的程序已经退出，没有交完文本"},
        // The whole read may take the silence and a second per MiB the box may take (here about
        // 0.3 s): 2 s in all.
        {"dribbles", line + line, Ending::Dribbles, 0, 100'000, Kind::Unreadable,
         u"复制它的程序在 2 秒内没有交完文本"},
        // Memory that holds 1 MiB of text, for a box that takes a gigabyte: refused as the bytes read
        // pass it, or at once when the announcement shows it.
        {"without end, past memory", line + line, Ending::Never, 0, uint64_t(1) << 30, Kind::TooLong,
         u"文本超过了 1 MB，这台电脑现在的可用内存放不下", uint64_t(1) << 20},
        {"announced past memory", std::string(2 << 20, 'a'), Ending::Whole, 0, uint64_t(1) << 30, Kind::TooLong,
         u"文本超过了 1 MB，这台电脑现在的可用内存放不下", uint64_t(1) << 20},
    };
    for (const auto& c : cases) {
        ClipboardHolder holder(server.Display(), "UTF8_STRING", c.data, 1 << 16, c.ending, c.afterPieces);
        uint64_t gathered = 0;
        const ClipboardContent read = ReadFrom(server.Display(), c.ending == Ending::Dribbles ? 1000 : 60'000,
                                               c.mostUnits, &gathered, c.mostBytes);
        EXPECT_EQ(read.kind, c.kind) << c.what;
        EXPECT_EQ(read.problem, c.problem) << c.what;
        EXPECT_LE(gathered, std::min(3 * c.mostUnits, c.mostBytes)) << c.what;
        if (c.kind == Kind::Text) {
            EXPECT_EQ(read.text.size(), c.data.size()) << c.what;
        }
    }
}

// A read stopped while the text keeps coming ends at once, as Unreadable; the bound that memory sets
// is a quarter of what is available, none when that is not known.
TEST(X11Clipboard, AReadEndsWhenStoppedAndMemorySetsItsBound) {
    EXPECT_EQ(X11ClipboardRead::MostBytesFor(uint64_t(8) << 30), uint64_t(2) << 30);
    EXPECT_EQ(X11ClipboardRead::MostBytesFor(0), UINT64_MAX);
    EXPECT_LT(X11ClipboardRead::MostBytesInMemory(), UINT64_MAX);
    TestXServer server;
    if (!server.Ready()) GTEST_SKIP() << "no X server to test with (Xvfb)";
    ClipboardHolder holder(server.Display(), "UTF8_STRING", std::string(2 << 16, 'a'), 1 << 16, Ending::Never);
    X11ClipboardRead read(ToText(server.Display()), false, uint64_t(1) << 30, 60'000, UINT64_MAX);
    for (int i = 0; i < 3000 && read.BytesSoFar() < (4u << 20); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_GE(read.BytesSoFar(), 4u << 20);
    read.Stop();
    for (int i = 0; i < 3000 && !read.Done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(read.Done());
    const ClipboardContent content = read.Take();
    EXPECT_EQ(content.kind, ClipboardContent::Kind::Unreadable);
    EXPECT_EQ(content.problem, u"读取被中断");
}

}  // namespace
