// Debian's Chromium (headless, WebGL through ANGLE on SwiftShader) driven
// by puppeteer-core: the browser, its tabs, the page opened, and one server
// and browser for a test file.
import { before, after } from 'node:test';
import { existsSync } from 'node:fs';
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import puppeteer from 'puppeteer-core';
import { serve } from './server.js';
import { guard, waitForState } from './waits.js';

// Debian's chromium, Ubuntu's chromium-browser, or the one named in CHROMIUM.
function chromiumPath() {
    const candidates = [process.env.CHROMIUM, '/usr/bin/chromium', '/usr/bin/chromium-browser', '/snap/bin/chromium'];
    return candidates.find((file) => file && existsSync(file)) || '/usr/bin/chromium';
}

export async function launch() {
    const profile = await mkdtemp(path.join(tmpdir(), 'shaderdemo-chromium-'));
    const browser = await puppeteer.launch({
        executablePath: chromiumPath(),
        headless: true,
        userDataDir: profile,
        args: [
            // Chromium will not start its sandbox as root; anyone else keeps it.
            ...(process.getuid?.() === 0 ? ['--no-sandbox'] : []),
            '--use-angle=swiftshader',
            '--enable-unsafe-swiftshader',
            '--ignore-gpu-blocklist',
            '--no-first-run',
            '--disable-background-networking',
            '--disable-component-update',
            '--disable-sync',
            '--disable-quic',
            '--window-size=1400,1000',
        ],
    });
    return {
        browser,
        async close() {
            await browser.close();
            await rm(profile, { recursive: true, force: true });
        },
    };
}

// A new tab whose loads and waits time out only at the guards above, with
// no drafts of other tabs' (the page keeps its editors' texts in
// localStorage), unless keepDrafts asks for a second tab beside one of this
// test's own. It
// also counts the WebGL context's losses and restores (the browser's GPU
// process may give a context up on a busy machine), with the builds the
// page had finished at the last restore, for grab().
export async function newPage(browser, { keepDrafts = false } = {}) {
    const page = await browser.newPage();
    page.setDefaultNavigationTimeout(guard.load);
    page.setDefaultTimeout(guard.wait);
    await page.evaluateOnNewDocument((keep) => {
        // Each new tab starts without the drafts another test left in this
        // browser; a reload of the tab keeps its own (sessionStorage is the
        // tab's, and outlives a reload).
        try {
            if (sessionStorage.getItem('kit-tab') === null) {
                sessionStorage.setItem('kit-tab', 'opened');
                if (!keep) {
                    localStorage.clear();
                }
            }
        } catch {
            // no storage on this document (about:blank)
        }
        const context = { losses: 0, restores: 0, buildsAtRestore: 0 };
        window.kitContext = context;
        // Capturing: the events are the canvas's own and do not bubble.
        addEventListener('webglcontextlost', () => ++context.losses, true);
        addEventListener(
            'webglcontextrestored',
            () => {
                ++context.restores;
                context.buildsAtRestore = Number(document.documentElement.dataset.builds || 0);
            },
            true,
        );
    }, keepDrafts);
    return page;
}

// Opens the page and waits until it says "ready" or "error". Collects the
// console's errors and the page's uncaught exceptions. options: newPage's,
// and prepare(page), awaited before the page is loaded.
export async function open(browser, url, options = {}) {
    const page = await newPage(browser, options);
    await options.prepare?.(page);
    await page.setViewport({ width: 1400, height: 1000 });
    const errors = [];
    page.on('console', (message) => message.type() === 'error' && errors.push(message.text()));
    page.on('pageerror', (error) => errors.push(String(error)));
    await page.goto(url);
    await waitForState(page); // and for the editors and the knobs
    const state = await page.evaluate(() => document.documentElement.dataset.state);
    return { page, errors, state };
}

// One server and one browser for a test file: registers their start and
// stop, and returns { browser, url(query) } (browser set once started).
export function browserSuite() {
    const suite = { browser: null, url: (query = '') => `${suite.base}/web/index.html${query}` };
    let server;
    let chromium;
    before(async () => {
        server = await serve();
        chromium = await launch();
        suite.base = server.base;
        suite.browser = chromium.browser;
    });
    after(async () => {
        await chromium?.close();
        server?.close();
    });
    return suite;
}
