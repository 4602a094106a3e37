// The clipboard read over a connection of its own, against an X server of the test's own (Xvfb) and a
// holder of the clipboard on another connection: a text in one piece, a large text in many pieces
// (an incremental transfer), text offered only as Latin-1, a picture only, nothing at all, a holder
// that stops sending halfway, and reads that must end: a text longer than the box takes, a transfer
// without end, a holder that quits halfway, one that sends a byte now and then.
#include "base/ui/X11Clipboard.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "support/X11Peers.h"

namespace {

using x11peers::Ending;
using x11peers::TestXServer;
using ClipboardHolder = x11peers::SelectionHolder;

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
