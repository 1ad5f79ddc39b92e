// The GIF's frames encoded off the page's main thread (record.js sends
// them): each frame's pixels get a 256-colour palette of their own
// (gifenc) and are written in order; { finish } sends the bytes back.

import { GIFEncoder, applyPalette, quantize } from '../vendor/recording.js';

// Every step-th pixel of RGBA bytes: the palette is chosen from a sample (a
// third of the frame, spread over it since the width is no multiple of
// three), which costs a third of the time and keeps the same colours.
function sampled(data, step) {
    const out = new Uint8ClampedArray(Math.ceil(data.length / 4 / step) * 4);
    for (let i = 0, j = 0; i < data.length; i += 4 * step, j += 4) {
        out.set(data.subarray(i, i + 4), j);
    }
    return out;
}

const gif = GIFEncoder();

self.onmessage = ({ data }) => {
    try {
        if (data.finish) {
            gif.finish();
            const bytes = gif.bytes();
            self.postMessage({ bytes }, [bytes.buffer]);
            return;
        }
        const pixels = new Uint8ClampedArray(data.pixels);
        const palette = quantize(sampled(pixels, 3), 256);
        const index = applyPalette(pixels, palette);
        gif.writeFrame(index, data.width, data.height, { palette, delay: data.delay, repeat: 0 });
        self.postMessage({ written: data.frame });
    } catch (error) {
        self.postMessage({ error: String(error && error.message) });
    }
};
