/*
 * Holds the GLSL bodies for meshes, outlines, shadows and 2D quads; the version line and the
 * defines have to be put in front before they compile. One mesh vertex source serves several
 * passes, with a define choosing the branch, and is paired with a different fragment source for
 * each. The defines also add, remove and re-qualify the values passed between the stages, so both
 * halves of a program must be compiled with the same set. Mesh, outline and sprite colours leave
 * premultiplied by alpha, whereas the flattened shadow outputs a factor for what is already on
 * screen.
 */
#include "render/ShaderSources.h"

namespace bw::render {

// The branches are tested in the order DEPTH, PLANAR, OUTLINE, then lit. PLANAR example: with the
// ground at 0 and light direction (0.6,-0.8,0), a point at height 4 has 4 / -0.8 = -5 times the
// direction subtracted, so it moves 3 along x and lands at height 0. Normals are divided by the
// squared scale and then multiplied by the matrix: at x scale 2 that is 2 / 4, the half an
// inverse-transpose gives. The 1e-8 floor keeps a zero scale from dividing by zero. OUTLINE turns
// a pixel width into world units through uPixelWorld.
const char* const ShaderSources::meshVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec3 aOutlineDir;
layout(location = 4) in vec4 iModel0;
layout(location = 5) in vec4 iModel1;
layout(location = 6) in vec4 iModel2;
layout(location = 7) in vec4 iModel3;
layout(location = 8) in vec4 iColor;
layout(location = 9) in vec4 iUv;     // offset xy, scale zw
layout(location = 10) in vec4 iParams; // lit: texture kind, pattern strength, emission, lit flag; outline: width px

uniform mat4 uViewProj;
uniform mat4 uShadowMatrix;
uniform float uPixelWorld;
uniform float uNormalOffset;
uniform vec3 uViewForward;
uniform vec3 uLightDir;   // towards the light
uniform vec3 uLightColor; // linear, intensity applied
uniform vec3 uSky;        // linear, intensity applied
uniform vec3 uGround;
uniform float uShadowStrength;
uniform vec4 uShadowPlane; // the light's travel direction (y < 0) and the ground height
uniform vec3 uScreenX;     // window pixels per world unit along the screen's x and y (the view is orthographic)
uniform vec3 uScreenY;

// Lighting happens here, per vertex: the fragment shader only blends between the lit and the shadowed
// colour by the shadow tap. Colours leave in display space (the square root of linear), so the pixel
// work is a mix and a multiply.
#if defined(FLAT_FACES)
// Every vertex of a flat face has the face's normal, so its light is the same all over the face.
flat out vec3 vLit;
// The pattern's filter width: constant over a flat face under the orthographic view.
flat out vec2 vFilter;
#else
out vec3 vLit;
#endif
out vec3 vShade;
out vec2 vUv;
flat out vec4 vColor; // outline: the colour; lit: alpha, pattern darkening (display space)
#if defined(GROUND)
out vec2 vLayerUv; // where on the cached layer of still shadows
#else
out vec3 vShadowCoord;
#endif

void main() {
    mat4 m = mat4(iModel0, iModel1, iModel2, iModel3);
    vec4 world = m * vec4(aPosition, 1.0);
#if defined(DEPTH)
    gl_Position = uViewProj * world;
#elif defined(PLANAR)
    // Slid along the light down to the ground; what lies below it stays where it is.
    vec3 p = world.xyz;
    p.y = max(p.y, uShadowPlane.w);
    p -= uShadowPlane.xyz * ((p.y - uShadowPlane.w) / uShadowPlane.y);
#if defined(LAYER)
    vShadowCoord = (uShadowMatrix * vec4(p, 1.0)).xyz;
#endif
    gl_Position = uViewProj * vec4(p, 1.0);
#else
    // Inverse-transpose for rotation-and-scale matrices: divide by the squared axis scales.
    vec3 s2 = max(vec3(dot(m[0].xyz, m[0].xyz), dot(m[1].xyz, m[1].xyz), dot(m[2].xyz, m[2].xyz)), vec3(1e-8));
#if defined(OUTLINE)
    // Pushed within the view plane, so the rim is the full width in pixels whatever the slope.
    vec3 dir = mat3(m) * (aOutlineDir / s2);
    dir -= dot(dir, uViewForward) * uViewForward;
    world.xyz += dir * (iParams.x * uPixelWorld / max(length(dir), 1e-6));
    vColor = iColor;
#else
    vec3 n = normalize(mat3(m) * (aNormal / s2));
    vec3 base = iColor.rgb * iColor.rgb; // sRGB to (roughly) linear
    float ndl = dot(n, uLightDir);
    // Wrapped diffuse keeps the terminator soft, as a sky-lit toy would look.
    float diffuse = clamp((ndl + 0.15) / 1.15, 0.0, 1.0);
    vec3 ambient = mix(uGround, uSky, n.y * 0.5 + 0.5);
    vec3 sun = base * uLightColor * diffuse;
    vec3 lit = base * ambient + sun;
    vec3 shade = lit - sun * uShadowStrength;
    // Surfaces turned from the light are in their own shadow; the map is not asked there (no acne).
    if (ndl <= -0.1) lit = shade;
    // Emission shows the colour itself; unlit materials ignore light and shadow.
    lit = mix(base, mix(lit, base, iParams.z), iParams.w);
    shade = mix(base, mix(shade, base, iParams.z), iParams.w);
    vLit = sqrt(max(lit, vec3(0.0)));
    vShade = sqrt(max(shade, vec3(0.0)));
    vUv = aUv * iUv.zw + iUv.xy;
    // The pattern darkens the linear colour by the strength; in display space that is the square root.
    vColor = vec4(iColor.a, 1.0 - sqrt(max(1.0 - iParams.y, 0.0)), 0.0, 0.0);
#if defined(GROUND)
    // The cached ground shadows: where on the layer. The ground's parts lie within the layer's reach of
    // the ground (their tops are), so the height is not asked.
    vLayerUv = (uShadowMatrix * world).xy;
#if defined(FLAT_FACES)
    // The face's uv axes as the box, plane and quad lay them out (u across x on faces up or down, else
    // around y; v across the face), carried to the screen: the inverse of that map gives the pixel's
    // footprint in uv, the width that fwidth() measures per pixel.
    vec3 faceU = abs(aNormal.y) > 0.5 ? vec3(1.0, 0.0, 0.0) : cross(vec3(0.0, 1.0, 0.0), aNormal);
    vec3 faceV = cross(aNormal, faceU);
    vec3 alongU = mat3(m) * faceU, alongV = mat3(m) * faceV;
    vec2 screenU = vec2(dot(alongU, uScreenX), dot(alongU, uScreenY));
    vec2 screenV = vec2(dot(alongV, uScreenX), dot(alongV, uScreenY));
    float det = abs(screenU.x * screenV.y - screenV.x * screenU.y);
    // A face seen edge-on covers no pixel; its width is the widest.
    vec2 footprint = abs(iUv.zw) * vec2(abs(screenV.y) + abs(screenV.x), abs(screenU.y) + abs(screenU.x));
    vFilter = det > 1e-12 ? clamp(footprint / det * 2.0, vec2(1e-4), vec2(0.5)) : vec2(0.5);
#endif
#else
    vShadowCoord = (uShadowMatrix * vec4(world.xyz + n * uNormalOffset, 1.0)).xyz;
#endif
#endif
    gl_Position = uViewProj * world;
#endif
}
)";

