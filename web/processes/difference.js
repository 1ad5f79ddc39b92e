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
