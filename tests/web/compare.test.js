// Comparing with the repository's pair, and opening a pair from files: the
// split shows each pair's own pixels on its side of the handle, the
// difference view and its numbers are those of the two frames, both pairs
// are drawn at the same tick and pointer while a ripple plays, and files
// opened go to their stages (undone like any edit) or are refused by name.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtemp, readFile, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { PNG } from 'pngjs';
import {
    afterPaint,
    browserSuite,
    canvasPoint,
    fromDataUrl,
    grab,
    nextBuild,
    open,
    pauseAfterTicks,
    repo,
    reported,
    rms,
    turnKnob,
    waitFor,
} from '../../testkit/browser.js';
import { shownDifference } from '../../web/processes/difference.js';

const chromium = browserSuite();
const still = '?still=150,400,300';

// Waits for the comparison's numbers worked out after `from` (a reported()
// value), in the view given.
async function compared(p, from, view) {
    await waitFor(
        p,
        (view, n) => document.documentElement.dataset.compare === view && Number(document.documentElement.dataset.comparisons) > n,
        { polling: 'raf', timeout: 60000 },
        view,
        from.comparisons,
    );
    await afterPaint(p);
}

// Chooses a view of the comparison and waits for it and its numbers (the
// same two frames in another view keep their numbers).
async function compareAs(p, view) {
    await p.click(`#compare label:has(input[value="${view}"])`);
    await compared(p, { comparisons: 0 }, view);
}

// Drags the split's handle with the mouse to the left edge of window column
// x; resolves to the column the handle then says it is at.
async function dragHandle(p, x) {
    const handle = await p.$eval('#split-handle', (e) => {
        const r = e.getBoundingClientRect();
        return { x: r.left + r.width / 2, y: r.top + r.height / 3 };
    });
    const to = await canvasPoint(p, x, 100);
    await p.mouse.move(handle.x, handle.y);
    await p.mouse.down();
    await p.mouse.move(to.x - 0.5, to.y, { steps: 5 });
    await p.mouse.up();
    return p.$eval('#split-handle', (e) => Number(e.getAttribute('aria-valuenow')));
}

async function stillFrame(query) {
    const { page: p } = await open(chromium.browser, chromium.url(query));
    const frame = await grab(p);
    await p.close();
    return frame;
}

const numbers = (p) =>
    p.$eval('#compare-stats', (e) => ({ text: e.textContent, rms: Number(e.dataset.rms), changed: Number(e.dataset.changed) }));

// The two frames' RMS difference over red, green and blue, and the share of
// pixels where any of them differs, worked out here.
function difference(a, b) {
    let sum = 0;
    let changed = 0;
    for (let k = 0; k < a.data.length; k += 4) {
        let any = false;
        for (let c = 0; c < 3; ++c) {
            const d = a.data[k + c] - b.data[k + c];
            sum += d * d;
            any ||= d !== 0;
        }
        changed += any ? 1 : 0;
    }
    const pixels = a.data.length / 4;
    return { rms: Math.sqrt(sum / (3 * pixels)), changed: changed / pixels };
}

// Columns [from, to) of two frames that differ anywhere.
function columnsDiffer(a, b, from, to) {
    for (let y = 0; y < a.height; ++y) {
        for (let k = (y * a.width + from) * 4; k < (y * a.width + to) * 4; ++k) {
            if (a.data[k] !== b.data[k]) {
                return `(${(k / 4) % a.width}, ${y})`;
            }
        }
    }
    return '';
}

test("the repository's pair against itself: the split is the frame, the difference black, RMS 0", async () => {
    const { page: p, errors } = await open(chromium.browser, chromium.url(still));
    const frame = await grab(p);
    await compareAs(p, 'split');
    assert.equal(rms(await grab(p), frame), 0, 'both halves are the frame');
    assert.deepEqual(await numbers(p), { text: 'RMS difference 0 · no pixel changed', rms: 0, changed: 0 });
    assert.equal(await p.$eval('#split-handle', (e) => e.hidden), false);
    await compareAs(p, 'difference');
    const shown = await grab(p);
    assert.ok(
        shown.data.every((v, k) => v === (k % 4 === 3 ? 255 : 0)),
        'the difference view is black',
    );
    assert.equal((await numbers(p)).rms, 0);
    assert.equal(await p.$eval('#split-handle', (e) => e.hidden), true, 'no handle over the difference');
    await p.click('#compare label:has(input[value="off"])');
    await afterPaint(p);
    assert.equal(rms(await grab(p), frame), 0, 'off: the frame again');
    assert.deepEqual(errors, []);
    await p.close();
});

