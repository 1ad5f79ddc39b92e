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

// Writes one file of the pair; resolves to what the server said, or throws
// with its reason.
export async function writeFile(served, name, body) {
    const response = await fetch(`/pair/${name}`, { method: 'PUT', headers: { 'x-pair-token': served.token }, body });
    if (!response.ok) {
        throw new Error(`${name} was not saved: ${(await response.text()).trim()} (${response.status})`);
    }
    return response.json();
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
