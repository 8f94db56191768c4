// Loads the game's own templates through the engine: every item, its loose copy, money, effects, the
// customer and the game manager's item tables, and checks what other code relies on in each of them.

#include "core/GameManager.h"
#include "core/GameTypes.h"
#include "platform/Collider.h"
#include "platform/MathUtil.h"
#include "platform/MeshRenderer.h"
#include "platform/ParticleEffect.h"
#include "platform/Rigidbody.h"
#include "platform/World.h"
#include "player/ResourcesItem.h"
#include "sales/Customer.h"
#include "sales/SalesLayout.h"
#include "support/SceneFixture.h"

#include <glm/gtc/quaternion.hpp>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace {

using bw::platform::GameObject;
using bw::platform::World;

const std::filesystem::path contentDir = BW_SOURCE_DIR "/content";

// The kinds' names in kind order (1..71), as the item files are named.
const std::vector<std::string>& kindNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> out;
        for (int k = 1; k < bw::resourcesTypeCount; ++k)
            out.emplace_back(bw::resourcesTypeName(static_cast<bw::ResourcesType>(k)));
        return out;
    }();
    return names;
}

// The lowest (sign -1) or highest (+1) corner of a part's bounds in the item's frame: the primitive's
// extent, scaled, turned by the part's rotation (z, then x, then y).
glm::vec3 partCorner(const bw::platform::MeshPart& part, float sign) {
    glm::vec3 half{0.5f};
    if (part.mesh == "capsule") half.y = 1.0f;
    if (part.mesh == "torus") half.y = 0.15f;
    if (part.mesh == "plane") half.y = 0.0f;
    if (part.mesh == "quad") half.z = 0.0f;
    half *= part.scale;
    const glm::vec3 r = glm::radians(part.rotation);
    const glm::quat q = glm::angleAxis(r.y, glm::vec3(0, 1, 0)) * glm::angleAxis(r.x, glm::vec3(1, 0, 0)) *
                        glm::angleAxis(r.z, glm::vec3(0, 0, 1));
    glm::vec3 out = part.position;
    for (int axis = 0; axis < 3; ++axis) {
        float reach = 0.0f;
        for (int i = 0; i < 3; ++i) {
            glm::vec3 e{0.0f};
            e[i] = half[i];
            reach += std::abs((q * e)[axis]);
        }
        out[axis] += sign * reach;
    }
    return out;
}

class ContentTemplates : public ::testing::Test {
protected:
    World world{bw::platform::WorldConfig{contentDir, 1}};

    GameObject* load(const std::string& name) {
        std::string error;
        GameObject* t = world.getTemplate(name, error);
        EXPECT_NE(t, nullptr) << name << ": " << error;
        return t;
    }
};

TEST_F(ContentTemplates, EveryTemplateFileLoads) {
    int count = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(contentDir / "templates")) {
        const std::string top = std::filesystem::relative(entry.path(), contentDir / "templates").begin()->string();
        static const std::set<std::string> ours = {"items", "money", "fx", "customers", "GameManagerTables.json",
                                                   "props", "zones", "ui"};
        if (entry.path().extension() != ".json" || !ours.contains(top)) continue;
        std::string name =
            std::filesystem::relative(entry.path(), contentDir / "templates").replace_extension().generic_string();
        SCOPED_TRACE(name);
        load(name);
        ++count;
    }
    EXPECT_GE(count, 2 * 71 + 4 + 4 + 2 + 9 + 2 + 2); // items, money, effects, ..., props, zones, ui
}

