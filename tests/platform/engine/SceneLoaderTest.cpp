/*
 * Writes scene and template files as JSON, loads them into the world and checks the objects that
 * come out. The tests follow references written as paths, which must end at the right object or
 * component in a scene, in a template's copy and in an instantiated copy. Others check what
 * outlives a change of scene and in what order awakes and starts run. The last feeds in broken
 * files, each of which must be refused with an exact message while the running scene stays as it
 * was. SetUp writes the files that most of the tests share.
 */
#include "support/SceneFixture.h"

#include "platform/Reflection.h"

using namespace bw::platform;

namespace {

// A component with a value field and two references, one to an object, one to a component.
class Linked : public Component {
public:
    float speed = 1.0f;
    Handle<GameObject> target;
    // Written in a file as the path of an object, like target, but resolved to the Linked
    // component on that object.
    Handle<Linked> peer;
    std::vector<int> kinds;
};

// Survives scene loads; a second copy removes itself.
class Keeper : public Component {
public:
    // Static, so it outlives each test's world; SetUp resets it so that no test starts with a
    // handle left by another.
    static inline Handle<Keeper> instance;
    void awake() override {
        // The first to wake claims the instance. A later one destroys its own object and returns
        // before the assignment, which would otherwise replace the survivor.
        if (instance.exists()) {
            world().destroy(gameObject());
            return;
        }
        instance = this;
        world().dontDestroyOnLoad(gameObject());
    }
    void start() override { ++starts; }
    int starts = 0;
};

// Looks for partners written anywhere in the file from its awake, and may switch one off there.
class Seeker : public Component {
public:
    // Shared by all Seekers and never reset by the class itself, so a test must set it to zero
    // before it loads.
    static inline int awakes = 0;
    Handle<GameObject> hide;
    bool sawTag = false, sawPath = false;
    std::size_t seekersSeen = 0;
    // Stays at -1 unless start runs, which tells an object that never started from one that saw no
    // awakes.
    int awakesAtStart = -1;
    void awake() override {
        ++awakes;
        sawTag = world().findWithTag("Late") != nullptr;
        sawPath = world().findByPath("/Late/Child") != nullptr;
        seekersSeen = world().findObjectsOfType<Seeker>().size();
        // Objects whose file entry has no "hide" get a null handle here and switch nothing off.
        if (GameObject* h = hide.get()) h->setActive(false);
    }
    // Copies the shared count at this moment. If it equals the final total, no awake came after
    // this start.
    void start() override { awakesAtStart = awakes; }
};

} // namespace

// Only hide can be set from a file; the other members are results that the test reads directly.
BW_REGISTER_COMPONENT(Seeker) {
    r.field("hide", &Seeker::hide);
}
BW_REGISTER_COMPONENT(Linked) {
    r.field("speed", &Linked::speed);
    r.field("target", &Linked::target);
    r.field("peer", &Linked::peer);
    r.field("kinds", &Linked::kinds);
}
BW_REGISTER_COMPONENT(Keeper) {}

class SceneLoaderTest : public bw::test::SceneFixture {
protected:
    void SetUp() override {
        Keeper::instance.reset();
        // The order of this list gives the scene numbers used below: 0 is SceneA, 1 is SceneB.
        writeContent("build.json", R"({"scenes": ["scenes/a.json", "scenes/b.json"]})");
        // The paths start at the template's own root name, /Pair, although a scene may give the
        // copy another name; the loader has to carry them over to that copy.
        writeContent("templates/pair.json", R"({
            "name": "Pair",
            "components": [{"type": "Linked", "target": "/Pair/Half", "peer": "/Pair/Half"}],
            "children": [{"name": "Half", "position": [0, 1, 0],
                          "components": [{"type": "Linked", "speed": 2, "target": "/Pair"}]}]
        })");
        // P1 is a copy of the template under a new name. Its "set" goes from child name to
        // component type to field, so Half ends up with speed 7 in place of the template's 2 and
        // gains a list of kinds.
        writeContent("scenes/a.json", R"({"name": "SceneA", "objects": [
            {"name": "Keep", "components": [{"type": "Keeper"}]},
            {"name": "Floor", "tag": "Ground", "position": [1, 2, 3], "rotation": [0, 90, 0]},
            {"name": "P1", "template": "pair", "position": [5, 0, 0],
             "set": {"Half": {"Linked": {"speed": 7, "kinds": [3, 4]}}}},
            {"name": "User", "components": [{"type": "Linked", "target": "/P1/Half", "peer": "/P1"}]}
        ]})");
        // Has its own Keep, so loading it after SceneA makes a second Keeper wake while the first
        // is still alive.
        writeContent("scenes/b.json", R"({"name": "SceneB", "objects": [
            {"name": "Keep", "components": [{"type": "Keeper"}]},
            {"name": "Other"}
        ]})");
    }
};

