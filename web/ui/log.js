// The build log: the page's or the compiler's diagnostics on a pair that
// did not build (glsl/diagnostics.js), under the stage each belongs to; a
// diagnostic on a line of a source is a button that goes to it.

import { logLine } from '../glsl/diagnostics.js';

const headings = { vertex: 'vertex shader:', fragment: 'fragment shader:', link: 'link:' };

export function showLog(element, diagnostics, editors) {
    element.replaceChildren();
    let stage = null;
    for (const d of diagnostics) {
        if (d.stage !== stage) {
            stage = d.stage;
            element.append(`${headings[stage]}\n`);
        }
        if (d.line > 0 && editors[d.stage]) {
            const button = document.createElement('button');
            button.type = 'button';
            button.textContent = logLine(d);
            button.title = `go to line ${d.line} of ${editors[d.stage].fileName}`;
            button.addEventListener('click', () => editors[d.stage].goTo(d.line));
            element.append(button);
        } else {
            element.append(`${logLine(d)}\n`);
        }
    }
}
