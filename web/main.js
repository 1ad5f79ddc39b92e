// The page's state and its paint loop: fetches the repository's pair and
// picture, holds what the page shows (the pair in use and a pending build,
// a knob's drag, the picture, the pointer, the timeline), runs the ripple
// clock and the frame at each paint, judges a new build's cost, and wires
// the editors, the workbench's tools, the buttons, the pointer and the keys
// to the renderer. The concerns that need no state of the page live in
// modules of their own. See index.html for what the page shows and its
// controls.

import { createRenderer, screenW, screenH } from './render.js';
import { createClock, startsRipple } from './ripple.js';
import { parseStill } from './still.js';
import { createTimeline, lastTick } from './timeline.js';
import { createEditor } from './editor.js';
import { showLog } from './log.js';
import { estimateFrameCost, frameBudgetMs } from './budget.js';
import { preparePicture } from './picture.js';
import { createKnobs, findConstants } from './knobs.js';
import { standInSource } from './standin.js';
import { decodePair, encodePair, maxLinkLength } from './share.js';
import { canRecord, clipFileName, recordRipple } from './record.js';
import { measureProfile, plotProfile } from './profile.js';

// Fetched, never copied: the page runs exactly what the program loads.
const files = {
    vertex: '../data/myShaderVert.glsl',
    fragment: '../data/myShaderFrag2.glsl',
    picture: '../data/bg0.png',
};

const $ = (id) => document.getElementById(id);
const canvas = $('frame');
const root = document.documentElement;
const say = (id, text, error = false) => {
    $(id).textContent = text;
    $(id).classList.toggle('error', error);
};

// A repository file, fresh every time (an edit on disk shows on Revert).
async function fetchFile(url) {
    const response = await fetch(url, { cache: 'no-store' });
    if (!response.ok) {
        throw new Error(`${url}: ${response.status} ${response.statusText}`);
    }
    return response;
}
const fetchText = async (url) => (await fetchFile(url)).text();
const fetchBlob = async (url) => (await fetchFile(url)).blob();

// ---------------------------------------------------------------------------
// State
// ---------------------------------------------------------------------------
let renderer;
try {
    renderer = createRenderer(canvas);
} catch (error) {
    $('log').textContent = error.message;
    root.dataset.state = 'error';
    throw error;
}

const still = parseStill(location.search);
const timeline = createTimeline();
const pointer = { x: 0, y: 0, seen: false };
if (still && !still.error) {
    Object.assign(timeline.ripple, { radius: still.radius, speed: 0, dt: still.dt, warp: still.warp });
    Object.assign(pointer, { x: still.mouseX, y: still.mouseY, seen: true });
    timeline.paused = true;
}
const repository = { vertex: '', fragment: '' };
let picture = null; // the decoded source of the picture in use, kept for a lost context
let dirty = true; // a frame is due even without a tick (new pair or picture)
let frames = 0;
let lost = false;
let recording = false;
let rebuildWanted = false;
let profileWanted = true;
let builds = 0;
let knobValues = 0; // values of a dragged knob drawn through its stand-in

// What the page's tests wait for, written only when it changes.
function report() {
    const values = { tick: timeline.ticksRun, rippleTick: timeline.tick, frames, builds, knobValues };
    for (const [key, value] of Object.entries(values)) {
        if (root.dataset[key] !== String(value)) {
            root.dataset[key] = String(value);
        }
    }
}

function draw() {
    const r = timeline.ripple;
    renderer.drawFrame(r.warp, r.radius, r.dt, pointer.x, pointer.y);
    dirty = false;
    ++frames;
}

// ---------------------------------------------------------------------------
// Building: the editors' text, checked, built, its cost found out, adopted.
// ---------------------------------------------------------------------------
const editors = {};
// A pair that built and waits for its cost to be judged: a verdict of "too
// slow" is taken again on later paints, since a stall elsewhere in the
// browser (a page closing, the compositor) can make a fast pair look slow
// once; a slow pair is slow every time.
let judging = null; // { candidate, attempts, wait, note }
const verdicts = 3;

function rebuild(note = '') {
    rebuildWanted = false;
    if (drag && drag.candidate) {
        endStandIn(); // its text is the one built now, or stale
    }
    if (judging) {
        renderer.discard(judging.candidate);
        judging = null;
    }
    const result = renderer.build(editors.vertex.text, editors.fragment.text);
    $('adapted-vertex').textContent = result.adapted.vertex;
    $('adapted-fragment').textContent = result.adapted.fragment;
    if (!result.ok) {
        const failing = showLog($('log'), result.log, editors);
        editors.vertex.mark(failing.vertex);
        editors.fragment.mark(failing.fragment);
        say('status', note + (renderer.hasPair() ? 'build failed: showing the last pair that built' : 'build failed'), true);
        if (!renderer.hasPair()) {
            root.dataset.state = 'error';
        }
        ++builds;
        report();
        return;
    }
    showLog($('log'), '', editors);
    editors.vertex.mark([]);
    editors.fragment.mark([]);
    judging = { candidate: result.candidate, attempts: 0, wait: 0, note };
    judge();
}

