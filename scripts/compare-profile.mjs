#!/usr/bin/env node
// The model against the measurement: for radii 45, 150 and 250, the largest
// difference between the lookup's shift and the brightness that the page
// reads off frames the real pair draws (web/gl/profile.js) and what the model
// (scripts/plot-wave.py --table) computes from the same constants. Prints a
// table. The frames' 8-bit steps bound how close the two can come: 0.13 px
// of shift, 0.008 of brightness.
//   node scripts/compare-profile.mjs [RADIUS ...]
// Needs the test tools (npm ci), Chromium and Debian's python3-matplotlib;
// serves the repository itself.
import { execFile } from 'node:child_process';
import { promisify } from 'node:util';
import path from 'node:path';
import { serve, launch, open, repo } from '../testkit/browser.js';

const radii = process.argv.length > 2 ? process.argv.slice(2).map(Number) : [45, 150, 250];
const run = promisify(execFile);

async function model(radius) {
    const { stdout } = await run('/usr/bin/python3', [path.join(repo, 'scripts/plot-wave.py'), '--table', String(radius)]);
    return JSON.parse(stdout);
}

// The model's value at s, linear between its samples.
function at(rows, s, key) {
    const i = rows.findIndex((row) => row.s >= s);
    if (i <= 0) {
        return rows[Math.max(i, 0)][key];
    }
    const [a, b] = [rows[i - 1], rows[i]];
    return a[key] + ((b[key] - a[key]) * (s - a.s)) / (b.s - a.s);
}

const server = await serve();
const chromium = await launch();
try {
    console.log('| radius | largest shift difference | largest brightness difference | samples |');
    console.log('|---|---|---|---|');
    for (const radius of radii) {
        const { page } = await open(chromium.browser, `${server.base}/web/index.html?still=${radius},430,280`);
        await page.waitForFunction(() => document.getElementById('profile').dataset.samples);
        const measured = JSON.parse(await page.$eval('#profile', (e) => e.dataset.samples));
        await page.close();
        const rows = await model(radius);
        const inRange = measured.filter((q) => q.s >= rows[0].s && q.s <= rows[rows.length - 1].s);
        const shift = Math.max(...inRange.map((q) => Math.abs(q.shift - at(rows, q.s, 'shift'))));
        const brightness = Math.max(...inRange.map((q) => Math.abs(q.brightness - at(rows, q.s, 'brightness'))));
        console.log(`| ${radius} | ${shift.toFixed(2)} px | ${brightness.toFixed(3)} | ${inRange.length} |`);
    }
} finally {
    await chromium.close();
    server.close();
}