// An item names its own kind, carries a pick-up trigger and no body (it rides stacks), and is a small
// model; its loose copy adds a falling body and a solid collider and keeps the kind.
TEST_F(ContentTemplates, ItemsNameTheirKindAndFitAStack) {
    ASSERT_EQ(kindNames().size(), static_cast<std::size_t>(bw::resourcesTypeCount - 1));
    for (std::size_t i = 0; i < kindNames().size(); ++i) {
        const std::string& name = kindNames()[i];
        SCOPED_TRACE(name);
        const auto kind = static_cast<bw::ResourcesType>(i + 1);
        GameObject* item = load("items/" + name);
        if (item == nullptr) continue;
        EXPECT_EQ(item->name(), name);
        const auto* info = item->getComponent<bw::ResourcesItem>();
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->resourcesType, kind);
        EXPECT_EQ(item->getComponent<bw::platform::Rigidbody>(), nullptr);
        const auto colliders = item->getComponents<bw::platform::Collider>();
        ASSERT_EQ(colliders.size(), 1u);
        EXPECT_TRUE(colliders[0]->isTrigger);
        const auto* mesh = item->getComponent<bw::platform::MeshRenderer>();
        ASSERT_NE(mesh, nullptr);
        EXPECT_GE(mesh->parts.size(), 2u);
        EXPECT_LE(mesh->parts.size(), 12u);
        float top = 0.0f, width = 0.0f;
        for (const auto& part : mesh->parts) {
            const glm::vec3 lo = partCorner(part, -1.0f), hi = partCorner(part, 1.0f);
            top = std::max(top, hi.y);
            width = std::max({width, -lo.x, hi.x, -lo.z, hi.z});
        }
        EXPECT_LE(top, 0.57f) << "taller than a stack step";
        EXPECT_GE(width, 0.12f) << "too small to tell apart";
        EXPECT_LE(width, 0.42f) << "wider than a stack";

        GameObject* loose = load("items/loose/" + name);
        if (loose == nullptr) continue;
        const auto* looseInfo = loose->getComponent<bw::ResourcesItem>();
        ASSERT_NE(looseInfo, nullptr);
        EXPECT_EQ(looseInfo->resourcesType, kind);
        const auto* body = loose->getComponent<bw::platform::Rigidbody>();
        ASSERT_NE(body, nullptr);
        EXPECT_FALSE(body->isKinematic);
        int solid = 0, trigger = 0;
        for (const auto* c : loose->getComponents<bw::platform::Collider>()) ++(c->isTrigger ? trigger : solid);
        EXPECT_EQ(solid, 1);
        EXPECT_EQ(trigger, 1);
    }
}

// No two items share a look: the colours and meshes of their parts differ.
TEST_F(ContentTemplates, NoTwoItemsLookAlike) {
    std::set<std::string> looks;
    for (const std::string& name : kindNames()) {
        GameObject* item = load("items/" + name);
        if (item == nullptr) continue;
        std::string look;
        for (const auto& part : item->getComponent<bw::platform::MeshRenderer>()->parts)
            look += part.mesh + nlohmann::json({part.color.r, part.color.g, part.color.b}).dump();
        EXPECT_TRUE(looks.insert(look).second) << name << " looks like another item";
    }
}

// The four tables hold one entry per kind in kind order: the item's template and its baked icon.
TEST_F(ContentTemplates, ItemTablesFollowKindOrder) {
    GameObject* tables = load("GameManagerTables");
    ASSERT_NE(tables, nullptr);
    EXPECT_TRUE(tables->compareTag("GameManager"));
    const auto* gm = tables->getComponent<bw::GameManager>();
    ASSERT_NE(gm, nullptr);
    const std::size_t n = kindNames().size();
    ASSERT_EQ(gm->Outputs.size(), n);
    for (const auto* table : {&gm->BubbleWithSpace, &gm->BubbleWithoutSpace, &gm->CustomerBubble})
        ASSERT_EQ(table->size(), n);
    for (int k = 1; k < bw::resourcesTypeCount; ++k) {
        const auto kind = static_cast<bw::ResourcesType>(k);
        const auto index = static_cast<std::size_t>(bw::itemTableIndex(kind));
        SCOPED_TRACE(kindNames()[index]);
        const GameObject* output = gm->outputTemplate(kind);
        ASSERT_NE(output, nullptr);
        EXPECT_EQ(output, load("items/" + kindNames()[index]));
        EXPECT_EQ(output->getComponent<bw::ResourcesItem>()->resourcesType, kind);
        const std::string icon = "icon:items/" + kindNames()[index];
        EXPECT_EQ(gm->BubbleWithSpace[index], icon);
        EXPECT_EQ(gm->BubbleWithoutSpace[index], icon);
        EXPECT_EQ(gm->CustomerBubble[index], icon);
    }
}

