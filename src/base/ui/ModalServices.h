// The modal windows that wait for the user besides the message box: the input box, the folder
// browser and popup menus. Each asks here first; while a test has installed an answer, that answer is
// given and nothing is shown. The program installs none.
#pragma once

#include <QPoint>
#include <cstdint>
#include <functional>
#include <optional>

#include "base/core/Text.h"

class QWidget;

struct InputBoxRequest {
    Text content;
    Text prompt;
    Text title;
    bool inputMode = false;  // an in/out text was given
    int32_t height = 0;
    Text commandList;
    Text commandTitle;
    Text commandSection;
};

struct ModalServices {
    // The input box's result (1 confirmed); a confirmed input-mode answer goes into inOut.
    std::function<int32_t(const InputBoxRequest& request, Text& inOut)> inputBox;
    // The folder browser: true with the chosen folder.
    std::function<bool(const Text& title, const Text& startFolder, Text& chosenFolder)> folderBrowser;
    // A popup menu, by its definition text: the chosen command id, 0 for none.
    std::function<int32_t(const Text& menuDefinition)> popupMenu;
};

// The answers in force (empty ones: show the real window).
const ModalServices& CurrentModalServices();

// Installs answers for the life of the guard; the previous ones come back after it. UI thread only.
class ScopedModalServices {
  public:
    explicit ScopedModalServices(ModalServices services);
    ~ScopedModalServices();
    ScopedModalServices(const ScopedModalServices&) = delete;
    ScopedModalServices& operator=(const ScopedModalServices&) = delete;

  private:
    ModalServices previous_;
};

// While a batch converts on the UI thread, a window that waits for the user in a loop of its own (an
// input box, a file dialog, a tool window's run) would hold the batch, its stop and the program's
// close until it is dismissed: such windows are refused meanwhile. The batch holds a refusal for
// as long as it converts. UI thread only.
class ScopedNestedLoopRefusal {
  public:
    ScopedNestedLoopRefusal();
    ~ScopedNestedLoopRefusal();
    ScopedNestedLoopRefusal(const ScopedNestedLoopRefusal&) = delete;
    ScopedNestedLoopRefusal& operator=(const ScopedNestedLoopRefusal&) = delete;
};
// True while such windows are refused.
bool NestedLoopsRefused();
// The text that tells the user why a command did nothing.
inline constexpr char16_t kRefusedDuringBatch[] = u"正在批量处理中，完成或停止之后才能使用这个功能！";
// Says something without a window that waits: a notice at `at` (a point on the screen) when given,
// else under `near` (the control the user used), else at the mouse pointer when it is over one of the
// program's windows, else at the top of the active window. Clicks and keys do not take it away; it
// goes after a while, or when another notice takes its place.
void ShowNotice(const Text& text, QWidget* near = nullptr, std::optional<QPoint> at = std::nullopt);
// The refusal during a batch, as a notice that also goes when the batch ends.
void SayRefusedDuringBatch(QWidget* near = nullptr);
// The notice's window while it is shown, else null; and its text, else empty (for tests).
QWidget* RefusalNoticeWindow();
Text ShownNoticeText();
