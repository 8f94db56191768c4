/*
 * Reads the level manager's entries and the buy zones' unlock lists into lookup maps once, in the
 * constructor, then answers queries about an object by walking up its parents. stepOf and ownStep
 * call each other, because an object's step depends on the step of the zone that unlocks it. The
 * maps hold raw pointers and the memo is never cleared, so the scene must outlive this object and
 * stay unchanged while it is queried.
 */
#include "core/UnlockSequence.h"

#include "core/BuyZone.h"
#include "core/LevelManger.h"
#include "platform/GameObject.h"

#include <algorithm>

namespace bw {

using platform::GameObject;

namespace {

const GameObject* parentOf(const GameObject& object) {
    const platform::Transform* parent = object.transform().parent();
    return parent != nullptr ? &parent->gameObject() : nullptr;
}

} // namespace

bool UnlockSequence::activeInScene(const GameObject& object) {
    for (const GameObject* o = &object; o != nullptr; o = parentOf(*o)) {
        if (!o->activeSelf()) return false;
    }
    return true;
}

UnlockSequence::UnlockSequence(const std::vector<GameObject*>& roots) : roots_(roots) {
    for (GameObject* root : roots_) {
        if (levelManager_ != nullptr) break;
        const std::vector<LevelManger*> found = root->getComponentsInChildren<LevelManger>(true);
        if (!found.empty()) levelManager_ = found.front();
    }
    if (levelManager_ != nullptr) {
        const auto& entries = levelManager_->UnlockComponents;
        for (std::size_t i = 0; i < entries.size(); ++i) {
            // A null entry is skipped but still uses up its index, and emplace keeps the first
            // position of a duplicate.
            if (const GameObject* entry = entries[i].get()) positions_.emplace(entry, static_cast<int>(i));
        }
    }
    for (GameObject* root : roots_) {
        for (const BuyZone* zone : root->getComponentsInChildren<BuyZone>(true)) {
            if (zone->UnlockFactory || zone->isUnlockWorker) continue; // these show nothing when paid
            for (const auto& object : zone->UnlockObjs) {
                // emplace keeps the zone found first when several list the same object.
                if (object.get() != nullptr) unlockedBy_.emplace(object.get(), zone);
            }
        }
    }
}

int UnlockSequence::positionOf(const GameObject& object) const {
    const auto it = positions_.find(&object);
    return it != positions_.end() ? it->second : -1;
}

const BuyZone* UnlockSequence::unlockerOf(const GameObject& object) const {
    for (const GameObject* o = &object; o != nullptr; o = parentOf(*o)) {
        const auto it = unlockedBy_.find(o);
        if (it != unlockedBy_.end()) return it->second;
    }
    return nullptr;
}

// Judges the object without its parents, in order of precedence: an unlocking zone, then its own
// position, then its active flag. So an active object that a zone lists still waits for that
// purchase.
int UnlockSequence::ownStep(const GameObject& object) const {
    const auto memo = steps_.find(&object);
    if (memo != steps_.end()) return memo->second;
    steps_[&object] = never; // a zone that (through others) unlocks itself is never bought
    int step = never;
    const auto unlocked = unlockedBy_.find(&object);
    if (unlocked != unlockedBy_.end()) {
        const GameObject& zone = unlocked->second->gameObject();
        const int zonePosition = positionOf(zone);
        // A zone can be bought only once it is there itself: one at 4 under a parent that arrives
        // at 6 gives max(4, 6) = 6.
        step = zonePosition >= 0 ? std::max(zonePosition, stepOf(zone)) : stepOf(zone);
    } else if (const int position = positionOf(object); position == 0) {
        step = fromStart; // the first visit restores position 0
    } else if (position > 0) {
        step = position; // nothing unlocks it; a restart past its position restores it
    } else {
        step = object.activeSelf() ? fromStart : never;
    }
    steps_[&object] = step;
    return step;
}

// fromStart is the lowest step and never the highest, so one parent that nothing shows outweighs
// everything below it.
int UnlockSequence::stepOf(const GameObject& object) const {
    int step = fromStart;
    for (const GameObject* o = &object; o != nullptr; o = parentOf(*o)) step = std::max(step, ownStep(*o));
    return step;
}

std::string UnlockSequence::describeStep(int step) const {
    if (step == fromStart) return "from the start";
    if (step >= never) return "never (it is hidden and nothing shows it)";
    if (levelManager_ != nullptr && step >= 0 && step < static_cast<int>(levelManager_->UnlockComponents.size())) {
        // A null entry falls through to the plain position text.
        if (const GameObject* entry = levelManager_->UnlockComponents[static_cast<std::size_t>(step)].get())
            return "with " + entry->path() + " (at " + std::to_string(step) + ")";
    }
    return "from position " + std::to_string(step) + " of the sequence";
}

} // namespace bw