// Runs on the build and then from paint() while a verdict is pending.
function judge() {
    const { candidate, note } = judging;
    const cost = frameCostOf(candidate);
    root.dataset.frameCost = cost.ms.toFixed(1);
    root.dataset.frameCostPatches = JSON.stringify(cost.patches);
    if (cost.slow && ++judging.attempts < verdicts) {
        judging.wait = 2; // paints
        say('status', `built; measuring what a frame of it costs (${judging.attempts + 1} of ${verdicts})…`);
        return;
    }
    judging = null;
    ++builds;
    if (cost.slow) {
        renderer.discard(candidate);
        say('status',
            `${note}built, but too slow to draw: a frame would take about ${formatMs(cost.ms)} (the budget is ${frameBudgetMs} ms), ` +
                'so the frame shows the last pair that was fast enough. Edit it, or Revert.', true);
    } else {
        renderer.adopt(candidate);
        say('status', `${note}built: a frame costs about ${formatMs(cost.ms)}`);
        dirty = true;
        profileWanted = true;
    }
    if (!renderer.hasPair()) {
        root.dataset.state = 'error';
    }
    report();
}

// The budget's estimate of a frame of a built candidate.
function frameCostOf(candidate) {
    return estimateFrameCost((w, h, x, y, state) => renderer.timePatch(candidate, w, h, x, y, state));
}

function formatMs(ms) {
    return ms >= 1000 ? `${(ms / 1000).toFixed(1)} s` : `${ms < 10 ? ms.toFixed(1) : Math.round(ms)} ms`;
}

for (const [stage, fileName] of [['vertex', 'myShaderVert.glsl'], ['fragment', 'myShaderFrag2.glsl']]) {
    editors[stage] = createEditor({
        textarea: $(stage),
        gutter: $(`${stage}-lines`),
        fileName,
        onChange: () => rebuild(),
        onInput: () => knobs.sync(),
    });
}

// ---------------------------------------------------------------------------
// Knobs. A drag is drawn through a stand-in of the pair with the knob's
// constant as a uniform (standin.js): built once, at the first paint after
// the first turn, then each paint draws the latest value. When the hand
// rests (let go, or still for restMs) the text itself is built and adopted
// as any edit is. A pair that has no stand-in for the knob (the constant
// sizes an array or bounds a loop, or the stand-in is over the budget)
// rebuilds at the paint after each turn instead.
// ---------------------------------------------------------------------------
// { stage, name, value, shown, candidate, paintMs, slowPaints }: candidate
// undefined until the next paint builds it, null when the pair has no
// stand-in for this knob.
let drag = null;
let turnedMs = -Infinity;
const restMs = 250;

const knobs = createKnobs($('knobs'), editors, (turn) => {
    turnedMs = performance.now();
    if (!drag || drag.stage !== turn.stage || drag.name !== turn.name) {
        endStandIn(); // another knob's stand-in: the next one is built from the whole text
        drag = { stage: turn.stage, name: turn.name, value: turn.value, shown: NaN, candidate: undefined, slowPaints: 0 };
    }
    drag.value = turn.value;
    if (drag.candidate === null) {
        rebuildWanted = true;
    }
}, () => restKnob());

// The turn is over: the text is built unless the last turn already was.
function restKnob() {
    if (drag && drag.candidate !== null) {
        rebuildWanted = true;
    }
    endStandIn();
}

// The pair is drawn again in the stand-in's place; the drag goes on only as
// builds (candidate null), or ends with endStandIn.
function dropStandIn() {
    if (drag && drag.candidate) {
        renderer.standIn(null);
        renderer.discard(drag.candidate);
        drag.candidate = null;
        dirty = true;
    }
}

function endStandIn() {
    dropStandIn();
    drag = null;
}

