/*
 * Keeps a UV offset per material index and registers the renderer's fields and operations. Setting
 * an offset grows the list on demand, while reading an index outside it gives zero and leaves it
 * unchanged.
 */
#include "platform/MeshRenderer.h"

namespace bw::platform {

void MeshRenderer::SetTextureOffset(std::int32_t materialIndex, glm::vec2 offset) {
    if (materialIndex < 0) return;
    // Setting index 3 in an empty list makes four entries, the first three zero. Negative indexes
    // must be turned away before this cast, which would make them huge.
    if (static_cast<std::size_t>(materialIndex) >= textureOffsets.size())
        textureOffsets.resize(static_cast<std::size_t>(materialIndex) + 1, glm::vec2(0.0f));
    textureOffsets[static_cast<std::size_t>(materialIndex)] = offset;
}

glm::vec2 MeshRenderer::GetTextureOffset(std::int32_t materialIndex) {
    return textureOffset(materialIndex);
}

glm::vec2 MeshRenderer::textureOffset(std::int32_t materialIndex) const {
    if (materialIndex < 0 || static_cast<std::size_t>(materialIndex) >= textureOffsets.size()) return glm::vec2(0.0f);
    return textureOffsets[static_cast<std::size_t>(materialIndex)];
}

BW_REGISTER_COMPONENT(MeshRenderer) {
    r.field("parts", &MeshRenderer::parts);
    r.field("color", &MeshRenderer::color);
    r.field("textureOffsets", &MeshRenderer::textureOffsets);
    r.field("castShadows", &MeshRenderer::castShadows);
    r.op("SetTextureOffset", &MeshRenderer::SetTextureOffset);
    r.op("GetTextureOffset", &MeshRenderer::GetTextureOffset);
}

} // namespace bw::platform
