#pragma once

#include "support/Process.h"

#include <nlohmann/json.hpp>

#include <map>
#include <string>
#include <vector>

namespace bw::test {

/// Control-channel requests sent to the real program in one go (on its standard input); the replies come
/// back in the same order, and those worth keeping are kept under the name given with their request.
struct ControlScript {
    std::vector<std::string> lines;
    std::vector<std::string> names; // per request: the name its reply is kept under, or ""
    long long frames = 0;           // the frames the "step" requests ask for

    void add(const nlohmann::json& request, const std::string& keep = {});
    /// The requests, one line each.
    std::string input() const;
    /// Reads the program's replies: expects one ok reply per request and returns the kept ones by name.
    std::map<std::string, nlohmann::json> keptReplies(const ProcessResult& run) const;
};

} // namespace bw::test
