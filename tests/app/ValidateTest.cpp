/*
 * Runs the game binary with --validate on scene files and checks its exit code and the messages on
 * its standard output. The shipped content must pass, while hand-broken scenes must fail with a
 * message naming the object and what is wrong with it. The level-design tests start from one small
 * factory built in JSON, which must pass first, and give each case a fresh copy with a change made
 * through the find-or-create helpers. The changed scene is written to a temporary folder, judged
 * by a new process, and the expected text is searched for in what that process printed.
 */
#include "support/Process.h"
#include "support/SceneFixture.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <functional>
#include <string>

using bw::test::runProcess;
using Json = nlohmann::json;

TEST(Validate, AllShippedContentPasses) {
    // No scene file is named here, only the content folder, unlike the calls below that put a file
    // right after --validate.
    const auto r = runProcess(bw::test::beltworksBinary(), {"--validate", "--content", bw::test::repoContentDir()});
    // The exit code is the whole verdict; the output is attached only so that a failure shows
    // which messages caused it.
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
}

// Covers mistakes in single fields, where the message has to lead from the file through the object
// and component to the field. The scenes hold one object each, so no level design is needed to
// provoke them.
TEST(Validate, BrokenFixturesAreReportedWithFileObjectAndField) {
    struct Case {
        const char* body;
        const char* expected;
    };
    // One mistake per body: a number just past the top of its enumeration (13 where 0 to 12 are
    // allowed), a path to an object the scene lacks, and a field name the component does not know.
    const Case cases[] = {
        {R"({"name": "X", "objects": [{"name": "Flow", "components": [{"type": "AdsManager", "rVType": 13}]}]})",
         "/Flow: AdsManager: field \"rVType\": enumeration number 13 is out of range (0 to 12)"},
        {R"({"name": "X", "objects": [{"name": "Flow", "components": [{"type": "GameManager", "WinPanel": "/UI/Win"}]}]})",
         "/Flow: GameManager: field \"WinPanel\": no object at \"/UI/Win\""},
        {R"({"name": "X", "objects": [{"name": "Flow", "components": [{"type": "MoneyManager", "money": 3}]}]})",
         "/Flow: MoneyManager has no field \"money\""},
    };
    bw::test::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        // The same name serves each case, which works because runProcess has returned an exit code
        // before the next body is written.
        const auto file = dir.write("broken.json", c.body);
        const auto r = runProcess(bw::test::beltworksBinary(),
                                  {"--validate", file.string(), "--content", bw::test::repoContentDir()});
        EXPECT_NE(r.exitCode, 0);
        // The bracketed path must be exactly the one passed on the command line, so a message
        // about some other file, or one that lost its object path, does not satisfy the case.
        EXPECT_NE(r.out.find("scene: [" + file.string() + "] " + c.expected), std::string::npos) << r.out;
    }
}

