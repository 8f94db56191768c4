/*
 * Checks when the world calls a component's hooks and what the look-ups return as objects are
 * created, switched off and destroyed. HookRecorder appends each hook to one shared journal, and
 * the tests compare that journal with the exact sequence expected. They often clear it midway, so
 * that a comparison covers only what happened since. The remaining tests cover destruction through
 * handles, look-ups by tag, type and path, and path names.
 */
#include "support/SceneFixture.h"

#include "platform/Reflection.h"

#include <string>
#include <vector>

using namespace bw::platform;

namespace {

// One list for the whole process: it outlives each test's world, which is why SetUp has to empty
// it.
std::vector<std::string>& journal() {
    static std::vector<std::string> j;
    return j;
}

// Writes each hook it receives into the journal, prefixed by its object's name.
class HookRecorder : public Component {
public:
    void awake() override { note("awake"); }
    void onEnable() override { note("onEnable"); }
    void start() override { note("start"); }
    void update() override {
        // Off unless a test asks for it, so tests about creation and destruction are not flooded
        // with entries from every frame.
        if (logFrames) note("update");
    }
    void lateUpdate() override {
        if (logFrames) note("lateUpdate");
    }
    void fixedUpdate() override {
        if (logFrames) note("fixedUpdate");
    }
    void onDisable() override { note("onDisable"); }
    void onDestroy() override { note("onDestroy"); }
    bool logFrames = false;

private:
    // Reads the object's name when the hook runs, so the object must still be usable during
    // onDestroy.
    void note(const char* hook) { journal().push_back(gameObject().name() + "." + hook); }
};

// Creates another object from inside its update, once.
class Spawner : public Component {
public:
    void update() override {
        if (done) return;
        // Without this flag the second stepped frame would create another Child and add its hooks
        // to the journal.
        done = true;
        world().createObject("Child").addComponent<HookRecorder>().logFrames = true;
    }
    bool done = false;
};

} // namespace

BW_REGISTER_COMPONENT(HookRecorder) {
    r.field("logFrames", &HookRecorder::logFrames);
}

class Lifecycle : public bw::test::SceneFixture {
protected:
    void SetUp() override { journal().clear(); }
};

TEST_F(Lifecycle, HooksRunInOrderAndStartPrecedesFirstUpdate) {
    auto& rec = spawn<HookRecorder>("A");
    rec.logFrames = true;
    // No frame has been stepped yet: awake and onEnable run inside spawn itself, while start waits
    // for the first frame.
    EXPECT_EQ(journal(), (std::vector<std::string>{"A.awake", "A.onEnable"}));
    journal().clear();
    // After two frames 2/60 s, about 0.033 s, has gathered, which holds one step of 0.02 s. Within
    // a frame the fixed step comes before update.
    stepFrames(2); // frame 1: no fixed step yet (1/60 < 0.02); frame 2: one fixed step
    EXPECT_EQ(journal(), (std::vector<std::string>{"A.start", "A.update", "A.lateUpdate", "A.fixedUpdate", "A.update",
                                                   "A.lateUpdate"}));
}

TEST_F(Lifecycle, ObjectCreatedDuringUpdateStartsBeforeItsFirstUpdateNextFrame) {
    spawn<Spawner>("Maker");
    stepFrames(1);
    // Child was made during this frame's update, yet neither its start nor its update ran in the
    // same frame.
    EXPECT_EQ(journal(), (std::vector<std::string>{"Child.awake", "Child.onEnable"}));
    journal().clear();
    stepFrames(1);
    ASSERT_GE(journal().size(), 2u);
    EXPECT_EQ(journal()[0], "Child.start");
    // The second frame holds a fixed step, and start has to come before that too, not just before
    // update.
    EXPECT_EQ(journal()[1], "Child.fixedUpdate");
}

