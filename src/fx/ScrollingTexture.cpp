/*
 * Accumulates a texture offset from frame time and passes it to the mesh renderer on the same
 * object.
 */
#include "fx/ScrollingTexture.h"

#include "platform/MeshRenderer.h"
#include "platform/Reflection.h"
#include "platform/World.h"

namespace bw {

void ScrollingTexture::lateUpdate() {
    // Advances before the renderer check, so a belt whose renderer was disabled resumes where it
    // would have been, not where it stopped.
    uvOffset += uvAnimationRate * time().deltaTime();
    platform::MeshRenderer* renderer = getComponent<platform::MeshRenderer>();
    if (renderer == nullptr || !renderer->enabled()) return;
    renderer->SetTextureOffset(materialIndex, uvOffset);
}

} // namespace bw

using bw::ScrollingTexture;

BW_REGISTER_COMPONENT(ScrollingTexture) {
    r.field("materialIndex", &ScrollingTexture::materialIndex);
    r.field("uvAnimationRate", &ScrollingTexture::uvAnimationRate);
    r.field("textureName", &ScrollingTexture::textureName);
    r.field("uvOffset", &ScrollingTexture::uvOffset);
}