// Compiled once per PATTERN (0 none, 1 stripes, 2 checker, 3 tiles, 4 dots) and SHADOWS (0 off, 1 one tap,
// 2 four taps, 3 the ground's: darkened by the cached layer of still shadows where the surface lies on the
// ground, with GROUND defined; FLAT_FACES too for meshes of flat faces whose uv follow the face's axes).
// The software rasteriser runs both sides of every branch, so options are compile-time.
const char* const ShaderSources::meshFragment = R"(
precision highp float;
precision highp sampler2DShadow;

#if defined(FLAT_FACES)
flat in vec3 vLit;
flat in vec2 vFilter;
#else
in vec3 vLit;
#endif
in vec3 vShade;
in vec2 vUv;
flat in vec4 vColor;
#if defined(GROUND)
in vec2 vLayerUv;
#else
in vec3 vShadowCoord;
#endif

uniform sampler2DShadow uShadowMap;
uniform vec2 uShadowTexel;
#if defined(GROUND)
uniform sampler2D uLayer;
uniform vec3 uLayerTint;
#endif

out vec4 fragColor;

// Band-limited square wave: 0 or 1 per half period, blurred over one pixel's footprint.
float square(float x, float w) {
    float tri = abs(fract(x) - 0.5) * 2.0;
    return smoothstep(0.5 - w, 0.5 + w, tri);
}

