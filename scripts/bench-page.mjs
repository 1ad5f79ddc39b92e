#!/usr/bin/env node
// The browser page's pace on this machine, in headless Chromium (WebGL
// through ANGLE on SwiftShader): frames drawn a second while a ripple runs
// (alone, and compared with the repository's pair as a split and as the
// difference), values shown a second while a knob is dragged (through its
// stand-in, and as rebuilds for a knob that has none), and the time the
// text's build takes once the hand rests; and what the renderer's draws
// cost on a canvas of their own, each waited for: a frame, a comparison's
// (both pairs, then split or difference) and its numbers (the raw
// difference read back and counted); the time from the address to the
// first frame, and what the shader reader takes to read a source; a 5 x 5
// sweep sheet of the repository's pair (its time, and the page's paints
// meanwhile); and a clip of one ripple recorded as an MP4 and as a GIF (once
// each: its time, and the page's paints meanwhile); and typing in an editor
// while a 9 x 9 sheet draws and while a clip records (from a key's event to
// the paint that shows it, and the paints meanwhile). Medians of several
// runs, printed as a table; and the inspector's column of the program's own
// values, served by the local server over a copy of data/ (the first pixel
// from the Alt-click to the column, which starts the program's inspector,
// then another pixel; the page's own inspection meanwhile).
//   node scripts/bench-page.mjs [RUNS] [WIDTHxHEIGHT]   (default 5, 1024x768)
// The window's size matters: the browser composites the whole page in
// SwiftShader for every frame.
// Needs the test tools (npm ci) and Chromium; serves the repository itself.
import { serve, launch, open, canvasPoint, altClick, programColumnFor, addLoopBoundKnob, chooseSheet } from '../testkit/browser.js';
import { started } from '../testkit/pair-server.js';

const runs = Number(process.argv[2] || 5);
const [width, height] = (process.argv[3] || '1024x768').split('x').map(Number);
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

const server = await serve();
const chromium = await launch();
const rows = {
    ripple: [],
    paints: [],
    split: [],
    difference: [],
    handle: [],
    values: [],
    comparedValues: [],
    rest: [],
    rebuilds: [],
    draws: [],
    firstFrame: [],
    read: [],
    inspector: [],
    sheet: [],
    typing: { idle: [], sheet: [], clip: [] },
    column: [],
};

// The gaps between the page's paints from now on, and (paintsRecorded)
// those seen since, the first left out.
const recordPaints = (page) =>
    page.evaluate(() => {
        window.benchGaps = [];
        let last = performance.now();
        const paint = (t) => {
            window.benchGaps.push(t - last);
            last = t;
            window.benchPaint = requestAnimationFrame(paint);
        };
        requestAnimationFrame(paint);
    });
const paintsRecorded = (page) => page.evaluate(() => (cancelAnimationFrame(window.benchPaint), window.benchGaps.slice(1)));

// One clip of a ripple in `format`, from the click of Record to its link:
// { seconds, paint: the median time between the page's paints, slowest }.
async function clipCost(format) {
    const { page } = await open(chromium.browser, `${server.base}/web/index.html`);
    const at = await canvasPoint(page, 430, 280);
    await page.mouse.move(at.x, at.y);
    await page.waitForFunction(() => !document.getElementById('record').disabled);
    await page.select('#record-format', format);
    await recordPaints(page);
    const start = performance.now();
    await page.click('#record');
    await page.waitForSelector('#clip', { timeout: 600000 });
    const seconds = (performance.now() - start) / 1000;
    const gaps = (await paintsRecorded(page)).slice(1);
    await page.close();
    return { seconds, paint: median(gaps), slowest: Math.max(...gaps) };
}

