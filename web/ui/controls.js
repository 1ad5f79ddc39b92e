// The page's controls: the pointer and keys on the picture, the timeline's
// buttons, the editors and knobs with Open, Revert and Save (sources.js),
// pictures, the comparison and its split's handle, the link, the clip and
// the sweep sheet (sweep.js). Each turns an event into one of
// the page state's named changes (page/state.js) and leaves the words to the
// view (view.js). The page's start (fetching the repository, the address's
// pair, the reader's gate) is page/start.js's; a clip being recorded is the
// one thing a control keeps (wireRecord).

import { start, usePicture } from '../page/start.js';
import { fetchDataPair } from '../files/repository.js';
import { followServedFolder } from '../page/folder.js';
import { wireAddress, wireLeaving, wireRecord, wireShare } from './outputs.js';
import { wireSweep } from './sweep.js';
import { wireSources } from './sources.js';
import { wireProgramColumn } from './program-column.js';
import { screenH, screenW, startsRipple } from '../program/program.js';

// Where a pointer event lies on the frame, in window pixels from the top
// left (fractional), whatever size the canvas is shown at.
function windowPoint(canvas, event) {
    const box = canvas.getBoundingClientRect();
    return { x: ((event.clientX - box.left) * screenW) / box.width, y: ((event.clientY - box.top) * screenH) / box.height };
}

function wirePictures(c) {
    const { $ } = c;
    const pictureFile = (file) => file && usePicture(c, file, file.name);
    $('picture').addEventListener('change', (event) => {
        pictureFile(event.target.files[0]);
        event.target.value = ''; // the same file chosen again loads again
    });
    $('frame').addEventListener('dragover', (event) => event.preventDefault());
    $('frame').addEventListener('drop', (event) => {
        event.preventDefault();
        pictureFile(event.dataTransfer.files[0]);
    });
}

function wireTimeline({ page, document, $ }) {
    $('play').addEventListener('click', () => page.togglePlay());
    $('step-back').addEventListener('click', () => page.step(-1));
    $('step-forward').addEventListener('click', () => page.step(1));
    $('tick').addEventListener('input', (event) => page.seek(Number(event.target.value)));
    document.addEventListener('visibilitychange', () => page.resumed());
}

// The comparison: off, split or difference; the split's handle moved by the
// pointer (dragged along the frame) or the keys (the arrows by 10 window
// pixels, with Shift or Page Up and Down by 100, Home and End to the edges).
// Served from a folder, the pair compared with is the folder's or the
// repository's (data/, fetched fresh each time it is chosen).
function wireComparison({ page, view, document, $ }) {
    const compare = async (mode) => {
        if (mode === 'off' || $('compare-with').value !== 'repository') {
            page.compare(mode);
            return;
        }
        try {
            page.compare(mode, { texts: await fetchDataPair(), label: "repository's pair (data/)" });
        } catch (error) {
            view.say('compare-stats', `The repository's pair could not be fetched: ${error.message}`, true);
        }
    };
    for (const input of document.querySelectorAll('input[name="compare"]')) {
        input.addEventListener('change', () => input.checked && compare(input.value));
    }
    $('compare-with').addEventListener('change', () => {
        const { phase, view: mode } = page.record.comparison;
        compare(phase === 'off' ? 'split' : mode);
    });
    const handle = $('split-handle');
    const canvas = $('frame');
    handle.addEventListener('pointerdown', (event) => {
        if (event.button === 0) {
            handle.setPointerCapture(event.pointerId);
            handle.focus({ preventScroll: true });
            event.preventDefault();
        }
    });
    handle.addEventListener('pointermove', (event) => {
        if (handle.hasPointerCapture(event.pointerId)) {
            page.moveSplit(windowPoint(canvas, event).x);
        }
    });
    handle.addEventListener('keydown', (event) => {
        const at = page.record.comparison.split;
        const step = event.shiftKey ? 100 : 10;
        const to = {
            ArrowLeft: at - step,
            ArrowDown: at - step,
            ArrowRight: at + step,
            ArrowUp: at + step,
            PageDown: at - 100,
            PageUp: at + 100,
            Home: 0,
            End: screenW,
        }[event.key];
        if (to !== undefined) {
            page.moveSplit(to);
            event.preventDefault();
        }
    });
}

