// The program's inspector as a command and as the local server's endpoint:
// its answers at the edges (a pixel outside the frame, a tick out of range,
// a name or a pair that is not there, a pair the program refuses, a helper
// not built, crashed or hung, a second pixel while one is read), what the
// endpoint takes from a request, and nothing left running once it ends.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { chmod, mkdtemp, readFile, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { promisify } from 'node:util';
import { inspectorMissing, started } from '../../testkit/pair-server.js';
import { repo } from '../../testkit/browser.js';

const run = promisify(execFile);

const alive = (pid) => {
    try {
        process.kill(pid, 0);
        return true;
    } catch {
        return false;
    }
};

// A stand-in for the helper whose behaviour the test sets: "ok" answers
// every request, "crash" exits at the first, "hang" never answers. It
// writes its pid beside itself.
async function fakeHelper() {
    const dir = await mkdtemp(path.join(tmpdir(), 'shaderdemo-fake-'));
    const file = path.join(dir, 'helper.mjs');
    await writeFile(
        file,
        `#!/usr/bin/env node
import { readFileSync, writeFileSync } from 'node:fs';
import { createInterface } from 'node:readline';
writeFileSync(${JSON.stringify(path.join(dir, 'pid'))}, String(process.pid));
console.log('ready a stand-in');
createInterface({ input: process.stdin }).on('line', (line) => {
    const mode = readFileSync(${JSON.stringify(path.join(dir, 'mode'))}, 'utf8').trim();
    if (mode === 'crash') process.exit(1);
    if (mode === 'hang') return;
    const slots = Array.from({ length: Number(line.split(' ')[5]) }, () => [1, 2, 3, 4]);
    console.log(JSON.stringify({ state: { warp: false, radius: 0, dt: 0 }, rgba: [0, 0, 0, 255], slots }));
});
`,
    );
    await chmod(file, 0o755);
    const mode = (m) => writeFile(path.join(dir, 'mode'), m);
    await mode('ok');
    return {
        file,
        mode,
        pid: async () => Number(await readFile(path.join(dir, 'pid'), 'utf8')),
        done: () => rm(dir, { recursive: true, force: true }),
    };
}

const parsed = (r) => (/json/.test(r.headers['content-type']) ? JSON.parse(String(r.body)) : { why: String(r.body).trim() });
const ask = (s, query, headers = s.own) =>
    s.send('GET', `/pair/inspect?${query}`, null, headers).then((r) => ({ status: r.status, body: parsed(r) }));