// What the shader reader takes to read the repository's fragment source
// (a new text each time, so each is parsed): the median of 9, in ms.
async function readCost(page) {
    return page.evaluate(async () => {
        const { loadReader, read } = await import('./glsl/reader.js');
        await loadReader();
        const text = document.getElementById('fragment').value;
        const ms = [];
        for (let i = 1; i <= 9; ++i) {
            const start = performance.now();
            void read(text + ' '.repeat(i)).constants; // (the tree is read when first asked for)
            ms.push(performance.now() - start);
        }
        return ms.sort((a, b) => a - b)[4];
    });
}
// The renderer's draws on a canvas of their own, in the page: medians of 15
// of each, in ms, each waited for with a one-pixel read.
async function drawCosts(page) {
    return page.evaluate(async () => {
        const { createRenderer } = await import('./gl/render.js');
        const { differenceStats } = await import('./processes/difference.js');
        const { frameStateAt } = await import('./program/program.js');
        const canvas = document.createElement('canvas');
        canvas.width = 800;
        canvas.height = 600;
        const renderer = createRenderer(canvas);
        const text = async (name) => (await fetch(`../data/${name}`)).text();
        const picture = new Image();
        picture.src = '../data/bg0.png';
        await picture.decode();
        renderer.setPicture(picture);
        const { candidate } = renderer.build(await text('myShaderVert.glsl'), await text('myShaderFrag2.glsl'));
        // Radius 150 and 151 by turns, so that no comparison target holds
        // the frame asked for.
        const stateOf = (i) => frameStateAt(150 + (i % 2), 430, 280);
        const time = (draw) => {
            const ms = [];
            for (let i = 0; i < 16; ++i) {
                const start = performance.now();
                draw(stateOf(i), i);
                renderer.sync();
                ms.push(performance.now() - start);
            }
            ms.shift(); // the first draw compiles for the rasterizer
            return ms.sort((a, b) => a - b)[Math.floor(ms.length / 2)];
        };
        return {
            frame: time((state) => renderer.drawFrame(candidate, state)),
            split: time((state) => renderer.drawCompared(candidate, candidate, { view: 'split', split: 400 }, state)),
            difference: time((state) => renderer.drawCompared(candidate, candidate, { view: 'difference', split: 400 }, state)),
            // The same frames held, the handle moved: the pass that puts them together alone.
            moved: time((state, i) => renderer.drawCompared(candidate, candidate, { view: 'split', split: 400 + i }, stateOf(0))),
            numbers: time(() => differenceStats(renderer.readDifference())),
        };
    });
}
// A 5 x 5 sweep sheet of the repository's pair (maxShift by wavelength, each
// over its knob's own range) at tick 40: from the click of Draw to its last
// cell, and the page's paints meanwhile.
async function sheetCost(page) {
    await page.$eval('#tick', (e) => {
        e.value = '40';
        e.dispatchEvent(new Event('input'));
    });
    await chooseSheet(page, { x: 'fragment:maxShift', y: 'fragment:wavelength', xSteps: 5, ySteps: 5 });
    return page.evaluate(async () => {
        const $ = (id) => document.getElementById(id);
        const paint = () => new Promise((resolve) => requestAnimationFrame(resolve));
        await paint();
        const gaps = [];
        const start = performance.now();
        let last = start;
        $('sweep-draw').click();
        while (!['done', 'refused', 'cancelled'].includes($('sweep').dataset.sweep)) {
            await paint();
            gaps.push(performance.now() - last);
            last = performance.now();
        }
        gaps.sort((a, b) => a - b);
        return { ms: performance.now() - start, phase: $('sweep').dataset.sweep, paint: gaps[gaps.length >> 1], slowest: gaps.at(-1) };
    });
}

// Typing into the fragment source's second line (a comment), in bursts of
// six keys 70 ms apart with a 600 ms pause after each (so that its builds
// run too), for as long as `what` runs ('sheet': a 9 x 9 sweep sheet at
// tick 40; 'clip': an MP4 of one ripple; 'idle': 24 keys): each key from
// its event to the paint that shows it, and the page's paints meanwhile:
// { key, worstKey, paint, slowest } in ms.
async function typingCost(what) {
    const { page } = await open(chromium.browser, `${server.base}/web/index.html`);
    await page.setViewport({ width, height });
    await page.waitForFunction(() => document.getElementById('fragment').dataset.editor === 'ready', { timeout: 120000 });
    if (what === 'sheet') {
        await page.$eval('#tick', (e) => {
            e.value = '40';
            e.dispatchEvent(new Event('input'));
        });
        await chooseSheet(page, { x: 'fragment:maxShift', y: 'fragment:wavelength', xSteps: 9, ySteps: 9 });
        await page.$eval('#sweep-draw', (e) => e.click());
    } else if (what === 'clip') {
        const at = await canvasPoint(page, 430, 280);
        await page.mouse.move(at.x, at.y);
        await page.waitForFunction(() => !document.getElementById('record').disabled);
        await page.click('#record');
    }
    await page.click('#fragment .cm-content');
    await page.keyboard.down('Control');
    await page.keyboard.press('Home');
    await page.keyboard.up('Control');
    await page.keyboard.press('ArrowDown');
    await page.keyboard.press('End');
    await recordPaints(page);
    await page.evaluate(() => {
        window.benchKeys = [];
        const editor = document.getElementById('fragment');
        editor.addEventListener(
            'keydown',
            (e) => requestAnimationFrame(() => window.benchKeys.push(performance.now() - e.timeStamp)),
            true,
        );
    });
    const busy = () =>
        page.evaluate(
            () =>
                ['waiting', 'preparing', 'drawing'].includes(document.getElementById('sweep').dataset.sweep) ||
                !document.getElementById('record-progress').hidden,
        );
    let keys = 0;
    do {
        await page.keyboard.type('abcdefghij'[keys % 10]);
        ++keys;
        await new Promise((resolve) => setTimeout(resolve, keys % 6 === 0 ? 600 : 70));
    } while (keys < 24 || (what !== 'idle' && (await busy()) && keys < 600));
    const gaps = await paintsRecorded(page);
    const typed = await page.evaluate(() => window.benchKeys);
    await page.close();
    return { key: median(typed), worstKey: Math.max(...typed), paint: median(gaps), slowest: Math.max(...gaps) };
}

