// The GL device: the canvas's WebGL 1 context and what the page keeps on it
// besides a user's pair, grouped as a context's objects: what the context
// can do (caps), the shared vertex buffer's ranges (geometry), the offscreen
// targets (windowBuffer, myImage, the cost target, the comparison's two
// frames), the page's own three programs (plain copy, lines, combine), the
// shader cache, and textures made for measurements. Programs are described
// by program-info.js: their attributes and a setter for each active uniform.
//
// A lost context takes all of these with it. The device asks for the
// context back, and once it is restored makes its own objects again and
// tells its one listener (the page's state), which then puts the picture
// back and rebuilds the pair: loss and restore have this one path. The
// device object itself stays the same throughout.
//
// Coordinates follow the program's compatibility context: vertices in window
// pixels from the top left, turned into clip space by
// sd_ModelViewProjectionMatrix; offscreen targets are stored bottom row
// first, so gl_FragCoord and texture coordinates grow upwards and the top
// row of the picture has t = 1.

import { mapLog } from '../glsl/adapt.js';
import { screenH, screenW } from '../program/program.js';
import { attributeOf, programInfo, setUniforms } from './program-info.js';

// Window pixels (origin top left) to clip space, column-major.
const mvp = new Float32Array([2 / screenW, 0, 0, 0, 0, -2 / screenH, 0, 0, 0, 0, 1, 0, -1, 1, 0, 1]);

