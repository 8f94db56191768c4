/*
 * Checks the line protocol of the game binary from outside: requests go in on standard input, and
 * each line gets one JSON reply, in order. A refused request is answered with ok false and an
 * error text, and the lines after it are still served. The tests therefore put good requests
 * behind bad ones and match replies by position. One test leaves the protocol out and checks how
 * start-up fails on a scene that cannot be loaded.
 */
#include "platform/PrefsStore.h"
#include "support/Process.h"
#include "support/SceneFixture.h"

#include <nlohmann/json.hpp>

using bw::test::lines;
using bw::test::runProcess;
using Json = nlohmann::json;

namespace {
Json parse(const std::string& line) {
    return Json::parse(line);
}
} // namespace

TEST(ControlChannelTest, AnswersEveryLineAndGoesOnAfterErrors) {
    bw::test::TempDir data;
    // The four requests in the middle fail in different ways: an unknown op, a line that is not
    // JSON, an object that does not exist and a joystick value that is refused. The closing prefs
    // request shows that the session outlived them.
    const std::string input = "{\"op\":\"scene\"}\n"
                              "{\"op\":\"step\",\"frames\":3}\n"
                              "{\"op\":\"fly\"}\n"
                              "not json\n"
                              "{\"op\":\"get\",\"object\":\"/Nowhere\",\"component\":\"X\",\"field\":\"f\"}\n"
                              "{\"op\":\"joystick\",\"x\":2,\"y\":0}\n"
                              "{\"op\":\"prefs\"}\n";
    const auto r = runProcess(bw::test::beltworksBinary(),
                              {"--headless", "--control", "--data-dir", data.path().string(), "--content",
                               bw::test::repoContentDir(), "--scene", "0"},
                              input);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto replies = lines(r.out);
    ASSERT_EQ(replies.size(), 7u) << r.out;
    EXPECT_TRUE(parse(replies[0])["ok"].get<bool>());
    EXPECT_TRUE(parse(replies[0]).contains("buildIndex"));
    const Json step = parse(replies[1]);
    EXPECT_TRUE(step["ok"].get<bool>());
    // The scene request before it ran no frames, so the count is exactly 3, and 3 frames at 60 a
    // second are 0.05 seconds.
    EXPECT_EQ(step["frame"].get<int>(), 3);
    EXPECT_NEAR(step["unscaledTime"].get<double>(), 0.05, 1e-9);
    for (int i : {2, 3, 4, 5}) {
        SCOPED_TRACE(replies[static_cast<std::size_t>(i)]);
        const Json e = parse(replies[static_cast<std::size_t>(i)]);
        EXPECT_FALSE(e["ok"].get<bool>());
        EXPECT_FALSE(e["error"].get<std::string>().empty());
    }
    // The error has to name its cause, the op's fault here and the missing object's path below.
    EXPECT_NE(parse(replies[2])["error"].get<std::string>().find("unknown op"), std::string::npos);
    EXPECT_NE(parse(replies[4])["error"].get<std::string>().find("/Nowhere"), std::string::npos);
    EXPECT_TRUE(parse(replies[6])["ok"].get<bool>());
    EXPECT_TRUE(parse(replies[6])["values"].is_object());
}

TEST(ControlChannelTest, BrokenSceneFileStopsStartUpWithItsName) {
    bw::test::TempDir content;
    content.write("build.json", R"({"scenes": ["scenes/bad.json"]})");
    content.write("scenes/bad.json",
                  R"({"name": "Bad", "objects": [{"name": "A", "components": [{"type": "Nope"}]}]})");
    bw::test::TempDir data;
    // Started without --control, so the outcome is read from the exit code and the error output.
    const auto r =
        runProcess(bw::test::beltworksBinary(), {"--headless", "--frames", "1", "--data-dir", data.path().string(),
                                                 "--content", content.path().string()});
    EXPECT_NE(r.exitCode, 0);
    // The message leads to the fault: the file, the object's path, the component's place in its
    // list counted from zero, and the type's name.
    EXPECT_NE(r.err.find("scenes/bad.json] /A: components[0]: unknown component type \"Nope\""), std::string::npos)
        << r.err;
}

