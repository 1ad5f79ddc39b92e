// The page's local server (scripts/pair-server.mjs), started on a free port
// over a folder of its own and talked to in HTTP: a change on disk is told
// to the page that follows, Save writes a file whole and keeps the one it
// replaces, two writers never leave half a file, and every request that is
// not its own page's, or names another file, is refused and changes
// nothing.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { request } from 'node:http';
import { copyFile, mkdtemp, readdir, readFile, rm, symlink, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { createPairServer, limits } from '../../scripts/pair-server.mjs';
import { repo } from '../../testkit/browser.js';

// A folder with the repository's pair, a server over it, and a client.
async function started(options = {}) {
    const dir = await mkdtemp(path.join(tmpdir(), 'shaderdemo-pair-'));
    for (const name of ['myShaderVert.glsl', 'myShaderFrag2.glsl', 'bg0.png']) {
        await copyFile(path.join(repo, 'data', name), path.join(dir, name));
    }
    const lines = [];
    const server = createPairServer({ root: repo, dir, log: (line) => lines.push(line), ...options });
    const { port } = await server.listen();
    const own = { host: `127.0.0.1:${port}`, origin: `http://127.0.0.1:${port}`, 'x-pair-token': server.token };
    const send = (method, url, body = null, headers = own) =>
        new Promise((resolve, reject) => {
            const r = request({ host: '127.0.0.1', port, method, path: url, headers: { ...headers } }, (response) => {
                const chunks = [];
                response.on('data', (c) => chunks.push(c));
                response.on('end', () => resolve({ status: response.statusCode, body: Buffer.concat(chunks) }));
            });
            r.on('error', reject);
            r.end(body);
        });
    const snapshot = async () => {
        const names = (await readdir(dir)).sort();
        return Promise.all(names.map(async (n) => [n, (await readFile(path.join(dir, n))).toString('base64')]));
    };
    return { dir, port, server, own, send, snapshot, lines, done: async () => (server.close(), rm(dir, { recursive: true, force: true })) };
}

test('Save writes a file whole, keeps the one it replaces as name~, and the page it serves carries the token', async () => {
    const s = await started();
    try {
        const page = String((await s.send('GET', '/web/index.html')).body);
        assert.ok(page.includes(`content="${s.server.token}"`), 'the page carries the token');
        const before = await readFile(path.join(s.dir, 'myShaderFrag2.glsl'), 'utf8');
        const saved = await s.send('PUT', '/pair/myShaderFrag2.glsl', '// edited\n' + before);
        assert.equal(saved.status, 200, String(saved.body));
        assert.equal(await readFile(path.join(s.dir, 'myShaderFrag2.glsl'), 'utf8'), '// edited\n' + before);
        assert.equal(await readFile(path.join(s.dir, 'myShaderFrag2.glsl~'), 'utf8'), before);
        assert.deepEqual(
            (await readdir(s.dir)).filter((n) => n.endsWith('.tmp')),
            [],
            'no temporary file left',
        );
        // Two writers at once: the file is one of them whole, never a mix.
        const [a, b] = ['a', 'b'].map((c) => `// ${c.repeat(400000)}\n`);
        await Promise.all([s.send('PUT', '/pair/myShaderVert.glsl', a), s.send('PUT', '/pair/myShaderVert.glsl', b)]);
        assert.ok([a, b].includes(await readFile(path.join(s.dir, 'myShaderVert.glsl'), 'utf8')), 'one writer whole');
    } finally {
        await s.done();
    }
});

test('a file changed on disk is told to the page that follows', async () => {
    const s = await started();
    try {
        const told = new Promise((resolve, reject) => {
            const r = request(
                { host: '127.0.0.1', port: s.port, path: `/pair/events?token=${s.server.token}`, headers: { host: s.own.host } },
                (response) => {
                    assert.equal(response.statusCode, 200);
                    response.on('data', (chunk) => {
                        const event = /data: (.*)/.exec(String(chunk));
                        if (event) {
                            resolve(JSON.parse(event[1]));
                            r.destroy();
                        }
                    });
                    // Followed: now the file changes, as another editor would write it.
                    writeFile(path.join(s.dir, 'myShaderVert.glsl'), '// from another editor\n').catch(reject);
                },
            );
            r.on('error', () => {});
            r.end();
        });
        assert.deepEqual(await told, { name: 'myShaderVert.glsl' });
    } finally {
        await s.done();
    }
});

test('what is not its own page asking for one of the three files is refused and changes nothing', async () => {
    const s = await started();
    const outside = await mkdtemp(path.join(tmpdir(), 'shaderdemo-outside-'));
    try {
        await writeFile(path.join(outside, 'target.glsl'), 'outside');
        await rm(path.join(s.dir, 'myShaderVert.glsl'));
        await symlink(path.join(outside, 'target.glsl'), path.join(s.dir, 'myShaderVert.glsl'));
        const before = await s.snapshot();
        const text = 'void main() {}\n';
        for (const [what, url, body, headers, status] of [
            ['a foreign Origin', '/pair/myShaderFrag2.glsl', text, { ...s.own, origin: 'http://evil.example' }, 403],
            ['another Host (DNS rebinding)', '/pair/myShaderFrag2.glsl', text, { ...s.own, host: `evil.example:${s.port}` }, 403],
            ['no token', '/pair/myShaderFrag2.glsl', text, { host: s.own.host, origin: s.own.origin }, 403],
            ['a wrong token', '/pair/myShaderFrag2.glsl', text, { ...s.own, 'x-pair-token': 'guessed' }, 403],
            ['another name', '/pair/notes.txt', text, s.own, 400],
            ['a way out', '/pair/..%2Fescaped.glsl', text, s.own, 400],
            ['a link out of the folder', '/pair/myShaderVert.glsl', text, s.own, 403],
            ['too large', '/pair/myShaderFrag2.glsl', Buffer.alloc(limits.source + 1, 32), s.own, 413],
            ['not UTF-8', '/pair/myShaderFrag2.glsl', Buffer.from([0x2f, 0x2f, 0xff, 0xfe, 0x0a]), s.own, 400],
        ]) {
            const answer = await s.send('PUT', url, body, headers);
            assert.equal(answer.status, status, `${what}: ${answer.body}`);
            assert.ok(String(answer.body).trim().length > 0, `${what} says why`);
        }
        const follow = await s.send('GET', '/pair/events', null, { host: s.own.host });
        assert.equal(follow.status, 403, 'following without the token');
        const foreignPage = String((await s.send('GET', '/web/index.html', null, { host: `evil.example:${s.port}` })).body);
        assert.ok(!foreignPage.includes(s.server.token), 'no token for a page asked for under another name');
        assert.deepEqual(await s.snapshot(), before, 'nothing changed on disk');
        assert.equal(await readFile(path.join(outside, 'target.glsl'), 'utf8'), 'outside');
        assert.equal(s.lines.length, 10, s.lines.join('\n'));
    } finally {
        await s.done();
        await rm(outside, { recursive: true, force: true });
    }
});

test('bound for other networks, the folder is read-only unless asked for by name', async () => {
    const s = await started({ writable: false });
    try {
        const answer = await s.send('PUT', '/pair/myShaderFrag2.glsl', 'void main() {}\n');
        assert.equal(answer.status, 403);
        assert.match(String(answer.body), /read-only/);
    } finally {
        await s.done();
    }
});

test('the page served so follows the folder and saves to it: a file changed on disk comes in, edits of its own stay beside it', async () => {
    const { launch, open, edit, nextBuild, reported } = await import('../../testkit/browser.js');
    const s = await started();
    const chromium = await launch();
    try {
        const { page: p, state } = await open(chromium.browser, `http://127.0.0.1:${s.port}/web/`);
        assert.equal(state, 'ready');
        // Another editor writes the vertex source: the page takes it.
        const vertex = (await readFile(path.join(s.dir, 'myShaderVert.glsl'), 'utf8')).replace(
            '#version 120',
            '#version 120\n// from another editor',
        );
        const written = Date.now();
        await writeFile(path.join(s.dir, 'myShaderVert.glsl'), vertex);
        await p.waitForFunction((text) => document.getElementById('vertex').value === text, { timeout: 60000 }, vertex);
        console.log(`a change on disk reached the page ${Date.now() - written} ms after it was written`);
        // Edits of its own in the fragment editor, then the file changes: both kept.
        const own = (await p.$eval('#fragment', (e) => e.value)).replace('const float highlight = 0.5;', 'const float highlight = 0.3;');
        const from = await reported(p);
        await edit(p, 'fragment', own);
        await nextBuild(p, from);
        const onDisk = (await readFile(path.join(s.dir, 'myShaderFrag2.glsl'), 'utf8')) + '// changed on disk\n';
        await writeFile(path.join(s.dir, 'myShaderFrag2.glsl'), onDisk);
        await p.waitForFunction(() => !document.getElementById('disk').hidden, { timeout: 60000 });
        assert.equal(await p.$eval('#fragment', (e) => e.value), own, 'the edits stay');
        assert.equal(await p.$eval('#disk-text', (e) => e.textContent), onDisk, "the file's text beside them");
        // Save writes the folder, keeping the file it replaces.
        await p.click('#save');
        await p.waitForFunction(() => /^saved /.test(document.getElementById('open-status').textContent), { timeout: 60000 });
        assert.match(await p.$eval('#open-status', (e) => e.textContent), /^saved myShaderFrag2\.glsl to .+\/$/);
        assert.equal(await readFile(path.join(s.dir, 'myShaderFrag2.glsl'), 'utf8'), own);
        assert.equal(await readFile(path.join(s.dir, 'myShaderFrag2.glsl~'), 'utf8'), onDisk);
        // A pair the program would refuse is written only once confirmed: declined, nothing changes.
        const refused = own.replace('const float highlight = 0.3;', 'const highp float highlight = 0.3;');
        await edit(p, 'fragment', refused);
        const asked = new Promise((resolve) =>
            p.once('dialog', async (dialog) => {
                resolve(dialog.message());
                await dialog.dismiss();
            }),
        );
        await p.click('#save');
        assert.match(
            await asked,
            /The program would refuse this pair:\nmyShaderFrag2\.glsl, line \d+: the program would refuse this: "highp"/,
        );
        await p.waitForFunction(() => /^not saved: /.test(document.getElementById('open-status').textContent), { timeout: 60000 });
        assert.equal(await readFile(path.join(s.dir, 'myShaderFrag2.glsl'), 'utf8'), own, 'the folder keeps the file');
        await p.close();
    } finally {
        await chromium.close();
        await s.done();
    }
});
