// The page's start: the repository's files fetched and put in use (its
// pair, or the one the address carries; the knobs' reset values; bg0.png),
// waiting for the shader reader where the pair needs it, and the pieces of
// it that Revert, Open and a new address ask for again. `c` is the page's
// parts: { page, view, editors, knobs, renderer, location, history }.

import { fetchPicture, fetchRepository } from '../files/repository.js';
import { decodePair } from '../files/share.js';
import { preparePicture } from '../files/picture.js';
import { needsParser } from '../glsl/check/index.js';
import { loadReader, read } from '../glsl/reader.js';
import { fileNames } from '../program/program.js';
import { draftTime } from '../files/drafts.js';
import { folderOf, pairOwner } from '../files/folder.js';
import { sameTexts } from '../processes/build.js';

// A picture in place of the one in use, or a message and the old one.
export async function usePicture({ page, view, renderer, document }, blob, name, repositoryPicture = false) {
    let prepared;
    try {
        prepared = await preparePicture(blob, name, renderer.maxTextureSize);
        page.pickPicture(prepared);
    } catch (error) {
        const message = error.message.startsWith(name) ? error.message : `${name}: ${error.message}`;
        view.say('picture-status', `${message}; the previous picture stays`, true);
        return false;
    }
    const what = repositoryPicture ? `${name} (${pairOwner(document)})` : name;
    view.say('picture-status', `picture: ${what}${prepared.note ? ` (${prepared.note})` : ''}`);
    return true;
}

// Puts a pair's texts in the editors ({ vertex, fragment }, or only one
// of them) and asks for its build.
export function showPair({ page, editors, knobs, drafts, location }, pair, note = '') {
    for (const [stage, text] of Object.entries(pair)) {
        editors[stage].text = text;
    }
    knobs.sync();
    page.edit(note);
    keepDraft({ drafts, editors, location });
}

// The address no longer describes the pair shown (Revert, files opened): its
// #pair= goes, without a hashchange.
export function forgetLink({ location, history }) {
    if (location.hash) {
        history.replaceState(null, '', location.pathname + location.search);
    }
}

// The pair the address's #pair= carries, or the repository's, with a
// notice of which it is.
export async function pairOfAddress({ page, view, location }) {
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

// The repository's files fetched and put in use: its pair (or, at the
// start, the one the address carries: pairOf(repository)), the knobs' reset
// values, and bg0.png.
// restoring: at the start, where a draft kept at the address is shown in
// place of the address's pair.
export async function loadRepository(c, pairOf, restoring = false) {
    const { page, knobs } = c;
    const fetched = await fetchRepository();
    const repository = { vertex: fetched.vertex.text, fragment: fetched.fragment.text };
    for (const stage of ['vertex', 'fragment']) {
        page.startFrom(stage, fetched[stage].text, fetched[stage].version);
    }
    page.setRepository(repository);
    knobs.setRepository(repository.vertex, repository.fragment);
    const pair = await pairOf(repository);
    // The reader loads after the first frame; a pair with loops waits for
    // it, so that they are counted before it is drawn, and so does one whose
    // ints GLSL 1.20 may turn into floats, which the page rewrites.
    const own = pair || repository;
    c.drafts.keep(repository);
    c.drafts.keep(own);
    // This tab's draft (a reload), or else, in a new tab, the newest another
    // tab left at this address, the others offered.
    const key = addressKey(c.location);
    const mine = restoring ? c.drafts.load(key) : null;
    const others = restoring && !mine && c.drafts.fresh ? c.drafts.others(key).filter((d) => !sameTexts(d, own)) : [];
    const draft = mine || others[0] || null;
    const shown = draft && !sameTexts(draft, own) ? draft : own;
    if (needsParser(read(shown.vertex)) || needsParser(read(shown.fragment))) {
        await loadReader();
    }
    showPair(c, { vertex: shown.vertex, fragment: shown.fragment });
    if (shown === draft) {
        const whose = mine ? 'this tab kept them' : 'another tab at this address made them, and this browser kept them';
        c.view.showEdited(`Your edits of ${draftTime(draft)} are back: ${whose}. Revert returns to ${pairOwner(c.document)} files.`);
        c.view.offerDrafts(others.slice(mine ? 0 : 1), (chosen) => {
            showPair(c, { vertex: chosen.vertex, fragment: chosen.fragment });
            c.view.showEdited(`Your edits of ${draftTime(chosen)} are back. Revert returns to ${pairOwner(c.document)} files.`);
        });
    }
    return usePicture(c, await fetchPicture(), fileNames.picture, true);
}

// The key of an address's drafts: the page's path, its query and its #pair=.
export const addressKey = (location) => location.pathname + location.search + location.hash;

// The editors' texts kept as the address's draft (or its draft dropped,
// where they exist elsewhere).
export const keepDraft = ({ drafts, editors, location }) =>
    drafts.save(addressKey(location), { vertex: editors.vertex.text, fragment: editors.fragment.text });

// The repository's files, or the pair of a shared link, and bg0.png.
export async function start(c) {
    const { page, view } = c;
    const s = page.record;
    view.showFolder(folderOf(c.document));
    if (s.still && s.still.error) {
        view.showAddressError(s.still.error);
        page.failed();
    }
    await loadRepository(c, () => pairOfAddress(c), true);
    if (!s.picture) {
        throw new Error(`${fileNames.picture} could not be shown`);
    }
}
