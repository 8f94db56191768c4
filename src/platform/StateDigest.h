#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace bw::platform {

class PrefsStore;
class World;

/// A fingerprint of everything a run decides: for every live object its active flag, its local pose and
/// every reflected field of every component (carried stacks, money, unlock indexes and the rest), and
/// every stored preference. Records hold one every second; a replay that computes a different one has
/// gone another way, and the per-object hashes name where.
///
/// Costly (it writes every field as JSON): only explicit recordings and verifying replays take it.
class StateDigest {
public:
    struct Entry {
        // An object's path ("#2" for the second live object of that path: its active flag and pose), the path
        // and a component type ("/A/B [Machine]": that component's fields), or "prefs:<key>".
        std::string key;
        std::uint32_t hash = 0;
    };

    /// Every object and stored key of `world`, in creation order, then the keys in order.
    static std::vector<Entry> compute(World& world, const PrefsStore* prefs);
    /// One value for a whole digest.
    static std::uint64_t total(const std::vector<Entry>& entries);
};

/// Turns whole digests into the changes since the previous one, with object keys numbered once: what a
/// record stores, and what a replay rebuilds.
class DigestDelta {
public:
    struct Change {
        std::vector<std::pair<std::uint32_t, std::string>> newNames;
        std::vector<std::pair<std::uint32_t, std::uint32_t>> changed; // id, hash
        std::vector<std::uint32_t> gone;
    };

    /// The changes from the last digest given to this one.
    Change diff(const std::vector<StateDigest::Entry>& now);

private:
    std::unordered_map<std::string, std::uint32_t> ids_;
    std::unordered_map<std::uint32_t, std::uint32_t> last_; // id -> hash of the previous digest
};

/// The expected state a replay checks against, rebuilt from a record's names and digests.
class DigestExpectation {
public:
    void name(std::uint32_t id, std::string key) { names_[id] = std::move(key); }
    void apply(const std::vector<std::pair<std::uint32_t, std::uint32_t>>& changed,
               const std::vector<std::uint32_t>& gone);
    /// The first entry of `now` that differs from the expectation (or an expected key that is missing),
    /// described for a person; empty when all agree.
    std::string firstDifference(const std::vector<StateDigest::Entry>& now) const;

private:
    std::unordered_map<std::uint32_t, std::string> names_;
    std::unordered_map<std::string, std::uint32_t> expected_; // key -> hash
};

} // namespace bw::platform
