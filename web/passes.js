// The passes that draw through a pair: the frame on the canvas, the
// comparison of two pairs' frames, a timed patch for the frame budget, and
// the pair's pixels for the profile. Each takes the pass to draw (a built
// pair or a knob's stand-in, or null for none) and a frame state { warp,
// radius, dt, mouseX, mouseY } (program.js).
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

import { screenH, screenW } from './program.js';

// The sampler and the five uniforms, set anew every frame. A drag's
// stand-in also sets its knob's uniform.
function setUniforms(gl, { uniforms: u, knob }, state) {
    if (knob) {
        gl.uniform1f(knob.location, knob.value);
    }
    gl.uniform1i(u.tex, 0);
    gl.uniform1i(u.warp, state.warp ? 1 : 0);
    gl.uniform1f(u.radius, state.radius);
    gl.uniform1f(u.dt, state.dt);
    gl.uniform2f(u.mouse, state.mouseX, screenH - state.mouseY);
    gl.uniform2f(u.dim, screenW, screenH);
}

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

// The picture through a pass into an offscreen target, the grid and border
// left out. Without blending, what the pair writes lands as it is, alpha
// included.
function drawPicture(device, pass, picture, state, blend, into) {
    const { gl } = device;
    clearToBlue(gl, into.framebuffer);
    blending(gl, blend);
    gl.useProgram(pass.program);
    setUniforms(gl, pass, state);
    device.drawQuad(pass, picture);
}

function drawLines(device, mode, { first, count }, rgba) {
    const { gl } = device;
    const pass = device.objects.linePass;
    gl.useProgram(pass.program);
    device.bindVertices(pass, 8);
    // al_map_rgba: each component c / 255, not premultiplied.
    gl.uniform4f(pass.uniforms.colour, ...rgba.map((c) => c / 255));
    gl.drawArrays(mode, first, count);
}

// The program's frame, on the canvas or (framebuffer) in a target.
function composeFrame(device, pass, state, framebuffer) {
    const { gl, objects } = device;
    clearToBlue(gl, framebuffer);
    blending(gl, true);
    if (pass) {
        gl.useProgram(pass.program);
        setUniforms(gl, pass, state);
        device.drawQuad(pass, objects.myImage.texture);
    }
    drawLines(device, gl.LINES, objects.grid, [0, 45, 80, 50]);
    drawLines(device, gl.LINE_LOOP, objects.border, [250, 120, 180, 255]);
}

// The program's frame on the canvas.
export function drawFrame(device, pass, state) {
    composeFrame(device, pass, state, null);
}

// The comparison pass's modes (device.js's compareFragment).
const combined = { split: 0, difference: 1, raw: 2 };

// The comparison pass over compareA and compareB into a framebuffer (null:
// the canvas), in one of the modes above.
function combine(device, mode, split, framebuffer) {
    const { gl, objects } = device;
    const pass = objects.comparePass;
    gl.bindFramebuffer(gl.FRAMEBUFFER, framebuffer);
    gl.viewport(0, 0, screenW, screenH);
    blending(gl, false);
    gl.useProgram(pass.program);
    gl.uniform1i(pass.uniforms.mode, mode);
    gl.uniform1f(pass.uniforms.split, split);
    device.bindVertices(pass, 16);
    gl.activeTexture(gl.TEXTURE1);
    gl.bindTexture(gl.TEXTURE_2D, objects.compareB.texture);
    gl.activeTexture(gl.TEXTURE0);
    gl.bindTexture(gl.TEXTURE_2D, objects.compareA.texture);
    gl.drawArrays(gl.TRIANGLE_STRIP, 0, 4);
    // Unit 1 is the comparison's alone: nothing else is left sampling a target.
    gl.activeTexture(gl.TEXTURE1);
    gl.bindTexture(gl.TEXTURE_2D, null);
    gl.activeTexture(gl.TEXTURE0);
}

// A pass's frame in a comparison target, unless the target holds it
// already: the same pass (and, for a knob's stand-in, the same value), frame
// state and picture. Moving the split's handle then draws no pair at all,
// and a knob's drag only the edited one. Returns whether it drew.
function composeInto(device, target, pass, state) {
    const holds = { pass, knob: pass && pass.knob ? pass.knob.value : null, picture: device.objects.pictures, ...state };
    if (target.holds && Object.keys(holds).every((key) => target.holds[key] === holds[key])) {
        return false;
    }
    composeFrame(device, pass, state, target.framebuffer);
    target.holds = holds;
    return true;
}

// Two pairs' frames at the same state, composed offscreen (the reference's
// in compareA, the edited one's in compareB), on the canvas as a split (the
// reference left of column `split`, the edited pair from it on) or as their
// difference (view 'difference'). Returns whether either frame is new (and
// so the comparison's numbers).
export function drawComparison(device, reference, edited, { view, split }, state) {
    const { objects } = device;
    const newReference = composeInto(device, objects.compareA, reference, state);
    const newEdited = composeInto(device, objects.compareB, edited, state);
    combine(device, combined[view], split, null);
    return newReference || newEdited;
}

// |edited − reference| per channel of the comparison drawn last, as RGBA
// bytes, bottom row first (compare.js's differenceStats takes them).
export function comparisonDifference(device) {
    const { gl, objects } = device;
    combine(device, combined.raw, 0, objects.windowBuffer.framebuffer);
    const bytes = new Uint8Array(screenW * screenH * 4);
    gl.readPixels(0, 0, screenW, screenH, gl.RGBA, gl.UNSIGNED_BYTE, bytes);
    return bytes;
}

// Milliseconds that a pass takes for a patch of w x h pixels with the given
// state (at window pixel x, y from the bottom left), waited for with a
// one-pixel read. Draws into the cost target only, so the canvas keeps its
// frame.
export function timePatch(device, pass, w, h, x, y, state) {
    const { gl, objects } = device;
    const pixel = new Uint8Array(4);
    gl.bindFramebuffer(gl.FRAMEBUFFER, objects.costTarget.framebuffer);
    gl.readPixels(0, 0, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, pixel); // nothing queued before
    const start = performance.now();
    gl.enable(gl.SCISSOR_TEST);
    gl.scissor(x, y, w, h);
    drawPicture(device, pass, objects.myImage.texture, state, true, objects.costTarget);
    gl.disable(gl.SCISSOR_TEST);
    gl.readPixels(x, y, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, pixel);
    return performance.now() - start;
}

// A pass drawn over `picture` (a device texture) with the given state,
// without grid or border, blended over the blue clear or not; returns
// windowBuffer as RGBA bytes, bottom row first.
export function pairPixels(device, pass, picture, state, blend) {
    const { gl, objects } = device;
    drawPicture(device, pass, picture, state, blend, objects.windowBuffer);
    const bytes = new Uint8Array(screenW * screenH * 4);
    gl.readPixels(0, 0, screenW, screenH, gl.RGBA, gl.UNSIGNED_BYTE, bytes);
    return bytes;
}
