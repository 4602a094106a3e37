// What a paste takes from the clipboard. A clipboard that holds no text (a picture only, nothing at
// all), or whose text could not be had, gives nothing to paste: the box stays as it was, and a
// notice says why, rather than an empty text taking the place of the selection.
#pragma once

#include <QPoint>
#include <optional>

#include "base/core/PlatformHooks.h"

class QWidget;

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
// The note a read of the clipboard shows after this long.
inline constexpr int32_t kClipboardNoteAfterMs = 200;
