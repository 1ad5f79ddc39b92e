#version 120
// Ripple, fragment stage: water over the picture.
//
// A ring travels out from the pointer at "radius": a sharp leading crest
// with a short train of fading crests behind it, which slide through the
// ring with the phase "dt". The surface refracts the picture (a crest
// magnifies, a trough shrinks), splits the colours a little, and catches
// light on its slopes. Where the ring does not reach, and in every frame
// with "warp" off, the output is the plain picture, pixel for pixel.
//
// Window and texture coordinates both have their origin at the bottom left.
// The texture is nearest-sampled and may be padded beyond the picture, so
// lookups are filtered here (four taps) and clamped to the picture's texels.
//
// Cost: a GPU skips the ring's work wherever a whole group of pixels is flat
// water; a software renderer such as llvmpipe runs both sides of every
// branch, so the arithmetic outside and inside the branch is kept short.

uniform sampler2D tex;
uniform bool warp;     // read in the vertex stage as "strength"
uniform float radius;  // pixels, 0 to 305
uniform float dt;      // radians, radius / 300 * 2 pi
uniform vec2 mouse;    // pointer, window pixels from the bottom left
uniform vec2 dim;      // picture size in pixels

varying float strength;
varying vec2 centre;

const float k = 6.2831853 / 40.0;  // wave number: crests 40 pixels apart
const float ahead = 26.0;          // flat water this far ahead of the front
const float behind = 130.0;        // and this far behind it
// Peak displacement in pixels. With these shapes the radial map s -> s + shift
// keeps a slope above 0.25 (red's larger shift included): the picture bends
// but never folds over itself.
const float maxShift = 2.8;
const float slide = 3.0;  // crests slide three wavelengths per turn of "dt"

void main() {
    vec2 uv = gl_TexCoord[0].st;
    // Derivatives are only defined outside branches. One texel
    // per window pixel: the picture is drawn 1:1.
    vec2 texel = abs(vec2(dFdx(uv.x), dFdy(uv.y)));

    vec2 toPixel = gl_FragCoord.xy - centre;
    float dist = length(toPixel);
    float s = dist - radius;  // > 0 ahead of the front, < 0 behind it

    // Envelope with compact support: a steep rise at the front, a long fall
    // behind; (1 - x^2)^3 is exactly 0 from |x| = 1 on.
    float x = s > 0.0 ? s / ahead : s / behind;
    float q = max(1.0 - x * x, 0.0);
    float envelope = q * q * q;
    float dEnvelope = -6.0 * x * q * q / (s > 0.0 ? ahead : behind);

    vec4 colour = texture2D(tex, uv) * gl_Color;
    if (strength * envelope > 0.0) {
        // Height h = envelope * cos(k s - slide dt); its radial slope, in units
        // of the carrier's, bends the lookup and tilts the light.
        float phase = k * s - slide * dt;
        float c = cos(phase);
        float slope = strength * (dEnvelope * c / k - envelope * sin(phase));
        // Nothing moves at the very centre, where the direction is undefined.
        vec2 dir = toPixel / max(dist, 0.001);
        float push = slope * maxShift * smoothstep(0.0, 16.0, dist);

        // Bilinear footprint of the moved lookup, clamped to the picture. Red
        // bends 8 % more and blue 8 % less than green, within the same four taps.
        vec2 p = clamp(uv / texel + dir * push, vec2(0.5), dim - 0.5) - 0.5;
        vec2 base = floor(p);
        vec2 fg = p - base;
        vec2 fr = clamp(fg + dir * (0.08 * push), 0.0, 1.0);
        vec2 fb = clamp(fg - dir * (0.08 * push), 0.0, 1.0);
        vec2 last = dim - 1.0;

        colour = vec4(0.0);
        for (int i = 0; i < 4; ++i) {
            float ox = mod(float(i), 2.0);
            float oy = float(i / 2);
            vec2 corner = min(base + vec2(ox, oy), last);
            vec4 t = texture2D(tex, (corner + 0.5) * texel);
            vec2 wg = abs(vec2(1.0 - ox, 1.0 - oy) - fg);
            vec2 wr = abs(vec2(1.0 - ox, 1.0 - oy) - fr);
            vec2 wb = abs(vec2(1.0 - ox, 1.0 - oy) - fb);
            colour += t * vec4(wr.x * wr.y, wg.x * wg.y, wb.x * wb.y, wg.x * wg.y);
        }

        // Light from the upper left: slopes facing it brighten, the others
        // darken, the steepest catch a small highlight. Flat water is untouched.
        float facing = dot(dir, vec2(-0.6, 0.8)) * slope;
        float glint = max(facing, 0.0);
        glint *= glint;
        colour.rgb = colour.rgb * (1.0 + 0.28 * facing) + vec3(0.55 * glint * glint) * colour.a;
        colour *= gl_Color;
    }
    gl_FragColor = colour;
}
