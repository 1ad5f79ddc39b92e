// A person's actions on the page: a point on the picture, editors' texts
// replaced as typing would, a knob turned, each waited for by what the page
// reports.
import { screenH, screenW } from '../web/program/program.js';
import { afterPaint, nextBuild, reported } from './waits.js';

// Where window pixel (x, y) of the program's frame lies on the page.
export async function canvasPoint(page, x, y) {
    const box = await page.$eval('#frame', (c) => {
        const r = c.getBoundingClientRect();
        return { left: r.left, top: r.top, width: r.width, height: r.height };
    });
    return { x: box.left + ((x + 0.5) * box.width) / screenW, y: box.top + ((y + 0.5) * box.height) / screenH };
}

// Clicks window pixel (x, y) with Alt held: the inspector's click.
export async function altClick(page, x, y) {
    const at = await canvasPoint(page, x, y);
    await page.keyboard.down('Alt');
    await page.mouse.click(at.x, at.y);
    await page.keyboard.up('Alt');
}

// Waits until the program's column has answered for window pixel (x, y):
// its values shown, or why there are none.
export async function programColumnFor(page, x, y, timeout) {
    await page.waitForFunction(
        (pixel) => {
            const line = document.getElementById('inspector-program');
            return line.dataset.for === pixel && ['shown', 'unavailable'].includes(line.dataset.state);
        },
        { polling: 'raf', timeout },
        `${x},${y}`,
    );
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

// Opens the sweep sheet's panel and chooses its columns and rows (a knob's
// option value, "fragment:maxShift", or "tick") with their steps, each over
// its own range, as a person's choice does; Draw is left to the caller.
// Waits for the knobs' choices first.
export async function chooseSheet(page, { x, y, xSteps, ySteps }) {
    await page.waitForFunction((v) => [...document.getElementById('sweep-x').options].some((o) => o.value === v), {}, x);
    await page.evaluate(
        (choices) => {
            document.getElementById('sweep').open = true;
            for (const [id, value] of choices) {
                const e = document.getElementById(id);
                e.value = String(value);
                e.dispatchEvent(new Event('change'));
            }
        },
        [
            ['sweep-x', x],
            ['sweep-y', y],
            ['sweep-x-steps', xSteps],
            ['sweep-y-steps', ySteps],
        ],
    );
}

// The page paused at tick k of a ripple at window pixel `at`: the pointer
// moved there, then the timeline scrubbed to k (which takes the pointer).
export async function pausedAt(page, k, at = { x: 400, y: 300 }) {
    const point = await canvasPoint(page, at.x, at.y);
    await page.mouse.move(point.x, point.y);
    await page.$eval(
        '#tick',
        (e, k) => {
            e.value = String(k);
            e.dispatchEvent(new Event('input'));
        },
        k,
    );
    await afterPaint(page);
}
