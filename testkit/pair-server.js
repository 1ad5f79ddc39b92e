// The page's local server (scripts/pair-server.mjs) for its tests: a
// folder of its own with the repository's pair (and one outside it, for
// what must never change), the server over it on a free port, and a client
// that speaks as its own page unless told otherwise.
import { request } from 'node:http';
import { spawnSync } from 'node:child_process';
import { access, copyFile, lstat, mkdtemp, readdir, readFile, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { createPairServer } from '../scripts/pair-server.mjs';
import { repo } from './server.js';

export const names = ['myShaderVert.glsl', 'myShaderFrag2.glsl', 'bg0.png'];
export const corpus = path.join(repo, '..', 'shared', 'pngs');

// What the program's inspector needs here, said as a test's skip, or null:
// the helper built, and a display or Xvfb.
export async function inspectorMissing() {
    const { helperPath } = await import('../scripts/program-inspector.mjs');
    if (
        !(await access(helperPath).then(
            () => true,
            () => false,
        ))
    ) {
        return "the program's inspector is not built (cmake --build --preset default --target shaderdemo_inspect)";
    }
    return !process.env.DISPLAY && spawnSync('Xvfb', ['-help']).error ? 'Xvfb is missing (apt-get install xvfb)' : null;
}

// A folder with the repository's pair, a server over it, and a client.
export async function started(options = {}) {
    const dir = await mkdtemp(path.join(tmpdir(), 'shaderdemo-pair-'));
    const outside = await mkdtemp(path.join(tmpdir(), 'shaderdemo-outside-'));
    for (const name of names) {
        await copyFile(path.join(repo, 'data', name), path.join(dir, name));
    }
    await writeFile(path.join(outside, 'target.glsl'), 'outside\n', { mode: 0o600 });
    const lines = [];
    const server = createPairServer({ root: repo, dir, log: (line) => lines.push(line), ...options });
    const { port, url } = await server.listen();
    const address = options.host === '::1' ? '[::1]' : '127.0.0.1';
    const own = { host: `${address}:${port}`, origin: `http://${address}:${port}`, 'x-pair-token': server.token };
    const send = (method, target, body = null, headers = own) =>
        new Promise((resolve, reject) => {
            const r = request({ host: options.host || '127.0.0.1', port, method, path: target, headers: { ...headers } }, (response) => {
                const chunks = [];
                response.on('data', (c) => chunks.push(c));
                response.on('end', () => resolve({ status: response.statusCode, headers: response.headers, body: Buffer.concat(chunks) }));
            });
            r.on('error', reject);
            r.end(body);
        });
    // A read of one of the folder's files with its version, then a write over that version.
    const versionOf = async (name) => (await send('GET', `/pair/${name}`)).headers.etag;
    const save = async (name, body, version) =>
        send('PUT', `/pair/${name}`, body, { ...own, 'if-match': version ?? (await versionOf(name)) });
    // Every file in the folder and outside it, byte for byte, with its mode.
    const snapshot = async () => {
        const each = async (d) =>
            Promise.all(
                (await readdir(d)).sort().map(async (n) => {
                    const f = path.join(d, n);
                    const info = await lstat(f);
                    return [n, info.mode, info.isFile() ? (await readFile(f)).toString('base64') : info.isSymbolicLink() ? 'link' : 'dir'];
                }),
            );
        return { dir: await each(dir), outside: await each(outside) };
    };
    const read = (name) => readFile(path.join(dir, name), 'utf8');
    const done = async () => {
        await server.close();
        await Promise.all([dir, outside].map((d) => rm(d, { recursive: true, force: true })));
    };
    return { dir, outside, port, url, server, own, send, save, versionOf, snapshot, read, lines, done };
}
