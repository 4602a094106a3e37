#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <functional>
#include <memory>

#include "ControlHost.h"
#include "ReviewFolder.h"
#include "support/EventWait.h"
#include "support/ScopedDpi.h"
#include "base/core/PlatformHooks.h"
#include "controls/ColourPicker.h"
#include "controls/ComboBox.h"
#include "controls/ControlHelpers.h"
#include "controls/ScrollBar.h"
#include "controls/StepEditBox.h"
#include "text/TextHelpers.h"

namespace {

using Picker = rg_VarnixYanSeXuanZeChuangKouLei;

// A clipboard and a Ctrl key of the test's own.
struct FakeDesk {
    Text clipboard;
    bool ctrl = false;
    ScopedPlatformHooks hooks{[this](PlatformHooks& h) {
        h.readClipboard = [this](bool, const ClipboardProgress&, uint64_t) { return ClipboardContent::OfText(clipboard); };
        h.setClipboardText = [this](const Text& t) { clipboard = t; };
        h.isKeyDown = [this](int32_t key) { return key == 0x11 && ctrl; };
    }};
};

// Runs action once the picker is shown (building it handles pending messages, so the action waits
// for the window to be visible); a later timer closes a picker left open so that a failing test
// cannot hang.
int32_t PickWhileOpen(Picker& picker, QWidget* anchor, int32_t start, std::function<void(Picker&)> action) {
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&picker, &poll, action] {
        if (!picker.HasWindow() || !picker.Window()->isVisible()) return;
        poll.stop();
        action(picker);
    });
    poll.start(5);
    // A timer of this call's own, so that it cannot fire on a picker of a finished test.
    QTimer closer;
    closer.setSingleShot(true);
    QObject::connect(&closer, &QTimer::timeout, [&picker] {
        if (picker.HasWindow()) picker.Window()->close();
    });
    closer.start(kEventWaitMs);
    const int32_t result = picker.PickColourNear(anchor, start);
    EXPECT_FALSE(poll.isActive()) << "the action never ran";
    return result;
}

// The middle of a grid cell in the grid's coordinates, by the grid's own layout.
QPoint CellCentre(const Picker& p, int32_t row, int32_t column) {
    const double w = double(p.GridCanvas.ControlClientWidth() - 30 * p.Gap) / 30;
    const double h = double(p.GridCanvas.ControlClientHeight() - 30 * p.Gap) / 30;
    const int32_t left = column * p.Gap + int32_t(column * w) + p.Gap / 2;
    const int32_t top = row * p.Gap + int32_t(row * h) + p.Gap / 2;
    return {left + int32_t(w / 2), top + int32_t(h / 2)};
}

Text PickerFields(const Picker& p) {
    return p.HexField.ControlGetText() + u" " + p.DecimalField.ControlGetText() + u" " + p.RedField.ControlGetText() +
           u"," + p.GreenField.ControlGetText() + u"," + p.BlueField.ControlGetText() + u" " +
           p.HueField.ControlGetText() + u"," + p.SaturationField.ControlGetText() + u"," +
           p.LuminanceField.ControlGetText();
}

TEST(ColourPickerWindow, FieldsFollowEachOtherAndTheClipboardTexts) {
    FakeDesk desk;
    Picker picker;
    Text white, red, typed, pasted, badPaste, restored, hexConstant, decimalConstant, rgbCopy;
    int32_t redField300 = 0;
    const int32_t chosen = PickWhileOpen(picker, nullptr, -1, [&](Picker& p) {
        white = PickerFields(p);  // -1 shows white
        p.HexField.ControlSetText(u"#FF0000");
        red = PickerFields(p);
        // A double click on the hexadecimal or decimal field copies a colour constant.
        p.CopyColourConstant(p.HexField);
        hexConstant = desk.clipboard;
        p.CopyColourConstant(p.DecimalField);
        decimalConstant = desk.clipboard;
        p.CopyColourText(p.RgbLabel);
        rgbCopy = desk.clipboard;
        EXPECT_EQ(p.StatusLine.ControlGetText(), u"已复制");
        // 300 in the red field: the colour takes its low byte, the field keeps 300.
        p.RedField.ControlSetText(u"300");
        typed = PickerFields(p);
        redField300 = HexTextToColour(p.HexField.ControlGetText()) & 0xFF;
        desk.clipboard = u"RGB (128,128,128)";
        p.ParsePastedColourText(p.RgbLabel);
        pasted = PickerFields(p);
        // Two numbers: the error shows for a second, then the status before it comes back.
        p.ShowStatusText();
        desk.clipboard = u"RGB (1,2)";
        p.ParsePastedColourText(p.RgbLabel);
        badPaste = p.StatusLine.ControlGetText() + u"|" + PickerFields(p);
        p.OnStatusTimerTick();
        restored = p.StatusLine.ControlGetText();
        // Enter in a field chooses the decimal field's colour.
        p.DecimalField.ControlSetText(u"255");
        QTest::keyClick(p.HueField.Window(), Qt::Key_Return);
    });
    EXPECT_EQ(white, u"#FFFFFF 16777215 255,255,255 0,0,240");
    EXPECT_EQ(red, u"#FF0000 16711680 255,0,0 0,240,120");
    EXPECT_EQ(hexConstant, u"0x0000FF");
    EXPECT_EQ(decimalConstant, u"255");
    EXPECT_EQ(rgbCopy, u"RGB (255,0,0)");
    EXPECT_EQ(redField300, 44);
    EXPECT_EQ(typed, u"#2C0000 2883584 300,0,0 0,240,20");
    EXPECT_EQ(pasted, u"#808080 8421504 128,128,128 0,0,120");
    EXPECT_EQ(badPaste, Text(u"你粘贴的RGB不合规，格式为 RGB (128,128,128)|") + pasted);
    EXPECT_EQ(restored, u"当前颜色 (右击下面色格可钉住数值不动)");
    EXPECT_EQ(chosen, 0xFF0000);  // the RGB number 255 is blue
}

