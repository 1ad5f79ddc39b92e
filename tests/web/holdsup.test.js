// The page holds up under what people do to it: a pair far too slow to draw,
// a lost context, pictures too large or not pictures at all, the keyboard
// alone, assistive technology, a phone and small windows, a bad address, a
// page opened as a file, and a server whose port is taken.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { createServer } from 'node:net';
import { readFile, writeFile, mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { createRequire } from 'node:module';
import path from 'node:path';
import { PNG } from 'pngjs';
import { frameBudgetMs } from '../../web/processes/cost.js';
import {
    browserSuite,
    changedPixels,
    open,
    waitForState,
    grab,
    rms,
    pixel,
    edit,
    canvasPoint,
    repo,
    reported,
    pauseAfterTicks,
    afterPaint,
    nextBuild,
    newPage,
} from '../../testkit/browser.js';

const chromium = browserSuite();
const page = chromium.url;
let scratch;
before(async () => {
    scratch = await mkdtemp(path.join(tmpdir(), 'shaderdemo-holdsup-'));
});
after(() => rm(scratch, { recursive: true, force: true }));
const text = (p, selector) => p.$eval(selector, (e) => e.textContent);

// The repository's fragment stage with a loop of n runs of `body` sines
// before its last line (or of `body` itself, given as text); `before` goes
// after its #version line.
async function slowFragment(n, body = 1, before = '') {
    const lines = (await readFile(path.join(repo, 'data/myShaderFrag2.glsl'), 'utf8')).split('\n');
    const last = lines.findLastIndex((line) => line.includes('gl_FragColor'));
    const sines =
        typeof body === 'string' ? body : Array.from({ length: body }, (_, k) => `acc += sin(acc + float(i + ${k}) * uv.x);`).join(' ');
    lines.splice(last, 0, `    float acc = 0.0; for (int i = 0; i < ${n}; i++) { ${sines} } colour.rgb += acc * 1e-9;`);
    if (before) {
        lines.splice(1, 0, before);
    }
    return lines.join('\n');
}

// A function of 20,000 runs that the loop of slowFragment calls.
const inner = 'float inner(float v) { float s = 0.0; for (int j = 0; j < 20000; j++) { s += sin(s + v); } return s; }';

// A pixel of seconds must not hold the tab for minutes: a loop that runs
// more than a frame affords is refused unseen; a pair whose single pixel
// takes a quarter of the budget after a few pixels' draws.
for (const [what, n, body, said, before] of [
    [
        'a loop of 200,000,000 sines a pixel',
        200000000,
        1,
        /not built: a loop at line \d+ of myShaderFrag2\.glsl runs 200,000,000 times for every pixel/,
    ],
    [
        'a loop bounded by a macro of 1,000,000,000',
        'RUNS',
        1,
        /not built: a loop at line \d+ of myShaderFrag2\.glsl runs 1,000,000,000 times for every pixel/,
        '#define RUNS 1000000000',
    ],
    [
        'a loop of 20,000 calling a function with a loop of 20,000',
        20000,
        'acc += inner(acc);',
        /not built: a loop at line 2 of myShaderFrag2\.glsl runs 400,000,000 times for every pixel/,
        inner,
    ],
    [
        'a loop whose single pixel takes a quarter of the budget',
        600000,
        20,
        /too slow to draw: a single pixel takes [\d.]+ (ms|s), a frame of 480,000 far longer than the budget of 200 ms/,
    ],
]) {
    // How long each took is reported, not checked: a busy machine takes
    // longer, and the guard of nextBuild ends a page that never answers.
    test(`${what} is refused from its build, and Revert answers`, async () => {
        const { page: p } = await open(chromium.browser, page());
        const from = await reported(p);
        await edit(p, 'fragment', await slowFragment(n, body, before));
        const edited = Date.now();
        await nextBuild(p, from);
        const refused = (Date.now() - edited) / 1000 - 0.4; // the editor waits 0.4 s for the typing to pause
        const status = await text(p, '#status');
        console.log(`${what}: refused ${refused.toFixed(2)} s after its build: ${status}`);
        // Said where the code is: in the log, as a button to the line, and
        // on the loop's line in the editor; the status says it in a few words.
        const log = await text(p, '#log button');
        assert.match(log, said);
        assert.match(status, /not built: a loop at line \d+ runs too often for a frame|built, but too slow to draw/);
        const [d] = await p.$eval('#fragment', (e) => JSON.parse(e.dataset.diagnostics));
        const line = (await p.$eval('#fragment', (e) => e.value)).split('\n')[d.line - 1];
        assert.ok(line.includes('for (') && log.includes(`0:${d.line}:`), `${d.line}: ${line}`);
        const started = Date.now();
        const beforeRevert = await reported(p);
        await p.click('#revert');
        await nextBuild(p, beforeRevert);
        const seconds = (Date.now() - started) / 1000;
        console.log(`${what}: Revert built ${seconds.toFixed(2)} s after the click`);
        assert.match(await text(p, '#status'), /^built/);
        await p.close();
    });
}

test('a pair far too slow to draw is not drawn; Revert restores the repository pair and the idle frame', async () => {
    const { page: p } = await open(chromium.browser, page());
    const idle = await grab(p);
    const from = await reported(p);
    await edit(p, 'fragment', await slowFragment(100000));
    await nextBuild(p, from);
    const status = await text(p, '#status');
    assert.match(await text(p, '#log'), /too slow to draw: a frame would take about [\d.]+ (s|ms) \(the budget is 200 ms\)/, status);
    console.log(`slow pair: ${status}`);
    // The page still answers at once: Revert brings the repository's pair and
    // the idle frame back.
    const started = Date.now();
    const beforeRevert = await reported(p);
    await p.click('#revert');
    await nextBuild(p, beforeRevert);
    await p.waitForFunction(() => document.getElementById('picture-status').textContent.startsWith('picture: bg0.png'));
    await afterPaint(p);
    const seconds = (Date.now() - started) / 1000;
    console.log(`Revert under the slow pair: ${seconds.toFixed(2)} s`);
    assert.match(await text(p, '#status'), /^built/);
    assert.equal(await p.$eval('#fragment', (e) => e.value), await readFile(path.join(repo, 'data/myShaderFrag2.glsl'), 'utf8'));
    assert.equal(rms(await grab(p), idle), 0);
    await p.close();
});

test('a pair under the budget still animates', async () => {
    const { page: p } = await open(chromium.browser, page());
    // Calibrate on this machine: the cost of 200 sines a pixel, then a loop
    // for about a quarter of the budget (the rest is room for a busy
    // machine, whose measurements vary by twice from one build to the next).
    let from = await reported(p);
    await edit(p, 'fragment', await slowFragment(200));
    await nextBuild(p, from);
    const perSine = Number(await p.evaluate(() => document.documentElement.dataset.frameCost)) / 200;
    const n = Math.max(1, Math.floor(frameBudgetMs / 4 / perSine));
    from = await reported(p);
    await edit(p, 'fragment', await slowFragment(n));
    await nextBuild(p, from);
    const cost = Number(await p.evaluate(() => document.documentElement.dataset.frameCost));
    console.log(`${n} sines a pixel: estimated ${cost.toFixed(1)} ms a frame`);
    assert.match(await text(p, '#status'), /^built: a frame costs about/);
    const idle = await grab(p);
    const at = await canvasPoint(p, 400, 300);
    await p.mouse.click(at.x, at.y);
    // Counted from a paint after the click, however many ticks a busy
    // machine runs before the click lands; paused at once, since it may take
    // longer to read the frame than the whole ripple takes to end.
    await p.waitForFunction(() => Number(document.documentElement.dataset.rippleTick) < 123, { polling: 'raf', timeout: 60000 });
    from = await reported(p);
    await pauseAfterTicks(p, from, 20);
    const tick = (await reported(p)).rippleTick;
    assert.ok(tick >= 20 && tick < 123, `paused during the ripple, at tick ${tick}`);
    assert.ok(rms(await grab(p), idle) > 0, 'the ripple is drawn with this pair');
    await p.close();
});

test('a lost WebGL context is rebuilt and says so', async () => {
    const { page: p } = await open(chromium.browser, page('?still=150,430,280'));
    const before = await grab(p);
    const restored = p.evaluate(
        () =>
            new Promise((resolve) => {
                const canvas = document.getElementById('frame');
                const lose = canvas.getContext('webgl').getExtension('WEBGL_lose_context');
                canvas.addEventListener('webglcontextlost', () => setTimeout(() => lose.restoreContext(), 50), { once: true });
                canvas.addEventListener('webglcontextrestored', () => resolve(), { once: true });
                lose.loseContext();
            }),
    );
    // The kit's grab, asked while the context is lost, reads the frame
    // built again after the restore.
    assert.equal(rms(await grab(p), before), 0, 'the same frame again');
    await restored;
    assert.match(await text(p, '#status'), /context was lost and is back: .*the pair built: a frame costs/);
    await p.close();
});

test('no clip is recorded while the context is lost: the page says why', async () => {
    const { page: p } = await open(chromium.browser, page());
    await p.evaluate(
        () =>
            new Promise((resolve) => {
                const canvas = document.getElementById('frame');
                canvas.addEventListener('webglcontextlost', () => resolve(), { once: true });
                canvas.getContext('webgl').getExtension('WEBGL_lose_context').loseContext();
            }),
    );
    await p.click('#record');
    await p.waitForFunction(() => /recording failed/.test(document.getElementById('record-status').textContent));
    assert.match(await text(p, '#record-status'), /context is lost, so there is no frame to record/);
    assert.equal(await p.$('#clip'), null, 'no clip');
    assert.equal(await p.$eval('#record', (e) => e.disabled), false, 'and Record can be pressed again');
    await p.close();
});

test('Revert with the server gone says what it could not fetch', async () => {
    const { page: p } = await open(chromium.browser, page());
    await p.setOfflineMode(true);
    await p.click('#revert');
    await p.waitForFunction(() => /Revert could not fetch/.test(document.getElementById('status').textContent));
    assert.match(await text(p, '#status'), /Revert could not fetch the repository's files \(.+\): is scripts\/web\.sh still serving/);
    await p.setOfflineMode(false);
    await p.close();
});

// Pictures made here: one wider than any texture, an SVG with only a
// viewBox, and bytes that are no picture.
async function pictures() {
    const wide = new PNG({ width: 9000, height: 6 });
    for (let i = 0; i < wide.data.length; i += 4) {
        wide.data.set([40, 200, 90, 255], i);
    }
    const files = {
        wide: path.join(scratch, 'wide9000.png'),
        svg: path.join(scratch, 'viewbox.svg'),
        junk: path.join(scratch, 'junk.png'),
    };
    await writeFile(files.wide, PNG.sync.write(wide));
    await writeFile(
        files.svg,
        '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 4 3"><rect width="4" height="3" fill="#c83264"/></svg>',
    );
    await writeFile(files.junk, 'this is not a picture\n');
    // bg0.png cut short: an image element shows what it could read and says
    // it loaded.
    const png = await readFile(path.join(repo, 'data/bg0.png'));
    files.cut = [3000, png.length >> 1].map((n) => path.join(scratch, `cut${n}.png`));
    await writeFile(files.cut[0], png.subarray(0, 3000));
    await writeFile(files.cut[1], png.subarray(0, png.length >> 1));
    return files;
}

test('pictures: too large is reduced, an SVG without a size is drawn, junk is named and the picture stays', async () => {
    const files = await pictures();
    const { page: p } = await open(chromium.browser, page('?still=idle'));
    const input = await p.$('#picture');
    const choose = async (file) => {
        await input.uploadFile(file);
        await p.waitForFunction((name) => document.getElementById('picture-status').textContent.includes(name), {}, path.basename(file));
        await afterPaint(p);
        return grab(p);
    };
    const near = (got, want) => got.slice(0, 3).every((c, i) => Math.abs(c - want[i]) <= 2);

    let image = await choose(files.wide);
    assert.match(
        await text(p, '#picture-status'),
        /^picture: wide9000\.png \(9000×6, above the \d+-pixel texture limit: reduced to 800×600 first\)$/,
    );
    assert.ok(near(pixel(image, 400, 300), [40, 200, 90]), `${pixel(image, 400, 300)}`);

    image = await choose(files.svg);
    assert.equal(await text(p, '#picture-status'), 'picture: viewbox.svg (drawn at 800×600)');
    for (const [x, y] of [
        [5, 5],
        [400, 300],
        [794, 594],
    ]) {
        assert.ok(near(pixel(image, x, y), [200, 50, 100]), `(${x}, ${y}) is ${pixel(image, x, y)}`);
    }

    const logBefore = await text(p, '#log');
    image = await choose(files.junk);
    assert.match(await text(p, '#picture-status'), /^junk\.png: this browser cannot decode it as a picture; the previous picture stays$/);
    assert.ok(near(pixel(image, 400, 300), [200, 50, 100]), 'the SVG is still shown');
    assert.equal(await text(p, '#log'), logBefore, 'the build log is untouched');
    for (const cut of files.cut) {
        image = await choose(cut);
        const name = path.basename(cut).replace('.', '\\.');
        assert.match(
            await text(p, '#picture-status'),
            new RegExp(`^${name}: the file is cut short or damaged, and does not decode whole; the previous picture stays$`),
        );
        assert.ok(near(pixel(image, 400, 300), [200, 50, 100]), 'the SVG is still shown');
    }

    // The same file chosen twice loads twice, and Revert brings bg0.png back.
    image = await choose(files.svg);
    assert.equal(await text(p, '#picture-status'), 'picture: viewbox.svg (drawn at 800×600)', 'the error went');
    await p.click('#revert');
    await p.waitForFunction(() => document.getElementById('picture-status').textContent === "picture: bg0.png (the repository's)");
    await afterPaint(p);
    const { page: fresh } = await open(chromium.browser, page('?still=idle'));
    assert.equal(rms(await grab(p), await grab(fresh)), 0, 'Revert restores bg0.png');
    await fresh.close();
    await p.close();
});

test('a broken pair and a bad picture keep their own messages', async () => {
    const files = await pictures();
    const { page: p } = await open(chromium.browser, page('?still=idle'));
    const from = await reported(p);
    await edit(p, 'vertex', '#version 330\nvoid main() { gl_Position = vec4(0.0); }\n');
    await nextBuild(p, from);
    assert.match(
        await text(p, '#log'),
        /ERROR: 0:1: the program would refuse this: "#version 330" has none of the compatibility built-ins .* cannot be adapted either; write #version 120/,
    );
    assert.deepEqual(await p.$eval('#vertex', (e) => JSON.parse(e.dataset.diagnostics).map((d) => d.line)), [1]);
    await (await p.$('#picture')).uploadFile(files.junk);
    await p.waitForFunction(() => document.getElementById('picture-status').textContent.startsWith('junk.png'));
    assert.match(await text(p, '#log'), /cannot be adapted/, 'the log stays');
    assert.match(await text(p, '#status'), /^build failed/);

    const again = await reported(p);
    await edit(p, 'fragment', '');
    await nextBuild(p, again);
    assert.match(await text(p, '#log'), /cannot be adapted/, 'the vertex stage is reported first');
    const vertex = await readFile(path.join(repo, 'data/myShaderVert.glsl'), 'utf8');
    const third = await reported(p);
    await edit(p, 'vertex', vertex);
    await nextBuild(p, third);
    assert.match(await text(p, '#log'), /fragment shader:\s*ERROR: 0:1: the fragment source is empty: it needs a "void main\(\)"/);
    await p.close();
});

test('the keyboard alone reaches every control, with a visible focus, and Enter ripples', async () => {
    const { page: p } = await open(chromium.browser, page());
    const visited = [];
    for (let i = 0; i < 80; ++i) {
        await p.keyboard.press('Tab');
        const here = await p.evaluate(() => {
            const e = document.activeElement;
            const style = getComputedStyle(e);
            const label = e.closest('.file, .segmented label');
            const editor = e.closest('.editor');
            const shown = getComputedStyle(label || editor || e);
            return {
                id: editor ? editor.id : e.id || e.dataset.name || e.tagName.toLowerCase(),
                visible: (shown.outlineStyle !== 'none' && parseFloat(shown.outlineWidth) > 0) || style.boxShadow !== 'none',
            };
        });
        if (visited.length && here.id === visited[0].id) {
            break;
        }
        if (here.id === 'body') {
            continue; // focus has left the page for the browser's own controls
        }
        visited.push(here);
        if (here.id === 'vertex' || here.id === 'fragment') {
            // Tab indents in an editor; Escape, then Tab, moves on.
            await p.keyboard.press('Escape');
        }
    }
    const ids = visited.map((v) => v.id);
    for (const id of [
        'frame',
        'open',
        'revert',
        'save',
        'picture',
        'compare-off',
        'play',
        'tick',
        'share',
        'record',
        'record-format',
        'save-frame',
        'vertex',
        'fragment',
        'summary',
    ]) {
        assert.ok(ids.includes(id), `${id} is not reached: ${ids.join(' ')}`);
    }
    const unseen = visited.filter((v) => !v.visible).map((v) => v.id);
    assert.deepEqual(unseen, [], 'focus is visible everywhere');

    // Tab inside an editor indents (on a page of its own: just after an
    // Escape, the editor lets Tab move on for a moment).
    const { page: typing } = await open(chromium.browser, page());
    await typing.focus('#vertex');
    await typing.evaluate(() => document.getElementById('vertex').setSelectionRange(0, 0));
    await typing.keyboard.press('Tab');
    assert.ok((await typing.$eval('#vertex', (e) => e.value)).startsWith('    #version'), 'Tab indents');
    await typing.close();

    // Enter on the canvas: a ripple at the centre, before any pointer.
    const { page: q } = await open(chromium.browser, page());
    const idle = await grab(q);
    await q.focus('#frame');
    const from = await reported(q);
    await q.keyboard.press('Enter');
    await pauseAfterTicks(q, from, 30);
    const ring = changedPixels(await grab(q), idle);
    assert.ok(ring.count > 1000 && Math.hypot(ring.x - 400, ring.y - 300) < 12, JSON.stringify(ring));
    await q.close();
    await p.close();
});

test('axe-core finds no violation, with the comparison off and shown as a split, with the inspector open, and with a sweep sheet', async () => {
    const require = createRequire(import.meta.url);
    const axeSource = await readFile(require.resolve('axe-core/axe.min.js'), 'utf8');
    const { page: p } = await open(chromium.browser, page());
    await p.evaluate(axeSource);
    const violations = () =>
        p.evaluate(async () => {
            const r = await window.axe.run(document);
            return r.violations.map((v) => `${v.id} (${v.impact}): ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`);
        });
    assert.deepEqual(await violations(), []);
    await p.click('#compare label:has(#compare-split)');
    await p.waitForFunction(() => Number(document.documentElement.dataset.comparisons) > 0, { polling: 'raf', timeout: 60000 });
    assert.deepEqual(await violations(), [], 'comparing');
    await p.click('#compare label:has(#compare-off)');
    // The inspector open, a row chosen, its values beside the editor's lines.
    const inspected = (await reported(p)).inspections;
    await p.click('#inspect');
    const at = await canvasPoint(p, 500, 300);
    await p.mouse.click(at.x, at.y);
    await p.waitForFunction((n) => Number(document.documentElement.dataset.inspections) > n, { timeout: 60000 }, inspected);
    await p.click('[data-var="dist"]');
    await p.waitForFunction(() => document.getElementById('inspector-map').dataset.range, { timeout: 60000 });
    assert.deepEqual(await violations(), [], 'inspecting');
    // A sweep sheet drawn, its panel open.
    await p.click('#sweep summary');
    await p.waitForFunction(() => document.getElementById('sweep-x').options.length > 1);
    await p.click('#sweep-draw');
    await p.waitForFunction(() => document.getElementById('sweep').dataset.sweep === 'done', { polling: 'raf', timeout: 60000 });
    assert.deepEqual(await violations(), [], 'a sweep sheet');
    await p.close();
});

test('on a phone the whole canvas shows, the code is readable, and a tap ripples at the tap', async () => {
    const p = await newPage(chromium.browser);
    await p.emulate({ viewport: { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true }, userAgent: 'phone' });
    await p.goto(page());
    await waitForState(p);
    const layout = await p.evaluate(() => {
        const box = document.getElementById('frame').getBoundingClientRect();
        return {
            box: { left: box.left, right: box.right, width: box.width },
            viewport: window.innerWidth,
            page: document.documentElement.scrollWidth,
            code: parseFloat(getComputedStyle(document.getElementById('fragment')).fontSize),
        };
    });
    assert.equal(layout.viewport, 390, 'laid out at the device width');
    assert.ok(layout.box.left >= 0 && layout.box.right <= 390, JSON.stringify(layout));
    assert.ok(layout.page <= 390, `the page is ${layout.page} px wide`);
    assert.ok(layout.code >= 12, `code at ${layout.code} px`);

    // A tap ripples at the tap: paused, the frame is the program's frame for
    // the radius and pointer that the page reports, and the pointer is the
    // tap's (a touch lands on whole CSS pixels, 2.2 window pixels apart here).
    const at = await canvasPoint(p, 250, 200);
    const from = await reported(p);
    await p.touchscreen.tap(at.x, at.y);
    await pauseAfterTicks(p, from, 30);
    const readout = await p.$eval('#readout', (e) => e.value);
    const [, radius, x, y] = /radius (\d+) .*warp on · pointer \((\d+), (\d+)\)/.exec(readout) || [];
    assert.ok(radius > 0, readout);
    assert.ok(Math.abs(x - 250) <= 2 && Math.abs(y - 200) <= 2, readout);
    const tapped = await grab(p);
    const { page: still } = await open(chromium.browser, page(`?still=${radius},${x},${y}`));
    assert.equal(rms(tapped, await grab(still)), 0, `the frame of ${readout}`);
    await still.close();

    // Inspected: the table's name, value and line columns all in the window,
    // and the plot's labels as large as the page's text.
    await p.click('#inspect');
    const inspected = (await reported(p)).inspections;
    await p.touchscreen.tap(at.x, at.y);
    await p.waitForFunction((n) => Number(document.documentElement.dataset.inspections) > n, { timeout: 60000 }, inspected);
    const table = await p.evaluate(() => {
        const region = document.getElementById('inspector-table');
        const heads = [...region.querySelectorAll('th')].map((h) => h.getBoundingClientRect().right);
        return { sideways: region.scrollWidth - region.clientWidth, right: Math.max(...heads) };
    });
    assert.ok(table.sideways <= 0 && table.right <= 390, `the table ${JSON.stringify(table)}`);
    await p.close();
});

test('a click gives the picture the keyboard: Space then pauses and never scrolls the page', async () => {
    const p = await newPage(chromium.browser);
    await p.setViewport({ width: 1280, height: 500 });
    await p.goto(page());
    await waitForState(p);
    const at = await canvasPoint(p, 400, 250);
    await p.mouse.click(at.x, at.y);
    const before = await p.evaluate(() => ({
        scrollY,
        focused: document.activeElement.id,
        scrollable: document.documentElement.scrollHeight > innerHeight,
    }));
    assert.equal(before.focused, 'frame');
    assert.ok(before.scrollable, 'the page is taller than the window');
    await p.keyboard.press(' ');
    await afterPaint(p);
    const after = await p.evaluate(() => ({ scrollY, play: document.getElementById('play').textContent }));
    assert.equal(after.scrollY, before.scrollY, 'Space did not scroll');
    assert.equal(after.play, 'Play', 'Space paused the ripple');
    await p.close();
});

test('a ?still= it does not take is an error that says which forms it takes', async () => {
    for (const value of ['abc', '', '1,2', '1,2,3,4', 'NaN,1,2', '150,,280']) {
        const { page: p, state } = await open(chromium.browser, page(`?still=${encodeURIComponent(value)}`));
        assert.equal(state, 'error', `?still=${value}`);
        assert.match(await text(p, '#address'), /\?still= takes "idle" or "R,X,Y"/);
        await p.close();
    }
});

test('opened as a file, the page says how to serve it', async () => {
    const p = await newPage(chromium.browser);
    await p.goto(`file://${path.join(repo, 'web/index.html')}`);
    const notice = await p.$eval('#served', (e) => (e.hidden ? '' : e.textContent));
    assert.match(notice, /bash scripts\/web\.sh/);
    await p.close();
});

// scripts/web.sh: binds before it prints, and a taken port is one line.
function run(command, args, env) {
    return new Promise((resolve) => {
        const child = spawn(command, args, { cwd: repo, env: { ...process.env, ...env } });
        let out = '';
        child.stdout.on('data', (d) => (out += d));
        child.stderr.on('data', (d) => (out += d));
        child.on('exit', (code) => resolve({ code, out }));
        setTimeout(() => child.kill(), 15000);
    });
}

test('scripts/web.sh with its port taken says so in one line, with a free port to try, and fails', async () => {
    const taken = createServer();
    await new Promise((resolve) => taken.listen(0, '127.0.0.1', resolve));
    const { port } = taken.address();
    const { code, out } = await run('bash', ['scripts/web.sh'], { PORT: String(port) });
    taken.close();
    assert.notEqual(code, 0);
    const lines = out.trim().split('\n');
    assert.equal(lines.length, 1, out);
    assert.match(lines[0], new RegExp(`127\\.0\\.0\\.1:${port} .*PORT=\\d+`), out);
    assert.doesNotMatch(out, /Traceback/);
    const suggested = Number(/PORT=(\d+)/.exec(lines[0])[1]);
    assert.notEqual(suggested, port);
    const free = createServer();
    await new Promise((resolve, reject) => free.once('error', reject).listen(suggested, '127.0.0.1', resolve));
    free.close();
});

test('scripts/web.sh refuses a PORT that is not a port number in one line', async () => {
    for (const value of ['abc', '99999', '0', '80a', '-1']) {
        const { code, out } = await run('bash', ['scripts/web.sh'], { PORT: value });
        assert.notEqual(code, 0, value);
        assert.equal(out.trim().split('\n').length, 1, out);
        assert.match(out, /is not a port number/, value);
        assert.doesNotMatch(out, /Traceback/);
    }
});

test('scripts/web.sh prints its address once it serves, on 127.0.0.1 or, with HOST=0.0.0.0, every network', async () => {
    for (const host of [undefined, '0.0.0.0']) {
        const probe = createServer();
        await new Promise((resolve) => probe.listen(0, '127.0.0.1', resolve));
        const { port } = probe.address();
        await new Promise((resolve) => probe.close(resolve));
        const env = { ...process.env, PORT: String(port), HOST: host };
        if (!host) {
            delete env.HOST;
        }
        const child = spawn('bash', ['scripts/web.sh'], { cwd: repo, env });
        let out = '';
        const url = await new Promise((resolve, reject) => {
            child.stdout.on('data', (d) => {
                out += d;
                const m = /http:\/\/127\.0\.0\.1:\d+\/web\//.exec(out);
                if (m && (!host || /every network/.test(out))) {
                    resolve(m[0]);
                }
            });
            child.on('exit', () => reject(new Error(`web.sh ended: ${out}`)));
        });
        const response = await fetch(url); // served by the time the line is out
        child.kill();
        assert.equal(response.status, 200);
        assert.equal(/every network/.test(out), Boolean(host), out);
    }
});
