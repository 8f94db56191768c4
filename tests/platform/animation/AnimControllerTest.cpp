/*
 * Checks that animator controller and clip files load into the expected states, parameters and
 * clips, and that bad input is refused with a message that says where the trouble is. The error
 * tests start from one valid document and break a single value, or write small files to a
 * temporary folder. The last two tests load the shipped files from the source tree and compare
 * them with tables of the names the game uses. Loading returns an empty optional on failure and
 * puts the reason in the error string.
 */
#include "platform/detail/AnimController.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace bw::platform::detail;
using nlohmann::json;

namespace {

// A valid controller to break one piece at a time.
const char* baseJson = R"({
    "parameters": {"Idle": "trigger", "Walking": "trigger", "WalkingSpeed": "float"},
    "states": [
        {"name": "Idle", "clip": "Stand", "transitions": [{"to": "Walking", "trigger": "Walking"}]},
        {"name": "Walking", "clip": "Walk", "transitions": [{"to": "Idle", "trigger": "Idle"}]}
    ],
    "clips": {
        "Stand": {"wrap": "loop", "length": 1, "tracks": [{"path": "Body", "property": "scale", "keys": [[0, [1,1,1]]]}]},
        "Walk": {"wrap": "loop", "tracks": [{"path": "Body/LegL", "property": "rotation", "keys": [[0, [30,0,0]], [1, [-30,0,0]]]}]}
    }
})";

// The path is just a label here: the document is already parsed, and the label comes back in
// brackets in the message. If the document loads after all, the check fails and the returned text
// is normally empty, so the searches in the caller fail too.
std::string loadError(const json& document) {
    std::string error;
    auto c = AnimController::fromJson(document, "content/animators/bad.json", {}, error);
    EXPECT_FALSE(c.has_value());
    return error;
}

} // namespace

// Covers the valid document that the error cases start from, so a failure there comes from the
// value they changed and not from the base.
TEST(AnimController, LoadsStatesParametersAndClips) {
    std::string error;
    auto c = AnimController::fromJson(json::parse(baseJson), "base.json", {}, error);
    ASSERT_TRUE(c.has_value()) << error;
    EXPECT_EQ(c->states().size(), 2u);
    EXPECT_EQ(c->states()[c->defaultState()].name, "Idle"); // the first state unless one is named
    EXPECT_EQ(c->parameters()[static_cast<std::size_t>(c->parameterIndex("WalkingSpeed"))].type, AnimParamType::Float);
    // One channel for the scale of Body and one for the rotation of Body/LegL; a channel is a pair
    // of path and property.
    EXPECT_EQ(c->clips().channels().size(), 2u);
}

