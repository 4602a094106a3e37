#include "base/ui/ModalServices.h"

#include <QCursor>
#include <QToolTip>

#include "base/ui/QtText.h"

namespace {
int g_nestedLoopRefusals = 0;

ModalServices& Installed() {
    static ModalServices services;
    return services;
}
}  // namespace

const ModalServices& CurrentModalServices() {
    return Installed();
}

ScopedModalServices::ScopedModalServices(ModalServices services) : previous_(std::move(Installed())) {
    Installed() = std::move(services);
}

ScopedModalServices::~ScopedModalServices() {
    Installed() = std::move(previous_);
}

ScopedNestedLoopRefusal::ScopedNestedLoopRefusal() {
    ++g_nestedLoopRefusals;
}

ScopedNestedLoopRefusal::~ScopedNestedLoopRefusal() {
    --g_nestedLoopRefusals;
}

bool NestedLoopsRefused() {
    return g_nestedLoopRefusals > 0;
}

void SayRefusedDuringBatch() {
    QToolTip::showText(QCursor::pos(), ToQString(Text(kRefusedDuringBatch)));
}
