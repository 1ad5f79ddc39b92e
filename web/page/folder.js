// The pair's folder as the page works with it when scripts/web.sh serves it
// (files/folder.js): Save writes the edited sources into it, a pair the
// program would refuse only once the person has confirmed it; and a file
// changed on disk (another editor, git) comes into an editor with no edits
// of its own at once, or, where the person has edits that differ, is
// offered beside them, neither lost. `c` is the page's parts.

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
        for (const stage of ['vertex', 'fragment']) {
            if (texts[stage] !== c.known[stage]) {
                await writeFile(served, fileNames[stage], texts[stage]);
                c.known[stage] = texts[stage];
                saved.push(fileNames[stage]);
            }
        }
        c.drafts.keep(texts);
        c.view.say(
            'open-status',
            saved.length ? `saved ${saved.join(' and ')} to ${served.folder}/` : `${served.folder}/ holds these sources already`,
        );
    } catch (error) {
        c.view.say('open-status', error.message, true);
    }
    return true;
}

// A source changed on disk: into its editor where that has no edits of its
// own, else offered beside them.
async function takeSource(c, served, name) {
    const stage = stageOf[name];
    const text = await fetchSource(name);
    if (text === c.known[stage] || text === c.editors[stage].text) {
        c.known[stage] = text;
        return;
    }
    const untouched = c.editors[stage].text === c.known[stage];
    c.known[stage] = text;
    if (untouched) {
        showPair(c, { [stage]: text }, `${name} changed in ${served.folder}/: `);
        c.view.say('open-status', `took ${name} from ${served.folder}/ (changed on disk)`);
        return;
    }
    c.view.showDiskChange({
        words: `${name} changed in ${served.folder}/ while you have edits of it: yours stay in the editor; the file's is here.`,
        text,
        take: () => showPair(c, { [stage]: text }, `${name} from ${served.folder}/: `),
    });
}

// Follows the folder the page was served from (nothing where there is none).
export function followServedFolder(c) {
    const served = folderOf(c.document);
    if (!served) {
        return;
    }
    followFolder(served, (name) =>
        (name === fileNames.picture ? fetchPicture().then((blob) => usePicture(c, blob, name, true)) : takeSource(c, served, name)).catch(
            (error) => c.view.say('open-status', `${name} changed on disk but could not be read: ${error.message}`, true),
        ),
    );
}
