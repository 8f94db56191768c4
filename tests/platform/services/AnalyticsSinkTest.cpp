/*
 * Checks that the sink appends each event as one JSON object to analytics.jsonl in the directory
 * given to open(), which returns an empty string on success and an error text otherwise. The tests
 * read the file back through lines() while a sink still has it open, so an event held in a buffer
 * would fail them. Each test that touches the disk works in its own TempDir, while the tracking
 * request is answered on a sink that was never opened.
 */
#include "platform/AnalyticsSink.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using bw::platform::AnalyticsSink;
namespace fs = std::filesystem;

namespace {

struct TempDir {
    fs::path path;
    TempDir() {
        // mkdtemp replaces the X's in place, so the pattern must be a writable string.
        std::string pattern = (fs::temp_directory_path() / "bw-analytics-XXXXXX").string();
        path = ::mkdtemp(pattern.data());
    }
    ~TempDir() {
        // With an error code a failed removal is ignored instead of throwing out of the
        // destructor.
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

std::vector<std::string> lines(const fs::path& path) {
    std::ifstream in(path);
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

} // namespace

TEST(AnalyticsSink, WritesOneObjectPerLineAsEventsHappen) {
    TempDir dir;
    AnalyticsSink sink;
    // The "data" folder does not exist yet, so open() has to create it.
    ASSERT_EQ(sink.open(dir.path / "data"), "");
    sink.initialize();
    sink.progressionStart("Factory_2");
    sink.designEvent("RVMoney");
    // Each line is in the file as soon as the call returns, without closing or flushing anything.
    EXPECT_EQ(lines(dir.path / "data" / "analytics.jsonl"),
              (std::vector<std::string>{
                  R"({"kind":"init"})",
                  R"({"kind":"progression","status":"start","name":"Factory_2"})",
                  R"({"kind":"design","id":"RVMoney"})",
              }));
    sink.progressionComplete("Factory_2");
    sink.designEvent("a \"quoted\"\nname");
    const std::vector<std::string> all = lines(dir.path / "data" / "analytics.jsonl");
    // Three earlier lines plus two: the newline inside the last name is escaped and does not split
    // its record.
    ASSERT_EQ(all.size(), 5u);
    EXPECT_EQ(all[3], R"({"kind":"progression","status":"complete","name":"Factory_2"})");
    EXPECT_EQ(nlohmann::json::parse(all[4])["id"], "a \"quoted\"\nname");
}

TEST(AnalyticsSink, AppendsAcrossRuns) {
    TempDir dir;
    {
        AnalyticsSink first;
        ASSERT_EQ(first.open(dir.path), "");
        first.initialize();
    }
    AnalyticsSink second;
    ASSERT_EQ(second.open(dir.path), "");
    second.initialize();
    second.progressionStart("Factory_1");
    // One line from the first run and two from the second; truncating on open would leave 2.
    EXPECT_EQ(lines(dir.path / "analytics.jsonl").size(), 3u);
}

TEST(AnalyticsSink, TrackingRequestIsAuthorisedAtOnce) {
    AnalyticsSink sink;
    std::vector<AnalyticsSink::TrackingStatus> answers;
    sink.requestTrackingAuthorization([&](AnalyticsSink::TrackingStatus s) { answers.push_back(s); });
    EXPECT_EQ(answers, std::vector<AnalyticsSink::TrackingStatus>{AnalyticsSink::TrackingStatus::Authorized});
}

TEST(AnalyticsSink, UnwritableDirectoryIsReportedAndEventsAreDropped) {
    TempDir dir;
    std::ofstream(dir.path / "file") << "x";
    AnalyticsSink sink;
    const std::string error = sink.open(dir.path / "file");
    EXPECT_NE(error.find((dir.path / "file").string()), std::string::npos) << error;
    EXPECT_FALSE(sink.isOpen());
    sink.initialize();
    sink.designEvent("RVMoney");
    // Initialization is remembered even though no file took the event.
    EXPECT_TRUE(sink.isInitialized());
}
