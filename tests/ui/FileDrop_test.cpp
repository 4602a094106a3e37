/*
 * Checks file drops on a widget and the replacement of a widget's event function, by sending
 * made-up Qt events straight to widgets, with no real drag or mouse. The drop tests bind a handler
 * to a target's DropEvent, register a widget through EnableDrop, then let Drop send the drag and
 * the drop of files made in a temporary folder. The target, the widget and the registration can
 * end in different orders, and the second test walks through those orders. The subclass test keeps
 * its state in globals, because the functions it installs are plain function pointers that can
 * capture nothing.
 */
#include "base/ui/FileDrop.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <fstream>

#include "base/core/MessageBox.h"
#include "base/core/PlatformHooks.h"
#include "base/ui/QtText.h"
#include "base/ui/WindowSubclass.h"
#include "services/DroppedPaths.h"
#include "support/TempFolder.h"

namespace {

// Sends the drag and the drop of the given addresses to the widget; true when the drop was taken.
bool Drop(QWidget* w, const QList<QUrl>& urls) {
    // Both events hold only a pointer to this object, so it has to outlive them; sendEvent returns
    // after delivery, which makes a local enough.
    QMimeData mime;
    mime.setUrls(urls);
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &enter);
    // Qt delivers a drop only to a widget that accepted the drag before it, so a refused drag ends
    // the sequence here.
    if (!enter.isAccepted()) return false;
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &drop);
    return drop.isAccepted();
}

QUrl Local(const Text& path) {
    return QUrl::fromLocalFile(ToQString(path));
}

// The arguments of one drop event. The defaulted comparison covers all four fields, so a wrong
// count, index, path or extension fails the comparison of the whole list.
struct DropSeen {
    int32_t count, index;
    Text path, extension;
    bool operator==(const DropSeen&) const = default;
};

TEST(FileDrop, TwoFilesAndTwoFoldersRaiseOneEventEachInOrder) {
    TempFolder root;
    // One folder has a dot in its name and the other has none, so that the extension of a folder
    // is checked both ways.
    for (const char* d : {"甲.dir", "乙", "乙/子"}) std::filesystem::create_directories(root.path / d);
    for (const char* f : {"一.txt", "二.tar.gz", "甲.dir/readme", "乙/三.txt", "乙/子/四.txt"})
        std::ofstream(root.path / f) << "x";

    QWidget window;
    window.resize(100, 100);
    rg_VarnixWenJianTuoFangLei target;
    target.EnableDrop(&window);
    EXPECT_TRUE(window.acceptDrops());
    EXPECT_EQ(target.WindowHandle, &window);
    EXPECT_EQ(target.GetClassInfo().name, "rg_Varnix_MingLingJi::rg_VarnixWenJianTuoFangLei");

    // Like the program's drop handlers: collect the paths, act at the last one.
    std::vector<DropSeen> seen;
    rg_VarnixWenBenShuZuLei dropped;
    Text collected;
    int asked = 0;
    // Answers the folder question in code, since a real box would wait for a user. The owner check
    // shows that the window handed to CollectDroppedPaths reaches the box.
    ScopedPlatformHooks answers([&](PlatformHooks& h) {
        h.messageBox = [&](const Text&, int32_t, const Text&, void* owner) {
            EXPECT_EQ(owner, &window);
            ++asked;
            return IDNO;  // the folders with their subfolders
        };
    });
    EventTargetRef receiver;
    // Relies on the indices running from 0 to count - 1: with four paths, index 0 starts the list
    // afresh, each call adds its path, and index 3 collects them all.
    target.DropEvent.Bind(receiver, [&](rg_VarnixWenJianTuoFangLei&, int32_t count, int32_t index,
                                        const Text& path, const Text& extension) {
        seen.push_back({count, index, path, extension});
        if (index == 0) dropped.ClearAndReserve(count);
        dropped.AddItem(path);
        if (index == count - 1) {
            int32_t choice = kDroppedFoldersAsk;
            CollectDroppedPaths(choice, dropped, collected, u"*.*", &window, false);
        }
        return 0;
    });

    const Text file1 = root.Join("一.txt"), dir1 = root.Join("甲.dir"), file2 = root.Join("二.tar.gz"),
               dir2 = root.Join("乙");
    // The web address stands third of five, so the events must count 4 and number the files
    // without a gap: the .gz file gets index 2, not 3.
    ASSERT_TRUE(Drop(&window, {Local(file1), Local(dir1), QUrl(QStringLiteral("https://example.org/x.htm")),
                               Local(file2), Local(dir2)}));
    EXPECT_EQ(seen,
              (std::vector<DropSeen>{
                  {4, 0, file1, u".txt"}, {4, 1, dir1, u".dir"}, {4, 2, file2, u".gz"}, {4, 3, dir2, u""}}))
        << "web addresses are not files";
    EXPECT_EQ(asked, 1) << "one question for the whole drop";
    // A folder's files take the folder's place in the drop order, and there is no line break after
    // the last path.
    EXPECT_EQ(collected, file1 + u"\r\n" + root.Join("甲.dir/readme") + u"\r\n" + file2 + u"\r\n" +
                             root.Join("乙/三.txt") + u"\r\n" + root.Join("乙/子/四.txt"));

    // Only web addresses: the drop is not taken.
    seen.clear();
    EXPECT_FALSE(Drop(&window, {QUrl(QStringLiteral("https://example.org/"))}));
    EXPECT_TRUE(seen.empty());
}

