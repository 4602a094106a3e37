/*
 * Checks the modal message boxes: their buttons, icons and answers, the hook that replaces them, a
 * call from a worker thread, and the choice and loss of the owner window. A call that shows a box
 * blocks until the box closes, so the tests start a timer first, and it acts from inside the box's
 * own event loop. In the worker test the main thread pumps events instead, while the worker waits
 * for its answer.
 */
#include "base/ui/MessageBoxes.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <thread>

#include "base/core/PlatformHooks.h"
#include "base/ui/ReportBox.h"
#include "support/EventWait.h"

namespace {

// One call and its outcome: flags go in, press says how the box is answered, and the rest is what
// the box must show and return.
struct BoxCase {
    int32_t flags;
    QStringList captions;  // in order
    QMessageBox::Icon icon;
    QString defaultCaption;
    QString press;  // caption to click; empty: press Escape
    int32_t expected;
};

// Answers the next modal box: records what it shows, then presses a button or Escape.
struct BoxAnswer {
    QStringList captions;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString title, text, defaultCaption;
    QObject timers;  // the answer's timer goes with it
};

// Call this before the function that shows the box. The zero timer fires once an event loop runs,
// which is the box's own when nothing pumps events in between.
void AnswerNextBox(const QString& press, BoxAnswer* seen) {
    // The lambda holds a bare pointer to seen. With seen->timers as its context, the timer is
    // dropped when seen is destroyed, so it cannot write to a dead object.
    QTimer::singleShot(0, &seen->timers, [press, seen] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) {
            ADD_FAILURE() << "no message box shown";
            return;
        }
        seen->title = box->windowTitle();
        seen->text = box->text();
        seen->icon = box->icon();
        // A box without a default button leaves the caption empty, which then fails the
        // comparison.
        if (box->defaultButton()) seen->defaultCaption = box->defaultButton()->text();
        // Buttons in the order they were added.
        for (QAbstractButton* b : box->buttons()) seen->captions << b->text();
        if (press.isEmpty()) {
            QTest::keyClick(box, Qt::Key_Escape);
            return;
        }
        for (QAbstractButton* b : box->buttons()) {
            if (b->text() == press) return b->click();
        }
        ADD_FAILURE() << "no button " << press.toStdString();
        // Closes the box even though the button was not found; otherwise the call under test would
        // keep waiting and the test would hang.
        box->reject();
    });
}

TEST(MessageBoxes, ButtonsIconsAndAnswers) {
    // An empty press sends Escape, whose answer depends on the buttons: IDOK when OK stands alone,
    // IDCANCEL when there is a cancel button, IDNO for yes and no. The default is the first button
    // unless a flag names another, as MB_DEFBUTTON3 does with 取消.
    const BoxCase cases[] = {
        {MB_OK | MB_ICONINFORMATION, {"确定"}, QMessageBox::Information, "确定", "确定", IDOK},
        {MB_OK, {"确定"}, QMessageBox::NoIcon, "确定", "", IDOK},
        {MB_OKCANCEL | MB_ICONWARNING, {"确定", "取消"}, QMessageBox::Warning, "确定", "取消", IDCANCEL},
        {MB_OKCANCEL, {"确定", "取消"}, QMessageBox::NoIcon, "确定", "", IDCANCEL},
        {MB_YESNOCANCEL | MB_ICONQUESTION, {"是", "否", "取消"}, QMessageBox::Question, "是", "是", IDYES},
        {MB_YESNOCANCEL | MB_DEFBUTTON3, {"是", "否", "取消"}, QMessageBox::NoIcon, "取消", "", IDCANCEL},
        {MB_YESNO | MB_ICONERROR | MB_DEFBUTTON2, {"是", "否"}, QMessageBox::Critical, "否", "否", IDNO},
        {MB_YESNO, {"是", "否"}, QMessageBox::NoIcon, "是", "", IDNO},
    };
    for (const BoxCase& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "flags 0x" << std::hex << c.flags << " press '" << c.press.toStdString() << "'");
        BoxAnswer seen;
        AnswerNextBox(c.press, &seen);
        EXPECT_EQ(RunQtMessageBox(T("正文"), c.flags, T("信息:")), c.expected);
        // Both lists are sorted first, so the check covers which captions appear and not their
        // order.
        QStringList sorted = seen.captions, expectedSorted = c.captions;
        sorted.sort();
        expectedSorted.sort();
        EXPECT_EQ(sorted, expectedSorted);
        EXPECT_EQ(seen.icon, c.icon);
        EXPECT_EQ(seen.defaultCaption, c.defaultCaption);
        EXPECT_EQ(seen.title, "信息:");
        EXPECT_EQ(seen.text, "正文");
    }
}

