#!/usr/bin/env node
// Screenshot of the browser page mid-ripple, for the README.
//   node scripts/capture-web.mjs [OUT.png]   (default docs/web-page.png)
// Needs the test tools (npm ci) and Debian's chromium; serves the repository
// itself on a free port of 127.0.0.1.
import path from 'node:path';
import { serve, launch, open, canvasPoint, repo } from '../testkit/browser.js';

const out = path.resolve(process.argv[2] || path.join(repo, 'docs/web-page.png'));
const server = await serve();
const chromium = await launch();
try {
    const { page } = await open(chromium.browser, `${server.base}/web/index.html`);
    const { x, y } = await canvasPoint(page, 430, 280);
    await page.mouse.move(x, y);
    await page.mouse.click(x, y);
    await new Promise((resolve) => setTimeout(resolve, 450));
    await page.screenshot({ path: out, clip: { x: 0, y: 0, width: 1360, height: 900 } });
    console.log(`wrote ${out}`);
} finally {
    await chromium.close();
    server.close();
}
