/*
 * Owns the objects, components and systems of a running world and drives them frame by frame. New
 * trees are built detached, then adopted, which makes them visible to look-ups and lets their
 * components activate. Destruction runs the hooks and cuts handles at once, but memory is released
 * later in flushDestroyed, so raw pointers held by a running pass stay valid. step() fixes the
 * order of starts, fixed steps, updates, timers, systems, late updates, rendering and cleanup, and
 * a requested scene change comes last. Hooks may change the world while it is being walked, so the
 * walks use handles, snapshots or indexes.
 */
#include "platform/World.h"

#include "platform/Assert.h"
#include "platform/Log.h"
#include "platform/Reflection.h"
#include "platform/SceneLoader.h"
#include "platform/WorldRefResolver.h"
#include "platform/detail/JsonText.h"
#include "platform/detail/ObjectPath.h"
#include "platform/detail/RoutineScheduler.h"
#include "platform/detail/WorldInternals.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>

namespace bw::platform {

namespace {
std::uint64_t nextWorldId = 1;
}

World::World(WorldConfig config)
    : config_(std::move(config)), random_(config_.seed), scheduler_(std::make_unique<detail::RoutineScheduler>()),
      worldId_(nextWorldId++) {}

// No hook runs at teardown: the program sends quit before it destroys the world.
World::~World() {
    // Raw pointers go before what they point to, and the systems go while the objects still exist.
    systemOrder_.clear();
    systems_.clear();
    byType_.clear();
    objects_.clear();
}

// ---------------------------------------------------------------- objects

GameObject& World::newDetachedObject(std::string name) {
    objects_.push_back(std::make_unique<GameObject>(*this, std::move(name)));
    // Serials only grow and objects are appended, so objects_ stays sorted by serial;
    // flushDestroyed relies on that for its binary search.
    objects_.back()->serial_ = nextSerial_++;
    return *objects_.back();
}

GameObject& World::createObject(std::string name, Transform* parent) {
    GameObject& go = newDetachedObject(std::move(name));
    // The parent is linked before adoption, so the active state is worked out under the right
    // parent. The local pose is kept, not the world pose.
    if (parent != nullptr) go.transform().setParent(parent, false);
    adopt(go);
    return go;
}

void World::collectSubtree(GameObject& root, std::vector<GameObject*>& out) {
    out.push_back(&root);
    for (Transform* c : root.transform().children()) collectSubtree(c->gameObject(), out);
}

void World::adopt(GameObject& root) {
    std::vector<GameObject*> tree;
    collectSubtree(root, tree);
    // The whole tree is flagged before the refresh, so look-ups made from then on can see every
    // member.
    for (GameObject* go : tree) go->adopted_ = true;
    root.refreshActiveInHierarchy();
}

void World::discardDetached(GameObject& root) {
    std::vector<GameObject*> tree;
    collectSubtree(root, tree);
    for (GameObject* go : tree) {
        // Unlike destroyNow, this runs no hooks: the tree is marked, its handles are cut and its
        // memory waits in the graveyard for the next flush.
        go->destroyed_ = true;
        go->invalidateHandles();
        go->transform().invalidateHandles();
        for (auto& c : go->components_) {
            c->destroyed_ = true;
            c->invalidateHandles();
        }
    }
    root.transform().setParent(nullptr, false);
    for (GameObject* go : tree) graveyard_.push_back(go);
}

GameObject* World::cloneTree(const GameObject& original, bool asPrototype, RemapTable* remapOut) {
    // Copies in two passes. The first creates objects, transforms and empty components and records
    // each original with its copy in the remap table; the second copies the fields, translating
    // references through that table. The result is still detached and no hook has run, so the
    // caller must adopt it to bring it to life.
    RemapTable remap;
    std::vector<std::pair<const GameObject*, GameObject*>> pairs;
    // Objects first, so that every reference inside the tree has its copy when fields are copied.
    std::function<GameObject*(const GameObject&, Transform*)> copyObject = [&](const GameObject& src,
                                                                               Transform* parent) {
        GameObject& dst = newDetachedObject(src.name());
        dst.tag_ = src.tag_;
        dst.layer_ = src.layer_;
        dst.activeSelf_ = src.activeSelf_;
        dst.isPrototype_ = asPrototype;
        Transform& t = dst.transform();
        if (parent != nullptr) t.setParent(parent, false);
        t.setLocalPosition(src.transform().localPosition());
        t.setLocalRotation(src.transform().localRotation());
        t.setLocalScale(src.transform().localScale());
        remap[&src] = &dst;
        remap[&src.transform()] = &t;
        for (const auto& c : src.components_) {
            if (c->destroyed_) continue;
            const TypeInfo* info = c->typeInfo_;
            BW_ASSERT(info != nullptr && info->create); // only registered component types can be copied
            std::unique_ptr<Component> copy = info->create();
            copy->typeInfo_ = info;
            copy->owner_ = &dst;
            copy->hookMask_ = info->hookMask;
            copy->enabled_ = c->enabled_;
            remap[c.get()] = copy.get();
            // The reference is taken before the move, which leaves the unique_ptr empty.
            Component& added = *copy;
            dst.components_.push_back(std::move(copy));
            indexComponent(added);
        }
        pairs.emplace_back(&src, &dst);
        for (Transform* child : src.transform().children()) {
            if (!child->gameObject().destroyed_) copyObject(child->gameObject(), &t);
        }
        return &dst;
    };
    GameObject* root = copyObject(original, nullptr);
    for (auto& [src, dst] : pairs) {
        // j counts copies, which exist only for components that were not destroyed. With three
        // source components and the second destroyed, i = 0 and 2 pair with j = 0 and 1.
        for (std::size_t i = 0, j = 0; i < src->components_.size(); ++i) {
            const Component& sc = *src->components_[i];
            if (sc.destroyed_) continue;
            Component& dc = *dst->components_[j++];
            // Each type lists its own fields, so the base chain is walked to copy the inherited
            // ones too.
            for (const TypeInfo* t = sc.typeInfo_; t != nullptr; t = t->base()) {
                for (const FieldInfo& f : t->fields) f.copy(dc, sc, remap);
            }
        }
    }
    if (remapOut != nullptr) *remapOut = std::move(remap);
    return root;
}

GameObject* World::instantiate(const GameObject& original, Transform* parent) {
    GameObject* root = cloneTree(original, false);
    if (parent != nullptr) root->transform().setParent(parent, false);
    adopt(*root);
    return root;
}

GameObject* World::instantiate(const GameObject& original, glm::vec3 position, glm::quat rotation, Transform* parent) {
    GameObject* root = cloneTree(original, false);
    if (parent != nullptr) root->transform().setParent(parent, false);
    // The pose is set after the parent is linked, because it is a world pose, and before adoption,
    // so the object joins the world already in place.
    root->transform().setPositionAndRotation(position, rotation);
    adopt(*root);
    return root;
}

void World::destroy(GameObject& object, float delaySeconds) {
    if (!object.alive()) return;
    if (delaySeconds > 0.0f) {
        // The delay runs on scaled time, so it stands still while the time scale is 0. A handle is
        // kept because the object may be destroyed sooner by other means. Zero and negative delays
        // destroy at once.
        delayedDestroys_.push_back({Handle<GameObject>(&object), time_.time() + delaySeconds});
        return;
    }
    destroyNow(object);
}

void World::destroyNow(GameObject& object) {
    std::vector<GameObject*> tree;
    collectSubtree(object, tree);
    // The whole tree is flagged before any hook runs, so a tag search made from onDisable or
    // onDestroy no longer finds its members. Handles are cut after the last hook.
    for (GameObject* go : tree) go->destroyed_ = true;
    // onDisable for everything that runs, then onDestroy for everything that woke.
    for (GameObject* go : tree) {
        for (auto& c : go->components_) deactivateComponent(*c);
    }
    for (GameObject* go : tree) {
        for (auto& c : go->components_) {
            // A component destroyed on its own earlier, or by a hook in this loop, is skipped so
            // that onDestroy runs once.
            if (c->destroyed_) continue;
            c->destroyed_ = true;
            if (c->awoken_) c->onDestroy();
        }
    }
    for (GameObject* go : tree) {
        go->activeInHierarchy_ = false;
        go->invalidateHandles();
        go->transform().invalidateHandles();
        for (auto& c : go->components_) c->invalidateHandles();
    }
    // Unlinking the root keeps a surviving parent from holding a pointer to an object that the
    // flush will free. Links inside the tree can stay, as its members go together.
    object.transform().setParent(nullptr, false);
    for (GameObject* go : tree) graveyard_.push_back(go);
}

void World::destroy(Component& component) {
    if (component.destroyed_ || !component.alive()) return;
    deactivateComponent(component);
    component.destroyed_ = true;
    if (component.awoken_) component.onDestroy();
    component.invalidateHandles();
    // The owner keeps the component in its list until flushDestroyed, so code walking that list
    // now is not disturbed.
    destroyedComponents_.push_back(&component);
}

void World::dontDestroyOnLoad(GameObject& object) {
    // unloadScene tests the flag on roots alone, so it is set on the root and the whole tree
    // survives the load.
    Transform* root = object.transform().root();
    root->gameObject().persistent_ = true;
}

void World::indexComponent(Component& c) {
    c.serial_ = nextSerial_++;
    auto [it, added] = byType_.try_emplace(&typeid(c));
    TypeEntry& entry = it->second;
    // A type seen for the first time, or one whose list is empty and still undecided, can change
    // what a look-up should read; the new generation tells look-ups to choose again.
    if (added || (entry.components.empty() && entry.undecided)) {
        entry.undecided = false;
        ++indexGeneration_; // the look-ups decide again which types they read
    }
    std::vector<Component*>& list = entry.components;
    // The list must stay sorted, since unindexDestroyed searches it by halves. A component that
    // sorts after the last entry is appended; any other is inserted at its place.
    if (list.empty() || inIndexOrder(list.back(), &c))
        list.push_back(&c);
    else
        list.insert(std::upper_bound(list.begin(), list.end(), &c, inIndexOrder), &c);
}

// Every component marked destroyed leaves memory in this flush (alone, or with its object), so it
// leaves the index now; only the lists of the types concerned are touched. A list sorted in index order
// loses a few entries by binary search (the list of a common type, a
// renderer or a collider, holds most objects, and an item or a note destroyed most frames would otherwise
// walk it all); many at once, as a scene goes, in one sweep.
void World::unindexDestroyed() {
    // Groups the destroyed components by their type's entry, so each affected list is handled once
    // however many it loses.
    std::vector<std::pair<TypeEntry*, std::vector<const Component*>>> touched;
    auto touch = [&](const Component& c) {
        const auto it = byType_.find(&typeid(c));
        if (it == byType_.end()) return;
        auto at = std::find_if(touched.begin(), touched.end(), [&](const auto& t) { return t.first == &it->second; });
        if (at == touched.end()) at = touched.insert(touched.end(), {&it->second, {}});
        at->second.push_back(&c);
    };
    for (const Component* c : destroyedComponents_) touch(*c);
    for (const GameObject* go : graveyard_)
        for (const auto& c : go->components_) touch(*c);
    constexpr std::size_t searchedShare = 32; // fewer than one in this many gone: search each
    for (auto& [entry, gone] : touched) {
        auto& list = entry->components;
        // In a list of 1000, 31 destroyed give 992 and are searched one by one; 32 give 1024 and
        // the whole list is swept once.
        if (gone.size() * searchedShare < list.size()) {
            bool allFound = true;
            for (const Component* c : gone) {
                const auto at = std::lower_bound(list.begin(), list.end(), c, inIndexOrder);
                if (at != list.end() && *at == c)
                    list.erase(at);
                else
                    allFound = false;
            }
            // One not where its order puts it (never indexed, or listed twice): the sweep below makes sure
            // that nothing destroyed stays in the index.
            if (allFound) continue;
        }
        list.erase(std::remove_if(list.begin(), list.end(),
                                  [](const Component* c) { return c->destroyed_ || c->owner_->destroyed_; }),
                   list.end());
    }
}

void World::flushDestroyed() {
    // Must come first: the index is found through the components' dynamic type, which cannot be
    // read once they are freed.
    if (!destroyedComponents_.empty() || !graveyard_.empty()) unindexDestroyed();
    if (!destroyedComponents_.empty()) {
        std::vector<Component*> comps;
        // The pending list is emptied before anything is freed, so it holds no pointers to
        // components already gone.
        comps.swap(destroyedComponents_);
        for (Component* c : comps) {
            GameObject& owner = *c->owner_;
            if (owner.destroyed_) continue; // goes with its object
            auto& list = owner.components_;
            list.erase(std::remove_if(list.begin(), list.end(), [c](const auto& p) { return p.get() == c; }),
                       list.end());
        }
    }
    if (graveyard_.empty()) return;
    // Objects stand in creation order, so nothing before the oldest destroyed one needs a look (most frames
    // destroy a few new items in a long list).
    std::uint64_t oldest = graveyard_.front()->serial_;
    for (const GameObject* go : graveyard_) oldest = std::min(oldest, go->serial_);
    // These pointers dangle after the erase below, so they are dropped first; the destroyed_ flags
    // say which objects go.
    graveyard_.clear();
    // With serials 3, 5, 9 and 12 and 9 the oldest destroyed, the scan begins at 9 and leaves the
    // first two alone.
    const auto from = std::lower_bound(objects_.begin(), objects_.end(), oldest,
                                       [](const auto& p, std::uint64_t serial) { return p->serial_ < serial; });
    objects_.erase(std::remove_if(from, objects_.end(), [](const auto& p) { return p->destroyed_; }), objects_.end());
}

// ---------------------------------------------------------------- lifecycle

void World::activateComponent(Component& c) {
    // Brings a component up in stages, each guarded so that repeated calls are harmless: awake
    // runs once in its life, even when it is disabled; going live needs it enabled; start is
    // queued and runs later from runPendingStarts.
    if (c.destroyed_ || c.owner_->destroyed_ || !c.owner_->activeInHierarchy_) return;
    if (!c.awoken_) {
        c.awoken_ = true;
        c.awake();
        // awake may have destroyed the component or switched its object off, in which case it must
        // not go live.
        if (c.destroyed_ || !c.owner_->activeInHierarchy_) return;
    }
    if (!c.enabled_ || c.live_) return;
    // The flag and the hook lists are set before onEnable, so an onEnable that switches the
    // component off again leaves deactivateComponent a complete state to undo.
    c.live_ = true;
    registerHooks(c);
    if (!c.started_) pendingStarts_.push_back(Handle<Component>(&c));
    c.onEnable();
}

void World::deactivateComponent(Component& c) {
    if (!c.live_) return;
    // Cleared first, so a nested call returns at once and onDisable runs once per activation.
    // Routines and pending invokes end before onDisable; the empty name cancels all of them.
    c.live_ = false;
    unregisterHooks(c);
    scheduler_->stopAll(c);
    cancelInvoke(c, {});
    c.onDisable();
}

void World::registerHooks(Component& c) {
    // The lists are 0 for update, 1 for lateUpdate and 2 for fixedUpdate, matching the switch in
    // runList. A mask of 5 (binary 101) joins lists 0 and 2. The slot is remembered so that
    // leaving needs no search.
    for (int k = 0; k < 3; ++k) {
        if ((c.hookMask_ & (1u << k)) == 0) continue;
        c.listIndex_[k] = static_cast<std::int32_t>(lists_[k].size());
        lists_[k].push_back(&c);
    }
}

void World::unregisterHooks(Component& c) {
    for (int k = 0; k < 3; ++k) {
        if (c.listIndex_[k] < 0) continue;
        // Leaves a hole instead of erasing, because runList may be walking this list and the slots
        // stored in other components must stay right. runList closes the holes after its pass.
        lists_[k][static_cast<std::size_t>(c.listIndex_[k])] = nullptr;
        c.listIndex_[k] = -1;
        ++holes_[k];
    }
}

void World::runPendingStarts() {
    // Repeats until the queue is empty, since a start may activate components that queue their
    // own. Each batch is swapped out first, so those additions do not disturb the loop.
    while (!pendingStarts_.empty()) {
        std::vector<Handle<Component>> batch;
        batch.swap(pendingStarts_);
        for (const Handle<Component>& h : batch) {
            Component* c = h.get();
            // Handles cover components destroyed while waiting. One disabled before its start is
            // dropped here and queued again when it next goes live, because started_ is still
            // false; one queued twice starts once.
            if (c == nullptr || c->started_ || !c->live_) continue;
            c->started_ = true;
            c->start();
        }
    }
}

void World::runList(int k) {
    std::vector<Component*>& list = lists_[k];
    // Components added during the pass start their hooks next frame.
    const std::size_t n = list.size();
    // Goes by index, because a hook may add components and make the vector reallocate. Slots
    // emptied during the pass read as null and are skipped.
    for (std::size_t i = 0; i < n; ++i) {
        Component* c = list[i];
        if (c == nullptr || !c->started_) continue;
        switch (k) {
        case 0:
            c->update();
            break;
        case 1:
            c->lateUpdate();
            break;
        default:
            c->fixedUpdate();
            break;
        }
    }
    if (holes_[k] > 0) {
        // Closes the holes in order once no hook is running, rewriting each stored slot. With a
        // hole in slot 1, the component in slot 2 moves to slot 1 and its listIndex_ becomes 1.
        std::size_t w = 0;
        for (std::size_t i = 0; i < list.size(); ++i) {
            Component* c = list[i];
            if (c == nullptr) continue;
            c->listIndex_[k] = static_cast<std::int32_t>(w);
            list[w++] = c;
        }
        list.resize(w);
        holes_[k] = 0;
    }
}

template <class F> void World::forEachLiveComponent(F&& f) {
    // Gathers handles before calling anything, as a callback may create or destroy objects and so
    // change the lists walked here. A target destroyed by an earlier callback is skipped.
    std::vector<Handle<Component>> targets;
    for (const auto& go : objects_) {
        if (go->destroyed_ || !go->activeInHierarchy_) continue;
        for (const auto& c : go->components_) {
            if (c->live_) targets.emplace_back(c.get());
        }
    }
    for (const Handle<Component>& h : targets) {
        if (Component* c = h.get()) f(*c);
    }
}

void World::sendApplicationPause(bool paused) {
    forEachLiveComponent([paused](Component& c) { c.onApplicationPause(paused); });
}

void World::sendApplicationFocus(bool focused) {
    forEachLiveComponent([focused](Component& c) { c.onApplicationFocus(focused); });
}

void World::sendApplicationQuit() {
    forEachLiveComponent([](Component& c) { c.onApplicationQuit(); });
}

// ---------------------------------------------------------------- delayed calls

void World::invoke(Component& target, std::string_view name, float delaySeconds, float repeatSeconds) {
    if (!target.isActiveAndEnabled()) return;
    // Negative times count as 0. The current frame is stored so that runInvokes does not fire the
    // call in the frame that made it, even with no delay.
    invokes_.push_back(PendingInvoke{nextInvokeId_++, Handle<Component>(&target), std::string(name),
                                     time_.time() + std::max(0.0f, delaySeconds),
                                     static_cast<double>(std::max(0.0f, repeatSeconds)), time_.frameCount()});
}

void World::cancelInvoke(const Component& target, std::string_view name) {
    // An empty name matches every pending call of the target.
    std::erase_if(invokes_, [&](const PendingInvoke& p) {
        return p.target.get() == &target && (name.empty() || p.name == name);
    });
}

bool World::isInvoking(const Component& target, std::string_view name) const {
    return std::any_of(invokes_.begin(), invokes_.end(), [&](const PendingInvoke& p) {
        return p.target.get() == &target && (name.empty() || p.name == name);
    });
}

void World::runInvokes() {
    if (invokes_.empty()) return;
    constexpr double tolerance = 1e-7;
    const double now = time_.time();
    // Notes ids rather than iterators, because the calls below may add or cancel entries and move
    // the rest. Calls added meanwhile wait for a later frame.
    std::vector<std::uint64_t> due;
    for (const PendingInvoke& p : invokes_) {
        if (p.at <= now + tolerance && p.frame != time_.frameCount()) due.push_back(p.id);
    }
    for (std::uint64_t id : due) {
        auto it = std::find_if(invokes_.begin(), invokes_.end(), [id](const PendingInvoke& p) { return p.id == id; });
        if (it == invokes_.end()) continue; // cancelled by an earlier call
        Component* c = it->target.get();
        // Copied because the entry may be erased before the name is used.
        const std::string name = it->name;
        if (c == nullptr) {
            invokes_.erase(it);
            continue;
        }
        // The entry is updated before the call, so the called operation can cancel its own
        // repetition. The next time counts from the due time, not from now: due at 2.0 with a
        // period of 0.5 and run at 2.1, it is next due at 2.5.
        if (it->repeat > 0.0)
            it->at += it->repeat;
        else
            invokes_.erase(it);
        const OperationInfo* op = c->typeInfo_ != nullptr ? c->typeInfo_->operation(name) : nullptr;
        if (op == nullptr || op->arity != 0) {
            log().warn("invoke: {} has no operation \"{}\" without arguments; call dropped",
                       c->typeInfo_ != nullptr ? c->typeInfo_->name : "component", name);
            // Removes a repeating entry as well, so the warning does not return each period.
            cancelInvoke(*c, name);
            continue;
        }
        NoRefResolver refs;
        Json result;
        std::string error;
        op->call(*c, Json::array(), refs, result, error);
    }
}

void World::runDelayedDestroys() {
    if (delayedDestroys_.empty()) return;
    const double now = time_.time();
    std::vector<Handle<GameObject>> due;
    // Due objects are collected first and destroyed afterwards, as their hooks may schedule
    // further destroys and change this list. Entries whose object is already gone are dropped.
    std::erase_if(delayedDestroys_, [&](const DelayedDestroy& d) {
        if (!d.object.exists()) return true;
        if (d.at > now + 1e-7) return false;
        due.push_back(d.object);
        return true;
    });
    for (const Handle<GameObject>& h : due) {
        if (GameObject* go = h.get()) destroyNow(*go);
    }
}

// ---------------------------------------------------------------- lookups

std::vector<GameObject*> World::liveObjects() const {
    std::vector<GameObject*> out;
    liveObjects(out);
    return out;
}

void World::liveObjects(std::vector<GameObject*>& out) const {
    // Clearing keeps the capacity, so a caller that passes the same vector again avoids a new
    // allocation. Inactive objects are included; detached ones and prototypes are not.
    out.clear();
    out.reserve(objects_.size());
    for (const auto& go : objects_) {
        if (!go->destroyed_ && go->adopted_ && !go->isPrototype_) out.push_back(go.get());
    }
}

GameObject* World::findWithTag(std::string_view tag) const {
    // Searches in creation order, so the oldest active match wins. Inactive objects are not found,
    // and no match gives null.
    for (const auto& go : objects_) {
        if (!go->destroyed_ && go->activeInHierarchy_ && go->tag_ == tag) return go.get();
    }
    return nullptr;
}

std::vector<GameObject*> World::findGameObjectsWithTag(std::string_view tag) const {
    std::vector<GameObject*> out;
    for (const auto& go : objects_) {
        if (!go->destroyed_ && go->activeInHierarchy_ && go->tag_ == tag) out.push_back(go.get());
    }
    return out;
}

std::vector<GameObject*> World::rootObjects() const {
    std::vector<GameObject*> out;
    for (const auto& go : objects_) {
        if (!go->destroyed_ && go->adopted_ && !go->isPrototype_ && go->transform().parent() == nullptr)
            out.push_back(go.get());
    }
    return out;
}

GameObject* World::findByPath(std::string_view path) const {
    return detail::findByPath(rootObjects(), path);
}

// ---------------------------------------------------------------- systems

void World::addSystem(std::type_index type, std::unique_ptr<WorldSystem> system) {
    // The raw pointer is taken before ownership moves into the map. The stable sort runs systems
    // with equal order() in the sequence they were added.
    WorldSystem* raw = system.get();
    systems_.emplace(type, std::move(system));
    systemOrder_.push_back(raw);
    std::stable_sort(systemOrder_.begin(), systemOrder_.end(),
                     [](const WorldSystem* a, const WorldSystem* b) { return a->order() < b->order(); });
}

// ---------------------------------------------------------------- scenes

bool World::readBuildList(std::string& error) {
    if (buildListRead_) return true;
    const std::filesystem::path file = config_.contentDir / "build.json";
    std::ifstream in(file);
    if (!in) {
        error = "scene: [" + file.string() + "] cannot be read";
        return false;
    }
    Json j;
    std::string parseError;
    if (!detail::parseJson(in, j, parseError)) {
        error = "scene: [" + file.string() + "] " + parseError;
        return false;
    }
    try {
        if (!j.contains("scenes") || !j["scenes"].is_array()) {
            error = "scene: [" + file.string() + "] expected an object with a \"scenes\" array";
            return false;
        }
        for (const Json& s : j["scenes"]) {
            if (!s.is_string()) {
                error = "scene: [" + file.string() + "] \"scenes\" must hold file names";
                return false;
            }
            buildList_.push_back(s.get<std::string>());
        }
    } catch (const Json::exception& e) {
        error = "scene: [" + file.string() + "] " + e.what();
        return false;
    }
    buildListRead_ = true;
    return true;
}

int World::sceneCount() {
    std::string error;
    // A build list that cannot be read counts as no scenes, and the reason is not passed on.
    if (!readBuildList(error)) return 0;
    return static_cast<int>(buildList_.size());
}

std::filesystem::path World::scenePath(int buildIndex) {
    std::string error;
    // An unreadable list or an index out of range gives an empty path, which loadSceneNow turns
    // into an error.
    if (!readBuildList(error) || buildIndex < 0 || buildIndex >= static_cast<int>(buildList_.size())) return {};
    return config_.contentDir / buildList_[static_cast<std::size_t>(buildIndex)];
}

void World::loadScene(int buildIndex) {
    // Only notes the request; step() carries it out at the end of the frame, when no hook is
    // running on the old scene. A second request in the same frame replaces the first, and a
    // negative index means none.
    pendingLoad_ = buildIndex;
}

bool World::loadSceneNow(int buildIndex, std::string& error) {
    if (!readBuildList(error)) {
        lastLoadError_ = error;
        return false;
    }
    const std::filesystem::path file = scenePath(buildIndex);
    if (file.empty()) {
        error = "scene: build index " + std::to_string(buildIndex) + " is not in the build list (" +
                std::to_string(buildList_.size()) + " scenes)";
        lastLoadError_ = error;
        return false;
    }
    return loadSceneFileNow(file, buildIndex, error);
}

bool World::loadSceneFileNow(const std::filesystem::path& file, int buildIndex, std::string& error) {
    SceneLoader loader(*this);
    SceneLoader::Result staged;
    // The file is loaded in full before the old scene is touched, so a failed load returns without
    // reaching unloadScene.
    if (!loader.loadScene(file, staged, error)) {
        lastLoadError_ = error;
        return false;
    }
    lastLoadError_.clear();
    // Cleared before the hooks of the unload and commit run, so a load requested by one of them is
    // kept for step() to find.
    pendingLoad_ = -1;
    unloadScene();
    commitScene(std::move(staged.roots), std::move(staged.name), buildIndex);
    return true;
}

void World::unloadScene() {
    // rootObjects lists adopted objects, so the new scene must be committed after this or its
    // roots would be destroyed too.
    for (GameObject* root : rootObjects()) {
        if (!root->persistent_) destroyNow(*root);
    }
    delayedDestroys_.clear();
    flushDestroyed();
}

void World::commitScene(std::vector<GameObject*> roots, std::string name, int buildIndex) {
    sceneName_ = std::move(name);
    sceneBuildIndex_ = buildIndex;
    ++sceneLoads_;
    // The whole scene joins before any hook runs, so that a look-up from any awake (by tag, type or path)
    // sees every object of the file whatever its place in it. Then every active component wakes, in file
    // order; all of them start before the first update. An awake that activates, deactivates or destroys
    // an object not woken yet is honoured: the walk skips what is no longer active and what woke already.
    std::vector<GameObject*> tree;
    for (GameObject* root : roots) collectSubtree(*root, tree);
    // collectSubtree puts parents before their children, so the parent's active state is already
    // settled when a child reads it.
    for (GameObject* go : tree) {
        go->adopted_ = true;
        const Transform* parent = go->transform().parent();
        go->activeInHierarchy_ =
            go->activeSelf_ && !go->isPrototype_ && (parent == nullptr || parent->gameObject().activeInHierarchy_);
    }
    for (GameObject* go : tree) {
        // Walk by index over a snapshot size: an awake may add components.
        const std::size_t n = go->components_.size();
        // The second bound guards against a component list that has become shorter. The active
        // state is checked again for each component, since the previous awake may have changed it.
        for (std::size_t i = 0; i < n && i < go->components_.size(); ++i) {
            if (go->destroyed_ || !go->activeInHierarchy_) break;
            activateComponent(*go->components_[i]);
        }
    }
    // Systems hear of the scene after the awakes but before the starts, which wait for the next
    // runPendingStarts.
    for (WorldSystem* s : systemOrder_) s->sceneLoaded();
}

GameObject* World::getTemplate(std::string_view name, std::string& error) {
    // A template is loaded once and then shared by name. A failed load is not stored, so the next
    // call tries again.
    auto it = templates_.find(std::string(name));
    if (it != templates_.end()) return it->second;
    SceneLoader loader(*this);
    GameObject* root = loader.loadTemplate(std::string(name), error);
    if (root != nullptr) templates_[std::string(name)] = root;
    return root;
}

// ---------------------------------------------------------------- the frame

void World::step(double unscaledSeconds) {
    // Limits a long stall: 2 seconds count as a third of a second, which at time scale 1 and with
    // nothing carried over means 16 fixed steps. Negative input counts as 0.
    const double dt = std::clamp(unscaledSeconds, 0.0, static_cast<double>(Time::maxFrameSeconds));
    const double scaled = dt * time_.timeScale_;
    ++time_.frame_;
    time_.unscaledDeltaTime_ = static_cast<float>(dt);
    time_.unscaledTime_ += dt;
    time_.deltaTime_ = static_cast<float>(scaled);
    scheduler_->frameNow = time_.frame_;
    scheduler_->unscaledNow = time_.unscaledTime_;
    scheduler_->scaledNow = time_.time_;

    runPendingStarts();

    // Fixed steps from scaled time; none while the time scale is 0.
    time_.fixedAccumulator_ += scaled;
    constexpr double tolerance = 1e-7;
    while (time_.fixedAccumulator_ + tolerance >= Time::fixedStepSeconds) {
        time_.fixedAccumulator_ -= Time::fixedStepSeconds;
        ++time_.fixedSteps_;
        time_.fixedTime_ += Time::fixedStepSeconds;
        // While this is set, Time answers deltaTime() and time() from the fixed clock, so code
        // shared by update and fixedUpdate reads the right one.
        time_.inFixedStep_ = true;
        scheduler_->fixedStepNow = time_.fixedSteps_;
        runPendingStarts();
        runList(2);
        scheduler_->resumeFixed(time_.fixedSteps_);
        for (WorldSystem* s : systemOrder_) s->fixedStep(Time::fixedStepSeconds);
        time_.inFixedStep_ = false;
    }

    // Scaled time moves on after the fixed steps, so the first starts of the frame still see the
    // previous frame's time while update sees the new one.
    time_.time_ += scaled;
    scheduler_->scaledNow = time_.time_;
    runPendingStarts();
    runList(0);
    // Routines resume after update, then come timers, invokes and delayed destroys. Systems run
    // next and receive unscaled time, and lateUpdate follows, so it sees the results of them all.
    scheduler_->resumeFrame(time_.frame_);
    scheduler_->resumeTimers(time_.time_, time_.unscaledTime_, time_.frame_);
    runInvokes();
    runDelayedDestroys();
    for (WorldSystem* s : systemOrder_) s->frameUpdate(static_cast<float>(dt));
    runList(1);
    if (onRender) onRender();
    scheduler_->resumeEndOfFrame();
    // Memory goes after rendering and the end-of-frame routines, so nothing earlier in the frame
    // is left with a freed object.
    flushDestroyed();

    if (pendingLoad_ >= 0) {
        const int index = pendingLoad_;
        // Reset before loading, so a load that fails is logged once and not tried again each
        // frame.
        pendingLoad_ = -1;
        std::string error;
        if (!loadSceneNow(index, error)) log().error("{}", error);
    }
}

// These forward to the world's own private steps, so that code such as a loader can build, copy,
// adopt or discard trees without those steps joining the public interface.
GameObject& detail::WorldInternals::newDetachedObject(World& world, std::string name) {
    return world.newDetachedObject(std::move(name));
}
GameObject* detail::WorldInternals::cloneTree(World& world, const GameObject& original, bool asPrototype,
                                              RemapTable* remapOut) {
    return world.cloneTree(original, asPrototype, remapOut);
}
void detail::WorldInternals::adopt(World& world, GameObject& root) {
    world.adopt(root);
}
void detail::WorldInternals::discardDetached(World& world, GameObject& root) {
    world.discardDetached(root);
}
void detail::WorldInternals::activateComponent(World& world, Component& c) {
    world.activateComponent(c);
}
void detail::WorldInternals::deactivateComponent(World& world, Component& c) {
    world.deactivateComponent(c);
}

} // namespace bw::platform
