// The browser kit, shared by the page's tests (tests/web/) and the scripts
// that capture the page: a static server on 127.0.0.1 for the repository,
// Debian's Chromium (headless, WebGL through ANGLE on SwiftShader) driven by
// puppeteer-core, frames read back as RGBA, and waits on what the page
// reports (data-tick, data-frames, data-builds on <html>) instead of the
// clock.
import { before, after } from 'node:test';
import { createServer } from 'node:http';
import { existsSync } from 'node:fs';
import { readFile, mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import puppeteer from 'puppeteer-core';
import { PNG } from 'pngjs';
import { screenH, screenW } from '../web/program/program.js';

export const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');

const types = {
    '.html': 'text/html; charset=utf-8',
    '.js': 'text/javascript; charset=utf-8',
    '.css': 'text/css; charset=utf-8',
    '.glsl': 'text/plain; charset=utf-8',
    '.png': 'image/png',
    '.svg': 'image/svg+xml',
};

// Serves files below the repository, nothing outside it. Resolves to the base URL.
export function serve() {
    const server = createServer(async (request, response) => {
        const url = new URL(request.url, 'http://127.0.0.1');
        const file = path.resolve(repo, '.' + decodeURIComponent(url.pathname));
        if (file !== repo && !file.startsWith(repo + path.sep)) {
            response.writeHead(403).end();
            return;
        }
        try {
            const body = await readFile(file);
            response.writeHead(200, { 'content-type': types[path.extname(file)] || 'application/octet-stream' });
            response.end(body);
        } catch {
            response.writeHead(404).end();
        }
    });
    return new Promise((resolve) => {
        server.listen(0, '127.0.0.1', () => {
            resolve({ base: `http://127.0.0.1:${server.address().port}`, close: () => server.close() });
        });
    });
}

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

// How long a load or a wait may take before it counts as a hang: a guard,
// never the promise a test checks. On a busy machine (two cores, several
// browsers and suites at once) a page's load alone has taken over 30 s,
// puppeteer's own default.
export const guard = { load: 120000, wait: 60000 };

// A new tab whose loads and waits time out only at the guards above. It
// also counts the WebGL context's losses and restores (the browser's GPU
// process may give a context up on a busy machine), with the builds the
// page had finished at the last restore, for grab().
export async function newPage(browser) {
    const page = await browser.newPage();
    page.setDefaultNavigationTimeout(guard.load);
    page.setDefaultTimeout(guard.wait);
    await page.evaluateOnNewDocument(() => {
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
    });
    return page;
}

// Opens the page and waits until it says "ready" or "error". Collects the
// console's errors and the page's uncaught exceptions.
export async function open(browser, url) {
    const page = await newPage(browser);
    await page.setViewport({ width: 1400, height: 1000 });
    const errors = [];
    page.on('console', (message) => message.type() === 'error' && errors.push(message.text()));
    page.on('pageerror', (error) => errors.push(String(error)));
    await page.goto(url);
    await waitForState(page); // and for the editors and the knobs
    const state = await page.evaluate(() => document.documentElement.dataset.state);
    return { page, errors, state };
}

// What the page says, for a failure's message: its status, its log, the
// comparison's words, what <html> reports and the kit's count of context
// losses and restores.
function pageSays(page) {
    return page
        .evaluate(() => ({
            status: document.getElementById('status')?.textContent,
            log: document.getElementById('log')?.textContent,
            compare: document.getElementById('compare-stats')?.textContent,
            reported: { ...document.documentElement.dataset },
            context: window.kitContext,
        }))
        .catch(() => 'the page no longer answers');
}

// Waits until the page says "ready" or "error"; a page that says neither
// fails with what it does say.
export async function waitForState(page, timeout = guard.wait) {
    try {
        await page.waitForFunction(() => ['ready', 'error'].includes(document.documentElement.dataset.state), { timeout });
    } catch (error) {
        throw new Error(`${error.message}; the page says ${JSON.stringify(await pageSays(page))}`);
    }
    // The editors and the shader reader (which gives the knobs) load beside
    // the first frame: wait for them too, where the page got as far as
    // making them (a page with no WebGL never does).
    await page
        .waitForFunction(
            () =>
                [...document.querySelectorAll('.editor')].every((e) => e.dataset.editor === 'ready') &&
                (document.getElementById('knobs')?.dataset.reader ?? 'ready') !== 'loading',
        )
        .catch(() => {});
}

// The canvas as { width, height, data: RGBA bytes, top row first }, once it
// holds the page's frame. A lost context's canvas reads as clear pixels, and
// a restored one shows no picture until its pair is built again: so the
// canvas is read once its context is not lost and, after a restore, once
// the page has built again and painted. A canvas with nothing on it (the
// page's frames are opaque) fails with what the page says.
export async function grab(page) {
    const whole = () => {
        const context = window.kitContext;
        const lost = document.getElementById('frame').getContext('webgl')?.isContextLost();
        return !lost && (!context || context.restores >= context.losses);
    };
    await waitFor(page, whole, { polling: 'raf' });
    const { restores, buildsAtRestore } = await page.evaluate(() => window.kitContext || { restores: 0 });
    if (restores > 0) {
        await waitFor(page, (n) => Number(document.documentElement.dataset.builds) > n, { polling: 'raf' }, buildsAtRestore);
        await afterPaint(page);
    }
    const image = fromDataUrl(await page.evaluate(() => document.getElementById('frame').toDataURL('image/png')));
    if (!image.data.some((byte, i) => i % 4 === 3 && byte > 0)) {
        throw new Error(`the canvas holds no frame; the page says ${JSON.stringify(await pageSays(page))}`);
    }
    return image;
}

// A canvas's PNG data URL, read in the page, as grab() returns it.
export function fromDataUrl(url) {
    return PNG.sync.read(Buffer.from(url.split(',')[1], 'base64'));
}

export async function loadPng(file) {
    return PNG.sync.read(await readFile(file));
}

// Root-mean-square difference per channel, 0 to 255, as the native tests compute it.
export function rms(a, b) {
    if (a.width !== b.width || a.height !== b.height) {
        return 255;
    }
    let sum = 0;
    for (let i = 0; i < a.data.length; ++i) {
        const d = a.data[i] - b.data[i];
        sum += d * d;
    }
    return Math.sqrt(sum / a.data.length);
}

export function pixel(image, x, y) {
    const i = (y * image.width + x) * 4;
    return Array.from(image.data.subarray(i, i + 4));
}

// Where window pixel (x, y) of the program's frame lies on the page.
export async function canvasPoint(page, x, y) {
    const box = await page.$eval('#frame', (c) => {
        const r = c.getBoundingClientRect();
        return { left: r.left, top: r.top, width: r.width, height: r.height };
    });
    return { x: box.left + ((x + 0.5) * box.width) / screenW, y: box.top + ((y + 0.5) * box.height) / screenH };
}

// Replaces an editor's text as typing would, which rebuilds after the pause.
export async function edit(page, id, text) {
    await editAll(page, { [id]: text });
}

// Replaces the texts of several editors ({ vertex, fragment }) in one step,
// so that no typing pause falls between them and the build after the pause
// is of them all: on a busy machine a pause can pass between two edits made
// one after the other, and the first is then built on its own.
export async function editAll(page, texts) {
    await page.evaluate((texts) => {
        for (const [id, text] of Object.entries(texts)) {
            const area = document.getElementById(id);
            area.value = text;
            area.dispatchEvent(new Event('input'));
        }
    }, texts);
}

// Edits an editor's text through transform(text), as typing would, and
// waits for the build and the paint after it.
export async function rewrite(page, id, transform) {
    const from = await reported(page);
    await edit(page, id, transform(await page.$eval(`#${id}`, (e) => e.value)));
    await nextBuild(page, from);
}

// Turns a knob to a value as its slider does while dragged, and waits for
// the text's build (the hand rests) and the paint after it.
export async function turnKnob(page, name, value) {
    const from = await reported(page);
    await page.$eval(
        `#knobs input[data-name="${name}"]`,
        (e, v) => {
            e.value = String(v);
            e.dispatchEvent(new Event('input'));
        },
        value,
    );
    await nextBuild(page, from);
}

// The repository's fragment source with a constant "taps" (1.0) that
// bounds a loop darkening the colour once a tap: a knob that cannot be a
// uniform, so it has no stand-in. Returns once that pair has built and
// been painted.
export async function addLoopBoundKnob(page) {
    await rewrite(page, 'fragment', (text) =>
        text
            .replace('void main() {', 'const float taps = 1.0;\nvoid main() {')
            .replace(
                'gl_FragColor = colour * gl_Color;',
                'for (float i = 0.0; i < taps; i += 1.0) { colour.rgb *= 0.8; }\n    gl_FragColor = colour * gl_Color;',
            ),
    );
}

// page.waitForFunction, and where it times out, the error also says what
// the page said then (its status, its log, the comparison's words and what
// <html> reports), so that a wait that ended on its guard shows why.
export async function waitFor(page, fn, options, ...args) {
    try {
        return await page.waitForFunction(fn, options, ...args);
    } catch (error) {
        error.message += `; the page said ${JSON.stringify(await pageSays(page))}`;
        throw error;
    }
}

// What the page reports on <html>: { state, tick, frames, builds,
// knobValues, comparisons, ... }, the counters as numbers.
export async function reported(page) {
    return page.evaluate(() => {
        const d = { ...document.documentElement.dataset };
        for (const key of ['tick', 'rippleTick', 'frames', 'builds', 'knobValues', 'comparisons']) {
            d[key] = Number(d[key]);
        }
        return d;
    });
}

// Pauses the timeline in the page as soon as it has run `ticks` more ticks
// than `from` (a reported() value), then waits for the paint after it: the
// frame then stays on the ripple however long the test takes to read it.
export async function pauseAfterTicks(page, from, ticks, timeout = guard.wait) {
    await pauseWhen(page, 'tick', from.tick + ticks, Infinity, timeout);
}

// The same, as soon as the reported counter (a key of <html>'s dataset:
// 'tick', 'rippleTick') is at least `least` and below `below`.
export async function pauseWhen(page, counter, least, below, timeout = guard.wait) {
    await waitFor(
        page,
        (counter, least, below) => {
            const n = Number(document.documentElement.dataset[counter]);
            if (n < least || n >= below) {
                return false;
            }
            document.getElementById('play').click();
            return true;
        },
        { timeout, polling: 'raf' },
        counter,
        least,
        below,
    );
    await afterPaint(page);
}

// Waits until the page has painted twice more: whatever was changed before
// this call (a pair, a picture, a pointer) is on the canvas after it, since
// the page draws in its own animation-frame callback, which runs before ours.
export async function afterPaint(page) {
    await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
}

// Waits until the page has finished a build after `from` (a reported()
// value), then for the paint after it.
export async function nextBuild(page, from, timeout = guard.wait) {
    await waitFor(page, (n) => Number(document.documentElement.dataset.builds) > n, { timeout, polling: 'raf' }, from.builds);
    await afterPaint(page);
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

// How many pixels differ between two frames, and their centre.
export function changedPixels(frame, reference) {
    let count = 0;
    let sumX = 0;
    let sumY = 0;
    for (let k = 0; k < frame.data.length; k += 4) {
        if (
            frame.data[k] !== reference.data[k] ||
            frame.data[k + 1] !== reference.data[k + 1] ||
            frame.data[k + 2] !== reference.data[k + 2]
        ) {
            ++count;
            sumX += (k / 4) % frame.width;
            sumY += Math.floor(k / 4 / frame.width);
        }
    }
    return { count, x: count ? sumX / count : NaN, y: count ? sumY / count : NaN };
}

// The bytes behind a link the page made (a clip, a saved frame), read in the
// page from its blob URL.
export async function linkBytes(page, selector) {
    const base64 = await page.$eval(selector, async (link) => {
        const data = new Uint8Array(await (await fetch(link.href)).arrayBuffer());
        let binary = '';
        for (let i = 0; i < data.length; i += 0x8000) {
            binary += String.fromCharCode(...data.subarray(i, i + 0x8000));
        }
        return btoa(binary);
    });
    return Buffer.from(base64, 'base64');
}
