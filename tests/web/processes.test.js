// The page's three processes and its state without a browser, on a fake
// renderer: a build judged (built, measuring, adopted or refused, three
// verdicts), a knob's drag (stand-in building, live, resting, rebuilding at
// every turn where no stand-in can exist), the comparison with the
// repository's pair (its reference built once, the frame budget shared by
// both pairs), and the page state that runs them: a build arriving while
// another is judged, a lost context mid-drag, one GPU job a paint.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { cancelBuild, startBuild, stepBuild, verdicts } from '../../web/processes/build.js';
import { frameBudgetMs } from '../../web/processes/cost.js';
import { idleDrag, restDrag, restMs, standInOf, stepDrag, turnDrag } from '../../web/processes/drag.js';
import { createPage } from '../../web/page/state.js';
import { paint as paintPage } from '../../web/page/loop.js';
import { answer } from '../../web/processes/answer.js';
import { contextLostWords, restoredNote, restoredUnbuiltWords, tell } from '../../web/ui/view.js';
import { loadReader } from '../../web/glsl/reader.js';

await loadReader();

// A renderer that builds "programs" from text: a source holding BROKEN does
// not compile; one holding LOOP_BOUND has no stand-in (its knob's constant
// bounds a loop); SLOW costs 1 ms a pixel, STALL once (its first verdict)
// and then 1e-5, COSTn n ms a frame; anything else 1e-5 ms a pixel. Records
// every call.
function fakeRenderer() {
    const calls = [];
    const live = new Set();
    let next = 0;
    const perPixel = (c) => {
        if (/SLOW/.test(c.text) || (/STALL/.test(c.text) && c.verdicts === 1)) {
            return 1;
        }
        const cost = /COST(\d+)/.exec(c.text);
        if (cost) {
            return Number(cost[1]) / (800 * 600);
        }
        return 1e-5;
    };
    let last = null; // the last patch timed: { candidate, pixels }
    return {
        calls,
        live,
        build(vertex, fragment, knobName = null) {
            calls.push('build');
            const text = `${vertex}\n${fragment}`;
            const adapted = { vertex, fragment };
            if (/BROKEN/.test(text) || (knobName && /LOOP_BOUND/.test(text))) {
                const broken = { stage: 'fragment', from: 0, to: 0, line: 2, message: 'broken', refusedBy: 'compiler' };
                return { ok: false, diagnostics: [broken], adapted };
            }
            const candidate = { id: ++next, text };
            live.add(candidate);
            return { ok: true, diagnostics: [], adapted, candidate };
        },
        discard(candidate) {
            calls.push('discard');
            assert.ok(live.delete(candidate), `candidate ${candidate.id} discarded twice or unknown`);
        },
        // A verdict starts with one-pixel patches after anything else.
        lost: false,
        timePatch(candidate, w, h) {
            if (/LOSES/.test(candidate.text)) {
                this.lost = true; // the browser gives up on this draw
            }
            if (w * h === 1 && !(last && last.candidate === candidate && last.pixels === 1)) {
                candidate.verdicts = (candidate.verdicts || 0) + 1;
                calls.push('verdict');
            }
            last = { candidate, pixels: w * h };
            return 0.01 + w * h * perPixel(candidate);
        },
        drawFrame(pass, state) {
            calls.push({ frame: pass ? pass.id : null, knob: pass && pass.knob ? pass.knob.value : undefined, state });
            last = null;
        },
        drawCompared(reference, edited, compare, state) {
            calls.push({ compared: [reference.id, edited ? edited.id : null], view: compare.view, split: compare.split });
            last = null;
            // Whether either frame is new: another pass, stand-in value or state.
            const holds = JSON.stringify([reference.id, edited && edited.id, edited && edited.knob && edited.knob.value, state]);
            const changed = holds !== this.compared;
            this.compared = holds;
            return changed;
        },
        readDifference() {
            calls.push('difference');
            const bytes = new Uint8Array(800 * 600 * 4);
            bytes[0] = 3; // one pixel's red differs by 3
            return bytes;
        },
        setPicture() {},
        pairPixels: () => new Uint8Array(800 * 600 * 4),
        cached: (key, make) => make(),
        texture: () => ({}),
        get maxTextureSize() {
            return 8192;
        },
    };
}

