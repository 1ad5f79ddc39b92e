#version 120
// Ripple, vertex stage. The library feeds the bitmap quad through the
// fixed-function arrays and matrix stacks of the compatibility context.
//
// What depends only on the uniforms is worked out here, four times a frame,
// instead of once for every pixel.
//
// The constants below are read by the page's knobs and scripts/plot-wave.py:
// keep them plain "const float name = number;" lines.

uniform bool warp;
uniform float radius;
uniform vec2 mouse;

varying float strength;  // how strong the ring is now, 0 while idle
varying vec2 centre;     // the ripple's centre in window coordinates

const float swellEnd = 40.0;    // the ring swells in over its first 40 pixels,
const float fadeStart = 215.0;  // fades out from here
const float fadeEnd = 292.0;    // and is gone before the turn at 305;
const float spreadGain = 1.35;  // in between it thins as 1 / sqrt(r)
const float spreadScale = 60.0;

void main() {
    gl_TexCoord[0] = gl_MultiTexCoord0;
    gl_FrontColor = gl_Color;
    gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;

    // Neither the click nor the turn shows as a jump. The way back replays
    // the same radii: the same ring, played inwards.
    float swell = smoothstep(0.0, swellEnd, radius);
    float fade = 1.0 - smoothstep(fadeStart, fadeEnd, radius);
    float spread = min(1.0, spreadGain * inversesqrt(1.0 + radius / spreadScale));
    strength = warp ? swell * fade * spread : 0.0;
    // "mouse" is the top-left corner of the pointer's pixel; aim at its middle.
    centre = mouse + vec2(0.5, -0.5);
}
