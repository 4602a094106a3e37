// Text (UTF-16 code units) to and from QString, which holds the same units.
#pragma once

#include <QString>

#include "base/core/Text.h"

inline QString ToQString(const Text& text) {
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

inline Text TextFromQString(const QString& text) {
    return Text(reinterpret_cast<const char16_t*>(text.utf16()), size_t(text.size()));
}
