// The GLSL layer meets any text: sources made from the corpus's pairs by
// cutting them at random points and dropping, repeating and swapping their
// tokens go through the reader, the checks, the adaptation, the knobs'
// slots, the loop count, the inspector's and the stand-in's rewrites, with
// no exception escaping, each within a bound of a few times what the
// repository's pair takes. Seeded, so a failure names a case that can be
// made again.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { adapt } from '../../web/glsl/adapt.js';
import { checkSource, heaviestLoop, needsParser } from '../../web/glsl/check/index.js';
import { inspectables, inspectSource } from '../../web/glsl/inspect.js';
import { loadReader, read } from '../../web/glsl/reader.js';
import { standInSource } from '../../web/glsl/standin.js';
import { readFile } from 'node:fs/promises';
import path from 'node:path';
import { readPairs } from '../../testkit/pairs.js';
import { repo } from '../../testkit/server.js';
import { generator } from '../../testkit/random.js';

await loadReader();

const seed = Number(process.env.FUZZ_SEED || 20261218);
const count = Number(process.env.FUZZ_CASES || 2000);

// One mutant of a text: cut at a random point, or up to four of its tokens
// dropped, repeated, swapped, or a line's numbers written as ints.
function mutate(text, random) {
    const pick = (n) => Math.floor(random() * n);
    if (random() < 0.25) {
        const at = pick(text.length);
        return random() < 0.5 ? text.slice(0, at) : text.slice(at);
    }
    const tokens = text.match(/\d+\.\d*|\w+|\s+|./gs) || [];
    for (let n = 1 + pick(4); n > 0 && tokens.length; --n) {
        const i = pick(tokens.length);
        const kind = random();
        if (kind < 0.2) {
            let at = i;
            while (at > 0 && !tokens[at - 1].includes('\n')) {
                --at;
            }
            for (; at < tokens.length && !tokens[at].includes('\n'); ++at) {
                tokens[at] = /^\d+\.\d*$/.test(tokens[at]) ? String(Math.trunc(Number(tokens[at]))) : tokens[at];
            }
        } else if (kind < 0.5) {
            tokens.splice(i, 1);
        } else if (kind < 0.75) {
            tokens.splice(i, 0, tokens[pick(tokens.length)]);
        } else {
            const j = pick(tokens.length);
            [tokens[i], tokens[j]] = [tokens[j], tokens[i]];
        }
    }
    return tokens.join('');
}

// Everything the page asks of one source and its stage's partner.
function everything(text, stage, other) {
    const reading = read(text);
    const partner = read(other);
    checkSource(reading, stage, { derivatives: true });
    checkSource(reading, stage, { derivatives: false });
    adapt(reading, stage, partner);
    needsParser(reading);
    heaviestLoop(reading);
    for (const slot of reading.constants.slice(0, 2)) {
        standInSource(reading, slot.name);
    }
    if (stage === 'fragment') {
        const items = inspectables(reading);
        inspectSource(reading, items);
    }
}

// Milliseconds that everything takes for a text never read before.
function timed(text, stage, other) {
    const start = performance.now();
    everything(text, stage, other);
    return performance.now() - start;
}

test(`${count} mutants of the corpus's sources (seed ${seed}): read, checked and adapted without a fault, each in a bounded time`, async () => {
    const cases = await readPairs();
    const sources = cases.flatMap((c) => [
        { text: c.vertex, stage: 'vertex', other: c.fragment },
        { text: c.fragment, stage: 'fragment', other: c.vertex },
    ]);
    // The repository's pair, made new each time so that each is read afresh.
    const repository = {
        vertex: await readFile(path.join(repo, 'data/myShaderVert.glsl'), 'utf8'),
        fragment: await readFile(path.join(repo, 'data/myShaderFrag2.glsl'), 'utf8'),
    };
    const own = [1, 2, 3, 4, 5]
        .map((i) => timed(`${repository.fragment}${' '.repeat(i)}`, 'fragment', repository.vertex))
        .sort((a, b) => a - b)[2];
    const bound = Math.max(10 * own, 100);
    const random = generator(seed);
    const slow = [];
    for (let k = 0; k < count; ++k) {
        const { text, stage, other } = sources[Math.floor(random() * sources.length)];
        const mutant = mutate(text, random);
        let ms;
        try {
            ms = timed(mutant, stage, other);
        } catch (error) {
            assert.fail(`case ${k} (seed ${seed}), the ${stage} source, threw ${error.stack}\n--- its text ---\n${mutant}`);
        }
        // Once more where it took long: a pause of the machine's is not the reader's.
        if (ms > bound && timed(`${mutant}\n`, stage, other) > bound) {
            slow.push({ k, ms });
        }
    }
    assert.deepEqual(slow, [], `more than ${bound.toFixed(0)} ms (the repository's fragment source: ${own.toFixed(1)} ms)`);
});
