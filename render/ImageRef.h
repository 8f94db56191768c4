#pragma once

#include <cstdint>

namespace bw::render {

// A picture a billboard or a screen image shows: a procedural sprite (SpriteAtlas, looked up by name
// once) or an item icon baked from a model (IconAtlas, by icon id). `Solid` draws untextured.
struct ImageRef {
    enum class Source : std::uint8_t { Solid, Sprite, Icon };
    Source source = Source::Solid;
    int index = 0;

    static ImageRef solid() { return {}; }
    static ImageRef sprite(int id) { return {Source::Sprite, id}; }
    static ImageRef icon(int id) { return {Source::Icon, id}; }
    bool operator==(const ImageRef&) const = default;
};

} // namespace bw::render