test("the endpoint takes only its own page's checked numbers, answers a helper not built, crashed or hung in a line, and one pixel at a time", async () => {
    const fake = await fakeHelper();
    const s = await started({ helper: fake.file, answerMs: 500, display: ':0' });
    try {
        const pixel = 'x=10&y=20&px=400&py=300&tick=30';
        const first = await ask(s, pixel);
        assert.equal(first.status, 200);
        assert.equal(first.body.renderer, 'a stand-in');
        assert.deepEqual(first.body.rows.find((r) => r.name === 'radius').value, [1]);
        // Refused before the helper hears of it.
        for (const [query, status, why] of [
            ['x=800&y=20&px=400&py=300', 400, /outside the 800×600 frame/],
            ['x=10&y=20&px=400&py=300&tick=124', 400, /tick 124 is outside 0 to 123/],
            ['x=10&y=-1&px=400&py=300', 400, /outside/],
            ['x=10&y=20&px=400&py=300&exec=ls', 400, /exec, which is not x, y, px, py or tick/],
        ]) {
            const answer = await ask(s, query);
            assert.deepEqual([answer.status, why.test(answer.body.why)], [status, true], `${query}: ${JSON.stringify(answer)}`);
        }
        assert.equal((await ask(s, pixel, { ...s.own, 'x-pair-token': 'no' })).status, 403, 'without the token');
        assert.equal((await ask(s, pixel, { ...s.own, origin: 'http://evil.example' })).status, 403, 'from another page');
        assert.equal((await ask(s, pixel, { ...s.own, host: 'evil.example' })).status, 403, 'another Host');
        // A crash: said, and a new helper at the next pixel.
        const crashed = await fake.pid();
        await fake.mode('crash');
        assert.match((await ask(s, pixel)).body.unavailable, /the program's inspector crashed; it is started again at the next pixel/);
        await fake.mode('ok');
        assert.equal((await ask(s, pixel)).status, 200);
        assert.notEqual(await fake.pid(), crashed, 'started again');
        // A hang: given up after its time, stopped, and while it runs a second pixel waits its turn.
        await fake.mode('hang');
        const hung = await fake.pid();
        const slow = ask(s, pixel);
        await new Promise((resolve) => setTimeout(resolve, 100));
        const second = await ask(s, pixel);
        assert.deepEqual([second.status, /one pixel at a time/.test(second.body.why)], [429, true]);
        assert.match((await slow).body.unavailable, /gave no answer in 0\.5 s; it is started again/);
        assert.equal(alive(hung), false, 'the hung helper is ended');
        await fake.mode('ok');
        assert.equal((await ask(s, pixel)).status, 200);
    } finally {
        const last = await fake.pid();
        await s.done();
        assert.equal(alive(last), false, 'nothing left running once the server stops');
        await fake.done();
    }
    const none = await started({ helper: path.join(tmpdir(), 'no-such-helper') });
    try {
        assert.match((await ask(none, 'x=1&y=1&px=1&py=1')).body.unavailable, /not built: cmake --build/);
    } finally {
        await none.done();
    }
});

test("the program's own lines for a pair it refuses, as the endpoint's answer and as the command's", async (t) => {
    const why = await inspectorMissing();
    if (why) {
        return t.skip(why);
    }
    const s = await started();
    try {
        const fragment = (await s.read('myShaderFrag2.glsl')).replace(
            'gl_FragColor = colour * gl_Color;',
            'gl_FragColor = colour * gl_Color',
        );
        await writeFile(path.join(s.dir, 'myShaderFrag2.glsl'), fragment);
        const answer = await ask(s, 'x=1&y=1&px=1&py=1');
        assert.match(answer.body.unavailable, /^the program refuses this pair$/);
        assert.ok(
            answer.body.lines.some((l) => /Error in create myShader/.test(l)),
            answer.body.lines.join('\n'),
        );
        const command = await run('node', [path.join(repo, 'scripts/inspect.mjs'), s.dir, '1', '1']).catch((e) => e);
        assert.equal(command.code, 1);
        assert.match(command.stdout, /error/i, "the program's compiler's lines");
        assert.match(command.stderr, /the program refuses this pair/);
    } finally {
        await s.done();
    }
});

test('the command: the JSON of the values at a pixel, and a clear answer for a name, a pixel, a tick or a pair that is not there', async (t) => {
    const why = await inspectorMissing();
    if (why) {
        return t.skip(why);
    }
    const command = (...args) => run('node', [path.join(repo, 'scripts/inspect.mjs'), ...args]).catch((e) => e);
    const shown = await command(
        'data/'.replace('data/', path.join(repo, 'data')),
        '580',
        '280',
        '--tick',
        '30',
        '--pointer',
        '430,280',
        '--names',
        'radius,strength,colour',
    );
    const result = JSON.parse(shown.stdout);
    assert.deepEqual(
        result.values.map((v) => v.name),
        ['radius', 'strength', 'colour'],
    );
    assert.deepEqual(result.values[0].value, [150], 'the radius at tick 30');
    assert.equal(result.values[2].value.length, 4);
    assert.match(shown.stderr, /on (the display|a private Xvfb)/);
    const empty = await mkdtemp(path.join(tmpdir(), 'shaderdemo-empty-'));
    try {
        for (const [args, says] of [
            [[empty, '1', '1'], /holds no pair: myShaderVert\.glsl is missing/],
            [['800', '1'], /outside the 800×600 frame/],
            [['1', '1', '--tick', '200'], /tick 200 is outside 0 to 123/],
            [['1', '1', '--names', 'nothing'], /inspects no nothing; its values: tex, radius/],
            [['1'], /usage/],
        ]) {
            const out = await command(...args);
            assert.deepEqual([out.code, says.test(out.stderr)], [2, true], `${args.join(' ')}: ${out.stderr}`);
        }
    } finally {
        await rm(empty, { recursive: true, force: true });
    }
});
