/*
 * Collects requests to be sent in one go and matches the replies to them purely by position, so
 * lines and names must grow together.
 */
#include "support/ControlScript.h"

#include <gtest/gtest.h>

namespace bw::test {

void ControlScript::add(const nlohmann::json& request, const std::string& keep) {
    // A step request without a count adds one frame.
    if (request.value("op", "") == "step") frames += request.value("frames", 1);
    lines.push_back(request.dump());
    names.push_back(keep);
}

std::string ControlScript::input() const {
    std::string s;
    for (const std::string& l : lines) s += l + "\n";
    return s;
}

std::map<std::string, nlohmann::json> ControlScript::keptReplies(const ProcessResult& run) const {
    std::map<std::string, nlohmann::json> kept;
    std::size_t next = 0;
    for (const std::string& line : test::lines(run.out)) {
        // Output that is no JSON object, or comes after the last expected reply, is passed over
        // without advancing next, so it cannot shift the pairing.
        if (line.empty() || line.front() != '{' || next >= names.size()) continue;
        const nlohmann::json reply = nlohmann::json::parse(line, nullptr, false);
        if (reply.is_discarded()) continue;
        EXPECT_TRUE(reply.value("ok", false)) << lines[next] << " -> " << line;
        if (!names[next].empty()) kept[names[next]] = reply;
        ++next;
    }
    // Catches a program that stopped before answering everything.
    EXPECT_EQ(next, names.size()) << run.out << run.err;
    return kept;
}

} // namespace bw::test
