#version 120
// Ripple, fragment stage: a sheet of water over the picture, lit from above.
//
// A ring travels out from the pointer at "radius": a leading crest with a
// short train of fading crests behind it, which slide through the ring with
// the phase "dt". One height profile drives everything: the surface refracts
// the picture (a crest magnifies, a trough shrinks) and splits its colours a
// little; the light that the same surface focuses onto the picture makes
// bright caustic bands where the refraction gathers it and dims where it
// spreads it; the slopes that face the light catch a soft sheen and, the
// steepest, a small highlight. Where the ring does not reach, and in every
// frame with "warp" off, every one of these terms is exactly zero and the
// output is the plain picture, pixel for pixel.
//
// Window and texture coordinates both have their origin at the bottom left.
// The texture is nearest-sampled and may be padded beyond the picture, so
// lookups are filtered here (three taps) and clamped to the picture's texels.
//
// Cost: there is no branch. A software renderer such as llvmpipe runs both
// sides of every branch for every pixel, so a plain lookup for flat water
// beside the taps for the ring would cost one more texture fetch everywhere;
// with the displacement exactly zero, the three taps return the pixel's own
// texel unchanged. Sine and cosine are short polynomials of the pair's own,
// cheaper than the built-ins there, and the same on every OpenGL: llvmpipe,
// softpipe and a browser's SwiftShader all draw the same frame.
//
// The constants below are read by the page's knobs and scripts/plot-wave.py:
// keep them plain "const float name = number;" lines.

uniform sampler2D tex;
uniform bool warp;     // read in the vertex stage as "strength"
uniform float radius;  // pixels, 0 to 305
uniform float dt;      // radians, radius / 300 * 2 pi
uniform vec2 mouse;    // pointer, window pixels from the bottom left
uniform vec2 dim;      // picture size in pixels

varying float strength;
varying vec2 centre;

const float wavelength = 40.0;  // pixels between crests
const float ahead = 26.0;       // flat water this far ahead of the front
const float behind = 130.0;     // and this far behind it
// Peak displacement in pixels. With these shapes the picture bends but never
// folds over itself: along every radius, the map r -> r + shift keeps a slope
// above 0.25.
const float maxShift = 2.8;
const float slide = 3.0;        // crests slide three wavelengths per turn of "dt"
const float fringe = 0.06;      // red bends this much more than green, blue less
const float focus = 0.28;       // caustics: brightness = 1 + focus * (1 / J - 1)
const float sheen = 0.10;       // slopes facing the light, brighter by up to this
const float highlight = 0.5;    // the steepest of them: a small specular glint
const float glintFrom = 0.3;    // from this much slope towards the light
const float centreCalm = 24.0;  // the centre stays calm, the ring is whole from here
// Set to 0 (a knob's end), a width, the wavelength or the calm radius would
// divide by zero and blacken the picture: each divides as at least 0.001.
// Pushed far enough to fold the picture, the map's Jacobian would reach 0:
// it counts as at least 0.05. Neither changes a frame at the values above,
// where every divisor is far larger and the Jacobian stays above 0.2.

