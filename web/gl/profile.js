// The ripple's profile, measured from the pair itself through the renderer
// (ui/plot.js draws it): how far each pixel's lookup moved along the radius,
// and how bright the picture became, against the distance from the front,
// along the radius that faces the light.
//
// Nothing here knows the pair's formulas. The pair in use draws three
// pictures with the program's uniforms at the given radius:
// - a flat grey one: its output over its input is the brightness (1 where
//   the water is flat);
// - two whose alpha is a sawtooth of the distance from the ripple's centre,
//   32 px a period, half a period apart, drawn without blending so that the
//   alpha written is the alpha looked up: the alpha that comes out says how
//   far from the centre the lookup went, to an eighth of a pixel. The
//   shader filters its lookups linearly, which keeps a sawtooth's value
//   between its texels exact; of the two pictures, each pixel is read from
//   the one whose own value there lies far from the sawtooth's jump, which
//   leaves room for a shift of up to 7 px either way.
// The shift is the distance of the lookup from the centre minus the pixel's
// own (outwards positive).

import { screenH, screenW, frameStateAt } from '../program/program.js';

export const period = 32; // pixels a sawtooth tooth
const grey = 128;
// The ripple's centre for the measurement: low on the right, so that the
// radius facing the light (up and to the left) has room up to radius 330.
const mouseX = 600;
const mouseY = 500;
const centre = { x: mouseX + 0.5, y: screenH - mouseY - 0.5 }; // bottom-left window coordinates
// The direction the repository's fragment source takes the light from, in
// bottom-left coordinates (its "dot(dir, vec2(-0.6, 0.8))"; a test reads
// the source and checks that the two agree).
export const light = { x: -0.6, y: 0.8 };
const behind = 170;
const ahead = 60;

// Alpha sawtooth textures, bottom row first.
function sawtooth(phase) {
    const bytes = new Uint8Array(screenW * screenH * 4);
    for (let j = 0; j < screenH; ++j) {
        for (let i = 0; i < screenW; ++i) {
            const r = Math.hypot(i + 0.5 - centre.x, j + 0.5 - centre.y);
            const t = r / period + phase;
            const k = (j * screenW + i) * 4;
            bytes[k] = grey;
            bytes[k + 1] = grey;
            bytes[k + 2] = grey;
            bytes[k + 3] = Math.round((t - Math.floor(t)) * 255) % 255;
        }
    }
    return bytes;
}

function flat() {
    const bytes = new Uint8Array(screenW * screenH * 4);
    for (let k = 0; k < bytes.length; k += 4) {
        bytes.set([grey, grey, grey, 255], k);
    }
    return bytes;
}

// The textures, made once per context (the renderer's cache: a restored
// context makes them again).
function textures(renderer) {
    return renderer.cached('profile', () => ({
        flat: renderer.texture(screenW, screenH, flat()),
        saw: [0, 0.5].map((phase) => {
            const bytes = sawtooth(phase);
            return { phase, bytes, texture: renderer.texture(screenW, screenH, bytes) };
        }),
    }));
}

// Signed difference of two sawtooth values in levels, folded to half a period.
function fold(levels) {
    return ((((levels + 127.5) % 255) + 255) % 255) - 127.5;
}

// Returns the samples [{ s, shift, brightness }] of the pair's program at
// this radius, or null without one.
export function measureProfile(renderer, pair, radius) {
    if (!pair) {
        return null;
    }
    const state = frameStateAt(radius, mouseX, mouseY);
    const t = textures(renderer);
    const flatOut = renderer.pairPixels(pair, t.flat, state, true);
    const sawOut = t.saw.map((saw) => renderer.pairPixels(pair, saw.texture, state, false));
    const samples = [];
    const from = Math.max(1, Math.ceil(radius - behind));
    for (let d = from; d <= radius + ahead; ++d) {
        const i = Math.floor(centre.x + d * light.x);
        const j = Math.floor(centre.y + d * light.y);
        if (i < 0 || i >= screenW || j < 0 || j >= screenH) {
            break;
        }
        const k = (j * screenW + i) * 4;
        const own = Math.hypot(i + 0.5 - centre.x, j + 0.5 - centre.y);
        // The picture whose own value here lies in the middle half of its
        // tooth: a lookup up to a quarter period away (less the filter's
        // one texel) then never straddles the jump.
        const n = Math.abs(t.saw[0].bytes[k + 3] - 127) <= 64 ? 0 : 1;
        const best = { levels: fold(sawOut[n][k + 3] - t.saw[n].bytes[k + 3]) };
        samples.push({
            s: Math.round((own - radius) * 100) / 100,
            shift: Math.round(((best.levels * period) / 255) * 1000) / 1000,
            brightness: Math.round((flatOut[k + 1] / grey) * 1000) / 1000,
        });
    }
    return samples;
}
