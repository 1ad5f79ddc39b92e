// The page's controls: the pointer and keys on the picture, the timeline's
// buttons, the editors and knobs, Open (and files dropped on an editor),
// pictures, Revert and Save, the comparison and its split's handle, the link,
// the clip and the sweep sheet (sweep.js). Each turns an event into one of
// the page state's named changes (page/state.js) and leaves the words to the
// view (view.js). The page's start (fetching the repository, the address's
// pair, the reader's gate) is page/start.js's; a clip being recorded is the
// one thing a control keeps (wireRecord).

import { readSources } from '../files/open.js';
import { forgetLink, keepDraft, loadRepository, showPair, start, usePicture } from '../page/start.js';
import { editedTexts } from '../page/state.js';
import { followServedFolder, saveToFolder } from '../page/folder.js';
import { wireAddress, wireLeaving, wireRecord, wireShare } from './outputs.js';
import { wireSweep } from './sweep.js';
import { screenH, screenW, startsRipple } from '../program/program.js';

// Where a pointer event lies on the frame, in window pixels from the top
// left (fractional), whatever size the canvas is shown at.
function windowPoint(canvas, event) {
    const box = canvas.getBoundingClientRect();
    return { x: ((event.clientX - box.left) * screenW) / box.width, y: ((event.clientY - box.top) * screenH) / box.height };
}

const showError = (view, error) => view.say('status', String(error.message || error), true);

// Files chosen with Open… or dropped on an editor: each to its stage, built
// as an edit is, one undo step in each editor it changed; or, if any of them
// cannot be taken, none, and the message names it.
async function openFiles(c, files) {
    const { view } = c;
    let sources;
    try {
        sources = await readSources(files);
    } catch (error) {
        view.say('open-status', error.message, true);
        return;
    }
    const opened = Object.entries(sources);
    const list = opened.map(([stage, { name }]) => `${name} as the ${stage} source`).join(' and ');
    forgetLink(c);
    view.say('open-status', `opened ${list}`);
    view.showEdited(`Opened from files: ${list}. Revert returns to the repository's files; Ctrl-Z in an editor takes its file back.`);
    const names = opened.map(([, { name }]) => name).join(' and ');
    showPair(c, Object.fromEntries(opened.map(([stage, { text }]) => [stage, text])), `opened ${names}: `);
}

function wireSources(c) {
    const { page, editors, knobs, $ } = c;
    for (const stage of ['vertex', 'fragment']) {
        // The knobs follow the text when the typing pauses, with its build:
        // reading a text takes the parser a good part of a frame.
        editors[stage].listen({
            onChange: () => {
                knobs.sync();
                page.edit();
                keepDraft(c);
            },
        });
    }
    knobs.listen({
        onTurn: (turn) => page.turn(turn),
        onRest: () => {
            page.rest();
            keepDraft(c);
        },
    });
    $('open').addEventListener('change', (event) => {
        openFiles(c, [...event.target.files]);
        event.target.value = ''; // the same files chosen again open again
    });
    // Files dropped on an editor open as with Open… (by their names and
    // texts, whichever editor took the drop); text dragged within or between
    // the editors stays CodeMirror's own. Caught on the way down, before
    // CodeMirror would paste the files' text where they fell.
    const takeFiles = (event) => {
        if (!event.dataTransfer || ![...event.dataTransfer.types].includes('Files')) {
            return;
        }
        event.preventDefault();
        event.stopPropagation();
        if (event.type === 'drop') {
            openFiles(c, [...event.dataTransfer.files]);
        } else {
            event.dataTransfer.dropEffect = 'copy';
        }
    };
    for (const stage of ['vertex', 'fragment']) {
        editors[stage].element.addEventListener('dragover', takeFiles, true);
        editors[stage].element.addEventListener('drop', takeFiles, true);
    }
    // The repository's pair and picture again; what said otherwise goes
    // once its files have come.
    const revert = () =>
        loadRepository(c, () => {
            c.view.showEdited('');
            c.view.say('open-status', '');
            forgetLink(c);
            return null;
        });
    $('revert').addEventListener('click', () =>
        revert().catch((error) =>
            showError(
                c.view,
                `Revert could not fetch the repository's files (${error.message}): is scripts/web.sh still serving the repository?`,
            ),
        ),
    );
    $('save').addEventListener('click', async () => {
        if (!(await saveToFolder(c))) {
            editors.vertex.save();
            editors.fragment.save();
            c.drafts.keep(editedTexts(c));
        }
    });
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
function wireComparison({ page, document, $ }) {
    for (const input of document.querySelectorAll('input[name="compare"]')) {
        input.addEventListener('change', () => input.checked && page.compare(input.value));
    }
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
    wireAddress(c);
    wireLeaving(c);
    followServedFolder(c);
    return { start: () => start(c), showError: (error) => showError(c.view, error) };
}