// From paint(): builds the stand-in, draws a new value, or rests.
function followDrag(nowMs) {
    if (drag.candidate === null) {
        if (nowMs - turnedMs >= restMs) {
            drag = null; // every turn was built
        }
        return;
    }
    if (drag.candidate === undefined) {
        drag.candidate = buildStandIn(drag);
        if (!drag.candidate) {
            rebuild(); // this turn as a build; the next ones too
            return;
        }
        renderer.standIn(drag.candidate);
        nowMs = performance.now(); // the build's time is not a frame's
    }
    // Two paints in a row slower than the budget (one alone can be a stall
    // elsewhere in the browser): this value may cost more than the one the
    // stand-in was judged at, so its build judges it instead.
    drag.slowPaints = nowMs - drag.paintMs > frameBudgetMs ? drag.slowPaints + 1 : 0;
    drag.paintMs = nowMs;
    if (drag.slowPaints >= 2) {
        dropStandIn();
        rebuild();
    } else if (drag.shown !== drag.value) {
        drag.candidate.knob.value = drag.value;
        drag.shown = drag.value;
        dirty = true;
        ++knobValues;
    } else if (nowMs - turnedMs >= restMs) {
        restKnob();
        rebuild();
    }
}

// The pair with the dragged constant as a uniform, built and within the
// budget, or null.
function buildStandIn({ stage, name, value }) {
    const texts = { vertex: editors.vertex.text, fragment: editors.fragment.text };
    const constant = findConstants(texts[stage]).find((c) => c.name === name);
    const source = constant && standInSource(texts[stage], constant);
    if (!source) {
        return null;
    }
    texts[stage] = source;
    const result = renderer.build(texts.vertex, texts.fragment, name);
    if (!result.ok) {
        return null;
    }
    result.candidate.knob.value = value;
    if (frameCostOf(result.candidate).slow) {
        renderer.discard(result.candidate);
        return null;
    }
    return result.candidate;
}

// ---------------------------------------------------------------------------
// Pictures
// ---------------------------------------------------------------------------
async function usePicture(blob, name, repositoryPicture = false) {
    let prepared;
    try {
        prepared = await preparePicture(blob, name, renderer.maxTextureSize);
    } catch (error) {
        say('picture-status', `${error.message}; the previous picture stays`, true);
        return false;
    }
    renderer.setPicture(prepared.source);
    picture = prepared.source;
    dirty = true;
    profileWanted = true;
    const what = repositoryPicture ? `${name} (the repository's)` : name;
    say('picture-status', `picture: ${what}${prepared.note ? ` (${prepared.note})` : ''}`);
    return true;
}

function pictureFile(file) {
    if (file) {
        usePicture(file, file.name);
    }
}
$('picture').addEventListener('change', (event) => {
    pictureFile(event.target.files[0]);
    event.target.value = ''; // the same file chosen again loads again
});
canvas.addEventListener('dragover', (event) => event.preventDefault());
canvas.addEventListener('drop', (event) => {
    event.preventDefault();
    pictureFile(event.dataTransfer.files[0]);
});

// ---------------------------------------------------------------------------
// Revert: the repository's two sources and bg0.png
// ---------------------------------------------------------------------------
async function loadRepository() {
    const [v, f] = await Promise.all([fetchText(files.vertex), fetchText(files.fragment)]);
    repository.vertex = v;
    repository.fragment = f;
}

async function revert() {
    await loadRepository();
    editors.vertex.text = repository.vertex;
    editors.fragment.text = repository.fragment;
    knobs.setRepository(repository.vertex, repository.fragment);
    $('edited').hidden = true;
    if (location.hash) {
        history.replaceState(null, '', location.pathname + location.search);
    }
    rebuild();
    await usePicture(await fetchBlob(files.picture), 'bg0.png', true);
}
$('revert').addEventListener('click', () => revert().catch(showError));
$('save').addEventListener('click', () => {
    editors.vertex.save();
    editors.fragment.save();
});

function showError(error) {
    say('status', String(error.message || error), true);
}

// ---------------------------------------------------------------------------
// The clock and the timeline
// ---------------------------------------------------------------------------
const clock = createClock();
let lastReadoutMs = -Infinity;
function paint(nowMs) {
    if (!lost && !recording) {
        if (rebuildWanted) {
            rebuild();
        } else if (judging && --judging.wait <= 0) {
            judge();
        } else if (drag) {
            followDrag(nowMs);
        }
        const ticks = clock.ticksUntil(nowMs / 1000);
        if (!still && timeline.advance(ticks)) {
            dirty = true;
        }
        if (dirty && picture) {
            draw();
            if (renderer.hasPair() && root.dataset.state !== 'ready' && !(still && still.error)) {
                root.dataset.state = 'ready';
            }
            // While a ripple plays, the readout and the scrubber follow ten
            // times a second: text and a slider redrawn every frame would
            // cost the page's compositing more than the numbers are worth.
            if (timeline.paused || !timeline.ripple.warp || nowMs - lastReadoutMs >= 100) {
                showReadout();
                lastReadoutMs = nowMs;
            }
        }
        // The profile follows the radius while the timeline stands still;
        // while a ripple plays, its three passes would slow every frame
        // down, so it waits for the pause or the ripple's end.
        // During a knob's drag it waits for the hand to rest, so the drag
        // follows the hand.
        const dragging = drag !== null || nowMs - turnedMs < restMs;
        if (profileWanted && picture && !dragging && (timeline.paused || !timeline.ripple.warp)) {
            updateProfile();
        }
        report();
    }
    requestAnimationFrame(paint);
}
// A tab that comes back starts a fresh accumulator rather than a burst.
document.addEventListener('visibilitychange', () => clock.reset());

