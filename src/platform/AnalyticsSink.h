#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace bw::platform {

/// The game analytics service. Desktop builds keep every event in `analytics.jsonl` in the data
/// directory, one JSON object a line, each line written with a single append so that it is complete on
/// disk even if the process is killed right after:
///   {"kind":"init"}
///   {"kind":"progression","status":"start","name":"Factory_2"}
///   {"kind":"progression","status":"complete","name":"Factory_2"}
///   {"kind":"design","id":"RVMoney"}
/// The file grows across runs; nothing here truncates it.
class AnalyticsSink {
public:
    static constexpr const char* fileName = "analytics.jsonl";

    /// The answers a tracking-authorisation request can give.
    enum class TrackingStatus { NotDetermined, Restricted, Denied, Authorized };

    AnalyticsSink() = default;
    ~AnalyticsSink();
    AnalyticsSink(const AnalyticsSink&) = delete;
    AnalyticsSink& operator=(const AnalyticsSink&) = delete;

    /// Opens (creating it and the directory when missing) the event file in `dataDir` for appending.
    /// Returns an empty string on success, otherwise what went wrong; events are then dropped (one log
    /// line says so) and the game carries on.
    std::string open(const std::filesystem::path& dataDir);
    bool isOpen() const { return fd_ >= 0; }
    const std::filesystem::path& path() const { return path_; }

    /// Starts the service: writes {"kind":"init"}.
    void initialize();
    bool isInitialized() const { return initialized_; }

    void progressionStart(std::string_view name);
    void progressionComplete(std::string_view name);
    void designEvent(std::string_view id);

    /// Asks the platform whether the user allows tracking. There is no prompt on desktop: the answer is
    /// "authorised", given at once through `onAnswer`, before this returns.
    void requestTrackingAuthorization(const std::function<void(TrackingStatus)>& onAnswer);

private:
    void writeLine(const std::string& line);

    std::filesystem::path path_;
    int fd_ = -1;
    bool initialized_ = false;
    bool reportedDrop_ = false;
};

} // namespace bw::platform
