#pragma once

#include "platform/Component.h"
#include "platform/Handle.h"

#include <cstdint>
#include <string>
#include <vector>

namespace bw {

// The map scene's words: each land's number and name over it, a lock over every land not yet open (the
// opening land's lock goes as the land lights up), and a status line that says what the opening is
// doing ("Opening 3 · TOOL WORKS...") and, once the go button shows, what it leads to. Reads which land
// opens from the scene's `MapManager`; writes nothing to the store.
class MapLabels final : public platform::Component {
public:
    using ObjectRef = platform::Handle<platform::GameObject>;

    // Scene settings.
    std::vector<ObjectRef> Labels; // a TextLabel per land, in land order
    std::vector<ObjectRef> Locks;  // the lock over each land, in land order
    ObjectRef StatusText;          // UiText on the map's canvas
    float lockOpensAfter = 1.7f;   // seconds: the land's light-up in the opening
    float labelDistance = 4.6f;    // a name stands this far from its land's centre, on the side nearest the viewer
    float labelHeight = 0.8f;

    // Run-time state.
    std::int32_t openingLand = 0;
    float elapsed = 0.0f;

    /// What land `land` (0-based; land i is the factory of build index i + 2) is called on the map.
    static std::string landName(int land);

    void start() override;
    void update() override;
    void lateUpdate() override;

private:
    bool goShown() const;
    void setStatus(const std::string& text);
    bool announcedOpen_ = false;
};

} // namespace bw
