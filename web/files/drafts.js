// Drafts: the editors' texts kept in the browser (localStorage) as they
// change, under the address they were made at, so that a reload or a tab
// closed and opened again at that address brings them back. A draft is
// dropped once the texts are the pair the address shows anyway (the
// repository's, or the link's), and a link's pair is never overwritten by a
// draft made at another address: the address is the key.
//
// The texts that exist elsewhere too (the address's pair, a link made, a
// Save) are "kept"; leaving the page with texts that are not asks first.

import { sameTexts } from '../processes/build.js';

const prefix = 'shaderdemo:draft:';

// A store over a Storage (localStorage, or none where the browser refuses
// it); key is the address.
export function createDrafts(storage) {
    const record = { kept: [] }; // the pairs that exist elsewhere
    const safely = (f, fallback = null) => {
        try {
            return storage ? f() : fallback;
        } catch {
            return fallback; // a full or refused storage: the draft is not kept
        }
    };
    return {
        // The draft at an address: { vertex, fragment, savedAt } or null.
        load(key) {
            return safely(() => {
                const draft = JSON.parse(storage.getItem(prefix + key));
                return draft && typeof draft.vertex === 'string' && typeof draft.fragment === 'string' ? draft : null;
            });
        },
        // Keeps the texts at an address, or drops the draft there where
        // they exist elsewhere anyway (the repository's, the link's, saved).
        save(key, texts) {
            const known = record.kept.some((k) => sameTexts(k, texts));
            safely(() =>
                known ? storage.removeItem(prefix + key) : storage.setItem(prefix + key, JSON.stringify({ ...texts, savedAt: Date.now() })),
            );
        },
        drop(key) {
            safely(() => storage.removeItem(prefix + key));
        },
        // A pair that now exists elsewhere (shown from the address, linked,
        // saved to files).
        keep(texts) {
            record.kept.push({ vertex: texts.vertex, fragment: texts.fragment });
            record.kept = record.kept.slice(-8);
        },
        // Whether leaving would lose these texts.
        unkept: (texts) => !record.kept.some((k) => sameTexts(k, texts)),
    };
}

// When a draft was saved, in the page's words.
export const draftTime = (draft) => new Date(draft.savedAt).toLocaleString('en-GB', { dateStyle: 'medium', timeStyle: 'short' });