float pattern(vec2 uv) {
#if PATTERN == 0
    return 0.0;
#else
#if defined(FLAT_FACES)
    vec2 w = vFilter;
#else
    vec2 w = clamp(fwidth(uv) * 2.0, vec2(1e-4), vec2(0.5));
#endif
#if PATTERN == 1
    return square(uv.x, w.x);
#elif PATTERN == 2
    float a = square(uv.x, w.x), b = square(uv.y, w.y);
    return a * (1.0 - b) + b * (1.0 - a);
#elif PATTERN == 3
    vec2 d = abs(fract(uv + 0.5) - 0.5);
    vec2 line = 1.0 - smoothstep(vec2(0.025) - w * 0.5, vec2(0.025) + w * 0.5, d);
    return max(line.x, line.y);
#else
    float d = length(fract(uv) - 0.5);
    return 1.0 - smoothstep(0.22 - w.x, 0.22 + w.x, d);
#endif
#endif
}

float shadowFactor() {
#if SHADOWS == 0 || defined(GROUND)
    return 1.0;
#else
    vec3 c = vShadowCoord;
#if SHADOWS == 1
    // One hardware-filtered tap: a 2x2 percentage-closer filter.
    float s = texture(uShadowMap, c);
#else
    // Four filtered taps: a softer 3x3-texel penumbra.
    vec2 o = uShadowTexel * 0.9;
    float s = texture(uShadowMap, vec3(c.xy + vec2(-o.x, -o.y), c.z));
    s += texture(uShadowMap, vec3(c.xy + vec2(o.x, -o.y), c.z));
    s += texture(uShadowMap, vec3(c.xy + vec2(-o.x, o.y), c.z));
    s += texture(uShadowMap, vec3(c.xy + vec2(o.x, o.y), c.z));
    s *= 0.25;
#endif
    bool outside = c.x <= 0.0 || c.y <= 0.0 || c.x >= 1.0 || c.y >= 1.0 || c.z >= 1.0;
    return outside ? 1.0 : s;
#endif
}

void main() {
#if SHADOWS == 0
    vec3 color = vLit;
#elif defined(GROUND)
    // As a flattened shadow darkens the ground it falls on: by the tint, in display space.
    float layer = texture(uLayer, vLayerUv).r;
    vec3 color = vLit * mix(vec3(1.0), uLayerTint, layer);
#else
    vec3 color = mix(vShade, vLit, shadowFactor());
#endif
    color *= 1.0 - pattern(vUv) * vColor.y;
    fragColor = vec4(color * vColor.x, vColor.x);
}
)";

// Has to be paired with meshVertex compiled with OUTLINE, because that branch puts the whole
// colour into vColor; the lit branch stores alpha and pattern darkening in the same variable. The
// output is premultiplied, so (1, 0.5, 0) at alpha 0.5 leaves as (0.5, 0.25, 0, 0.5), and blending
// must not multiply by alpha again. No light or shadow is applied, which gives the rim one even
// colour. `flat` has to match the vertex side, or the program doesn't link.
const char* const ShaderSources::outlineFragment = R"(
precision mediump float;
flat in vec4 vColor;
out vec4 fragColor;
void main() { fragColor = vec4(vColor.rgb * vColor.a, vColor.a); }
)";

// Multiplies what is under it (blending: zero, source colour).
const char* const ShaderSources::planarFragment = R"(
precision mediump float;
uniform vec3 uShadowTint;
out vec4 fragColor;
#if defined(LAYER)
// Where the cached layer darkened the ground already, a moving caster's shadow adds nothing.
uniform sampler2D uLayer;
in vec3 vShadowCoord;
void main() { fragColor = vec4(mix(uShadowTint, vec3(1.0), texture(uLayer, vShadowCoord.xy).r), 1.0); }
#else
void main() { fragColor = vec4(uShadowTint, 1.0); }
#endif
)";

// Goes with the DEPTH branch of meshVertex, which writes nothing but the position. The empty main
// is intended: depth is written by the fixed part of the pipeline from that position, and no
// colour is produced. It can't be left out, since an ES 3.0 program needs both a vertex and a
// fragment shader to link.
const char* const ShaderSources::depthFragment = R"(
precision mediump float;
void main() {}
)";

// Passes the quad's data through for spriteFragment. The xy of aShape differs between corners, so
// interpolation gives each pixel its offset from the centre; half size, aParams and the colours
// arrive interpolated too, so corners must agree wherever a value should hold for the whole quad.
// Example for a solid quad of half size (50,20) and radius 8: at (50,0), q is (8,-12), the
// distance is 8 + 0 - 8 = 0, and coverage is 0.5, exactly on the edge. A border width of 4 shows
// aColor2 until the distance falls below about -4, so borders grow inwards.
const char* const ShaderSources::spriteVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;  // straight alpha
layout(location = 3) in vec4 aShape;  // solid quads: position from the centre xy, half size zw (pixels)
layout(location = 4) in vec4 aParams; // mode, corner radius, border width, outline (text) or additive flag
layout(location = 5) in vec4 aColor2; // border or text outline colour

