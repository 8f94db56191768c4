#include "support/Process.h"
#include "support/SceneFixture.h"

using bw::test::runProcess;

TEST(Validate, AllShippedContentPasses) {
    const auto r = runProcess(bw::test::beltworksBinary(), {"--validate", "--content", bw::test::repoContentDir()});
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
}

TEST(Validate, BrokenFixturesAreReportedWithFileObjectAndField) {
    struct Case {
        const char* body;
        const char* expected;
    };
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
        const auto file = dir.write("broken.json", c.body);
        const auto r = runProcess(bw::test::beltworksBinary(),
                                  {"--validate", file.string(), "--content", bw::test::repoContentDir()});
        EXPECT_NE(r.exitCode, 0);
        EXPECT_NE(r.out.find("scene: [" + file.string() + "] " + c.expected), std::string::npos) << r.out;
    }
}
