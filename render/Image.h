#pragma once

#include <glm/glm.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace bw::render {

// An 8-bit RGBA picture in memory, top row first: read back from the screen or an atlas.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba; // width * height * 4 bytes

    bool empty() const { return width <= 0 || height <= 0; }
    glm::u8vec4 pixel(int x, int y) const;
    /// Mean colour of a rectangle (clipped to the picture), in [0, 1] per channel.
    glm::vec4 meanColor(int x, int y, int w, int h) const;
    /// Writes a PNG; false with `error` set when the file cannot be written.
    bool writePng(const std::string& path, std::string* error = nullptr) const;
};

} // namespace bw::render
