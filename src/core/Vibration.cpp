#include "core/Vibration.h"

#include "platform/Reflection.h"
#include "platform/World.h"

namespace bw {

void Vibration::StartShake() {
    beginShake();
}

void Vibration::KeepVibrate() {
    isKeepVibrate = true;
    beginShake();
}

void Vibration::beginShake() {
    if (isShaking_) {
        // Still shaking: the object stands off its start now, so keep the start and run the shake anew.
        stopRoutine(shakeRoutine_);
    } else {
        _startPos = transform().position();
        startLocal_ = transform().localPosition();
    }
    isShaking_ = true;
    shakeRoutine_ = startRoutine(shake());
    // An inactive or disabled component runs no routine.
    if (shakeRoutine_ == 0) isShaking_ = false;
}

void Vibration::onDisable() {
    // A shake cut short leaves the object where it stood, not somewhere off to the side.
    if (!isShaking_) return;
    isShaking_ = false;
    transform().setLocalPosition(startLocal_);
}

platform::Routine Vibration::shake() {
    while (true) {
        _timer = 0.0f;
        while (_timer < _time) {
            _timer += time().deltaTime();
            _randomPos = random().insideUnitSphere() * _distance;
            transform().setPosition(_startPos + _randomPos);
            if (_delayBetweenShakes > 0.0f)
                co_await platform::seconds(_delayBetweenShakes);
            else
                co_await platform::nextFrame();
        }
        // Back in the parent's frame, so the object ends exactly where it started.
        transform().setLocalPosition(startLocal_);
        if (!isKeepVibrate) break;
        // A zero-length shake would otherwise spin here within one frame.
        if (_time <= 0.0f) co_await platform::nextFrame();
        _startPos = transform().position();
        startLocal_ = transform().localPosition();
    }
    isShaking_ = false;
}

BW_REGISTER_COMPONENT(Vibration) {
    r.field("_time", &Vibration::_time);
    r.field("_distance", &Vibration::_distance);
    r.field("_delayBetweenShakes", &Vibration::_delayBetweenShakes);
    r.field("isKeepVibrate", &Vibration::isKeepVibrate);
    r.op("StartShake", &Vibration::StartShake);
    r.op("KeepVibrate", &Vibration::KeepVibrate);
}

} // namespace bw
