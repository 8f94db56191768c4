/*
 * Reduces the world's state to named 32-bit hashes and compares such lists between runs. compute
 * lists live objects, their components and the preferences; diff gives names short ids and reports
 * only what changed since its last call; DigestExpectation rebuilds the expected hashes from those
 * changes and names a mismatch. Both diff and apply build on earlier calls, so changes must be
 * applied in the order they were made.
 */
#include "platform/StateDigest.h"

#include "platform/Component.h"
#include "platform/GameObject.h"
#include "platform/PrefsStore.h"
#include "platform/ReplayStream.h"
#include "platform/Transform.h"
#include "platform/World.h"
#include "platform/WorldRefResolver.h"

#include <nlohmann/json.hpp>

#include <cstring>

namespace bw::platform {

namespace {

// Copies the exact bits, so even 0.0f and -0.0f count as different.
template <class T> void addRaw(std::string& out, const T& v) {
    char b[sizeof(T)];
    std::memcpy(b, &v, sizeof(T));
    out.append(b, sizeof(T));
}

// Mixes the upper half into the lower, so both halves of the hash count.
std::uint32_t fold(std::uint64_t h) {
    return static_cast<std::uint32_t>(h ^ (h >> 32));
}

} // namespace

std::vector<StateDigest::Entry> StateDigest::compute(World& world, const PrefsStore* prefs) {
    std::vector<Entry> out;
    WorldRefResolver resolver(world);
    std::unordered_map<std::string, int> seen;
    std::string bytes;
    for (GameObject* go : world.liveObjects()) {
        std::string path = go->path();
        // Objects that share a path are told apart by order: the second "/Lamp" becomes "/Lamp#2".
        // The keys therefore depend on the order of liveObjects.
        if (const int n = seen[path]++; n > 0) {
            path += '#';
            path += std::to_string(n + 1);
        }
        // The object itself: its active flag and local pose.
        bytes.clear();
        const Transform& t = go->transform();
        bytes.push_back(go->activeSelf() ? '1' : '0');
        addRaw(bytes, t.localPosition());
        addRaw(bytes, t.localRotation());
        addRaw(bytes, t.localScale());
        out.push_back({path, fold(stableHash(bytes))});
        // Each component on its own, so that a difference names it.
        std::unordered_map<std::string, int> types;
        for (const auto& c : go->components()) {
            const TypeInfo* type = c->typeInfo();
            std::string key = path + " [" + (type != nullptr ? type->name : std::string("?"));
            // A second component of one type gets a key such as "/Lamp [Light #2]".
            if (const int n = types[key]++; n > 0) key += " #" + std::to_string(n + 1);
            key += "]";
            bytes.clear();
            bytes.push_back(c->enabled() ? '+' : '-');
            // Walks up the base types so that inherited fields count as well.
            for (const TypeInfo* ti = type; ti != nullptr; ti = ti->base()) {
                for (const FieldInfo& f : ti->fields) {
                    if (!f.get) continue;
                    bytes += f.name;
                    // The replace handler swaps invalid UTF-8 for a substitute character, where
                    // the default would throw.
                    bytes += f.get(*c, resolver).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
                }
            }
            out.push_back({std::move(key), fold(stableHash(bytes))});
        }
    }
    if (prefs != nullptr) {
        for (const auto& [key, value] : prefs->entries()) {
            bytes.clear();
            // The type's index goes first, so values of different types with equal bytes hash
            // apart.
            bytes.push_back(static_cast<char>(value.index()));
            std::visit(
                [&bytes](const auto& v) {
                    if constexpr (std::is_same_v<std::decay_t<decltype(v)>, std::string>)
                        bytes += v;
                    else
                        addRaw(bytes, v);
                },
                value);
            out.push_back({"prefs:" + key, fold(stableHash(bytes))});
        }
    }
    return out;
}

// Each hash seeds the next, so the order of entries matters as well as their content.
std::uint64_t StateDigest::total(const std::vector<Entry>& entries) {
    std::uint64_t h = stableHash("digest");
    for (const Entry& e : entries) {
        h = stableHash(e.key, h);
        std::string b;
        addRaw(b, e.hash);
        h = stableHash(b, h);
    }
    return h;
}

DigestDelta::Change DigestDelta::diff(const std::vector<StateDigest::Entry>& now) {
    Change c;
    std::unordered_map<std::uint32_t, std::uint32_t> next;
    next.reserve(now.size());
    for (const StateDigest::Entry& e : now) {
        // Ids count up from 0 in order of first sight and are not given back here. An entry that
        // vanishes and returns keeps its id and is reported as changed, without a new name.
        auto [it, isNew] = ids_.try_emplace(e.key, static_cast<std::uint32_t>(ids_.size()));
        if (isNew) c.newNames.emplace_back(it->second, e.key);
        const std::uint32_t id = it->second;
        next[id] = e.hash;
        const auto was = last_.find(id);
        if (was == last_.end() || was->second != e.hash) c.changed.emplace_back(id, e.hash);
    }
    for (const auto& [id, hash] : last_)
        if (next.find(id) == next.end()) c.gone.push_back(id);
    // last_ is walked in no fixed order; sorting makes the output repeatable.
    std::sort(c.gone.begin(), c.gone.end());
    last_ = std::move(next);
    return c;
}

// Removals go first, so an id in both lists ends with its new hash. Ids without an entry in names_
// are skipped, so names must be in place beforehand.
void DigestExpectation::apply(const std::vector<std::pair<std::uint32_t, std::uint32_t>>& changed,
                              const std::vector<std::uint32_t>& gone) {
    for (std::uint32_t id : gone) {
        if (auto it = names_.find(id); it != names_.end()) expected_.erase(it->second);
    }
    for (const auto& [id, hash] : changed) {
        if (auto it = names_.find(id); it != names_.end()) expected_[it->second] = hash;
    }
}

// Reports the first new or differing entry in the order of `now`, and looks for missing ones only
// if there is none. An empty result means that both sides match.
std::string DigestExpectation::firstDifference(const std::vector<StateDigest::Entry>& now) const {
    std::unordered_map<std::string, bool> present;
    for (const StateDigest::Entry& e : now) {
        present[e.key] = true;
        const auto it = expected_.find(e.key);
        if (it == expected_.end()) return e.key + " (not in the recorded run)";
        if (it->second != e.hash) return e.key + " (its state differs)";
    }
    std::string missing;
    for (const auto& [key, hash] : expected_) {
        // Picks the smallest key, so the answer does not depend on the order of the map.
        if (present.find(key) == present.end() && (missing.empty() || key < missing)) missing = key;
    }
    return missing.empty() ? std::string() : missing + " (missing from the replay)";
}

} // namespace bw::platform