const texts = (fragment = 'const float maxShift = 2.8;\nvoid main() { gl_FragColor = vec4(maxShift); }') => ({
    vertex: 'const float swellEnd = 40.0;\nvoid main() { gl_Position = vec4(swellEnd); }',
    fragment,
});

// --- the build ------------------------------------------------------------------

test('a build: a fast pair is adopted at once, a broken one fails with its diagnostics', () => {
    const r = fakeRenderer();
    const fast = startBuild(r, texts(), 'note: ');
    assert.equal(fast.phase, 'adopted');
    assert.ok(fast.cost.ms < frameBudgetMs, `${fast.cost.ms}`);
    assert.equal(fast.note, 'note: ');
    assert.ok(r.live.has(fast.candidate));
    const broken = startBuild(r, texts('BROKEN'));
    assert.equal(broken.phase, 'failed');
    assert.deepEqual(
        broken.diagnostics.map((d) => [d.stage, d.line]),
        [['fragment', 2]],
    );
    assert.equal(broken.candidate, null);
    assert.equal(stepBuild(broken, r), broken, 'nothing more happens to a finished build');
});

test(`a build: a slow pair is refused after ${verdicts} verdicts two paints apart; a stall is forgiven`, () => {
    const r = fakeRenderer();
    let job = startBuild(r, texts('SLOW'));
    const seen = [job.phase];
    let paints = 0;
    while (job.phase === 'measuring') {
        const before = r.calls.filter((c) => c === 'verdict').length;
        job = stepBuild(job, r);
        ++paints;
        const verdictsNow = r.calls.filter((c) => c === 'verdict').length - before;
        assert.ok(verdictsNow <= 1, 'at most one verdict a paint');
        seen.push(`${job.phase}:${job.attempts}:${job.wait}`);
    }
    assert.equal(job.phase, 'refused');
    assert.equal(job.attempts, verdicts);
    assert.equal(paints, 2 * (verdicts - 1), seen.join(' '));
    assert.ok(job.cost.slow && job.cost.ms > frameBudgetMs);
    assert.equal(r.live.size, 0, 'the refused candidate is discarded');

    job = startBuild(r, texts('STALL'));
    assert.equal(job.phase, 'measuring', 'slow once');
    job = stepBuild(stepBuild(job, r), r);
    assert.equal(job.phase, 'adopted', 'and fast the next time');
    assert.equal(job.attempts, 2);
});

test('a build given up while measuring discards its candidate', () => {
    const r = fakeRenderer();
    const job = startBuild(r, texts('SLOW'));
    assert.equal(job.phase, 'measuring');
    assert.equal(cancelBuild(job, r), null);
    assert.equal(r.live.size, 0);
    assert.equal(cancelBuild(null, r), null);
});

// --- the drag -------------------------------------------------------------------

const turnOf = (value, name = 'maxShift', stage = 'fragment') => ({ stage, name, value });

