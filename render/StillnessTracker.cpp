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

void StillnessTracker::reindex(std::size_t capacity) {
    slots_.assign(capacity, Slot{});
    for (std::size_t k = 0; k < entries_.size(); ++k) {
        std::size_t i = home(entries_[k].key);
        while (slots_[i].key != 0) i = (i + 1) & (slots_.size() - 1);
        slots_[i] = {entries_[k].key, static_cast<std::uint32_t>(k)};
    }
}

std::uint32_t StillnessTracker::entryOf(std::uint64_t key) {
    if (next_ < entries_.size() && entries_[next_].key == key) return next_;
    if (2 * (entries_.size() + 1) > slots_.size()) reindex(std::max<std::size_t>(1024, 2 * slots_.size()));
    std::size_t i = home(key);
    while (slots_[i].key != 0 && slots_[i].key != key) i = (i + 1) & (slots_.size() - 1);
    if (slots_[i].key == 0) {
        slots_[i] = {key, static_cast<std::uint32_t>(entries_.size())};
        entries_.push_back(Entry{}); // key 0 until filled in: new
    }
    return slots_[i].entry;
}

void StillnessTracker::beginFrame() {
    ++frame_;
    next_ = 0;
    questions_ = 0;
    if (frame_ % forgetFrames != 0) return;
    // Entries not seen for a while are dropped; the others are laid out again in the order the last frame
    // asked about them.
    std::erase_if(entries_, [this](const Entry& e) { return frame_ - e.lastSeen > forgetFrames; });
    std::stable_sort(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) {
        if (a.lastSeen != b.lastSeen) return a.lastSeen > b.lastSeen;
        return a.place < b.place;
    });
    reindex(slots_.size());
}

bool StillnessTracker::isStill(std::uint64_t key, std::uint64_t shape) {
    const std::uint32_t k = entryOf(key);
    next_ = k + 1;
    Entry& e = entries_[k];
    const std::uint32_t place = questions_++;
    if (e.key == 0 || frame_ - e.lastSeen > 1) {
        // New, or back after being hidden: it starts over (a pooled object taken out again is a new one).
        e = Entry{key, shape, frame_, frame_, frame_, place, false};
        return false;
    }
    e.lastSeen = frame_;
    e.place = place;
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
