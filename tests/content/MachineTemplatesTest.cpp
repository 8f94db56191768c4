// The machine templates, one per machine kind: each loads through the engine, names its own kind, points
// only into itself, carries the parts its kind's production moves, and a copy placed on a small floor
// with a player and piles of its raw items produces when fed.

#include "core/GameTypes.h"
#include "fx/AppearScript.h"
#include "fx/Mover.h"
#include "fx/Rotate.h"
#include "fx/ScrollingTexture.h"
#include "platform/Animation.h"
#include "platform/Collider.h"
#include "platform/MeshRenderer.h"
#include "platform/NavMeshObstacle.h"
#include "platform/ParticleEffect.h"
#include "platform/World.h"
#include "player/CollectedResources.h"
#include "production/FinishProduct.h"
#include "production/MachineController.h"
#include "production/Receiver.h"
#include "support/SceneFixture.h" // TempDir

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using bw::MachineType;
using bw::platform::GameObject;
using bw::platform::World;
using Json = nlohmann::json;

// Adjacent literals are joined at compile time, so BW_SOURCE_DIR has to be a string literal. Both
// fixtures root their world here, which is why templates are asked for by paths such as
// "machines/Saw".
const std::filesystem::path contentDir = BW_SOURCE_DIR "/content";

// The kinds' names in kind order, as the template files are named.
const std::vector<std::string> kindNames = {"GreenBelt",     "YellowPaint", "Saw",      "Metal",     "LongBelt",
                                            "BigPurpleBelt", "BlueElec",    "Creative", "BigBottle", "Driller",
                                            "InOut",         "SloperBelt",  "Spinner",  "Presser",   "WheatField",
                                            "FishPool",      "GrassField",  "CowField", "CokeRed",   "CokeBlue"};

// What each kind's start and stop operations reach among the machine's parts.
struct MovingParts {
    bool scrolling = false;
    bool clip = false;
    // Rotate and mover are looked for only when set; the test does not object to a kind that has
    // them without the flag. Scrolling, clip and effects are compared both ways, so an unexpected
    // one fails too.
    bool rotate = false;
    bool mover = false;
    bool effects = false;
};

// Designated initialisers must follow the field order of MovingParts, and whatever is left out
// stays false.
MovingParts partsOf(MachineType kind) {
    switch (kind) {
    case MachineType::GreenBelt:
        return {.scrolling = true};
    case MachineType::YellowPaint:
    case MachineType::CokeRed:
        return {.effects = true};
    case MachineType::Saw:
        return {.clip = true, .rotate = true, .mover = true, .effects = true};
    case MachineType::Metal:
        return {.clip = true};
    case MachineType::LongBelt:
    case MachineType::BigPurpleBelt:
    case MachineType::Creative:
    case MachineType::InOut:
    case MachineType::SloperBelt:
        return {.scrolling = true};
    case MachineType::BlueElec:
        return {.scrolling = true, .clip = true, .effects = true};
    case MachineType::BigBottle:
    case MachineType::Spinner:
        return {.clip = true, .effects = true};
    case MachineType::Driller:
        return {.rotate = true, .mover = true};
    case MachineType::Presser:
        return {.mover = true};
    case MachineType::CokeBlue:
        return {.scrolling = true, .clip = true};
    // The three fields and the fish pool land here. A new kind without its own case does too, and
    // the test would then insist that it has no scrolling texture, no clip and no effects.
    default:
        return {};
    }
}

// The fish pool is left out because its products are counted through Fishes, not wheats.
bool isField(MachineType kind) {
    return kind == MachineType::WheatField || kind == MachineType::GrassField || kind == MachineType::CowField;
}

// Climbs the parent chain from the object itself, so the root counts as inside itself. A null
// object gives false, which lets one call check both that a reference is set and that it stays
// within the machine.
bool inside(const GameObject* object, const GameObject& root) {
    for (const bw::platform::Transform* t = object ? &object->transform() : nullptr; t; t = t->parent())
        if (&t->gameObject() == &root) return true;
    return false;
}

