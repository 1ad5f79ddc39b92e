// The page: fetches the repository's pair and picture, runs the ripple clock,
// and wires the editors, the buttons and the pointer to the renderer.
// See index.html for what it shows and its controls.

import { createRenderer, screenW, screenH } from './render.js';
import { createClock, idleState, phaseOf, rippleStep, startRipple, startsRipple } from './ripple.js';
import { createEditor } from './editor.js';

// Fetched, never copied: the page runs exactly what the program loads.
const files = {
    vertex: '../data/myShaderVert.glsl',
    fragment: '../data/myShaderFrag2.glsl',
    picture: '../data/bg0.png',
};

const $ = (id) => document.getElementById(id);
const canvas = $('frame');
const logView = $('log');
const status = $('status');
const root = document.documentElement;

// ?still=idle, or ?still=R,X,Y: one frozen frame with the clock stopped.
function parseStill(search) {
    const value = new URLSearchParams(search).get('still');
    if (value === null) {
        return null;
    }
    if (value === 'idle') {
        return { ...idleState(), mouseX: 0, mouseY: 0 };
    }
    const [radius, x, y] = value.split(',').map(Number);
    if (![radius, x, y].every(Number.isFinite)) {
        return null;
    }
    const r = Math.fround(radius);
    return { radius: r, speed: 0, dt: phaseOf(r), warp: true, mouseX: Math.trunc(x), mouseY: Math.trunc(y) };
}

async function fetchText(url) {
    const response = await fetch(url, { cache: 'no-store' });
    if (!response.ok) {
        throw new Error(`${url}: ${response.status} ${response.statusText}`);
    }
    return response.text();
}

function loadImage(url) {
    return new Promise((resolve, reject) => {
        const image = new Image();
        image.onload = () => resolve(image);
        image.onerror = () => reject(new Error(`${url}: not a picture this browser can read`));
        image.src = url;
    });
}

let renderer;
try {
    renderer = createRenderer(canvas);
} catch (error) {
    logView.textContent = error.message;
    root.dataset.state = 'error';
    throw error;
}
if (!renderer.derivatives) {
    status.textContent = 'This browser lacks OES_standard_derivatives; pairs that take derivatives will not build.';
}

const still = parseStill(location.search);
const ripple = still ? { radius: still.radius, speed: still.speed, dt: still.dt, warp: still.warp } : idleState();
const pointer = { x: still ? still.mouseX : 0, y: still ? still.mouseY : 0 };
let dirty = true; // a frame is due even without a tick (new pair or picture)
let pictureReady = false;

function draw() {
    renderer.drawFrame(ripple.warp, ripple.radius, ripple.dt, pointer.x, pointer.y);
    dirty = false;
}

// Rebuilds from the editors; on failure the canvas keeps the last pair.
function rebuild() {
    const result = renderer.buildPair(vertex.text, fragment.text);
    $('adapted-vertex').textContent = result.adapted.vertex;
    $('adapted-fragment').textContent = result.adapted.fragment;
    logView.textContent = result.log;
    status.textContent = result.ok ? 'built' : renderer.hasPair() ? 'build failed: showing the last pair that built' : 'build failed';
    dirty = true;
    if (!result.ok && !renderer.hasPair()) {
        root.dataset.state = 'error';
    }
    return result.ok;
}

const vertex = createEditor({
    textarea: $('vertex'),
    gutter: $('vertex-lines'),
    fileName: 'myShaderVert.glsl',
    onChange: rebuild,
});
const fragment = createEditor({
    textarea: $('fragment'),
    gutter: $('fragment-lines'),
    fileName: 'myShaderFrag2.glsl',
    onChange: rebuild,
});

async function revert() {
    const [v, f] = await Promise.all([fetchText(files.vertex), fetchText(files.fragment)]);
    vertex.text = v;
    fragment.text = f;
    return rebuild();
}

async function usePicture(url) {
    renderer.setPicture(await loadImage(url));
    pictureReady = true;
    dirty = true;
}

// ---------------------------------------------------------------------------
// The clock: fixed 60 Hz steps, one frame per paint that saw a tick.
// ---------------------------------------------------------------------------
const clock = createClock();
function paint(nowMs) {
    if (!still) {
        const ticks = clock.ticksUntil(nowMs / 1000);
        const wasWarp = ripple.warp;
        for (let i = 0; i < ticks; ++i) {
            rippleStep(ripple);
        }
        // Idle frames are all alike: only ticks that move the ripple, or
        // switch it off, need a new one.
        dirty ||= ticks > 0 && (wasWarp || ripple.warp);
    }
    if (dirty && pictureReady) {
        draw();
        if (renderer.hasPair() && root.dataset.state !== 'ready') {
            root.dataset.state = 'ready';
        }
    }
    requestAnimationFrame(paint);
}
// A tab that comes back starts a fresh accumulator rather than a burst.
document.addEventListener('visibilitychange', () => clock.reset());

// ---------------------------------------------------------------------------
// Pointer: window pixels from the top left, whatever size the canvas is shown at.
// ---------------------------------------------------------------------------
function track(event) {
    const box = canvas.getBoundingClientRect();
    pointer.x = Math.floor(((event.clientX - box.left) * screenW) / box.width);
    pointer.y = Math.floor(((event.clientY - box.top) * screenH) / box.height);
}
if (!still) {
    canvas.addEventListener('pointermove', track);
    canvas.addEventListener('pointerdown', (event) => {
        track(event);
        canvas.setPointerCapture(event.pointerId); // the program keeps the pointer while a button is held
        if (startsRipple(event.button)) {
            startRipple(ripple);
        }
    });
}
// No context menu, no middle-button scrolling, no history navigation from
// the "back" and "forward" buttons over the picture.
canvas.addEventListener('contextmenu', (event) => event.preventDefault());
canvas.addEventListener('mousedown', (event) => event.preventDefault());
canvas.addEventListener('mouseup', (event) => event.button >= 3 && event.preventDefault());
canvas.addEventListener('auxclick', (event) => event.preventDefault());

// ---------------------------------------------------------------------------
// Buttons and pictures
// ---------------------------------------------------------------------------
$('revert').addEventListener('click', () => revert().catch(showError));
$('save').addEventListener('click', () => {
    vertex.save();
    fragment.save();
});
function pictureFile(file) {
    if (file) {
        const url = URL.createObjectURL(file);
        usePicture(url)
            .then(() => (status.textContent = `picture: ${file.name}`))
            .catch(showError)
            .finally(() => URL.revokeObjectURL(url));
    }
}
$('picture').addEventListener('change', (event) => pictureFile(event.target.files[0]));
canvas.addEventListener('dragover', (event) => event.preventDefault());
canvas.addEventListener('drop', (event) => {
    event.preventDefault();
    pictureFile(event.dataTransfer.files[0]);
});

function showError(error) {
    logView.textContent = String(error.message || error);
}

Promise.all([revert(), usePicture(files.picture)])
    .then(() => requestAnimationFrame(paint))
    .catch((error) => {
        showError(error);
        root.dataset.state = 'error';
    });