test('a drag: the stand-in is built at the next paint, each new value drawn once, and the hand resting builds the text', () => {
    const r = fakeRenderer();
    let t = 1000;
    const now = () => t;
    let out = turnDrag(idleDrag(), turnOf(3), t, r);
    assert.equal(out.record.phase, 'building');
    assert.equal(out.build, false);
    out = stepDrag(out.record, r, texts(), now);
    assert.equal(out.record.phase, 'live');
    assert.deepEqual([out.frame, out.value, out.build], [true, true, false]);
    const standIn = standInOf(out.record);
    assert.deepEqual(standIn.knobs, { sd_knob: 3 }, 'the stand-in draws the value turned to');
    assert.match(standIn.pair.text, /uniform float sd_knob; +float maxShift = sd_knob;/, 'built from the stand-in source');

    t += 16;
    out = stepDrag(out.record, r, texts(), now);
    assert.deepEqual([out.frame, out.value], [false, false], 'the same value is not drawn again');
    out = turnDrag(out.record, turnOf(4), t, r);
    out = stepDrag(out.record, r, texts(), now);
    assert.deepEqual([out.frame, out.value, standInOf(out.record).knobs.sd_knob], [true, true, 4]);
    assert.equal(standInOf(out.record).pair, standIn.pair, 'the same stand-in, handed the new value');

    t += restMs;
    out = stepDrag(out.record, r, texts(), now);
    assert.equal(out.record.phase, 'idle');
    assert.deepEqual([out.frame, out.build], [true, true], 'the pair drawn again, the text built');
    assert.equal(r.live.size, 0, 'the stand-in is discarded');
});

test('a drag: letting go builds the text; another knob taking over ends the first stand-in', () => {
    const r = fakeRenderer();
    const now = () => 0;
    let out = stepDrag(turnDrag(idleDrag(), turnOf(3), 0, r).record, r, texts(), now);
    const first = standInOf(out.record);
    out = turnDrag(out.record, turnOf(50, 'swellEnd', 'vertex'), 0, r);
    assert.equal(out.record.phase, 'building');
    assert.equal(out.record.name, 'swellEnd');
    assert.equal(out.frame, true, "the pair is drawn in the old stand-in's place");
    assert.ok(!r.live.has(first));
    out = stepDrag(out.record, r, texts(), now);
    assert.match(standInOf(out.record).pair.text, /uniform float sd_knob; +float swellEnd = sd_knob;/);
    out = restDrag(out.record, r);
    assert.deepEqual([out.record.phase, out.frame, out.build], ['idle', true, true]);
    assert.equal(r.live.size, 0);
    assert.deepEqual(restDrag(idleDrag(), r), answer(idleDrag()));
});

test('a drag without a stand-in rebuilds at every turn, and ends when the hand has rested', () => {
    const r = fakeRenderer();
    let t = 0;
    const loopBound = texts('const float maxShift = 2.0; // LOOP_BOUND\nvoid main() { }');
    let out = stepDrag(turnDrag(idleDrag(), turnOf(3), t, r).record, r, loopBound, () => t);
    assert.equal(out.record.phase, 'rebuilding');
    assert.equal(out.build, true, 'this turn as a build');
    out = turnDrag(out.record, turnOf(4), (t += 16), r);
    assert.equal(out.build, true, 'and the next one');
    assert.equal(stepDrag(out.record, r, loopBound, () => t).record.phase, 'rebuilding');
    t += restMs;
    assert.equal(stepDrag(out.record, r, loopBound, () => t).record.phase, 'idle');
    assert.equal(restDrag(out.record, r).build, false, 'the last turn was built already');
});

test('a drag to a value whose paints are over the budget twice in a row hands it to its build', () => {
    const r = fakeRenderer();
    let t = 0;
    const now = () => t;
    let out = stepDrag(turnDrag(idleDrag(), turnOf(3), t, r).record, r, texts(), now);
    out = turnDrag(out.record, turnOf(8), t, r);
    t += frameBudgetMs + 1; // one slow paint: a stall, perhaps
    out = stepDrag(out.record, r, texts(), now);
    assert.equal(out.record.phase, 'live');
    t += frameBudgetMs + 1; // two in a row: this value is slow
    out = stepDrag(out.record, r, texts(), now);
    assert.equal(out.record.phase, 'rebuilding');
    assert.deepEqual([out.frame, out.build], [true, true]);
    assert.equal(r.live.size, 0, 'the stand-in is dropped');
});

// --- the page state ----------------------------------------------------------------

