#pragma once

#include <nlohmann/json.hpp>

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace bw::test {

/// The real program under its control channel, with pipes both ways and its log (standard error) in a
/// file. Safe to run several at once from several threads: the pipes are closed in every other child.
class ControlledGame {
public:
    /// Starts `beltworksBinary()` with `--headless --control` and `args`.
    ControlledGame(const std::vector<std::string>& args, const std::filesystem::path& logFile);
    ~ControlledGame(); // kills the game if it still runs
    ControlledGame(const ControlledGame&) = delete;
    ControlledGame& operator=(const ControlledGame&) = delete;

    bool started() const { return pid_ > 0 && toGame_ >= 0; }
    int replyFd() const { return fromGame_; }

    void send(const nlohmann::json& request);
    /// The next reply line, or null when the game has gone.
    nlohmann::json reply();
    nlohmann::json ask(const nlohmann::json& request);
    /// A field's value, or null on an error reply.
    nlohmann::json get(const std::string& object, const std::string& component, const std::string& field);
    std::optional<bool> active(const std::string& object);
    nlohmann::json prefs();
    /// The path of the first object carrying a component of `type`, or "".
    std::string pathOf(const std::string& type);
    /// Steps `frames` frames; false when the game did not reply ok.
    bool step(int frames);

    /// Kills the game at once (SIGKILL) and returns whether that is what ended it.
    bool killNow();
    /// Ends the session as a person closing the game would; returns the exit code.
    int quit();

private:
    pid_t pid_ = -1;
    int toGame_ = -1, fromGame_ = -1;
    bool reaped_ = false;
    std::string buffer_;
};

/// The stored keys as the file in `dataDir` holds them, read the way the game reads them at start.
nlohmann::json storedValues(const std::filesystem::path& dataDir);
/// An integer of a `prefs` reply's values, or `otherwise`.
int intOr(const nlohmann::json& values, const std::string& key, int otherwise);

} // namespace bw::test