namespace {

// A small factory that obeys every level-design rule: a plastic pile feeds a duck belt (sold at a one-counter
// shop), a painter makes robot paint from ducks, and three zones lead from the first purchase to the
// factory-completing one.
//   sequence: Zone1 (0) -> Belt (1), Zone2 (2) -> Painter (3), End (4, completes the factory)
Json factory() {
    // Product numbers tie the chain together: the pile gives 17, the belt turns 17 into 1, the
    // painter turns 1 into 20. What a zone unlocks starts inactive, and each zone but the last
    // lists the next zone at the end of its UnlockObjs. The pile has a refillInterval so that the
    // belt does not run dry, and only the belt's stack is sellable. The cases below each upset one
    // of these points, so a change here can alter the positions and names their messages expect.
    return Json::parse(R"({"name": "Fixture", "objects": [
      {"name": "LevelManger", "components": [{"type": "LevelManger",
          "UnlockComponents": ["/Zone1", "/Belt", "/Zone2", "/Painter", "/End"]}]},
      {"name": "Pile", "components": [{"type": "FinishProduct"},
          {"type": "BulkResources", "outputType": 17, "amount": 40, "refillInterval": 1, "finishProduct": "/Pile"}]},
      {"name": "Zone1", "components": [{"type": "BuyZone", "requiredNum_First": 10, "UnlockObjs": ["/Belt", "/Zone2"]}]},
      {"name": "Belt", "active": false, "components": [
          {"type": "MachineController", "outputType": 1, "isRequiredInput": true, "firstInputType": 17,
           "receiver": "/Belt", "finishProduct": "/Belt"},
          {"type": "Receiver"}, {"type": "FinishProduct", "isSellable": true}]},
      {"name": "Zone2", "active": false, "components": [{"type": "BuyZone", "requiredNum_First": 50,
          "UnlockObjs": ["/Painter", "/End"]}]},
      {"name": "Painter", "active": false, "components": [
          {"type": "MachineController", "machineType": 1, "outputType": 20, "isRequiredInput": true,
           "firstInputType": 1, "receiver": "/Painter", "finishProduct": "/Painter"},
          {"type": "Receiver"}, {"type": "FinishProduct"}]},
      {"name": "End", "active": false, "components": [{"type": "BuyZone", "requiredNum_First": 200,
          "UnlockFactory": true}]},
      {"name": "Shop", "components": [{"type": "BuyerZone", "customerObj": "@customers/Customer",
          "PointA": "/Shop/A", "PointB": "/Shop/B", "customerPoints_A": "/Shop/Counter"}],
        "children": [{"name": "A"}, {"name": "B"}, {"name": "Counter", "components": [
            {"type": "CustomerPoint", "firstQPoint": "/Shop/A", "MoneyZone": "/Cash"}]}]},
      {"name": "Cash", "components": [{"type": "MoneyZone"}]}
    ]})");
}

// Finds an object by name or appends a bare one, so a case can use the same call to change the
// fixture and to extend it. Only the top level is searched: a child such as /Shop/Counter is not
// found by its name, and asking for "Counter" would add a second, unrelated object.
Json& object(Json& scene, const std::string& name) {
    for (Json& o : scene["objects"])
        if (o["name"] == name) return o;
    // Appending can move the array's elements, so a reference taken earlier from one of these
    // helpers may dangle afterwards. The cases therefore look objects up anew for each change
    // instead of keeping references.
    scene["objects"].push_back({{"name", name}});
    return scene["objects"].back();
}

// Finds the first component of the type on the named object, creating the object, its component
// list and the component as needed. A new component carries only its type. Assigning a whole value
// to the result replaces the type too, which is why such assignments below repeat it.
Json& component(Json& scene, const std::string& name, const std::string& type) {
    for (Json& c : object(scene, name)["components"])
        if (c["type"] == type) return c;
    // For a new object "components" is still null here; the JSON library turns null into an array
    // on the first push_back.
    object(scene, name)["components"].push_back({{"type", type}});
    return object(scene, name)["components"].back();
}

// The position of an entry in this list is the "at N" of the messages: in the fixture /Zone1 is at
// 0 and /End at 4.
Json& sequence(Json& scene) {
    return component(scene, "LevelManger", "LevelManger")["UnlockComponents"];
}

// Order matters in this list, since the next zone has to come last. For a zone without UnlockObjs,
// such as End, the access creates the field, ready to be assigned.
Json& unlocks(Json& scene, const std::string& zone) {
    return component(scene, zone, "BuyZone")["UnlockObjs"];
}

// Takes the scene as JSON so that a case can change it in memory. Each call writes to the same
// file name in the folder, so the result belongs to the latest scene only.
bw::test::ProcessResult validate(const bw::test::TempDir& dir, const Json& scene) {
    const auto file = dir.write("factory.json", scene.dump(1));
    return runProcess(bw::test::beltworksBinary(),
                      {"--validate", file.string(), "--content", bw::test::repoContentDir()});
}

} // namespace

