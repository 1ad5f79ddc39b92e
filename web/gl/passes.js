// The passes that draw through a pair: the frame on the canvas, the
// comparison of two pairs' frames, a timed patch for the frame budget, and
// the pair's pixels for the profile. Each is an object of its own on a
// context (createPasses): its program or the pair's, its target, and what
// it keeps. Each draw takes the pair's program to draw through (a built
// pair or a knob's stand-in, or null for none: program-info.js's shape)
// and a frame state { warp, radius, dt, mouseX, mouseY } (program.js), with
// a stand-in's knobs { uniform: value } as `knobs`, whose uniforms it sets
// by name.
//
// The frame follows the program: a blue clear, myImage through the pair
// with "tex" and the five uniforms, 25 + 19 grid hairlines and the pink
// hairline border, every draw blended premultiplied-over, source +
// destination * (1 - source alpha), like the program's default blender. The
// program composes in windowBuffer and copies that over black to the back
// buffer; the copy changes no colour (source + black * (1 - alpha)), so the
// page composes straight on the canvas, whose buffer has the same
// orientation and 8-bit colour, and spares a clear and a full-screen pass a
// frame. windowBuffer serves the measurements, which then never touch what
// the canvas shows.

import { frameUniforms, screenH, screenW } from '../program/program.js';

// The uniforms for a frame state: the program's, and a stand-in's knobs,
// handed over with the state by the process that turns them.
const uniformsOf = (frameState) => ({ ...frameUniforms(frameState), ...frameState.knobs });
const knobsKey = (knobs) => (knobs ? Object.entries(knobs).join(' ') : '');

function clearToBlue(gl, framebuffer) {
    gl.bindFramebuffer(gl.FRAMEBUFFER, framebuffer);
    gl.viewport(0, 0, screenW, screenH);
    gl.clearColor(0, 0, 1, 1);
    gl.clear(gl.COLOR_BUFFER_BIT);
}

function blending(gl, on) {
    if (on) {
        gl.enable(gl.BLEND);
        gl.blendFunc(gl.ONE, gl.ONE_MINUS_SRC_ALPHA);
    } else {
        gl.disable(gl.BLEND);
    }
}

function lines(device, mode, { first, count }, rgba) {
    const { gl, programs } = device;
    // al_map_rgba: each component c / 255, not premultiplied.
    device.use(programs.lines, { colour: rgba.map((c) => c / 255) });
    device.bindVertices(programs.lines, 8);
    gl.drawArrays(mode, first, count);
}

// The picture through a pair into an offscreen target, the grid and border
// left out. Without blending, what the pair writes lands as it is, alpha
// included.
function picture(device, pair, texture, frameState, blend, into) {
    clearToBlue(device.gl, into.framebuffer);
    blending(device.gl, blend);
    device.use(pair, uniformsOf(frameState));
    device.drawQuad(pair, texture);
}

function framePass(device) {
    const { gl, targets, geometry } = device;
    return {
        draw(pair, frameState, into = null) {
            clearToBlue(gl, into && into.framebuffer);
            blending(gl, true);
            if (pair) {
                device.use(pair, uniformsOf(frameState));
                device.drawQuad(pair, targets.myImage.texture);
            }
            lines(device, gl.LINES, geometry.grid, [0, 45, 80, 50]);
            lines(device, gl.LINE_LOOP, geometry.border, [250, 120, 180, 255]);
        },
    };
}

// A comparison frame: a pair's frame in its target, unless the target
// holds it already (the same pair, and for a knob's stand-in the same
// value, frame state and picture). Moving the split's handle then draws no
// pair at all, and a knob's drag only the edited one.
function sidePass(device, frame, into) {
    return {
        holds: null,
        draw(pair, frameState) {
            const holds = { pair, picture: device.pictures, ...frameState, knobs: knobsKey(frameState.knobs) };
            if (this.holds && Object.keys(holds).every((key) => this.holds[key] === holds[key])) {
                return false;
            }
            frame.draw(pair, frameState, into);
            this.holds = holds;
            return true;
        },
    };
}

