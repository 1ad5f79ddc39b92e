// The sources' controls: the editors and knobs (each change built, and
// kept as the tab's draft), Open… and files dropped on an editor, Revert
// and Save (to the folder scripts/web.sh serves, or as downloads).

import { pairOwner } from '../files/folder.js';
import { readSources } from '../files/open.js';
import { saveToFolder } from '../page/folder.js';
import { forgetLink, keepDraft, loadRepository, showPair } from '../page/start.js';
import { editedTexts } from '../page/state.js';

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
    view.showEdited(
        `Opened from files: ${list}. Revert returns to ${pairOwner(c.document)} files; Ctrl-Z in an editor takes its file back.`,
    );
    const names = opened.map(([, { name }]) => name).join(' and ');
    showPair(c, Object.fromEntries(opened.map(([stage, { text }]) => [stage, text])), `opened ${names}: `);
}

export function wireSources(c) {
    const { page, editors, knobs, $ } = c;
    for (const stage of ['vertex', 'fragment']) {
        // The knobs follow the text when the typing pauses, with its build:
        // reading a text takes the parser a good part of a frame.
        editors[stage].listen({
            onChange: () => {
                knobs.sync();
                page.edit();
                keepDraft(c);
                c.view.say('open-status', ''); // what it said of the files is no longer so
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
    // The folder's (or the repository's) pair and picture again; what said otherwise goes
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
            c.view.showError(
                `Revert could not fetch ${pairOwner(c.document)} files (${error.message}): is scripts/web.sh still serving them?`,
            ),
        ),
    );
    $('save').addEventListener('click', async () => {
        // Typing just before the click has its change now, not after what Save says.
        editors.vertex.settle();
        editors.fragment.settle();
        if (!(await saveToFolder(c))) {
            editors.vertex.save();
            editors.fragment.save();
            c.drafts.keep(editedTexts(c));
        }
    });
}
