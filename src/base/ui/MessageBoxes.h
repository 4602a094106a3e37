// The real message box of the window layer, behind ShowMessageBox (base/core/MessageBox.h).
#pragma once

#include <QMessageBox>
#include <cstdint>
#include <vector>

#include "base/core/MessageBox.h"

class QWidget;

// The buttons of a box's type flags, in order, with their captions ("确定", "取消", "是", "否"), roles
// and answers; the icon; and the index of the default button among count buttons.
struct MessageBoxButton {
    const char* caption;
    QMessageBox::ButtonRole role;
    int32_t id;
};
std::vector<MessageBoxButton> MessageBoxButtonsFor(int32_t typeFlags);
QMessageBox::Icon MessageBoxIconFor(int32_t typeFlags);
size_t DefaultButtonIndex(int32_t typeFlags, size_t count);

// Shows a modal box with Chinese button captions ("确定", "取消", "是", "否") for the buttons and
// icon of typeFlags; returns IDOK, IDCANCEL, IDYES or IDNO. Closing the box without choosing
// answers as MessageBoxDismissAnswer. Called from another thread, the question is posted to the
// application's thread, which shows the box when it pumps, and the caller waits for the answer (or
// for the dismiss answer, when the question is dropped unasked).
int32_t RunQtMessageBox(const Text& text, int32_t typeFlags, const Text& caption, QWidget* owner = nullptr);
