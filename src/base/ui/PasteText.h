// What a paste takes from the clipboard, and every other wait on the clipboard the user can meet: a
// menu asking whether there is text to paste, a drop from another program, a large copy. A
// clipboard that holds no text (a picture only, nothing at all), or whose text could not be had,
// gives nothing to paste: the box stays as it was, and a notice says why, rather than an empty text
// taking the place of the selection. A wait that lasts shows a note with 取消, and Escape stops it.
#pragma once

#include <QFrame>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <chrono>
#include <optional>
#include <string>

#include "base/core/PlatformHooks.h"

class QLabel;
class QMimeData;
class QWidget;

// The note a wait on the clipboard shows after this long.
inline constexpr int32_t kClipboardNoteAfterMs = 200;

// While the clipboard is waited for: a note over the top right of `over` (just under it when it is
// small; a small window of its own in the middle of the screen when there is none) that says what is
// being done, how much has come and for how long, with 取消. Escape pressed anywhere in the program
// stops the wait as well (a busy box would otherwise keep the key for after the wait). Shown once the
// wait has lasted kClipboardNoteAfterMs; the caller calls Update now and then.
class ClipboardWaitNote : public QObject {
  public:
    ClipboardWaitNote(QWidget* over, Text doing);
    ~ClipboardWaitNote() override;
    ClipboardWaitNote(const ClipboardWaitNote&) = delete;
    ClipboardWaitNote& operator=(const ClipboardWaitNote&) = delete;

    bool Stopped() const { return stopped_; }
    // The bytes come (or gone) so far, of `total` when that is known (0: not known); none is shown
    // while both are 0.
    void Update(uint64_t bytes, uint64_t total = 0);
    // The note's frame while it is shown (for tests).
    QFrame* Frame() const { return frame_.data(); }

  protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

  private:
    void Make();
    void Place();

    QPointer<QWidget> over_;
    const bool ownWindow_;
    const Text doing_;
    const std::chrono::steady_clock::time_point started_;
    QPointer<QFrame> frame_;
    QLabel* label_ = nullptr;
    Text shown_;
    int64_t shownAtMs_ = INT64_MIN / 2;
    bool stopped_ = false;
};

// Why a content that is not text gave nothing to paste (empty for a text).
Text WhyNothingPasted(const ClipboardContent& content, bool selection);
// The clipboard's text (selection: the primary selection's) of at most mostUnits code units for a
// paste, or nothing: then a notice under `near` (at `at`, a point on the screen, when given) says why.
// A text that takes a while to come has a note over `busy` (null: `near`), or under it when it is
// small, saying how much has come, with a 取消 that stops the read; Escape stops it too. A read the
// user stopped pastes nothing and says nothing more.
std::optional<Text> TextToPaste(QWidget* near, bool selection = false, const ClipboardProgress& progress = {},
                                std::optional<QPoint> at = std::nullopt, uint64_t mostUnits = kLineBoxPasteUnits,
                                QWidget* busy = nullptr);
// The text dropped from another program (data: the drop's data; fromOtherProgram: not a drag that
// began in this program), read as TextToPaste reads the clipboard: on X11 over a connection of its
// own with the note over `busy` (null: `near`) while it comes, past mostUnits refused with a notice
// under `near` at `at`. Nothing when the drop carries no text or the user stopped the read.
std::optional<Text> DroppedText(QWidget* near, const QMimeData* data, bool fromOtherProgram, std::optional<QPoint> at,
                                uint64_t mostUnits, QWidget* busy = nullptr);
// Whether the clipboard offers text, for a menu's paste item, asked without fetching the text: a
// holder that keeps the answer waiting gets the note over `near` with 取消. A holder that does not
// say in time (kOfferSilenceMs), or a wait the user stopped, counts as offering text: the paste then
// says what it finds.
bool ClipboardOffersText(QWidget* near);
inline constexpr int32_t kOfferSilenceMs = 2'000;
// Puts a text on the clipboard as Unicode text and, beside it, as its ANSI (GBK) bytes, which
// programs that read the legacy form take (characters GBK cannot hold become "?" there). Its forms
// are made on a thread of their own while messages are handled: a large text shows the note over
// `near` (null: the widget with the focus) with 取消, which leaves the clipboard as it was.
void PutTextOnClipboard(const Text& text, QWidget* near = nullptr);
// A text given as UTF-8 (an editor's bytes, to be copied), decoded as ToText does it; a large one on
// a thread of its own while messages are handled, with the copy's note over `near` (null: the widget
// with the focus). Nothing when the user stopped it.
std::optional<Text> TextFromUtf8Aside(std::string utf8, QWidget* near = nullptr);
// Texts up to this many code units are put on the clipboard at once.
inline constexpr size_t kCopiedAtOnceUnits = size_t(1) << 20;