// Counts colliders on this object alone, not on its children. A machine whose only solid collider
// sits on a child would count zero.
int solidColliders(const GameObject& go) {
    int n = 0;
    for (const auto* c : go.getComponents<bw::platform::Collider>()) n += c->isTrigger ? 0 : 1;
    return n;
}

bool hasTrigger(const GameObject& go) {
    for (const auto* c : go.getComponents<bw::platform::Collider>())
        if (c->isTrigger) return true;
    return false;
}

// Where a player stands in a volume of a direct child (its trigger's centre), in the machine's coordinates:
// it must lie outside every solid box of the machine on the floor plane, or the player cannot reach it.
bool reachable(const GameObject& root, const GameObject& part) {
    // The sum is in the machine's coordinates only if the part is an unrotated, unscaled direct
    // child of the root. One trigger per part is expected, since the centres of several would add
    // up.
    glm::vec3 spot = part.transform().localPosition();
    for (const auto* c : part.getComponents<bw::platform::Collider>())
        if (c->isTrigger) spot += c->center;
    // Only box colliders on the root itself block the spot; other shapes and boxes on children are
    // not considered.
    for (const auto* box : root.getComponents<bw::platform::BoxCollider>()) {
        if (box->isTrigger) continue;
        const glm::vec3 lo = box->center - box->size * 0.5f, hi = box->center + box->size * 0.5f;
        // Height is ignored and the bounds are strict. A box centred at x 0 with size 2 spans -1
        // to 1, so a spot at x 0.9 is blocked if z is within too, while one at exactly 1 is free.
        // The player's own radius is not added.
        if (spot.x > lo.x && spot.x < hi.x && spot.z > lo.z && spot.z < hi.z) return false;
    }
    return true;
}

// GoogleTest builds a new fixture for each test, so every test starts with its own World. Template
// pointers from load must not outlive it.
class MachineTemplates : public ::testing::Test {
protected:
    World world{bw::platform::WorldConfig{contentDir, 1}};

    GameObject* load(const std::string& name) {
        std::string error;
        GameObject* t = world.getTemplate("machines/" + name, error);
        // ASSERT macros need a void function, so a failure is recorded here and null is returned.
        // Callers skip that kind and carry on with the next.
        EXPECT_NE(t, nullptr) << name << ": " << error;
        return t;
    }
};

