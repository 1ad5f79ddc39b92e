// Drawing: the desktop program's frame, composed in WebGL 1.
//
// The same steps as the program: the picture is scaled once into the
// 800x600 texture myImage (replacing alpha, nearest sampling); every frame is
// composed of a blue clear, myImage through the user's pair with "tex" and
// the five uniforms, 25 + 19 grid hairlines and the pink hairline border.
// Every draw blends premultiplied-over, source + destination * (1 - source
// alpha), like the program's default blender.
//
// The program composes in windowBuffer and copies that over black to the
// back buffer; the copy changes no colour (source + black * (1 - alpha)), so
// the page composes straight on the canvas, whose buffer has the same
// orientation and 8-bit colour, and spares a clear and a full-screen pass a
// frame. windowBuffer serves the measurements (a pair's cost, its profile),
// which then never touch what the canvas shows.
//
// Coordinates follow the program's compatibility context: vertices in window
// pixels from the top left, turned into clip space by
// sd_ModelViewProjectionMatrix; offscreen targets are stored bottom row
// first, so gl_FragCoord and texture coordinates grow upwards and the top
// row of the picture has t = 1.

import { adapt, mapLog, precheck } from './adapt.js';

export const screenW = 800;
export const screenH = 600;

// Window pixels (origin top left) to clip space, column-major.
const mvp = new Float32Array([
    2 / screenW, 0, 0, 0,
    0, -2 / screenH, 0, 0,
    0, 0, 1, 0,
    -1, 1, 0, 1,
]);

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

function compile(gl, type, source) {
    const shader = gl.createShader(type);
    gl.shaderSource(shader, source);
    gl.compileShader(shader);
    const ok = gl.getShaderParameter(shader, gl.COMPILE_STATUS);
    return { shader, ok, log: gl.getShaderInfoLog(shader) || '' };
}

// Returns { program } or { log }, the log in the user's line numbers.
// compileStage(type, source) compiles one stage (see the cache in
// createRenderer); the shaders it returns are its own to keep or delete.
function link(gl, vertex, fragment, headers = { vertex: 0, fragment: 0 }, compileStage = null) {
    const own = !compileStage;
    const stage = compileStage || ((type, source) => compile(gl, type, source));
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

// No filtering flags in the program: nearest, clamped to the edge.
function nearestClamped(gl) {
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, gl.NEAREST);
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MAG_FILTER, gl.NEAREST);
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_S, gl.CLAMP_TO_EDGE);
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_T, gl.CLAMP_TO_EDGE);
}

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

