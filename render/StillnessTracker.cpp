#include "render/StillnessTracker.h"

#include <algorithm>
#include <cstring>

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

std::size_t StillnessTracker::home(std::uint64_t key) const {
    // Keys are addresses shifted up with a part's place in the low bits: Fibonacci hashing spreads them.
    return static_cast<std::size_t>((key * 0x9e3779b97f4a7c15ull) >> 32) & (slots_.size() - 1);
}

void StillnessTracker::rehash(std::size_t capacity) {
    std::vector<Entry> old = std::move(slots_);
    slots_.assign(capacity, Entry{});
    count_ = 0;
    for (const Entry& e : old) {
        if (e.key == 0 || frame_ - e.lastSeen > forgetFrames) continue;
        std::size_t i = home(e.key);
        while (slots_[i].key != 0) i = (i + 1) & (slots_.size() - 1);
        slots_[i] = e;
        ++count_;
    }
}

void StillnessTracker::beginFrame() {
    ++frame_;
    // Entries not seen for a while are dropped as the table is laid out again.
    if (frame_ % forgetFrames == 0 && !slots_.empty()) rehash(slots_.size());
}

bool StillnessTracker::isStill(std::uint64_t key, std::uint64_t shape) {
    if (2 * (count_ + 1) > slots_.size()) rehash(std::max<std::size_t>(1024, 2 * slots_.size()));
    std::size_t i = home(key);
    while (slots_[i].key != 0 && slots_[i].key != key) i = (i + 1) & (slots_.size() - 1);
    Entry& e = slots_[i];
    if (e.key == 0 || frame_ - e.lastSeen > 1) {
        // New, or back after being hidden: it starts over (a pooled object taken out again is a new one).
        if (e.key == 0) ++count_;
        e = Entry{key, shape, frame_, frame_, frame_, false};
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
