// The table of small edits of the repository's pair (tests/fixtures/pairs.txt),
// each with where it builds; read by the page's tests as tests/pairs_tests.cpp
// reads it for the program.
import { readFile } from 'node:fs/promises';
import path from 'node:path';
import { repo } from './browser.js';

// [{ name, builds: 'both' | 'program' | 'neither', says, at, vertex,
// fragment }], the two sources with the case's edits made; `at` defaults to
// the first "to" line.
export async function readPairs() {
    const table = await readFile(path.join(repo, 'tests/fixtures/pairs.txt'), 'utf8');
    const sources = {
        vertex: await readFile(path.join(repo, 'data/myShaderVert.glsl'), 'utf8'),
        fragment: await readFile(path.join(repo, 'data/myShaderFrag2.glsl'), 'utf8'),
    };
    const cases = [];
    let current = null;
    let stage = null;
    for (const line of table.split('\n')) {
        if (line.trim() === '' || line.startsWith('#')) {
            continue;
        }
        const [key, ...words] = line.split(' ');
        const rest = words.join(' ');
        if (key === 'case') {
            current = { name: rest, edits: [], says: '', at: null };
            cases.push(current);
        } else if (key === 'in') {
            stage = rest;
        } else if (key === 'from') {
            current.edits.push({ stage, from: rest, to: [] });
        } else if (key === 'to') {
            current.edits.at(-1).to.push(rest);
        } else if (key === 'builds' || key === 'says' || key === 'at') {
            current[key] = rest;
        } else {
            throw new Error(`pairs.txt: "${line}" is not a line of the table`);
        }
    }
    for (const c of cases) {
        const made = { ...sources };
        for (const { stage, from, to } of c.edits) {
            const at = made[stage].indexOf(from);
            if (at < 0 || made[stage].indexOf(from, at + 1) >= 0) {
                throw new Error(`pairs.txt, case ${c.name}: "${from}" is not in the ${stage} source exactly once`);
            }
            made[stage] = made[stage].slice(0, at) + to.join('\n') + made[stage].slice(at + from.length);
        }
        c.at ??= c.edits[0].to[0];
        Object.assign(c, made);
    }
    return cases;
}