// The program's column: { first, next } from the Alt-click to the column
// shown, and { pagePixel } the page's own inspection of the second pixel (ms).
async function programColumnCost() {
    const s = await started();
    try {
        const { page } = await open(chromium.browser, `http://127.0.0.1:${s.port}/web/`);
        await page.setViewport({ width, height });
        const centre = await canvasPoint(page, 430, 280);
        await page.mouse.move(centre.x, centre.y);
        await page.$eval('#tick', (e) => {
            e.value = '30';
            e.dispatchEvent(new Event('input'));
        });
        const column = async (x, y) => {
            const start = performance.now();
            await altClick(page, x, y);
            await programColumnFor(page, x, y, 120000);
            return performance.now() - start;
        };
        const first = await column(580, 280);
        const next = await column(520, 300);
        const pagePixel = await page.evaluate(() => JSON.parse(document.documentElement.dataset.inspectorMs).pixel);
        await page.close();
        return { first, next, pagePixel };
    } finally {
        await s.done();
    }
}

// Frames drawn and paints seen over one second in the middle of a ripple
// started now at (430, 280).
async function ripplePace(page) {
    // The last ripple over first, so that the ticks counted are this click's.
    await page.waitForFunction(() => Number(document.documentElement.dataset.rippleTick) === 123, { polling: 'raf', timeout: 60000 });
    const at = await canvasPoint(page, 430, 280);
    await page.mouse.move(at.x, at.y);
    await page.mouse.click(at.x, at.y);
    return page.evaluate(async () => {
        const d = document.documentElement.dataset;
        const paint = () => new Promise((resolve) => requestAnimationFrame(resolve));
        while (Number(d.rippleTick) < 20) {
            await paint();
        }
        const frames = Number(d.frames);
        let paints = 0;
        const start = performance.now();
        while (performance.now() - start < 1000) {
            await paint();
            ++paints;
        }
        const seconds = (performance.now() - start) / 1000;
        return { frames: (Number(d.frames) - frames) / seconds, paints: paints / seconds };
    });
}
// The inspector on the repository's pair at ?still=150,400,300 (a page of
// its own): the first pixel (its build, then its values), a second pixel
// (the build kept), and a row's plot and map, as the page reports them.
async function inspectorCosts() {
    const { page } = await open(chromium.browser, `${server.base}/web/index.html?still=150,400,300`);
    const inspectAt = async (x, y) => {
        const from = Number(await page.evaluate(() => document.documentElement.dataset.inspections || 0));
        await altClick(page, x, y);
        await page.waitForFunction(
            (n) => Number(document.documentElement.dataset.inspections) > n,
            { polling: 'raf', timeout: 60000 },
            from,
        );
        await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
        return page.evaluate(() => JSON.parse(document.documentElement.dataset.inspectorMs));
    };
    const first = await inspectAt(530, 280);
    const second = await inspectAt(500, 300);
    await page.$eval('[data-var="s"]', (e) => e.click());
    await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
    const chosen = await page.evaluate(() => JSON.parse(document.documentElement.dataset.inspectorMs));
    await page.close();
    return { build: first.build, first: first.pixel, pixel: second.pixel, plot: chosen.plot, map: chosen.map };
}

