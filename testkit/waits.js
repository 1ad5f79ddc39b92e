// Waits on what the page reports (data-tick, data-frames, data-builds on
// <html>) instead of the clock, each bounded by a guard against a hang;
// a wait that ends on its guard says what the page said then.

// How long a load or a wait may take before it counts as a hang: a guard,
// never the promise a test checks. On a busy machine (two cores, several
// browsers and suites at once) a page's load alone has taken over 30 s,
// puppeteer's own default.
export const guard = { load: 120000, wait: 60000 };

// What the page says, for a failure's message: its status, its log, the
// comparison's words, what <html> reports and the kit's count of context
// losses and restores.
export function pageSays(page) {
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