// Dropped on a floor, a loose item falls and comes to rest on it; the stack item beside it has no body
// and stays where it was put.
TEST_F(ContentTemplates, LooseItemsFallAndRest) {
    GameObject& floor = world.createObject("Floor");
    floor.transform().setPosition({0.0f, -0.5f, 0.0f});
    floor.addComponent<bw::platform::BoxCollider>().size = {40.0f, 1.0f, 40.0f};
    std::vector<GameObject*> loose, held;
    for (const char* name : {"Duck", "TV", "Coke_Can", "Cow"}) {
        GameObject* l = load(std::string("items/loose/") + name);
        GameObject* h = load(std::string("items/") + name);
        ASSERT_TRUE(l != nullptr && h != nullptr);
        const float x = 2.0f * static_cast<float>(loose.size());
        loose.push_back(world.instantiate(*l, {x, 1.5f, 0.0f}, bw::platform::quatIdentity));
        held.push_back(world.instantiate(*h, {x, 1.5f, 3.0f}, bw::platform::quatIdentity));
    }
    for (int i = 0; i < 240; ++i) world.step(1.0 / 60.0);
    for (std::size_t i = 0; i < loose.size(); ++i) {
        SCOPED_TRACE(loose[i]->name());
        const glm::vec3 at = loose[i]->transform().position();
        EXPECT_GT(at.y, -0.2f) << "fell through the floor";
        EXPECT_LT(at.y, 0.3f) << "did not fall";
        EXPECT_FLOAT_EQ(held[i]->transform().position().y, 1.5f);
    }
}

// A factory's game manager copies the tables template and names only its own settings: the tables stay.
TEST_F(ContentTemplates, SceneGameManagerKeepsTheTables) {
    bw::test::TempDir dir;
    const auto scene = dir.write("Factory.json", R"({"name": "Factory", "objects": [
        {"name": "GameManager", "template": "GameManagerTables",
         "components": [{"type": "GameManager", "withTip": true}, {"type": "MoneyManager"}]}]})");
    std::string error;
    ASSERT_TRUE(world.loadSceneFileNow(scene, 1, error)) << error;
    const auto* gm = world.findObjectOfType<bw::GameManager>();
    ASSERT_NE(gm, nullptr);
    EXPECT_TRUE(gm->withTip);
    EXPECT_TRUE(gm->gameObject().compareTag("GameManager"));
    ASSERT_EQ(gm->Outputs.size(), kindNames().size());
    EXPECT_EQ(gm->outputTemplate(bw::ResourcesType::TV), load("items/TV"));
    EXPECT_EQ(gm->CustomerBubble.back(), "icon:items/CokeEmptyBottle");
}

// Every look's outfit parts exist, start hidden and belong to one look only; the skins are three and
// the body that takes them is drawn.
TEST_F(ContentTemplates, CustomerLooks) {
    GameObject* customer = load("customers/Customer");
    ASSERT_NE(customer, nullptr);
    EXPECT_TRUE(customer->compareTag("Customer"));
    const auto* c = customer->getComponent<bw::Customer>();
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(c->Outfits.size(), 40u);
    EXPECT_EQ(c->SkinsMats.size(), 3u);
    const GameObject* body = c->_skinnedMeshRenderer.get();
    ASSERT_NE(body, nullptr);
    EXPECT_NE(body->getComponent<bw::platform::MeshRenderer>(), nullptr);
    std::set<const GameObject*> parts;
    for (std::size_t i = 0; i < c->Outfits.size(); ++i) {
        SCOPED_TRACE(i);
        const GameObject* part = c->Outfits[i].get();
        ASSERT_NE(part, nullptr);
        EXPECT_FALSE(part->activeSelf());
        EXPECT_NE(part->getComponent<bw::platform::MeshRenderer>(), nullptr);
        EXPECT_TRUE(parts.insert(part).second);
    }
    for (int look = 1; look <= bw::outfitLookCount; ++look)
        for (int index : bw::outfitSet(look)) EXPECT_LT(static_cast<std::size_t>(index), c->Outfits.size());
}

TEST_F(ContentTemplates, MoneyAndEffects) {
    for (const char* name : {"money/Banknote", "money/Coin"}) {
        SCOPED_TRACE(name);
        GameObject* note = load(name);
        if (note == nullptr) continue;
        EXPECT_NE(note->getComponent<bw::platform::Rigidbody>(), nullptr);
        ASSERT_EQ(note->getComponents<bw::platform::Collider>().size(), 1u);
        EXPECT_FALSE(note->getComponents<bw::platform::Collider>()[0]->isTrigger);
    }
    for (const char* name : {"fx/ItemDust", "fx/WinConfetti", "fx/UnlockPuff", "fx/MoneyBurst"}) {
        SCOPED_TRACE(name);
        GameObject* effect = load(name);
        if (effect == nullptr) continue;
        const auto* p = effect->getComponent<bw::platform::ParticleEffect>();
        ASSERT_NE(p, nullptr);
        EXPECT_TRUE(p->playOnAwake);
        EXPECT_FALSE(p->loop) << "copies are removed after they play";
    }
}

} // namespace
