// The file reader and writer object: a FileStream in the object model, shared by its copies.
#pragma once

#include "base/core/FileStream.h"
#include "base/core/ObjectBase.h"

// A file reader and writer shared by its copies.
class rg_VarnixWenJianDouXieLei : public FileStream, public Object<rg_VarnixWenJianDouXieLei> {
  public:
    ZT_OBJECT(rg_Varnix_MingLingJi, rg_VarnixWenJianDouXieLei)
    bool Equals(const ObjectBase& other) const override;
};
