// Drafts: the editors' texts kept in the browser (localStorage) as they
// change, each tab's its own, under the address it was made at. A reload of
// a tab brings back that tab's draft; the address opened anew (a new tab, a
// tab closed and opened again) brings back the newest draft made there that
// exists nowhere else, and offers the others. Another tab's typing, reload
// or Revert never touches this tab's draft. A draft is dropped once the
// texts are the pair the address shows anyway (the folder's or the
// repository's, or the link's), and a link's pair is never overwritten by a
// draft made at another address: the address is part of the key.
//
// The texts that exist elsewhere too (the address's pair, a link made, a
// Save) are "kept"; leaving the page with texts that are not asks first.

import { sameTexts } from '../processes/build.js';

const prefix = 'shaderdemo:draft:';
const tabKey = 'shaderdemo:tab';
// What an address keeps at most, the newest first, and for how long.
const mostAnAddress = 12;
const keptMs = 30 * 24 * 3600 * 1000;

// This tab's name, and whether the tab is new: kept in its sessionStorage,
// which a reload keeps and a new tab does not have.
function tabOf(session) {
    const kept = session?.getItem(tabKey);
    const tab = kept || `${Date.now().toString(36)}-${Math.random().toString(36).slice(2, 8)}`;
    session?.setItem(tabKey, tab);
    return { tab, fresh: !kept };
}

const isDraft = (draft) => draft && typeof draft.vertex === 'string' && typeof draft.fragment === 'string';

// Every tab's draft at an address in a Storage: [{ storageKey, tab, draft
// }], newest first.
function draftsAt(storage, key) {
    const found = [];
    for (let i = 0; i < storage.length; ++i) {
        const name = storage.key(i);
        const at = name.lastIndexOf('\u0000');
        if (name.startsWith(prefix) && at >= 0 && name.slice(prefix.length, at) === key) {
            const draft = JSON.parse(storage.getItem(name));
            if (isDraft(draft)) {
                found.push({ storageKey: name, tab: name.slice(at + 1), draft });
            }
        }
    }
    return found.sort((a, b) => (b.draft.savedAt || 0) - (a.draft.savedAt || 0));
}

// A store over a Storage (localStorage, or none where the browser refuses
// it) and the tab's sessionStorage; key is the address.
export function createDrafts(storage, session = null) {
    const record = { kept: [] }; // the pairs that exist elsewhere
    const safely = (f, fallback = null) => {
        try {
            return storage ? f() : fallback;
        } catch {
            return fallback; // a full or refused storage: the draft is not kept
        }
    };
    const { tab, fresh } = safely(() => tabOf(session), { tab: 'this-tab', fresh: true });
    const own = (key) => `${prefix}${key}\u0000${tab}`;
    const atAddress = (key) => safely(() => draftsAt(storage, key), []);
    // Drafts past their time, or past the most an address keeps, go.
    const prune = (key) => {
        const now = Date.now();
        atAddress(key).forEach(({ storageKey, draft }, i) => {
            if (i >= mostAnAddress || now - (draft.savedAt || 0) > keptMs) {
                storage.removeItem(storageKey);
            }
        });
    };
    const known = (texts) => record.kept.some((k) => sameTexts(k, texts));
    return {
        // Whether this tab is new (not a reload of one): it may take the
        // drafts other tabs left.
        fresh,
        // This tab's draft at an address: { vertex, fragment, savedAt } or null.
        load: (key) => atAddress(key).find((d) => d.tab === tab)?.draft ?? null,
        // The other tabs' drafts at an address that exist nowhere else, newest
        // first, one for each pair of texts.
        others(key) {
            const seen = [];
            for (const { tab: other, draft } of atAddress(key)) {
                if (other !== tab && !known(draft) && !seen.some((s) => sameTexts(s, draft))) {
                    seen.push(draft);
                }
            }
            return seen;
        },
        // Keeps the texts as this tab's draft at an address, or drops it
        // where they exist elsewhere anyway (the repository's, the link's, saved).
        save(key, texts) {
            safely(() => {
                if (known(texts)) {
                    storage.removeItem(own(key));
                } else if (!sameTexts(JSON.parse(storage.getItem(own(key))), texts)) {
                    // (the same texts again keep the time they were made)
                    storage.setItem(own(key), JSON.stringify({ vertex: texts.vertex, fragment: texts.fragment, savedAt: Date.now() }));
                    prune(key);
                }
            });
        },
        // Drops this tab's draft at an address.
        drop(key) {
            safely(() => storage.removeItem(own(key)));
        },
        // A pair that now exists elsewhere (shown from the address, linked,
        // saved to files).
        keep(texts) {
            record.kept.push({ vertex: texts.vertex, fragment: texts.fragment });
            record.kept = record.kept.slice(-8);
        },
        // Whether leaving would lose these texts.
        unkept: (texts) => !known(texts),
    };
}

// When a draft was saved, in the page's words.
export const draftTime = (draft) => new Date(draft.savedAt).toLocaleString('en-GB', { dateStyle: 'medium', timeStyle: 'short' });
