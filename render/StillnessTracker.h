#pragma once

#include <glm/glm.hpp>

#include <cstdint>
#include <vector>

namespace bw::render {

// Tells, frame after frame, which mesh instances stand still: a machine, a wall or a shelf never moves
// after it is built, so its ground shadow can be drawn once into a cached layer instead of every frame.
// An instance is known by the key its scene gives it (MeshInstance::key). It is still once its shape
// (mesh and world matrix) has not changed for `settleFrames`; one that changes later than `graceFrames`
// after it was first seen (the player, a helper, an item carried or on a belt) is a mover from then on
// and is never still again, so something that stops now and then does not make the layer be re-made
// each time. Changes in its first frames (a machine popping in) do not count.
class StillnessTracker final {
public:
    static constexpr std::uint64_t settleFrames = 30;
    static constexpr std::uint64_t graceFrames = 60;

    /// Starts a frame; entries not seen for a while are forgotten now and then.
    void beginFrame();
    /// Whether the instance `key` (not 0) with this `shape` (see shapeOf) stands still this frame.
    bool isStill(std::uint64_t key, std::uint64_t shape);
    /// A hash of what an instance draws with and where.
    static std::uint64_t shapeOf(std::uint32_t mesh, const glm::mat4& world);
    std::size_t known() const { return entries_.size(); }

private:
    struct Entry {
        std::uint64_t key = 0;
        std::uint64_t shape = 0;
        std::uint64_t firstSeen = 0, lastChange = 0, lastSeen = 0;
        std::uint32_t place = 0; // which question of its last frame it was
        bool mover = false;
    };
    struct Slot {
        std::uint64_t key = 0; // 0: free
        std::uint32_t entry = 0;
    };
    static constexpr std::uint64_t forgetFrames = 600;
    // The entries lie in the order they are asked about, which changes little from frame to frame: each
    // question looks first at the entry after the last one answered, so a frame walks the array from end to
    // end instead of jumping about the memory. Only a key not found there goes through `slots_`, an
    // open-addressed table (linear probing, a power of two, at most half full) from key to entry.
    std::vector<Entry> entries_;
    std::vector<Slot> slots_;
    std::uint64_t frame_ = 0;
    std::uint32_t next_ = 0;      // the entry after the last one answered
    std::uint32_t questions_ = 0; // asked this frame

    std::size_t home(std::uint64_t key) const;
    std::uint32_t entryOf(std::uint64_t key);
    void reindex(std::size_t capacity);
};

} // namespace bw::render
