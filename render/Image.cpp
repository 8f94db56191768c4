/*
 * Reads, averages and saves an image held as tightly packed rows of four-byte RGBA pixels.
 */
#include "render/Image.h"

#include <stb/stb_image_write.h>

#include <algorithm>

namespace bw::render {

glm::u8vec4 Image::pixel(int x, int y) const {
    // Coordinates must lie inside the image, as nothing checks them here. In an image 10 wide, (3,
    // 2) starts at byte (20 + 3) * 4 = 92.
    const std::size_t i =
        (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4;
    return {rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
}

glm::vec4 Image::meanColor(int x, int y, int w, int h) const {
    // Only the part inside the image counts: x -10 with w 30 averages columns 0 to 19. With no
    // overlap the sum stays zero and the divisor 1, giving zero.
    const int x0 = std::clamp(x, 0, width), x1 = std::clamp(x + w, 0, width);
    const int y0 = std::clamp(y, 0, height), y1 = std::clamp(y + h, 0, height);
    glm::dvec4 sum(0.0);
    for (int py = y0; py < y1; ++py) {
        for (int px = x0; px < x1; ++px) sum += glm::dvec4(pixel(px, py));
    }
    const double n = static_cast<double>(std::max(1, (x1 - x0) * (y1 - y0)));
    return glm::vec4(sum / (n * 255.0));
}

bool Image::writePng(const std::string& path, std::string* error) const {
    if (empty()) {
        if (error) *error = "image is empty";
        return false;
    }
    if (stbi_write_png(path.c_str(), width, height, 4, rgba.data(), width * 4) == 0) {
        if (error) *error = "cannot write PNG file " + path;
        return false;
    }
    return true;
}

} // namespace bw::render
