// The page's controls: the pointer and keys on the picture, the timeline's
// buttons, the editors and knobs, Open (and files dropped on an editor),
// pictures, Revert and Save, the comparison and its split's handle, the link
// and the clip. Each turns an event into one of the page state's named
// changes (page/state.js) and leaves the words to the view (view.js); none
// keeps state of its own.

import { fetchPicture, fetchRepository } from '../files/repository.js';
import { needsParser } from '../glsl/dialect.js';
import { loadReader } from '../glsl/reader.js';
import { decodePair, encodePair, maxLinkLength } from '../files/share.js';
import { readSources } from '../files/open.js';
import { Cancelled, clipSupport } from '../files/record.js';
import { preparePicture } from '../files/picture.js';
import { recordClip } from '../page/clip.js';
import { fileNames, screenH, screenW, startsRipple } from '../program/program.js';

// A picture in place of the one in use, or a message and the old one.
async function usePicture({ page, view, renderer }, blob, name, repositoryPicture = false) {
    let prepared;
    try {
        prepared = await preparePicture(blob, name, renderer.maxTextureSize);
        page.pickPicture(prepared);
    } catch (error) {
        const message = error.message.startsWith(name) ? error.message : `${name}: ${error.message}`;
        view.say('picture-status', `${message}; the previous picture stays`, true);
        return false;
    }
    const what = repositoryPicture ? `${name} (the repository's)` : name;
    view.say('picture-status', `picture: ${what}${prepared.note ? ` (${prepared.note})` : ''}`);
    return true;
}

// Puts a pair's texts in the editors ({ vertex, fragment }, or only one
// of them) and asks for its build.
function showPair({ page, editors, knobs }, pair, note = '') {
    for (const [stage, text] of Object.entries(pair)) {
        editors[stage].text = text;
    }
    knobs.sync();
    page.edit(note);
}

// Where a pointer event lies on the frame, in window pixels from the top
// left (fractional), whatever size the canvas is shown at.
function windowPoint(canvas, event) {
    const box = canvas.getBoundingClientRect();
    return { x: ((event.clientX - box.left) * screenW) / box.width, y: ((event.clientY - box.top) * screenH) / box.height };
}

const showError = (view, error) => view.say('status', String(error.message || error), true);

// The address no longer describes the pair shown (Revert, files opened): its
// #pair= goes, without a hashchange.
function forgetLink({ location, history }) {
    if (location.hash) {
        history.replaceState(null, '', location.pathname + location.search);
    }
}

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
            },
        });
    }
    knobs.listen({ onTurn: (turn) => page.turn(turn), onRest: () => page.rest() });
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
    $('save').addEventListener('click', () => {
        editors.vertex.save();
        editors.fragment.save();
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
}

// The pointer and keys on the picture, in whole window pixels.
function wirePointer({ page, $ }) {
    const canvas = $('frame');
    const point = (event) => {
        const at = windowPoint(canvas, event);
        page.point(Math.floor(at.x), Math.floor(at.y));
    };
    if (!page.record.still) {
        canvas.addEventListener('pointermove', point);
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

function wireShare({ page, view, editors, location, history, $ }) {
    const say = view.say;
    $('share').addEventListener('click', async () => {
        const fragment = await encodePair({ vertex: editors.vertex.text, fragment: editors.fragment.text }, page.record.repository);
        const link = `${location.origin}${location.pathname}${location.search}${fragment}`;
        view.showLink(link);
        if (!fragment) {
            say('share-status', "This is the repository's pair: the plain address shows it.");
        } else if (link.length > maxLinkLength) {
            say(
                'share-status',
                `This pair makes a link of ${link.length} characters, too long to pass around safely (more than ${maxLinkLength}); Save the two files instead.`,
                true,
            );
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
}

// Record with the format chosen (each one the browser cannot make disabled,
// with its reason), its progress and Cancel; Save frame.
function wireRecord({ page, view, $ }) {
    const say = view.say;
    let support = null;
    let recording = null; // the AbortController of the clip being recorded
    view.showRecording(false, false);
    clipSupport(screenW, screenH).then((found) => {
        support = found;
        view.showClipFormats(support);
        view.showRecording(false, true);
    });
    $('record').addEventListener('click', async () => {
        const format = $('record-format').value;
        if (!support || !support[format].codec || recording) {
            return;
        }
        recording = new AbortController();
        view.showRecording(true);
        try {
            const made = await recordClip(page, {
                format,
                codec: support[format].codec,
                signal: recording.signal,
                onProgress: (k) => view.showRecordProgress(k),
            });
            if (made) {
                view.showClip(made, support[format].name).click();
            }
        } catch (error) {
            if (error instanceof Cancelled) {
                say('record-status', 'Recording cancelled: no clip was made.');
            } else {
                say('record-status', `recording failed: ${error.message}`, true);
            }
        } finally {
            recording = null;
            view.showRecording(false, true);
        }
    });
    $('record-cancel').addEventListener('click', () => recording && recording.abort());
    $('save-frame').addEventListener('click', () => view.canvas.toBlob((blob) => blob && view.showFrameFile(blob).click(), 'image/png'));
}

// The pair the address's #pair= carries, or the repository's, with a
// notice of which it is.
async function pairOfAddress({ page, view, location }) {
    const repository = page.record.repository;
    const notice = (text) => view.showEdited(text);
    try {
        const shared = await decodePair(location.hash, repository);
        if (shared) {
            notice("This is an edited pair from a link, not the repository's. Revert returns to the repository's files.");
            return shared;
        }
        notice('');
    } catch (error) {
        notice(`This link's pair could not be used (${error.message}); showing the repository's.`);
    }
    return repository;
}

// The address is followed as a fresh load would be: a new #pair= (pasted,
// Back, Forward) builds its pair; a new ?still= loads the page again.
function wireAddress(c) {
    const { location } = c;
    const search = location.search;
    c.window.addEventListener('hashchange', () => pairOfAddress(c).then((pair) => showPair(c, pair)));
    c.window.addEventListener('popstate', () => {
        if (location.search !== search) {
            location.reload();
        }
    });
}

// The repository's files fetched and put in use: its pair (or, at the
// start, the one the address carries: pairOf(repository)), the knobs' reset
// values, and bg0.png.
async function loadRepository(c, pairOf) {
    const { page, knobs } = c;
    const repository = await fetchRepository();
    page.setRepository(repository);
    knobs.setRepository(repository.vertex, repository.fragment);
    const pair = await pairOf(repository);
    // The reader loads after the first frame; a pair with loops waits for
    // it, so that they are counted before it is drawn, and so does one whose
    // ints GLSL 1.20 may turn into floats, which the page rewrites.
    const shown = pair || repository;
    if (needsParser(shown.vertex) || needsParser(shown.fragment)) {
        await loadReader();
    }
    showPair(c, pair || repository);
    return usePicture(c, await fetchPicture(), fileNames.picture, true);
}

// The repository's files, or the pair of a shared link, and bg0.png.
async function start(c) {
    const { page, view } = c;
    const s = page.record;
    if (s.still && s.still.error) {
        view.showAddressError(s.still.error);
        page.failed();
    }
    await loadRepository(c, () => pairOfAddress(c));
    if (!s.picture) {
        throw new Error(`${fileNames.picture} could not be shown`);
    }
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
    wireAddress(c);
    return { start: () => start(c), showError: (error) => showError(c.view, error) };
}