TEST_F(SceneLoaderTest, ReferencesResolveInsideTemplatesAndAcrossTheScene) {
    std::string error;
    ASSERT_TRUE(world().loadSceneNow(0, error)) << error;
    EXPECT_EQ(world().activeSceneName(), "SceneA");
    GameObject* p1 = world().findByPath("/P1");
    GameObject* half = world().findByPath("/P1/Half");
    ASSERT_NE(p1, nullptr);
    ASSERT_NE(half, nullptr);
    // Template-internal references point into this copy, not at the template.
    EXPECT_EQ(p1->getComponent<Linked>()->target.get(), half);
    // The template gives target and peer the same path; the type of the field decides whether the
    // object or its component is stored.
    EXPECT_EQ(p1->getComponent<Linked>()->peer.get(), half->getComponent<Linked>());
    EXPECT_EQ(half->getComponent<Linked>()->target.get(), p1);
    EXPECT_FLOAT_EQ(half->getComponent<Linked>()->speed, 7.0f);
    EXPECT_EQ(half->getComponent<Linked>()->kinds, (std::vector<int>{3, 4}));
    // position() is in world space: Half sits at (0, 1, 0) under P1 at (5, 0, 0), which makes (5,
    // 1, 0).
    EXPECT_FLOAT_EQ(half->transform().position().y, 1.0f);
    EXPECT_FLOAT_EQ(half->transform().position().x, 5.0f);
    Linked* user = world().findByPath("/User")->getComponent<Linked>();
    EXPECT_EQ(user->target.get(), half);
    // User stands outside the template's copy and still reaches the copy's root, and through
    // target its child, by their paths in the scene.
    EXPECT_EQ(user->peer.get(), p1->getComponent<Linked>());
}

// References name same-named siblings by ordinal: among the roots, and under a template's copy whose own
// children count before the ones the scene adds.
TEST_F(SceneLoaderTest, ReferencesToSameNamedSiblingsPickTheirOrdinal) {
    // The three Zones differ only in x (1, 2, 3) and the two Halfs under P in speed (2 from the
    // template, 9 from the scene), so the value found tells which one a reference chose.
    writeContent("scenes/c.json", R"({"name": "SceneC", "objects": [
        {"name": "Zone", "position": [1, 0, 0]}, {"name": "Other"}, {"name": "Zone", "position": [2, 0, 0]},
        {"name": "Zone", "position": [3, 0, 0]},
        {"name": "P", "template": "pair", "children": [{"name": "Half", "components": [{"type": "Linked", "speed": 9}]}]},
        {"name": "User", "components": [{"type": "Linked", "target": "/Zone#3", "peer": "/P/Half#2"}]}
    ]})");
    std::string error;
    ASSERT_TRUE(world().loadSceneFileNow(contentDir() / "scenes/c.json", 2, error)) << error;
    const Linked* user = world().findByPath("/User")->getComponent<Linked>();
    ASSERT_NE(user->target.get(), nullptr);
    // Zone#3 is the one at x = 3: the object called Other between them is not counted.
    EXPECT_FLOAT_EQ(user->target.get()->transform().position().x, 3.0f);
    ASSERT_NE(user->peer.get(), nullptr);
    // The template's own Half comes first, so #2 is the one that the scene added.
    EXPECT_FLOAT_EQ(user->peer.get()->speed, 9.0f);
}

TEST_F(SceneLoaderTest, InstantiateRemapsReferencesInsideTheCopy) {
    std::string error;
    ASSERT_TRUE(world().loadSceneNow(0, error)) << error;
    GameObject* p1 = world().findByPath("/P1");
    GameObject* copy = world().instantiate(*p1);
    // Reached through the copy itself, so the check does not depend on what name or path the copy
    // is given.
    GameObject* copyHalf = &copy->transform().child(0)->gameObject();
    EXPECT_EQ(copy->getComponent<Linked>()->target.get(), copyHalf);
    EXPECT_EQ(copyHalf->getComponent<Linked>()->target.get(), copy);
    // A reference outside the copied tree stays as it was.
    GameObject* user = world().findByPath("/User");
    GameObject* userCopy = world().instantiate(*user);
    // The target is compared with the original Half, as copying User alone makes no new Half to
    // point to.
    EXPECT_EQ(userCopy->getComponent<Linked>()->target.get(), world().findByPath("/P1/Half"));
}

