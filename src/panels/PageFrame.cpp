#include "panels/PageFrame.h"

PageFrame::PageFrame() {
    BindCreated();
}

void PageFrame::BindCreated() {
    Created.Bind(events_, [this](LayoutContainer&) {
        if (HandlesCreated()) OnCreated();
        return 0;
    });
}
