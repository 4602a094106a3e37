// The message box with a list: the message above, the list below in a read-only text box that
// scrolls, with buttons that copy the list to the clipboard and save it to a text file.
#pragma once

#include <cstdint>

#include "base/core/MessageBox.h"

class QDialog;
class QWidget;

// Builds the box (not shown): the buttons of typeFlags answer through the dialog's result, which
// RunQtReportBox turns into IDOK, IDCANCEL, IDYES or IDNO.
QDialog* MakeReportBox(const Text& text, const Text& list, int32_t typeFlags, const Text& caption,
                       QWidget* owner);
// Shows it modally on the UI thread; closing it without choosing answers as MessageBoxDismissAnswer.
int32_t RunQtReportBox(const Text& text, const Text& list, int32_t typeFlags, const Text& caption,
                       QWidget* owner = nullptr);