// The same with the comparison shown as view.
async function comparedPace(page, view) {
    // Chosen in the page, so that the window does not scroll to the control.
    const choose = (view) => page.$eval(`#compare-${view}`, (e) => e.click());
    await choose(view);
    await page.waitForFunction((view) => document.documentElement.dataset.compare === view, { polling: 'raf' }, view);
    const pace = await ripplePace(page);
    await choose('off');
    return pace.frames;
}
// A knob dragged for two seconds, one move a paint: values drawn a second
// (stand-in frames and builds alike), then the time from the last move to
// the text's build.
async function dragRate(page, name) {
    return page.evaluate(async (name) => {
        const knob = document.querySelector(`#knobs input[data-name="${name}"]`);
        const d = document.documentElement.dataset;
        const shown = () => Number(d.knobValues) + Number(d.builds);
        const paint = () => new Promise((resolve) => requestAnimationFrame(resolve));
        const first = shown();
        const builds = Number(d.builds);
        const start = performance.now();
        for (let n = 0; performance.now() - start < 2000; ++n) {
            knob.value = String(Number(knob.min) + ((Number(knob.max) - Number(knob.min)) * (n % 20)) / 40);
            knob.dispatchEvent(new Event('input'));
            await paint();
        }
        const end = performance.now();
        const perSecond = (shown() - first) / ((end - start) / 1000);
        // A knob with no stand-in has built its last move already.
        const during = Number(d.builds) - builds;
        while (Number(d.builds) === builds + during && performance.now() - end < 3000) {
            await paint();
        }
        return { perSecond, restMs: performance.now() - end };
    }, name);
}
// Frames drawn a second while the split's handle moves one step a paint,
// for two seconds, the timeline at rest.
async function handleRate(page) {
    return page.evaluate(async () => {
        const handle = document.getElementById('split-handle');
        const d = document.documentElement.dataset;
        const paint = () => new Promise((resolve) => requestAnimationFrame(resolve));
        const frames = Number(d.frames);
        const start = performance.now();
        for (let n = 0; performance.now() - start < 2000; ++n) {
            handle.dispatchEvent(new KeyboardEvent('keydown', { key: n % 20 < 10 ? 'ArrowRight' : 'ArrowLeft', bubbles: true }));
            await paint();
        }
        return (Number(d.frames) - frames) / ((performance.now() - start) / 1000);
    });
}

