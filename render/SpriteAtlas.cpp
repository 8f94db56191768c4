/*
 * Draws the built-in sprites on the CPU as formulas and packs them into one RGBA atlas. Small
 * distance functions describe shapes, coverage turns a distance into an antialiased alpha, and
 * over stacks coloured layers. build registers a shader per sprite through add, then evaluates
 * each shader at the pixel centres of its own cell and stores premultiplied bytes. A sprite's id
 * is its place in the order of the add calls, and it fixes both the cell and what find returns.
 * build must run before find or uvRect give useful answers, since they read the names and row
 * count it sets.
 */
#include "render/SpriteAtlas.h"

#include <algorithm>
#include <cmath>

namespace bw::render {

namespace {

using glm::vec2;
using glm::vec3;
using glm::vec4;

// Distances here are in cell units, where a cell spans -1 to 1: negative inside, zero on the edge,
// positive outside. That sign lets callers join shapes with min, intersect them with max, cut with
// a negated distance and grow them by subtracting a constant.
float sdCircle(vec2 p, float r) {
    return glm::length(p) - r;
}

// The box is shrunk by the radius and grown back at the end, so half is the full outer half size,
// rounding included. With half 0.94 and radius 0.35, the point (0.94, 0) gives q.x = 0.35 and a
// distance of 0.35 - 0.35 = 0.
float sdBox(vec2 p, vec2 half, float radius) {
    const vec2 q = glm::abs(p) - half + radius;
    return glm::length(glm::max(q, vec2(0.0f))) + std::min(std::max(q.x, q.y), 0.0f) - radius;
}

// A stroke with round ends: r is half its thickness, and the ends reach r beyond a and b. The
// points must differ, because the squared length of ba is a divisor.
float sdSegment(vec2 p, vec2 a, vec2 b, float r) {
    const vec2 pa = p - a, ba = b - a;
    const float h = std::clamp(glm::dot(pa, ba) / glm::dot(ba, ba), 0.0f, 1.0f);
    return glm::length(pa - ba * h) - r;
}

// Takes the smallest squared distance to the three edges in d.x and the least side test in d.y,
// which is positive only when p is inside all edges. Two equal corners would divide by zero.
float sdTriangle(vec2 p, vec2 p0, vec2 p1, vec2 p2) {
    const vec2 e0 = p1 - p0, e1 = p2 - p1, e2 = p0 - p2;
    const vec2 v0 = p - p0, v1 = p - p1, v2 = p - p2;
    const vec2 pq0 = v0 - e0 * std::clamp(glm::dot(v0, e0) / glm::dot(e0, e0), 0.0f, 1.0f);
    const vec2 pq1 = v1 - e1 * std::clamp(glm::dot(v1, e1) / glm::dot(e1, e1), 0.0f, 1.0f);
    const vec2 pq2 = v2 - e2 * std::clamp(glm::dot(v2, e2) / glm::dot(e2, e2), 0.0f, 1.0f);
    // The sign of the winding, so corners may be listed clockwise or anticlockwise.
    const float s = (e0.x * e2.y - e0.y * e2.x) >= 0.0f ? 1.0f : -1.0f;
    const vec2 d = glm::min(glm::min(vec2(glm::dot(pq0, pq0), s * (v0.x * e0.y - v0.y * e0.x)),
                                     vec2(glm::dot(pq1, pq1), s * (v1.x * e1.y - v1.y * e1.x))),
                            vec2(glm::dot(pq2, pq2), s * (v2.x * e2.y - v2.y * e2.x)));
    return -std::sqrt(d.x) * (d.y >= 0.0f ? 1.0f : -1.0f);
}

// Mirrors fold the plane until one edge of the star stands for all ten. r is the radius of the
// tips and rf the inner corners' share of it: 0.92 and 0.45 put the inner corners at 0.414.
float sdStar5(vec2 p, float r, float rf) {
    const vec2 k1(0.809016994375f, -0.587785252292f);
    const vec2 k2(-k1.x, k1.y);
    p.x = std::abs(p.x);
    p -= 2.0f * std::max(glm::dot(k1, p), 0.0f) * k1;
    p -= 2.0f * std::max(glm::dot(k2, p), 0.0f) * k2;
    p.x = std::abs(p.x);
    p.y -= r;
    const vec2 ba = rf * vec2(-k1.y, k1.x) - vec2(0.0f, 1.0f);
    // The upper limit is r, not 1, because ba is the edge divided by r.
    const float h = std::clamp(glm::dot(p, ba) / glm::dot(ba, ba), 0.0f, r);
    return glm::length(p - ba * h) * ((p.y * ba.x - p.x * ba.y) >= 0.0f ? 1.0f : -1.0f);
}

// The heart's point is at the origin and its lobes rise to about y = 1.1, so a caller has to shift
// it to centre it. Only the right half is worked out; abs mirrors it.
float sdHeart(vec2 p) {
    p.x = std::abs(p.x);
    auto dot2 = [](vec2 v) { return glm::dot(v, v); };
    if (p.y + p.x > 1.0f) return std::sqrt(dot2(p - vec2(0.25f, 0.75f))) - std::sqrt(2.0f) / 4.0f;
    return std::sqrt(std::min(dot2(p - vec2(0.0f, 1.0f)), dot2(p - 0.5f * std::max(p.x + p.y, 0.0f)))) *
           (p.x - p.y >= 0.0f ? 1.0f : -1.0f);
}

// The edge is a ramp one pixel wide: half a pixel inside gives 1, on the edge 0.5, half a pixel
// outside 0.
float coverage(float d, float px) {
    return std::clamp(0.5f - d / px, 0.0f, 1.0f);
}

// Straight-alpha "over": lays `c` with coverage `a` on top of `dst`.
vec4 over(vec4 dst, vec3 c, float a) {
    const float outA = a + dst.a * (1.0f - a);
    // With both layers transparent there is no colour to recover, and the division below would be
    // by zero.
    if (outA <= 0.0f) return vec4(0.0f);
    // Dividing by the new alpha brings the weighted sum back to straight colour. Over an empty dst
    // the result is exactly c, however small a is.
    const vec3 rgb = (c * a + vec3(dst) * dst.a * (1.0f - a)) / outA;
    return vec4(rgb, outA);
}

// A white shape with a thin dark rim, readable on any floor.
vec4 rimmed(float d, float px, float rim = 0.07f) {
    vec4 c = over(vec4(0.0f), vec3(0.28f, 0.3f, 0.36f), coverage(d, px));
    // The white starts rim deeper inside, so the dark border is taken from the shape and does not
    // enlarge it. At 0.07 it is about 4.5 pixels wide in a 128 pixel cell.
    return over(c, vec3(1.0f), coverage(d + rim, px));
}

// Repeatable noise from 0 to 1: the same point gives the same value, so neighbouring noise squares
// agree on their shared corners.
float hash(vec2 p) {
    const float h = std::sin(glm::dot(p, vec2(127.1f, 311.7f))) * 43758.5453f;
    return h - std::floor(h);
}

// Blends the hashes of the four surrounding whole-number points. The weights in u have zero slope
// at both ends, which hides creases between squares; floor keeps f from 0 to 1 for negative p too.
float valueNoise(vec2 p) {
    const vec2 i = glm::floor(p), f = p - i;
    const vec2 u = f * f * (3.0f - 2.0f * f);
    return glm::mix(glm::mix(hash(i), hash(i + vec2(1, 0)), u.x),
                    glm::mix(hash(i + vec2(0, 1)), hash(i + vec2(1, 1)), u.x), u.y);
}

// Shared by both speaker sprites. Subtracting 0.03 from the triangle's distance grows it and
// rounds its corners.
float speakerBody(vec2 p) {
    return std::min(sdBox(p - vec2(-0.5f, 0.0f), vec2(0.18f, 0.24f), 0.05f),
                    sdTriangle(p, vec2(-0.42f, 0.0f), vec2(0.12f, 0.62f), vec2(0.12f, -0.62f)) - 0.03f);
}

// abs turns the filled box into a band lying 0.07 to each side of its edge, so the outline reaches
// 0.39 across and 0.67 up.
float phone(vec2 p) {
    return std::abs(sdBox(p, vec2(0.32f, 0.6f), 0.1f)) - 0.07f;
}

} // namespace

// Both vectors grow together, since one index must name the same sprite in each. Duplicate names
// are not rejected; find would return the first.
void SpriteAtlas::add(std::string name, const Shader& shader) {
    names_.push_back(std::move(name));
    shaders_.push_back(shader);
}

// Clearing first lets it be called again without doubling the sprites. Inserting a sprite in the
// middle shifts the ids and cells of those after it.
void SpriteAtlas::build() {
    names_.clear();
    shaders_.clear();
    // Must stay first: uvRect sends ids it does not know to cell 0.
    add("white", [](vec2, float) { return vec4(1.0f); });
    add("circle", [](vec2 p, float px) { return vec4(1, 1, 1, coverage(sdCircle(p, 0.94f), px)); });
    add("softcircle", [](vec2 p, float) {
        // Falls to zero exactly at radius 1, so the glow ends where it touches the cell's sides.
        const float t = std::clamp(1.0f - glm::length(p), 0.0f, 1.0f);
        return vec4(1, 1, 1, t * t * (3.0f - 2.0f * t));
    });
    // The band runs from radius 0.68 to 0.92.
    add("ring", [](vec2 p, float px) { return vec4(1, 1, 1, coverage(std::abs(sdCircle(p, 0.8f)) - 0.12f, px)); });
    add("roundrect", [](vec2 p, float px) { return vec4(1, 1, 1, coverage(sdBox(p, vec2(0.94f), 0.35f), px)); });
    add("bubble", [](vec2 p, float px) {
        const float body = sdBox(p - vec2(0.0f, 0.14f), vec2(0.9f, 0.72f), 0.36f);
        const float tail = sdTriangle(p, vec2(-0.26f, -0.45f), vec2(0.26f, -0.45f), vec2(0.0f, -0.94f));
        // Body and tail are joined before the rim is drawn, so the rim follows the common outline.
        // The tail's top at -0.45 lies inside the body, which ends at -0.58.
        return rimmed(std::min(body, tail), px);
    });
    add("bubble_round", [](vec2 p, float px) {
        const float body = sdCircle(p - vec2(0.0f, 0.12f), 0.8f);
        const float tail = sdTriangle(p, vec2(-0.3f, -0.45f), vec2(0.3f, -0.45f), vec2(0.0f, -0.95f));
        return rimmed(std::min(body, tail), px);
    });
    // Lowered by 0.06 because the star reaches 0.92 above its centre but only about 0.74 below it.
    add("star",
        [](vec2 p, float px) { return vec4(1, 1, 1, coverage(sdStar5(p - vec2(0, -0.06f), 0.92f, 0.45f), px)); });
    add("sparkle", [](vec2 p, float) {
        // An exponent below 1 pulls the sides inward into four points: the shape reaches 1 along
        // the axes but only about 0.28 in x and y on the diagonals.
        const float s = std::pow(std::abs(p.x), 0.55f) + std::pow(std::abs(p.y), 0.55f);
        const float a = std::clamp(1.0f - s, 0.0f, 1.0f);
        return vec4(1, 1, 1, std::min(1.0f, a * a * 2.5f));
    });
    add("arrow_down", [](vec2 p, float px) {
        const float d = std::min(sdSegment(p, vec2(0, 0.8f), vec2(0, 0.0f), 0.2f),
                                 sdTriangle(p, vec2(-0.62f, 0.1f), vec2(0.62f, 0.1f), vec2(0.0f, -0.88f)) - 0.04f);
        return rimmed(d, px);
    });
    add("arrow_up", [](vec2 p, float px) {
        // Turns the cell upside down and then draws the arrow_down shape. Its numbers are repeated
        // here, so a change to one arrow must be made in both to keep them matching.
        p.y = -p.y;
        const float d = std::min(sdSegment(p, vec2(0, 0.8f), vec2(0, 0.0f), 0.2f),
                                 sdTriangle(p, vec2(-0.62f, 0.1f), vec2(0.62f, 0.1f), vec2(0.0f, -0.88f)) - 0.04f);
        return rimmed(d, px);
    });
    add("tick", [](vec2 p, float px) {
        const float d = std::min(sdSegment(p, vec2(-0.62f, 0.02f), vec2(-0.18f, -0.45f), 0.15f),
                                 sdSegment(p, vec2(-0.18f, -0.45f), vec2(0.66f, 0.52f), 0.15f));
        return vec4(1, 1, 1, coverage(d, px));
    });
    add("cross", [](vec2 p, float px) {
        const float d = std::min(sdSegment(p, vec2(-0.6f, -0.6f), vec2(0.6f, 0.6f), 0.16f),
                                 sdSegment(p, vec2(-0.6f, 0.6f), vec2(0.6f, -0.6f), 0.16f));
        return vec4(1, 1, 1, coverage(d, px));
    });
    add("plus", [](vec2 p, float px) {
        const float d = std::min(sdSegment(p, vec2(-0.65f, 0), vec2(0.65f, 0), 0.18f),
                                 sdSegment(p, vec2(0, -0.65f), vec2(0, 0.65f), 0.18f));
        return vec4(1, 1, 1, coverage(d, px));
    });
    add("close", [](vec2 p, float px) {
        vec4 c = over(vec4(0.0f), vec3(1.0f), coverage(sdCircle(p, 0.94f), px));
        const float x = std::min(sdSegment(p, vec2(-0.38f, -0.38f), vec2(0.38f, 0.38f), 0.12f),
                                 sdSegment(p, vec2(-0.38f, 0.38f), vec2(0.38f, -0.38f), 0.12f));
        return over(c, vec3(0.35f), coverage(x, px));
    });
    add("lock", [](vec2 p, float px) {
        // The max keeps only the part of the ring above y = 0.22. The legs carry on from there at
        // x = 0.36 either side with the same half thickness of 0.1, so the joints do not show.
        const float shackle = std::max(std::abs(sdCircle(p - vec2(0, 0.22f), 0.36f)) - 0.1f, -(p.y - 0.22f));
        const float legs = std::min(sdSegment(p, vec2(-0.36f, 0.22f), vec2(-0.36f, -0.1f), 0.1f),
                                    sdSegment(p, vec2(0.36f, 0.22f), vec2(0.36f, -0.1f), 0.1f));
        const float body = sdBox(p - vec2(0, -0.38f), vec2(0.62f, 0.46f), 0.14f);
        vec4 c = over(vec4(0.0f), vec3(1.0f), coverage(std::min({shackle, legs, body}), px));
        const float hole =
            std::min(sdCircle(p - vec2(0, -0.3f), 0.12f), sdSegment(p, vec2(0, -0.3f), vec2(0, -0.58f), 0.06f));
        return over(c, vec3(0.35f), coverage(hole, px));
    });
    add("coin", [](vec2 p, float px) {
        vec4 c = over(vec4(0.0f), vec3(0.86f, 0.6f, 0.12f), coverage(sdCircle(p, 0.94f), px));
        // Layers go from back to front; the smaller disc leaves a darker rim from 0.78 to 0.94.
        c = over(c, vec3(1.0f, 0.82f, 0.25f), coverage(sdCircle(p, 0.78f), px));
        const float s = std::min(sdSegment(p, vec2(0, -0.45f), vec2(0, 0.45f), 0.13f), sdCircle(p, 0.0f) + 10.0f);
        c = over(c, vec3(0.92f, 0.66f, 0.14f), coverage(s, px));
        return over(c, vec3(1.0f, 0.95f, 0.7f), coverage(sdCircle(p - vec2(-0.38f, 0.38f), 0.1f), px));
    });
    add("banknote", [](vec2 p, float px) {
        vec4 c = over(vec4(0.0f), vec3(0.2f, 0.55f, 0.25f), coverage(sdBox(p, vec2(0.94f, 0.56f), 0.1f), px));
        c = over(c, vec3(0.45f, 0.82f, 0.42f), coverage(sdBox(p, vec2(0.82f, 0.44f), 0.06f), px));
        return over(c, vec3(0.25f, 0.62f, 0.3f), coverage(std::abs(sdCircle(p, 0.26f)) - 0.07f, px));
    });
    // The heart is about 1.1 tall from its point, so adding 0.55 centres it. Scaling p by 1.05
    // makes it slightly smaller, and dividing the distance by 1.05 returns it to cell units,
    // keeping the edge one pixel wide.
    add("heart",
        [](vec2 p, float px) { return vec4(1, 1, 1, coverage(sdHeart(p * 1.05f + vec2(0.0f, 0.55f)) / 1.05f, px)); });
    add("speaker", [](vec2 p, float px) {
        float d = speakerBody(p);
        // Measured around (0.05, 0), the centre of the arcs below, so that both arcs are cut along
        // the same rays.
        const float angle = std::abs(std::atan2(p.y, p.x - 0.05f));
        for (float r : {0.42f, 0.7f}) {
            // Limits each wave to 0.8 radians above and below the axis. The angle is not a
            // distance, but its sign is enough for the cut.
            const float arc = std::max(std::abs(sdCircle(p - vec2(0.05f, 0.0f), r)) - 0.07f, angle - 0.8f);
            d = std::min(d, arc);
        }
        return vec4(1, 1, 1, coverage(d, px));
    });
    add("speaker_off", [](vec2 p, float px) {
        const float x = std::min(sdSegment(p, vec2(0.35f, -0.25f), vec2(0.8f, 0.25f), 0.08f),
                                 sdSegment(p, vec2(0.35f, 0.25f), vec2(0.8f, -0.25f), 0.08f));
        return vec4(1, 1, 1, coverage(std::min(speakerBody(p), x), px));
    });
    add("vibration", [](vec2 p, float px) {
        float d = phone(p);
        // The sign mirrors the three-stroke zigzag to the other side of the phone.
        for (float s : {-1.0f, 1.0f}) {
            d = std::min(d, sdSegment(p, vec2(0.55f * s, 0.3f), vec2(0.7f * s, 0.1f), 0.06f));
            d = std::min(d, sdSegment(p, vec2(0.7f * s, 0.1f), vec2(0.55f * s, -0.1f), 0.06f));
            d = std::min(d, sdSegment(p, vec2(0.55f * s, -0.1f), vec2(0.7f * s, -0.3f), 0.06f));
        }
        return vec4(1, 1, 1, coverage(d, px));
    });
    add("vibration_off", [](vec2 p, float px) {
        const float d = std::min(phone(p), sdSegment(p, vec2(-0.7f, -0.7f), vec2(0.7f, 0.7f), 0.08f));
        return vec4(1, 1, 1, coverage(d, px));
    });
    add("play", [](vec2 p, float px) {
        return vec4(1, 1, 1,
                    coverage(sdTriangle(p, vec2(-0.45f, -0.62f), vec2(-0.45f, 0.62f), vec2(0.68f, 0.0f)) - 0.06f, px));
    });
    add("video", [](vec2 p, float px) {
        const float d = std::min(sdBox(p - vec2(-0.18f, 0.0f), vec2(0.6f, 0.46f), 0.14f),
                                 sdTriangle(p, vec2(0.3f, 0.0f), vec2(0.9f, 0.42f), vec2(0.9f, -0.42f)) - 0.03f);
        return vec4(1, 1, 1, coverage(d, px));
    });
    add("gear", [](vec2 p, float px) {
        const float a = std::atan2(p.y, p.x);
        // The cosine makes eight teeth a turn; scaling by 2.5 and clamping flattens the tops and
        // gaps. The result runs from 0 to 1, which moves the outer radius from 0.64 to 0.88.
        const float teeth = std::clamp(std::cos(a * 8.0f) * 2.5f, -1.0f, 1.0f) * 0.5f + 0.5f;
        const float outer = glm::length(p) - (0.64f + 0.24f * teeth);
        // The outer value climbs faster than a true distance across the tooth flanks, so 0.8
        // softens it. The negated circle cuts the hole.
        return vec4(1, 1, 1, coverage(std::max(outer * 0.8f, -sdCircle(p, 0.28f)), px));
    });
    add("hand", [](vec2 p, float px) {
        // A pointing hand, the finger up: a rounded palm, the index finger, a thumb at the side.
        const float palm = sdBox(p - vec2(0.05f, -0.38f), vec2(0.42f, 0.42f), 0.2f);
        const float finger = sdSegment(p, vec2(-0.17f, -0.1f), vec2(-0.17f, 0.78f), 0.15f);
        const float thumb = sdSegment(p, vec2(-0.4f, -0.32f), vec2(-0.68f, 0.0f), 0.13f);
        const float knuckles =
            std::min(sdCircle(p - vec2(0.12f, -0.05f), 0.14f), sdCircle(p - vec2(0.36f, -0.1f), 0.13f));
        // The parts overlap and are joined first, so one rim goes round the whole hand.
        return rimmed(std::min({palm, finger, thumb, knuckles}), px);
    });
    add("pin", [](vec2 p, float px) {
        // At y = 0 the circle is about 0.473 wide to each side, so the triangle's top corners at
        // 0.47 meet its edge without a step.
        const float d = std::min(sdCircle(p - vec2(0, 0.28f), 0.55f),
                                 sdTriangle(p, vec2(-0.47f, 0.0f), vec2(0.47f, 0.0f), vec2(0.0f, -0.92f)));
        return vec4(1, 1, 1, coverage(std::max(d, -sdCircle(p - vec2(0, 0.28f), 0.22f)), px));
    });
    add("clock", [](vec2 p, float px) {
        vec4 c = over(vec4(0.0f), vec3(1.0f), coverage(sdCircle(p, 0.94f), px));
        const float hands =
            std::min(sdSegment(p, vec2(0), vec2(0, 0.6f), 0.08f), sdSegment(p, vec2(0), vec2(0.42f, 0), 0.08f));
        c = over(c, vec3(0.3f), coverage(std::abs(sdCircle(p, 0.82f)) - 0.04f, px));
        return over(c, vec3(0.3f), coverage(hands, px));
    });
    add("lightning", [](vec2 p, float px) {
        // The second triangle is the first turned half a turn about the centre: every coordinate
        // changes sign.
        const float d = std::min(sdTriangle(p, vec2(0.25f, 0.95f), vec2(-0.5f, -0.1f), vec2(0.1f, -0.05f)),
                                 sdTriangle(p, vec2(-0.25f, -0.95f), vec2(0.5f, 0.1f), vec2(-0.1f, 0.05f)));
        return vec4(1, 1, 1, coverage(d - 0.02f, px));
    });
    add("smoke", [](vec2 p, float) {
        // The weights add up to 1, so n stays from 0 to 1. It moves the radius where the puff
        // fades out: 1 at n = 0.4, about 0.77 at n = 1.
        const float n = valueNoise(p * 2.5f + vec2(3.1f, 1.7f)) * 0.6f + valueNoise(p * 5.0f) * 0.4f;
        const float t = std::clamp(1.0f - glm::length(p) * (0.8f + 0.5f * n), 0.0f, 1.0f);
        return vec4(1, 1, 1, t * t * (3.0f - 2.0f * t));
    });
    add("shadow", [](vec2 p, float) {
        const float t = std::clamp(1.0f - glm::length(p), 0.0f, 1.0f);
        return vec4(0, 0, 0, 0.6f * t * t * (3.0f - 2.0f * t));
    });
    add("joystick_base", [](vec2 p, float px) {
        const float d = sdCircle(p, 0.94f);
        vec4 c = over(vec4(0.0f), vec3(1.0f), 0.28f * coverage(d, px));
        // This line covers radii 0.865 to 0.935, just within the faint disc.
        return over(c, vec3(1.0f), 0.85f * coverage(std::abs(d + 0.04f) - 0.035f, px));
    });
    add("joystick_knob", [](vec2 p, float px) {
        // Lighter towards the top: about 0.96 at the upper edge of the inner disc and 0.82 at the
        // lower.
        const float shade = 0.82f + 0.18f * std::clamp(0.5f + p.y * 0.6f - glm::length(p) * 0.3f, 0.0f, 1.0f);
        vec4 c = over(vec4(0.0f), vec3(0.55f, 0.6f, 0.68f), coverage(sdCircle(p, 0.94f), px));
        return over(c, vec3(shade), coverage(sdCircle(p, 0.86f), px));
    });

    // Rounds up to whole rows: 34 sprites in 8 columns give 41 / 8 = 5. It must be set before the
    // next line, because height() reads it.
    rows_ = (static_cast<int>(shaders_.size()) + columns - 1) / columns;
    pixels_.assign(static_cast<std::size_t>(width()) * static_cast<std::size_t>(height()) * 4, 0);
    // A cell is 2 units wide, so one pixel is 2 / 128 = 0.015625.
    const float px = 2.0f / static_cast<float>(cellSize);
    for (std::size_t s = 0; s < shaders_.size(); ++s) {
        // Cells fill row by row: id 10 starts at pixel (256, 128).
        const int cx = static_cast<int>(s) % columns * cellSize, cy = static_cast<int>(s) / columns * cellSize;
        for (int y = 0; y < cellSize; ++y) {
            for (int x = 0; x < cellSize; ++x) {
                // Samples pixel centres. Rows are stored from the top while shaders have y up,
                // hence the flip: row 0 gives y of about 0.992.
                const vec2 p((static_cast<float>(x) + 0.5f) * px - 1.0f, 1.0f - (static_cast<float>(y) + 0.5f) * px);
                const vec4 c = glm::clamp(shaders_[s](p, px), vec4(0.0f), vec4(1.0f));
                const std::size_t i = (static_cast<std::size_t>(cy + y) * static_cast<std::size_t>(width()) +
                                       static_cast<std::size_t>(cx + x)) *
                                      4;
                // Stored premultiplied, so bilinear filtering never bleeds the invisible colour in.
                pixels_[i] = static_cast<std::uint8_t>(std::lround(c.r * c.a * 255.0f));
                pixels_[i + 1] = static_cast<std::uint8_t>(std::lround(c.g * c.a * 255.0f));
                pixels_[i + 2] = static_cast<std::uint8_t>(std::lround(c.b * c.a * 255.0f));
                pixels_[i + 3] = static_cast<std::uint8_t>(std::lround(c.a * 255.0f));
            }
        }
    }
}

// A linear search that compares strings, so callers in a hot path do better to keep the id.
int SpriteAtlas::find(std::string_view name) const {
    for (std::size_t i = 0; i < names_.size(); ++i) {
        if (names_[i] == name) return static_cast<int>(i);
    }
    return -1;
}

glm::vec4 SpriteAtlas::uvRect(int id) const {
    if (id < 0 || id >= static_cast<int>(names_.size())) id = 0;
    const float w = static_cast<float>(width()), h = static_cast<float>(height());
    // Half a pixel in from the cell edge so that filtering never reaches the neighbour.
    const float x0 = static_cast<float>(id % columns * cellSize) + 0.5f,
                y0 = static_cast<float>(id / columns * cellSize) + 0.5f;
    // One pixel less than the cell leaves half a pixel at the far side too: cell 0 spans 0.5 to
    // 127.5.
    const float size = static_cast<float>(cellSize) - 1.0f;
    return {x0 / w, y0 / h, (x0 + size) / w, (y0 + size) / h};
}

} // namespace bw::render