test('an edited pair: each side of the split is its own pair, the difference and its numbers are those of the two frames', async () => {
    const { page: p } = await open(chromium.browser, chromium.url(still));
    const repository = await grab(p);
    await turnKnob(p, 'maxShift', 1.4);
    const edited = await grab(p);
    const want = difference(edited, repository);
    assert.ok(want.changed > 0.01, 'maxShift 1.4 changes the frame');

    await compareAs(p, 'split');
    const split = await grab(p);
    assert.equal(columnsDiffer(split, repository, 0, 400), '', "left of the handle: the repository's frame");
    assert.equal(columnsDiffer(split, edited, 400, 800), '', "right of it: the edited pair's");
    const got = await numbers(p);
    assert.ok(Math.abs(got.rms - want.rms) < 1e-9, `RMS ${got.rms}, worked out here ${want.rms}`);
    assert.equal(got.changed, want.changed);
    assert.match(got.text, new RegExp(`^RMS difference ${want.rms.toFixed(3)} · ${(want.changed * 100).toFixed(1)} % of pixels changed$`));

    // The handle, by the keys and by the pointer.
    await p.focus('#split-handle');
    for (const [key, at] of [
        ['Home', 0],
        ['ArrowRight', 10],
        ['End', 800],
        ['PageDown', 700],
    ]) {
        await p.keyboard.press(key);
        assert.equal(await p.$eval('#split-handle', (e) => Number(e.getAttribute('aria-valuenow'))), at, key);
    }
    await afterPaint(p);
    let frame = await grab(p);
    assert.equal(columnsDiffer(frame, repository, 0, 700) + columnsDiffer(frame, edited, 700, 800), '', 'the split at 700');
    assert.equal(await dragHandle(p, 200), 200, 'dragged to column 200');
    await afterPaint(p);
    frame = await grab(p);
    assert.equal(columnsDiffer(frame, repository, 0, 200) + columnsDiffer(frame, edited, 200, 800), '', 'the split at 200');

    // The difference view: each channel as compare.js brightens it (the
    // last step of rounding is the driver's: one either way).
    await compareAs(p, 'difference');
    const shown = await grab(p);
    let off = 0;
    for (let k = 0; k < shown.data.length; k += 4) {
        for (let c = 0; c < 3; ++c) {
            const d = Math.abs(edited.data[k + c] - repository.data[k + c]);
            const e = Math.abs(shown.data[k + c] - shownDifference(d));
            off += e > 1 || (d === 0) !== (shown.data[k + c] === 0) ? 1 : 0;
        }
    }
    assert.equal(off, 0, 'channels shown otherwise');
    await p.close();
});

test('while comparing, the handle drags without a ripple, a ripple plays and the timeline scrubs with both pairs at the same tick and pointer, and a knob turns', async () => {
    const { page: p } = await open(chromium.browser, chromium.url());
    await compareAs(p, 'split');
    assert.equal(await dragHandle(p, 300), 300);
    assert.equal((await reported(p)).rippleTick, 123, 'dragging the handle over the frame starts no ripple');

    const at = await canvasPoint(p, 430, 280);
    await p.mouse.move(at.x, at.y);
    const from = await reported(p);
    await p.mouse.click(at.x, at.y);
    await pauseAfterTicks(p, from, 20);
    const played = await reported(p);
    assert.ok(played.comparisons > from.comparisons, 'the numbers follow the ripple');
    const radius = Number((await p.$eval('#readout', (e) => e.value)).match(/radius (\d+)/)[1]);
    assert.ok(radius > 0);
    assert.equal(rms(await grab(p), await stillFrame(`?still=${radius},430,280`)), 0, `both sides are the frame at radius ${radius}`);

    await p.$eval('#tick', (e) => {
        e.value = '30';
        e.dispatchEvent(new Event('input'));
    });
    await afterPaint(p);
    const tick30 = await stillFrame('?still=150,430,280');
    assert.equal(rms(await grab(p), tick30), 0, 'scrubbed to tick 30: both sides at radius 150');

    // A knob dragged while comparing: each value its stand-in draws is on
    // the edited side at once (read in the page at the paint that drew it,
    // before the hand rests and the text is built). After two paints over
    // the budget (a busy machine) the page hands the drag to its builds:
    // each value is then read at the paint after its build.
    const drag = await p.evaluate(async () => {
        const knob = document.querySelector('#knobs input[data-name="maxShift"]');
        const d = document.documentElement.dataset;
        const paint = () => new Promise((resolve) => requestAnimationFrame(resolve));
        const frames = [];
        for (const value of ['4.2', '7']) {
            const shown = Number(d.knobValues);
            const builds = Number(d.builds);
            knob.value = value;
            knob.dispatchEvent(new Event('input'));
            while (Number(d.knobValues) === shown && !(d.drag === 'rebuilding' && Number(d.builds) > builds)) {
                await paint();
            }
            if (Number(d.knobValues) === shown) {
                await paint();
            }
            frames.push(document.getElementById('frame').toDataURL('image/png'));
        }
        return frames;
    });
    const [value1, value2] = drag.map(fromDataUrl);
    assert.equal(columnsDiffer(value1, tick30, 0, 300) + columnsDiffer(value2, tick30, 0, 300), '', "the repository's side stays");
    assert.notEqual(columnsDiffer(value1, value2, 300, 800), '', 'the edited side shows each value');

    // A knob turned while comparing: the edited side changes, the repository's stays.
    await turnKnob(p, 'maxShift', 5.6);
    const turned = await grab(p);
    assert.equal(columnsDiffer(turned, tick30, 0, 300), '', "the repository's side stays");
    assert.notEqual(columnsDiffer(turned, tick30, 300, 800), '', 'the edited side follows the knob');

    // Another picture while comparing: both sides are drawn from it.
    const scratch = await mkdtemp(path.join(tmpdir(), 'shaderdemo-compare-'));
    try {
        const grey = new PNG({ width: 80, height: 60 });
        grey.data.fill(128);
        await writeFile(path.join(scratch, 'grey.png'), PNG.sync.write(grey));
        await (await p.$('#picture')).uploadFile(path.join(scratch, 'grey.png'));
        await p.waitForFunction(() => document.getElementById('picture-status').textContent === 'picture: grey.png', { polling: 'raf' });
        await afterPaint(p);
    } finally {
        await rm(scratch, { recursive: true, force: true });
    }
    const split = await grab(p);
    await p.click('#compare label:has(#compare-off)');
    await afterPaint(p);
    const alone = await grab(p);
    assert.notEqual(columnsDiffer(split, turned, 0, 300), '', "the repository's side has the new picture");
    assert.equal(columnsDiffer(split, alone, 300, 800), '', "the edited side is the edited pair's frame of it");
    await p.close();
});

