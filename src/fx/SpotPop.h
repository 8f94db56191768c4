#pragma once
// How a floor spot shows and hides its model (the equipment spot's vehicle, the money briefcase). Showing
// makes the model active and pops it in through the three-phase pop; the spot reads as ready once the model
// stands at full size. Hiding clears ready at once, pops the model through the same first two phases down to
// nothing and then hides it. One pop runs at a time: each start stops the pop under way.

#include "platform/Handle.h"
#include "platform/Routine.h"

namespace bw::platform {
class Component;
class GameObject;
} // namespace bw::platform

namespace bw {

class SpotPop {
public:
    /// Starts showing `model` as a routine of `owner`; `ready` is set once it stands at full size.
    /// `ready` must be a field of `owner`: the pop stops when the owner is disabled or destroyed.
    void appear(platform::Component& owner, platform::Handle<platform::GameObject> model, float speed, bool& ready);
    /// Clears `ready` and starts hiding `model` as a routine of `owner`.
    void disappear(platform::Component& owner, platform::Handle<platform::GameObject> model, float speed, bool& ready);
    /// For an owner that has just stopped all its routines: no pop is under way any more.
    void forget() { pop_ = 0; }

private:
    platform::RoutineId pop_ = 0;
};

} // namespace bw