// The combine program's modes (own-sources.js's combineFragment).
const modes = { split: 0, difference: 1, raw: 2 };

function combinePass(device) {
    const { gl, programs, targets } = device;
    return {
        draw(mode, split, framebuffer = null) {
            gl.bindFramebuffer(gl.FRAMEBUFFER, framebuffer);
            gl.viewport(0, 0, screenW, screenH);
            blending(gl, false);
            device.use(programs.combine, { mode: modes[mode], split });
            device.bindVertices(programs.combine, 16);
            gl.activeTexture(gl.TEXTURE1);
            gl.bindTexture(gl.TEXTURE_2D, targets.edited.texture);
            gl.activeTexture(gl.TEXTURE0);
            gl.bindTexture(gl.TEXTURE_2D, targets.reference.texture);
            gl.drawArrays(gl.TRIANGLE_STRIP, 0, 4);
            // Unit 1 is the comparison's alone: nothing else is left sampling a target.
            gl.activeTexture(gl.TEXTURE1);
            gl.bindTexture(gl.TEXTURE_2D, null);
            gl.activeTexture(gl.TEXTURE0);
        },
        // |edited − reference| per channel, as RGBA bytes, bottom row first.
        difference() {
            this.draw('raw', 0, targets.windowBuffer.framebuffer);
            const bytes = new Uint8Array(screenW * screenH * 4);
            gl.readPixels(0, 0, screenW, screenH, gl.RGBA, gl.UNSIGNED_BYTE, bytes);
            return bytes;
        },
    };
}

// Milliseconds that a pair takes for a patch of w x h pixels with the
// given state (at window pixel x, y from the bottom left), waited for with
// a one-pixel read. Draws into the cost target only, so the canvas keeps
// its frame.
function costPass(device) {
    const { gl, targets } = device;
    return {
        time(pair, w, h, x, y, frameState) {
            const pixel = new Uint8Array(4);
            gl.bindFramebuffer(gl.FRAMEBUFFER, targets.cost.framebuffer);
            gl.readPixels(0, 0, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, pixel); // nothing queued before
            const start = performance.now();
            gl.enable(gl.SCISSOR_TEST);
            gl.scissor(x, y, w, h);
            picture(device, pair, targets.myImage.texture, frameState, true, targets.cost);
            gl.disable(gl.SCISSOR_TEST);
            gl.readPixels(x, y, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, pixel);
            return performance.now() - start;
        },
    };
}

// A pair drawn over `texture` (a device texture) with the given state,
// without grid or border, blended over the blue clear or not; returns
// windowBuffer as RGBA bytes, bottom row first.
function pixelsPass(device) {
    const { gl, targets } = device;
    return {
        read(pair, texture, frameState, blend) {
            picture(device, pair, texture, frameState, blend, targets.windowBuffer);
            const bytes = new Uint8Array(screenW * screenH * 4);
            gl.readPixels(0, 0, screenW, screenH, gl.RGBA, gl.UNSIGNED_BYTE, bytes);
            return bytes;
        },
    };
}