// The six number fields have step arrows: a click steps by one inside 0-255 and the other fields
// follow; held down, an arrow repeats; the hexadecimal and decimal fields have none.
TEST(ColourPickerWindow, NumberFieldArrowsStepAndRepeat) {
    FakeDesk desk;
    Picker picker;
    const auto arrow = [](StepEditBox& field, bool up) {
        return field.Window()->findChild<QToolButton*>(up ? "stepUp" : "stepDown");
    };
    Text afterClicks, afterClamp, afterKeys;
    bool lowerLuminance = false;
    int32_t held = 0;
    int32_t arrowFields = 0;
    QImage normal, pressed;
    PickWhileOpen(picker, nullptr, 0x0000FF, [&](Picker& p) {
        for (EditBox* field : {static_cast<EditBox*>(&p.RedField), static_cast<EditBox*>(&p.GreenField),
                               static_cast<EditBox*>(&p.BlueField), static_cast<EditBox*>(&p.HueField),
                               static_cast<EditBox*>(&p.SaturationField), static_cast<EditBox*>(&p.LuminanceField),
                               &p.HexField, &p.DecimalField})
            arrowFields += field->Window()->findChild<QToolButton*>("stepUp") ? 1 : 0;
        QTest::mouseClick(arrow(p.RedField, false), Qt::LeftButton);
        QTest::mouseClick(arrow(p.GreenField, true), Qt::LeftButton);
        QTest::mouseClick(arrow(p.GreenField, true), Qt::LeftButton);
        afterClicks = p.HexField.ControlGetText() + u" " + p.DecimalField.ControlGetText() + u" " +
                      p.RedField.ControlGetText() + u"," + p.GreenField.ControlGetText() + u"," +
                      p.BlueField.ControlGetText();
        QTest::mouseClick(arrow(p.RedField, true), Qt::LeftButton);
        QTest::mouseClick(arrow(p.RedField, true), Qt::LeftButton);
        QTest::mouseClick(arrow(p.BlueField, false), Qt::LeftButton);
        afterClamp = p.RedField.ControlGetText() + u"," + p.BlueField.ControlGetText();
        const Text luminance = p.LuminanceField.ControlGetText(), hex = p.HexField.ControlGetText();
        QTest::mouseClick(arrow(p.LuminanceField, false), Qt::LeftButton);
        lowerLuminance = TextToInt(p.LuminanceField.ControlGetText()) == TextToInt(luminance) - 1 &&
                         p.HexField.ControlGetText() != hex;
        p.GreenField.ControlSetText(u"7");
        QTest::keyClick(p.GreenField.Window(), Qt::Key_Up);
        QTest::keyClick(p.GreenField.Window(), Qt::Key_Down);
        QTest::keyClick(p.GreenField.Window(), Qt::Key_Down);
        afterKeys = p.GreenField.ControlGetText();

        QToolButton* blueUp = arrow(p.BlueField, true);
        normal = blueUp->grab().toImage();
        QTest::mousePress(blueUp, Qt::LeftButton);
        pressed = blueUp->grab().toImage();
        EXPECT_TRUE(QTest::qWaitFor([&] { return TextToInt(p.BlueField.ControlGetText()) >= 4; }, kEventWaitMs));
        QTest::mouseRelease(blueUp, Qt::LeftButton);
        held = TextToInt(p.BlueField.ControlGetText());
        p.Window()->close();
    });
    EXPECT_EQ(arrowFields, 6);
    EXPECT_EQ(afterClicks, u"#FE0200 16646656 254,2,0");
    EXPECT_EQ(afterClamp, u"255,0");
    EXPECT_TRUE(lowerLuminance) << "the colour follows a stepped luminance";
    EXPECT_EQ(afterKeys, u"6");
    EXPECT_GE(held, 4) << "a held arrow repeats";
    // Drawn like the scroll bar's end boxes: its frame colour, the pressed colour while held.
    ASSERT_FALSE(normal.isNull());
    EXPECT_EQ(PixelColour(normal, 0, 0), rg_VarnixGunDongTiao1::kPenColour);
    EXPECT_EQ(PixelColour(normal, normal.width() / 2, 1), rg_VarnixGunDongTiao1::kBoxFillColour);
    EXPECT_EQ(PixelColour(pressed, 0, 0), rg_VarnixGunDongTiao1::kPenPressedColour);
}