const plainVertex = `
attribute vec4 sd_Vertex;
attribute vec4 sd_MultiTexCoord0;
uniform mat4 sd_ModelViewProjectionMatrix;
varying vec2 uv;
void main() {
    uv = sd_MultiTexCoord0.st;
    gl_Position = sd_ModelViewProjectionMatrix * sd_Vertex;
}`;
const plainFragment = `
precision mediump float;
uniform sampler2D tex;
varying vec2 uv;
void main() { gl_FragColor = texture2D(tex, uv); }`;
const lineVertex = `
attribute vec4 sd_Vertex;
uniform mat4 sd_ModelViewProjectionMatrix;
void main() { gl_Position = sd_ModelViewProjectionMatrix * sd_Vertex; }`;
const lineFragment = `
precision mediump float;
uniform vec4 colour;
void main() { gl_FragColor = colour; }`;
// The combine program: two frames of the same size into one: the reference's columns left of
// split and the edited one's from it on (mode 0), or their difference per
// channel, shown (1: black where equal, at least 48 of 255 where not,
// brighter with the square root of the difference; processes/difference.js's
// shownDifference) or raw (2: the difference itself, for the numbers).
// Read at the pixel's own texel, so a copy is exact.
const combineFragment = `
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

// The grid of the program's drawGrid(width, height, xStep, yStep): vertical
// lines for i < width / xStep, horizontal ones for j <= height / yStep, on
// pixel centres.
export function gridLines(width, height, xStep, yStep) {
    const v = [];
    const n = Math.trunc(width / xStep);
    for (let i = 0; i < n; ++i) {
        const x = i * xStep + 0.5;
        v.push(x, 0.5, x, height + 0.5);
    }
    const m = Math.trunc(height / yStep);
    for (let j = 0; j <= m; ++j) {
        const y = j * yStep + 0.5;
        v.push(0.5, y, width + 0.5, y);
    }
    return v;
}

function compile(gl, type, source) {
    const shader = gl.createShader(type);
    gl.shaderSource(shader, source);
    gl.compileShader(shader);
    const ok = gl.getShaderParameter(shader, gl.COMPILE_STATUS);
    return { shader, ok, log: gl.getShaderInfoLog(shader) || '' };
}

// No filtering flags in the program: nearest, clamped to the edge.
function nearestClamped(gl) {
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, gl.NEAREST);
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MAG_FILTER, gl.NEAREST);
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_S, gl.CLAMP_TO_EDGE);
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_T, gl.CLAMP_TO_EDGE);
}

// A target of four 32-bit floats a pixel, where the browser can draw into
// one (OES_texture_float, with WEBGL_color_buffer_float or its implicit
// form); null where it cannot.
function floatTarget(gl, width, height) {
    if (!gl.getExtension('OES_texture_float')) {
        return null;
    }
    gl.getExtension('WEBGL_color_buffer_float');
    const texture = gl.createTexture();
    gl.bindTexture(gl.TEXTURE_2D, texture);
    gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, width, height, 0, gl.RGBA, gl.FLOAT, null);
    nearestClamped(gl);
    const framebuffer = gl.createFramebuffer();
    gl.bindFramebuffer(gl.FRAMEBUFFER, framebuffer);
    gl.framebufferTexture2D(gl.FRAMEBUFFER, gl.COLOR_ATTACHMENT0, gl.TEXTURE_2D, texture, 0);
    const complete = gl.checkFramebufferStatus(gl.FRAMEBUFFER) === gl.FRAMEBUFFER_COMPLETE;
    gl.bindFramebuffer(gl.FRAMEBUFFER, null);
    if (!complete) {
        gl.deleteFramebuffer(framebuffer);
        gl.deleteTexture(texture);
        return null;
    }
    return { texture, framebuffer };
}

function target(gl, width, height, format = gl.RGBA) {
    const texture = gl.createTexture();
    gl.bindTexture(gl.TEXTURE_2D, texture);
    gl.texImage2D(gl.TEXTURE_2D, 0, format, width, height, 0, format, gl.UNSIGNED_BYTE, null);
    nearestClamped(gl);
    const framebuffer = gl.createFramebuffer();
    gl.bindFramebuffer(gl.FRAMEBUFFER, framebuffer);
    gl.framebufferTexture2D(gl.FRAMEBUFFER, gl.COLOR_ATTACHMENT0, gl.TEXTURE_2D, texture, 0);
    return { texture, framebuffer };
}

// The last stage of each kind that compiled, by its source: a knob's turn
// changes one stage, and the other is not compiled again. A failed compile
// is not kept.
function compileStage(gl, objects, type, source) {
    const last = objects.compiled.get(type);
    if (last && last.source === source) {
        return { shader: last.shader, ok: true, log: '' };
    }
    const result = compile(gl, type, source);
    if (!result.ok) {
        gl.deleteShader(result.shader);
        return result;
    }
    if (last) {
        gl.deleteShader(last.shader); // only flagged while a program holds it
    }
    objects.compiled.set(type, { source, shader: result.shader });
    return result;
}

// Compiles and links two stages. Returns { program } or { log }, the log in
// the user's line numbers (headers: the adapter's lines before each stage's
// own). With objects, the stages come from its shader cache.
function link(gl, vertex, fragment, headers = { vertex: 0, fragment: 0 }, objects = null) {
    const own = !objects;
    const stage = objects ? (type, source) => compileStage(gl, objects, type, source) : (type, source) => compile(gl, type, source);
    const v = stage(gl.VERTEX_SHADER, vertex);
    if (!v.ok) {
        own && gl.deleteShader(v.shader);
        return { log: `vertex shader:\n${mapLog(v.log, headers.vertex)}` };
    }
    const f = stage(gl.FRAGMENT_SHADER, fragment);
    if (!f.ok) {
        own && gl.deleteShader(v.shader);
        own && gl.deleteShader(f.shader);
        return { log: `fragment shader:\n${mapLog(f.log, headers.fragment)}` };
    }
    const program = gl.createProgram();
    gl.attachShader(program, v.shader);
    gl.attachShader(program, f.shader);
    gl.linkProgram(program);
    if (own) {
        gl.deleteShader(v.shader);
        gl.deleteShader(f.shader);
    }
    if (!gl.getProgramParameter(program, gl.LINK_STATUS)) {
        const log = gl.getProgramInfoLog(program) || 'link failed';
        gl.deleteProgram(program);
        return { log: `link:\n${log}` };
    }
    return { program };
}

// A program in use with the given uniforms (by name; those it lacks are
// not set).
function use(gl, info, values) {
    gl.useProgram(info.program);
    setUniforms(info, values);
}

// A linked program's interface (program-info.js), given the matrix, which
// never changes.
function describe(gl, program) {
    const info = programInfo(gl, program);
    use(gl, info, { sd_ModelViewProjectionMatrix: mvp });
    return info;
}

// A texture of the program's kind (nearest, clamped, bottom row first) from
// RGBA bytes, bottom row first.
function texture(gl, width, height, bytes) {
    const t = gl.createTexture();
    gl.bindTexture(gl.TEXTURE_2D, t);
    gl.pixelStorei(gl.UNPACK_PREMULTIPLY_ALPHA_WEBGL, false);
    gl.pixelStorei(gl.UNPACK_FLIP_Y_WEBGL, false);
    gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, width, height, 0, gl.RGBA, gl.UNSIGNED_BYTE, bytes);
    nearestClamped(gl);
    return t;
}

// Vertex arrays for a draw from the shared buffer with the given stride.
function bindVertices(gl, caps, info, stride) {
    for (let i = 0; i < caps.attributeSlots; ++i) {
        gl.disableVertexAttribArray(i);
    }
    const position = attributeOf(info, 'sd_Vertex');
    const texCoord = attributeOf(info, 'sd_MultiTexCoord0');
    const colour = attributeOf(info, 'sd_Color');
    if (position >= 0) {
        gl.enableVertexAttribArray(position);
        gl.vertexAttribPointer(position, 2, gl.FLOAT, false, stride, 0);
    }
    if (texCoord >= 0) {
        gl.enableVertexAttribArray(texCoord);
        gl.vertexAttribPointer(texCoord, 2, gl.FLOAT, false, stride, 8);
    }
    if (colour >= 0) {
        gl.vertexAttrib4f(colour, 1, 1, 1, 1); // al_draw_bitmap's white tint
    }
}

// The screen quad through a program in use, sampling t on unit 0.
function drawQuad(gl, caps, info, t) {
    bindVertices(gl, caps, info, 16);
    gl.activeTexture(gl.TEXTURE0);
    gl.bindTexture(gl.TEXTURE_2D, t);
    gl.drawArrays(gl.TRIANGLE_STRIP, 0, 4);
}

// The program's background preparation: the picture stretched over all of
// myImage, each axis by its own factor, replacing its pixels. Throws, and
// leaves myImage as it was, when the picture cannot be made a texture.
function setPicture(gl, objects, image) {
    const { caps, programs, targets } = objects;
    const t = gl.createTexture();
    gl.bindTexture(gl.TEXTURE_2D, t);
    // The program loads pictures premultiplied, as Allegro does by default.
    gl.pixelStorei(gl.UNPACK_PREMULTIPLY_ALPHA_WEBGL, true);
    // Bottom row first, like every texture here (see the top of this file).
    gl.pixelStorei(gl.UNPACK_FLIP_Y_WEBGL, true);
    gl.pixelStorei(gl.UNPACK_COLORSPACE_CONVERSION_WEBGL, gl.NONE);
    while (gl.getError() !== gl.NO_ERROR) {
        // errors of earlier calls, not this one's
    }
    gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, gl.RGBA, gl.UNSIGNED_BYTE, image);
    if (gl.getError() !== gl.NO_ERROR) {
        gl.deleteTexture(t); // myImage keeps the picture it had
        throw new Error('the browser could not make a texture of it');
    }
    nearestClamped(gl);
    gl.bindFramebuffer(gl.FRAMEBUFFER, targets.myImage.framebuffer);
    gl.viewport(0, 0, screenW, screenH);
    gl.disable(gl.BLEND);
    use(gl, programs.plain, { tex: 0 });
    drawQuad(gl, caps, programs.plain, t);
    gl.deleteTexture(t);
    ++objects.pictures;
}

// Everything the page keeps on a context.
function makeObjects(gl) {
    // One buffer: the screen quad (position, texture coordinate; top row
    // t = 1), then the grid's 44 lines and the border's four corners.
    const quad = [0, 0, 0, 1, screenW, 0, 1, 1, 0, screenH, 0, 0, screenW, screenH, 1, 0];
    const grid = gridLines(screenW, screenH, 32, 32);
    const border = [0.5, 0.5, screenW - 0.5, 0.5, screenW - 0.5, screenH - 0.5, 0.5, screenH - 0.5];
    const buffer = gl.createBuffer();
    gl.bindBuffer(gl.ARRAY_BUFFER, buffer);
    gl.bufferData(gl.ARRAY_BUFFER, new Float32Array([...quad, ...grid, ...border]), gl.STATIC_DRAW);
    const gridFirst = (4 * 4) / 2; // in vertices of two floats
    const combine = describe(gl, link(gl, lineVertex, combineFragment).program);
    use(gl, combine, { reference: 0, edited: 1, dim: [screenW, screenH] });
    return {
        caps: {
            derivatives: Boolean(gl.getExtension('OES_standard_derivatives')),
            maxTextureSize: gl.getParameter(gl.MAX_TEXTURE_SIZE),
            attributeSlots: gl.getParameter(gl.MAX_VERTEX_ATTRIBS),
        },
        geometry: {
            grid: { first: gridFirst, count: grid.length / 2 },
            border: { first: gridFirst + grid.length / 2, count: 4 },
        },
        targets: {
            windowBuffer: target(gl, screenW, screenH),
            myImage: target(gl, screenW, screenH),
            // A pair's cost is measured in a target of the canvas's own
            // format (RGB, as the canvas has no alpha): SwiftShader compiles
            // a program anew for each kind of target it draws into, and so
            // the compile that the measurement pays for is the one the
            // frames use. The comparison's two frames, the repository
            // pair's and the edited one's, are in that format too.
            cost: target(gl, screenW, screenH, gl.RGB),
            reference: target(gl, screenW, screenH, gl.RGB),
            edited: target(gl, screenW, screenH, gl.RGB),
            // The inspector's values, drawn as they are (null without one).
            float: floatTarget(gl, screenW, screenH),
        },
        programs: {
            plain: describe(gl, link(gl, plainVertex, plainFragment).program),
            lines: describe(gl, link(gl, lineVertex, lineFragment).program),
            combine,
        },
        pictures: 0, // pictures put in myImage so far
        compiled: new Map(), // the shader cache
        cache: new Map(), // what cached() made
    };
}

export function createDevice(canvas) {
    const gl = canvas.getContext('webgl', {
        alpha: false,
        antialias: false,
        depth: false,
        premultipliedAlpha: true,
        preserveDrawingBuffer: true,
    });
    if (!gl) {
        throw new Error('WebGL is not available in this browser');
    }
    let objects = makeObjects(gl); // made again after a loss
    let listener = { lost() {}, restored() {} };
    canvas.addEventListener('webglcontextlost', (event) => {
        event.preventDefault(); // asks for the context back
        listener.lost();
    });
    canvas.addEventListener('webglcontextrestored', () => {
        objects = makeObjects(gl);
        listener.restored();
    });
    return {
        gl,
        get caps() {
            return objects.caps;
        },
        get geometry() {
            return objects.geometry;
        },
        get targets() {
            return objects.targets;
        },
        get programs() {
            return objects.programs;
        },
        // Changes whenever a new picture is put in myImage.
        get pictures() {
            return objects.pictures;
        },
        get lost() {
            return gl.isContextLost();
        },
        // Hears of a loss, and of the restore once the device is whole again.
        listen(l) {
            listener = l;
        },
        // A user's pair, its stages through the shader cache: { program } or
        // { log }.
        link: (vertex, fragment, headers) => link(gl, vertex, fragment, headers, objects),
        describe: (program) => describe(gl, program),
        discard: (info) => gl.deleteProgram(info.program),
        texture: (width, height, bytes) => texture(gl, width, height, bytes),
        // What make() returns, made once per context (textures for a
        // measurement, say); a restored context makes them again.
        cached(key, make) {
            if (!objects.cache.has(key)) {
                objects.cache.set(key, make());
            }
            return objects.cache.get(key);
        },
        setPicture: (image) => setPicture(gl, objects, image),
        use: (info, values) => use(gl, info, values),
        bindVertices: (info, stride) => bindVertices(gl, objects.caps, info, stride),
        drawQuad: (info, t) => drawQuad(gl, objects.caps, info, t),
        // Waits until everything drawn so far is done: a one-pixel read.
        sync() {
            gl.readPixels(0, 0, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, new Uint8Array(4));
        },
    };
}
