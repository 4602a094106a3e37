// Where image replacement shows the progress of its address checks: a text it sets and reads back
// (the status label of the function's settings page, or a plain text in a run without windows).
#pragma once

#include "base/core/Text.h"

class ImageCheckStatus {
  public:
    virtual ~ImageCheckStatus() = default;
    virtual void SetStatusText(const Text& text) = 0;
    virtual Text StatusText() const = 0;
};