function showReadout() {
    const r = timeline.ripple;
    const t = timeline.tick;
    $('tick').value = String(t);
    $('play').textContent = timeline.paused ? 'Play' : 'Pause';
    $('play').setAttribute('aria-pressed', String(timeline.paused));
    $('readout').value =
        `tick ${t}${t === lastTick ? ' (idle)' : ''} · radius ${r.radius} · speed ${r.speed > 0 ? '+' : ''}${r.speed} · ` +
        `dt ${r.dt.toFixed(4)} · warp ${r.warp ? 'on' : 'off'} · pointer (${pointer.x}, ${pointer.y})`;
}

function updateProfile() {
    const r = timeline.ripple;
    const radius = r.warp && r.radius > 0 ? r.radius : 150;
    profileWanted = false;
    const samples = measureProfile(renderer, radius);
    $('profile').dataset.samples = JSON.stringify(samples || []);
    $('profile').dataset.radius = String(radius);
    plotProfile($('profile'), samples, radius);
    $('profile-note').textContent = r.warp && r.radius > 0
        ? `At radius ${radius}, the timeline's.`
        : 'At radius 150; scrub the timeline or pause a ripple to follow its radius.';
}

function seek(k) {
    timeline.paused = true;
    timeline.seek(k);
    dirty = true;
    profileWanted = true;
}
$('play').addEventListener('click', () => togglePlay());
function togglePlay() {
    timeline.paused = !timeline.paused;
    clock.reset();
    dirty = true;
}
$('step-back').addEventListener('click', () => seek(timeline.tick - 1));
$('step-forward').addEventListener('click', () => seek(timeline.tick + 1));
$('tick').addEventListener('input', (event) => seek(Number(event.target.value)));

// ---------------------------------------------------------------------------
// Pointer and keys: window pixels from the top left, whatever size the
// canvas is shown at.
// ---------------------------------------------------------------------------
function track(event) {
    const box = canvas.getBoundingClientRect();
    pointer.x = Math.floor(((event.clientX - box.left) * screenW) / box.width);
    pointer.y = Math.floor(((event.clientY - box.top) * screenH) / box.height);
    pointer.seen = true;
}
function ripple() {
    timeline.click();
    clock.reset();
    dirty = true;
    profileWanted = true;
}
if (!still) {
    canvas.addEventListener('pointermove', (event) => {
        track(event);
        if (timeline.paused) {
            dirty = true;
        }
    });
    canvas.addEventListener('pointerdown', (event) => {
        track(event);
        canvas.setPointerCapture(event.pointerId); // the program keeps the pointer while a button is held
        if (startsRipple(event.button)) {
            ripple();
        }
    });
    canvas.addEventListener('keydown', (event) => {
        if (event.key === 'Enter') {
            if (!pointer.seen) {
                Object.assign(pointer, { x: screenW / 2, y: screenH / 2 });
            }
            ripple();
        } else if (event.key === ' ') {
            togglePlay();
        } else if (event.key === 'ArrowLeft' || event.key === 'ArrowRight') {
            seek(timeline.tick + (event.key === 'ArrowRight' ? 1 : -1));
        } else {
            return;
        }
        event.preventDefault();
    });
}
// No context menu, no middle-button scrolling, no history navigation from
// the "back" and "forward" buttons over the picture.
canvas.addEventListener('contextmenu', (event) => event.preventDefault());
canvas.addEventListener('mousedown', (event) => event.preventDefault());
canvas.addEventListener('mouseup', (event) => event.button >= 3 && event.preventDefault());
canvas.addEventListener('auxclick', (event) => event.preventDefault());

