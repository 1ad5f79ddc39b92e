// The folder and the texts kept elsewhere that the person may take: the
// folder scripts/web.sh serves, named from the first frame (folderWords); a
// file of the pair changed on disk while its editor has edits of its own,
// or a Save found it so (the file's text and the person's side by side in
// CodeMirror's merge view, the changed lines marked, above that stage's
// editor, until the person takes one); and the other drafts kept at the
// address.

import { draftTime } from '../files/drafts.js';

export function folderWords({ $ }) {
    return {
        // Served from a folder (scripts/web.sh): the page says so from its
        // first frame, and its controls name the folder.
        showFolder(served) {
            if (!served) {
                return;
            }
            const name = `${served.folder}/`;
            const writes = served.writable ? 'Save writes into it' : 'it is read-only here';
            $('folder-note').textContent =
                `The pair is the folder ${name}'s: the page started from its files and follows them on disk; ${writes}.`;
            $('folder-note').hidden = false;
            $('revert').title = `The folder ${name}'s two sources and bg0.png again`;
            $('save').title = served.writable
                ? `Write both sources into ${name} (each whole, the one replaced kept as NAME~)`
                : $('save').title;
            // Compare offers the folder's pair and the repository's.
            $('compare-owner').hidden = true;
            $('compare-with').hidden = false;
            $('compare-with').options[0].textContent = `the folder ${name}'s pair`;
        },
    };
}

export function diskWords({ document, $, editors }) {
    const hide = () => {
        $('disk').hidden = true;
        delete $('disk').dataset.stage;
        $('disk').merge?.destroy();
        $('disk').merge = null;
        $('disk-merge').replaceChildren();
    };
    return {
        // Other tabs' drafts at this address, newest first: a button each,
        // which use(draft) takes; none hides the offer.
        offerDrafts(drafts, use) {
            $('draft-offers').hidden = drafts.length === 0;
            $('draft-offer-list').replaceChildren(
                ...drafts.map((draft, i) => {
                    const button = document.createElement('button');
                    button.type = 'button';
                    button.dataset.draft = String(i);
                    button.textContent = `Use the edits of ${draftTime(draft)}`;
                    button.onclick = () => {
                        $('draft-offers').hidden = true;
                        use(draft);
                    };
                    return button;
                }),
            );
        },

        // A file of the pair changed on disk while its editor has edits
        // of its own (or a Save found it so): the file's text and the
        // person's side by side, the changed lines marked (CodeMirror's
        // merge view; the person's side editable, its arrows taking the
        // file's lines), above that stage's editor, with the two ways on.
        async showDiskChange({ stage, words, disk, mine, take, keep }) {
            const box = $('disk');
            const cm = await import('../vendor/codemirror.js');
            box.merge?.destroy();
            $('disk-merge').replaceChildren();
            const readOnly = [cm.EditorState.readOnly.of(true), cm.EditorView.editable.of(false)];
            const merge = new cm.MergeView({
                a: { doc: disk, extensions: [cm.lineNumbers(), cm.EditorView.lineWrapping, ...readOnly] },
                b: { doc: mine, extensions: [cm.lineNumbers(), cm.EditorView.lineWrapping] },
                parent: $('disk-merge'),
                revertControls: 'a-to-b',
                collapseUnchanged: { margin: 3, minSize: 4 },
            });
            box.merge = merge;
            box.dataset.stage = stage;
            $('disk-words').textContent = words;
            editors[stage].element.closest('.source').before(box);
            box.hidden = false;
            // Into view, unless the person is typing in the other editor.
            const typing = document.activeElement?.closest?.('.editor');
            if (!typing || typing === editors[stage].element) {
                box.scrollIntoView({ block: 'nearest' });
            }
            const chosen = (then) => () => {
                const text = merge.b.state.doc.toString();
                hide();
                then(text);
            };
            $('disk-take').onclick = chosen(() => take());
            $('disk-keep').onclick = chosen((text) => keep(text));
        },

        // The side by side goes once the change it showed is no longer so.
        hideDiskChange(stage) {
            if ($('disk').dataset.stage === stage) {
                hide();
            }
        },
    };
}