function fakePage(fragment) {
    const r = fakeRenderer();
    const editors = {};
    for (const [stage, text] of Object.entries(texts(fragment))) {
        editors[stage] = {
            text,
            marked: [],
            mark(lines) {
                this.marked = lines;
            },
        };
    }
    const said = [];
    const view = {
        canvas: null,
        say: (id, text) => said.push(text),
        showAdapted() {},
        showLog() {},
        showMeasuring: (job) => said.push(`measuring ${job.attempts}`),
        showBuild: (job) => said.push(job.note + job.phase),
        showReadout() {},
        showPlaying() {},
        showProfile() {},
        showComparisonControls() {},
        showComparisonNumbers: (stats) => said.push(`compared ${stats.rms.toFixed(6)} ${stats.changed}`),
        showComparisonRefused: (refused) => said.push(`not compared ${JSON.stringify(refused)}`),
        showSweep: (sweep) => said.push(`sweep ${sweep.phase}`),
        restoredNote,
        sayContextLost: () => said.push(contextLostWords),
        sayRestoredUnbuilt: () => said.push(restoredUnbuiltWords),
        tell(message, hasPair) {
            tell(this, message, hasPair);
        },
    };
    const root = { dataset: {} };
    let t = 0;
    const page = createPage({ renderer: r, editors, view, root, still: null, now: () => t });
    page.pickPicture({ source: {} });
    const paint = (ms = 16) => {
        t += ms;
        const before = r.calls.length;
        paintPage(page, t);
        return r.calls.slice(before);
    };
    // GPU jobs among a paint's calls: a build with the verdict that follows
    // it, or a verdict alone.
    const gpuJobs = (calls) => calls.filter((c, i) => c === 'build' || (c === 'verdict' && calls[i - 1] !== 'build')).length;
    return { r, editors, page, root, said, paint, gpuJobs };
}

test('the page: a build asked for runs at the next paint; a new one while another is judged replaces it', () => {
    const f = fakePage('SLOW');
    f.page.edit();
    assert.equal(f.r.calls.length, 0, 'nothing is built outside a paint');
    let calls = f.paint();
    assert.equal(f.page.record.job.phase, 'measuring');
    assert.equal(f.root.dataset.builds, '0', 'not finished yet');
    const judged = f.page.record.job.candidate;
    f.editors.fragment.text = 'const float maxShift = 2.8;\nvoid main() { }';
    f.page.edit();
    calls = f.paint();
    assert.ok(!f.r.live.has(judged), 'the one being judged is discarded');
    assert.equal(f.page.record.job, null);
    assert.equal(f.page.record.pair.text.includes('SLOW'), false, 'the new pair is in use');
    assert.equal(f.root.dataset.builds, '1', 'one build finished');
    assert.equal(f.root.dataset.state, 'ready');
    assert.deepEqual(
        calls.filter((c) => c.frame !== undefined).map((c) => c.frame),
        [f.page.record.pair.id],
        'and drawn in the same paint',
    );
});

test('the page: an edit of both editors is one build, after the later of their pauses', () => {
    const f = fakePage();
    f.editors.vertex.typing = true; // its pause is still to come
    f.editors.fragment.text = 'const float maxShift = 2.8;\nvoid main() { }';
    f.page.edit(); // the fragment editor's pause came first
    assert.equal(f.gpuJobs(f.paint()), 0, 'nothing is built while the vertex typing has not paused');
    f.editors.vertex.typing = false;
    f.page.edit(); // its pause
    assert.equal(f.gpuJobs(f.paint()), 1);
    assert.equal(f.gpuJobs(f.paint()), 0, 'and once');
    assert.equal(f.root.dataset.builds, '1');
});

test('the page: a sweep sheet asked for while a build is under way waits for its end, then starts; Cancel ends it waiting', () => {
    const request = { axes: [{ kind: 'tick', from: 0, to: 60, steps: 2 }], tick: 40 };
    const f = fakePage();
    f.page.edit();
    f.page.sweep(request);
    assert.equal(f.page.record.sweep.phase, 'waiting');
    f.paint(); // the build
    assert.equal(f.page.record.sweep.phase, 'waiting');
    f.paint(); // the sheet's start: no build under way, the pair as edited built
    assert.equal(f.page.record.sweep.phase, 'preparing');
    const g = fakePage();
    g.page.edit();
    g.page.sweep(request);
    g.page.cancelSweep();
    assert.equal(g.page.record.sweep.phase, 'cancelled');
    g.paint();
    assert.equal(g.page.record.sweep.phase, 'cancelled');
});

