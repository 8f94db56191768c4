#include "render/StillnessTracker.h"

#include <cstring>
#include <iterator>

namespace bw::render {

namespace {

std::uint64_t mix(std::uint64_t h, std::uint64_t v) {
    // splitmix64's finaliser over the running value.
    h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
    h ^= h >> 30;
    h *= 0xbf58476d1ce4e5b9ull;
    h ^= h >> 27;
    h *= 0x94d049bb133111ebull;
    return h ^ (h >> 31);
}

} // namespace

void StillnessTracker::beginFrame() {
    ++frame_;
    if (frame_ % forgetFrames != 0) return;
    for (auto it = entries_.begin(); it != entries_.end();) {
        it = frame_ - it->second.lastSeen > forgetFrames ? entries_.erase(it) : std::next(it);
    }
}

bool StillnessTracker::isStill(std::uint64_t key, std::uint64_t shape) {
    auto [it, fresh] = entries_.try_emplace(key);
    Entry& e = it->second;
    if (fresh || frame_ - e.lastSeen > 1) {
        // New, or back after being hidden: it starts over (a pooled object taken out again is a new one).
        e = Entry{shape, frame_, frame_, frame_, false};
        return false;
    }
    e.lastSeen = frame_;
    if (e.shape != shape) {
        e.shape = shape;
        e.lastChange = frame_;
        if (frame_ - e.firstSeen > graceFrames) e.mover = true;
        return false;
    }
    return !e.mover && frame_ - e.lastChange >= settleFrames;
}

std::uint64_t StillnessTracker::shapeOf(std::uint32_t mesh, const glm::mat4& world) {
    std::uint32_t bits[16];
    std::memcpy(bits, &world[0][0], sizeof bits);
    std::uint64_t h = mix(0, mesh);
    for (std::uint32_t b : bits) h = mix(h, b);
    return h;
}

} // namespace bw::render
