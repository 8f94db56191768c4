#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace bw::test {

struct ProcessResult {
    int exitCode = -1;
    std::string out; // standard output
    std::string err; // standard error
};

/// Runs `program` with `args`, feeding `input` on standard input; waits for it to end.
ProcessResult runProcess(const std::string& program, const std::vector<std::string>& args,
                         const std::string& input = {});

/// The built game binary, with `--content` pointing at the repo's content folder.
std::string beltworksBinary();
std::string repoContentDir();

/// Splits text into its lines (without the newlines).
std::vector<std::string> lines(const std::string& text);

/// A file's whole contents (empty when it cannot be read), e.g. a run's autopilot log.
std::string readFile(const std::filesystem::path& path);

} // namespace bw::test
