// The page's boot: reads the address, creates the parts, fetches the
// folder's (or the repository's) pair and picture, and starts the paint
// loop. The parts, a folder a layer (docs/page.md): program/ the program's
// facts, glsl/ what is read from and done to shader text, gl/ the renderer,
// processes/ the build, the drag, the comparison, the inspector and the
// sweep sheet, files/ what comes from and goes to files, addresses, drafts
// and the folder, page/ the page state and its paint loop, ui/ the
// controls, editors, knobs and words. See index.html for what the page
// shows and its controls.

import { createRenderer } from './gl/render.js';
import { loadReader } from './glsl/reader.js';
import { sameTexts } from './processes/build.js';
import { editedTexts } from './page/state.js';
import { parseStill } from './files/still.js';
import { startLoop } from './page/loop.js';
import { createPage, failedToStart } from './page/state.js';
import { createDrafts } from './files/drafts.js';
import { fileNames } from './program/program.js';
import { createControls } from './ui/controls.js';
import { createEditor } from './ui/editor.js';
import { createKnobs } from './ui/knobs.js';
import { createView } from './ui/view.js';

const $ = (id) => document.getElementById(id);

// The browser's localStorage or this tab's sessionStorage, or null where
// it refuses it (a private mode, a file opened from disk in some browsers).
function storageOrNull(kind = 'localStorage') {
    try {
        return window[kind];
    } catch {
        return null;
    }
}

function boot() {
    let renderer;
    try {
        renderer = createRenderer($('frame'));
    } catch (error) {
        $('log').textContent = error.message;
        failedToStart(document.documentElement);
        throw error;
    }
    const editors = {};
    for (const stage of ['vertex', 'fragment']) {
        editors[stage] = createEditor({ element: $(stage), fileName: fileNames[stage], labelledBy: `${stage}-name`, describedBy: 'keys' });
    }
    const view = createView(document, editors);
    const page = createPage({ renderer, editors, view, root: document.documentElement, still: parseStill(location.search) });
    renderer.listen({ lost: () => page.lose(), restored: () => page.restore() });
    const knobs = createKnobs($('knobs'), editors);
    const drafts = createDrafts(storageOrNull(), storageOrNull('sessionStorage'));
    const controls = createControls({ page, view, editors, knobs, drafts, renderer, window, document, location, history });
    // The editors' CodeMirror and the shader reader load after the first
    // frame, so that the frame does not wait for them; the knobs appear
    // once the reader has read the sources, and edited sources that did not
    // build are built again, for the reader's words on why.
    const attachEditors = () => {
        Object.values(editors).forEach((editor) => editor.attach().catch((error) => controls.showError(error)));
        loadReader().then(() => {
            knobs.sync();
            if (!sameTexts(editedTexts(page), page.record.pairTexts)) {
                page.edit();
            }
        });
    };
    const afterFirstFrame = () => (page.record.frames > 0 || page.record.lost ? attachEditors() : requestAnimationFrame(afterFirstFrame));
    controls
        .start()
        .then(() => {
            startLoop(page);
            requestAnimationFrame(afterFirstFrame);
        })
        .catch((error) => {
            controls.showError(error);
            page.failed();
            attachEditors();
        });
}

boot();