test('the page: at most one GPU job a paint, whatever is pending', () => {
    const f = fakePage();
    f.page.edit();
    f.paint();
    f.page.compare('split'); // the repository's pair to build
    f.page.turn(turnOf(3));
    f.editors.fragment.text = f.editors.fragment.text.replace('2.8', '3.0');
    f.page.edit(); // an edit while a drag waits for its stand-in
    for (let i = 0; i < 40; ++i) {
        assert.ok(f.gpuJobs(f.paint()) <= 1, `paint ${i}`);
    }
    assert.equal(f.page.record.drag.phase, 'idle');
    assert.equal(f.page.record.comparison.phase, 'shown');
});

test('the page: a context lost mid-drag drops the stand-in with it; restored, the pair is built again', () => {
    const f = fakePage();
    f.page.edit();
    f.paint();
    f.page.turn(turnOf(3));
    f.paint();
    assert.equal(f.page.record.drag.phase, 'live');
    const before = f.r.calls.length;
    f.page.lose();
    assert.equal(f.page.record.lost, true);
    f.page.restore();
    assert.equal(f.page.record.lost, false);
    assert.equal(f.page.record.drag.phase, 'idle');
    assert.ok(!f.r.calls.slice(before).includes('discard'), 'nothing of the old context is deleted');
    assert.ok(f.page.record.pair, 'the pair is built again at once');
    assert.match(f.said.join('\n'), /context was lost/);
    const calls = f.paint();
    assert.deepEqual(
        calls.filter((c) => c.frame !== undefined).map((c) => c.frame),
        [f.page.record.pair.id],
    );
});

test('the page: a pair whose measurement loses the context is not built again; the last fast pair is', () => {
    const f = fakePage();
    f.page.edit();
    f.paint();
    const fast = f.page.record.pair;
    assert.ok(fast);
    f.editors.fragment.text = 'LOSES\nvoid main() { }';
    f.page.edit();
    f.paint();
    f.page.lose();
    f.r.lost = false; // the browser gives the context back
    const before = f.r.calls.length;
    f.page.restore();
    const builds = f.r.calls.slice(before).filter((c) => c === 'build').length;
    assert.equal(builds, 1, 'one build on restore');
    assert.equal(f.page.record.pair.text, fast.text, 'the last fast pair, not the one that lost the context');
    assert.match(f.said.join('\n'), /not the edited pair: measuring it cost the browser its context/);
    for (let i = 0; i < 5; ++i) {
        f.paint();
    }
    assert.equal(f.r.calls.slice(before).filter((c) => c === 'build').length, 1, 'and never again');

    // An edit is built as usual.
    f.editors.fragment.text = 'const float maxShift = 2.8;\nvoid main() { }';
    f.page.edit();
    f.paint();
    assert.equal(f.page.record.pair.text.includes('LOSES'), false);
    assert.equal(f.r.calls.slice(before).filter((c) => c === 'build').length, 2);
});

// --- the comparison -------------------------------------------------------------

const frameCalls = (calls) => calls.filter((c) => c.frame !== undefined || c.compared !== undefined);