TEST_F(Lifecycle, DeactivationDisablesSubtreeAndAwakeWaitsForActivation) {
    GameObject& parent = world().createObject("P");
    GameObject& child = world().createObject("C", &parent.transform());
    child.addComponent<HookRecorder>();
    parent.setActive(false);
    GameObject& late = world().createObject("L", &parent.transform());
    late.addComponent<HookRecorder>(); // under an inactive parent: no awake yet
    // C loses its enabled state through its parent alone; L leaves no entry at all, not even
    // awake.
    EXPECT_EQ(journal(), (std::vector<std::string>{"C.awake", "C.onEnable", "C.onDisable"}));
    EXPECT_FALSE(child.activeInHierarchy());
    // Its own switch was never touched, so activeSelf stays true while activeInHierarchy follows
    // the parent.
    EXPECT_TRUE(child.activeSelf());
    journal().clear();
    parent.setActive(true);
    // C has already had its awake, which is not repeated; L gets the one that was held back, and
    // then onEnable.
    EXPECT_EQ(journal(), (std::vector<std::string>{"C.onEnable", "L.awake", "L.onEnable"}));
}

TEST_F(Lifecycle, DestroyedObjectReadsGoneAtOnceAndRunsItsLastHooks) {
    GameObject& go = world().createObject("D");
    go.addComponent<HookRecorder>();
    Handle<GameObject> h(&go);
    // Both handles are taken before the destroy, so they show that a handle to a component goes
    // dead along with one to its object.
    Handle<HookRecorder> hc(go.getComponent<HookRecorder>());
    world().destroy(go);
    EXPECT_FALSE(h.exists());
    EXPECT_FALSE(hc.exists());
    // No frame has passed since the destroy, so onDestroy ran inside that call.
    EXPECT_EQ(journal().back(), "D.onDestroy");
    EXPECT_EQ(world().findByPath("/D"), nullptr);
    stepFrames(1); // memory freed at the end of the frame; the handle still reads gone
    EXPECT_FALSE(h.exists());
}

TEST_F(Lifecycle, DelayedDestroyFollowsScaledTime) {
    GameObject& go = world().createObject("Later");
    Handle<GameObject> h(&go);
    world().destroy(go, 1.0f);
    // At 1/60 s a frame the delay of 1 s ends with frame 60: the object is still there after 59
    // and gone one later.
    stepFrames(59);
    EXPECT_TRUE(h.exists());
    stepFrames(1);
    EXPECT_FALSE(h.exists());
}

TEST_F(Lifecycle, LookupsSeeActiveObjectsOnly) {
    GameObject& a = world().createObject("A");
    a.setTag("Player");
    a.addComponent<HookRecorder>();
    EXPECT_EQ(world().findWithTag("Player"), &a);
    EXPECT_NE(world().findObjectOfType<HookRecorder>(), nullptr);
    a.setActive(false);
    EXPECT_EQ(world().findWithTag("Player"), nullptr);
    EXPECT_EQ(world().findObjectOfType<HookRecorder>(), nullptr);
    EXPECT_EQ(world().findByPath("/A"), &a); // paths see inactive objects too
}

TEST_F(Lifecycle, ComponentLookupOnObjectChildrenAndParents) {
    GameObject& root = world().createObject("R");
    GameObject& mid = world().createObject("M", &root.transform());
    GameObject& leaf = world().createObject("L", &mid.transform());
    auto& onMid = mid.addComponent<HookRecorder>();
    EXPECT_EQ(root.getComponentInChildren<HookRecorder>(), &onMid);
    EXPECT_EQ(leaf.getComponentInParent<HookRecorder>(), &onMid);
    // getComponent looks at the object itself only, so the component on the child M is not found.
    EXPECT_EQ(root.getComponent<HookRecorder>(), nullptr);
    mid.setActive(false);
    EXPECT_EQ(root.getComponentInChildren<HookRecorder>(), nullptr);
    // The argument true makes the search include inactive objects, which the call above skips.
    EXPECT_EQ(root.getComponentInChildren<HookRecorder>(true), &onMid);
}

TEST_F(Lifecycle, PathsNameDuplicateSiblingsByOrdinal) {
    GameObject& shop = world().createObject("Shop");
    world().createObject("Customer", &shop.transform());
    GameObject& second = world().createObject("Customer", &shop.transform());
    // Ordinals count from 1 among siblings of the same name, so the second Customer is #2.
    EXPECT_EQ(second.path(), "/Shop/Customer#2");
    EXPECT_EQ(world().findByPath("/Shop/Customer#2"), &second);
}
