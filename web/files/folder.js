// The pair's folder, where the page is served by scripts/web.sh (its
// server, scripts/pair-server.mjs): the page's token and the folder's name
// from the page itself, the pair's files read from the folder, written
// whole to it, and its changes on disk followed. Served any other way (a
// static host, a file opened from disk) there is no folder, and Save
// downloads.

import { fileNames } from '../program/program.js';

// { token, folder, writable } from the page's <meta name="pair-server">, or null.
export function folderOf(document) {
    const meta = document.querySelector('meta[name="pair-server"]');
    return meta ? { token: meta.content, folder: meta.dataset.folder, writable: meta.dataset.writable === 'true' } : null;
}

// Where the page reads a file of the pair.
export const pairUrl = (served, name) => (served ? `/pair/${name}` : `../data/${name}`);

// Writes one file of the pair over the version the page read (null where
// there was none). Resolves to { version } once written, or { changed: {
// text, version } } where the file on disk is no longer that version (the
// server wrote nothing); throws with the server's reason otherwise.
export async function writeFile(served, name, body, version) {
    const precondition = version ? { 'if-match': version } : { 'if-none-match': '*' };
    const response = await fetch(`/pair/${name}`, { method: 'PUT', headers: { 'x-pair-token': served.token, ...precondition }, body });
    if (response.status === 409) {
        const { text, version: now } = await response.json();
        return { changed: { text: text ?? '', version: now } };
    }
    if (!response.ok) {
        const why = response.headers.get('content-type')?.startsWith('application/json')
            ? (await response.json()).why
            : (await response.text()).trim();
        throw new Error(`${name} was not saved: ${why} (${response.status})`);
    }
    return { version: (await response.json()).version };
}

// The program's own values at a pixel of the folder's pair, tick (null:
// before any click) and pointer (the local server's GET /pair/inspect):
// its answer, { renderer, state, rgba, rows: [{ name, value }] } or {
// unavailable, lines }; throws with the server's reason for a refusal.
export async function programValuesAt(served, { x, y, tick, pointer }) {
    const query = new URLSearchParams({ x, y, px: pointer.x, py: pointer.y, ...(tick === null ? {} : { tick }) });
    const response = await fetch(`/pair/inspect?${query}`, { headers: { 'x-pair-token': served.token }, cache: 'no-store' });
    const body = await response.json().catch(() => ({ why: `${response.status} ${response.statusText}` }));
    if (!response.ok) {
        throw Object.assign(new Error(body.why), { status: response.status });
    }
    return body;
}

// Calls onChange(name) whenever a file of the pair changes on disk.
export function followFolder(served, onChange) {
    const events = new EventSource(`/pair/events?token=${encodeURIComponent(served.token)}`);
    events.onmessage = (event) => {
        const { name } = JSON.parse(event.data);
        if (Object.values(fileNames).includes(name)) {
            onChange(name);
        }
    };
    return () => events.close();
}

// Whose pair the page starts from, in its words: "the folder data/'s" (as
// the server names it) or "the repository's"; ownerWord: "folder" or
// "repository".
export function pairOwner(document) {
    const served = folderOf(document);
    return served ? `the folder ${served.folder}/'s` : "the repository's";
}
export const ownerWord = (document) => (folderOf(document) ? 'folder' : 'repository');
