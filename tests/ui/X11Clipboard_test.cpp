// The clipboard over a connection of its own, against an X server of the test's own (Xvfb) and peers
// on other connections. Reads: a text in one piece, a large text in many pieces (an incremental
// transfer), text offered only as Latin-1, a drop's text, a picture only, nothing at all, an answer
// that is not text, a holder that stops sending halfway or never answers, whether text is offered;
// and reads that must end: a text longer than the box takes (refused as its units pass the bound,
// before it is decoded), a transfer without end, a holder that quits halfway, one that sends a byte
// now and then, a read stopped. The handover to a clipboard keeper: a large text in pieces, whole, to
// a keeper that asks for all forms at once or one by one; no keeper; one that never answers or keeps
// nothing, the text still served meanwhile.
#include "base/ui/X11Clipboard.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include "support/SanitizerRounds.h"
#include "support/X11Peers.h"

namespace {

using x11peers::Answer;
using x11peers::ClipboardKeeper;
using x11peers::Ending;
using x11peers::TestXServer;
using ClipboardHolder = x11peers::SelectionHolder;

ClipboardContent ReadFrom(const std::string& display, int32_t silenceMs = X11ClipboardRead::kSilenceMs,
                          uint64_t mostUnits = uint64_t(1) << 30, uint64_t* gathered = nullptr,
                          uint64_t mostBytes = UINT64_MAX, X11Selection selection = X11Selection::Clipboard,
                          bool offerOnly = false) {
    X11ClipboardRead read(ToText(display), selection, mostUnits, silenceMs, mostBytes, offerOnly);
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
    // A drop's text, through the drag-and-drop protocol's selection.
    {
        ClipboardHolder holder(server.Display(), "UTF8_STRING", large, 1 << 16, Ending::Whole, 0, Answer::Text,
                               "XdndSelection");
        const ClipboardContent read = ReadFrom(server.Display(), 10'000, uint64_t(1) << 30, nullptr, UINT64_MAX,
                                               X11Selection::Drop);
        EXPECT_TRUE(read.kind == Kind::Text && read.text == ToText(large)) << ToUtf8(read.problem);
    }
    // A picture only: no text to paste.
    {
        ClipboardHolder holder(server.Display(), "image/png", "\x89PNG", 1 << 16);
        EXPECT_EQ(ReadFrom(server.Display()).kind, Kind::NoText);
    }
    // Text is offered, and its bytes come as atoms: not pasted, and said so.
    {
        ClipboardHolder holder(server.Display(), "UTF8_STRING", "garbage!", 1 << 16, Ending::Whole, 0, Answer::WrongType);
        const ClipboardContent read = ReadFrom(server.Display());
        EXPECT_EQ(read.kind, Kind::Unreadable);
        EXPECT_TRUE(read.text.empty());
        EXPECT_EQ(read.problem, u"复制它的程序交出的不是文本，而是 ATOM 类型的数据");
    }
    // Whether text is offered, asked without fetching it: one request (the list of formats).
    {
        ClipboardHolder holder(server.Display(), "UTF8_STRING", large, 1 << 16);
        const ClipboardContent offer = ReadFrom(server.Display(), 10'000, 1, nullptr, UINT64_MAX,
                                                X11Selection::Clipboard, true);
        EXPECT_EQ(offer.kind, Kind::Text);
        EXPECT_TRUE(offer.text.empty());
        EXPECT_EQ(holder.Requests(), 1);
        ClipboardHolder picture(server.Display(), "image/png", "\x89PNG", 1 << 16);
        EXPECT_EQ(ReadFrom(server.Display(), 10'000, 1, nullptr, UINT64_MAX, X11Selection::Clipboard, true).kind,
                  Kind::NoText);
    }
    // A holder that never answers: given up on after the silence, whether asked for the text or for
    // what it offers.
    {
        ClipboardHolder holder(server.Display(), "UTF8_STRING", "", 1 << 16, Ending::Whole, 0, Answer::Never);
        for (const bool offerOnly : {false, true}) {
            const ClipboardContent read = ReadFrom(server.Display(), 300, uint64_t(1) << 30, nullptr, UINT64_MAX,
                                                   X11Selection::Clipboard, offerOnly);
            EXPECT_EQ(read.kind, Kind::Unreadable) << offerOnly;
            EXPECT_EQ(read.problem, u"复制它的程序在 1 秒内没有交出文本（它可能已经退出，或者太忙）") << offerOnly;
        }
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
// longer than the box takes is refused once its announced size or its units show it, keeping no
// more bytes than the box takes units (a transfer without end included), before it is decoded; a
// holder that quits is noticed at once; one that keeps sending a byte now and then is given up on
// when the whole read's time is up.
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
        {"without end", line + line, Ending::Never, 0, 100'000, Kind::TooLong, u"文本太长，这里最多放得下 100000 个字符"},
        // Fewer bytes than the box could take of three-byte characters, more units than it takes.
        {"past the units", std::string(200'000, 'a'), Ending::Whole, 0, 100'000, Kind::TooLong,
         u"文本太长，这里最多放得下 100000 个字符"},
        {"fits exactly", std::string(300'000, 'a'), Ending::Whole, 0, 300'000, Kind::Text, u""},
        {"holder quits", line + line + line + line, Ending::Quits, 2, 300'000, Kind::Unreadable,
         u"复制它的程序已经退出，没有交完文本"},
        // The whole read may take the silence and a second per MiB the box may take (here about
        // 0.3 s): 2 s in all.
        {"dribbles", line + line, Ending::Dribbles, 0, 100'000, Kind::Unreadable,
         u"复制它的程序在 2 秒内没有交完文本"},
        // Memory that holds 1 MiB of text, for a box that takes a gigabyte: refused as the bytes read
        // pass it.
        {"without end, past memory", line + line, Ending::Never, 0, uint64_t(1) << 30, Kind::TooLong,
         u"文本超过了 1 MB，这台电脑现在的可用内存放不下", uint64_t(1) << 20},
    };
    for (const auto& c : cases) {
        ClipboardHolder holder(server.Display(), "UTF8_STRING", c.data, 1 << 16, c.ending, c.afterPieces);
        uint64_t gathered = 0;
        const ClipboardContent read = ReadFrom(server.Display(), c.ending == Ending::Dribbles ? 1000 : 60'000,
                                               c.mostUnits, &gathered, c.mostBytes);
        EXPECT_EQ(read.kind, c.kind) << c.what;
        EXPECT_EQ(read.problem, c.problem) << c.what;
        // (One byte a unit: the bytes kept are the units counted.)
        EXPECT_LE(gathered, std::min(c.mostUnits, c.mostBytes)) << c.what;
        if (c.kind == Kind::Text) {
            EXPECT_EQ(read.text.size(), c.data.size()) << c.what;
        }
    }
    // A text whose announced size is past what the box takes (three bytes a unit at most), or past
    // what memory holds, is refused at the announcement: none of it is kept, and the holder sends no
    // more than the first piece (the announcement's deletion asks for it; it is never read).
    const struct {
        const char* what;
        size_t bytes;
        uint64_t mostUnits, mostBytes;
        Text problem;
    } announced[] = {
        {"past the units", 1 << 20, 100'000, UINT64_MAX, u"文本太长，这里最多放得下 100000 个字符"},
        {"past memory", 2 << 20, uint64_t(1) << 30, uint64_t(1) << 20, u"文本超过了 1 MB，这台电脑现在的可用内存放不下"},
    };
    for (const auto& a : announced) {
        ClipboardHolder holder(server.Display(), "UTF8_STRING", std::string(a.bytes, 'a'), 1 << 16);
        uint64_t gathered = 0;
        const ClipboardContent read = ReadFrom(server.Display(), 60'000, a.mostUnits, &gathered, a.mostBytes);
        EXPECT_EQ(read.kind, Kind::TooLong) << a.what;
        EXPECT_EQ(read.problem, a.problem) << a.what;
        EXPECT_EQ(gathered, 0u) << a.what;
        EXPECT_LE(holder.PiecesSent(), 1) << a.what;
    }
}

// A read stopped ends within moments, as Unreadable, while the text keeps coming and while the holder
// keeps silent; the bound that memory sets is a quarter of what is available, none when that is not
// known.
TEST(X11Clipboard, AReadEndsWhenStoppedAndMemorySetsItsBound) {
    EXPECT_EQ(X11ClipboardRead::MostBytesFor(uint64_t(8) << 30), uint64_t(2) << 30);
    EXPECT_EQ(X11ClipboardRead::MostBytesFor(0), UINT64_MAX);
    EXPECT_LT(X11ClipboardRead::MostBytesInMemory(), UINT64_MAX);
    TestXServer server;
    if (!server.Ready()) GTEST_SKIP() << "no X server to test with (Xvfb)";
    ClipboardHolder holder(server.Display(), "UTF8_STRING", std::string(2 << 16, 'a'), 1 << 16, Ending::Never);
    X11ClipboardRead read(ToText(server.Display()), X11Selection::Clipboard, uint64_t(1) << 30, 60'000, UINT64_MAX);
    for (int i = 0; i < 3000 && read.BytesSoFar() < (4u << 20); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_GE(read.BytesSoFar(), 4u << 20);
    read.Stop();
    for (int i = 0; i < 3000 && !read.Done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(read.Done());
    const ClipboardContent content = read.Take();
    EXPECT_EQ(content.kind, ClipboardContent::Kind::Unreadable);
    EXPECT_EQ(content.problem, u"读取被中断");
    ClipboardHolder mute(server.Display(), "UTF8_STRING", "", 1 << 16, Ending::Whole, 0, Answer::Never);
    for (const bool offerOnly : {false, true}) {
        X11ClipboardRead waiting(ToText(server.Display()), X11Selection::Clipboard, 100, 60'000, UINT64_MAX, offerOnly);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        waiting.Stop();
        // Its silence lasts a minute, longer than this wait: only the stop can have ended it.
        for (int i = 0; i < 3000 && !waiting.Done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_TRUE(waiting.Done()) << offerOnly;
        EXPECT_EQ(waiting.Take().problem, u"读取被中断") << offerOnly;
    }
}

// A text of many pieces, the keeper's mode and what the handover ends as.
struct Handed {
    X11ClipboardHandover::State state;
    Text problem;
    std::map<std::string, std::string> kept;
};

Handed HandOver(const std::string& display, const X11ClipboardHandover::Forms& forms, ClipboardKeeper::Mode mode,
                int32_t silenceMs, const std::function<void(X11ClipboardHandover&)>& meanwhile = {}) {
    ClipboardKeeper keeper(display, mode);
    X11ClipboardHandover handover(ToText(display), forms, silenceMs);
    for (int i = 0; i < 6000 && handover.GetState() == X11ClipboardHandover::State::Running; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (meanwhile) meanwhile(handover);
    return {handover.GetState(), handover.Problem(), keeper.Kept()};
}

// A copied text goes to the keeper whole, in pieces when it is large, whichever way the keeper asks
// for its forms; without a keeper nothing is done; a keeper that never answers or keeps nothing
// fails the handover, and the text is still served meanwhile, to whoever pastes it.
TEST(X11ClipboardHandover, ALargeTextReachesTheKeeperWholeOrTheFailureIsKnown) {
    TestXServer server;
    if (!server.Ready()) GTEST_SKIP() << "no X server to test with (Xvfb)";
    using State = X11ClipboardHandover::State;
    std::string large;
    for (int i = 0; large.size() < size_t(20 << 20) / kSanitizerRoundDivisor; ++i)
        large += "第" + std::to_string(i) + "行 line \xF0\x9F\x98\x80\r\n";
    X11ClipboardHandover::Forms forms;
    forms["UTF8_STRING"] = std::make_shared<const std::string>(large);
    forms["text/plain;charset=GBK"] = std::make_shared<const std::string>("\xB5\xDA 1 \xD0\xD0");
    for (const auto mode : {ClipboardKeeper::Mode::Multiple, ClipboardKeeper::Mode::OneByOne}) {
        const Handed handed = HandOver(server.Display(), forms, mode, 10'000);
        EXPECT_EQ(handed.state, State::Kept) << ToUtf8(handed.problem);
        ASSERT_EQ(handed.kept.size(), 2u);
        EXPECT_TRUE(handed.kept.at("UTF8_STRING") == large) << handed.kept.at("UTF8_STRING").size();
        EXPECT_EQ(handed.kept.at("text/plain;charset=GBK"), *forms["text/plain;charset=GBK"]);
    }
    {
        X11ClipboardHandover alone(ToText(server.Display()), forms);
        for (int i = 0; i < 3000 && alone.GetState() == State::Running; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_EQ(alone.GetState(), State::NoKeeper);
    }
    // While the handover has failed the text is still there to paste, until it is stopped.
    const auto readsWhole = [&](X11ClipboardHandover&) {
        const ClipboardContent read = ReadFrom(server.Display());
        EXPECT_TRUE(read.kind == ClipboardContent::Kind::Text && read.text == ToText(large)) << ToUtf8(read.problem);
    };
    const Handed mute = HandOver(server.Display(), forms, ClipboardKeeper::Mode::Mute, 300, readsWhole);
    EXPECT_EQ(mute.state, State::Failed);
    EXPECT_EQ(mute.problem, u"剪贴板管理器在 1 秒内没有取走它");
    const Handed refused = HandOver(server.Display(), forms, ClipboardKeeper::Mode::Refuses, 10'000, readsWhole);
    EXPECT_EQ(refused.state, State::Failed);
    EXPECT_EQ(refused.problem, u"剪贴板管理器没有接收它");
    // Stopped while the keeper keeps silent: at once.
    ClipboardKeeper keeper(server.Display(), ClipboardKeeper::Mode::Mute);
    X11ClipboardHandover handover(ToText(server.Display()), forms, 60'000);
    for (int i = 0; i < 3000 && keeper.Asks() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    handover.Stop();
    // Its silence lasts a minute, longer than this wait: Stopped says the stop ended it.
    for (int i = 0; i < 3000 && handover.GetState() == State::Running; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(handover.GetState(), State::Stopped);
}

}  // namespace
