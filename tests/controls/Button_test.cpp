/*
 * Checks the push button by its pixels and by the order of its events: looks per state, progress,
 * picture and caption layout, clicks, hover timing, derived colours and check marks. A test adds
 * the button to a ControlHost, sets fields or sends input to its DisplayBox, and reads the drawn
 * result back through Shown. Fields set after creation take effect at the next Redraw, so the
 * tests that write State or colours directly call it before looking. ButtonEvents collects the
 * raised events as strings, and Take empties the list, so each comparison covers only what
 * happened since the one before. Colour values have red in the low byte.
 */
#include "controls/Button.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QMouseEvent>
#include <QPainter>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "ControlHost.h"
#include "controls/CheckBox.h"
#include "controls/ControlHelpers.h"
#include "services/Clocks.h"
#include "support/ScopedDpi.h"

namespace {

using Seen = std::vector<std::string>;

// Records the button's events in order.
struct ButtonEvents {
    EventTargetRef receiver;
    Seen seen;
    // The answer given to CheckChanging: 1 vetoes the click, while 0 and 2 let it through.
    int vetoAnswer = 0;
    // The handlers capture this, so the recorder must not be copied or moved once it is bound.
    void Bind(rg_VarnixAnNiu1& b) {
        // The returned handler keeps only the pointer what, which outlives this call because
        // string literals are passed. The comma expression records the name first and then answers
        // 0.
        auto note = [this](const char* what) {
            return [this, what](rg_VarnixAnNiu1&) { return seen.push_back(what), 0; };
        };
        b.ConnectClicked(receiver, note("clicked"));
        // ConnectPressed is the event of the right button here; a left press raises CheckChanging
        // and Clicked but not this one.
        b.ConnectPressed(receiver, note("right-clicked"));
        b.ConnectMouseEntered(receiver, note("entered"));
        b.ConnectMouseLeft(receiver, note("left"));
        b.DoubleClicked.Bind(receiver, note("double-clicked"));
        b.CheckChanging.Bind(
            receiver, [this](rg_VarnixAnNiu1&) { return seen.push_back("check-changing"), vetoAnswer; });
        b.MouseMoved.Bind(receiver, [this](rg_VarnixAnNiu1&, int32_t, int32_t, int32_t) {
            return seen.push_back("move"), 0;
        });
        b.KeyPressed.Bind(receiver, [this](rg_VarnixAnNiu1&, int32_t key, int32_t) {
            return seen.push_back("key " + std::to_string(key)), 0;
        });
    }
    // Leaves an empty list behind, so a second Take without new events compares equal to Seen{}.
    Seen Take() { return std::exchange(seen, {}); }
};

QImage Shown(rg_VarnixAnNiu1& b) {
    return b.DisplayBox.CanvasGetBitmap();
}

// Encodes a one-colour square in memory, so no test needs a picture file. PNG is lossless, so the
// exact colour can be looked for again in the drawn button.
ByteBuffer SolidPng(int size, QColor colour) {
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return ByteBuffer(bytes.constData(), size_t(bytes.size()));
}

// The DPI factor of 1.0 makes design units equal pixels, which the fixed coordinates in the tests
// rely on. It is declared first, so it is in force before the host window is built and until after
// that window is gone.
class ButtonTest : public ::testing::Test {
  protected:
    ScopedDpiFactor dpi_{1.0};
    IconCacheFolder cache_;
    ControlHost host_;
};

TEST_F(ButtonTest, DefaultLookIsTheBackgroundInsideAOneLineBorder) {
    rg_VarnixAnNiu1 b;
    ASSERT_TRUE(host_.Add(b, 10, 10, 100, 30));
    EXPECT_EQ(b.CanvasBox.ControlId(), 101);
    EXPECT_EQ(b.DisplayBox.ControlId(), 103);
    EXPECT_EQ(b.DisplayBox.Window()->geometry(), QRect(0, 0, 100, 30)) << "the display covers the button";
    const QImage p = Shown(b);
    for (QPoint border :
         {QPoint(0, 0), QPoint(99, 0), QPoint(0, 29), QPoint(99, 29), QPoint(50, 0), QPoint(50, 29)})
        EXPECT_EQ(PixelColour(p, border.x(), border.y()), 0xC0C0C0) << border.x() << "," << border.y();
    // 98 by 28 is the button less one pixel on each side: columns 1 to 98 and rows 1 to 28. A
    // border two pixels thick would be found here.
    EXPECT_FALSE(HasColour(p, QRect(1, 1, 98, 28), 0xC0C0C0)) << "nothing but the background inside";
    EXPECT_TRUE(HasColour(p, QRect(1, 1, 1, 1), 0xECECEC));
    EXPECT_TRUE(HasColour(p, QRect(98, 28, 1, 1), 0xECECEC));
}

TEST_F(ButtonTest, EachStateHasItsLookWithTheFallbacks) {
    // Each row gives a state, an optional change to the button, and the background, border and
    // text colours expected from both.
    const struct {
        const char* name;
        int32_t state;
        void (*setUp)(rg_VarnixAnNiu1&);
        int32_t background, border, text;
    } cases[] = {
        {"normal", 0, nullptr, 0xECECEC, 0xC0C0C0, 0x000000},
        {"hover", 1, nullptr, 0xFBF1E5, 0xDB8417, 0x0000FF},
        {"pressed: text and border fall back to normal", 2, nullptr, 0xFBF1E5, 0xC0C0C0, 0x000000},
        {"disabled: background and border fall back", 3, nullptr, 0xECECEC, 0xC0C0C0, 0xC0C0C0},
        {"border -2 in both entries takes the text colour", 1,
         [](rg_VarnixAnNiu1& b) { b.BorderNormal = b.BorderHover = -2; }, 0xFBF1E5, 0x0000FF, 0x0000FF},
        {"0xFF000000 is the parent background", 0,
         [](rg_VarnixAnNiu1& b) {
             // kButtonFaceColour acts as a marker rather than a colour to paint: the drawn
             // background must be ParentBackground, 0x336699.
             b.BackNormal = kButtonFaceColour;
             b.ParentBackground = 0x336699;
         },
         0x336699, 0xC0C0C0, 0x000000},
        {"checked check mode shows the pressed look in the hover state", 1,
         [](rg_VarnixAnNiu1& b) {
             b.CheckMode = 1;
             b.Checked = 1;
             // Hover and pressed have the same default background, 0xFBF1E5, so the pressed one is
             // made green to show which of the two was used.
             b.BackPressed = 0x00FF00;
         },
         0x00FF00, 0xC0C0C0, 0x000000},
    };
    for (const auto& c : cases) {
        rg_VarnixAnNiu1 b;
        b.SetCaption(u"确定");
        ASSERT_TRUE(host_.Add(b, 10, 10, 100, 30));
        if (c.setUp) c.setUp(b);
        // Written directly instead of through mouse messages, so no hover timer or event takes
        // part; the look changes only with the Redraw that follows.
        b.State = c.state;
        b.Redraw();
        const QImage p = Shown(b);
        EXPECT_EQ(PixelColour(p, 2, 2), c.background) << c.name;
        EXPECT_EQ(PixelColour(p, 0, 0), c.border) << c.name;
        // The searched area, columns 20 to 79 and rows 3 to 26, stays clear of the border. In the
        // disabled row and the -2 row the border has the text's colour and would otherwise count
        // as caption.
        EXPECT_TRUE(HasColour(p, QRect(20, 3, 60, 24), c.text)) << c.name << ": caption colour";
    }
}

TEST_F(ButtonTest, ProgressFillsFromTheSecondColumnByPercentOfTheInnerWidth) {
    rg_VarnixAnNiu1 b;
    // A width of 102 leaves 100 columns inside the border, so percent and columns agree: 50
    // percent fills 50 columns, x 1 to 50, and x 51 is background again.
    ASSERT_TRUE(host_.Add(b, 0, 0, 102, 24));
    b.ProgressColour = 0x00C000;
    b.Progress = 50;
    b.Redraw();
    const QImage p = Shown(b);
    EXPECT_EQ(PixelColour(p, 0, 12), 0xC0C0C0);
    EXPECT_EQ(PixelColour(p, 1, 12), 0x00C000);
    EXPECT_EQ(PixelColour(p, 50, 12), 0x00C000);
    EXPECT_EQ(PixelColour(p, 51, 12), 0xECECEC) << "x 1 .. 51 exclusive";
    EXPECT_EQ(PixelColour(p, 50, 1), 0x00C000);
    EXPECT_EQ(PixelColour(p, 50, 22), 0x00C000);
    EXPECT_EQ(PixelColour(p, 50, 23), 0xC0C0C0) << "the bar stays inside the border";
}

TEST_F(ButtonTest, PictureAndCaptionAreCentredTogether) {
    const ByteBuffer blue = SolidPng(16, Qt::blue);
    // Scans the middle row from the left. Pure blue is 0xFF0000 as a colour value. Without any
    // blue the answer is -1, which matches no expected column.
    auto firstBlueColumn = [](const QImage& p) {
        for (int x = 0; x < p.width(); ++x)
            if (PixelColour(p, x, p.height() / 2) == 0xFF0000) return x;
        return -1;
    };
    rg_VarnixAnNiu1 plain;
    plain.SourceNormal = blue;
    ASSERT_TRUE(host_.Add(plain, 0, 0, 100, 30));
    plain.PictureWidth = plain.PictureHeight = 16;
    // The pictures were rendered when the button was created, so a size set afterwards needs this
    // reload. The display is read without a Redraw, so the reload has to bring it up to date as
    // well.
    plain.ReloadStateImages(false);
    EXPECT_EQ(firstBlueColumn(Shown(plain)), 42) << "(100 - 16) / 2 without a caption";

    rg_VarnixAnNiu1 captioned;
    captioned.SourceNormal = blue;
    captioned.SetCaption(u"打开");
    ASSERT_TRUE(host_.Add(captioned, 0, 40, 100, 30));
    captioned.PictureWidth = captioned.PictureHeight = 16;
    captioned.ReloadStateImages(false);
    Text font = captioned.FontText;
    // Measured rather than written as a number, because the width depends on the font the machine
    // provides.
    const int32_t tw = MeasureTextWidth(captioned.CanvasBox, u"打开", font);
    // Picture, gap of 5 and caption are centred as one block, with integer division. With a text
    // width of 30 this gives (100 - 5 - 30 - 16) / 2 = 24, so the picture covers columns 24 to 39
    // and the caption starts at 45.
    const int32_t x = (100 - 5 - tw - 16) / 2;
    EXPECT_EQ(firstBlueColumn(Shown(captioned)), x);
    // The caption starts gap pixels after the picture.
    const QImage p = Shown(captioned);
    // Column x + 20 is the last of the five gap columns and must be empty in every inner row. Ink
    // may begin in any of the next three columns, since a glyph can leave its first column blank.
    bool inkBefore = false, inkAfter = false;
    for (int y = 1; y < 29; ++y) {
        inkBefore |= PixelColour(p, x + 16 + 4, y) != 0xECECEC;
        for (int dx = 5; dx < 8; ++dx) inkAfter |= PixelColour(p, x + 16 + dx, y) != 0xECECEC;
    }
    EXPECT_FALSE(inkBefore);
    EXPECT_TRUE(inkAfter);
}

TEST_F(ButtonTest, DisabledBlocksEverythingButFocusAndKeys) {
    rg_VarnixAnNiu1 b;
    ButtonEvents events;
    events.Bind(b);
    ASSERT_TRUE(host_.Add(b, 10, 10, 100, 30));
    b.State = rg_VarnixAnNiu1::kDisabled;
    b.Redraw();
    FakePointer pointer;
    // A hover timer that was running only stops.
    b.HoverTimer.TimerSetInterval(50);
    // Far outside the button: an enabled button would take this tick as the cursor leaving, but
    // here no "left" may be recorded.
    pointer.cursor = {5000, 5000};
    b.OnHoverTimer();
    EXPECT_EQ(b.HoverTimer.TimerInterval(), 0);

    // The display box covers the whole button, so mouse input arrives there and not at the button
    // itself.
    Control& box = b.DisplayBox;
    SendMouse(box, QEvent::MouseMove, Qt::NoButton);
    SendMouse(box, QEvent::MouseButtonPress, Qt::LeftButton);
    SendMouse(box, QEvent::MouseButtonRelease, Qt::LeftButton);
    SendMouse(box, QEvent::MouseButtonDblClick, Qt::LeftButton);
    SendMouse(box, QEvent::MouseButtonRelease, Qt::LeftButton);
    SendMouse(box, QEvent::MouseButtonPress, Qt::RightButton);
    SendMouse(box, QEvent::MouseButtonRelease, Qt::RightButton);
    EXPECT_EQ(b.State, rg_VarnixAnNiu1::kDisabled);
    EXPECT_EQ(b.Checked, 0);
    EXPECT_EQ(b.HoverTimer.TimerInterval(), 0);
    EXPECT_EQ(events.Take(), Seen{});

    QFocusEvent in(QEvent::FocusIn);
    QCoreApplication::sendEvent(box.Window(), &in);
    EXPECT_EQ(b.Focused, 1);
    QTest::keyClick(box.Window(), Qt::Key_Return);
    // The event carries the Windows virtual key code, 13 for Return, and not Qt's own value. Press
    // and release together give one event.
    EXPECT_EQ(events.Take(), Seen{"key 13"});
}

TEST_F(ButtonTest, CheckChangingCanVetoTheClick) {
    // 2 is tried as well to show that exactly 1 vetoes, not just any answer other than 0.
    for (int answer : {1, 0, 2}) {
        rg_VarnixAnNiu1 b;
        ButtonEvents events;
        events.vetoAnswer = answer;
        events.Bind(b);
        ASSERT_TRUE(host_.Add(b, 10, 10, 100, 30));
        SendMouse(b.DisplayBox, QEvent::MouseButtonPress, Qt::LeftButton);
        if (answer == 1) {
            // The press alone raises both events, CheckChanging first; the release is sent only
            // after the list is compared. A veto therefore has to take back the toggle and the
            // pressed look while the mouse button is still down.
            EXPECT_EQ(events.Take(), Seen{"check-changing"});
            EXPECT_EQ(b.Checked, 0) << "the toggle is undone";
            EXPECT_EQ(b.State, rg_VarnixAnNiu1::kNormal);
            EXPECT_EQ(PixelColour(Shown(b), 2, 2), 0xECECEC) << "the normal look";
        } else {
            EXPECT_EQ(events.Take(), (Seen{"check-changing", "clicked"})) << answer;
            EXPECT_EQ(b.Checked, 1) << "a plain button toggles too";
            EXPECT_EQ(b.State, rg_VarnixAnNiu1::kPressed);
        }
        SendMouse(b.DisplayBox, QEvent::MouseButtonRelease, Qt::LeftButton);
        // After a veto too, the release ends in the hover state, since the pointer is still over
        // the button.
        EXPECT_EQ(b.State, rg_VarnixAnNiu1::kHover);
    }
}

TEST_F(ButtonTest, FastDoubleClickOnAFocusedButtonIsTwoClicks) {
    // The second click of a double click reaches the button as a double-click message and its
    // button-up; the button-up makes it a click of its own when the button has the focus.
    for (bool focusable : {true, false}) {
        rg_VarnixAnNiu1 b;
        // NoTabStop 1 keeps the click from giving the button the focus, which the check of Focused
        // below confirms.
        b.NoTabStop = focusable ? 0 : 1;
        ButtonEvents events;
        events.Bind(b);
        ASSERT_TRUE(host_.Add(b, 10, 10, 100, 30));
        host_.window()->activateWindow();
        // The button can hold the keyboard focus only in an active window, and activation may
        // arrive late, so the test waits for it.
        ASSERT_TRUE(QTest::qWaitForWindowActive(host_.window()));
        // Through the window system, as a real double click arrives.
        QWindow* top = host_.window()->windowHandle();
        const QPoint at = b.DisplayBox.Window()->mapTo(host_.window(), QPoint(20, 10));
        // Taken before the first press and compared after the last event has been handled, so the
        // measured span is never shorter than the one the button sees. If it is under the limit,
        // the second click must have been in time.
        const int64_t before = rg_VarnixShiJianCeLiangLei::NowTick();
        QTest::mouseDClick(top, Qt::LeftButton, Qt::NoModifier, at);
        QCoreApplication::processEvents();
        // The second button-up counts as a click only within kSecondClickMs of the press; a thread
        // that lost its core for longer between the two has made a slow double click.
        const bool fast = rg_VarnixShiJianCeLiangLei::NowTick() - before < rg_VarnixAnNiu1::kSecondClickMs;
        EXPECT_EQ(b.Focused, focusable ? 1 : 0);
        Seen seen = events.Take();
        // Drops what does not matter to the order of clicks. "left" is kept, so a pointer wrongly
        // taken to have gone would fail the comparison.
        std::erase_if(seen, [](const std::string& s) {
            return s == "check-changing" || s == "entered" || s == "move";
        });
        if (!focusable) {
            EXPECT_EQ(seen, (Seen{"clicked", "double-clicked"}));
        } else if (fast) {
            // With the focus but too slow, neither result is demanded, because the outcome then
            // depends on how the thread was scheduled.
            EXPECT_EQ(seen, (Seen{"clicked", "double-clicked", "clicked"}));
        }
        // Takes the control down while events still exists, since events is destroyed before b at
        // the end of the pass, and clears the place for the next button.
        b.ControlDestroy();
    }
}

TEST_F(ButtonTest, RightClickShowsThePressedLookAndRaisesOnlyRightClicked) {
    rg_VarnixAnNiu1 b;
    ButtonEvents events;
    events.Bind(b);
    ASSERT_TRUE(host_.Add(b, 10, 10, 100, 30));
    SendMouse(b.DisplayBox, QEvent::MouseButtonPress, Qt::RightButton);
    EXPECT_EQ(b.State, rg_VarnixAnNiu1::kPressed);
    EXPECT_EQ(PixelColour(Shown(b), 2, 2), 0xFBF1E5);
    SendMouse(b.DisplayBox, QEvent::MouseButtonRelease, Qt::RightButton);
    EXPECT_EQ(b.State, rg_VarnixAnNiu1::kHover);
    EXPECT_EQ(b.Checked, 0);
    EXPECT_EQ(events.Take(), Seen{"right-clicked"});
}

TEST_F(ButtonTest, HoverEntersOnMoveAndLeavesWhenTheTimerFindsTheCursorOutside) {
    rg_VarnixAnNiu1 b;
    ButtonEvents events;
    events.Bind(b);
    ASSERT_TRUE(host_.Add(b, 10, 10, 100, 30));
    FakePointer pointer;
    // A move at client (10, 10) with the cursor at screen (500, 500) puts the button's corner at
    // (490, 490). The timer measures from there whether the cursor is still inside.
    pointer.cursor = {500, 500};
    b.OnMouseMove(10, 10, 0);
    EXPECT_EQ(b.State, rg_VarnixAnNiu1::kHover);
    EXPECT_EQ(b.HoverTimer.TimerInterval(), 50);
    EXPECT_EQ(events.Take(), (Seen{"entered", "move"}));
    // Still inside: 10 + 90 = 100 is the last place that counts (the client width itself).
    pointer.cursor = {590, 520};
    b.OnHoverTimer();
    EXPECT_EQ(b.State, rg_VarnixAnNiu1::kHover);
    // 591 - 490 = 101, one more than the client width of 100, so this tick ends the hover and
    // stops the timer.
    pointer.cursor = {591, 520};
    b.OnHoverTimer();
    EXPECT_EQ(b.State, rg_VarnixAnNiu1::kNormal);
    EXPECT_EQ(b.HoverTimer.TimerInterval(), 0);
    EXPECT_EQ(events.Take(), Seen{"left"});
    EXPECT_EQ(PixelColour(Shown(b), 2, 2), 0xECECEC);
}

TEST_F(ButtonTest, HoverDelayWaitsUntilTheCursorRests) {
    rg_VarnixAnNiu1 b;
    ButtonEvents events;
    events.Bind(b);
    ASSERT_TRUE(host_.Add(b, 10, 10, 100, 30));
    FakePointer pointer;
    b.HoverDelay = 100;
    // Moves to a new place every 40 ms, 160 ms in all, with no message handled between them: the hover
    // clock cannot tick, so only the moves decide, however late each comes on a busy machine.
    b.OnMouseMove(1, 1, 0);
    // Each move goes to a new place and so starts the 100 ms wait again. The four pauses add up to
    // 160 ms, so a delay counted from the first move would have run out and raised "entered". The
    // last place is (5, 1).
    for (int i = 2; i < 6; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
        b.OnMouseMove(i, 1, 0);
    }
    EXPECT_EQ(events.Take(), (Seen{"move", "move", "move", "move", "move"})) << "moving all the time";
    QTest::qWait(120);
    // The same place as the last move, after 120 ms of rest: a different place would start the
    // wait afresh. The second call shows that "entered" does not come again while the hover lasts.
    b.OnMouseMove(5, 1, 0);
    b.OnMouseMove(5, 1, 0);
    EXPECT_EQ(events.Take(), (Seen{"entered", "move", "move"})) << "once per visit";
}

TEST_F(ButtonTest, DerivedColoursDependOnTheCaption) {
    for (bool caption : {false, true}) {
        rg_VarnixAnNiu1 b;
        if (caption) b.SetCaption(u"应用");
        // 0x0000FF is red. The derived shades keep hue 0 and full saturation on the 0 to 240 scale
        // and differ in luminance: 229 for the very light background, 180 for the progress bar.
        b.DeriveStateColours(0x0000FF);
        EXPECT_EQ(b.BackNormal, Hsl240ToColour(0, 240, 229));
        EXPECT_EQ(b.BackHover, caption ? b.BackNormal : 0xFFFFFF);
        EXPECT_EQ(b.BorderNormal, 0x0000FF);
        EXPECT_EQ(b.BorderHover, 0x0000FF);
        EXPECT_EQ(b.TextNormal, 0x0000FF);
        EXPECT_EQ(b.ProgressColour, Hsl240ToColour(0, 240, 180));
        EXPECT_EQ(b.BackPressed, 0xFBF1E5) << "white only in check mode";
    }
}

TEST_F(ButtonTest, FontAndPicturesWaitForTheWindow) {
    rg_VarnixAnNiu1 b;
    b.SetFontText(u"微软雅黑, 20, 1, 0, 0, 0, 0");
    b.SourceNormal = SolidPng(16, Qt::red);
    // Without a window this call leaves the picture null. Creation renders it from SourceNormal,
    // so the source bytes have to be stored in the button beforehand.
    b.SetImageFromData(b.SourceNormal, b.PictureNormal, false);
    EXPECT_TRUE(b.PictureNormal.isNull()) << "nothing is rendered without a window";
    EXPECT_EQ(b.FontText, u"微软雅黑, 20, 1, 0, 0, 0, 0");
    ASSERT_TRUE(host_.Add(b, 0, 0, 120, 40));
    EXPECT_EQ(b.CanvasBox.ControlFontText(), u"微软雅黑, 20, 1, 0, 0, 0, 0");
    // Only a lower bound, since the exact line height depends on the font found; it shows that the
    // size 20 set before creation was used for measuring.
    EXPECT_GT(b.LineHeight, 20);
    EXPECT_FALSE(b.PictureNormal.isNull()) << "rendered at creation";
}

TEST_F(ButtonTest, DerivedHoverPictureStays) {
    rg_VarnixAnNiu1 b;
    b.SourceNormal = SolidPng(16, QColor(100, 100, 100));
    ASSERT_TRUE(host_.Add(b, 0, 0, 60, 30));
    b.PictureWidth = b.PictureHeight = 16;
    b.ReloadStateImages(true);
    b.HoverBrightness = 50;
    b.State = rg_VarnixAnNiu1::kHover;
    b.Redraw();
    ASSERT_FALSE(b.PictureHover.isNull());
    // Grey 100 brightened by 50 gives 150, which is 0x96 in each channel.
    EXPECT_EQ(PixelColour(b.PictureHover, 8, 8), 0x969696);
    // Deriving again with -50 would give a darker grey than 0x96, so the unchanged pixel shows
    // that the existing hover picture is kept. A new brightness has no effect once that picture
    // exists.
    b.HoverBrightness = -50;
    b.Redraw();
    EXPECT_EQ(PixelColour(b.PictureHover, 8, 8), 0x969696) << "derived once";
}

TEST_F(ButtonTest, RoundAndSquareCheckMarks) {
    // Check style 1: the mark is as high as the control less the gap, here 40 - 5 = 35 pixels at
    // x = 5 (the margin), centred vertically: its centre pixel is at 5 + 17, 2 + 17.
    const struct {
        bool checked, hover;
        int32_t centre;  // colour value (red in the low byte)
    } round[] = {
        {false, false, 0xFFFFFF}, {false, true, 0xFFFFFF}, {true, false, 0x6666FF}, {true, true, 0x6666FF}};
    // The call names no button: the round marks are shared state, and the test starts with them
    // cleared so that earlier buttons do not influence it.
    ClearRoundCheckMarks();
    for (const auto& c : round) {
        rg_VarnixAnNiu1 b;
        b.CheckMode = 1;
        b.CheckStyle = 1;
        b.RadioStyle = 1;
        // Without centring the mark sits at the margin, x = 5, which the fixed pixel positions
        // below need.
        b.Centred = 0;
        b.Checked = c.checked ? 1 : 0;
        ASSERT_TRUE(host_.Add(b, 0, 0, 120, 40));
        b.State = c.hover ? rg_VarnixAnNiu1::kHover : rg_VarnixAnNiu1::kNormal;
        b.Redraw();
        const QImage p = Shown(b);
        EXPECT_EQ(PixelColour(p, 5 + 17, 2 + 17), c.centre) << c.checked << c.hover;
        // The ring: red in the hover forms, grey-violet otherwise.
        const QRgb ring = p.pixel(5, 2 + 17);
        // pixel() returns a QRgb with red in the high byte, unlike the colour values of
        // PixelColour, so the channels are taken apart with qRed and qGreen.
        EXPECT_EQ(qRed(ring) > 240 && qGreen(ring) < 200, c.hover) << c.checked << c.hover;
        // (6, 3) lies in the corner of the mark's square but outside the circle, while (2, 2) is
        // in the margin. In the square mark below, the same pixel is white.
        EXPECT_EQ(PixelColour(p, 6, 3), PixelColour(p, 2, 2)) << "the corners stay background";
    }

    // The square mark: white box, a filled inner square when checked, pen red-violet on hover.
    for (bool checked : {false, true}) {
        rg_VarnixAnNiu1 b;
        b.CheckMode = 1;
        b.CheckStyle = 1;
        b.Centred = 0;
        b.Checked = checked ? 1 : 0;
        ASSERT_TRUE(host_.Add(b, 0, 0, 120, 40));
        // No Redraw is needed here: everything was set before Add, so the drawing made at creation
        // already shows it.
        const QImage p = Shown(b);
        EXPECT_EQ(PixelColour(p, 5, 2), 0xAD9EB1);
        EXPECT_EQ(PixelColour(p, 6, 3), 0xFFFFFF);
        EXPECT_EQ(PixelColour(p, 5 + 17, 2 + 17), checked ? 0x6666FF : 0xFFFFFF);
    }
}

}  // namespace