TEST(MessageBoxes, HookAnswersWithoutShowingAndSeesTheArguments) {
    Text seenText, seenCaption;
    // Starts at a value the call does not pass, so a hook that was never called shows up.
    int32_t seenFlags = -1;
    ScopedPlatformHooks hooks([&](PlatformHooks& h) {
        h.messageBox = [&](const Text& text, int32_t flags, const Text& caption, void*) {
            seenText = text;
            seenFlags = flags;
            seenCaption = caption;
            return IDYES;
        };
    });
    // No timer is set to answer here: the hook's IDYES has to come back without a box being shown.
    EXPECT_EQ(ShowMessageBox(T("继续吗？"), MB_YESNO | MB_ICONQUESTION, T("信息:")), IDYES);
    EXPECT_EQ(seenText, T("继续吗？"));
    EXPECT_EQ(seenFlags, MB_YESNO | MB_ICONQUESTION);
    EXPECT_EQ(seenCaption, T("信息:"));
}

TEST(MessageBoxes, BoxAskedFromAWorkerIsShownOnTheUiThread) {
    BoxAnswer seen;
    std::atomic<bool> done{false};
    int32_t answer = 0;
    // The call blocks the worker until the box is answered on the UI thread. answer is written
    // before done is set, so it is complete once the loop below sees done.
    std::thread worker([&] {
        answer = RunQtMessageBox(T("来自工作线程"), MB_OKCANCEL, T("信息:"));
        done = true;
    });
    // The box is shown when the UI thread pumps; answer it then.
    QTimer timer;
    // Repeats every 5 ms because the moment the box appears depends on the worker; a single shot
    // could fire too early and find nothing.
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            EXPECT_EQ(box->thread(), QApplication::instance()->thread());
            for (QAbstractButton* b : box->buttons()) {
                if (b->text() == "确定") b->click();
            }
        }
    });
    timer.start(5);
    // The limit turns a box that never comes into a failed test instead of an endless loop.
    const auto until = std::chrono::steady_clock::now() + kEventWait;
    while (!done && std::chrono::steady_clock::now() < until)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    ASSERT_TRUE(done.load());
    worker.join();
    EXPECT_EQ(answer, IDOK);
}

}  // namespace

TEST(MessageBoxes, WhileAModalWindowWaitsTheBoxBelongsToIt) {
    QWidget below, modal;
    below.show();
    // Set before show(), because Qt does not apply a change of modality to a window that is
    // already visible.
    modal.setWindowModality(Qt::ApplicationModal);
    modal.show();
    ASSERT_EQ(QApplication::activeModalWidget(), &modal);
    // Asked for by a window beneath the modal one, or by none: owned by the modal one, so that it
    // opens in front of it.
    for (QWidget* owner : {&below, static_cast<QWidget*>(nullptr), &modal}) {
        // Starts as null, so a box that never appears fails the comparison. It is declared before
        // timers, so the timer is gone before the variable it writes to.
        QWidget* parent = nullptr;
        QObject timers;
        QTimer::singleShot(0, &timers, [&parent] {
            QWidget* box = QApplication::activeModalWidget();
            parent = box ? box->parentWidget() : nullptr;
            // The box must be closed here, or RunQtMessageBox would not return; its answer does
            // not matter in this test.
            if (box) QTest::keyClick(box, Qt::Key_Escape);
        });
        RunQtMessageBox(u"内容", MB_OK, u"标题", owner);
        EXPECT_EQ(parent, &modal) << (owner == &below ? "below" : owner ? "modal" : "none");
    }
}

// The owner goes away while its box waits (a window closed by a timer): the box goes with it, and the
// answer is that of a box closed without choosing.
TEST(MessageBoxes, ABoxWhoseOwnerGoesWhileItWaitsAnswersAsDismissed) {
    // Both kinds of box have to follow the same rule, so they are wrapped to be run by one loop.
    const std::function<int32_t(QWidget*)> boxes[] = {
        [](QWidget* owner) { return RunQtMessageBox(u"内容", MB_OKCANCEL, u"标题", owner); },
        [](QWidget* owner) { return RunQtReportBox(u"内容", u"一\r\n二", MB_OKCANCEL, u"标题", owner); },
    };
    for (const auto& run : boxes) {
        // A bare pointer, because the timer deletes the window; a smart pointer here would delete
        // it a second time.
        auto* owner = new QWidget;
        owner->show();
        QObject timers;
        // Fires in the box's event loop, so the owner is deleted while the call that received it
        // is still running.
        QTimer::singleShot(0, &timers, [owner] { delete owner; });
        EXPECT_EQ(run(owner), MessageBoxDismissAnswer(MB_OKCANCEL));
    }
}
