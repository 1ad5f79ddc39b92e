// The controls of what leaves the page and what comes in by its address:
// the link (Make a link, Copy) and the address followed (a new #pair=,
// Back, Forward), a clip recorded (its format, progress and Cancel) and
// the frame saved. `c` is the page's parts, as in controls.js.

import { encodePair, maxLinkLength } from '../files/share.js';
import { Cancelled, clipSupport } from '../files/record.js';
import { recordClip } from '../page/clip.js';
import { pairOfAddress, showPair } from '../page/start.js';
import { screenH, screenW } from '../program/program.js';

export function wireShare({ page, view, editors, drafts, location, history, $ }) {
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
            drafts.keep({ vertex: editors.vertex.text, fragment: editors.fragment.text });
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
export function wireRecord({ page, view, $ }) {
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

// The address is followed as a fresh load would be: a new #pair= (pasted,
// Back, Forward) builds its pair; a new ?still= loads the page again.
export function wireAddress(c) {
    const { location } = c;
    const search = location.search;
    c.window.addEventListener('hashchange', () => pairOfAddress(c).then((pair) => showPair(c, pair)));
    c.window.addEventListener('popstate', () => {
        if (location.search !== search) {
            location.reload();
        }
    });
}

// Leaving with edits that exist nowhere else (not saved, not linked, not
// the repository's or the address's) asks first; the draft keeps them too.
export function wireLeaving({ window, drafts, editors }) {
    window.addEventListener('beforeunload', (event) => {
        if (drafts.unkept({ vertex: editors.vertex.text, fragment: editors.fragment.text })) {
            event.preventDefault();
            event.returnValue = '';
        }
    });
}
