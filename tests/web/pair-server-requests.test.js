// The page's local server under requests no browser sends: a few thousand
// malformed ones, seeded (PAIR_FUZZ_SEED to vary it), each answered with
// what it is (never a 5xx) or dropped, and then a normal request answered
// and nothing on disk changed; a body over the limit refused before it is
// sent; one that stops coming dropped; and a follower kept past the
// timeout that drops it.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { connect } from 'node:net';
import { writeFile } from 'node:fs/promises';
import path from 'node:path';
import { limits } from '../../scripts/pair-server.mjs';
import { started } from '../../testkit/pair-server.js';
import { generator } from '../../testkit/random.js';

const seed = Number(process.env.PAIR_FUZZ_SEED || 20261231);
const cases = Number(process.env.PAIR_FUZZ_CASES || 3000);

// Raw bytes to the server on a socket of their own: { status, text, ms },
// status null where the server closed without an answer. `end` false keeps
// the socket open for writing (a sender that stops).
function raw(port, bytes, { end = true, timeoutMs = 10000 } = {}) {
    return new Promise((resolve) => {
        const socket = connect(port, '127.0.0.1');
        const chunks = [];
        const start = Date.now();
        const finish = () => {
            const text = Buffer.concat(chunks).toString('latin1');
            const status = /^HTTP\/1\.1 (\d{3})/.exec(text);
            resolve({ status: status ? Number(status[1]) : null, text, ms: Date.now() - start });
        };
        socket.setTimeout(timeoutMs, () => socket.destroy());
        socket.on('data', (c) => chunks.push(c));
        socket.on('close', finish);
        socket.on('error', () => {});
        socket.write(bytes);
        if (end) {
            socket.end();
        }
    });
}

// A malformed request of one of several kinds, from `random`.
function malformed(random, own) {
    const pick = (list) => list[Math.floor(random() * list.length)];
    const bytes = (n) => Buffer.from(Array.from({ length: n }, () => Math.floor(random() * 256)));
    const percent = () => pick(['%', '%z', '%zz', '%E0%A4%A', '%C0%AF', '%00', '%2F', '%2e%2e', '%FF%FE', '%25', '%E2%82']);
    const target = () =>
        pick(['/pair/', '/web/', '/data/', '/', '/pair/events', '//', 'http://', '*', '']) +
        Array.from({ length: Math.floor(random() * 4) }, () =>
            pick([percent(), 'myShaderFrag2.glsl', '..', '.git', 'constructor', '?', '#', '\\']),
        ).join('');
    const host = `host: ${own.host}\r\n`;
    const token = `x-pair-token: ${own['x-pair-token']}\r\norigin: ${own.origin}\r\nif-match: "x"\r\n`;
    const kinds = [
        () => Buffer.concat([bytes(1 + Math.floor(random() * 200)), Buffer.from('\r\n\r\n')]),
        () => `${pick(['GET', 'PUT', 'HEAD', 'POST', 'G\0T', 'BREW'])} ${target()} HTTP/1.1\r\n${host}\r\n`,
        () =>
            `GET ${target()} HTTP/${pick(['1.1', '1.0', '2.0', '9', 'x'])}\r\n${pick([host, '', 'host: \r\n', 'host: [::1\r\n', `host: ${own.host}:1\r\n`])}\r\n`,
        () =>
            `GET /web/ HTTP/1.1\r\n${host}${pick(['x y: z', 'no-colon', ': empty', `long: ${'a'.repeat(20000)}`, 'bad\0: v', 'content-length: -1', 'transfer-encoding: bogus'])}\r\n\r\n`,
        () =>
            `PUT /pair/myShaderFrag2.glsl HTTP/1.1\r\n${host}${token}content-length: ${pick([10, 1000, 'x', '1e3', limits.source + 1])}\r\n\r\n${'a'.repeat(Math.floor(random() * 20))}`,
        () =>
            `PUT /pair/${pick(['bg0.png', 'myShaderVert.glsl'])} HTTP/1.1\r\n${host}${token}transfer-encoding: chunked\r\n\r\n${pick(['zz\r\n', '5\r\nab', '3\r\nabc\r\n0\r\n', 'ffffffffffff\r\n'])}`,
    ];
    const request = pick(kinds)();
    return Buffer.isBuffer(request) ? request : Buffer.from(request, 'latin1');
}

test('a few thousand malformed requests: each refused or dropped, none ends the server, the next is answered, nothing on disk changes', async () => {
    const s = await started();
    try {
        const before = await s.snapshot();
        const random = generator(seed);
        const statuses = new Map();
        for (let i = 0; i < cases; i += 50) {
            const batch = Array.from({ length: Math.min(50, cases - i) }, () => malformed(random, s.own));
            for (const answer of await Promise.all(batch.map((b) => raw(s.port, b)))) {
                statuses.set(answer.status, (statuses.get(answer.status) || 0) + 1);
                assert.ok(answer.status === null || answer.status < 500, `seed ${seed}: a ${answer.status}: ${answer.text.slice(0, 300)}`);
            }
        }
        console.log(`seed ${seed}, ${cases} requests: ${[...statuses].map(([k, n]) => `${k ?? 'dropped'} ×${n}`).join(', ')}`);
        const normal = await s.send('GET', '/pair/myShaderFrag2.glsl');
        assert.equal(normal.status, 200, 'the next request is answered');
        assert.deepEqual(await s.snapshot(), before, 'nothing changed on disk');
        const noHost = await raw(s.port, 'GET /web/ HTTP/1.0\r\n\r\n');
        assert.equal(noHost.status, 403, 'a request without a Host is refused');
    } finally {
        await s.done();
    }
});

test('a body over the limit is refused before it is sent; one that stops coming is dropped; a follower stays', async () => {
    const s = await started({ timeoutMs: 1000 });
    try {
        const before = await s.snapshot();
        const version = await s.versionOf('myShaderFrag2.glsl');
        const head = (length) =>
            `PUT /pair/myShaderFrag2.glsl HTTP/1.1\r\nhost: ${s.own.host}\r\norigin: ${s.own.origin}\r\n` +
            `x-pair-token: ${s.server.token}\r\nif-match: ${version}\r\ncontent-length: ${length}\r\n\r\n`;
        const over = await raw(s.port, head(limits.source + 1), { end: false });
        assert.equal(over.status, 413, over.text);
        const stalled = await raw(s.port, head(100) + 'void main', { end: false });
        assert.ok(stalled.ms < 5000, `a body that stopped was dropped after ${stalled.ms} ms`);
        const slowHeaders = await raw(s.port, `GET /web/ HTTP/1.1\r\nhost: ${s.own.host}\r\n`, { end: false });
        assert.ok(slowHeaders.ms < 5000, `headers that stopped were dropped after ${slowHeaders.ms} ms`);
        assert.deepEqual(await s.snapshot(), before, 'nothing changed on disk');
        // A follower outlives the timeout: it still hears of a change.
        const follower = raw(s.port, `GET /pair/events?token=${s.server.token} HTTP/1.1\r\nhost: ${s.own.host}\r\n\r\n`, {
            end: false,
            timeoutMs: 6000,
        });
        await new Promise((resolve) => setTimeout(resolve, 2500));
        await writeFile(path.join(s.dir, 'myShaderVert.glsl'), '// changed\n');
        const heard = await follower;
        assert.match(heard.text, /data: \{"name":"myShaderVert\.glsl"\}/, 'the follower heard the change');
    } finally {
        await s.done();
    }
});