TEST(FileDrop, FirstRegistrationWinsAndEndsWithItsWidget) {
    TempFolder root;
    std::ofstream(root.path / "a.txt") << "x";
    int first = 0, second = 0;
    EventTargetRef receiver;
    // The handler keeps a reference to the counter, so the counters are declared before the
    // targets and outlive them.
    auto counter = [](int& n) {
        return [&n](rg_VarnixWenJianTuoFangLei&, int32_t, int32_t, const Text&, const Text&) { return ++n; };
    };
    auto window = std::make_unique<QWidget>();
    auto target1 = std::make_unique<rg_VarnixWenJianTuoFangLei>();
    rg_VarnixWenJianTuoFangLei target2;
    target1->DropEvent.Bind(receiver, counter(first));
    target2.DropEvent.Bind(receiver, counter(second));
    target1->EnableDrop(window.get());
    // Registering the same target again must not double its events: the single drop below has to
    // leave first at 1.
    target1->EnableDrop(window.get());
    target2.EnableDrop(window.get());
    EXPECT_EQ(target2.WindowHandle, nullptr) << "already registered: nothing changes";
    ASSERT_TRUE(Drop(window.get(), {Local(root.Join("a.txt"))}));
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 0);

    // The first target gone: the widget stays registered, its drops reach no one.
    target1.reset();
    ASSERT_TRUE(Drop(window.get(), {Local(root.Join("a.txt"))}));
    EXPECT_EQ(second, 0);

    // The widget gone: its registration goes too, so a new widget registers afresh.
    QWidget* old = window.get();
    window.reset();
    EXPECT_FALSE(IsDropRegistered(old));
    QWidget next;
    // The target that was turned away before is still usable, and its handler now counts its first
    // drop.
    target2.EnableDrop(&next);
    ASSERT_TRUE(Drop(&next, {Local(root.Join("a.txt"))}));
    EXPECT_EQ(second, 1);
}

// The search does not stop at a slash: in "/a.b/readme" the last dot is in the folder name, so the
// result is ".b/readme".
TEST(FileDrop, ExtensionsComeFromTheLastDotOfTheWholePath) {
    const struct {
        const char16_t *path, *extension;
    } cases[] = {{u"/a.b/readme", u".b/readme"},
                 {u"/data/file", u""},
                 {u"x.tar.gz", u".gz"},
                 {u"/a/.profile", u".profile"}};
    for (const auto& c : cases) EXPECT_EQ(DroppedPathExtension(c.path), c.extension) << ToUtf8(c.path);
}

// Returning true reports the event as handled, which keeps it from the widget; other events return
// false and go on.
bool Swallow(QWidget*, QEvent* e) {
    return e->type() == QEvent::MouseButtonPress;
}
int g_calls = 0;
WindowProc g_previous = nullptr;
// Returns the answer of the function it replaced, so a press swallowed there stays swallowed.
// g_previous has to be set before a press arrives.
bool CountAndPassOn(QWidget* w, QEvent* e) {
    if (e->type() == QEvent::MouseButtonPress) ++g_calls;
    return CallPreviousWindowProc(g_previous, w, e);
}

class PressCounter : public QWidget {
  public:
    int presses = 0;

  protected:
    void mousePressEvent(QMouseEvent*) override { ++presses; }
};

void Press(QWidget* w) {
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(1, 1), QPointF(1, 1), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(w, &press);
}

TEST(WindowSubclass, ReplacesAndReturnsThePreviousFunction) {
    // Without a widget there is nothing to replace, and the answer is null.
    EXPECT_EQ(SubclassWindowProc(nullptr, Swallow), nullptr);
    PressCounter w;
    EXPECT_EQ(SubclassWindowProc(&w, Swallow), nullptr) << "before: the widget's own handling";
    g_previous = SubclassWindowProc(&w, CountAndPassOn);
    EXPECT_EQ(g_previous, &Swallow) << "the first replacement";
    // The press reaches CountAndPassOn, which counts 1 and calls Swallow; that returns true, so
    // mousePressEvent is not reached.
    Press(&w);
    EXPECT_EQ(g_calls, 1);
    EXPECT_EQ(w.presses, 0) << "passed on to Swallow, which handled it";

    // Back to a function that lets everything through: the widget sees its events again.
    EXPECT_EQ(SubclassWindowProc(&w, nullptr), &CountAndPassOn);
    Press(&w);
    EXPECT_EQ(w.presses, 1);
}

}  // namespace
