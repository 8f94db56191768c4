#pragma once
// Zooms the main camera out from close (size 8) to wide (20.6) over ten seconds, 2.5 s after it is
// switched on.

#include "platform/Component.h"
#include "platform/Handle.h"

namespace bw {

class FakeZoom final : public platform::Component {
public:
    platform::Handle<platform::GameObject> _camera; // the main camera (tag "MainCamera"), taken when zooming

    void Zoom();

    void onEnable() override;

private:
    platform::Routine zoom();
};

} // namespace bw
