// Sources from files: one or two shader files, chosen with "Open…" or
// dropped on an editor, each sent to the stage it is for.
//
// A file's stage is told by its name first, as the program's own are named
// (myShaderVert.glsl, myShaderFrag2.glsl: a word "vert" or "frag" in the
// name, or an extension .vert, .vs, .frag, .fs), and otherwise by what the
// reader finds it writes: gl_Position is a vertex source's output,
// gl_FragColor or gl_FragData a fragment source's. Nothing is taken unless
// every file given is: a file that is not text, is larger than a source
// could sensibly be, or whose stage cannot be told is refused by name, and
// the editors keep what they hold.

import { read } from '../glsl/reader.js';

export const maxSourceBytes = 1024 * 1024;

const stageWords = {
    vert: 'vertex',
    vertex: 'vertex',
    vs: 'vertex',
    frag: 'fragment',
    fragment: 'fragment',
    fs: 'fragment',
};

// The stages a file name names: its words, split at camelCase, digits and
// anything not a letter ("myShaderFrag2.glsl": my, shader, frag, glsl).
function stagesByName(name) {
    const words = name
        .replace(/([a-z])([A-Z])/g, '$1 $2')
        .toLowerCase()
        .split(/[^a-z]+/);
    return new Set(words.map((w) => stageWords[w]).filter(Boolean));
}

// 'vertex', 'fragment', or null when neither the name nor the text tells.
export function stageOf(name, text) {
    for (const stages of [stagesByName(name), read(text).stages]) {
        if (stages.size === 1) {
            return [...stages][0];
        }
    }
    return null;
}

// A control character other than tab, the line breaks and form feed.
function hasControl(text) {
    for (let i = 0; i < text.length; ++i) {
        const c = text.charCodeAt(i);
        if ((c < 32 && !(c >= 9 && c <= 13)) || c === 127) {
            return true;
        }
    }
    return false;
}

// Text as a shader source may be: UTF-8 (a byte-order mark dropped), and no
// control characters but tab, line breaks and form feed.
function textOf(name, bytes) {
    let text;
    try {
        text = new TextDecoder('utf-8', { fatal: true }).decode(bytes);
    } catch {
        text = null;
    }
    if (text === null || hasControl(text)) {
        return { error: `${name} is not a text file, so it cannot be a shader source` };
    }
    return { text };
}

const sizeText = (bytes) => (bytes >= 1024 * 1024 ? `${(bytes / (1024 * 1024)).toFixed(1)} MB` : `${Math.round(bytes / 1024)} KB`);

// files: File or Blob objects with a name. Resolves to { vertex, fragment },
// each { name, text } or absent; rejects with an Error that names the file
// (or the files) it cannot take, having taken none.
export async function readSources(files) {
    if (files.length === 0 || files.length > 2) {
        throw new Error(`Open takes one or two shader files, one of each stage (${files.length} were given); the editors are unchanged`);
    }
    const sources = {};
    for (const file of files) {
        const name = file.name || 'the file';
        if (file.size > maxSourceBytes) {
            throw new Error(
                `${name} is ${sizeText(file.size)}, more than the ${sizeText(maxSourceBytes)} a shader source may be here; the editors are unchanged`,
            );
        }
        const { text, error } = textOf(name, new Uint8Array(await file.arrayBuffer()));
        if (error) {
            throw new Error(`${error}; the editors are unchanged`);
        }
        const stage = stageOf(name, text);
        if (!stage) {
            throw new Error(
                `${name}: neither its name (…Vert…, …Frag…) nor what it writes (gl_Position, gl_FragColor) says which stage it is for; the editors are unchanged`,
            );
        }
        if (sources[stage]) {
            throw new Error(`${sources[stage].name} and ${name} are both ${stage} sources: open one of each; the editors are unchanged`);
        }
        sources[stage] = { name, text };
    }
    return sources;
}
