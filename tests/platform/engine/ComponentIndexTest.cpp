#include "support/SceneFixture.h"

#include "platform/Reflection.h"

#include <random>
#include <string>
#include <vector>

using namespace bw::platform;

namespace {

class IndexedBase : public Component {};
class IndexedLeft : public IndexedBase {};
class IndexedRight : public IndexedBase {};
class IndexedOther : public Component {};

// What the look-ups must return: a walk over the live objects in creation order, each object's
// components in order.
template <class T> std::vector<T*> walked(World& world) {
    std::vector<T*> out;
    for (GameObject* go : world.liveObjects()) {
        if (!go->activeInHierarchy()) continue;
        for (T* c : go->getComponents<T>()) out.push_back(c);
    }
    return out;
}

} // namespace

BW_REGISTER_COMPONENT(IndexedBase) {}
BW_REGISTER_COMPONENT(IndexedLeft) {
    r.base<IndexedBase>();
}
BW_REGISTER_COMPONENT(IndexedRight) {
    r.base<IndexedBase>();
}
BW_REGISTER_COMPONENT(IndexedOther) {}

class ComponentIndex : public bw::test::SceneFixture {};

// Objects created and destroyed, components added to old and new objects and removed, objects switched
// off and on, copies made, frames run in between: the look-ups by type (of a base and of a derived type)
// keep answering exactly what a walk over the scene would, in the same order.
TEST_F(ComponentIndex, LookUpsByTypeMatchAWalkOverTheScene) {
    std::mt19937 random(7);
    std::vector<Handle<GameObject>> objects;
    auto pick = [&]() -> GameObject* {
        std::vector<GameObject*> live;
        for (const Handle<GameObject>& h : objects)
            if (h.exists()) live.push_back(h.get());
        if (live.empty()) return nullptr;
        return live[std::uniform_int_distribution<std::size_t>(0, live.size() - 1)(random)];
    };
    auto addSome = [&](GameObject& go) {
        switch (random() % 4) {
        case 0:
            go.addComponent<IndexedBase>();
            break;
        case 1:
            go.addComponent<IndexedLeft>();
            break;
        case 2:
            go.addComponent<IndexedRight>();
            break;
        default:
            go.addComponent<IndexedOther>();
            break;
        }
    };
    for (int step = 0; step < 600; ++step) {
        SCOPED_TRACE(testing::Message() << "step " << step);
        GameObject* target = pick();
        switch (random() % 8) {
        case 0:
        case 1: {
            GameObject& go = world().createObject(std::string("O").append(std::to_string(step % 5)));
            if (target != nullptr && random() % 3 == 0) go.transform().setParent(&target->transform(), false);
            addSome(go);
            objects.emplace_back(&go);
            break;
        }
        case 2:
            if (target != nullptr) addSome(*target);
            break;
        case 3:
            if (target != nullptr && !target->components().empty())
                world().destroy(*target->components()[random() % target->components().size()]);
            break;
        case 4:
            if (target != nullptr) world().destroy(*target);
            break;
        case 5:
            if (target != nullptr) target->setActive(!target->activeSelf());
            break;
        case 6:
            if (target != nullptr) objects.emplace_back(world().instantiate(*target));
            break;
        default:
            stepFrames(1);
            break;
        }
        ASSERT_EQ(world().findObjectsOfType<IndexedBase>(), walked<IndexedBase>(world()));
        ASSERT_EQ(world().findObjectsOfType<IndexedLeft>(), walked<IndexedLeft>(world()));
        ASSERT_EQ(world().findObjectsOfType<IndexedOther>(), walked<IndexedOther>(world()));
        const std::vector<IndexedBase*> all = walked<IndexedBase>(world());
        ASSERT_EQ(world().findObjectOfType<IndexedBase>(), all.empty() ? nullptr : all.front());
        // Paths name each object by its ordinal among same-named siblings (or roots), both ways.
        for (GameObject* go : world().liveObjects()) ASSERT_EQ(world().findByPath(go->path()), go) << go->path();
    }
}

// A large scene losing one component or one object a frame (the usual case: an item or a note goes), and
// then many at once: the index drops exactly what went, whichever way it removes them, and keeps the order.
TEST_F(ComponentIndex, AFewGoneFromALargeSceneLeaveExactlyTheRestInOrder) {
    std::vector<Handle<GameObject>> objects;
    for (int i = 0; i < 300; ++i) {
        GameObject& go = world().createObject(std::string("O").append(std::to_string(i)));
        go.addComponent<IndexedOther>();
        if (i % 2 == 0) go.addComponent<IndexedLeft>();
        objects.emplace_back(&go);
    }
    stepFrames(1);
    for (int i = 0; i < 40; ++i) {
        SCOPED_TRACE(testing::Message() << "frame " << i);
        GameObject* go = objects[static_cast<std::size_t>(i * 7 % 300)].get();
        if (go == nullptr) continue;
        if (i % 3 == 0)
            world().destroy(*go);
        else
            world().destroy(*go->components().back());
        stepFrames(1);
        ASSERT_EQ(world().findObjectsOfType<IndexedOther>(), walked<IndexedOther>(world()));
        ASSERT_EQ(world().findObjectsOfType<IndexedLeft>(), walked<IndexedLeft>(world()));
    }
    for (int i = 0; i < 300; i += 2)
        if (GameObject* go = objects[static_cast<std::size_t>(i)].get()) world().destroy(*go);
    stepFrames(1);
    EXPECT_EQ(world().findObjectsOfType<IndexedOther>(), walked<IndexedOther>(world()));
    EXPECT_EQ(world().findObjectsOfType<IndexedLeft>(), walked<IndexedLeft>(world()));
}
