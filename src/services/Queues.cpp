/*
 * Keeps one piece of work from running twice at once, and copies and streams a queue record. A run
 * begins when TryBegin gives true and lasts until FinishOrRepeat gives false; calls in between
 * merge into the single Again flag.
 */
#include "services/Queues.h"

#include <mutex>

bool rg_VarnixDuiLieWeiYiLei::TryBegin() {
    std::lock_guard<Mutex> hold(Lock);
    if (Busy) {
        Again = 1;
        return false;
    }
    Busy = 1;
    return true;
}

bool rg_VarnixDuiLieWeiYiLei::TakeAgain() {
    std::lock_guard<Mutex> hold(Lock);
    if (!Again) return false;
    Again = 0;
    return true;
}

bool rg_VarnixDuiLieWeiYiLei::FinishOrRepeat() {
    std::lock_guard<Mutex> hold(Lock);
    // Testing Again and clearing Busy under one lock matters: a call arriving between the two
    // would otherwise be lost. Busy stays 1 for the repeat.
    if (Again) {
        Again = 0;
        return true;
    }
    Busy = 0;
    return false;
}

void rg_VarnixDuiLieWeiYiLei::WriteFields(BinaryStream& s) const {
    s.WriteInt32(0);
    Object::WriteFields(s);
}

void rg_VarnixDuiLieWeiYiLei::ReadFields(BinaryStream& s) {
    s.ReadInt32();
    Object::ReadFields(s);
}

void rg_VarnixDuiLieLei::Assign(const rg_VarnixDuiLieLei& other) {
    if (this == &other) return;
    std::vector<std::unique_ptr<ObjectBase>> items;
    items.reserve(other.Items.size());
    for (const auto& item : other.Items) items.push_back(item->Clone());
    Items = std::move(items);
    Setting = other.Setting;
    Lock = other.Lock;
    flags = other.flags;
    tag = other.tag;
}

void rg_VarnixDuiLieLei::WriteFields(BinaryStream& s) const {
    s.WriteInt32(int32_t(Items.size()));
    for (const auto& item : Items) item->WriteTo(s);
    s.WriteInt32(Setting);
    s.WriteInt32(0);
}

void rg_VarnixDuiLieLei::ReadFields(BinaryStream& s) {
    Items.clear();
    // After a non-zero count the Ok() tests fail, so Setting keeps its old value although Items is
    // already empty.
    if (s.ReadCount() != 0) s.Fail(BinaryStream::kReadError);
    if (s.Ok()) Setting = s.ReadInt32();
    if (s.Ok()) s.ReadInt32();
}
