// The page's boot: reads the address, creates the parts, fetches the
// repository's pair and picture, and starts the paint loop. What each part
// owns: the state and its named changes (state.js), the paint loop
// (loop.js), the renderer (render.js), what the page says (view.js), the
// controls (controls.js). See index.html for what the page shows and its
// controls.

import { createControls } from './controls.js';
import { createEditor } from './editor.js';
import { createKnobs } from './knobs.js';
import { startLoop } from './loop.js';
import { createRenderer } from './render.js';
import { createPage, failedToStart } from './state.js';
import { parseStill } from './still.js';
import { createView } from './view.js';

const $ = (id) => document.getElementById(id);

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
    for (const [stage, fileName] of [
        ['vertex', 'myShaderVert.glsl'],
        ['fragment', 'myShaderFrag2.glsl'],
    ]) {
        editors[stage] = createEditor({ element: $(stage), fileName, labelledBy: `${stage}-name`, describedBy: 'keys' });
    }
    const view = createView(document, editors);
    const page = createPage({ renderer, editors, view, root: document.documentElement, still: parseStill(location.search) });
    renderer.listen({ lost: () => page.lose(), restored: () => page.restore() });
    const knobs = createKnobs($('knobs'), editors);
    const controls = createControls({ page, view, editors, knobs, renderer, window, document, location, history });
    // The editors' CodeMirror loads after the first frame, so that the frame
    // does not wait for it.
    const attachEditors = () => Object.values(editors).forEach((editor) => editor.attach().catch((error) => controls.showError(error)));
    const afterFirstFrame = () => (page.state.frames > 0 || page.state.lost ? attachEditors() : requestAnimationFrame(afterFirstFrame));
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
