#version 120
// Ripple, vertex stage. The library feeds the bitmap quad through the
// fixed-function arrays and matrix stacks of the compatibility context.
//
// What depends only on the uniforms is worked out here, four times a frame,
// instead of once for every pixel.

uniform bool warp;
uniform float radius;
uniform vec2 mouse;

varying float strength;  // how strong the ring is now, 0 while idle
varying vec2 centre;     // the ripple's centre in window coordinates

void main() {
    gl_TexCoord[0] = gl_MultiTexCoord0;
    gl_FrontColor = gl_Color;
    gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;

    // The ring swells in over its first 40 pixels, thins as it spreads and
    // has faded out before the turn at 305, so neither the click nor the turn
    // shows as a jump. The way back replays the same radii: the same ring,
    // played inwards.
    float swell = smoothstep(0.0, 40.0, radius);
    float fade = 1.0 - smoothstep(215.0, 292.0, radius);
    float spread = min(1.0, 1.35 * inversesqrt(1.0 + radius / 60.0));
    strength = warp ? swell * fade * spread : 0.0;
    // "mouse" is the top-left corner of the pointer's pixel; aim at its middle.
    centre = mouse + vec2(0.5, -0.5);
}
