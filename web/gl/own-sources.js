// The page's own three programs, beside a user's pair: the plain copy of
// a texture, the lines of the grid and the border in one colour, and the
// combine of two frames (the comparison's split and difference). Their
// vertices are window pixels, as the user's pair's are (device.js).

export const plainVertex = `
attribute vec4 sd_Vertex;
attribute vec4 sd_MultiTexCoord0;
uniform mat4 sd_ModelViewProjectionMatrix;
varying vec2 uv;
void main() {
    uv = sd_MultiTexCoord0.st;
    gl_Position = sd_ModelViewProjectionMatrix * sd_Vertex;
}`;
export const plainFragment = `
precision mediump float;
uniform sampler2D tex;
varying vec2 uv;
void main() { gl_FragColor = texture2D(tex, uv); }`;
export const lineVertex = `
attribute vec4 sd_Vertex;
uniform mat4 sd_ModelViewProjectionMatrix;
void main() { gl_Position = sd_ModelViewProjectionMatrix * sd_Vertex; }`;
export const lineFragment = `
precision mediump float;
uniform vec4 colour;
void main() { gl_FragColor = colour; }`;

// The combine program: two frames of the same size into one: the
// reference's columns left of split and the edited one's from it on (mode
// 0), or their difference per channel, shown (1: black where equal, at
// least 48 of 255 where not, brighter with the square root of the
// difference; processes/difference.js's shownDifference) or raw (2: the
// difference itself, for the numbers). Read at the pixel's own texel, so a
// copy is exact.
export const combineFragment = `
precision highp float;
uniform sampler2D reference;
uniform sampler2D edited;
uniform vec2 dim;
uniform float split;
uniform int mode;
void main() {
    vec2 at = gl_FragCoord.xy / dim;
    vec4 a = texture2D(reference, at);
    vec4 b = texture2D(edited, at);
    if (mode == 0) {
        gl_FragColor = gl_FragCoord.x < split ? a : b;
        return;
    }
    vec3 d = floor(abs(b.rgb - a.rgb) * 255.0 + 0.5);
    if (mode == 2) {
        gl_FragColor = vec4(d / 255.0, 1.0);
        return;
    }
    vec3 shown = step(0.5, d) * (48.0 + 207.0 * sqrt(max(d - 1.0, 0.0) / 254.0));
    gl_FragColor = vec4(shown / 255.0, 1.0);
}`;
