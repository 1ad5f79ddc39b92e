// The comparison's numbers and the difference view's brightness, worked out
// from the two frames' difference per channel (the renderer's raw
// difference, gl/passes.js).

// The difference view's brightness for a channel's difference d (0 to 255):
// black where nothing changed; where anything did, at least 48 (a one-step
// change shows), brighter with the square root of the difference, 255 at
// the most. The renderer's difference pass computes the same.
export function shownDifference(d) {
    return d === 0 ? 0 : Math.round(48 + 207 * Math.sqrt((d - 1) / 254));
}

// The numbers beside the comparison, from |edited − repository| per channel
// as RGBA bytes (the renderer's raw difference of the two frames): the
// root-mean-square difference over the red, green and blue channels (0 to
// 255) and the share of pixels where any of them changed (0 to 1).
export function differenceStats(bytes) {
    let sum = 0;
    let changed = 0;
    for (let k = 0; k < bytes.length; k += 4) {
        const r = bytes[k];
        const g = bytes[k + 1];
        const b = bytes[k + 2];
        sum += r * r + g * g + b * b;
        if (r || g || b) {
            ++changed;
        }
    }
    const pixels = bytes.length / 4;
    return { rms: Math.sqrt(sum / (3 * pixels)), changed: changed / pixels, pixels };
}

// |a − b| per byte of two frames' RGBA bytes: what the renderer's raw
// difference gives for two frames drawn in its targets.
export function differenceOf(a, b) {
    const out = new Uint8Array(a.length);
    for (let k = 0; k < a.length; ++k) {
        out[k] = Math.abs(a[k] - b[k]);
    }
    return out;
}

// A frame's RGBA bytes (width w, bottom row first, as read back) scaled
// down by a whole factor: each pixel of the result the mean of a factor x
// factor block, rounded, top row first (as a 2D canvas takes it), opaque.
export function scaleDown(bytes, w, h, factor) {
    const cw = Math.floor(w / factor);
    const ch = Math.floor(h / factor);
    const out = new Uint8ClampedArray(cw * ch * 4);
    const n = factor * factor;
    for (let cy = 0; cy < ch; ++cy) {
        for (let cx = 0; cx < cw; ++cx) {
            let r = 0;
            let g = 0;
            let b = 0;
            for (let dy = 0; dy < factor; ++dy) {
                let k = ((h - 1 - (cy * factor + dy)) * w + cx * factor) * 4;
                for (let dx = 0; dx < factor; ++dx, k += 4) {
                    r += bytes[k];
                    g += bytes[k + 1];
                    b += bytes[k + 2];
                }
            }
            const o = (cy * cw + cx) * 4;
            out[o] = Math.round(r / n);
            out[o + 1] = Math.round(g / n);
            out[o + 2] = Math.round(b / n);
            out[o + 3] = 255;
        }
    }
    return out;
}
