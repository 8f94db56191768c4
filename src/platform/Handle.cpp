#include "platform/Handle.h"

#include "platform/Assert.h"

#include <vector>

namespace bw::platform {
namespace {

struct Slot {
    EngineObject* object = nullptr;
    std::uint32_t generation = 1;
};

struct ObjectTable {
    std::vector<Slot> slots{Slot{}}; // slot 0 is the null handle
    std::vector<std::uint32_t> freeSlots;
};

ObjectTable& table() {
    static ObjectTable t;
    return t;
}

} // namespace

EngineObject::EngineObject() {
    ObjectTable& t = table();
    if (!t.freeSlots.empty()) {
        slot_ = t.freeSlots.back();
        t.freeSlots.pop_back();
    } else {
        slot_ = static_cast<std::uint32_t>(t.slots.size());
        t.slots.push_back(Slot{});
    }
    Slot& s = t.slots[slot_];
    s.object = this;
    generation_ = s.generation;
}

EngineObject::~EngineObject() {
    Slot& s = table().slots[slot_];
    if (s.object == this) {
        s.object = nullptr;
        ++s.generation;
    }
    table().freeSlots.push_back(slot_);
}

bool EngineObject::alive() const {
    const Slot& s = table().slots[slot_];
    return s.object == this && s.generation == generation_;
}

void EngineObject::invalidateHandles() {
    Slot& s = table().slots[slot_];
    if (s.object == this && s.generation == generation_) ++s.generation;
}

namespace detail {
EngineObject* lookupObject(std::uint32_t slot, std::uint32_t generation) {
    const ObjectTable& t = table();
    BW_ASSERT(slot < t.slots.size());
    const Slot& s = t.slots[slot];
    return s.generation == generation ? s.object : nullptr;
}
} // namespace detail

} // namespace bw::platform