TEST_F(SceneLoaderTest, PersistentObjectsSurviveAndSecondCopiesRemoveThemselves) {
    std::string error;
    ASSERT_TRUE(world().loadSceneNow(0, error)) << error;
    // Lets the first Keeper have its start in SceneA, so that the count at the end can show
    // whether the change of scene caused another.
    stepFrames(1);
    Keeper* keeper = Keeper::instance.get();
    ASSERT_NE(keeper, nullptr);
    world().loadScene(1); // at the end of the frame
    // loadScene only records the request: SceneA stays active until the frame has been stepped.
    EXPECT_EQ(world().activeSceneName(), "SceneA");
    stepFrames(1);
    EXPECT_EQ(world().activeSceneName(), "SceneB");
    EXPECT_EQ(world().findByPath("/Floor"), nullptr);
    EXPECT_NE(world().findByPath("/Other"), nullptr);
    // The same component as before the load, not a new one in its place.
    EXPECT_EQ(Keeper::instance.get(), keeper);
    // SceneB's Keeper found the instance taken when it woke and destroyed its own object.
    EXPECT_EQ(world().findObjectsOfType<Keeper>().size(), 1u);
    stepFrames(1);
    // Still 1: the survivor is not started again in the new scene. The extra frame gives a second
    // start time to happen.
    EXPECT_EQ(keeper->starts, 1);
}

// Each awake sees the whole scene, whatever the order of the file; an object switched off by an earlier
// awake never wakes; every start comes after every awake.
TEST_F(SceneLoaderTest, EveryAwakeSeesTheWholeSceneAndAllAwakesPrecedeTheStarts) {
    Seeker::awakes = 0;
    // Early comes first but looks for Late and its child, which stand last in the file, so its
    // awake succeeds only if all objects were built before any was woken.
    const auto file = writeContent("scenes/order.json", R"({"name": "Order", "objects": [
        {"name": "Early", "components": [{"type": "Seeker", "hide": "/Hidden"}]},
        {"name": "Hidden", "components": [{"type": "Seeker"}]},
        {"name": "Late", "tag": "Late", "components": [{"type": "Seeker"}], "children": [{"name": "Child"}]}
    ]})");
    std::string error;
    ASSERT_TRUE(world().loadSceneFileNow(file, 0, error)) << error;
    stepFrames(1);
    // Early and Late; Hidden was switched off before its turn came.
    EXPECT_EQ(Seeker::awakes, 2);
    for (const char* path : {"/Early", "/Late"}) {
        SCOPED_TRACE(path);
        const Seeker* s = world().findByPath(path)->getComponent<Seeker>();
        EXPECT_TRUE(s->sawTag);
        EXPECT_TRUE(s->sawPath);
        // Both starts saw the full count of 2, so neither ran between the two awakes.
        EXPECT_EQ(s->awakesAtStart, 2);
    }
    // Early woke while Hidden was still on; Late woke after Early had switched it off.
    EXPECT_EQ(world().findByPath("/Early")->getComponent<Seeker>()->seekersSeen, 3u);
    // The search by type counts active objects only. Early's 3 includes Hidden and Late, which had
    // not yet woken; Late no longer sees Hidden.
    EXPECT_EQ(world().findByPath("/Late")->getComponent<Seeker>()->seekersSeen, 2u);
    EXPECT_EQ(world().findByPath("/Hidden")->getComponent<Seeker>()->awakesAtStart, -1);
}