// Each case breaks the fixture in one respect and expects the message for it, with the positions
// that follow from the changed sequence.
TEST(Validate, LevelDesignRulesNameEachFaultOfTheSequenceTheMachinesAndTheShops) {
    bw::test::TempDir dir;
    {
        // The untouched fixture must pass first; otherwise a failing exit code below would prove
        // nothing about the change a case makes.
        const auto r = validate(dir, factory());
        EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    }
    struct Case {
        std::function<void(Json&)> breakIt;
        // Searched for as a piece of the output, so it may leave off the end of a message, and
        // further messages caused by the same change do no harm.
        const char* expected;
    };
    const Case cases[] = {
        // The unlock sequence.
        {[](Json& s) {
             // Only the order changes. Zone1 still unlocks both, but now /Zone2 is at 1 and /Belt
             // at 2, so the zone is no longer the last thing Zone1 unlocks.
             sequence(s) = {"/Zone1", "/Zone2", "/Belt", "/Painter", "/End"};
         },
         "/Zone1: BuyZone: unlocks /Zone2 at 1 but /Belt at 2 stands after it; the next zone must be the last one "
         "it unlocks"},
        {[](Json& s) { unlocks(s, "Zone1") = {"/Zone2"}; },
         "/LevelManger: LevelManger: no buy zone unlocks /Belt at 1, so it would appear only after a restart; only "
         "the first entry stands in the factory without one"},
        {[](Json& s) {
             // /Belt is at 1 and Zone2 itself at 2, so this entry points backwards in the
             // sequence.
             unlocks(s, "Zone2") = {"/Belt", "/Painter", "/End"};
         },
         "/Zone2: BuyZone: at 2 unlocks /Belt at 1, which does not stand after it; a zone unlocks only later entries"},
        {[](Json& s) {
             // The fixture has no sign, so this creates one. It is hidden because unlocking an
             // object already shown is a mistake of its own, tested further down.
             object(s, "Sign")["active"] = false;
             unlocks(s, "Zone2") = {"/Sign", "/Painter", "/End"};
         },
         "/Zone2: BuyZone: unlocks /Sign, which is not in the LevelManger's UnlockComponents, so a restart would not "
         "bring it back"},
        {[](Json& s) { sequence(s).push_back("/Belt"); },
         "/LevelManger: LevelManger: /Belt stands twice in UnlockComponents (at 1 and 5); the level manager only "
         "ever records the first"},
        {[](Json& s) { object(s, "Belt")["active"] = true; },
         "/Zone1: BuyZone: unlocks /Belt, which the scene already shows; make it inactive so that it appears when "
         "bought"},
        {[](Json& s) { component(s, "End", "BuyZone")["UnlockFactory"] = false; },
         "/LevelManger: LevelManger: the last buy zone, /End at 4, does not complete the factory (UnlockFactory), "
         "and neither does a zone nor a final truck after it; the factory could never be won"},
        {[](Json& s) {
             // /End moves to 3 and a new ordinary zone takes 5, so the zone that completes the
             // factory is followed by one that does not.
             sequence(s) = {"/Zone1", "/Belt", "/Zone2", "/End", "/Painter", "/Zone3"};
             unlocks(s, "Zone2") = {"/End", "/Painter", "/Zone3"};
             // This call creates both the object and its BuyZone; the next line finds that same
             // object and hides it.
             component(s, "Zone3", "BuyZone")["requiredNum_First"] = 5;
             object(s, "Zone3")["active"] = false;
         },
         "/LevelManger: LevelManger: the last buy zone, /Zone3 at 5, does not complete the factory; /End does, and "
         "must be the last zone of UnlockComponents"},
        {[](Json& s) { unlocks(s, "End") = {"/Pile"}; },
         "/End: BuyZone: completes the factory, so the objects of its UnlockObjs are never shown; unlock them with "
         "an earlier zone"},
        {[](Json& s) { component(s, "Zone2", "BuyZone")["isUnlockWorker"] = true; },
         "/Zone1: BuyZone: its last unlocked object, /Zone2 at 2, hires a machine operator and reports nothing, so "
         "the sequence cannot go on after it; the next zone must be the last one it unlocks"},
        {[](Json& s) { unlocks(s, "Zone2") = {"/Painter"}; },
         "/Zone2: BuyZone: unlocks no further buy zone, so the factory cannot go on after it (and a restart shows no "
         "zone)"},
        {[](Json& s) { // the shop's counter under a hidden stand that nothing shows
             sequence(s) = {"/Zone1", "/Belt", "/Stand/Desk", "/Zone2", "/Painter", "/End"};
             // The desk is in the sequence and gets unlocked, but its parent is inactive and in no
             // zone's list, so showing the desk alone leaves it invisible. The whole object is
             // assigned, hence the repeated name.
             object(s, "Stand") = {
                 {"name", "Stand"}, {"active", false}, {"children", {{{"name", "Desk"}, {"active", false}}}}};
             unlocks(s, "Zone1") = {"/Belt", "/Stand/Desk", "/Zone2"};
         },
         "/LevelManger: LevelManger: /Stand/Desk at 2 stays hidden when bought and after a restart: an object above "
         "it is hidden and nothing shows it"},
        {[](Json& s) {
             // Unlike the earlier isUnlockWorker case, the hiring zone here is an extra one at 2
             // with /Zone2 still last in Zone1's list. The sequence can go on, and what remains
             // wrong is the restart.
             sequence(s) = {"/Zone1", "/Belt", "/Hire", "/Zone2", "/Painter", "/End"};
             object(s, "Hire") = {
                 {"name", "Hire"},
                 {"active", false},
                 {"components", {{{"type", "BuyZone"}, {"requiredNum_First", 5}, {"isUnlockWorker", true}}}}};
             unlocks(s, "Zone1") = {"/Belt", "/Hire", "/Zone2"};
         },
         "/LevelManger: LevelManger: /Hire at 2 hires a machine operator, which a restart does not bring back: the "
         "paid zone stays hidden and the operator is gone"},
        // Raw material that runs out.
        {[](Json& s) { component(s, "Pile", "BulkResources").erase("refillInterval"); },
         "/Belt: MachineController: takes Plastic (17), which runs out: every source of it runs dry (/Pile (a pile "
         "that is never refilled: give it a refillInterval))"},
        {[](Json& s) { // the painter's ducks come from a loose one only
             // The painter switches from ducks (1) to product 4, whose only source is the loose
             // item added below. A loose item counts as a source, so the message speaks of running
             // out, not of nothing making it.
             component(s, "Painter", "MachineController")["firstInputType"] = 4;
             object(s, "Loose") = {{"name", "Loose"},
                                   {"components", {{{"type", "ResourcesItem"}, {"resourcesType", 4}}}}};
         },
         "/Painter: MachineController: takes PopIt (4), which runs out: every source of it runs dry (only loose "
         "items)"},
        {[](Json& s) {
             // Removing the refill also starves the belt, as in the case above, so its message may
             // appear as well; this case looks only for the one about the pile's own customers.
             component(s, "Pile", "BulkResources").erase("refillInterval");
             component(s, "Pile", "FinishProduct")["isSellable"] = true;
         },
         "/Pile: BulkResources: fills a sellable stack but is never refilled, so its customers stop once it is "
         "empty; give it a refillInterval"},
        // The machines' inputs.
        {[](Json& s) { component(s, "Painter", "MachineController")["firstInputType"] = 40; },
         "/Painter: MachineController: takes Wood (40), which nothing in the scene makes (no pile, loose item or "
         "machine that can run makes it)"},
        {[](Json& s) { // the painter takes its own product: nothing else ever makes one
             // The painter's outputType is 20 as well, so it would need one of its products before
             // making the first. A machine in that position must not count as a source of its own
             // input.
             component(s, "Painter", "MachineController")["secondInputType"] = 20;
         },
         "/Painter: MachineController: takes Robot_Paint (20), which nothing in the scene makes"},
        {[](Json& s) { // the belt's plastic comes only with a field the second zone unlocks
             // With the pile hidden and in no unlock list, plastic can come only from the field.
             // The belt arrives with Zone1 at 0, but the field only with Zone2 at 2, so the belt
             // would stand idle until then.
             object(s, "Pile")["active"] = false;
             sequence(s) = {"/Zone1", "/Belt", "/Zone2", "/Field", "/Painter", "/End"};
             unlocks(s, "Zone2") = {"/Field", "/Painter", "/End"};
             object(s, "Field")["active"] = false;
             // Without isRequiredInput the field needs no input, so it is a working source and the
             // complaint is about when it comes, not whether.
             component(s, "Field", "MachineController")["outputType"] = 17;
         },
         "/Belt: MachineController: is in the factory with /Zone1 (at 0) but takes Plastic (17), which comes only "
         "with /Zone2 (at 2) (/Field)"},
        {[](Json& s) { component(s, "Painter", "MachineController")["receiver"] = nullptr; },
         "/Painter: MachineController: isRequiredInput is set but receiver is missing, so it never takes anything"},
        {[](Json& s) { component(s, "Painter", "MachineController")["firstInputType"] = 0; },
         "/Painter: MachineController: isRequiredInput is set but firstInputType is None"},
        // The shops.
        {[](Json& s) {
             component(s, "Stand", "SellingPoint") = {{"type", "SellingPoint"},
                                                      {"goodsType", 9},
                                                      {"customer", "@customers/Customer"},
                                                      {"firstQPoint", "/Stand"}};
         },
         "/Stand: SellingPoint: sells Chair (9), which nothing in the scene makes"},
        {[](Json& s) {
             // No machine or pile names /Shelf as its finishProduct, so the stack is offered for
             // sale but stays empty.
             component(s, "Shelf",
                       "FinishProduct") = {{"type", "FinishProduct"}, {"finishProductType", 4}, {"isSellable", true}};
         },
         "/Shelf: FinishProduct: is sellable but no machine or pile fills it, so customers would order PopIt (4) from "
         "it and never get it"},
        {[](Json& s) {
             // The belt's stack is sellable already, so this makes two, and a maxProductNum of 1
             // is then one short.
             component(s, "Painter", "FinishProduct")["isSellable"] = true;
             // Reached by position: child 2 of the shop is Counter, after A and B, and its
             // component 0 is the CustomerPoint. Reordering the fixture's children would put the
             // field on another object without an error here.
             object(s, "Shop")["children"][2]["components"][0]["maxProductNum"] = 1;
         },
         "/Shop/Counter: CustomerPoint: maxProductNum is 1, but the scene has 2 sellable stacks, so a two-kind order "
         "would ask for none of its second kind; make it at least 2"},
        {[](Json& s) {
             // Walker has no "active" field set to false, so it is a customer standing in the
             // scene, unlike the @customers/Customer template the fixture copies.
             object(s, "Walker")["components"] = {{{"type", "Customer"}}};
             component(s, "Shop", "BuyerZone")["customerObj"] = "/Walker";
         },
         "/Shop: BuyerZone: copies /Walker, a customer of the scene that draws its own look when it starts; every "
         "copy would wear that look too (copy a template instead)"},
        {[](Json& s) {
             // This walker is hidden, which sets it apart from the case before. Its hat is listed
             // in Outfits but not itself inactive, so each copy would start with it on.
             object(s, "Walker") = {{"name", "Walker"},
                                    {"active", false},
                                    {"components", {{{"type", "Customer"}, {"Outfits", {"/Walker/Hat"}}}}},
                                    {"children", {{{"name", "Hat"}}}}};
             component(s, "Shop", "BuyerZone")["customerObj"] = "/Walker";
         },
         "/Shop: BuyerZone: outfit part 0 (Hat) is shown in the customer it copies, so every customer would wear it"},
        {[](Json& s) { component(s, "Belt", "FinishProduct")["isSellable"] = false; },
         "/Shop: BuyerZone: no output stack of the scene is sellable (isSellable) and filled by a machine or pile, "
         "so its customers never come"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        // A fresh fixture for each case keeps one case's change from leaking into the next.
        Json scene = factory();
        c.breakIt(scene);
        const auto r = validate(dir, scene);
        EXPECT_NE(r.exitCode, 0);
        EXPECT_NE(r.out.find(c.expected), std::string::npos) << r.out << r.err;
    }
}

// Checks the truck rules on the fixture plus three trucks, then whether a convoy can take the
// place of the completing zone as the end of a factory.
TEST(Validate, TruckRulesNameEachFaultAndAConvoyEndingInAFinalTruckClosesAFactory) {
    bw::test::TempDir dir;
    // The fixture with an income truck taking ducks at a door, and a convoy of two behind the shop.
    const auto withTrucks = [] {
        Json s = factory();
        // Called only for its side effect: it adds an empty object for truckDoor to point to.
        object(s, "Door");
        component(s, "Truck", "TruckControl") = {
            {"type", "TruckControl"}, {"goodsType", 1}, {"InGame", true}, {"truckDoor", "/Door"}};
        // Lead follows Last, and Last sets neither InGame nor isFakeMoveOut, which makes it the
        // final truck that a convoy must end in.
        component(s, "Lead", "TruckControl") = {
            {"type", "TruckControl"}, {"goodsType", 1}, {"isFakeMoveOut", true}, {"followTruck", "/Last"}};
        component(s, "Last", "TruckControl") = {{"type", "TruckControl"}, {"goodsType", 1}};
        return s;
    };
    {
        const auto r = validate(dir, withTrucks());
        EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    }
    struct Case {
        std::function<void(Json&)> breakIt;
        const char* expected;
    };
    // Each case changes a single field of one truck. /Door exists but carries no TruckControl, so
    // the fourth case is about the wrong kind of object rather than a missing one; in the fifth,
    // Lead leads to Last and Last back to Lead.
    const Case cases[] = {
        {[](Json& s) { component(s, "Truck", "TruckControl")["goodsType"] = 9; },
         "/Truck: TruckControl: wants Chair (9), which nothing in the scene makes"},
        {[](Json& s) { component(s, "Truck", "TruckControl")["goodsType"] = 0; },
         "/Truck: TruckControl: goodsType is None"},
        {[](Json& s) { component(s, "Truck", "TruckControl").erase("truckDoor"); },
         "/Truck: TruckControl: an income truck (InGame) has no truckDoor to drive to"},
        {[](Json& s) { component(s, "Lead", "TruckControl")["followTruck"] = "/Door"; },
         "/Lead: TruckControl: field \"followTruck\": \"/Door\" has no component of the referenced type"},
        {[](Json& s) { component(s, "Last", "TruckControl")["followTruck"] = "/Lead"; },
         "/Lead: TruckControl: followTruck leads back to a truck of its own convoy"},
        {[](Json& s) { component(s, "Last", "TruckControl")["isFakeMoveOut"] = true; },
         "/Last: TruckControl: a convoy truck (isFakeMoveOut) with no followTruck ends its convoy; the last truck "
         "of a convoy must be a final truck (neither InGame nor isFakeMoveOut), or filling the convoy wins "
         "nothing"},
    };
    // A factory closing with a convoy in place of the completing zone: its last zone unlocks a convoy truck
    // and the final truck behind it.
    const auto closingWithAConvoy = [&] {
        Json s = withTrucks();
        // The trucks take 4 and 5, where the completing zone stood, and Zone2 at 2 becomes the
        // last buy zone. Its unlock list has to name both trucks, since each entry after the first
        // needs a zone that unlocks it.
        sequence(s) = {"/Zone1", "/Belt", "/Zone2", "/Painter", "/Lead", "/Last"};
        unlocks(s, "Zone2") = {"/Painter", "/Lead", "/Last"};
        // Hidden like other unlocked objects, because a zone may not unlock what the scene already
        // shows.
        object(s, "Lead")["active"] = false;
        object(s, "Last")["active"] = false;
        // Erasing by iterator needs a real match; the fixture's End provides it. Taking it out of
        // the sequence alone would leave a completing zone standing in the scene.
        s["objects"].erase(
            std::find_if(s["objects"].begin(), s["objects"].end(), [](const Json& o) { return o["name"] == "End"; }));
        return s;
    };
    {
        const auto r = validate(dir, closingWithAConvoy());
        EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
        // The same closing convoy, but with both trucks turned into income trucks. They get a door
        // so that the missing-truckDoor rule is met, and what is left is that no final truck
        // follows Zone2, so the factory cannot be won.
        Json income = closingWithAConvoy();
        component(income, "Last", "TruckControl")["InGame"] = true;
        component(income, "Lead", "TruckControl")["InGame"] = true;
        component(income, "Last", "TruckControl")["truckDoor"] = "/Door";
        component(income, "Lead", "TruckControl")["truckDoor"] = "/Door";
        const auto paying = validate(dir, income);
        EXPECT_NE(paying.exitCode, 0);
        EXPECT_NE(paying.out.find("/LevelManger: LevelManger: the last buy zone, /Zone2 at 2, does not complete the "
                                  "factory (UnlockFactory), and neither does a zone nor a final truck after it"),
                  std::string::npos)
            << paying.out;
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        // Starts from the scene that still has its End zone, not from the convoy closing, so the
        // factory's ending is not in question in these cases.
        Json scene = withTrucks();
        c.breakIt(scene);
        const auto r = validate(dir, scene);
        EXPECT_NE(r.exitCode, 0);
        EXPECT_NE(r.out.find(c.expected), std::string::npos) << r.out << r.err;
    }
}
