#version 120
// Ripple: a ring at "radius" around "mouse" (window pixels, origin bottom-left).
uniform sampler2D tex;
uniform bool warp;
uniform float radius;
uniform float dt;
uniform vec2 mouse;
uniform vec2 dim;

void main() {
    vec2 uv = gl_TexCoord[0].st;
    if (warp) {
        vec2 d = gl_FragCoord.xy - mouse;
        float dist = length(d);
        float w = 1.0 - smoothstep(0.0, 12.0, abs(dist - radius));
        if (w > 0.0 && dist > 0.0) {
            vec2 texel = vec2(1.0) / dim;
            uv += (d / dist) * texel * 8.0 * w * sin(dt * 4.0 + dist * 0.3);
        }
    }
    gl_FragColor = texture2D(tex, uv) * gl_Color;
}
