// A link to share: the pair in the URL's fragment, compressed.
//
// The fragment is "#pair=" and base64url of a deflate-raw stream
// (CompressionStream) of a small JSON record. A source that is the
// repository's is left out; one that differs is carried either whole or, when
// that is shorter, as the lines that replace a run of the repository's lines
// (its first and last lines unchanged are counted, not carried), together
// with a checksum of the repository's file it applies to. A link made against
// other repository files than the ones served says so instead of building a
// wrong pair. The fragment never reaches the server.

import { fileNames } from '../program/program.js';

export const maxLinkLength = 8000; // what mail, chat and most servers keep whole

const prefix = '#pair=';

// FNV-1a over the text's UTF-16 code units: enough to tell two versions of
// a file apart.
function checksum(text) {
    let h = 0x811c9dc5;
    for (let i = 0; i < text.length; ++i) {
        h = Math.imul(h ^ text.charCodeAt(i), 0x01000193) >>> 0;
    }
    return h.toString(36);
}

// The lines of `text` that differ from `base`: { head, tail, lines } where
// head and tail count the unchanged lines at either end.
function lineDiff(base, text) {
    const a = base.split('\n');
    const b = text.split('\n');
    let head = 0;
    while (head < a.length && head < b.length && a[head] === b[head]) {
        ++head;
    }
    let tail = 0;
    while (tail < a.length - head && tail < b.length - head && a[a.length - 1 - tail] === b[b.length - 1 - tail]) {
        ++tail;
    }
    return { head, tail, lines: b.slice(head, b.length - tail) };
}

function applyDiff(base, { head, tail, lines }) {
    const a = base.split('\n');
    return [...a.slice(0, head), ...lines, ...a.slice(a.length - tail)].join('\n');
}

function encodeSource(text, repository) {
    if (text === repository) {
        return undefined;
    }
    const diff = { base: checksum(repository), ...lineDiff(repository, text) };
    return JSON.stringify(diff).length < JSON.stringify(text).length ? diff : text;
}

const damaged = () => new Error('the link is damaged or cut short: its pair cannot be read');

// What a source's entry may be: left out, a whole text, or a diff.
const wholeCount = (n) => Number.isInteger(n) && n >= 0;
function isEntry(entry) {
    if (entry === undefined || typeof entry === 'string') {
        return true;
    }
    return (
        entry !== null &&
        typeof entry === 'object' &&
        typeof entry.base === 'string' &&
        wholeCount(entry.head) &&
        wholeCount(entry.tail) &&
        Array.isArray(entry.lines) &&
        entry.lines.every((line) => typeof line === 'string')
    );
}

function decodeSource(entry, repository, fileName) {
    if (entry === undefined) {
        return repository;
    }
    if (typeof entry === 'string') {
        return entry;
    }
    if (entry.base !== checksum(repository)) {
        throw new Error(`the link changes a version of ${fileName} other than the one served here`);
    }
    return applyDiff(repository, entry);
}

async function pipe(bytes, stream) {
    const out = new Response(new Blob([bytes]).stream().pipeThrough(stream));
    return new Uint8Array(await out.arrayBuffer());
}

function toBase64Url(bytes) {
    let binary = '';
    for (let i = 0; i < bytes.length; i += 0x8000) {
        binary += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
    }
    return btoa(binary).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
}

function fromBase64Url(text) {
    const binary = atob(text.replace(/-/g, '+').replace(/_/g, '/'));
    return Uint8Array.from(binary, (c) => c.charCodeAt(0));
}

// The fragment for a pair (with its leading "#"), or "" for the repository's.
export async function encodePair(pair, repository) {
    const record = {
        v: encodeSource(pair.vertex, repository.vertex),
        f: encodeSource(pair.fragment, repository.fragment),
    };
    if (record.v === undefined && record.f === undefined) {
        return '';
    }
    const json = new TextEncoder().encode(JSON.stringify(record));
    return prefix + toBase64Url(await pipe(json, new CompressionStream('deflate-raw')));
}

// The pair a fragment carries, or null when it carries none. Throws, with
// words for the page, when the fragment is damaged or made for other files.
export async function decodePair(hash, repository) {
    if (!hash.startsWith(prefix)) {
        return null;
    }
    let record;
    try {
        const json = await pipe(fromBase64Url(hash.slice(prefix.length)), new DecompressionStream('deflate-raw'));
        record = JSON.parse(new TextDecoder().decode(json));
    } catch {
        throw damaged();
    }
    // A record of the page's own making: an object with nothing but v and f.
    const plain = record !== null && typeof record === 'object' && !Array.isArray(record);
    if (!plain || Object.keys(record).some((key) => key !== 'v' && key !== 'f') || !isEntry(record.v) || !isEntry(record.f)) {
        throw damaged();
    }
    if (record.v === undefined && record.f === undefined) {
        return null; // the repository's own pair
    }
    return {
        vertex: decodeSource(record.v, repository.vertex, fileNames.vertex),
        fragment: decodeSource(record.f, repository.fragment, fileNames.fragment),
    };
}
