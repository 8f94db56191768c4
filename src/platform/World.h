#pragma once

#include "platform/GameObject.h"
#include "platform/Random.h"
#include "platform/Time.h"

#include <glm/glm.hpp>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>
#include <vector>

namespace bw::platform {

class AdService;
class AnalyticsSink;
class DeviceClock;
class Haptics;
class PrefsStore;
class World;

namespace detail {
class RoutineScheduler;
struct WorldInternals;
} // namespace detail

/// The outside services a world talks to; owned by the program, absent ones are null.
struct Services {
    PrefsStore* prefs = nullptr;
    AdService* ads = nullptr;
    AnalyticsSink* analytics = nullptr;
    Haptics* haptics = nullptr;
    DeviceClock* clock = nullptr;
};

/// Player input as the engine hands it to the game: the joystick axes in [-1, 1] (keys, gamepad,
/// on-screen stick or the control channel), and whether the pointer is over screen UI.
struct Input {
    glm::vec2 joystick{0.0f};
    bool joystickHeld = false;
    bool pointerOverUi = false;
};

/// An engine-side per-world service driven by the frame (physics, navigation). Created on first use.
class WorldSystem {
public:
    explicit WorldSystem(World& world) : world_(world) {}
    virtual ~WorldSystem() = default;
    /// One fixed step, after the fixed updates and fixed-step routines.
    virtual void fixedStep(float /*dt*/) {}
    /// Once per frame, after the update pass and the routines and delayed calls.
    virtual void frameUpdate(float /*dt*/) {}
    /// After a scene's objects have been created and awoken, before any of them starts.
    virtual void sceneLoaded() {}
    /// Lower runs first.
    virtual int order() const { return 0; }

protected:
    World& world_;
};

struct WorldConfig {
    std::filesystem::path contentDir; // holds build.json, scenes/ and templates/
    std::uint64_t seed = 1;
};

/// One running game: the scene, the persistent objects, templates, time, routines and delayed calls.
/// Single-threaded. Every frame runs: fixed steps (fixedUpdate, fixed-step routines, systems' physics),
/// update, routines and delayed calls, late update, rendering, end-of-frame routines, destruction,
/// then a pending scene load.
class World {
public:
    explicit World(WorldConfig config = {});
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // ---- objects ----
    /// A new active object in the scene (under `parent` when given).
    GameObject& createObject(std::string name, Transform* parent = nullptr);
    /// A copy of `original` (a template or a live object) with every reference inside the copied tree
    /// remapped to the copy. Its components awake at once; they start before the next update.
    GameObject* instantiate(const GameObject& original, Transform* parent = nullptr);
    GameObject* instantiate(const GameObject& original, glm::vec3 position, glm::quat rotation,
                            Transform* parent = nullptr);
    /// Destroys the object and its subtree: handles read as gone at once, onDisable and onDestroy run,
    /// memory is freed at the end of the frame. With a delay, all that happens `delaySeconds` later.
    void destroy(GameObject& object, float delaySeconds = 0.0f);
    void destroy(Component& component);
    /// Keeps a root object (and its subtree) across scene loads.
    void dontDestroyOnLoad(GameObject& object);

    // ---- lookups (active objects only, scene and persistent) ----
    // Walks the world's own list without copying it: nothing here creates or destroys objects.
    // Both read the world's component index (components by exact type, in the order of a walk over the
    // objects in creation order and each object's components in order), so a look-up costs the number
    // of components of the wanted type, not of the scene.
    template <class T> T* findObjectOfType() const {
        const Component* first = nullptr;
        for (const std::vector<Component*>* list : listsOf<T>()) {
            for (Component* c : *list) {
                if (c->destroyed_ || !c->owner_->activeInHierarchy()) continue;
                if (first == nullptr || inIndexOrder(c, first)) first = c;
                break;
            }
        }
        return first != nullptr ? dynamic_cast<T*>(const_cast<Component*>(first)) : nullptr;
    }
    template <class T> std::vector<T*> findObjectsOfType() const {
        const auto& lists = listsOf<T>();
        std::vector<Component*> found;
        for (const std::vector<Component*>* list : lists) {
            for (Component* c : *list)
                if (!c->destroyed_ && c->owner_->activeInHierarchy()) found.push_back(c);
        }
        if (lists.size() > 1) std::sort(found.begin(), found.end(), inIndexOrder);
        std::vector<T*> out;
        out.reserve(found.size());
        for (Component* c : found) out.push_back(dynamic_cast<T*>(c));
        return out;
    }
    GameObject* findWithTag(std::string_view tag) const;
    std::vector<GameObject*> findGameObjectsWithTag(std::string_view tag) const;
    /// By path "/Root/Child" (see GameObject::path), active or not; persistent objects included.
    GameObject* findByPath(std::string_view path) const;
    std::vector<GameObject*> rootObjects() const;
    /// Every live adopted object, in creation order. Do not create or destroy while walking it.
    std::vector<GameObject*> liveObjects() const;
    /// The same into `out` (cleared first), for a caller that keeps its vector from frame to frame.
    void liveObjects(std::vector<GameObject*>& out) const;