void main() {
    // One texel per window pixel: the picture is drawn 1:1 from the origin,
    // so this pixel's own texel centre is gl_FragCoord.
    vec2 uv = gl_TexCoord[0].st;
    vec2 texel = abs(vec2(dFdx(uv.x), dFdy(uv.y)));

    vec2 toPixel = gl_FragCoord.xy - centre;
    float invDist = inversesqrt(max(dot(toPixel, toPixel), 1e-6));
    float dist = dot(toPixel, toPixel) * invDist;
    vec2 dir = toPixel * invDist;
    float s = dist - radius;  // > 0 ahead of the front, < 0 behind it

    // Envelope with compact support, E = (1 - x^2)^3 (1 + 3 x^2): it and its
    // first two derivatives are continuous at the front (where the two widths
    // meet) and vanish where it ends, so the focused light, which depends on
    // the second derivative, has no seam anywhere.
    float invWidth = s > 0.0 ? 1.0 / max(ahead, 0.001) : 1.0 / max(behind, 0.001);
    float x = s * invWidth;
    float q = max(1.0 - x * x, 0.0);
    float envelope = q * q * q * (1.0 + 3.0 * x * x);
    float dEnvelope = -24.0 * x * x * x * q * q * invWidth;
    float ddEnvelope = -24.0 * x * x * q * (3.0 - 7.0 * x * x) * invWidth * invWidth;

    // Height h = E cos(k s - slide dt). Its radial slope, in units of the
    // carrier's, bends the lookup and tilts the light; the slope's own rate
    // of change says how the bending stretches the picture.
    const float k = 6.2831853 / max(wavelength, 0.001);
    const float invK = wavelength / 6.2831853;
    // The phase k s - slide dt, counted in turns, folded to half a turn
    // either way and halved: cos and sin come from that half angle by short
    // polynomials (error below 3e-4) instead of two full evaluations.
    float turns = s * (1.0 / max(wavelength, 0.001)) - slide * (1.0 / 6.2831853) * dt;
    float h = (turns - floor(turns + 0.5)) * 3.14159265;
    float h2 = h * h;
    float sh = h * (1.0 + h2 * (-1.0 / 6.0 + h2 * (1.0 / 120.0 - h2 * (1.0 / 5040.0))));
    float ch = 1.0 + h2 * (-0.5 + h2 * (1.0 / 24.0 + h2 * (-1.0 / 720.0 + h2 * (1.0 / 40320.0))));
    float c = 1.0 - 2.0 * sh * sh;
    float sn = 2.0 * sh * ch;
    float slope = strength * (dEnvelope * c * invK - envelope * sn);
    float dSlope = strength * (ddEnvelope * c * invK - 2.0 * dEnvelope * sn - envelope * k * c);

    // Nothing moves or shines at the very centre, where the direction is
    // undefined: the surface calms down over the last few pixels.
    float t = clamp(dist * (1.0 / max(centreCalm, 0.001)), 0.0, 1.0);
    float calm = t * t * (3.0 - 2.0 * t);
    float push = maxShift * slope * calm;
    float dPush = maxShift * (dSlope * calm + slope * (6.0 / max(centreCalm, 0.001)) * t * (1.0 - t));

    // The lookup moves from r to r + push along the radius. The map's
    // Jacobian J is the radial stretch times the stretch around the ring;
    // below 1 the surface gathers light onto this spot, above 1 it spreads
    // it. Written as (1 - J) / J so that flat water gives exactly 0.
    float jacobian = (1.0 + dPush) * (1.0 + push * invDist);
    float caustic = focus * (1.0 - jacobian) / max(jacobian, 0.05);

    // The moved lookup, filtered between the three texels around it: the
    // cell's two corners on its diagonal and the one on the lookup's side of
    // it, weighted linearly (a bilinear filter cut along the diagonal, which
    // spares a fourth texture fetch). Clamped to the picture. Red bends a
    // little more and blue a little less than green, on the same three
    // texels. Unmoved, the lookup is the pixel's own texel with weight 1.
    vec2 p = clamp(gl_FragCoord.xy + dir * push, vec2(0.5), dim - 0.5) - 0.5;
    vec2 base = floor(p);
    vec2 fg = p - base;
    vec2 near = (base + 0.5) * texel;
    vec2 far = (min(base + 1.0, dim - 1.0) + 0.5) * texel;
    bool below = fg.x >= fg.y;  // under the diagonal: the corner to the right
    vec4 t00 = texture2D(tex, near);
    vec4 tm = texture2D(tex, below ? vec2(far.x, near.y) : vec2(near.x, far.y));
    vec4 t11 = texture2D(tex, far);
    vec4 d1 = tm - t00;
    vec4 d2 = t11 - tm;
    // Weights along the cell's edge and then towards the far corner.
    vec2 wg = below ? fg : fg.yx;
    vec2 split = dir * (fringe * push);
    split = below ? split : split.yx;
    vec4 colour = t00 + wg.x * d1 + wg.y * d2;
    colour.r += dot(split, vec2(d1.r, d2.r));
    colour.b -= dot(split, vec2(d1.b, d2.b));

    // The light stands high above, a little towards the upper left: the
    // slopes that face it catch a soft sheen, the steepest a highlight.
    float facing = dot(dir, vec2(-0.6, 0.8)) * slope * calm;
    float glint = max(facing - glintFrom, 0.0);
    colour.rgb = colour.rgb * (1.0 + caustic + sheen * facing) +
                 vec3(highlight * glint * glint) * colour.a;
    gl_FragColor = colour * gl_Color;
}