// A pair's own output as float32 numbers, unblended, in the float target,
// where there is one; otherwise each of the four components as the bytes of
// its float32 (the pair's sd_bytesOf) into windowBuffer, read back as
// float32 again. The inspector's rewritten pairs write a value there
// instead of a colour; `values` are their uniforms besides the frame
// state's.
function inspected(device, pair, frameState, values, at, w, h) {
    const { gl, targets } = device;
    const out = new Float32Array(w * h * 4);
    const pass = (target, extra) => {
        gl.bindFramebuffer(gl.FRAMEBUFFER, target.framebuffer);
        gl.viewport(0, 0, screenW, screenH);
        gl.clearColor(0, 0, 0, 0);
        gl.clear(gl.COLOR_BUFFER_BIT);
        blending(gl, false);
        device.use(pair, { ...uniformsOf(frameState), ...values, ...extra });
        device.drawQuad(pair, targets.myImage.texture);
    };
    if (targets.float) {
        pass(targets.float, { sd_bytes: false });
        gl.readPixels(at.x, at.y, w, h, gl.RGBA, gl.FLOAT, out);
        return out;
    }
    const bytes = new Uint8Array(w * h * 4);
    for (let c = 0; c < 4; ++c) {
        pass(targets.windowBuffer, { sd_bytes: true, sd_component: c });
        gl.readPixels(at.x, at.y, w, h, gl.RGBA, gl.UNSIGNED_BYTE, bytes);
        const words = new Float32Array(bytes.buffer);
        for (let i = 0; i < w * h; ++i) {
            out[i * 4 + c] = words[i];
        }
    }
    return out;
}

// The inspector's reads: at one window pixel (x, y from the top left), over
// the whole frame (bottom row first), and the canvas's own bytes.
function inspectPass(device) {
    const { gl } = device;
    return {
        pixel(pair, x, y, frameState, values) {
            const at = { x, y: screenH - 1 - y };
            gl.enable(gl.SCISSOR_TEST);
            gl.scissor(at.x, at.y, 1, 1);
            const out = inspected(device, pair, frameState, values, at, 1, 1);
            gl.disable(gl.SCISSOR_TEST);
            return out;
        },
        frame: (pair, frameState, values) => inspected(device, pair, frameState, values, { x: 0, y: 0 }, screenW, screenH),
        shown(x, y) {
            const bytes = new Uint8Array(4);
            gl.bindFramebuffer(gl.FRAMEBUFFER, null);
            gl.readPixels(x, screenH - 1 - y, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, bytes);
            return [...bytes];
        },
    };
}

// A sweep sheet's frames, in the sweep target: the program's frame drawn a
// band of window rows at a time (y0 to y1 from the bottom; the page keeps
// them even, so that no 2 x 2 block of a derivative straddles two draws,
// and the bands make the frame one draw would), waited for, and read back
// whole as RGBA bytes, bottom row first.
function sheetPass(device, frame) {
    const { gl, targets } = device;
    return {
        draw(pair, frameState, y0, y1) {
            gl.enable(gl.SCISSOR_TEST);
            gl.scissor(0, y0, screenW, y1 - y0);
            frame.draw(pair, frameState, targets.sweep);
            gl.disable(gl.SCISSOR_TEST);
            gl.readPixels(0, y0, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, new Uint8Array(4));
        },
        read() {
            gl.bindFramebuffer(gl.FRAMEBUFFER, targets.sweep.framebuffer);
            const bytes = new Uint8Array(screenW * screenH * 4);
            gl.readPixels(0, 0, screenW, screenH, gl.RGBA, gl.UNSIGNED_BYTE, bytes);
            return bytes;
        },
    };
}

// The passes on the device's present context; made again after a restore.
// - frame: the program's frame (a pair's picture, grid and border) into a
//   target, the canvas by default;
// - reference, edited: the comparison's two frames, each remembering what it
//   holds, so that a frame already there is not drawn again;
// - combine: the two put together on the canvas (a split or the
//   difference), or the raw difference into windowBuffer for the numbers;
// - cost: a timed patch, in the cost target;
// - pixels: a pair over a picture, into windowBuffer, read back;
// - inspect: a pair's own output as float32 numbers;
// - sheet: a sweep sheet's frames, band by band, read back.
export function createPasses(device) {
    const frame = framePass(device);
    return {
        frame,
        reference: sidePass(device, frame, device.targets.reference),
        edited: sidePass(device, frame, device.targets.edited),
        combine: combinePass(device),
        cost: costPass(device),
        pixels: pixelsPass(device),
        inspect: inspectPass(device),
        sheet: sheetPass(device, frame),
    };
}