TEST_F(MachineTemplates, EachKindNamesItselfAndPointsIntoItself) {
    // Later code casts an index in kindNames to MachineType, so the list needs exactly one name
    // per enumerator. Adding a kind means adding its name at the matching position.
    ASSERT_EQ(kindNames.size(), static_cast<std::size_t>(bw::platform::EnumCount<MachineType>::value));
    for (std::size_t i = 0; i < kindNames.size(); ++i) {
        SCOPED_TRACE(kindNames[i]);
        GameObject* root = load(kindNames[i]);
        if (root == nullptr) continue;
        EXPECT_EQ(root->name(), kindNames[i]);
        const auto* m = root->getComponent<bw::MachineController>();
        // An ASSERT inside the loop ends the whole test, so the kinds after a failing one go
        // unchecked until it passes.
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->machineType, static_cast<MachineType>(i));
        EXPECT_FALSE(m->enabled()) << "the pop-in or the level manager switches the machine on";
        EXPECT_NE(m->outputType, bw::ResourcesType::None);

        ASSERT_TRUE(inside(m->productFirstAppearPoint.get(), *root));
        const bw::FinishProduct* out = m->finishProduct.get();
        ASSERT_NE(out, nullptr);
        EXPECT_TRUE(inside(&out->gameObject(), *root));
        EXPECT_TRUE(hasTrigger(out->gameObject()));
        EXPECT_TRUE(reachable(*root, out->gameObject())) << "the output stack's volume is inside the machine";
        EXPECT_TRUE(inside(out->DisplayImg.get(), *root));
        EXPECT_GT(out->Capacity, 0);

        // The flag and the input type have to agree: a machine that requires input names a first
        // type, and one that does not leaves it None.
        EXPECT_EQ(m->isRequiredInput, m->firstInputType != bw::ResourcesType::None);
        if (m->isRequiredInput) {
            const bw::Receiver* in = m->receiver.get();
            ASSERT_NE(in, nullptr);
            EXPECT_TRUE(inside(&in->gameObject(), *root));
            EXPECT_TRUE(hasTrigger(in->gameObject()));
            EXPECT_TRUE(reachable(*root, in->gameObject())) << "the input's volume is inside the machine";
            // The list holds addresses so that the references are looked at in place, which also
            // requires all four fields to have the same type.
            for (const auto* ref : {&in->firstPos, &in->SecondPos, &in->firstBubble, &in->secondBubble})
                EXPECT_TRUE(inside(ref->get(), *root));
        } else {
            EXPECT_EQ(root->getComponentInChildren<bw::Receiver>(true), nullptr);
        }

        // Each entry must be set as well as local, because inside returns false for null. Empty
        // lists pass here; which kinds need entries is checked in MovingPartsMatchTheKind.
        for (const auto* list : {&m->effects, &m->electrics, &m->wheats, &m->Fishes})
            for (const auto& ref : *list) EXPECT_TRUE(inside(ref.get(), *root));
        for (const auto& ref : m->effects) {
            // A null entry has already failed in the loop above; the guard only keeps the test
            // from dereferencing it.
            if (ref.get()) {
                EXPECT_NE(ref->getComponentInChildren<bw::platform::ParticleEffect>(true), nullptr);
            }
        }

        EXPECT_NE(root->getComponent<bw::AppearScript>(), nullptr);
        EXPECT_NE(root->getComponent<bw::platform::NavMeshObstacle>(), nullptr);
        EXPECT_GE(solidColliders(*root), 1) << "the player walks around the machine";
        EXPECT_NE(root->getComponentInChildren<bw::platform::MeshRenderer>(true), nullptr);
    }
}

// The start and stop operations of each kind find the parts they switch, and those parts rest until then.
TEST_F(MachineTemplates, MovingPartsMatchTheKind) {
    for (std::size_t i = 0; i < kindNames.size(); ++i) {
        SCOPED_TRACE(kindNames[i]);
        GameObject* root = load(kindNames[i]);
        if (root == nullptr) continue;
        const auto kind = static_cast<MachineType>(i);
        const MovingParts want = partsOf(kind);
        const auto* m = root->getComponent<bw::MachineController>();

        const auto* scrolling = root->getComponentInChildren<bw::ScrollingTexture>(true);
        EXPECT_EQ(scrolling != nullptr, want.scrolling);
        if (scrolling) {
            EXPECT_FALSE(scrolling->enabled());
            const auto* belt = scrolling->getComponent<bw::platform::MeshRenderer>();
            ASSERT_NE(belt, nullptr);
            bool striped = false;
            // One mesh part must have both texture 1 and the material index that the script
            // scrolls. A part matching just one of the two does not count.
            for (const auto& part : belt->parts)
                striped |= part.texture == 1 && part.material == scrolling->materialIndex;
            EXPECT_TRUE(striped) << "a scrolling belt shows its stripes move";
        }
        const auto* clip = root->getComponent<bw::platform::Animation>();
        EXPECT_EQ(clip != nullptr, want.clip);
        if (clip) {
            EXPECT_FALSE(clip->playAutomatically);
            // The search below covers direct children only, so renaming this child or nesting it
            // deeper fails the check.
            const char* rig = kind == MachineType::CokeBlue ? "Cover" : "Body";
            bool found = false;
            for (const auto* child : root->transform().children()) found |= child->gameObject().name() == rig;
            EXPECT_TRUE(found) << "the clip animates " << rig;
        }
        if (want.rotate) {
            const auto* rotate = root->getComponentInChildren<bw::Rotate>(true);
            ASSERT_NE(rotate, nullptr);
            EXPECT_FALSE(rotate->enabled());
        }
        if (want.mover) {
            const auto movers = root->getComponentsInChildren<bw::Mover>(true);
            ASSERT_FALSE(movers.empty());
            for (const auto* mover : movers) EXPECT_FALSE(mover->enabled());
            // Only the first mover found has to have a direction set; the others are just required
            // to be disabled.
            EXPECT_TRUE(movers[0]->UpAndDown || movers[0]->LeftAndRight || movers[0]->Forward);
        }
        EXPECT_EQ(!m->effects.empty(), want.effects);
        if (kind == MachineType::BlueElec) {
            EXPECT_FALSE(m->electrics.empty());
        }
        // The driller's effects list must be empty by the check above, so its particle effect is
        // looked for among the children instead.
        if (kind == MachineType::Driller) {
            bool particle = false;
            for (const auto* child : root->transform().children())
                particle |= child->gameObject().getComponentInChildren<bw::platform::ParticleEffect>(true) != nullptr;
            EXPECT_TRUE(particle);
        }
        // Comparing two booleans checks both directions: a field needs at least 4 plants, and any
        // other kind must have fewer than 4. The fish line works the same way with 3.
        EXPECT_EQ(m->wheats.size() >= 4u, isField(kind)) << "fields take products from their plants";
        EXPECT_EQ(m->Fishes.size() >= 3u, kind == MachineType::FishPool);
    }
}