// ---------------------------------------------------------------------------
// A lost WebGL context: everything made again once it is back.
// ---------------------------------------------------------------------------
canvas.addEventListener('webglcontextlost', (event) => {
    event.preventDefault(); // asks for the context back
    lost = true;
    say('status', 'The WebGL context was lost; waiting for the browser to give it back…', true);
});
canvas.addEventListener('webglcontextrestored', () => {
    renderer = createRenderer(canvas);
    lost = false;
    if (picture) {
        renderer.setPicture(picture);
    }
    judging = null; // its program went with the old context
    drag = null; // and so did the stand-in's
    dirty = true;
    profileWanted = true;
    rebuild('The WebGL context was lost and is back: the picture and the frame made again, the pair ');
});

// ---------------------------------------------------------------------------
// A link to share
// ---------------------------------------------------------------------------
$('share').addEventListener('click', async () => {
    const fragment = await encodePair({ vertex: editors.vertex.text, fragment: editors.fragment.text }, repository);
    const link = `${location.origin}${location.pathname}${location.search}${fragment}`;
    $('link').value = link;
    $('link').dataset.length = String(link.length);
    if (!fragment) {
        say('share-status', 'This is the repository\'s pair: the plain address shows it.');
    } else if (link.length > maxLinkLength) {
        say('share-status', `This pair makes a link of ${link.length} characters, too long to pass around safely (more than ${maxLinkLength}); Save the two files instead.`, true);
    } else {
        say('share-status', `A link of ${link.length} characters carries this pair.`);
        history.replaceState(null, '', link);
    }
});
$('copy').addEventListener('click', async () => {
    if (!$('link').value) {
        return;
    }
    $('link').select();
    try {
        await navigator.clipboard.writeText($('link').value);
        say('share-status', 'Copied.');
    } catch {
        say('share-status', 'The browser did not allow copying: the link is selected, copy it with the keyboard.', true);
    }
});

// ---------------------------------------------------------------------------
// A clip to keep
// ---------------------------------------------------------------------------
$('record').disabled = !canRecord();
if (!canRecord()) {
    say('record-status', 'This browser has no video encoder (WebCodecs): recording is not available.');
}
$('record').addEventListener('click', async () => {
    if (recording || !renderer.hasPair() || !picture) {
        return;
    }
    if (drag) { // a clip of the text, not of a stand-in
        endStandIn();
        rebuild();
    }
    recording = true;
    $('record').disabled = true;
    const start = performance.now();
    const at = pointer.seen ? { x: pointer.x, y: pointer.y } : { x: screenW / 2, y: screenH / 2 };
    try {
        const clip = await recordRipple(
            canvas,
            (s) => renderer.drawFrame(s.warp, s.radius, s.dt, s.mouseX, s.mouseY),
            at,
            (k) => say('record-status', `recording: tick ${k} of ${lastTick}`),
        );
        const seconds = (performance.now() - start) / 1000;
        const link = document.createElement('a');
        link.href = URL.createObjectURL(clip);
        link.download = clipFileName;
        link.id = 'clip';
        link.textContent = `${clipFileName} (${(clip.size / 1e6).toFixed(1)} MB)`;
        $('record-status').replaceChildren(`${lastTick} frames at 60 a second, recorded in ${seconds.toFixed(1)} s: `, link);
        root.dataset.recordSeconds = seconds.toFixed(2);
        link.click();
    } catch (error) {
        say('record-status', `recording failed: ${error.message}`, true);
    } finally {
        recording = false;
        $('record').disabled = false;
        dirty = true;
    }
});

// ---------------------------------------------------------------------------
// Start: the repository's files, or the pair of a shared link.
// ---------------------------------------------------------------------------
async function start() {
    if (still && still.error) {
        $('address').textContent = still.error;
        $('address').hidden = false;
        root.dataset.state = 'error';
    }
    await loadRepository();
    knobs.setRepository(repository.vertex, repository.fragment);
    let pair = { ...repository };
    try {
        const shared = await decodePair(location.hash, repository);
        if (shared) {
            pair = shared;
            $('edited').textContent =
                'This is an edited pair from a link, not the repository\'s. Revert returns to the repository\'s files.';
            $('edited').hidden = false;
        }
    } catch (error) {
        $('edited').textContent = `This link's pair could not be used (${error.message}); showing the repository's.`;
        $('edited').hidden = false;
    }
    editors.vertex.text = pair.vertex;
    editors.fragment.text = pair.fragment;
    knobs.sync();
    rebuild();
    await usePicture(await fetchBlob(files.picture), 'bg0.png', true);
    if (!picture) {
        throw new Error('bg0.png could not be shown');
    }
    showReadout();
    requestAnimationFrame(paint);
}
start().catch((error) => {
    showError(error);
    root.dataset.state = 'error';
});
