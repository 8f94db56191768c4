#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <vector>

namespace bw {

namespace platform {
class GameObject;
}

class BuyZone;
class LevelManger;

// A factory's unlock sequence as a scene file states it (a scene loaded but never run): the level
// manager's entries, the buy zones and what each unlocks, and from which purchase on an object is part
// of the factory. Content checks use it; the running game asks the level manager instead.
class UnlockSequence {
public:
    // A step: the position of the buy zone whose purchase brings the object in; `fromStart` for what stands
    // in the factory before anything is bought, `never` for what nothing ever shows.
    static constexpr int fromStart = -1;
    static constexpr int never = 1 << 30;

    // The first LevelManger of the scene (inactive objects included); none makes every object's step
    // follow its active flags alone.
    explicit UnlockSequence(const std::vector<platform::GameObject*>& roots);

    const LevelManger* levelManager() const { return levelManager_; }
    const std::vector<platform::GameObject*>& roots() const { return roots_; }
    // First position of `object` in UnlockComponents, or -1.
    int positionOf(const platform::GameObject& object) const;
    // The step from which `object` is in the factory: the latest step of it and its parents, where an
    // object a buy zone unlocks comes with that zone's purchase, the first entry of the sequence and an
    // active object nothing unlocks are there from the start, and a hidden object nothing unlocks never is.
    int stepOf(const platform::GameObject& object) const;
    // The buy zone whose purchase brings `object` in (itself or the nearest parent a zone unlocks), or null.
    const BuyZone* unlockerOf(const platform::GameObject& object) const;
    // "from the start", "with /Zone2 (at 4)", "never (hidden, and nothing shows it)".
    std::string describeStep(int step) const;

    // Whether `object` and every parent are active in the scene file.
    static bool activeInScene(const platform::GameObject& object);

private:
    int ownStep(const platform::GameObject& object) const;

    std::vector<platform::GameObject*> roots_;
    const LevelManger* levelManager_ = nullptr;
    std::map<const platform::GameObject*, int> positions_;             // first position in the sequence
    std::map<const platform::GameObject*, const BuyZone*> unlockedBy_; // the first zone listing the object
    mutable std::map<const platform::GameObject*, int> steps_;         // memo (and guard against cycles)
};

} // namespace bw
