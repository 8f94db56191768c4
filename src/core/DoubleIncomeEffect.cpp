/*
 * Raises its object along y at 3 units a second and has it destroyed one second after start, about
 * 3 units up.
 */
#include "core/DoubleIncomeEffect.h"

#include "platform/Reflection.h"
#include "platform/World.h"

namespace bw {

namespace {
constexpr float riseUnitsPerSecond = 3.0f;
} // namespace

void DoubleIncomeEffect::start() {
    world().destroy(gameObject(), 1.0f);
}

void DoubleIncomeEffect::update() {
    transform().setPosition(transform().position() + glm::vec3(0.0f, riseUnitsPerSecond * time().deltaTime(), 0.0f));
}

} // namespace bw

using bw::DoubleIncomeEffect;

BW_REGISTER_COMPONENT(DoubleIncomeEffect) {}
