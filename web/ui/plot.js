// The ripple's profile (gl/profile.js measures it) drawn on a canvas: the
// lookup's shift and the brightness against the distance from the front.

// Canvas pixels per CSS pixel as the canvas is shown (at least 1): a
// label drawn 12 of them tall times this is 12 CSS pixels on any screen.
export const labelScale = (canvas) => (canvas.clientWidth ? Math.max(1, canvas.width / canvas.clientWidth) : 1);

// The labels' font, 12 CSS pixels tall as shown.
export const labelFont = (k) => `${Math.round(12 * k)}px ui-monospace, monospace`;

// Draws both curves on a canvas: the shift (pink, pixels, left scale) and
// the brightness (blue, right scale, 1 at the middle line), the labels
// above and below the plot.
export function plotProfile(canvas, samples, radius) {
    const g = canvas.getContext('2d');
    const { width: w, height: h } = canvas;
    const k = labelScale(canvas);
    g.clearRect(0, 0, w, h);
    g.fillStyle = '#1b2129';
    g.fillRect(0, 0, w, h);
    g.font = labelFont(k);
    if (!samples || samples.length === 0) {
        g.fillStyle = '#9aa5b1';
        g.fillText('no profile: the pair has not built', 10, 20);
        return;
    }
    const left = 44;
    const right = w - 44;
    const top = 18 * k;
    const bottom = h - 20 * k;
    const sMin = samples[0].s;
    const sMax = samples[samples.length - 1].s;
    const xOf = (s) => left + ((s - sMin) / Math.max(sMax - sMin, 1)) * (right - left);
    const maxShift = Math.max(1, ...samples.map((p) => Math.abs(p.shift)));
    const maxBright = Math.max(0.1, ...samples.map((p) => Math.abs(p.brightness - 1)));
    const mid = (top + bottom) / 2;
    const yShift = (v) => mid - (v / maxShift) * (mid - top);
    const yBright = (v) => mid - ((v - 1) / maxBright) * (mid - top);

    g.strokeStyle = '#4a5866';
    g.lineWidth = 1;
    g.beginPath();
    g.moveTo(left, mid);
    g.lineTo(right, mid);
    if (sMin < 0 && sMax > 0) {
        g.moveTo(xOf(0), top);
        g.lineTo(xOf(0), bottom);
    }
    g.stroke();
    const curve = (colour, y) => {
        g.strokeStyle = colour;
        g.lineWidth = 2;
        g.beginPath();
        samples.forEach((p, n) => (n ? g.lineTo(xOf(p.s), y(p)) : g.moveTo(xOf(p.s), y(p))));
        g.stroke();
    };
    curve('#fa78b4', (p) => yShift(p.shift));
    curve('#7cc4ff', (p) => yBright(p.brightness));

    g.fillStyle = '#fa78b4';
    g.fillText(`shift ±${maxShift.toFixed(2)} px`, 4, top - 5 * k);
    g.fillStyle = '#7cc4ff';
    g.textAlign = 'right';
    g.fillText(`brightness 1 ± ${maxBright.toFixed(2)}`, w - 4, top - 5 * k);
    g.fillStyle = '#9aa5b1';
    g.fillText(`s = ${sMax.toFixed(0)} px`, right, h - 5 * k);
    g.textAlign = 'left';
    g.fillText(k > 1.5 ? `s = ${sMin.toFixed(0)} px` : `s = ${sMin.toFixed(0)} px from the front (radius ${radius})`, left, h - 5 * k);
}