// Each message must lead from the file through the state or clip and the index down to the field,
// so that someone editing a controller can find the place.
TEST(AnimController, ErrorsNameTheFileThePlaceAndTheField) {
    struct Case {
        const char* what;
        const char* pointer; // JSON pointer of the value to replace
        json value;
        std::vector<std::string> expected; // parts the message must contain
    };
    // Some rows need the base document to make sense. Walk gives no length, so its last key at 1 s
    // sets it and an event at 2 s falls outside. Two keys at the same time count as out of order,
    // because times must strictly increase. Bytes that are not UTF-8 must come out as replacement
    // characters, one for each bad byte, so the message itself stays valid text.
    const Case cases[] = {
        {"unknown target state",
         "/states/0/transitions/0/to",
         "Walkin",
         {"[content/animators/bad.json]", "state \"Idle\": transition 0: field \"to\"", "no state named \"Walkin\""}},
        {"unknown clip", "/states/1/clip", "walk", {"state \"Walking\": field \"clip\"", "no clip named \"walk\""}},
        {"misspelt field",
         "/states/0/transitons",
         json::array(),
         {"state \"Idle\": field \"transitons\"", "unknown field"}},
        {"trigger naming a float",
         "/states/0/transitions/0/trigger",
         "WalkingSpeed",
         {"state \"Idle\": transition 0: field \"trigger\"", "\"WalkingSpeed\" is a float, not a trigger"}},
        {"condition without comparison",
         "/states/0/transitions/0/conditions",
         json::parse(R"([{"parameter": "WalkingSpeed"}])"),
         {"transition 0: condition 0", "needs \"greater\" or \"less\""}},
        {"condition on no parameter",
         "/states/1/transitions/0/conditions",
         json::parse(R"([{"parameter": "Speed", "greater": 1}])"),
         {"state \"Walking\": transition 0: condition 0: field \"parameter\"", "no parameter named \"Speed\""}},
        {"transition that never waits",
         "/states/0/transitions/0",
         json::parse(R"({"to": "Walking"})"),
         {"state \"Idle\": transition 0", "needs a trigger, conditions or an exit time"}},
        {"keys out of order",
         "/clips/Walk/tracks/0/keys",
         json::parse(R"([[0, [0,0,0]], [0, [1,0,0]]])"),
         {"clip \"Walk\": track 0: field \"keys\": key 1", "does not come after the previous key"}},
        {"key value not a vector",
         "/clips/Walk/tracks/0/keys",
         json::parse(R"([[0, [0,0]]])"),
         {"clip \"Walk\": track 0: field \"keys\": key 0", "expected three numbers"}},
        {"unknown property",
         "/clips/Stand/tracks/0/property",
         "size",
         {"clip \"Stand\": track 0: field \"property\"", "got \"size\""}},
        {"unknown wrap", "/clips/Stand/wrap", "forever", {"clip \"Stand\": field \"wrap\"", "got \"forever\""}},
        {"duplicate state", "/states/1/name", "Idle", {"state 1: field \"name\"", "a second state named \"Idle\""}},
        {"wrong parameter type", "/parameters/Idle", "trigger!", {"parameter \"Idle\": field \"type\""}},
        {"unknown default state", "/defaultState", "Run", {"field \"defaultState\"", "no state named \"Run\""}},
        {"event past the end",
         "/clips/Walk/events",
         json::parse(R"([{"time": 2, "function": "AddLeftStep"}])"),
         {"clip \"Walk\": event 0: field \"time\"", "outside the clip"}},
        {"text that is not UTF-8",
         "/clips/Stand/length",
         "\xff\xfe",
         {"clip \"Stand\": field \"length\"", "got \"\xef\xbf\xbd\xef\xbf\xbd\""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Parsed afresh for each case, so one broken value does not carry over into the next.
        json document = json::parse(baseJson);
        // A pointer to a member that does not exist yet adds it. The misspelt field, the
        // conditions, the events and the default state get into the document this way.
        document[json::json_pointer(c.pointer)] = c.value;
        const std::string error = loadError(document);
        // The parts are searched for one by one, so the wording between them may change without
        // breaking the test.
        for (const std::string& part : c.expected) EXPECT_NE(error.find(part), std::string::npos) << error;
    }
}

// Files beyond what the parser can hold are refused with their name, not a crash.
TEST(AnimController, NumbersBeyondRangeAndDeepNestingAreRefusedWithTheFileName) {
    const auto dir = std::filesystem::path(testing::TempDir()) / "anim_bad_input_test";
    std::filesystem::create_directories(dir);
    struct Case {
        const char* file;
        std::string text;
        const char* expected;
    };
    // 1e400 is too large for a double, whose limit is about 1.8e308. The second text nests 30000
    // arrays, far beyond the limit of 256 that its message states.
    const Case cases[] = {
        {"huge.json", R"({"states": [{"name": "Idle", "speed": 1e400}]})", "holds a number out of range"},
        {"deep.json", R"({"states": )" + std::string(30000, '[') + std::string(30000, ']') + "}",
         "nested deeper than 256"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // The temporary stream closes at the end of the statement, so the text is on disk before
        // loadFile reads it.
        std::ofstream(dir / c.file) << c.text;
        std::string error;
        EXPECT_FALSE(AnimController::loadFile(dir / c.file, error).has_value());
        // The message must carry the path exactly as it was passed in, folder included, between
        // brackets.
        EXPECT_NE(error.find(std::string("[").append((dir / c.file).string()).append("]")), std::string::npos) << error;
        EXPECT_NE(error.find(c.expected), std::string::npos) << error;
    }
}

// The third argument of fromJson is the folder that include paths are resolved against; the label
// in the second argument plays no part in finding them.
TEST(AnimController, IncludesClipFilesRelativeToTheController) {
    const auto dir = std::filesystem::path(testing::TempDir()) / "anim_include_test";
    std::filesystem::create_directories(dir / "clips");
    {
        // As temporaries, these streams are closed before the first include is read.
        std::ofstream(dir / "clips" / "shared.json") << R"({"clips": {"Stand": {"wrap": "loop", "length": 1,
            "tracks": [{"path": "Body", "property": "scale", "keys": [[0, [1,1,1]]]}]}}})";
        // A number where the track list belongs, so the file parses as JSON but fails as a clip
        // set.
        std::ofstream(dir / "broken.json") << R"({"clips": {"Stand": {"tracks": 3}}})";
    }
    // The document has no clips of its own, so its state can find Stand through the include alone.
    json document = json::parse(R"({"include": ["clips/shared.json"], "states": [{"name": "Idle", "clip": "Stand"}]})");
    std::string error;
    auto c = AnimController::fromJson(document, (dir / "c.json").string(), dir, error);
    ASSERT_TRUE(c.has_value()) << error;
    EXPECT_NE(c->clips().find("Stand"), nullptr);

    // Errors inside an included file name that file; a missing one is named too.
    document["include"] = json::array({"broken.json"});
    EXPECT_FALSE(AnimController::fromJson(document, "c.json", dir, error).has_value());
    // The search starts at the file name and leaves out the folder before it. The closing bracket
    // right after the name shows that the message blames the included file and not c.json.
    EXPECT_NE(error.find("broken.json] clip \"Stand\": field \"tracks\""), std::string::npos) << error;
    document["include"] = json::array({"missing.json"});
    EXPECT_FALSE(AnimController::fromJson(document, "c.json", dir, error).has_value());
    EXPECT_NE(error.find("missing.json] cannot open the file"), std::string::npos) << error;
    // Removed at the end. A folder left by an aborted run does no harm, because creating it again
    // succeeds and the files are overwritten.
    std::filesystem::remove_all(dir);
}