// A copy of a machine on a floor with the game's item tables, a player and a pile of each raw item the
// machine takes: the player fetches the piles, walks into the input, leaves, and the output stack fills.
class MachineCopy : public ::testing::Test {
protected:
    // Replaced for every kind, so no scene, pile or carried item leaks from one machine to the
    // next. All pointers taken from the old world are dead after that.
    std::unique_ptr<World> world_;
    bw::test::TempDir dir;

    void step(double seconds) {
        // Fixed steps of a sixtieth of a second, so 0.5 seconds is 30 steps and 8 seconds is 480.
        // A fraction of a step is cut off.
        for (int i = 0; i < static_cast<int>(seconds * 60.0); ++i) world_->step(1.0 / 60.0);
    }

    // The pile refers to its own FinishProduct by the path "/name", so it must sit at the top
    // level of the floor under a unique name. Its trigger reaches one unit to each side: a pile at
    // x -12 covers -13 to -11, well clear of the player's start at x 0.
    static Json pile(const std::string& name, float x, bw::ResourcesType kind, int amount) {
        const Json volume = {{"type", "BoxCollider"}, {"isTrigger", true}, {"size", {2, 2, 2}}, {"center", {0, 1, 0}}};
        return {{"name", name},
                {"position", {x, 0, -12}},
                {"components",
                 {{{"type", "FinishProduct"}, {"isFastStacking", true}, {"alignType", 2}},
                  {{"type", "BulkResources"},
                   {"outputType", static_cast<int>(kind)},
                   {"amount", amount},
                   {"finishProduct", "/" + name}},
                  volume}}};
    }

    // Takes the controller's input types to decide which piles exist: none, one at x -12, or a
    // second at x 12. The caller passes the template's controller, since the copy does not exist
    // yet.
    bool loadFloor(const std::string& kind, const bw::MachineController& m, int amount) {
        Json objects = Json::array();
        objects.push_back({{"name", "GameManager"}, {"template", "GameManagerTables"}});
        objects.push_back(
            {{"name", "Player"},
             {"tag", "Player"},
             {"position", {0, 0, -12}},
             {"components",
              {{{"type", "CollectedResources"}, {"capacity", 20}, {"isFastStacking", true}},
               {{"type", "Player"}, {"isSkipGrab", true}, {"rb", "/Player"}},
               {{"type", "Rigidbody"}, {"isKinematic", true}, {"useGravity", false}},
               {{"type", "CapsuleCollider"}, {"radius", 0.4}, {"height", 1.8}, {"center", {0, 0.9, 0}}}}}});
        if (m.firstInputType != bw::ResourcesType::None)
            objects.push_back(pile("First", -12, m.firstInputType, amount));
        if (m.secondInputType != bw::ResourcesType::None)
            objects.push_back(pile("Second", 12, m.secondInputType, amount));
        // Placed at the origin under its kind's name, which is how the test later finds the
        // machine and its Input and Output children by path.
        objects.push_back({{"name", kind}, {"template", "machines/" + kind}, {"position", {0, 0, 0}}});
        const auto file = dir.write("Floor.json", Json{{"name", "Floor"}, {"objects", objects}}.dump(1));
        std::string error;
        const bool ok = world_->loadSceneFileNow(file, 0, error);
        EXPECT_TRUE(ok) << error;
        return ok;
    }