    // ---- scenes and templates ----
    int sceneCount();
    int activeSceneBuildIndex() const { return sceneBuildIndex_; }
    const std::string& activeSceneName() const { return sceneName_; }
    /// The scene file of a build index, from build.json; empty when out of range.
    std::filesystem::path scenePath(int buildIndex);
    /// Loads at the end of the frame: every non-persistent object is destroyed, the new scene's objects
    /// are created and awoken, then started before the next update.
    void loadScene(int buildIndex);
    /// Loads a scene file at once (start-up, tests), in place of any load asked for with loadScene and not
    /// yet done. On error nothing changes and `error` names the file, the object path and the field.
    bool loadSceneNow(int buildIndex, std::string& error);
    bool loadSceneFileNow(const std::filesystem::path& file, int buildIndex, std::string& error);
    /// Runs, outside any frame, the starts that are due (start-up: the boot scene's objects start before a
    /// scene is loaded in place of the one they ask for). Careful: a start may ask for a scene load.
    void startPendingNow() { runPendingStarts(); }
    /// The error of the last failed load, empty after a successful one.
    const std::string& lastLoadError() const { return lastLoadError_; }
    std::uint64_t sceneLoadCount() const { return sceneLoads_; }
    /// A template by name (file templates/<name>.json), loaded once; null with `error` on failure.
    GameObject* getTemplate(std::string_view name, std::string& error);
    const std::filesystem::path& contentDir() const { return config_.contentDir; }

    // ---- the frame ----
    /// Runs one frame of `unscaledSeconds` (capped at 1/3 s). Times add up in double precision, so sixty
    /// frames of 1.0 / 60 are one second.
    void step(double unscaledSeconds);
    /// Called at the drawing point of each frame, after late update.
    std::function<void()> onRender;

    Time& time() { return time_; }
    const Time& time() const { return time_; }
    Random& random() { return random_; }
    Services& services() { return services_; }
    Input& input() { return input_; }
    detail::RoutineScheduler& scheduler() { return *scheduler_; }

    // ---- application events ----
    void sendApplicationPause(bool paused);
    void sendApplicationFocus(bool focused);
    void sendApplicationQuit();
    /// Set by game code or the runner to end the program after this frame.
    bool quitRequested = false;

    // ---- delayed named calls ----
    void invoke(Component& target, std::string_view name, float delaySeconds, float repeatSeconds);
    void cancelInvoke(const Component& target, std::string_view name); // empty name: all of target's
    bool isInvoking(const Component& target, std::string_view name) const;

    /// The per-world system of type S, created on first use.
    template <class S> S& system() {
        auto it = systems_.find(std::type_index(typeid(S)));
        if (it != systems_.end()) return static_cast<S&>(*it->second);
        auto s = std::make_unique<S>(*this);
        S& ref = *s;
        addSystem(std::type_index(typeid(S)), std::move(s));
        return ref;
    }
    template <class S> S* findSystem() const {
        auto it = systems_.find(std::type_index(typeid(S)));
        return it == systems_.end() ? nullptr : static_cast<S*>(it->second.get());
    }

private:
    friend class GameObject;
    friend class Component;
    friend struct detail::WorldInternals; // the scene loader's and its tools' entry (detail/WorldInternals.h)

