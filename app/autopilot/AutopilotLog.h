#pragma once

#include <filesystem>
#include <fstream>
#include <string>

namespace bw::platform {
class World;
}

namespace bw::app {

// The autopilot's decision log: one line per event, after the frame number. Writes nothing until opened.
class AutopilotLog {
public:
    explicit AutopilotLog(const platform::World& world) : world_(world) {}

    bool open(const std::filesystem::path& file) {
        file_.open(file, std::ios::out | std::ios::trunc);
        return file_.is_open();
    }
    void note(const std::string& line);
    void flush() {
        if (file_.is_open()) file_.flush();
    }

private:
    const platform::World& world_;
    std::ofstream file_;
};

} // namespace bw::app
