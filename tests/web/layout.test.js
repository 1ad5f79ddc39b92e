// What a person sees, at the window sizes people have, with the comparison
// shown as a split and a sweep sheet drawn: no two controls on top of each
// other (a sheet's cells lie over its canvas), nothing wider than the
// window, each knob's four parts on one row and its slider no wider than
// 480 px, the frame 1:1 (800 x 600 CSS pixels) wherever its column and the
// window allow it and scaled down evenly otherwise, the split's handle on
// its column of the frame, no text under 12 px, 80 columns of code without
// sideways scrolling where the sources have the room; and from 1000 px wide
// the frame wholly in view beside the code while an editor or a knob is used.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { browserSuite, chooseSheet, newPage, waitForState } from '../../testkit/browser.js';

const chromium = browserSuite();

// What the page shows at this size, read in the page.
function measure() {
    const visible = (e) => {
        const style = getComputedStyle(e);
        const r = e.getBoundingClientRect();
        // What a closed <details> holds besides its summary is not shown.
        const closed = e.closest('details:not([open])');
        const folded = closed && e !== closed.querySelector('summary');
        return (
            style.visibility !== 'hidden' && style.display !== 'none' && r.width > 0 && r.height > 0 && !e.closest('[hidden]') && !folded
        );
    };
    const box = (e) => {
        const r = e.getBoundingClientRect();
        return {
            id: e.id || e.dataset.name || (e.dataset.cell && `cell ${e.dataset.cell}`) || e.textContent.trim().slice(0, 20) || e.tagName,
            over: e.classList.contains('sweep-cell') ? 'sweep-sheet' : null, // a sheet's cells lie over it
            left: r.left,
            right: r.right,
            top: r.top + scrollY,
            bottom: r.bottom + scrollY,
        };
    };
    const controls = [...document.querySelectorAll('button, input, textarea, select, canvas, output, .file, summary')]
        .filter((e) => visible(e) && !e.classList.contains('visually-hidden'))
        .map(box);
    const overlaps = [];
    for (let i = 0; i < controls.length; ++i) {
        for (let j = i + 1; j < controls.length; ++j) {
            const [a, b] = [controls[i], controls[j]];
            const w = Math.min(a.right, b.right) - Math.max(a.left, b.left);
            const h = Math.min(a.bottom, b.bottom) - Math.max(a.top, b.top);
            if (w > 0.5 && h > 0.5 && a.over !== b.id && b.over !== a.id) {
                overlaps.push(`${a.id} / ${b.id}`);
            }
        }
    }
    // A row's parts share a row when their middles are level.
    const knobs = [...document.querySelectorAll('#knobs .knob-row')].map((row) => {
        const parts = [...row.children].map((e) => e.getBoundingClientRect());
        const middles = parts.map((r) => r.top + r.height / 2);
        return {
            name: row.querySelector('input').dataset.name,
            parts: parts.length,
            spread: Math.max(...middles) - Math.min(...middles),
            lefts: parts.map((r) => Math.round(r.left)),
            slider: row.querySelector('input').getBoundingClientRect().width,
        };
    });
    const small = [];
    for (const e of document.querySelectorAll('body *')) {
        const own = [...e.childNodes].some((n) => n.nodeType === Node.TEXT_NODE && n.textContent.trim());
        const size = parseFloat(getComputedStyle(e).fontSize);
        if (own && visible(e) && size < 12) {
            small.push(`${e.tagName}#${e.id}: ${size}px`);
        }
    }
    const frame = document.getElementById('frame').getBoundingClientRect();
    const handle = document.getElementById('split-handle').getBoundingClientRect();
    const area = document.getElementById('fragment');
    area.value = '//' + 'x'.repeat(78) + '\nvoid main() {}\n';
    const scroller = area.querySelector('.cm-scroller');
    const editor = area.getBoundingClientRect();
    return {
        overlaps,
        knobs,
        small,
        frame: { width: frame.width, height: frame.height },
        handle: { middle: (handle.left + handle.right) / 2 - frame.left, top: handle.top - frame.top, height: handle.height },
        wider: document.documentElement.scrollWidth - innerWidth,
        sideways: scroller.scrollWidth - scroller.clientWidth,
        editorBeside: editor.left >= frame.right,
        sheet: {
            width: document.getElementById('sweep-sheet').getBoundingClientRect().width,
            sideways: document.getElementById('sweep-box').scrollWidth - document.getElementById('sweep-box').clientWidth,
        },
    };
}