// Malformed lines, numbers that do not fit and texts that are not UTF-8 each get an error naming the op and
// the field; the session goes on, and nothing is changed by a refused request.
TEST(ControlChannelTest, MalformedLinesAreRefusedWithoutACrash) {
    bw::test::TempDir data;
    {
        // The block closes the store before the program opens the same folder. The lone byte e9
        // opens a longer sequence in UTF-8, so a text ending there is not valid.
        bw::platform::PrefsStore store;
        ASSERT_TRUE(store.open(data.path()).ok);
        store.setString("broken", "caf\xe9");
    }
    // Shared by the refused set requests and the final get, so the get reads the very field they
    // tried to change.
    const std::string money = R"("object":"/DataManager","component":"DataManager","field":"currentMoney")";
    struct Case {
        std::string line;
        std::string expected; // part of the error
    };
    // The numbers sit at different limits. 1e400 does not fit a double and fails while the line is
    // parsed, whereas 1e300 parses and is left to the check of step. 216001 is one past the
    // largest frame count. 4294967297 is 2^32 + 1, which would turn into build index 1 if cut to
    // 32 bits, and 99999999999 is too large for a 32-bit int. The last case nests 40000 arrays, to
    // be refused by depth and not exhaust the stack.
    const Case cases[] = {
        {"{\"op\":\"scene\",\"x\":\"\xff\xfe\"}", "not valid JSON"},
        {"\xff\xfe", "not valid JSON"},
        {R"({"op":"step","frames":1e400})", "out of range"},
        {R"({"op":"step","frames":1e300})", "step: \"frames\" must be a whole number from 0 to 216000"},
        {R"({"op":"step","frames":216001})", "step: \"frames\""},
        {R"({"op":"step","frames":-1})", "step: \"frames\""},
        {R"({"op":"run","seconds":1e12})", "run: \"seconds\""},
        {R"({"op":"load","buildIndex":4294967297})", "load: \"buildIndex\""},
        {R"({"op":"get","object":"/DataManager#99999999999999","component":"DataManager","field":"currentMoney"})",
         "get: no object at \"/DataManager#99999999999999\""},
        {"{\"op\":\"set\"," + money + ",\"value\":99999999999}", "set: field \"currentMoney\": integer 99999999999"},
        {"{\"op\":\"set\"," + money + ",\"value\":1e400}", "out of range"},
        {R"({"op":"call","object":"/DataManager","component":"DataManager","method":"PassedLv","args":)" +
             std::string(40000, '[') + std::string(40000, ']') + "}",
         "nested deeper than"},
    };
    std::string input;
    for (const Case& c : cases) input += c.line + "\n";
    // These three valid requests come after the cases, so their replies start at index
    // std::size(cases).
    input += "{\"op\":\"get\"," + money + "}\n{\"op\":\"scene\"}\n{\"op\":\"prefs\"}\n";
    const auto r = runProcess(bw::test::beltworksBinary(),
                              {"--headless", "--control", "--data-dir", data.path().string(), "--content",
                               bw::test::repoContentDir(), "--scene", "0"},
                              input);
    // A crash on one of the lines would show here as a nonzero exit code.
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto replies = lines(r.out);
    ASSERT_EQ(replies.size(), std::size(cases) + 3) << r.out;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        // Cut to 120 characters because the nested case is over 80000 long.
        SCOPED_TRACE(cases[i].line.substr(0, 120));
        const Json e = parse(replies[i]);
        EXPECT_FALSE(e["ok"].get<bool>());
        EXPECT_NE(e["error"].get<std::string>().find(cases[i].expected), std::string::npos) << e["error"];
    }
    // The refused set left the wallet alone, and the session still answers, a stored text that is not
    // UTF-8 included (its byte replaced).
    EXPECT_EQ(parse(replies[std::size(cases)])["value"], 0);
    // Still the scene the program was started in, so the refused load changed nothing.
    EXPECT_EQ(parse(replies[std::size(cases) + 1])["name"], "Boot");
    // The bytes ef bf bd are U+FFFD, the Unicode replacement character, in UTF-8.
    EXPECT_EQ(parse(replies[std::size(cases) + 2])["values"]["broken"], "caf\xef\xbf\xbd");
}
