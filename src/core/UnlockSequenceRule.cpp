// The level manager's unlock sequence as a level designer writes it, checked against what the level
// manager and the buy zones do with it: a paid zone shows its objects and reports each; the level manager
// keeps the furthest position reported, and a restart restores every entry up to it and shows only the buy
// zone standing there. So a zone unlocks entries after it, the last of them is the next zone, no entry is
// left out between two zones, and the last zone completes the factory (or unlocks the trucks whose last one,
// a final truck, completes it when filled). A restart shows each entry up to the
// stored index, whatever it carries, and nothing else: so an entry must not sit below a hidden object that
// nothing shows, and nothing the restore cannot make again (a hired machine operator) may hang on an entry.

#include "core/BuyZone.h"
#include "core/LevelManger.h"
#include "core/UnlockSequence.h"
#include "platform/GameObject.h"
#include "platform/SceneRules.h"
#include "sales/TruckControl.h"

#include <algorithm>
#include <optional>
#include <set>
#include <string>

namespace bw {

using platform::GameObject;
using platform::SceneProblem;

namespace {

std::string at(const GameObject& object, int position) {
    return object.path() + " at " + std::to_string(position);
}

const BuyZone* zoneOn(const GameObject& object) {
    return object.getComponent<BuyZone>();
}

// A truck that pays nothing: a convoy truck or a final truck (the trucks rule holds a convoy to ending in a
// final truck), which closes a factory in place of a completing zone.
bool endsTheFactory(const GameObject& object) {
    const TruckControl* truck = object.getComponent<TruckControl>();
    return truck != nullptr && !truck->InGame;
}

// What a zone of the sequence is for the chain: a zone that moves it on, or one that does not.
bool movesSequenceOn(const BuyZone& zone) {
    return !zone.isUnlockWorker;
}

void checkEntries(const UnlockSequence& sequence, std::vector<SceneProblem>& problems) {
    const LevelManger& manager = *sequence.levelManager();
    const std::string where = manager.gameObject().path();
    const auto& entries = manager.UnlockComponents;
    std::set<const GameObject*> unlockedByAZone;
    for (GameObject* root : sequence.roots()) {
        for (const BuyZone* zone : root->getComponentsInChildren<BuyZone>(true)) {
            if (zone->UnlockFactory || zone->isUnlockWorker) continue;
            for (const auto& object : zone->UnlockObjs)
                if (object.get() != nullptr) unlockedByAZone.insert(object.get());
        }
    }
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const GameObject* entry = entries[i].get();
        if (entry == nullptr) continue;
        const int position = static_cast<int>(i);
        const int first = sequence.positionOf(*entry);
        if (first != position) {
            problems.push_back({where, "LevelManger: " + entry->path() + " stands twice in UnlockComponents (at " +
                                           std::to_string(first) + " and " + std::to_string(position) +
                                           "); the level manager only ever records the first"});
            continue;
        }
        if (position > 0 && unlockedByAZone.count(entry) == 0) {
            problems.push_back({where, "LevelManger: no buy zone unlocks " + at(*entry, position) +
                                           ", so it would appear only after a restart; only the first entry "
                                           "stands in the factory without one"});
            continue;
        }
        // What a restart cannot bring back: the level manager shows the entry itself, not what holds it.
        if (sequence.stepOf(*entry) >= UnlockSequence::never) {
            problems.push_back({where, "LevelManger: " + at(*entry, position) +
                                           " stays hidden when bought and after a restart: an object above it is "
                                           "hidden and nothing shows it"});
        }
        const BuyZone* zone = zoneOn(*entry);
        if (zone != nullptr && zone->isUnlockWorker) {
            problems.push_back({where, "LevelManger: " + at(*entry, position) +
                                           " hires a machine operator, which a restart does not bring back: the "
                                           "paid zone stays hidden and the operator is gone"});
        }
    }
}

// The zones of the sequence, in order, and the completing one at the end.
void checkEnd(const UnlockSequence& sequence, std::vector<SceneProblem>& problems) {
    const LevelManger& manager = *sequence.levelManager();
    const std::string where = manager.gameObject().path();
    const GameObject* last = nullptr;
    int lastPosition = -1;
    for (std::size_t i = 0; i < manager.UnlockComponents.size(); ++i) {
        const GameObject* entry = manager.UnlockComponents[i].get();
        const BuyZone* zone = entry != nullptr ? zoneOn(*entry) : nullptr;
        if (zone == nullptr || !movesSequenceOn(*zone) || sequence.positionOf(*entry) != static_cast<int>(i)) continue;
        last = entry;
        lastPosition = static_cast<int>(i);
    }
    if (last == nullptr) return; // a stand-in factory without buy zones
    if (zoneOn(*last)->UnlockFactory) return;
    for (std::size_t i = static_cast<std::size_t>(lastPosition) + 1; i < manager.UnlockComponents.size(); ++i) {
        const GameObject* entry = manager.UnlockComponents[i].get();
        if (entry != nullptr && endsTheFactory(*entry)) return;
    }
    std::string completing;
    for (GameObject* root : sequence.roots()) {
        for (const BuyZone* zone : root->getComponentsInChildren<BuyZone>(true)) {
            if (zone->UnlockFactory && completing.empty()) completing = zone->gameObject().path();
        }
    }
    if (completing.empty()) {
        problems.push_back({where, "LevelManger: the last buy zone, " + at(*last, lastPosition) +
                                       ", does not complete the factory (UnlockFactory), and neither does a zone "
                                       "nor a final truck after it; the factory could never be won"});
    } else {
        problems.push_back({where, "LevelManger: the last buy zone, " + at(*last, lastPosition) +
                                       ", does not complete the factory; " + completing +
                                       " does, and must be the last zone of UnlockComponents"});
    }
}

void checkZone(const UnlockSequence& sequence, const BuyZone& zone, std::vector<SceneProblem>& problems) {
    const GameObject& self = zone.gameObject();
    const std::string where = self.path();
    if (zone.isUnlockWorker) return; // hires an operator; shows and records nothing
    if (zone.UnlockFactory) {
        bool any = false;
        for (const auto& object : zone.UnlockObjs) any = any || object.get() != nullptr;
        if (any)
            problems.push_back({where, "BuyZone: completes the factory, so the objects of its UnlockObjs are never "
                                       "shown; unlock them with an earlier zone"});
        return;
    }
    const int position = sequence.positionOf(self);
    bool any = false;
    for (const auto& object : zone.UnlockObjs) any = any || object.get() != nullptr;
    if (!any) {
        if (position >= 0)
            problems.push_back({where, "BuyZone: unlocks nothing and does not complete the factory, so the factory "
                                       "cannot go on after it"});
        return;
    }
    if (position < 0) {
        problems.push_back({where, "BuyZone: unlocks objects but is not in the LevelManger's UnlockComponents, so "
                                   "a restart shows it again and forgets what it unlocked"});
        return;
    }
    // Where each unlocked object stands; the furthest one is where the level manager's index lands.
    const GameObject* furthest = nullptr;
    int furthestPosition = -1;
    for (const auto& handle : zone.UnlockObjs) {
        const GameObject* object = handle.get();
        if (object == nullptr) continue;
        const int q = sequence.positionOf(*object);
        if (q < 0) {
            problems.push_back({where, "BuyZone: unlocks " + object->path() +
                                           ", which is not in the LevelManger's UnlockComponents, so a restart "
                                           "would not bring it back"});
            continue;
        }
        if (q <= position) {
            problems.push_back({where, "BuyZone: at " + std::to_string(position) + " unlocks " + at(*object, q) +
                                           ", which does not stand after it; a zone unlocks only later entries"});
            continue;
        }
        if (UnlockSequence::activeInScene(*object)) {
            problems.push_back({where, "BuyZone: unlocks " + object->path() +
                                           ", which the scene already shows; make it inactive so that it "
                                           "appears when bought"});
        }
        if (q > furthestPosition) {
            furthest = object;
            furthestPosition = q;
        }
    }
    if (furthest == nullptr) return;
    // Every earlier zone it unlocks would be hidden by a restart: only the furthest one is shown.
    for (const auto& handle : zone.UnlockObjs) {
        const GameObject* object = handle.get();
        if (object == nullptr || object == furthest) continue;
        const BuyZone* other = zoneOn(*object);
        const int q = sequence.positionOf(*object);
        if (other != nullptr && movesSequenceOn(*other) && q > position) {
            problems.push_back({where, "BuyZone: unlocks " + at(*object, q) + " but " +
                                           at(*furthest, furthestPosition) +
                                           " stands after it; the next zone must be the last one it unlocks"});
        }
    }
    const BuyZone* next = zoneOn(*furthest);
    if (next == nullptr) {
        bool goesOn = false;
        for (const auto& handle : zone.UnlockObjs) {
            const GameObject* object = handle.get();
            if (object != nullptr && zoneOn(*object) != nullptr && movesSequenceOn(*zoneOn(*object))) goesOn = true;
            if (object != nullptr && endsTheFactory(*object)) goesOn = true; // the closing trucks
        }
        if (!goesOn)
            problems.push_back({where, "BuyZone: unlocks no further buy zone, so the factory cannot go on after it "
                                       "(and a restart shows no zone)"});
    } else if (!movesSequenceOn(*next)) {
        problems.push_back({where, "BuyZone: its last unlocked object, " + at(*furthest, furthestPosition) +
                                       ", hires a machine operator and reports nothing, so the sequence cannot go "
                                       "on after it; the next zone must be the last one it unlocks"});
    }
}

} // namespace

BW_SCENE_RULE(unlockSequence) {
    const UnlockSequence sequence(roots);
    if (sequence.levelManager() == nullptr) return;
    checkEntries(sequence, problems);
    for (GameObject* root : roots) {
        for (const BuyZone* zone : root->getComponentsInChildren<BuyZone>(true)) checkZone(sequence, *zone, problems);
    }
    checkEnd(sequence, problems);
}

} // namespace bw