for (const [width, height, touch] of [
    [390, 844, true],
    [1024, 768, false],
    [1280, 800, false],
    [1366, 768, false],
    [1440, 900, false],
    [1920, 1080, false],
]) {
    test(`at ${width}×${height}${touch ? ' (touch)' : ''} controls are apart, knobs in rows, the frame ${width >= 832 ? '1:1' : 'fitted'}, text readable`, async () => {
        const p = await newPage(chromium.browser);
        await p.emulate({
            viewport: { width, height, isMobile: touch, hasTouch: touch, deviceScaleFactor: touch ? 3 : 1 },
            userAgent: touch ? 'phone' : 'desktop',
        });
        await p.goto(chromium.url('?still=150,430,280'));
        await waitForState(p);
        await p.click('#compare label:has(input[value="split"])');
        await p.waitForFunction(() => Number(document.documentElement.dataset.comparisons) > 0, { polling: 'raf', timeout: 60000 });
        // A sweep sheet of 9 x 2 cells drawn, its panel open.
        await chooseSheet(p, { x: 'fragment:maxShift', y: 'fragment:wavelength', xSteps: 9, ySteps: 2 });
        await p.$eval('#sweep-draw', (e) => e.click());
        await p.waitForFunction(() => ['done', 'refused'].includes(document.getElementById('sweep').dataset.sweep), {
            polling: 'raf',
            timeout: 60000,
        });
        assert.equal(await p.$eval('#sweep', (e) => e.dataset.sweep), 'done', await p.$eval('#sweep-status', (e) => e.textContent));
        if (width >= 1000) {
            // In view while the caret is at line 100 of the fragment source,
            // while the last knob has the focus, and a cell of the sheet.
            for (const where of ['caret', 'knob', 'cell']) {
                const frame = await p.evaluate((where) => {
                    if (where === 'caret') {
                        const e = document.getElementById('fragment');
                        const at = e.value.split('\n').slice(0, 99).join('\n').length + 1;
                        e.setSelectionRange(at, at);
                        e.focus();
                    } else if (where === 'knob') {
                        [...document.querySelectorAll('#knobs input')].pop().focus();
                    } else {
                        [...document.querySelectorAll('.sweep-cell')].pop().focus();
                    }
                    return new Promise((resolve) =>
                        requestAnimationFrame(() => {
                            const r = document.getElementById('frame').getBoundingClientRect();
                            resolve({ top: r.top, bottom: r.bottom, left: r.left, right: r.right });
                        }),
                    );
                }, where);
                assert.ok(
                    frame.top >= 0 && frame.bottom <= height && frame.left >= 0 && frame.right <= width,
                    `${where}: ${JSON.stringify(frame)}`,
                );
            }
        }
        await p.evaluate(() => new Promise((resolve) => (scrollTo(0, 0), requestAnimationFrame(resolve))));
        const seen = await p.evaluate(measure);
        assert.deepEqual(seen.overlaps, [], 'controls on top of each other');
        assert.ok(seen.sheet.width > 0 && seen.sheet.sideways <= 0, `a 9-column sheet fits its column: ${JSON.stringify(seen.sheet)}`);
        assert.ok(seen.wider <= 0, `the page is ${seen.wider} px wider than the window`);
        assert.ok(seen.knobs.length >= 16, `${seen.knobs.length} knobs`);
        for (const knob of seen.knobs) {
            assert.equal(knob.parts, 4, knob.name);
            assert.ok(knob.spread <= 2, `${knob.name}: its parts are ${knob.spread} px apart vertically`);
            assert.deepEqual(knob.lefts, seen.knobs[0].lefts, `${knob.name}: aligned with the others`);
        }
        // 1:1 where its column (beside sources of at least 400 px from 1000 px
        // wide) and the window's height give it room; evenly smaller otherwise.
        const room = Math.min(800, width < 1000 ? width - 32 : width - 48 - 400, ((height - 48) * 4) / 3);
        assert.ok(Math.abs(seen.frame.width - Math.floor(room)) <= 1, `the frame ${JSON.stringify(seen.frame)}, room ${room}`);
        assert.ok(Math.abs(seen.frame.width * 3 - seen.frame.height * 4) < 2, JSON.stringify(seen.frame));
        assert.ok(Math.max(...seen.knobs.map((k) => k.slider)) <= 480, 'a slider no wider than 480 px');
        assert.ok(Math.abs(seen.handle.middle - seen.frame.width / 2) < 1, `the handle ${JSON.stringify(seen.handle)}`);
        assert.deepEqual([seen.handle.top, seen.handle.height], [0, seen.frame.height], 'the handle spans the frame');
        assert.deepEqual(seen.small, [], 'text under 12 px');
        if (width < 1000 ? width >= 832 : width >= 1520) {
            assert.ok(seen.sideways <= 0, `an 80-column line scrolls by ${seen.sideways} px`);
        }
        if (width >= 1000) {
            assert.ok(seen.editorBeside, 'the sources beside the frame');
        }
        await p.close();
    });
}

test('the editors grow with the window: at 1080 px high at least 30 lines each, as wide as their column', async () => {
    const { open: openPage } = await import('../../testkit/browser.js');
    const { page: p } = await openPage(chromium.browser, chromium.url());
    await p.setViewport({ width: 1920, height: 1080 });
    await p.waitForFunction(() => document.getElementById('fragment').dataset.editor === 'ready');
    const sizes = await p.evaluate(() =>
        ['vertex', 'fragment'].map((id) => {
            const editor = document.getElementById(id);
            const line = editor.querySelector('.cm-line').getBoundingClientRect().height;
            const column = editor.parentElement.getBoundingClientRect().width;
            return { lines: editor.getBoundingClientRect().height / line, width: editor.getBoundingClientRect().width, column };
        }),
    );
    for (const { lines, width, column } of sizes) {
        assert.ok(lines >= 30, `${lines.toFixed(1)} lines`);
        assert.ok(width >= column - 2, `${width} px wide in a column of ${column}`);
    }
    await p.close();
});