export function createRenderer(canvas) {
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
    const derivatives = gl.getExtension('OES_standard_derivatives');

    const plain = link(gl, plainVertex, plainFragment).program;
    const line = link(gl, lineVertex, lineFragment).program;
    const windowBuffer = target(gl, screenW, screenH);
    const myImage = target(gl, screenW, screenH);
    // A pair's cost is measured in a target of the canvas's own format (RGB,
    // as the canvas has no alpha): SwiftShader compiles a program anew for
    // each kind of target it draws into, and so the compile that the
    // measurement pays for is the one the frames use.
    const costTarget = target(gl, screenW, screenH, gl.RGB);

    // One buffer: the screen quad (position, texture coordinate; top row
    // t = 1), then the grid's 44 lines and the border's four corners.
    const quad = [0, 0, 0, 1, screenW, 0, 1, 1, 0, screenH, 0, 0, screenW, screenH, 1, 0];
    const grid = gridLines(screenW, screenH, 32, 32);
    const border = [0.5, 0.5, screenW - 0.5, 0.5, screenW - 0.5, screenH - 0.5, 0.5, screenH - 0.5];
    const buffer = gl.createBuffer();
    gl.bindBuffer(gl.ARRAY_BUFFER, buffer);
    gl.bufferData(gl.ARRAY_BUFFER, new Float32Array([...quad, ...grid, ...border]), gl.STATIC_DRAW);
    const gridFirst = 4 * 4 / 2; // in vertices of two floats
    const gridCount = grid.length / 2;
    const borderFirst = gridFirst + gridCount;

    const attributeSlots = gl.getParameter(gl.MAX_VERTEX_ATTRIBS);

    // Looks a program's names up once, when it is built, and gives it the
    // matrix, which never changes. A name the program lacks, or that its
    // compiler removed, has no location and is not set.
    function locate(program) {
        const uniform = (name) => gl.getUniformLocation(program, name);
        gl.useProgram(program);
        gl.uniformMatrix4fv(uniform('sd_ModelViewProjectionMatrix'), false, mvp);
        return {
            program,
            position: gl.getAttribLocation(program, 'sd_Vertex'),
            texCoord: gl.getAttribLocation(program, 'sd_MultiTexCoord0'),
            colour: gl.getAttribLocation(program, 'sd_Color'),
            uniforms: Object.fromEntries(
                ['tex', 'warp', 'radius', 'dt', 'mouse', 'dim', 'colour'].map((name) => [name, uniform(name)]),
            ),
        };
    }
    const plainPass = locate(plain);
    const linePass = locate(line);
    let pair = null; // the located program of the last pair that built
    let standIn = null; // drawn in the pair's place while a knob is dragged

    // The last stage of each kind that compiled, by its source: a knob's
    // turn changes one stage, and the other is not compiled again. A failed
    // compile is not kept.
    const compiled = new Map();
    function compileStage(type, source) {
        const last = compiled.get(type);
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
        compiled.set(type, { source, shader: result.shader });
        return result;
    }

    // Vertex arrays for a draw from the shared buffer with the given stride.
    function bindVertices(pass, stride) {
        for (let i = 0; i < attributeSlots; ++i) {
            gl.disableVertexAttribArray(i);
        }
        if (pass.position >= 0) {
            gl.enableVertexAttribArray(pass.position);
            gl.vertexAttribPointer(pass.position, 2, gl.FLOAT, false, stride, 0);
        }
        if (pass.texCoord >= 0) {
            gl.enableVertexAttribArray(pass.texCoord);
            gl.vertexAttribPointer(pass.texCoord, 2, gl.FLOAT, false, stride, 8);
        }
        if (pass.colour >= 0) {
            gl.vertexAttrib4f(pass.colour, 1, 1, 1, 1); // al_draw_bitmap's white tint
        }
    }

    function drawQuad(pass, texture) {
        gl.useProgram(pass.program);
        bindVertices(pass, 16);
        gl.activeTexture(gl.TEXTURE0);
        gl.bindTexture(gl.TEXTURE_2D, texture);
        gl.drawArrays(gl.TRIANGLE_STRIP, 0, 4);
    }

    function drawLines(mode, first, count, rgba) {
        gl.useProgram(linePass.program);
        bindVertices(linePass, 8);
        // al_map_rgba: each component c / 255, not premultiplied.
        gl.uniform4f(linePass.uniforms.colour, ...rgba.map((c) => c / 255));
        gl.drawArrays(mode, first, count);
    }

    // The sampler and the five uniforms, set anew every frame.
    // A drag's stand-in (see standin.js) also sets its knob's uniform.
    function setUniforms({ uniforms: u, knob }, warp, radius, dt, mouseX, mouseY) {
        if (knob) {
            gl.uniform1f(knob.location, knob.value);
        }
        gl.uniform1i(u.tex, 0);
        gl.uniform1i(u.warp, warp ? 1 : 0);
        gl.uniform1f(u.radius, radius);
        gl.uniform1f(u.dt, dt);
        gl.uniform2f(u.mouse, mouseX, screenH - mouseY);
        gl.uniform2f(u.dim, screenW, screenH);
    }

    // Draws the picture through a program into an offscreen target with the
    // given state, the grid and border left out. Without blending, what the
    // pair writes lands as it is, alpha included.
    function drawPicture(pass, picture, state, blend = true, into = windowBuffer) {
        gl.bindFramebuffer(gl.FRAMEBUFFER, into.framebuffer);
        gl.viewport(0, 0, screenW, screenH);
        gl.clearColor(0, 0, 1, 1);
        gl.clear(gl.COLOR_BUFFER_BIT);
        if (blend) {
            gl.enable(gl.BLEND);
            gl.blendFunc(gl.ONE, gl.ONE_MINUS_SRC_ALPHA);
        } else {
            gl.disable(gl.BLEND);
        }
        gl.useProgram(pass.program);
        setUniforms(pass, state.warp, state.radius, state.dt, state.mouseX, state.mouseY);
        drawQuad(pass, picture);
    }

    return {
        maxTextureSize: gl.getParameter(gl.MAX_TEXTURE_SIZE),

        // Compiles and links the user's pair without putting it in use.
        // Returns { ok, log, adapted: { vertex, fragment }, candidate }; the
        // log is in the user's line numbers. With a knob's name, the
        // candidate is a drag's stand-in: it sets that uniform to
        // candidate.knob.value.
        build(vertexText, fragmentText, knobName = null) {
            const vertex = adapt(vertexText, 'vertex');
            const fragment = adapt(fragmentText, 'fragment');
            const adapted = { vertex: vertex.source, fragment: fragment.source };
            for (const [stage, text] of [['vertex', vertexText], ['fragment', fragmentText]]) {
                const problem = precheck(text, stage, Boolean(derivatives));
                if (problem) {
                    return { ok: false, log: `${stage} shader:\nERROR: 0:${problem.line}: ${problem.message}`, adapted };
                }
            }
            const built = link(gl, vertex.source, fragment.source, {
                vertex: vertex.headerLines,
                fragment: fragment.headerLines,
            }, compileStage);
            if (!built.program) {
                return { ok: false, log: built.log, adapted };
            }
            const candidate = locate(built.program);
            if (knobName) {
                const location = gl.getUniformLocation(built.program, knobName);
                if (!location) { // folded away: the stand-in could not show a move
                    gl.deleteProgram(built.program);
                    return { ok: false, log: `${knobName} is not used`, adapted };
                }
                candidate.knob = { location, value: 0 };
            }
            return { ok: true, log: '', adapted, candidate };
        },

        // Draws a built candidate in the pair's place from the next frame
        // on, or the pair again with null. The candidate stays the caller's
        // to discard.
        standIn(candidate) {
            standIn = candidate;
        },

        // Puts a built candidate in use in place of the last pair.
        adopt(candidate) {
            if (pair) {
                gl.deleteProgram(pair.program);
            }
            pair = candidate;
        },

        discard(candidate) {
            gl.deleteProgram(candidate.program);
        },

        // Milliseconds that a candidate takes for a patch of w x h pixels
        // with the given state (at window pixel x, y from the bottom left),
        // waited for with a one-pixel read. Draws into costTarget only, so
        // the canvas keeps its frame.
        timePatch(candidate, w, h, x, y, state) {
            const pixel = new Uint8Array(4);
            gl.bindFramebuffer(gl.FRAMEBUFFER, costTarget.framebuffer);
            gl.readPixels(0, 0, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, pixel); // nothing queued before
            const start = performance.now();
            gl.enable(gl.SCISSOR_TEST);
            gl.scissor(x, y, w, h);
            drawPicture(candidate, myImage.texture, state, true, costTarget);
            gl.disable(gl.SCISSOR_TEST);
            gl.readPixels(x, y, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, pixel);
            return performance.now() - start;
        },

        // A texture of the program's kind (nearest, clamped, bottom row
        // first) from RGBA bytes, bottom row first.
        texture(width, height, bytes) {
            const texture = gl.createTexture();
            gl.bindTexture(gl.TEXTURE_2D, texture);
            gl.pixelStorei(gl.UNPACK_PREMULTIPLY_ALPHA_WEBGL, false);
            gl.pixelStorei(gl.UNPACK_FLIP_Y_WEBGL, false);
            gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, width, height, 0, gl.RGBA, gl.UNSIGNED_BYTE, bytes);
            nearestClamped(gl);
            return texture;
        },

        // The pair in use drawn over `picture` (a texture made above) with
        // the given state, without grid or border, blended over the blue
        // clear or not; returns windowBuffer as RGBA bytes, bottom row first.
        // Null when no pair has built.
        drawPairPixels(picture, state, { blend = true } = {}) {
            if (!pair) {
                return null;
            }
            drawPicture(pair, picture, state, blend);
            const bytes = new Uint8Array(screenW * screenH * 4);
            gl.readPixels(0, 0, screenW, screenH, gl.RGBA, gl.UNSIGNED_BYTE, bytes);
            return bytes;
        },

        hasPair() {
            return pair !== null;
        },

        // The program's background preparation: the picture stretched over
        // all of myImage, each axis by its own factor, replacing its pixels.
        setPicture(image) {
            const texture = gl.createTexture();
            gl.bindTexture(gl.TEXTURE_2D, texture);
            // The program loads pictures premultiplied, as Allegro does by default.
            gl.pixelStorei(gl.UNPACK_PREMULTIPLY_ALPHA_WEBGL, true);
            // Bottom row first, like every texture here (see the top of this file).
            gl.pixelStorei(gl.UNPACK_FLIP_Y_WEBGL, true);
            gl.pixelStorei(gl.UNPACK_COLORSPACE_CONVERSION_WEBGL, gl.NONE);
            gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, gl.RGBA, gl.UNSIGNED_BYTE, image);
            nearestClamped(gl);
            gl.bindFramebuffer(gl.FRAMEBUFFER, myImage.framebuffer);
            gl.viewport(0, 0, screenW, screenH);
            gl.disable(gl.BLEND);
            drawQuad(plainPass, texture);
            gl.deleteTexture(texture);
        },

        drawFrame(warp, radius, dt, mouseX, mouseY) {
            gl.bindFramebuffer(gl.FRAMEBUFFER, null);
            gl.viewport(0, 0, screenW, screenH);
            gl.clearColor(0, 0, 1, 1);
            gl.clear(gl.COLOR_BUFFER_BIT);
            gl.enable(gl.BLEND);
            gl.blendFunc(gl.ONE, gl.ONE_MINUS_SRC_ALPHA);

            const pass = standIn || pair;
            if (pass) {
                gl.useProgram(pass.program);
                setUniforms(pass, warp, radius, dt, mouseX, mouseY);
                drawQuad(pass, myImage.texture);
            }
            drawLines(gl.LINES, gridFirst, gridCount, [0, 45, 80, 50]);
            drawLines(gl.LINE_LOOP, borderFirst, 4, [250, 120, 180, 255]);
        },
    };
}