    // Engine internals, reached through detail::WorldInternals.
    GameObject& newDetachedObject(std::string name);
    GameObject* cloneTree(const GameObject& original, bool asPrototype, RemapTable* remapOut = nullptr);
    void adopt(GameObject& root);
    void discardDetached(GameObject& root);
    void activateComponent(Component& c);
    void deactivateComponent(Component& c);

    struct PendingInvoke {
        std::uint64_t id;
        Handle<Component> target;
        std::string name;
        double at;
        double repeat;
        std::uint64_t frame;
    };
    struct DelayedDestroy {
        Handle<GameObject> object;
        double at;
    };

    void addSystem(std::type_index type, std::unique_ptr<WorldSystem> system);
    void runPendingStarts();
    void runList(int list);
    void runInvokes();
    void runDelayedDestroys();
    void flushDestroyed();
    void unloadScene();
    void commitScene(std::vector<GameObject*> roots, std::string name, int buildIndex);
    void registerHooks(Component& c);
    void unregisterHooks(Component& c);
    void destroyNow(GameObject& object);
    void collectSubtree(GameObject& root, std::vector<GameObject*>& out);
    bool readBuildList(std::string& error);
    template <class F> void forEachLiveComponent(F&& f);

    // The component index: every component of an object the world owns, by exact type.
    struct TypeEntry {
        std::vector<Component*> components; // sorted by inIndexOrder
        bool undecided = false;             // a look-up skipped this type while it was empty (its conversion unknown)
    };
    static bool inIndexOrder(const Component* a, const Component* b) {
        return a->owner_->serial_ != b->owner_->serial_ ? a->owner_->serial_ < b->owner_->serial_
                                                        : a->serial_ < b->serial_;
    }
    void indexComponent(Component& c);
    void unindexDestroyed();
    /// The index lists whose type converts to T; rebuilt when the index gains a type.
    template <class T> const std::vector<const std::vector<Component*>*>& listsOf() const {
        struct Cache {
            std::uint64_t world = 0, generation = 0;
            std::vector<const std::vector<Component*>*> lists;
        };
        thread_local Cache cache;
        if (cache.world != worldId_ || cache.generation != indexGeneration_) {
            cache.world = worldId_;
            cache.generation = indexGeneration_;
            cache.lists.clear();
            auto& castable = detail::castableTable<T>();
            for (auto& [type, entry] : byType_) {
                auto it = castable.find(type);
                if (it == castable.end()) {
                    if (entry.components.empty()) {
                        entry.undecided = true;
                        continue;
                    }
                    it = castable.emplace(type, dynamic_cast<T*>(entry.components.front()) != nullptr).first;
                }
                if (it->second) cache.lists.push_back(&entry.components);
            }
        }
        return cache.lists;
    }

    WorldConfig config_;
    Time time_;
    Random random_;
    Services services_;
    Input input_;
    std::unique_ptr<detail::RoutineScheduler> scheduler_; // held apart so that this header stays free of it

    std::vector<std::unique_ptr<GameObject>> objects_; // every object the world owns, flat
    mutable std::unordered_map<const std::type_info*, TypeEntry> byType_;
    std::uint64_t indexGeneration_ = 1;
    std::uint64_t nextSerial_ = 1;
    std::uint64_t worldId_;              // tells the look-up caches of two worlds apart
    std::vector<GameObject*> graveyard_; // destroyed, freed at the end of the frame
    std::vector<Component*> destroyedComponents_;
    std::unordered_map<std::string, GameObject*> templates_;
    std::vector<Component*> lists_[3]; // update, lateUpdate, fixedUpdate
    std::size_t holes_[3] = {0, 0, 0};
    std::vector<Handle<Component>> pendingStarts_;
    std::vector<PendingInvoke> invokes_;
    std::uint64_t nextInvokeId_ = 1;
    std::vector<DelayedDestroy> delayedDestroys_;
    std::unordered_map<std::type_index, std::unique_ptr<WorldSystem>> systems_;
    std::vector<WorldSystem*> systemOrder_;

    std::vector<std::string> buildList_;
    bool buildListRead_ = false;
    int sceneBuildIndex_ = -1;
    std::string sceneName_;
    int pendingLoad_ = -1;
    std::string lastLoadError_;
    std::uint64_t sceneLoads_ = 0;
};

} // namespace bw::platform