test("Open: the repository's own files give its pair, undone like an edit; a PNG named .glsl is refused by name", async () => {
    const scratch = await mkdtemp(path.join(tmpdir(), 'shaderdemo-open-'));
    try {
        const { page: p } = await open(chromium.browser, chromium.url(still));
        await turnKnob(p, 'maxShift', 1.4);
        const edited = { vertex: await p.$eval('#vertex', (e) => e.value), fragment: await p.$eval('#fragment', (e) => e.value) };
        await compareAs(p, 'difference');
        assert.ok((await numbers(p)).rms > 0);

        // A PNG renamed: refused by its name, the editors unchanged.
        const fake = path.join(scratch, 'myShaderFrag2.glsl');
        await writeFile(fake, await readFile(path.join(repo, 'data/bg0.png')));
        await (await p.$('#open')).uploadFile(fake);
        await p.waitForFunction(() => document.getElementById('open-status').classList.contains('error'), { polling: 'raf' });
        assert.match(await p.$eval('#open-status', (e) => e.textContent), /^myShaderFrag2\.glsl is not a text file/);
        assert.equal(await p.$eval('#fragment', (e) => e.value), edited.fragment);

        // The repository's two files: its pair, RMS 0 against it.
        const from = await reported(p);
        await (await p.$('#open')).uploadFile(path.join(repo, 'data/myShaderVert.glsl'), path.join(repo, 'data/myShaderFrag2.glsl'));
        await nextBuild(p, from);
        await compared(p, from, 'difference');
        for (const [id, file] of [
            ['vertex', 'myShaderVert.glsl'],
            ['fragment', 'myShaderFrag2.glsl'],
        ]) {
            assert.equal(await p.$eval(`#${id}`, (e) => e.value), await readFile(path.join(repo, 'data', file), 'utf8'), id);
        }
        assert.equal((await numbers(p)).rms, 0, "the repository's pair");
        assert.match(
            await p.$eval('#open-status', (e) => e.textContent),
            /^opened myShaderVert\.glsl as the vertex source and myShaderFrag2\.glsl as the fragment source$/,
        );
        assert.match(await p.$eval('#edited', (e) => e.textContent), /^Opened from files: /);

        // Undone in the fragment editor: the edited text again, and built.
        const before = await reported(p);
        await p.focus('#fragment');
        await p.keyboard.down('Control');
        await p.keyboard.press('z');
        await p.keyboard.up('Control');
        await nextBuild(p, before);
        assert.equal(await p.$eval('#fragment', (e) => e.value), edited.fragment);
        await p.close();
    } finally {
        await rm(scratch, { recursive: true, force: true });
    }
});

test('a file dropped on either editor goes to the stage its text writes', async () => {
    const { page: p } = await open(chromium.browser, chromium.url(still));
    const from = await reported(p);
    const vertex = await p.$eval('#vertex', (e) => e.value);
    const dropped = vertex.replace('void main()', '// dropped\nvoid main()');
    // A vertex source named for no stage, dropped on the fragment editor.
    await p.$eval(
        '#fragment .cm-content',
        (e, text) => {
            const files = new DataTransfer();
            files.items.add(new File([text], 'water.glsl', { type: 'text/plain' }));
            for (const type of ['dragenter', 'dragover', 'drop']) {
                e.dispatchEvent(new DragEvent(type, { dataTransfer: files, bubbles: true, cancelable: true }));
            }
        },
        dropped,
    );
    await nextBuild(p, from);
    assert.equal(await p.$eval('#vertex', (e) => e.value), dropped);
    assert.doesNotMatch(await p.$eval('#fragment', (e) => e.value), /dropped/, 'nothing pasted where it fell');
    assert.match(await p.$eval('#open-status', (e) => e.textContent), /^opened water\.glsl as the vertex source$/);
    await p.close();
});
