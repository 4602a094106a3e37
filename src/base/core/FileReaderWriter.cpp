/*
 * Equality for file objects: same null state, tag and Handle(), never file contents.
 */
#include "base/core/FileReaderWriter.h"

bool rg_VarnixWenJianDouXieLei::Equals(const ObjectBase& other) const {
    const auto* o = dynamic_cast<const rg_VarnixWenJianDouXieLei*>(&other);
    return o && o->IsNull() == IsNull() && o->tag == tag && o->Handle() == Handle();
}