try {
    for (let run = 0; run < runs; ++run) {
        const { page } = await open(chromium.browser, `${server.base}/web/index.html`);
        await page.setViewport({ width, height });
        // The first frame of a fresh load at this size.
        await page.reload();
        await page.waitForFunction(() => Number(document.documentElement.dataset.frames) > 0, { polling: 'raf', timeout: 120000 });
        rows.firstFrame.push(await page.evaluate(() => performance.now()));
        await page.waitForFunction(() => document.getElementById('knobs').dataset.reader !== 'loading', { timeout: 120000 });
        rows.read.push(await readCost(page));
        const pace = await ripplePace(page);
        rows.ripple.push(pace.frames);
        rows.paints.push(pace.paints);
        rows.split.push(await comparedPace(page, 'split'));
        rows.difference.push(await comparedPace(page, 'difference'));
        rows.draws.push(await drawCosts(page));
        const held = await dragRate(page, 'wavelength');
        rows.values.push(held.perSecond);
        rows.rest.push(held.restMs);
        // Comparing: the split's handle moved a step a paint, and a knob dragged.
        await page.$eval('#compare-split', (e) => e.click());
        await page.waitForFunction(() => document.documentElement.dataset.compare === 'split', { polling: 'raf' });
        rows.handle.push(await handleRate(page));
        rows.comparedValues.push((await dragRate(page, 'wavelength')).perSecond);
        await page.$eval('#compare-off', (e) => e.click());
        rows.sheet.push(await sheetCost(page));
        // A constant that bounds a loop cannot be a uniform: every move is a build.
        await addLoopBoundKnob(page);
        rows.rebuilds.push((await dragRate(page, 'taps')).perSecond);
        await page.close();
        rows.inspector.push(await inspectorCosts());
        rows.column.push(await programColumnCost());
        for (const what of Object.keys(rows.typing)) {
            rows.typing[what].push(await typingCost(what));
        }
    }
    rows.clips = { mp4: await clipCost('mp4'), gif: await clipCost('gif') };
} finally {
    await chromium.close();
    server.close();
}
console.log(`| page at ${width}×${height}, ${runs} runs (median) | value |`);
console.log('|---|---|');
console.log(`| frames drawn a second while a ripple runs | ${median(rows.ripple).toFixed(1)} (paints ${median(rows.paints).toFixed(1)}) |`);
console.log(`| the same, compared with the repository's pair as a split | ${median(rows.split).toFixed(1)} |`);
console.log(`| the same, compared as the difference | ${median(rows.difference).toFixed(1)} |`);
const drawn = (key) => median(rows.draws.map((d) => d[key])).toFixed(1);
console.log(`| a frame of the repository's pair, drawn and waited for | ${drawn('frame')} ms |`);
console.log(`| a comparison's frame: both pairs, then the split / the difference | ${drawn('split')} / ${drawn('difference')} ms |`);
console.log(`| the split moved, both frames held: the pass that puts them together | ${drawn('moved')} ms |`);
console.log(`| the comparison's numbers: the raw difference read back and counted | ${drawn('numbers')} ms |`);
console.log(`| frames drawn a second while the split's handle moves a step a paint | ${median(rows.handle).toFixed(1)} |`);
console.log(`| values shown a second while a knob is dragged | ${median(rows.values).toFixed(1)} |`);
console.log(`| the same, compared as a split | ${median(rows.comparedValues).toFixed(1)} |`);
console.log(`| from the last move to the text's build | ${median(rows.rest).toFixed(0)} ms |`);
console.log(`| rebuilds a second while a knob with no stand-in (a loop bound) is dragged | ${median(rows.rebuilds).toFixed(1)} |`);
console.log(`| from the address to the first frame | ${median(rows.firstFrame).toFixed(0)} ms |`);
console.log(`| the shader reader reading the repository's fragment source | ${median(rows.read).toFixed(0)} ms |`);
const inspected = (key) => median(rows.inspector.map((d) => d[key])).toFixed(0);
console.log(`| the inspector: building its program, then a pixel's 51 values | ${inspected('build')} ms, then ${inspected('first')} ms |`);
console.log(`| the inspector: another pixel (the program kept) | ${inspected('pixel')} ms |`);
console.log(`| the inspector: a value's plot over 124 ticks, its map over the frame | ${inspected('plot')} ms, ${inspected('map')} ms |`);
const sheets = rows.sheet.filter((r) => r.phase === 'done');
const sheetOf = (key) => median(sheets.map((r) => r[key]));
console.log(
    `| a 5×5 sweep sheet of the repository's pair: from Draw to its last cell; the page's paints meanwhile | ${(sheetOf('ms') / 1000).toFixed(2)} s (${sheets.length} of ${rows.sheet.length} done); every ${sheetOf('paint').toFixed(1)} ms, the slowest ${sheetOf('slowest').toFixed(0)} ms |`,
);
const columnOf = (key) => median(rows.column.map((r) => r[key])).toFixed(0);
console.log(
    `| the inspector's column of the program's own values (served by the local server): the first pixel, from the Alt-click (the program's inspector started), then another; the page's own inspection of that pixel meanwhile | ${columnOf('first')} ms, then ${columnOf('next')} ms; ${columnOf('pagePixel')} ms |`,
);
const typingWords = { idle: 'alone', sheet: 'while a 9×9 sweep sheet draws', clip: 'while a clip (MP4) records' };
for (const [what, runsOf] of Object.entries(rows.typing)) {
    const of = (key) => median(runsOf.map((r) => r[key])).toFixed(0);
    console.log(
        `| a key typed in an editor ${typingWords[what]}: to the paint that shows it (median, worst); the page's paints meanwhile (median, slowest) | ${of('key')} ms, ${of('worstKey')} ms; every ${of('paint')} ms, the slowest ${of('slowest')} ms |`,
    );
}
for (const [format, clip] of Object.entries(rows.clips || {})) {
    console.log(
        `| a clip of one ripple as ${format.toUpperCase()} (once): from Record to its link; the page's paints meanwhile | ${clip.seconds.toFixed(1)} s; every ${clip.paint.toFixed(1)} ms, the slowest ${clip.slowest.toFixed(0)} ms |`,
    );
}
console.log(`all: ${JSON.stringify(rows)}`);
