/*
 * Gives each engine object a slot in one process-wide table and retires its handles by raising
 * that slot's generation. Construction takes a freed slot if there is one, or else grows the
 * table; destruction clears the slot and puts it on the free list, so a later object there has a
 * generation that leftover handles don't match.
 */
#include "platform/Handle.h"

#include "platform/Assert.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace bw::platform {
namespace {

using Slot = detail::ObjectSlot;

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
        // Growth may move the vector's storage, so the pointer and count used by inline look-ups
        // must be refreshed here.
        detail::objectSlots = t.slots.data();
        detail::objectSlotCount = t.slots.size();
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

void EngineObject::invalidateHandles() {
    Slot& s = table().slots[slot_];
    // generation_ stays behind, so a second call changes nothing.
    if (s.object == this && s.generation == generation_) ++s.generation;
}

namespace detail {
void badObjectSlot(std::uint32_t slot) {
    std::fprintf(stderr, "object table: no slot %u (the table holds %zu)\n", slot, objectSlotCount);
    std::abort();
}
} // namespace detail

} // namespace bw::platform