    // Sets the position directly, so the player touches nothing on the way. Steps must follow
    // before the new place has an effect, and the floor must be loaded first.
    void teleport(glm::vec3 p) { world_->findByPath("/Player")->transform().setPosition(p); }
};

TEST_F(MachineCopy, FedCopiesOfEveryKindProduce) {
    // With two input kinds the player carries 2 * 6 = 12 items, which stays under the capacity of
    // 20 set in loadFloor.
    constexpr int fed = 6; // of each input kind, within the input's pile caps
    for (const std::string& kind : kindNames) {
        SCOPED_TRACE(kind);
        world_ = std::make_unique<World>(bw::platform::WorldConfig{contentDir, 7});
        std::string error;
        const GameObject* t = world_->getTemplate("machines/" + kind, error);
        ASSERT_NE(t, nullptr) << error;
        // This refers into the template held by world_ and is read again after production, so the
        // world must not be replaced before the end of the iteration.
        const auto& defaults = *t->getComponent<bw::MachineController>();
        const int kinds = (defaults.firstInputType != bw::ResourcesType::None ? 1 : 0) +
                          (defaults.secondInputType != bw::ResourcesType::None ? 1 : 0);
        ASSERT_TRUE(loadFloor(kind, defaults, fed));
        step(1.0); // the pop-in ends and switches the machine on
        auto* machine = world_->findByPath("/" + kind)->getComponent<bw::MachineController>();
        ASSERT_TRUE(machine->enabled());
        auto* carried = world_->findByPath("/Player")->getComponent<bw::CollectedResources>();

        bw::Receiver* input = nullptr;
        if (kinds > 0) {
            teleport({-12, 0, -12});
            step(0.5);
            // A machine with a single input is expected to have it as the first type, because the
            // only pile visited in that case is the one at x -12.
            if (kinds == 2) {
                teleport({12, 0, -12});
                step(0.5);
            }
            ASSERT_EQ(carried->collectedResources.size(), static_cast<std::size_t>(fed * kinds));
            input = world_->findByPath("/" + kind + "/Input")->getComponent<bw::Receiver>();
            teleport(input->transform().position());
            step(2.0);
            // Back between the piles, out of reach of both. No step runs before the next check, so
            // it sees what was left after the two seconds at the input.
            teleport({0, 0, -12});
            EXPECT_TRUE(carried->collectedResources.empty()) << "the input takes everything the player brings";
        }

        // Kinds without input skip the feeding and get the same time to produce by themselves.
        step(8.0);
        auto* output = world_->findByPath("/" + kind + "/Output")->getComponent<bw::FinishProduct>();
        EXPECT_GE(output->currentLoad, 2) << "products reach the output stack";
        EXPECT_EQ(output->finishProductType, defaults.outputType);
        if (input) {
            // All 6 were handed over, so fewer than 6 left in the first input means at least one
            // was used.
            EXPECT_LT(input->firstInputs.size(), static_cast<std::size_t>(fed)) << "the machine consumes";
        }

        // Measured instead of assumed zero, because a failed check above does not stop the test
        // and leftovers would otherwise count as products.
        const std::size_t before = carried->collectedResources.size();
        // About 0.92 units from the output's origin along the floor diagonal, so the pick-up has
        // to work away from the exact centre.
        teleport(output->transform().position() + glm::vec3(0.65f, 0, 0.65f));
        step(1.0);
        EXPECT_GE(carried->collectedResources.size(), before + 2) << "the player takes the products";
    }
}

} // namespace
