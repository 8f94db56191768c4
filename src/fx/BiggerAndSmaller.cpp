/*
 * Swings the local scale between two sizes in an endless routine, started on enable and advanced
 * once per frame.
 */
#include "fx/BiggerAndSmaller.h"

#include "platform/Reflection.h"
#include "platform/World.h"

namespace bw {

void BiggerAndSmaller::onEnable() {
    // Taken anew on every enable, so a scale left mid-swing would become the new middle.
    orignalScale = transform().localScale();
    bigScale = orignalScale * targetScale;
    // With targetScale 1.05, a scale of 2 swings between 1.9 and 2.1.
    smallScale = orignalScale * (2.0f - targetScale);
    transform().setLocalScale(smallScale);
    startRoutine(pulse());
}

platform::Routine BiggerAndSmaller::pulse() {
    bool growing = true;
    while (true) {
        const glm::vec3 from = growing ? smallScale : bigScale;
        const glm::vec3 to = growing ? bigScale : smallScale;
        float t = 0.0f;
        while (t <= 1.0f) {
            t += time().deltaTime() * effectSpeed;
            // t can pass 1 on the last step; the clamp then lands on the end size.
            transform().setLocalScale(glm::mix(from, to, platform::clamp01(t)));
            co_await platform::endOfFrame();
        }
        growing = !growing;
    }
}

} // namespace bw

using bw::BiggerAndSmaller;

BW_REGISTER_COMPONENT(BiggerAndSmaller) {
    r.field("effectSpeed", &BiggerAndSmaller::effectSpeed);
    r.field("targetScale", &BiggerAndSmaller::targetScale);
    r.field("orignalScale", &BiggerAndSmaller::orignalScale);
    r.field("bigScale", &BiggerAndSmaller::bigScale);
    r.field("smallScale", &BiggerAndSmaller::smallScale);
}
