// The pair's folder as the page works with it when scripts/web.sh serves it
// (files/folder.js): Save writes the edited sources into it, a pair the
// program would refuse only once the person has confirmed it; and a file
// changed on disk (another editor, git) comes into an editor with no edits
// of its own at once, or, where the person has edits that differ, is
// offered beside them, neither lost; and Save never writes over a change
// on disk it has not seen: the two texts are shown side by side until the
// person chooses. `c` is the page's parts.

import { checkSource } from '../glsl/check/index.js';
import { read } from '../glsl/reader.js';
import { fileNames } from '../program/program.js';
import { followFolder, folderOf, writeFile } from '../files/folder.js';
import { fetchPicture, fetchSource } from '../files/repository.js';
import { showPair, usePicture } from './start.js';

const stageOf = { [fileNames.vertex]: 'vertex', [fileNames.fragment]: 'fragment' };

// The first reason the program would refuse the pair, or null.
function programRefusal(texts) {
    for (const stage of ['vertex', 'fragment']) {
        const refused = checkSource(read(texts[stage]), stage).find((d) => d.refusedBy === 'program');
        if (refused) {
            return `${fileNames[stage]}, line ${refused.line}: ${refused.message}`;
        }
    }
    return null;
}

// Writes one source over the version its editor started from: true where
// written; where the file changed on disk since, nothing is written and
// the two texts are shown side by side for the person to choose.
async function writeSource(c, served, stage, text, over = c.page.record.folder[stage].version) {
    const name = fileNames[stage];
    const written = await writeFile(served, name, text, over);
    if (written.changed) {
        offerBoth(c, served, stage, written.changed, `${name} changed in ${served.folder}/ since you read it, so it was not saved.`);
        return false;
    }
    c.page.startFrom(stage, text, written.version);
    return true;
}

// Saves both sources to the folder; true where it did (or was asked not to).
export async function saveToFolder(c) {
    const served = folderOf(c.document);
    if (!served || !served.writable) {
        return false;
    }
    const texts = { vertex: c.editors.vertex.text, fragment: c.editors.fragment.text };
    const refusal = programRefusal(texts);
    if (refusal && !c.window.confirm(`The program would refuse this pair:\n${refusal}\n\nSave it to ${served.folder}/ all the same?`)) {
        c.view.say('open-status', `not saved: ${refusal}`, true);
        return true;
    }
    try {
        const saved = [];
        let held = false;
        for (const stage of ['vertex', 'fragment']) {
            if (texts[stage] !== c.page.record.folder[stage].text) {
                if (await writeSource(c, served, stage, texts[stage])) {
                    saved.push(fileNames[stage]);
                } else {
                    held = true;
                }
            }
        }
        c.drafts.keep(texts);
        const words = saved.length
            ? `saved ${saved.join(' and ')} to ${served.folder}/`
            : held
              ? ''
              : `${served.folder}/ holds these sources already`;
        c.view.say('open-status', held ? `${words}${words && '; '}a file changed on disk: choose at its editor` : words, held);
    } catch (error) {
        c.view.say('open-status', error.message, true);
    }
    return true;
}

// The file's text beside the person's for `stage`: keep theirs (written
// over the file's version), take the file's, or merge by hand in the
// view and keep that. Nothing is written until one is chosen.
function offerBoth(c, served, stage, disk, words) {
    const name = fileNames[stage];
    c.view.showDiskChange({
        stage,
        words,
        disk: disk.text,
        mine: c.editors[stage].text,
        take: () => {
            c.page.startFrom(stage, disk.text, disk.version);
            showPair(c, { [stage]: disk.text }, `${name} from ${served.folder}/: `);
            c.view.say('open-status', `took ${name} from ${served.folder}/`);
        },
        keep: async (text) => {
            if (text !== c.editors[stage].text) {
                showPair(c, { [stage]: text }, `${name} merged: `);
            }
            try {
                if (await writeSource(c, served, stage, text, disk.version)) {
                    c.view.say('open-status', `saved ${name} to ${served.folder}/ over the file's change`);
                }
            } catch (error) {
                c.view.say('open-status', error.message, true);
            }
        },
    });
}

// A source changed on disk: into its editor where that has no edits of its
// own, else offered beside them.
async function takeSource(c, served, name) {
    const stage = stageOf[name];
    const disk = await fetchSource(name);
    const from = c.page.record.folder[stage];
    const mine = c.editors[stage].text;
    if (disk.version === from.version) {
        c.view.hideDiskChange(stage);
        return;
    }
    if (mine === from.text || mine === disk.text) {
        c.page.startFrom(stage, disk.text, disk.version);
        if (mine !== disk.text) {
            showPair(c, { [stage]: disk.text }, `${name} changed in ${served.folder}/: `);
            c.view.say('open-status', `took ${name} from ${served.folder}/ (changed on disk)`);
        }
        c.view.hideDiskChange(stage);
        return;
    }
    offerBoth(
        c,
        served,
        stage,
        disk,
        `${name} changed in ${served.folder}/ while you have edits of it: yours stay in the editor until you choose.`,
    );
}

// The picture changed on disk: drawn, and said.
async function takePicture(c, served, name) {
    if (await usePicture(c, await fetchPicture(), name, true)) {
        c.view.say('open-status', `${name} changed in ${served.folder}/: the new picture is drawn`);
    }
}

// Follows the folder the page was served from (nothing where there is none).
export function followServedFolder(c) {
    const served = folderOf(c.document);
    if (!served) {
        return;
    }
    followFolder(served, (name) =>
        (name === fileNames.picture ? takePicture(c, served, name) : takeSource(c, served, name)).catch((error) =>
            c.view.say('open-status', `${name} changed on disk but could not be read: ${error.message}`, true),
        ),
    );
}
