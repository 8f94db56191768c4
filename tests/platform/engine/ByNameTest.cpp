/*
 * Drives components through the byName functions, which take type, operation and field names as
 * strings and arguments as Json. A small base component and a type derived from it are registered;
 * the derived one is then looked up by either name, its operations are called and its field is
 * read and written. A second test counts log lines to check how an unknown type name is reported.
 */
#include "support/SceneFixture.h"

#include "platform/ByName.h"
#include "platform/Log.h"
#include "platform/Reflection.h"

#include <algorithm>
#include <string>

using namespace bw::platform;

namespace {

class NamedTarget : public Component {
public:
    int hits = 0;
    std::string lastWho;
    void Hit(int times) { hits += times; }
    // The handle is tested before use, so a reference to nothing is recorded as "nobody" instead
    // of being dereferenced.
    void Greet(Handle<GameObject> who) { lastWho = who.exists() ? who.get()->name() : "nobody"; }
    int Hits() { return hits; }
};

class DerivedTarget final : public NamedTarget {};

BW_REGISTER_COMPONENT(NamedTarget) {
    r.field("hits", &NamedTarget::hits);
    r.op("Hit", &NamedTarget::Hit);
    r.op("Greet", &NamedTarget::Greet);
    r.op("Hits", &NamedTarget::Hits);
}
// Registers nothing of its own: Hit, Greet, Hits and the field are found on a DerivedTarget only
// through this base link.
BW_REGISTER_COMPONENT(DerivedTarget) {
    r.base<NamedTarget>();
}

// Counts over whatever recentLogLines returns, with no notion of which test wrote a line, so the
// text searched for must be one that nothing else logs.
std::size_t linesWith(const std::string& text) {
    const auto lines = recentLogLines();
    return static_cast<std::size_t>(std::count_if(
        lines.begin(), lines.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; }));
}

} // namespace

namespace bw::test {

using ByNameTest = SceneFixture;

TEST_F(ByNameTest, FindsDerivedTypesBelowAndAboveAndCallsWithReferences) {
    GameObject& root = world().createObject("Root");
    GameObject& child = world().createObject("Child", &root.transform());
    auto& target = child.addComponent<DerivedTarget>();
    GameObject& other = world().createObject("Other");

    EXPECT_EQ(byName::component(child, "NamedTarget"), &target);
    EXPECT_EQ(byName::componentInChildren(root, "NamedTarget"), &target);
    EXPECT_EQ(byName::componentInParent(child, "DerivedTarget"), &target);
    EXPECT_EQ(byName::objectOfType(world(), "NamedTarget"), &target);
    EXPECT_TRUE(byName::isA(target, "NamedTarget"));

    EXPECT_TRUE(byName::call(&target, "Hit", Json::array({2})));
    EXPECT_EQ(byName::call(&target, "Hits"), Json(2));
    EXPECT_TRUE(byName::call(&target, "Greet", Json::array({"/Other"})));
    EXPECT_EQ(target.lastWho, "Other");
    // "#0" stands for entry 0 of the reference list passed last, here root, whereas "/Other" above
    // was resolved as a path.
    EXPECT_TRUE(byName::call(&target, "Greet", Json::array({"#0"}), {&root}));
    EXPECT_EQ(target.lastWho, "Root");
    EXPECT_TRUE(byName::set(&target, "hits", 7));
    EXPECT_EQ(byName::get(&target, "hits"), Json(7));

    // What is missing or does not fit is skipped, never half-done.
    EXPECT_FALSE(byName::call(&target, "NoSuchOperation"));
    EXPECT_FALSE(byName::call(&target, "Hit", Json::array({"seven"})));
    EXPECT_FALSE(byName::call(nullptr, "Hit", Json::array({1})));
    EXPECT_FALSE(byName::set(&target, "hits", "seven"));
    // Still the 7 set above: neither the call nor the write with "seven" touched the field.
    EXPECT_EQ(target.hits, 7);
    EXPECT_EQ(byName::component(other, "NamedTarget"), nullptr);
}

TEST_F(ByNameTest, AnUnknownTypeNameIsLoggedOnceWithTheAskingObjectsPath) {
    GameObject& asker = world().createObject("Asker");
    GameObject& second = world().createObject("Second");
    const std::string name = "NoTypeIsCalledThis";

    EXPECT_EQ(byName::component(asker, name), nullptr);
    EXPECT_EQ(byName::componentInChildren(second, name), nullptr);
    EXPECT_EQ(byName::objectOfType(world(), name), nullptr);

    EXPECT_EQ(linesWith(name), 1u);
    // The single line names Asker, whose look-up came first; the two that followed added none.
    EXPECT_EQ(linesWith(name + "\" is registered (looked for from /Asker)"), 1u);
    // The quiet look-up, for callers that report the name themselves, adds nothing.
    EXPECT_EQ(byName::findType(name), nullptr);
    EXPECT_EQ(linesWith(name), 1u);
}

} // namespace bw::test
