#pragma once

#include "platform/Reflection.h"

#include <filesystem>
#include <string>
#include <unordered_map>
#include <vector>

namespace bw::platform {

class GameObject;
class World;

/// Reads scene and template files (JSON, see docs/scene-format.md) into detached object trees.
/// All or nothing: on any error every object built so far is discarded and the message names the file,
/// the object path and the field.
class SceneLoader {
public:
    struct Result {
        std::string name;
        std::vector<GameObject*> roots;
    };

    explicit SceneLoader(World& world) : world_(world) {}

    bool loadScene(const std::filesystem::path& file, Result& out, std::string& error);
    /// templates/<name>.json as a prototype tree (never adopted); null with `error` on failure.
    GameObject* loadTemplate(const std::string& name, std::string& error);

private:
    struct Assignment {
        Component* component;
        const FieldInfo* field;
        Json value;
        std::string objectPath;
    };
    struct Doc {
        std::string kind; // "scene" or "template"
        std::filesystem::path file;
        bool prototypes = false;
        std::vector<GameObject*> roots;
        std::vector<Assignment> assignments;
        // Per parent (null: the roots), how many objects of each name it holds so far: an object's path
        // ordinal without walking its siblings (a scene of thousands of "Zone"s would be quadratic).
        std::unordered_map<const Transform*, std::unordered_map<std::string, int>> siblingNames;
    };

    // One object description and its subtree, step by step; each step names the file, path and field on error.
    GameObject* build(Doc& doc, const Json& j, Transform* parent, const std::string& parentPath, std::string& error);
    bool checkDescription(const Doc& doc, const Json& j, const std::string& parentPath, std::string& name,
                          std::string& error) const;
    GameObject* createObject(Doc& doc, const Json& j, Transform* parent, const std::string& name,
                             const std::string& provisional, std::string& error);
    std::string pathOf(Doc& doc, const GameObject& go, const Transform* parent, const std::string& parentPath) const;
    bool readObjectFields(const Doc& doc, const Json& j, GameObject& object, const std::string& path,
                          std::string& error) const;
    bool addComponents(Doc& doc, const Json& j, GameObject& object, const std::string& path, std::string& error);
    bool buildChildren(Doc& doc, const Json& j, GameObject& go, const std::string& path, std::string& error);
    bool applySet(Doc& doc, const Json& j, GameObject& object, const std::string& path, std::string& error);
    bool addFields(Doc& doc, Component& c, const Json& fields, const std::string& path, std::string& error);
    bool applyAssignments(Doc& doc, std::string& error);
    std::string where(const Doc& doc, const std::string& path) const;

    World& world_;
};

} // namespace bw::platform
