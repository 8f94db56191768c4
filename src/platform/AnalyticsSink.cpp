#include "platform/AnalyticsSink.h"

#include "platform/Log.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <system_error>
#include <unistd.h>

namespace bw::platform {

namespace {

// Names come from scene names and enumeration names; a stray byte that is not UTF-8 is replaced rather
// than losing the event.
std::string jsonLine(const nlohmann::ordered_json& event) {
    return event.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

} // namespace

AnalyticsSink::~AnalyticsSink() {
    if (fd_ >= 0) ::close(fd_);
}

std::string AnalyticsSink::open(const std::filesystem::path& dataDir) {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    path_ = dataDir / fileName;
    std::error_code ec;
    std::filesystem::create_directories(dataDir, ec);
    if (ec) {
        std::string error = "analytics: cannot create the data directory [" + dataDir.string() + "]: " + ec.message();
        log().error("{}; events will be dropped", error);
        return error;
    }
    fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd_ < 0) {
        std::string error = "analytics: cannot open [" + path_.string() + "]: " + std::strerror(errno);
        log().error("{}; events will be dropped", error);
        return error;
    }
    reportedDrop_ = false;
    return {};
}

void AnalyticsSink::initialize() {
    initialized_ = true;
    writeLine(jsonLine(nlohmann::ordered_json{{"kind", "init"}}));
}

void AnalyticsSink::progressionStart(std::string_view name) {
    writeLine(jsonLine(nlohmann::ordered_json{{"kind", "progression"}, {"status", "start"}, {"name", name}}));
}

void AnalyticsSink::progressionComplete(std::string_view name) {
    writeLine(jsonLine(nlohmann::ordered_json{{"kind", "progression"}, {"status", "complete"}, {"name", name}}));
}

void AnalyticsSink::designEvent(std::string_view id) {
    writeLine(jsonLine(nlohmann::ordered_json{{"kind", "design"}, {"id", id}}));
}

void AnalyticsSink::requestTrackingAuthorization(const std::function<void(TrackingStatus)>& onAnswer) {
    if (onAnswer) onAnswer(TrackingStatus::Authorized);
}

void AnalyticsSink::writeLine(const std::string& line) {
    if (fd_ < 0) {
        if (!reportedDrop_) {
            log().warn("analytics: no event file open; dropping events from {}", line);
            reportedDrop_ = true;
        }
        return;
    }
    // One write per line: with O_APPEND the line lands whole at the end of the file, and it is in the
    // file (the kernel's page cache) as soon as write returns, whatever happens to the process next.
    std::string text = line;
    text.push_back('\n');
    std::size_t written = 0;
    while (written < text.size()) {
        const ssize_t n = ::write(fd_, text.data() + written, text.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (!reportedDrop_) {
                log().error("analytics: writing [{}] failed: {}; dropping events", path_.string(),
                            std::strerror(errno));
                reportedDrop_ = true;
            }
            return;
        }
        written += static_cast<std::size_t>(n);
    }
}

} // namespace bw::platform
