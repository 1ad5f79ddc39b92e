// The repository's own files, fetched from data/ beside the page (or the
// folder scripts/web.sh serves), fresh every time (an edit on disk shows on
// Revert) and never copied: the page runs exactly what the program loads.

import { fileNames } from '../program/program.js';
import { folderOf, pairUrl } from './folder.js';

// From the folder scripts/web.sh serves, or data/ beside the page.
const urlOf = (name) => pairUrl(folderOf(document), name);

async function fetchFile(name) {
    const url = urlOf(name);
    const response = await fetch(url, { cache: 'no-store' });
    if (!response.ok) {
        throw new Error(`${url}: ${response.status} ${response.statusText}`);
    }
    return response;
}

// One of the program's sources, by its file name: { text, version }, the
// version the folder's server gives it (its ETag; null served otherwise).
export async function fetchSource(name) {
    const response = await fetchFile(name);
    return { text: await response.text(), version: response.headers.get('etag') };
}

// The program's two sources, each { text, version }: { vertex, fragment }.
export async function fetchRepository() {
    const [vertex, fragment] = await Promise.all([fileNames.vertex, fileNames.fragment].map(fetchSource));
    return { vertex, fragment };
}

// The repository's own pair from data/ beside the page, whatever folder
// is served: { vertex, fragment } texts.
export async function fetchDataPair() {
    const fetched = await Promise.all(
        [fileNames.vertex, fileNames.fragment].map(async (name) => {
            const response = await fetch(pairUrl(null, name), { cache: 'no-store' });
            if (!response.ok) {
                throw new Error(`data/${name}: ${response.status} ${response.statusText}`);
            }
            return response.text();
        }),
    );
    return { vertex: fetched[0], fragment: fetched[1] };
}

// The program's picture, as a Blob.
export const fetchPicture = async () => (await fetchFile(fileNames.picture)).blob();