// The picker with its step arrows at 96 and 144 dpi, saved as "colour-picker-96dpi.png" and
// "colour-picker-144dpi.png" in the review folder.
TEST(ColourPickerWindow, ReviewPictures) {
    FakeDesk desk;
    for (double factor : {1.0, 1.5}) {
        ScopedDpiFactor dpi(factor);
        ClearTextMeasureCache();
        Picker picker;
        QImage picture;
        PickWhileOpen(picker, nullptr, 0x3080C0, [&](Picker& p) {
            QTest::mousePress(p.GreenField.Window()->findChild<QToolButton*>("stepUp"), Qt::LeftButton);
            picture = p.Window()->grab().toImage();
            QTest::mouseRelease(p.GreenField.Window()->findChild<QToolButton*>("stepUp"), Qt::LeftButton);
            p.Window()->close();
        });
        ASSERT_FALSE(picture.isNull());
        EXPECT_TRUE(picture.save(ReviewFolder() + (factor > 1 ? "/colour-picker-144dpi.png" : "/colour-picker-96dpi.png")));
    }
}

TEST(ColourPickerWindow, ClickOnTheGridChoosesTheCellAndRow29IsGrey) {
    FakeDesk desk;
    Picker picker;
    QRgb topLeftOfRow29 = 0;
    const int32_t chosen = PickWhileOpen(picker, nullptr, 0x123456, [&](Picker& p) {
        const QPoint white = CellCentre(p, 29, 0);
        topLeftOfRow29 = p.GridBox.CanvasGetBitmap().pixel(white);
        const QPoint grey = CellCentre(p, 29, 10);
        QTest::mouseMove(p.GridBox.Window(), grey);
        p.HoverAt(grey.x(), grey.y());
        QTest::mouseClick(p.GridBox.Window(), Qt::LeftButton, Qt::NoModifier, grey);
    });
    EXPECT_EQ(topLeftOfRow29 & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(chosen, colour_picker::GridCellColour(29, 10, 240));
    EXPECT_EQ(chosen & 0xFF, (chosen >> 16) & 0xFF);
}

TEST(ColourPickerWindow, PinningAndCtrlFreezeTheColour) {
    FakeDesk desk;
    Picker picker;
    Text pinnedStatus, whilePinned, repinned, afterUnpin, withCtrl;
    PickWhileOpen(picker, nullptr, 0, [&](Picker& p) {
        const QPoint a = CellCentre(p, 5, 10), b = CellCentre(p, 20, 3), c = CellCentre(p, 12, 12);
        p.HoverAt(a.x(), a.y());
        const Text atA = p.HexField.ControlGetText();
        EXPECT_EQ(atA, ColourToHexText(colour_picker::GridCellColour(5, 10, 240)));
        p.PinAt(a.x(), a.y());
        pinnedStatus = p.StatusLine.ControlGetText();
        // Pinned: the highlight moves, the fields stay.
        p.HoverAt(b.x(), b.y());
        whilePinned = p.HexField.ControlGetText();
        EXPECT_EQ(p.HoveredRow, 20);
        // A right click on another colour pins that one.
        p.PinAt(b.x(), b.y());
        repinned = p.HexField.ControlGetText();
        EXPECT_EQ(p.Pinned, 1);
        // Again on the same colour: unpinned, the fields follow the mouse again.
        p.PinAt(b.x(), b.y());
        EXPECT_EQ(p.Pinned, 0);
        p.HoverAt(c.x(), c.y());
        afterUnpin = p.HexField.ControlGetText();
        // Ctrl held: moving over the grid changes nothing.
        desk.ctrl = true;
        p.HoverAt(a.x(), a.y());
        withCtrl = p.HexField.ControlGetText() + u" " + IntToText(p.HoveredRow);
        desk.ctrl = false;
        p.Window()->close();
        EXPECT_EQ(whilePinned, atA);
    });
    EXPECT_EQ(pinnedStatus, u"当前颜色 (已钉.同色右击解钉.不同色右击再钉)");
    EXPECT_EQ(repinned, ColourToHexText(colour_picker::GridCellColour(20, 3, 240)));
    EXPECT_EQ(afterUnpin, ColourToHexText(colour_picker::GridCellColour(12, 12, 240)));
    EXPECT_EQ(withCtrl, afterUnpin + u" 12");
}

TEST(ColourPickerWindow, SaturationSliderRedrawsAndLeavesNoCachedPicture) {
    FakeDesk desk;
    Picker picker;
    int32_t width = 0, height = 0;
    Text status;
    bool cachedWhileOpen = false;
    PickWhileOpen(picker, nullptr, 0, [&](Picker& p) {
        width = p.ControlGetWidth();
        height = p.ControlGetHeight();
        p.SaturationSlider.SetPosition(101);
        status = p.StatusLine.ControlGetText();
        EXPECT_EQ(p.GridSaturation, 140);
        cachedWhileOpen = Picker::HasCachedGrid(width, height);
        p.Window()->close();
    });
    QCoreApplication::processEvents();
    EXPECT_EQ(status, u"当前颜色 (右击下面色格可钉住数值不动) 饱和度140");
    EXPECT_TRUE(cachedWhileOpen);
    EXPECT_FALSE(Picker::HasCachedGrid(width, height));
    // The next picker of that size draws its grid at full saturation again.
    PickWhileOpen(picker, nullptr, 0, [&](Picker& p) {
        EXPECT_EQ(p.GridSaturation, 240);
        EXPECT_TRUE(Picker::HasCachedGrid(width, height));
        p.Window()->close();
    });
}

TEST(ColourPickerWindow, PlacedBesideTheAnchorInsideTheScreen) {
    FakeDesk desk;
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const struct {
        QPoint at;  // the anchor's top-left
        bool above;
    } cases[] = {{{area.left() + 20, area.top() + 20}, false},
                 {{area.right() - 150, area.bottom() - 40}, true}};
    for (const auto& c : cases) {
        ControlHost host(160, 30);
        host.Show();
        host.window()->move(c.at);
        QCoreApplication::processEvents();
        Picker picker;
        QRect placed;
        QRect anchor = host.window()->frameGeometry();
        PickWhileOpen(picker, host.window(), 0, [&](Picker& p) {
            placed = p.Window()->geometry();
            p.Window()->close();
        });
        EXPECT_TRUE(area.contains(placed)) << placed.x() << "," << placed.y();
        if (c.above)
            EXPECT_LE(placed.bottom(), anchor.top());
        else
            EXPECT_GE(placed.top(), anchor.bottom());
    }
}

TEST(ColourPickerWindow, DestroyedAnchorEndsTheWaitAndTheComboTouchesNothing) {
    FakeDesk desk;
    // The anchor alone.
    {
        auto host = std::make_unique<ControlHost>(100, 30);
        host->Show();
        Picker picker;
        EXPECT_EQ(PickWhileOpen(picker, host->window(), 0, [&](Picker&) { host.reset(); }), -1);
        EXPECT_FALSE(picker.HasWindow());
    }
    // A colour combo box destroyed while its picker is open (its page closed meanwhile).
    ControlHost host(300, 200);
    auto combo = std::make_unique<rg_VarnixZuGeKuang1>();
    combo->ColourMode = 1;
    combo->SetListText(u"自定义|-2\r\n红色|255");
    ASSERT_TRUE(host.Add(*combo, 10, 10, 200, 26));
    bool pickerOpened = false;
    QObject timers;  // a timer left over never fires into the ended test
    SetComboColourPicker([&](QWidget* near, int32_t start) {
        QTimer::singleShot(0, &timers, [&] {
            pickerOpened = true;
            combo.reset();
        });
        return PickColourNear(near, start);
    });
    combo->TogglePopup();
    combo->HoverRow = 0;
    combo->TogglePopup();
    SetComboColourPicker(nullptr);
    EXPECT_TRUE(pickerOpened);
    EXPECT_EQ(combo, nullptr);
}

}  // namespace