namespace {

// Points into the source tree, so the tests read the content files themselves and an edit there is
// checked without a copy step.
const std::filesystem::path animatorsDir = std::filesystem::path(BW_SOURCE_DIR) / "content" / "animators";

// What one controller file must offer. Names missing from a row are not checked, so a new trigger,
// float or state used by the game has to be added here by hand.
struct ShippedController {
    const char* file;
    std::vector<std::string> triggers;
    std::vector<std::string> floats;
    std::vector<std::string> states; // state names game code compares with or reaches
};

} // namespace

TEST(AnimController, ShippedControllersOfferTheNamesTheGameCalls) {
    // The names must match the files letter for letter. In the player and helper rows the trigger
    // is Holding while the state is Holidng, so changing the spelling on one side alone breaks the
    // lookup.
    const ShippedController controllers[] = {
        {"player.json",
         {"Idle", "Walking", "Holding", "Holding_Scooter", "Driving", "Trolley", "Fall", "Win", "LetsGo"},
         {"WalkingSpeed"},
         {"Idle", "Holidng"}},
        {"customer.json", {"Walking", "Idle", "Holding"}, {"WalkingSpeed"}, {"Idle"}},
        {"helper.json", {"Idle", "Walking", "Holding", "ShakeHand"}, {}, {"Idle", "Holidng"}},
        {"operator.json", {"Walking", "Idle", "Working_1", "Working_2", "Working_3"}, {}, {"Idle"}},
        {"engineer.json", {"Walking", "Idle", "ShakeHand", "Working_1", "Working_2", "Working_3"}, {}, {"Idle"}},
        {"secretary.json", {"Calling", "Typing", "Idle"}, {}, {"Calling", "Typing", "Idle"}},
    };
    for (const ShippedController& s : controllers) {
        SCOPED_TRACE(s.file);
        std::string error;
        auto c = AnimController::loadFile(animatorsDir / s.file, error);
        ASSERT_TRUE(c.has_value()) << error;
        for (const std::string& t : s.triggers) {
            const int p = c->parameterIndex(t);
            // A missing name gives a negative index. The test must stop here, since the cast below
            // would turn it into a huge position in the list.
            ASSERT_GE(p, 0) << t;
            EXPECT_EQ(c->parameters()[static_cast<std::size_t>(p)].type, AnimParamType::Trigger) << t;
            // Every trigger leads somewhere: a trigger no transition reads would stay set for ever.
            bool used = false;
            // A trigger counts as used when its index appears among a transition's conditions. The
            // flag keeps an earlier hit, so one use anywhere is enough.
            const auto uses = [&](const AnimTransition& tr) {
                for (const AnimCondition& cond : tr.conditions) used = used || cond.parameter == std::uint32_t(p);
            };
            // Transitions that can start from any state are held apart from those of the single
            // states, so both lists have to be searched.
            for (const AnimTransition& tr : c->anyStateTransitions()) uses(tr);
            for (const AnimState& st : c->states())
                for (const AnimTransition& tr : st.transitions) uses(tr);
            EXPECT_TRUE(used) << t;
        }
        // Floats are checked for presence and type only; unlike a trigger, one that no transition
        // reads is not reported.
        for (const std::string& f : s.floats) {
            const int p = c->parameterIndex(f);
            ASSERT_GE(p, 0) << f;
            EXPECT_EQ(c->parameters()[static_cast<std::size_t>(p)].type, AnimParamType::Float) << f;
        }
        for (const std::string& st : s.states) EXPECT_GE(c->stateIndex(st), 0) << st;
    }
}

