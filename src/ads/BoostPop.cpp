/*
 * Picks the vanishing or the appearing scale routine and passes the remaining arguments on
 * unchanged.
 */
#include "ads/BoostPop.h"

#include "fx/PopEffect.h"

namespace bw {

platform::Routine boostPop(platform::Handle<platform::Transform> target, const platform::Time* time, float speed,
                           bool vanish) {
    return vanish ? popAway(target, time, speed) : popScale(target, time, speed);
}

} // namespace bw