test('the page: a comparison builds the repository pair once, draws both at each frame, and works out its numbers', () => {
    const f = fakePage();
    const repository = texts('const float maxShift = 2.8;\nvoid main() { REPOSITORY }');
    f.page.setRepository(repository);
    f.page.edit();
    f.paint();
    const edited = f.page.record.pair;
    const before = f.r.calls.length;
    f.page.compare('difference');
    assert.equal(f.r.calls.length, before, 'nothing is built outside a paint');
    let calls = f.paint();
    assert.equal(f.gpuJobs(calls), 1, 'the reference built at a paint, as a build is');
    assert.equal(f.root.dataset.compare, 'difference');
    const reference = f.page.record.comparison.reference.candidate;
    assert.match(reference.text, /REPOSITORY/);
    assert.deepEqual(frameCalls(calls), [{ compared: [reference.id, edited.id], view: 'difference', split: 400 }]);
    assert.ok(calls.includes('difference'), 'the numbers, from the frame just drawn');
    assert.equal(f.said.at(-1), `compared ${Math.sqrt(9 / (3 * 480000)).toFixed(6)} ${1 / 480000}`);
    assert.equal(f.root.dataset.comparisons, '1');

    // The split moves the frame, not the numbers; a paint with nothing new draws nothing.
    f.page.moveSplit(1000);
    f.page.compare('split');
    calls = f.paint();
    assert.deepEqual(frameCalls(calls), [{ compared: [reference.id, edited.id], view: 'split', split: 800 }], 'clamped to the frame');
    assert.ok(!calls.includes('difference'), 'the same two frames: the numbers stand');
    assert.deepEqual(frameCalls(f.paint()), []);

    // Hidden and shown again: no second build. Off, the frame is the pair's own.
    f.page.compare('off');
    assert.deepEqual(frameCalls(f.paint()), [{ frame: edited.id, knob: undefined, state: f.r.calls.at(-1).state }]);
    assert.ok(f.r.live.has(reference), 'the reference is kept');
    f.page.compare('split');
    calls = f.paint();
    assert.equal(calls.filter((c) => c === 'build').length, 0);
    assert.deepEqual(
        frameCalls(calls).map((c) => c.compared),
        [[reference.id, edited.id]],
    );

    // Other files from the repository (Revert): that reference goes and the new one is built.
    f.page.setRepository(texts('void main() { OTHER }'));
    assert.ok(!f.r.live.has(reference));
    f.paint();
    assert.match(f.page.record.comparison.reference.candidate.text, /OTHER/);

    // A lost context: nothing of the old one deleted, the reference built again.
    const lostAt = f.r.calls.length;
    f.page.lose();
    f.page.restore();
    assert.equal(f.page.record.comparison.phase, 'building');
    for (let i = 0; i < 3; ++i) {
        f.paint();
    }
    assert.ok(!f.r.calls.slice(lostAt).includes('discard'));
    assert.equal(f.page.record.comparison.phase, 'shown');
});

test('the page: while comparing, the frame budget is shared by both pairs', () => {
    const f = fakePage('const float maxShift = 2.8;\nvoid main() { COST150 }');
    f.page.setRepository(texts('void main() { COST100 }'));
    f.page.edit();
    f.paint();
    assert.ok(f.page.record.pair, 'the edited pair alone is within the budget');
    // Both would take about 250 ms: not compared, and said why.
    f.page.compare('split');
    for (let i = 0; i < 8; ++i) {
        f.paint();
    }
    assert.equal(f.page.record.comparison.phase, 'off');
    assert.equal(f.root.dataset.compare, 'off');
    const refused = JSON.parse(f.said.at(-1).replace('not compared ', ''));
    assert.ok(Math.abs(refused.ms - 100) < 5 && Math.abs(refused.budgetMs - 50) < 5, JSON.stringify(refused));
    assert.equal(f.r.live.size, 1, 'only the edited pair is left');

    // A cheaper edited pair compares; an edit back to the dear one is then refused as too slow for what is left.
    f.editors.fragment.text = 'void main() { COST60 }';
    f.page.edit();
    f.paint();
    f.page.compare('split');
    f.paint();
    assert.equal(f.page.record.comparison.phase, 'shown');
    f.editors.fragment.text = 'void main() { COST150 }';
    f.page.edit();
    for (let i = 0; i < 8; ++i) {
        f.paint();
    }
    assert.equal(f.said.at(-1), 'refused');
    assert.match(f.page.record.pair.text, /COST60/, 'the last pair that fits stays');
    assert.equal(f.page.record.comparison.phase, 'shown');
});
