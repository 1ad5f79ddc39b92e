#!/usr/bin/env node
// Pictures of the browser page for the README, in headless Chromium:
//   docs/web-page.png   the page at 1600x900 with a ripple under way (the sources beside the 1:1 frame)
//   docs/profile.png    its measured profile at radius 150
//   node scripts/capture-web.mjs [DIR]   (default docs/)
// Needs the test tools (npm ci) and Chromium; serves the repository itself
// on a free port of 127.0.0.1.
import path from 'node:path';
import { serve, launch, open, canvasPoint, repo, reported, pauseAfterTicks } from '../testkit/browser.js';

const dir = path.resolve(process.argv[2] || path.join(repo, 'docs'));
const server = await serve();
const chromium = await launch();
try {
    const { page } = await open(chromium.browser, `${server.base}/web/index.html`);
    await page.setViewport({ width: 1600, height: 900 });
    const { x, y } = await canvasPoint(page, 430, 280);
    await page.mouse.move(x, y);
    const from = await reported(page);
    await page.mouse.click(x, y);
    await pauseAfterTicks(page, from, 27); // paused, so the profile follows the ripple's radius
    await page.click('#fragment'); // the caret in the fragment source, to show the editor
    await page.waitForFunction(() => document.getElementById('profile').dataset.radius !== '150');
    await page.screenshot({ path: path.join(dir, 'web-page.png') });
    const { page: still } = await open(chromium.browser, `${server.base}/web/index.html?still=150,430,280`);
    await (await still.$('#profile')).screenshot({ path: path.join(dir, 'profile.png') });
    console.log(`wrote ${path.join(dir, 'web-page.png')} and ${path.join(dir, 'profile.png')}`);
} finally {
    await chromium.close();
    server.close();
}
