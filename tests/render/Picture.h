#pragma once

// A PNG the game wrote, read back for screenshot tests: colours as floats in [0, 1].

#include <glm/glm.hpp>
#include <stb/stb_image.h>

#include <algorithm>
#include <string>
#include <vector>

namespace bw::test {

struct Picture {
    int width = 0, height = 0;
    std::vector<glm::vec3> pixels; // linear in the file's values, [0, 1]

    glm::vec3 at(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }
    bool inside(glm::vec2 p) const { return p.x >= 0 && p.y >= 0 && p.x < width && p.y < height; }
    /// Mean colour of the square of side 2r + 1 around p, clipped to the picture.
    glm::vec3 mean(glm::vec2 p, int r) const {
        glm::vec3 sum(0.0f);
        int n = 0;
        for (int y = static_cast<int>(p.y) - r; y <= static_cast<int>(p.y) + r; ++y)
            for (int x = static_cast<int>(p.x) - r; x <= static_cast<int>(p.x) + r; ++x)
                if (x >= 0 && y >= 0 && x < width && y < height) {
                    sum += at(x, y);
                    ++n;
                }
        return n > 0 ? sum / static_cast<float>(n) : sum;
    }
};

inline bool loadPicture(const std::string& path, Picture& out) {
    int channels = 0;
    unsigned char* data = stbi_load(path.c_str(), &out.width, &out.height, &channels, 3);
    if (data == nullptr) return false;
    out.pixels.resize(static_cast<std::size_t>(out.width * out.height));
    for (std::size_t i = 0; i < out.pixels.size(); ++i)
        out.pixels[i] = glm::vec3(data[i * 3], data[i * 3 + 1], data[i * 3 + 2]) / 255.0f;
    stbi_image_free(data);
    return true;
}

inline float difference(glm::vec3 a, glm::vec3 b) {
    return glm::length(a - b);
}

/// Whether some pixel of `box` (x, y from the top, width, height) is within `tolerance` of `color`.
inline bool holdsColour(const Picture& p, glm::vec4 box, glm::vec3 color, float tolerance) {
    for (int y = std::max(0, static_cast<int>(box.y)); y < std::min(p.height, static_cast<int>(box.y + box.w)); ++y)
        for (int x = std::max(0, static_cast<int>(box.x)); x < std::min(p.width, static_cast<int>(box.x + box.z)); ++x)
            if (difference(p.at(x, y), color) < tolerance) return true;
    return false;
}

} // namespace bw::test
