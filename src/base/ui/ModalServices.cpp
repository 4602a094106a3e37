#include "base/ui/ModalServices.h"

namespace {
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
