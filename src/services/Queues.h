// The single-run guard and the queue record.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/core/Events.h"
#include "base/core/ObjectBase.h"
#include "base/core/Sync.h"

// Lets one run of a piece of work proceed; calls that arrive while it runs become one request to run
// again. Copies share the lock.
class rg_VarnixDuiLieWeiYiLei : public Object<rg_VarnixDuiLieWeiYiLei> {
  public:
    Mutex Lock;
    int32_t Busy = 0;
    int32_t Again = 0;

    // true: the caller runs the work; false: the work is running and will run once more.
    bool TryBegin();
    // The owner's safe point: true when calls arrived meanwhile (the request is taken, so the owner
    // starts the work over).
    bool TakeAgain();
    // The owner's end of a run: false ends it (the guard is idle again); true means calls arrived
    // meanwhile and the owner runs the work once more.
    bool FinishOrRepeat();

    // The lock travels as a 4-byte placeholder in front of the flags.
    void WriteFields(BinaryStream& s) const;
    void ReadFields(BinaryStream& s);
    void Assign(const rg_VarnixDuiLieWeiYiLei& other) { *this = other; }

    ZT_OBJECT(rg_Varnix_MingLingJi, rg_VarnixDuiLieWeiYiLei, Busy, Again)
};

// A queue of objects with a lock and an event. Nothing adds to it, takes from it or raises the event;
// it exists, copies, streams and is destroyed with its owner.
class rg_VarnixDuiLieLei : public Object<rg_VarnixDuiLieLei> {
  public:
    std::vector<std::unique_ptr<ObjectBase>> Items;
    int32_t Setting = 0;
    Mutex Lock;
    EventBinding<rg_VarnixDuiLieLei&> QueueEvent;  // bound by the owner; never part of a copy

    rg_VarnixDuiLieLei() = default;
    rg_VarnixDuiLieLei(const rg_VarnixDuiLieLei& other) : Object(other) { Assign(other); }
    rg_VarnixDuiLieLei& operator=(const rg_VarnixDuiLieLei& other) {
        Assign(other);
        return *this;
    }
    // Clones the items, copies the setting and shares the other queue's lock.
    void Assign(const rg_VarnixDuiLieLei& other);

    // Items, then Setting, then a 4-byte placeholder for the lock. Items of unknown class cannot be
    // rebuilt from a stream, so reading a non-empty item list is a read error.
    void WriteFields(BinaryStream& s) const;
    void ReadFields(BinaryStream& s);

    ZT_OBJECT(rg_Varnix_MingLingJi, rg_VarnixDuiLieLei, Setting)
};