// These files are loaded as plain clip sets, without states or parameters, so clip names and the
// default clip are all there is to compare.
TEST(AnimClipSet, ShippedClipFilesHoldTheClipsTheGamePlays) {
    struct Case {
        const char* file;
        std::vector<std::string> clips;
        const char* defaultClip;
    };
    // A row with a single clip expects that clip to be the default as well. A file may hold more
    // clips than its row lists without failing.
    const Case cases[] = {
        {"door.json", {"OpenDoorAni", "CloseDoorAni"}, ""},
        {"claw.json", {"GrabClosePoseAni", "GrabOpenAni", "GrabCloseAni", "GrabOpenPoseAni"}, ""},
        {"bonus_options.json", {"Free_LeftPickedAni", "Free_RightPickedAni"}, ""},
        {"bonus_panel.json", {"BonusPickedAni"}, "BonusPickedAni"},
        {"coke_blue.json", {"CokeBlueOpenAni", "CokeBlueCloseAni"}, ""},
        {"tm_box.json", {"TM_BOX_Open"}, "TM_BOX_Open"},
        {"truck.json", {"TruckLeaveAni"}, "TruckLeaveAni"},
        {"machine_work.json", {"MachineWorkAni"}, "MachineWorkAni"},
        {"packing.json", {"PackingAni"}, "PackingAni"},
        {"cow.json", {"CowWalkAni"}, "CowWalkAni"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        std::string error;
        auto set = AnimClipSet::loadFile(animatorsDir / c.file, error);
        // Stops the whole test at the first file that does not load, while a missing clip name
        // below is reported and the loop goes on.
        ASSERT_TRUE(set.has_value()) << error;
        for (const std::string& name : c.clips) EXPECT_NE(set->find(name), nullptr) << name;
        EXPECT_EQ(set->defaultClip(), c.defaultClip);
    }
}
