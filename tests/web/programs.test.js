// Random valid programs (testkit/programs.js, seeded: SHADERDEMO_PROGRAM_SEED,
// SHADERDEMO_PROGRAM_COUNT), which the program builds every one of: the
// page reads each whole and refuses none as the program would; and in
// Chromium, where the program's suite (build/tests/pairs_tests) gives its
// own frames of them, the page draws each as the program draws it, or
// refuses it in its own words, saying what WebGL 1 lacks; never in the
// compiler's, which would be a gap in what the page knows of the program's
// language.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { access, mkdtemp, readFile, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { promisify } from 'node:util';
import { checkSource } from '../../web/glsl/check/index.js';
import { loadReader, read } from '../../web/glsl/reader.js';
import { afterPaint, browserSuite, editAll, grab, loadPng, nextBuild, open, reported, repo, rms } from '../../testkit/browser.js';
import { generatePrograms } from '../../testkit/programs.js';

await loadReader();

const seed = Number(process.env.SHADERDEMO_PROGRAM_SEED || 20261231);
const count = Number(process.env.SHADERDEMO_PROGRAM_COUNT || 24);
const chromium = browserSuite();

test(`400 programs (seed ${seed}): each read whole, none refused as the program would refuse it`, () => {
    for (const { name, fragment } of generatePrograms(seed, 400)) {
        const reading = read(fragment);
        assert.ok(reading.parsed, `${name}: ${reading.problem?.message}\n${fragment}`);
        const refused = checkSource(reading, 'fragment').filter((d) => !['webgl', 'page'].includes(d.refusedBy));
        assert.deepEqual(refused, [], `${name}\n${fragment}`);
    }
});

test(`${count} programs (seed ${seed}) in the page: drawn as the program draws them, or refused in the page's own words`, async (t) => {
    const binary = path.join(repo, 'build/tests/pairs_tests');
    if (
        !(await access(binary).then(
            () => true,
            () => false,
        ))
    ) {
        t.skip(`${binary} not found: the program's frames come from its suite (cmake --build --preset default)`);
        return;
    }
    const out = await mkdtemp(path.join(tmpdir(), 'shaderdemo-programs-'));
    try {
        const env = {
            ...process.env,
            SHADERDEMO_PROGRAMS_OUT: out,
            SHADERDEMO_PROGRAM_SEED: String(seed),
            SHADERDEMO_PROGRAM_COUNT: String(count),
        };
        await promisify(execFile)(binary, ['--gtest_filter=Generated.*'], { env, maxBuffer: 1 << 24 });
        const vertex = await readFile(path.join(repo, 'data/myShaderVert.glsl'), 'utf8');
        const worst = { rms: 0, name: '' };
        const refusals = [];
        for (const [state, still] of [
            ['small-ring', '25,430,280'],
            ['mid-ring', '150,430,280'],
        ]) {
            const { page: p } = await open(chromium.browser, chromium.url(`?still=${still}`));
            for (const { name } of generatePrograms(seed, count)) {
                const fragment = await readFile(path.join(out, `${name}.frag`), 'utf8');
                const from = await reported(p);
                await editAll(p, { vertex, fragment });
                await nextBuild(p, from);
                await afterPaint(p);
                const said = await p.evaluate(() => ({
                    status: document.getElementById('status').textContent,
                    diagnostics: JSON.parse(document.getElementById('fragment').dataset.diagnostics || '[]'),
                }));
                if (/^built/.test(said.status)) {
                    const difference = rms(await grab(p), await loadPng(path.join(out, `${name}.${state}.png`)));
                    assert.ok(difference <= 1, `${name} at ${state}: rms ${difference} against the program's frame\n${fragment}`);
                    if (difference >= worst.rms) {
                        Object.assign(worst, { rms: difference, name });
                    }
                    continue;
                }
                const [first] = said.diagnostics;
                assert.ok(
                    ['webgl', 'page'].includes(first?.refusedBy),
                    `${name}: refused in the compiler's words: ${JSON.stringify(said)}\n${fragment}`,
                );
                refusals.push(name);
            }
            await p.close();
        }
        console.log(
            `${count} programs at two states: the largest rms of those drawn ${worst.rms.toFixed(4)} (${worst.name}); refused by the page: ${refusals.length}`,
        );
    } finally {
        await rm(out, { recursive: true, force: true });
    }
});