uniform mat4 uViewProj;

out vec2 vUv;
out vec4 vColor;
out vec4 vShape;
out vec4 vParams;
out vec4 vColor2;

void main() {
    vUv = aUv;
    vColor = aColor;
    vShape = aShape;
    vParams = aParams;
    vColor2 = aColor2;
    gl_Position = uViewProj * vec4(aPosition, 1.0);
}
)";

// Compiled once per MODE (0 solid, 1 text, 2 sprite, 3 icon, 4 fill), and as -1 for one program that takes the
// mode from each quad. The software rasteriser runs every side of a branch for every pixel, so the one
// program does every mode's texture reads and distances: it suits layers of small, interleaved quads (the
// world's bubbles and icons), the per-mode programs large ones (the screen UI).
const char* const ShaderSources::spriteFragment = R"(
precision highp float;

in vec2 vUv;
in vec4 vColor;
in vec4 vShape;
in vec4 vParams;
in vec4 vColor2;

uniform sampler2D uFont;    // distance field, red channel
uniform sampler2D uSprites; // premultiplied RGBA
uniform sampler2D uIcons;   // premultiplied RGBA

out vec4 fragColor;

vec4 premul(vec4 c) { return vec4(c.rgb * c.a, c.a); }

void main() {
#if MODE < 0
    // Every sample and derivative is taken outside the branches, where derivatives are defined.
    float dist = texture(uFont, vUv).r;
    vec4 sprite = texture(uSprites, vUv);
    vec4 icon = texture(uIcons, vUv);
    float distWidth = max(fwidth(dist) * 0.7, 1e-4);
    float r = vParams.y;
    vec2 q = abs(vShape.xy) - vShape.zw + r;
    float boxDist = length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - r;
    float boxWidth = max(fwidth(boxDist), 1e-4);

    float mode = vParams.x;
    vec4 result;
    if (mode < 0.5) {
        float cover = clamp(0.5 - boxDist / boxWidth, 0.0, 1.0);
        vec4 fill = vColor;
        if (vParams.z > 0.0) fill = mix(vColor2, vColor, clamp(0.5 - (boxDist + vParams.z) / boxWidth, 0.0, 1.0));
        result = premul(fill) * cover;
    } else if (mode < 1.5) {
        float fillA = smoothstep(0.5 - distWidth, 0.5 + distWidth, dist);
        float outline = vParams.w;
        float outlineA = outline > 0.0 ? smoothstep(0.5 - outline - distWidth, 0.5 - outline + distWidth, dist) : 0.0;
        vec4 fill = premul(vColor) * fillA;
        result = fill + premul(vColor2) * outlineA * (1.0 - fill.a);
    } else {
        result = (mode < 2.5 ? sprite : icon) * premul(vColor);
        result.a *= 1.0 - vParams.w; // additive particles leave the destination alpha and add colour
    }
    fragColor = result;
#elif MODE == 0
    float r = vParams.y;
    vec2 q = abs(vShape.xy) - vShape.zw + r;
    float boxDist = length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - r;
    float boxWidth = max(fwidth(boxDist), 1e-4);
    float cover = clamp(0.5 - boxDist / boxWidth, 0.0, 1.0);
    // A border blends towards its colour by coverage; without one the mix keeps the fill.
    float inner = clamp(0.5 - (boxDist + vParams.z) / boxWidth, 0.0, 1.0);
    vec4 fill = mix(vColor2, vColor, vParams.z > 0.0 ? inner : 1.0);
    fragColor = premul(fill) * cover;
#elif MODE == 1
    float dist = texture(uFont, vUv).r;
    float distWidth = max(fwidth(dist) * 0.7, 1e-4);
    float fillA = smoothstep(0.5 - distWidth, 0.5 + distWidth, dist);
    float outline = vParams.w;
    float outlineA = outline > 0.0 ? smoothstep(0.5 - outline - distWidth, 0.5 - outline + distWidth, dist) : 0.0;
    vec4 fill = premul(vColor) * fillA;
    fragColor = fill + premul(vColor2) * outlineA * (1.0 - fill.a);
#elif MODE == 4
    // A rectangle on whole pixels: every pixel it covers, it covers whole.
    fragColor = premul(vColor);
#else
#if MODE == 2
    vec4 result = texture(uSprites, vUv) * premul(vColor);
#else
    vec4 result = texture(uIcons, vUv) * premul(vColor);
#endif
    result.a *= 1.0 - vParams.w; // additive particles leave the destination alpha and add colour
    fragColor = result;
#endif
}
)";

} // namespace bw::render
