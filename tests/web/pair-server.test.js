// The page's local server (scripts/pair-server.mjs), started on a free port
// over a folder of its own and talked to in HTTP: a change on disk is told
// to the page that follows, Save writes a file whole over the version it
// read and keeps the one it replaces, and every request that is not its own
// page's, names another file, or would write over a change it has not seen
// is refused and changes nothing, in the folder or outside it.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { request } from 'node:http';
import { link, lstat, mkdir, readdir, readFile, rm, stat, symlink, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { limits } from '../../scripts/pair-server.mjs';
import { repo } from '../../testkit/browser.js';
import { corpus, started } from '../../testkit/pair-server.js';

test('Save writes a file whole over the version it read, keeps the one it replaces as name~, and the page it serves carries the token', async () => {
    const s = await started();
    try {
        const page = String((await s.send('GET', '/web/index.html')).body);
        assert.ok(page.includes(`content="${s.server.token}"`), 'the page carries the token');
        const before = await s.read('myShaderFrag2.glsl');
        const version = await s.versionOf('myShaderFrag2.glsl');
        assert.match(version, /^"[\w-]+"$/, 'a read carries the version as an ETag');
        const saved = await s.save('myShaderFrag2.glsl', '// edited\n' + before, version);
        assert.equal(saved.status, 200, String(saved.body));
        assert.equal(JSON.parse(saved.body).version, await s.versionOf('myShaderFrag2.glsl'), 'a write answers with the new version');
        assert.notEqual(JSON.parse(saved.body).version, version);
        assert.equal(await s.read('myShaderFrag2.glsl'), '// edited\n' + before);
        assert.equal(await s.read('myShaderFrag2.glsl~'), before);
        assert.deepEqual(
            (await readdir(s.dir)).filter((n) => n.endsWith('.tmp')),
            [],
            'no temporary file left',
        );
        // The file is replaced by a rename, never rewritten in place: a
        // second name of the old file, and its inode, keep the old bytes.
        await link(path.join(s.dir, 'myShaderVert.glsl'), path.join(s.dir, 'second-name.glsl'));
        const vertex = await s.read('myShaderVert.glsl');
        const inode = (await stat(path.join(s.dir, 'myShaderVert.glsl'))).ino;
        assert.equal((await s.save('myShaderVert.glsl', '// new\n')).status, 200);
        assert.equal(await s.read('second-name.glsl'), vertex, 'the old file is untouched');
        assert.notEqual((await stat(path.join(s.dir, 'myShaderVert.glsl'))).ino, inode, 'a new file in its place');
        // A picture is a picture: a valid PNG is taken, text is not.
        const png = await readFile(path.join(repo, 'data', 'bg0.png'));
        assert.equal((await s.save('bg0.png', png)).status, 200);
        // The repository's pair and the page's files are served; a file that
        // was not there is written only where none stands (If-None-Match).
        assert.equal((await s.send('GET', '/data/myShaderVert.glsl')).status, 200);
        assert.equal((await s.send('GET', '/web/vendor/codemirror.js')).status, 200);
        assert.equal((await s.send('GET', '/')).headers.location, '/web/');
        await rm(path.join(s.dir, 'myShaderVert.glsl'));
        const fresh = await s.send('PUT', '/pair/myShaderVert.glsl', '// anew\n', { ...s.own, 'if-none-match': '*' });
        assert.equal(fresh.status, 200, String(fresh.body));
        assert.equal(await s.read('myShaderVert.glsl'), '// anew\n');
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

test('what is not its own page, or names what the page does not need, is refused, says why and changes nothing', async () => {
    const s = await started();
    try {
        await rm(path.join(s.dir, 'myShaderVert.glsl'));
        await symlink(path.join(s.outside, 'target.glsl'), path.join(s.dir, 'myShaderVert.glsl'));
        const before = await s.snapshot();
        const text = 'void main() {}\n';
        const version = await s.versionOf('myShaderFrag2.glsl');
        const own = { ...s.own, 'if-match': version };
        const foreign = { host: `attacker.test:${s.port}` };
        const png = (name) => readFile(path.join(corpus, name)).catch(() => null);
        const rows = [
            // [what, method, target, body, headers, status]
            ['a foreign Origin', 'PUT', '/pair/myShaderFrag2.glsl', text, { ...own, origin: 'http://evil.example' }, 403],
            [
                'a look-alike Origin',
                'PUT',
                '/pair/myShaderFrag2.glsl',
                text,
                { ...own, origin: `http://127.0.0.1:${s.port}.evil.example` },
                403,
            ],
            ['another Host (DNS rebinding)', 'PUT', '/pair/myShaderFrag2.glsl', text, { ...own, host: `evil.example:${s.port}` }, 403],
            ['no token', 'PUT', '/pair/myShaderFrag2.glsl', text, { host: s.own.host, origin: s.own.origin, 'if-match': version }, 403],
            ['a wrong token', 'PUT', '/pair/myShaderFrag2.glsl', text, { ...own, 'x-pair-token': 'guessed' }, 403],
            ['no version named', 'PUT', '/pair/myShaderFrag2.glsl', text, s.own, 428],
            ['a version that no longer holds', 'PUT', '/pair/myShaderFrag2.glsl', text, { ...own, 'if-match': '"old"' }, 409],
            ['another name', 'PUT', '/pair/notes.txt', text, own, 400],
            ...['constructor', '__proto__', 'toString', 'hasOwnProperty'].map((n) => [
                `an inherited name, ${n}`,
                'PUT',
                `/pair/${n}`,
                text,
                own,
                400,
            ]),
            ['a way out', 'PUT', '/pair/..%2Fescaped.glsl', text, own, 400],
            ['a link out of the folder', 'PUT', '/pair/myShaderVert.glsl', text, own, 403],
            ['too large', 'PUT', '/pair/myShaderFrag2.glsl', Buffer.alloc(limits.source + 1, 32), own, 413],
            ['not UTF-8', 'PUT', '/pair/myShaderFrag2.glsl', Buffer.from([0x2f, 0x2f, 0xff, 0xfe, 0x0a]), own, 400],
            ['text as the picture', 'PUT', '/pair/bg0.png', text, { ...own, 'if-match': await s.versionOf('bg0.png') }, 400],
            ['a malformed percent-encoding', 'PUT', '/pair/%', text, own, 400],
            ['a cut percent-encoding', 'GET', '/pair/%E0%A4%A', null, own, 400],
            ['a bad percent-encoding', 'GET', '/pair/%zz', null, own, 400],
            ['a target that is not a path', 'GET', 'http://%zz/', null, own, 400],
            ['a foreign Host reading .git', 'GET', '/.git/config', null, foreign, 403],
            ['a foreign Host reading the pair', 'GET', '/pair/myShaderFrag2.glsl', null, foreign, 403],
            ['a foreign Host reading the page', 'GET', '/web/index.html', null, foreign, 403],
            ['a dot-folder', 'GET', '/.git/HEAD', null, s.own, 404],
            ['a dotfile of the page', 'GET', '/web/.eslintrc', null, s.own, 404],
            ['a script', 'GET', '/scripts/pair-server.mjs', null, s.own, 404],
            ['a test', 'GET', '/tests/web/pair-server.test.js', null, s.own, 404],
            ['a way out of the page', 'GET', '/web/..%2F.git/config', null, s.own, 400],
            ['another file of data/', 'GET', '/data/README', null, s.own, 404],
            ['a link read out of the folder', 'GET', '/pair/myShaderVert.glsl', null, s.own, 403],
            ['following without the token', 'GET', '/pair/events', null, { host: s.own.host }, 403],
            ['another method', 'DELETE', '/pair/myShaderFrag2.glsl', null, own, 405],
        ];
        // The PNG corpus beside the project, where it is: a malformed picture is refused.
        for (const name of ['badcrc.png', 'badadler.png', 'huge_IDAT.png']) {
            const bytes = await png(`testpngs/crashers/${name}`);
            if (bytes) {
                rows.push([
                    `a malformed PNG, ${name}`,
                    'PUT',
                    '/pair/bg0.png',
                    bytes,
                    { ...own, 'if-match': await s.versionOf('bg0.png') },
                    400,
                ]);
            }
        }
        for (const [what, method, target, body, headers, status] of rows) {
            const answer = await s.send(method, target, body, headers);
            assert.equal(answer.status, status, `${what}: ${answer.body}`);
            assert.ok(String(answer.body).trim().length > 0, `${what} says why`);
        }
        assert.ok(!String(s.lines).includes(s.server.token), 'the token is never logged');
        assert.deepEqual(await s.snapshot(), before, 'nothing changed on disk, in the folder or outside it');
        assert.equal(s.lines.length, rows.length, s.lines.join('\n'));
        assert.equal((await s.send('GET', '/web/index.html')).status, 200, 'and the next request is answered');
    } finally {
        await s.done();
    }
});

test('the kept version is written as the file is: whatever stands at name~ is replaced, never written through', async () => {
    for (const [what, plant, refused] of [
        ['a link out of the folder', (s, kept) => symlink(path.join(s.outside, 'target.glsl'), kept), false],
        ['a dangling link', (s, kept) => symlink(path.join(s.outside, 'nowhere.glsl'), kept), false],
        ['a link to the other source', (s, kept) => symlink(path.join(s.dir, 'myShaderFrag2.glsl'), kept), false],
        ['a hard link', (s, kept) => link(path.join(s.outside, 'target.glsl'), kept), false],
        ['a folder', (s, kept) => mkdir(kept), true],
    ]) {
        const s = await started();
        try {
            const kept = path.join(s.dir, 'myShaderVert.glsl~');
            await plant(s, kept);
            const before = await s.snapshot();
            const old = await s.read('myShaderVert.glsl');
            const answer = await s.save('myShaderVert.glsl', '// saved\n');
            const after = await s.snapshot();
            assert.deepEqual(after.outside, before.outside, `${what}: nothing outside the folder changed`);
            assert.equal(await s.read('myShaderFrag2.glsl'), await readFile(path.join(repo, 'data', 'myShaderFrag2.glsl'), 'utf8'), what);
            if (refused) {
                assert.equal(answer.status, 403, `${what}: ${answer.body}`);
                assert.deepEqual(after.dir, before.dir, `${what}: a refused write changes nothing`);
            } else {
                assert.equal(answer.status, 200, `${what}: ${answer.body}`);
                assert.equal(await s.read('myShaderVert.glsl'), '// saved\n', what);
                assert.ok((await lstat(kept)).isFile(), `${what}: name~ is a file of its own`);
                assert.equal(await s.read('myShaderVert.glsl~'), old, what);
            }
        } finally {
            await s.done();
        }
    }
});

test('concurrent Saves of one name are taken one at a time: the file and its ~ are each one whole version', async () => {
    const s = await started();
    try {
        const original = await s.read('myShaderVert.glsl');
        const bodies = Array.from({ length: 12 }, (_, i) => `// ${String.fromCharCode(97 + i).repeat(300000)}\n`);
        // Each over the version it read last: one of them wins, the rest hear of its change.
        const version = await s.versionOf('myShaderVert.glsl');
        const answers = await Promise.all(bodies.map((b) => s.save('myShaderVert.glsl', b, version)));
        assert.deepEqual(answers.map((a) => a.status).sort(), [200, ...Array(11).fill(409)]);
        const winner = bodies[answers.findIndex((a) => a.status === 200)];
        assert.equal(await s.read('myShaderVert.glsl'), winner);
        assert.equal(await s.read('myShaderVert.glsl~'), original);
        const conflict = JSON.parse(answers.find((a) => a.status === 409).body);
        assert.equal(conflict.text, winner, 'a change on disk is answered with its text');
        assert.equal(conflict.version, await s.versionOf('myShaderVert.glsl'), 'and its version');
        // Each over the version the one before wrote: every one is written, in turn.
        const chain = await Promise.all(bodies.map((b) => s.save('myShaderVert.glsl', b, '*').catch(() => null)));
        assert.ok(
            chain.every((a) => a.status === 428),
            'If-Match: * names no version',
        );
        for (let round = 0; round < 3; round++) {
            let now = await s.versionOf('myShaderVert.glsl');
            await Promise.all(
                bodies.map(async (b) => {
                    for (;;) {
                        const a = await s.save('myShaderVert.glsl', b, now);
                        if (a.status === 200) {
                            return;
                        }
                        now = JSON.parse(a.body).version;
                    }
                }),
            );
            assert.ok(bodies.includes(await s.read('myShaderVert.glsl')), 'the file is one whole body');
            assert.ok(bodies.includes(await s.read('myShaderVert.glsl~')), 'its ~ is one whole body');
        }
    } finally {
        await s.done();
    }
});

test('bound for other networks, the folder is read-only unless asked for by name; bound to ::1, it is its own address', async () => {
    const s = await started({ writable: false });
    try {
        const answer = await s.save('myShaderFrag2.glsl', 'void main() {}\n');
        assert.equal(answer.status, 403);
        assert.match(String(answer.body), /read-only/);
    } finally {
        await s.done();
    }
    const v6 = await started({ host: '::1' });
    try {
        assert.match(v6.url, /^http:\/\/\[::1\]:\d+\/web\/$/, 'the address printed is one to open');
        const answer = await v6.save('myShaderFrag2.glsl', '// from [::1]\n');
        assert.equal(answer.status, 200, String(answer.body));
    } finally {
        await v6.done();
    }
});

test('the page served so follows the folder and never saves over a change on disk it has not seen', async () => {
    const { launch, open, edit, nextBuild, reported } = await import('../../testkit/browser.js');
    const s = await started();
    const chromium = await launch();
    try {
        const { page: p, state } = await open(chromium.browser, `http://127.0.0.1:${s.port}/web/`);
        assert.equal(state, 'ready');
        // Another editor writes the vertex source: the page takes it.
        const vertex = (await s.read('myShaderVert.glsl')).replace('#version 120', '#version 120\n// from another editor');
        const written = Date.now();
        await writeFile(path.join(s.dir, 'myShaderVert.glsl'), vertex);
        await p.waitForFunction((text) => document.getElementById('vertex').value === text, { timeout: 60000 }, vertex);
        console.log(`a change on disk reached the page ${Date.now() - written} ms after it was written`);
        // Edits of its own in the fragment editor, then the file changes: both kept, side by side.
        const own = (await p.$eval('#fragment', (e) => e.value)).replace('const float highlight = 0.5;', 'const float highlight = 0.3;');
        const from = await reported(p);
        await edit(p, 'fragment', own);
        await nextBuild(p, from);
        const onDisk = (await s.read('myShaderFrag2.glsl')) + '// changed on disk\n';
        await writeFile(path.join(s.dir, 'myShaderFrag2.glsl'), onDisk);
        // The two sides as shown anew (not the ones shown before).
        const sides = () =>
            p
                .waitForFunction(
                    () => {
                        const disk = document.getElementById('disk');
                        return disk.merge && disk.merge !== window.shownBefore && !disk.hidden;
                    },
                    { timeout: 60000 },
                )
                .then(() =>
                    p.evaluate(() => {
                        const { merge } = document.getElementById('disk');
                        return {
                            disk: merge.a.state.doc.toString(),
                            mine: merge.b.state.doc.toString(),
                            stage: document.getElementById('disk').dataset.stage,
                        };
                    }),
                );
        assert.deepEqual(await sides(), { disk: onDisk, mine: own, stage: 'fragment' }, "the file's text beside the edits");
        assert.equal(await p.$eval('#fragment', (e) => e.value), own, 'the edits stay');
        assert.ok(
            await p.evaluate(() => document.getElementById('disk').nextElementSibling.contains(document.getElementById('fragment'))),
            'the two sides stand above the editor whose file changed',
        );
        // Save: the folder keeps its change, and the page says so.
        await p.evaluate(() => (window.shownBefore = document.getElementById('disk').merge));
        await p.click('#save');
        await p.waitForFunction(() => /changed on disk/.test(document.getElementById('open-status').textContent), { timeout: 60000 });
        assert.equal(await s.read('myShaderFrag2.glsl'), onDisk, 'declined: the disk keeps its change');
        assert.deepEqual(await sides(), { disk: onDisk, mine: own, stage: 'fragment' }, 'shown again, as it stands');
        // Yours kept: written over the file's version, the file's kept as ~.
        await p.click('#disk-keep');
        await p.waitForFunction(() => /^saved /.test(document.getElementById('open-status').textContent), { timeout: 60000 });
        assert.equal(await s.read('myShaderFrag2.glsl'), own);
        assert.equal(await s.read('myShaderFrag2.glsl~'), onDisk, "~ holds the disk's");
        assert.ok(await p.$eval('#disk', (e) => e.hidden), 'the two sides go once one is chosen');
        // Changed on disk again: the file's taken, and the next Save has nothing to write.
        const again = own + '// and again\n';
        await writeFile(path.join(s.dir, 'myShaderFrag2.glsl'), again);
        await p.waitForFunction((text) => document.getElementById('fragment').value === text, { timeout: 60000 }, again);
        await p.click('#save');
        await p.waitForFunction(() => /holds these sources already/.test(document.getElementById('open-status').textContent), {
            timeout: 60000,
        });
        // A pair the program would refuse is written only once confirmed: declined, nothing changes.
        const refused = again.replace('const float highlight = 0.3;', 'const highp float highlight = 0.3;');
        const before = await reported(p);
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
        // Saved straight after typing: the typing's build comes first, and does not wipe what Save said.
        await nextBuild(p, before);
        assert.match(await p.$eval('#open-status', (e) => e.textContent), /^not saved: /);
        assert.equal(await s.read('myShaderFrag2.glsl'), again, 'the folder keeps the file');
        // Edits, a change on disk, and the file's text taken: the editor holds it, nothing written.
        await edit(p, 'fragment', own);
        const third = again + '// a third\n';
        await writeFile(path.join(s.dir, 'myShaderFrag2.glsl'), third);
        await sides();
        await p.click('#disk-take');
        await p.waitForFunction((text) => document.getElementById('fragment').value === text, { timeout: 60000 }, third);
        assert.ok(await p.$eval('#disk', (e) => e.hidden));
        assert.equal(await s.read('myShaderFrag2.glsl'), third);
        await p.close();
    } finally {
        await chromium.close();
        await s.done();
    }
});

test('served from a folder, the page names it from its first frame, as it was given, and says a picture replaced on disk', async () => {
    const { launch, open } = await import('../../testkit/browser.js');
    const s = await started({ folderName: '~/my-ripple' });
    const chromium = await launch();
    try {
        const { page: p } = await open(chromium.browser, `http://127.0.0.1:${s.port}/web/`);
        const said = await p.evaluate(() => ({
            note: document.getElementById('folder-note').hidden ? '' : document.getElementById('folder-note').textContent,
            revert: document.getElementById('revert').title,
            save: document.getElementById('save').title,
            compare: document.getElementById('compare-with').hidden ? '' : document.getElementById('compare-with').options[0].textContent,
            picture: document.getElementById('picture-status').textContent,
        }));
        assert.match(said.note, /^The pair is the folder ~\/my-ripple\/'s/);
        assert.match(said.revert, /~\/my-ripple\//);
        assert.match(said.save, /^Write both sources into ~\/my-ripple\//);
        assert.equal(said.compare, "the folder ~/my-ripple/'s pair");
        assert.equal(said.picture, "picture: bg0.png (the folder ~/my-ripple/'s)");
        const png = await readFile(path.join(corpus, 'pngsuite/basn2c08.png')).catch(() => readFile(path.join(repo, 'data/bg0.png')));
        await writeFile(path.join(s.dir, 'bg0.png'), png);
        await p.waitForFunction(
            () => /^bg0\.png changed in ~\/my-ripple\/: the new picture is drawn$/.test(document.getElementById('open-status').textContent),
            {
                timeout: 60000,
            },
        );
        await p.close();
    } finally {
        await chromium.close();
        await s.done();
    }
});

test("served from a folder, Compare offers the folder's pair and the repository's, and says which it shows", async () => {
    const { launch, open } = await import('../../testkit/browser.js');
    const s = await started();
    const own = (await s.read('myShaderFrag2.glsl')).replace(
        'gl_FragColor = colour * gl_Color;',
        'gl_FragColor = colour * gl_Color * vec4(0.5, 0.5, 0.5, 1.0);',
    );
    await writeFile(path.join(s.dir, 'myShaderFrag2.glsl'), own);
    const chromium = await launch();
    try {
        const { page: p } = await open(chromium.browser, `http://127.0.0.1:${s.port}/web/?still=idle`);
        const compared = async (side) => {
            await p.waitForFunction(
                (label) =>
                    document.getElementById('side-reference').textContent === label &&
                    'rms' in document.getElementById('compare-stats').dataset,
                { timeout: 60000 },
                side,
            );
            return Number(await p.$eval('#compare-stats', (e) => e.dataset.rms));
        };
        await p.click('label:has(#compare-split)');
        assert.equal(await compared('folder'), 0, "the folder's pair, which the editors hold");
        await p.select('#compare-with', 'repository');
        assert.ok((await compared("repository's pair (data/)")) > 1, "data/'s pair, which the folder's darkens");
        await p.select('#compare-with', 'folder');
        assert.equal(await compared('folder'), 0, "the folder's again");
        await p.close();
    } finally {
        await chromium.close();
        await s.done();
    }
});

test('a message under the buttons goes once it is no longer true: "saved" goes at the next edit', async () => {
    const { launch, open, edit, nextBuild, reported } = await import('../../testkit/browser.js');
    const s = await started();
    const chromium = await launch();
    try {
        const { page: p } = await open(chromium.browser, `http://127.0.0.1:${s.port}/web/`);
        const text = await p.$eval('#fragment', (e) => e.value);
        let from = await reported(p);
        await edit(p, 'fragment', text.replace('const float highlight = 0.5;', 'const float highlight = 0.4;'));
        await nextBuild(p, from);
        await p.click('#save');
        await p.waitForFunction(() => /^saved /.test(document.getElementById('open-status').textContent), { timeout: 60000 });
        from = await reported(p);
        await edit(p, 'fragment', text.replace('const float highlight = 0.5;', 'const float highlight = 0.3;'));
        await nextBuild(p, from);
        assert.equal(await p.$eval('#open-status', (e) => e.textContent), '', 'no longer saved: not said');
        await p.close();
    } finally {
        await chromium.close();
        await s.done();
    }
});
