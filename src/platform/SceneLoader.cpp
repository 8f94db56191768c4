/*
 * Turns scene and template JSON into detached object trees in two passes. The first walks each
 * object description depth first: it creates the object, sets its plain fields, adds components
 * and children, and queues component field values in the Doc that all steps share. The second pass
 * converts and sets the queued values once the whole tree stands, so a reference may name an
 * object described further down the file. A failing step returns false or null with a message, and
 * the load function then discards the roots gathered in the Doc.
 */
#include "platform/SceneLoader.h"

#include "platform/ByName.h"
#include "platform/GameObject.h"
#include "platform/World.h"
#include "platform/WorldRefResolver.h"
#include "platform/detail/JsonText.h"
#include "platform/detail/ObjectPath.h"
#include "platform/detail/WorldInternals.h"

#include <fstream>
#include <set>
#include <sstream>

namespace bw::platform {
namespace {

// The message leaves out the file name; both load functions put it in front.
bool readJsonFile(const std::filesystem::path& file, Json& out, std::string& error) {
    std::ifstream in(file);
    if (!in) {
        error = "cannot be read";
        return false;
    }
    return detail::parseJson(in, out, error);
}

// Templates being loaded, to catch a template that contains itself.
std::set<std::string>& templatesInProgress() {
    // One set for the whole process, so a nested load sees the names put in by the loads around
    // it, whichever SceneLoader runs it.
    static std::set<std::string> s;
    return s;
}

// checkDescription refuses a key outside this set, so support for a new key needs an entry here as
// well as the code that reads it.
const std::set<std::string> objectKeys = {"name",  "tag",      "active",     "layer", "position", "rotation",
                                          "scale", "template", "components", "set",   "children"};

// Resolves the references met while queued values are set: "@name" gives a template, "/A/B" an
// object under this document's own roots. It keeps a reference to the root list, so the Doc must
// outlive it.
class DocResolver final : public RefResolver {
public:
    DocResolver(World& world, const std::vector<GameObject*>& roots) : world_(world), roots_(roots) {}

    GameObject* resolveObject(const std::string& text, std::string& error) override {
        if (!text.empty() && text[0] == '@') {
            GameObject* t = world_.getTemplate(text.substr(1), error);
            // Makes sure that a null result carries a message, but keeps a more exact one from
            // getTemplate.
            if (t == nullptr && error.empty()) error = "no template \"" + text.substr(1) + "\"";
            return t;
        }
        if (text.empty() || text[0] != '/') {
            error = "\"" + text + "\" is neither a path (\"/A/B\") nor a template (\"@name\")";
            return nullptr;
        }
        GameObject* found = detail::findByPath(roots_, text);
        if (found == nullptr) error = "no object at \"" + text + "\"";
        return found;
    }