TEST_F(SceneLoaderTest, BrokenFilesAreRejectedWholeWithFileObjectAndField) {
    struct Case {
        std::string body;
        std::string expected; // part of the message after the file name
    };
    // A children chain far deeper than any scene: refused before anything walks it.
    std::string deep = R"({"name": "X", "objects": [{"name": "Top", "children": [)";
    // The opening and closing parts balance, so the text is well-formed JSON and depth is the only
    // reason to refuse it.
    for (int i = 0; i < 20000; ++i) deep += R"({"name": "C", "children": [)";
    for (int i = 0; i < 20000; ++i) deep += "]}";
    deep += "]}]}";
    // 1e400 is beyond the range of a double, whose largest value is about 1.8e308.
    const auto huge =
        writeContent("templates/huge.json", R"({"name": "Root", "components": [{"type": "Linked", "speed": 1e400}]})");
    // Here the depth lies inside a field's value, in 30000 nested arrays, rather than in a chain
    // of children.
    const auto deepTemplate =
        writeContent("templates/deep.json", R"({"name": "Root", "components": [{"type": "Linked", "kinds": )" +
                                                std::string(30000, '[') + std::string(30000, ']') + "}]}");
    // Each expected text begins with the bracket that closes the file name. The number cases
    // differ in where they fail: 1e400 fits no double, so the file as a whole is refused, while
    // 1e39 fits a double but not a float (at most about 3.4e38), so the message can name object
    // and field. Likewise 99999999999 is too large for a 32-bit int, and [1] gives its place in
    // the list. The bytes ff fe are not valid UTF-8, which JSON text has to be.
    const Case cases[] = {
        {R"({"name": "X", "objects": [{"name": "A", "children": [{"name": 7}]}]})",
         "] /A/?: field \"name\": expected a string, got 7"},
        {R"({"name": "X", "objects": [{"name": ["A"]}]})", "] /?: field \"name\": expected a string, got an array"},
        {R"({"name": "X", "objects": [{"name": "A", "components": [{"type": "Linked", "speed": 1e400}]}]})",
         "] holds a number out of range"},
        {R"({"name": "X", "objects": [{"name": "A", "components": [{"type": "Linked", "speed": 1e39}]}]})",
         "] /A: Linked: field \"speed\": number 1e+39 is out of range"},
        {R"({"name": "X", "objects": [{"name": "A", "components": [{"type": "Linked", "kinds": [3, 99999999999]}]}]})",
         "] /A: Linked: field \"kinds\": [1]: integer 99999999999 is out of range"},
        {R"({"name": "X", "objects": [{"name": "A", "components": [{"type": "Linked", "target": "/A#99999999999999"}]}]})",
         "] /A: Linked: field \"target\": no object at \"/A#99999999999999\""},
        {deep, "] /Top/C/C/…/C: nested deeper than 256"},
        {R"({"name": "X", "objects": [{"name": "Floor", "children": [{"name": "Press",
            "components": [{"type": "Linked", "speed": "fast"}]}]}]})",
         "] /Floor/Press: Linked: field \"speed\": expected a number, got \"fast\""},
        {R"({"name": "X", "objects": [{"name": "A", "components": [{"type": "Nope"}]}]})",
         "] /A: components[0]: unknown component type \"Nope\""},
        {R"({"name": "X", "objects": [{"name": "A", "components": [{"type": "Linked", "target": "/Missing"}]}]})",
         "] /A: Linked: field \"target\": no object at \"/Missing\""},
        {R"({"name": "X", "objects": [{"name": "A", "components": [{"type": "Linked", "sped": 1}]}]})",
         "] /A: Linked has no field \"sped\""},
        {R"({"name": "X", "objects": [{"name": "A", "posiiton": [0, 0, 0]}]})", "] /A: unknown key \"posiiton\""},
        {R"({"name": "X", "objects": [{"name": "A", "template": "absent"}]})", "] /A: field \"template\": template: ["},
        {R"({"name": "X", "objects": [)", "] is not valid JSON"},
        {"{\"name\": \"X\", \"objects\": [{\"name\": \"\xff\xfe\"}]}", "] is not valid JSON"},
        // A template is refused with its own file's name.
        {R"({"name": "X", "objects": [{"name": "A", "template": "huge"}]})",
         "] /A: field \"template\": template: [" + huge.string() + "] holds a number out of range"},
        {R"({"name": "X", "objects": [{"name": "A", "template": "deep"}]})",
         "] /A: field \"template\": template: [" + deepTemplate.string() + "] /Root/?: nested deeper than 256"},
    };
    std::string error;
    // A good scene has to be running first, or there would be nothing for a refused load to
    // disturb.
    ASSERT_TRUE(world().loadSceneNow(0, error)) << error;
    const std::size_t objectsBefore = world().liveObjects().size();
    for (const Case& c : cases) {
        // Cut to 200 characters because the deep case is over half a million long and would swamp
        // a failure report.
        SCOPED_TRACE(c.body.substr(0, 200));
        const auto file = writeContent("scenes/broken.json", c.body);
        EXPECT_FALSE(world().loadSceneFileNow(file, 5, error));
        // Looks for the expected text anywhere in the message, so cases may give only its
        // beginning, as the one with the absent template does.
        EXPECT_NE(error.find("scene: [" + file.string() + c.expected), std::string::npos) << error;
        // Nothing of the broken scene stays, and the running scene is untouched.
        EXPECT_EQ(world().activeSceneName(), "SceneA");
        // An equal count means that no object built before the error was found has been left
        // behind.
        EXPECT_EQ(world().liveObjects().size(), objectsBefore);
    }
}
