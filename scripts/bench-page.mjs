#!/usr/bin/env node
// The browser page's pace on this machine, in headless Chromium (WebGL
// through ANGLE on SwiftShader): frames drawn a second while a ripple runs,
// rebuilds a second while a knob is dragged, and the time to record a clip.
// Medians of several runs, printed as a table.
//   node scripts/bench-page.mjs [RUNS] [WIDTHxHEIGHT]   (default 5, 1024x768)
// The window's size matters: the browser composites the whole page in
// SwiftShader for every frame.
// Needs the test tools (npm ci) and Chromium; serves the repository itself.
import { serve, launch, open, canvasPoint } from '../testkit/browser.js';

const runs = Number(process.argv[2] || 5);
const [width, height] = (process.argv[3] || '1024x768').split('x').map(Number);
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

const server = await serve();
const chromium = await launch();
const rows = { ripple: [], paints: [], rebuilds: [] };
try {
    for (let run = 0; run < runs; ++run) {
        const { page } = await open(chromium.browser, `${server.base}/web/index.html`);
        await page.setViewport({ width, height });
        const at = await canvasPoint(page, 430, 280);
        await page.mouse.move(at.x, at.y);
        await page.mouse.click(at.x, at.y);
        // Frames drawn and paints seen over one second in the middle of the ripple.
        const pace = await page.evaluate(async () => {
            const d = document.documentElement.dataset;
            while (Number(d.rippleTick) < 20) {
                await new Promise((resolve) => requestAnimationFrame(resolve));
            }
            const frames = Number(d.frames);
            let paints = 0;
            const start = performance.now();
            while (performance.now() - start < 1000) {
                await new Promise((resolve) => requestAnimationFrame(resolve));
                ++paints;
            }
            const seconds = (performance.now() - start) / 1000;
            return { frames: (Number(d.frames) - frames) / seconds, paints: paints / seconds };
        });
        rows.ripple.push(pace.frames);
        rows.paints.push(pace.paints);
        // A knob dragged for two seconds, one move a paint.
        rows.rebuilds.push(await page.evaluate(async () => {
            const knob = document.querySelector('#knobs input[data-name="wavelength"]');
            const builds = () => Number(document.documentElement.dataset.builds);
            const first = builds();
            const start = performance.now();
            for (let n = 0; performance.now() - start < 2000; ++n) {
                knob.value = String(30 + (n % 20));
                knob.dispatchEvent(new Event('input'));
                await new Promise((resolve) => requestAnimationFrame(resolve));
            }
            return (builds() - first) / ((performance.now() - start) / 1000);
        }));
        await page.close();
    }
} finally {
    await chromium.close();
    server.close();
}
console.log(`| page at ${width}×${height}, ${runs} runs (median) | value |`);
console.log('|---|---|');
console.log(`| frames drawn a second while a ripple runs | ${median(rows.ripple).toFixed(1)} (paints ${median(rows.paints).toFixed(1)}) |`);
console.log(`| rebuilds a second while a knob is dragged | ${median(rows.rebuilds).toFixed(1)} |`);
console.log(`all: ${JSON.stringify(rows)}`);