    std::string describe(const GameObject& o) const override { return o.path(); }

private:
    World& world_;
    const std::vector<GameObject*>& roots_;
};

} // namespace

std::string SceneLoader::where(const Doc& doc, const std::string& path) const {
    return doc.kind + ": [" + doc.file.string() + "] " + path;
}

// Field names are checked at once, but values are only queued: a value may hold a reference to an
// object that is not built yet. The queue keeps file order, which decides who wins when a field is
// given twice.
bool SceneLoader::addFields(Doc& doc, Component& c, const Json& fields, const std::string& path, std::string& error) {
    for (auto it = fields.begin(); it != fields.end(); ++it) {
        // In a component description this key chose the component and is no field of it. A "set"
        // entry passes over it too.
        if (it.key() == "type") continue;
        const FieldInfo* f = c.typeInfo()->field(it.key());
        if (f == nullptr) {
            error = where(doc, path) + ": " + c.typeInfo()->name + " has no field \"" + it.key() + "\"";
            return false;
        }
        doc.assignments.push_back({&c, f, it.value(), path});
    }
    return true;
}

// Builds one object with its subtree. The real path is worked out only after createObject, because
// an instance may take its name from the template; until then messages use a provisional path,
// with "?" for a missing name. A null return may leave a partly built object behind, which hangs
// from doc.roots and is discarded with them by the load function.
GameObject* SceneLoader::build(Doc& doc, const Json& j, Transform* parent, const std::string& parentPath,
                               std::string& error) {
    std::string name;
    if (!checkDescription(doc, j, parentPath, name, error)) return nullptr;
    GameObject* go = createObject(doc, j, parent, name, parentPath + "/" + (name.empty() ? "?" : name), error);
    if (go == nullptr) return nullptr;
    const std::string path = pathOf(doc, *go, parent, parentPath);
    // The order counts: "set" comes last so that it can reach children added by this same
    // description, and so that its queued values follow, and override, those of "components".
    if (!readObjectFields(doc, j, *go, path, error) || !addComponents(doc, j, *go, path, error) ||
        !buildChildren(doc, j, *go, path, error) || !applySet(doc, j, *go, path, error))
        return nullptr;
    return go;
}

// Runs before anything is created, so a bad description fails without leaving an object of its
// own. On success `name` is empty if the key is absent.
bool SceneLoader::checkDescription(const Doc& doc, const Json& j, const std::string& parentPath, std::string& name,
                                   std::string& error) const {
    if (!j.is_object()) {
        error = where(doc, parentPath.empty() ? "/" : parentPath) + ": expected an object description, got " +
                detail::jsonKindName(j);
        return false;
    }
    // Must come before `j.value` below, which throws if the key holds another type.
    if (j.contains("name") && !j["name"].is_string()) {
        error = where(doc, parentPath + "/?") + ": field \"name\": expected a string, got " +
                detail::jsonKindName(j["name"]);
        return false;
    }
    name = j.value("name", std::string());
    const std::string provisional = parentPath + "/" + (name.empty() ? "?" : name);
    for (auto it = j.begin(); it != j.end(); ++it) {
        if (objectKeys.count(it.key()) == 0) {
            error = where(doc, provisional) + ": unknown key \"" + it.key() + "\"";
            return false;
        }
    }
    return true;
}

// Makes the object, either as a clone of a template or empty, and ties it to its parent or to the
// document's roots.
GameObject* SceneLoader::createObject(Doc& doc, const Json& j, Transform* parent, const std::string& name,
                                      const std::string& provisional, std::string& error) {
    GameObject* go = nullptr;
    if (j.contains("template")) {
        if (!j["template"].is_string()) {
            error = where(doc, provisional) + ": field \"template\": expected a template name";
            return nullptr;
        }
        std::string terr;
        GameObject* proto = world_.getTemplate(j["template"].get<std::string>(), terr);
        if (proto == nullptr) {
            error = where(doc, provisional) + ": field \"template\": " + terr;
            return nullptr;
        }
        go = detail::WorldInternals::cloneTree(world_, *proto, doc.prototypes);
        // Without a "name" the clone keeps the name it has, which is why pathOf asks the object
        // and not the JSON.
        if (!name.empty()) go->setName(name);
    } else {
        go = &detail::WorldInternals::newDetachedObject(world_, name.empty() ? "GameObject" : name);
        go->isPrototype_ = doc.prototypes;
    }
    // Done before any later step can fail: discarding starts from doc.roots, so the object must
    // already be reachable from there.
    if (parent != nullptr)
        go->transform().setParent(parent, false);
    else
        doc.roots.push_back(go);
    return go;
}

// Call this once per object, as each call counts the name up. The first "Zone" below "/Floor"
// becomes "/Floor/Zone" and the second "/Floor/Zone#2".
std::string SceneLoader::pathOf(Doc& doc, const GameObject& go, const Transform* parent,
                                const std::string& parentPath) const {
    // The path as references name it: ordinal among same-named siblings.
    auto [names, first] = doc.siblingNames.try_emplace(parent);
    // A parent met for the first time may hold children already (those of its template).
    if (first && parent != nullptr) {
        // The object is attached by now, so it is left out here and counted below; otherwise it
        // would be counted twice. With one "Leg" from the template, a "Leg" added by the file gets
        // ordinal 2.
        for (Transform* s : parent->children())
            if (&s->gameObject() != &go) ++names->second[s->gameObject().name()];
    }
    const int ordinal = ++names->second[go.name()];
    return parentPath + "/" + go.name() + (ordinal > 1 ? "#" + std::to_string(ordinal) : "");
}

// Starts from the object's present values, so a key missing from the file keeps what the template
// gave. Everything is read into locals first and written only when all of it has parsed.
bool SceneLoader::readObjectFields(const Doc& doc, const Json& j, GameObject& object, const std::string& path,
                                   std::string& error) const {
    GameObject* go = &object;
    NoRefResolver noRefs;
    // An absent key counts as success and leaves `out` as it was.
    auto readValue = [&](const char* key, auto& out) {
        if (!j.contains(key)) return true;
        std::string err;
        if (!Codec<std::remove_cvref_t<decltype(out)>>::fromJson(out, j[key], noRefs, err)) {
            error = where(doc, path) + ": field \"" + key + "\": " + err;
            return false;
        }
        return true;
    };
    std::string tag = go->tag();
    bool active = go->activeSelf();
    int layer = go->layer();
    glm::vec3 position = go->transform().localPosition();
    glm::quat rotation = go->transform().localRotation();
    glm::vec3 scale = go->transform().localScale();
    // A single number stands for all three axes: 2 gives (2, 2, 2). Anything else goes through the
    // vector codec.
    if (j.contains("scale") && j["scale"].is_number()) {
        float uniform = 1.0f;
        if (!detail::jsonFloat(j["scale"], uniform)) {
            error = where(doc, path) + ": field \"scale\": number " + j["scale"].dump() + " is out of range";
            return false;
        }
        scale = glm::vec3(uniform);
    } else if (!readValue("scale", scale)) {
        return false;
    }
    if (!readValue("tag", tag) || !readValue("active", active) || !readValue("layer", layer) ||
        !readValue("position", position) || !readValue("rotation", rotation))
        return false;
    go->setTag(tag);
    go->activeSelf_ = active;
    go->setLayer(layer);
    go->transform().setLocalPosition(position);
    go->transform().setLocalRotation(rotation);
    go->transform().setLocalScale(scale);

    return true;
}

// Adds or finds the component for each entry and queues its fields. Only "enabled" takes effect
// here.
bool SceneLoader::addComponents(Doc& doc, const Json& j, GameObject& object, const std::string& path,
                                std::string& error) {
    if (!j.contains("components")) return true;
    GameObject* go = &object;
    const Json& comps = j["components"];
    if (!comps.is_array()) {
        error = where(doc, path) + ": field \"components\": expected an array";
        return false;
    }
    for (std::size_t i = 0; i < comps.size(); ++i) {
        const Json& cj = comps[i];
        if (!cj.is_object() || !cj.contains("type") || !cj["type"].is_string()) {
            error = where(doc, path) + ": components[" + std::to_string(i) + "]: expected an object with a \"type\"";
            return false;
        }
        const std::string typeName = cj["type"].get<std::string>();
        const TypeInfo* info = byName::findType(typeName);
        // A known type without a `create` function cannot be made from a file and is reported like
        // an unknown one.
        if (info == nullptr || !info->create) {
            error = where(doc, path) + ": components[" + std::to_string(i) + "]: unknown component type \"" + typeName +
                    "\"";
            return false;
        }
        // On a template instance, a component the template already has is overridden, not added.
        Component* c = j.contains("template") ? byName::component(*go, *info) : nullptr;
        // In a plain object each entry calls addComponent, even for a repeated type. On a template
        // instance the lookup above also finds a component added by an earlier entry, so a
        // repeated type overrides that one.
        if (c == nullptr) c = go->addComponent(typeName);
        if (cj.contains("enabled")) {
            if (!cj["enabled"].is_boolean()) {
                error = where(doc, path) + ": " + typeName + ": field \"enabled\": expected a boolean";
                return false;
            }
            c->enabled_ = cj["enabled"].get<bool>();
        }
        // "enabled" is already handled, and addFields would look it up as a field, so it is
        // dropped from a copy.
        Json fields = cj;
        fields.erase("enabled");
        if (!addFields(doc, *c, fields, path, error)) return false;
    }
    return true;
}

// Recurses through build in file order, which fixes the ordinals of same-named children. The first
// failure ends the whole load.
bool SceneLoader::buildChildren(Doc& doc, const Json& j, GameObject& go, const std::string& path, std::string& error) {
    if (!j.contains("children")) return true;
    const Json& children = j["children"];
    if (!children.is_array()) {
        error = where(doc, path) + ": field \"children\": expected an array";
        return false;
    }
    for (const Json& cj : children) {
        if (build(doc, cj, &go.transform(), path, error) == nullptr) return false;
    }
    return true;
}

// Overrides parts of the subtree by relative path. For example, {"Arm/Hand": {"active": false,
// "Rigidbody": {"mass": 2}}} switches that child off at once and queues the mass; an empty path
// means the object itself. Components are looked up and never added, so a missing one is an error.
bool SceneLoader::applySet(Doc& doc, const Json& j, GameObject& object, const std::string& path, std::string& error) {
    if (!j.contains("set")) return true;
    GameObject* go = &object;
    const Json& set = j["set"];
    if (!set.is_object()) {
        error = where(doc, path) + ": field \"set\": expected an object of child paths";
        return false;
    }
    for (auto it = set.begin(); it != set.end(); ++it) {
        Transform* target = it.key().empty() ? &go->transform() : go->transform().find(it.key());
        const std::string targetPath = it.key().empty() ? path : path + "/" + it.key();
        if (target == nullptr) {
            error = where(doc, targetPath) + ": no such object to set";
            return false;
        }
        if (!it.value().is_object()) {
            error = where(doc, targetPath) + ": expected an object of component types";
            return false;
        }
        for (auto ct = it.value().begin(); ct != it.value().end(); ++ct) {
            if (ct.key() == "active") {
                if (!ct.value().is_boolean()) {
                    error = where(doc, targetPath) + ": field \"active\": expected a boolean";
                    return false;
                }
                target->gameObject().activeSelf_ = ct.value().get<bool>();
                continue;
            }
            const TypeInfo* type = byName::findType(ct.key());
            Component* c = type != nullptr ? byName::component(target->gameObject(), *type) : nullptr;
            if (c == nullptr) {
                error = where(doc, targetPath) + ": no component \"" + ct.key() + "\" to set";
                return false;
            }
            if (!ct.value().is_object()) {
                error = where(doc, targetPath) + ": " + ct.key() + ": expected an object of fields";
                return false;
            }
            if (!addFields(doc, *c, ct.value(), targetPath, error)) return false;
        }
    }
    return true;
}

// Runs after the whole tree is built, since the resolver searches it by path. Values are set in
// queue order and the last one stays: a mass of 1 from "components" followed by 2 from "set" ends
// as 2. An outer object's "set" also comes after everything its children queued.
bool SceneLoader::applyAssignments(Doc& doc, std::string& error) {
    DocResolver resolver(world_, doc.roots);
    for (Assignment& a : doc.assignments) {
        std::string err;
        if (!a.field->set(*a.component, a.value, resolver, err)) {
            error = where(doc, a.objectPath) + ": " + a.component->typeInfo()->name + ": field \"" + a.field->name +
                    "\": " + err;
            return false;
        }
    }
    return true;
}

// `out` is written only on success. The checks before the build loop return plainly because no
// object exists yet; from the loop on, failures go through `fail`.
bool SceneLoader::loadScene(const std::filesystem::path& file, Result& out, std::string& error) {
    Doc doc{"scene", file, false, {}, {}};
    Json j;
    std::string err;
    if (!readJsonFile(file, j, err)) {
        error = "scene: [" + file.string() + "] " + err;
        return false;
    }
    auto fail = [&] {
        for (GameObject* r : doc.roots) detail::WorldInternals::discardDetached(world_, *r);
        return false;
    };
    if (!j.is_object() || !j.contains("name") || !j["name"].is_string() || !j.contains("objects") ||
        !j["objects"].is_array()) {
        error = "scene: [" + file.string() + "] expected {\"name\": text, \"objects\": [...]}";
        return false;
    }
    for (auto it = j.begin(); it != j.end(); ++it) {
        if (it.key() != "name" && it.key() != "objects") {
            error = "scene: [" + file.string() + "] unknown key \"" + it.key() + "\"";
            return false;
        }
    }
    // A null parent and an empty parent path make each object a root, with a path such as
    // "/Floor".
    for (const Json& oj : j["objects"]) {
        if (build(doc, oj, nullptr, "", error) == nullptr) return fail();
    }
    if (!applyAssignments(doc, error)) return fail();
    out.name = j["name"].get<std::string>();
    out.roots = doc.roots;
    return true;
}

// The file holds one object description, not the name and object list of a scene. The Doc is
// marked as prototypes, which createObject passes on to each object it makes.
GameObject* SceneLoader::loadTemplate(const std::string& name, std::string& error) {
    const std::filesystem::path file = world_.contentDir() / "templates" / (name + ".json");
    if (templatesInProgress().count(name) != 0) {
        error = "template: [" + file.string() + "] contains itself";
        return nullptr;
    }
    Doc doc{"template", file, true, {}, {}};
    Json j;
    std::string err;
    if (!readJsonFile(file, j, err)) {
        error = "template: [" + file.string() + "] " + err;
        return nullptr;
    }
    // Entered only after the file has parsed, so the early returns above leave no name behind. It
    // stays through applyAssignments, because an "@name" reference there asks for templates too,
    // and is taken out before the outcome is looked at.
    templatesInProgress().insert(name);
    GameObject* root = build(doc, j, nullptr, "", error);
    const bool ok = root != nullptr && applyAssignments(doc, error);
    templatesInProgress().erase(name);
    if (!ok) {
        for (GameObject* r : doc.roots) detail::WorldInternals::discardDetached(world_, *r);
        return nullptr;
    }
    return root;
}

} // namespace bw::platform
