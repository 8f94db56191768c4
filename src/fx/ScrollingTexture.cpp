#include "fx/ScrollingTexture.h"

#include "platform/ByName.h"
#include "platform/Reflection.h"
#include "platform/World.h"

namespace bw {

void ScrollingTexture::lateUpdate() {
    uvOffset += uvAnimationRate * time().deltaTime();
    platform::Component* renderer = platform::byName::component(gameObject(), "MeshRenderer");
    if (renderer == nullptr || !renderer->enabled()) return;
    platform::byName::call(renderer, "SetTextureOffset",
                           platform::Json::array({materialIndex, {uvOffset.x, uvOffset.y}}));
}

} // namespace bw

using bw::ScrollingTexture;

BW_REGISTER_COMPONENT(ScrollingTexture) {
    r.field("materialIndex", &ScrollingTexture::materialIndex);
    r.field("uvAnimationRate", &ScrollingTexture::uvAnimationRate);
    r.field("textureName", &ScrollingTexture::textureName);
    r.field("uvOffset", &ScrollingTexture::uvOffset);
}
