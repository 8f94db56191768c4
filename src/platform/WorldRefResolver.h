#pragma once

#include "platform/Reflection.h"

#include <string>

namespace bw::platform {

class World;

/// References as text in the live world: object paths ("/A/B", persistent objects included) and templates
/// ("@name"). Used wherever values come from outside at run time: the control channel, the debug
/// inspector, calls by name.
class WorldRefResolver final : public RefResolver {
public:
    explicit WorldRefResolver(World& world) : world_(world) {}
    GameObject* resolveObject(const std::string& text, std::string& error) override;
    std::string describe(const GameObject& object) const override;

private:
    World& world_;
};

/// For values that may hold no reference at all (delayed calls, animation events, transform fields).
class NoRefResolver final : public RefResolver {
public:
    GameObject* resolveObject(const std::string&, std::string& error) override {
        error = "references are not allowed here";
        return nullptr;
    }
    std::string describe(const GameObject& object) const override;
};

} // namespace bw::platform