// The inspector: the toggle, and a pixel picked with it on or with Alt.
// Whether the inspector takes the pointer and the keys: #inspect pressed.
const inspecting = ($) => $('inspect').getAttribute('aria-pressed') === 'true';

// The keys on the picture while inspecting: Enter inspects the pixel at the
// centre, the arrows move the inspected pixel (the centre before any) by
// one, with Shift by ten.
function inspectByKey(page, event) {
    const steps = { ArrowLeft: [-1, 0], ArrowRight: [1, 0], ArrowUp: [0, -1], ArrowDown: [0, 1] };
    const centre = { x: Math.floor(screenW / 2), y: Math.floor(screenH / 2) };
    const at = page.record.inspection || centre;
    if (event.key === 'Enter') {
        page.inspect(centre.x, centre.y);
    } else if (steps[event.key]) {
        const by = event.shiftKey ? 10 : 1;
        const [dx, dy] = steps[event.key];
        page.inspect(Math.min(Math.max(at.x + dx * by, 0), screenW - 1), Math.min(Math.max(at.y + dy * by, 0), screenH - 1));
    } else {
        return false;
    }
    return true;
}

function wireInspector({ page, view, $ }) {
    const canvas = $('frame');
    const toggle = $('inspect');
    view.onChoose((name) => page.choose(name));
    toggle.addEventListener('click', () => {
        const on = toggle.getAttribute('aria-pressed') !== 'true';
        toggle.setAttribute('aria-pressed', String(on));
        if (!on) {
            page.stopInspecting();
        }
    });
    canvas.addEventListener(
        'pointerdown',
        (event) => {
            if (!event.altKey && toggle.getAttribute('aria-pressed') !== 'true') {
                return;
            }
            // Inspected where it is: neither the pointer nor the ripple moves.
            event.stopImmediatePropagation();
            event.preventDefault();
            const at = windowPoint(canvas, event);
            page.inspect(Math.floor(at.x), Math.floor(at.y));
        },
        { capture: true },
    );
    canvas.addEventListener(
        'keydown',
        (event) => {
            if (inspecting($) && !event.altKey && !event.ctrlKey && !event.metaKey && inspectByKey(page, event)) {
                event.stopImmediatePropagation();
                event.preventDefault();
            }
        },
        { capture: true },
    );
}

// The pointer and keys on the picture, in whole window pixels.
function wirePointer({ page, $ }) {
    const canvas = $('frame');
    const point = (event) => {
        const at = windowPoint(canvas, event);
        page.point(Math.floor(at.x), Math.floor(at.y));
    };
    if (!page.record.still) {
        // While inspecting (or with Alt held for an Alt-click), the pointer
        // does not move the ripple: what is inspected is the frame on the screen.
        canvas.addEventListener('pointermove', (event) => !event.altKey && !inspecting($) && point(event));
        canvas.addEventListener('pointerdown', (event) => {
            // The picture takes the keyboard: Space then plays and pauses
            // instead of scrolling the page.
            canvas.focus({ preventScroll: true });
            point(event);
            canvas.setPointerCapture(event.pointerId); // the program keeps the pointer while a button is held
            if (startsRipple(event.button)) {
                page.click();
            }
        });
        canvas.addEventListener('keydown', (event) => {
            if (event.key === 'Enter') {
                page.click();
            } else if (event.key === ' ') {
                page.togglePlay();
            } else if (event.key === 'ArrowLeft' || event.key === 'ArrowRight') {
                page.step(event.key === 'ArrowRight' ? 1 : -1);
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
}

// parts: { page, view, editors, knobs, renderer, window, document, location, history }.
// Wires every control; returns { start, showError }.
export function createControls(parts) {
    const c = { ...parts, $: (id) => parts.document.getElementById(id) };
    wireSources(c);
    wirePictures(c);
    wireTimeline(c);
    wireComparison(c);
    wireInspector(c);
    wirePointer(c);
    wireShare(c);
    wireRecord(c);
    wireSweep(c);
    wireProgramColumn(c);
    wireAddress(c);
    wireLeaving(c);
    followServedFolder(c);
    return { start: () => start(c), showError: (error) => c.view.showError(error) };
}
