#include "fx/ScrollingTexture.h"

#include "core/Partner.h"
#include "platform/World.h"

namespace bw {

void ScrollingTexture::lateUpdate() {
    uvOffset += uvAnimationRate * time().deltaTime();
    platform::Component* renderer = Partner::on(gameObject(), "MeshRenderer");
    if (renderer == nullptr || !renderer->enabled()) return;
    Partner::call(*renderer, "SetTextureOffset", platform::Json::array({materialIndex, {uvOffset.x, uvOffset.y}}));
}

} // namespace bw

using bw::ScrollingTexture;

BW_REGISTER_COMPONENT(ScrollingTexture) {
    r.field("materialIndex", &ScrollingTexture::materialIndex);
    r.field("uvAnimationRate", &ScrollingTexture::uvAnimationRate);
    r.field("textureName", &ScrollingTexture::textureName);
    r.field("uvOffset", &ScrollingTexture::uvOffset);
}
