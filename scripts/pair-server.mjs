#!/usr/bin/env node
// The page's local server: the repository's files for the page, and the
// pair's folder (data/, or DIR) read, followed and written for the page it
// served, and for nothing else.
//
//   GET  /...                 a file of the repository (nothing outside it)
//   GET  /pair/NAME           one of the pair's three files in the folder
//   GET  /pair/events?token=  a stream (server-sent events) of the names
//                             whose files change on disk
//   PUT  /pair/NAME           a file written whole or not at all (a
//                             temporary file, then a rename), the file it
//                             replaces kept as NAME~
//
// The page it serves (web/index.html) carries a token made at start; the
// follow and write endpoints answer only a request that names the address
// served in its Host (no DNS rebinding), comes from the page's own Origin
// and carries that token. Anything else is refused with 403 and a line on
// the console; a bad name, a file too large or a source that is not UTF-8
// is refused (400, 413) and changes nothing. Bound to another host than
// 127.0.0.1 the folder is read-only unless WRITE=1 asks for it by name.
import { createServer } from 'node:http';
import { randomBytes } from 'node:crypto';
import { watch } from 'node:fs';
import { copyFile, lstat, readFile, realpath, rename, rm, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { contentTypes as types } from '../testkit/server.js';

export const pairFiles = { 'myShaderVert.glsl': 'source', 'myShaderFrag2.glsl': 'source', 'bg0.png': 'picture' };
export const limits = { source: 1 << 20, picture: 64 << 20 };

// A request's body, or null past `limit` bytes.
function bodyOf(request, limit) {
    return new Promise((resolve, reject) => {
        const chunks = [];
        let size = 0;
        request.on('data', (chunk) => {
            size += chunk.length;
            if (size <= limit) {
                chunks.push(chunk);
            }
        });
        request.on('end', () => resolve(size > limit ? null : Buffer.concat(chunks)));
        request.on('error', reject);
    });
}

const isUtf8 = (bytes) => {
    try {
        new TextDecoder('utf-8', { fatal: true }).decode(bytes);
        return true;
    } catch {
        return false;
    }
};

// A refusal: its status, why, and a line on the console.
function refuse(srv, response, status, why, request) {
    srv.log(`pair server: refused ${request.method} ${request.url} (${status}): ${why}`);
    response.writeHead(status, { 'content-type': 'text/plain; charset=utf-8' }).end(`${why}\n`);
}

// Whether a request names the address served in its Host.
const ownHost = (srv, request) => [`${srv.shown}:${srv.address.port}`, `localhost:${srv.address.port}`].includes(request.headers.host);

// Why a request is not its own page's (its Host the address served, its
// Origin the same, and the token), or null.
function notOwnPage(srv, request, given) {
    const origins = [`http://${srv.shown}:${srv.address.port}`, `http://localhost:${srv.address.port}`];
    const origin = request.headers.origin;
    if (!ownHost(srv, request)) {
        return 'the Host header does not name this server';
    }
    if (origin === undefined ? request.method !== 'GET' : !origins.includes(origin)) {
        return "the request does not come from this server's page";
    }
    return given === srv.token ? null : 'the request does not carry the page token';
}

// A file of the pair in the folder, and whether it is a link out of it.
async function fileAt(srv, name) {
    const file = path.join(srv.folder, name);
    const info = await lstat(file).catch(() => null);
    if (info && info.isSymbolicLink()) {
        const target = await realpath(file).catch(() => null);
        return { file, outside: !target || path.dirname(target) !== srv.folder };
    }
    return { file, outside: false };
}

// Why a write of `name` is refused, as [status, why], or null.
async function writeRefusal(srv, request, name) {
    const why = notOwnPage(srv, request, request.headers['x-pair-token']);
    if (why) {
        return [403, why];
    }
    if (!srv.writable) {
        return [403, 'this server serves the folder read-only (WRITE=1 asks for writes)'];
    }
    if (!pairFiles[name]) {
        return [400, `only ${Object.keys(pairFiles).join(', ')} can be written`];
    }
    return (await fileAt(srv, name)).outside ? [403, `${name} is a link out of the folder`] : null;
}

// A file written whole: a temporary file beside it, the old one kept as NAME~, a rename.
async function put(srv, request, response, name) {
    const refused = await writeRefusal(srv, request, name);
    if (refused) {
        return refuse(srv, response, ...refused, request);
    }
    const kind = pairFiles[name];
    const body = await bodyOf(request, limits[kind]);
    if (body === null) {
        return refuse(srv, response, 413, `${name} is larger than ${limits[kind] >> 20} MiB`, request);
    }
    if (kind === 'source' && !isUtf8(body)) {
        return refuse(srv, response, 400, `${name} is not UTF-8 text`, request);
    }
    const { file } = await fileAt(srv, name);
    const temporary = path.join(srv.folder, `.${name}.${randomBytes(6).toString('hex')}.tmp`);
    try {
        await writeFile(temporary, body, { flag: 'wx' });
        if (await lstat(file).catch(() => null)) {
            await copyFile(file, `${file}~`);
        }
        await rename(temporary, file);
    } catch (error) {
        await rm(temporary, { force: true });
        return refuse(srv, response, 500, `${name} could not be written (${error.code || error.message})`, request);
    }
    const saved = JSON.stringify({ saved: name, folder: srv.folderName, bytes: body.length });
    response.writeHead(200, { 'content-type': 'application/json' }).end(saved);
}

async function getPair(srv, request, response, name) {
    if (!pairFiles[name]) {
        return refuse(srv, response, 404, `${name} is not a file of the pair`, request);
    }
    const { file, outside } = await fileAt(srv, name);
    if (outside) {
        return refuse(srv, response, 403, `${name} is a link out of the folder`, request);
    }
    try {
        const body = await readFile(file);
        response.writeHead(200, { 'content-type': types[path.extname(name)], 'cache-control': 'no-store' }).end(body);
    } catch {
        refuse(srv, response, 404, `${name} is not in the folder`, request);
    }
}

function follow(srv, request, response, url) {
    const why = notOwnPage(srv, request, url.searchParams.get('token'));
    if (why) {
        return refuse(srv, response, 403, why, request);
    }
    response.writeHead(200, { 'content-type': 'text/event-stream', 'cache-control': 'no-store', connection: 'keep-alive' });
    response.write(': following\n\n');
    srv.followers.add(response);
    request.on('close', () => srv.followers.delete(response));
}

// A file of the repository; the page's own carries its token, its folder's
// name and whether it may write, where it is asked for under this server's name.
async function getFile(srv, request, response, url) {
    const asked = decodeURIComponent(url.pathname);
    const file = path.resolve(srv.root, '.' + (asked.endsWith('/') ? `${asked}index.html` : asked));
    if (file !== srv.root && !file.startsWith(srv.root + path.sep)) {
        return refuse(srv, response, 403, 'outside the repository', request);
    }
    try {
        let body = await readFile(file);
        if (file === path.join(srv.root, 'web', 'index.html') && ownHost(srv, request)) {
            const meta = `<meta name="pair-server" content="${srv.token}" data-folder="${srv.folderName}" data-writable="${srv.writable}">`;
            body = Buffer.from(String(body).replace('<head>', `<head>\n  ${meta}`));
        }
        const type = types[path.extname(file)] || 'application/octet-stream';
        response.writeHead(200, { 'content-type': type, 'cache-control': 'no-store' }).end(body);
    } catch {
        response.writeHead(404).end();
    }
}

function route(srv, request, response) {
    const url = new URL(request.url, 'http://server');
    const pair = /^\/pair\/([^/]+)$/.exec(url.pathname);
    const name = pair && decodeURIComponent(pair[1]);
    if (url.pathname === '/pair/events' && request.method === 'GET') {
        return follow(srv, request, response, url);
    }
    if (pair && request.method === 'PUT') {
        return put(srv, request, response, name);
    }
    if (request.method === 'GET') {
        return pair ? getPair(srv, request, response, name) : getFile(srv, request, response, url);
    }
    return refuse(srv, response, 405, `${request.method} is not served here`, request);
}

// root: the repository; dir: the pair's folder; writable: whether the page
// may write it. log(line) hears every refusal.
export function createPairServer({ root, dir, host = '127.0.0.1', port = 0, writable = true, log = console.log }) {
    const srv = { root, writable, log, token: randomBytes(24).toString('hex'), followers: new Set(), watcher: null };
    const server = createServer((request, response) =>
        Promise.resolve(route(srv, request, response)).catch((error) => refuse(srv, response, 500, error.message, request)),
    );
    return {
        token: srv.token,
        async listen() {
            srv.folder = await realpath(dir);
            srv.folderName = path.relative(root, srv.folder) || '.';
            await new Promise((resolve, reject) => {
                server.once('error', reject);
                server.listen(port, host, resolve);
            });
            srv.address = server.address();
            srv.shown = ['0.0.0.0', '::', ''].includes(host) ? '127.0.0.1' : host;
            // A change of a pair's file, told to every page that follows.
            srv.watcher = watch(srv.folder, (event, changed) => {
                if (changed && pairFiles[changed]) {
                    srv.followers.forEach((follower) => follower.write(`data: ${JSON.stringify({ name: changed })}\n\n`));
                }
            });
            return { url: `http://${srv.shown}:${srv.address.port}/web/`, port: srv.address.port };
        },
        close() {
            srv.watcher?.close();
            srv.followers.forEach((f) => f.end());
            server.close();
            server.closeAllConnections?.();
        },
    };
}

// As a command: scripts/web.sh runs it.
if (process.argv[1] && fileURLToPath(import.meta.url) === path.resolve(process.argv[1])) {
    const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
    const host = process.env.HOST || '127.0.0.1';
    const local = ['127.0.0.1', 'localhost', '::1'].includes(host);
    const writable = local || process.env.WRITE === '1';
    const dir = path.resolve(process.env.DIR || path.join(root, 'data'));
    const server = createPairServer({ root, dir, host, port: Number(process.env.PORT || 8000), writable });
    try {
        const { url } = await server.listen();
        console.log(`shader demo page: ${url}  (the pair's folder: ${dir}${writable ? '' : ', read-only'}; Ctrl-C stops it)`);
        if (!local) {
            console.log('web.sh: serving the whole repository to every network this machine is on');
        }
    } catch (error) {
        const probe = createServer();
        const free = await new Promise((resolve) => probe.listen(0, host, () => resolve(probe.address().port))).catch(() => null);
        probe.close();
        const hint = free ? `; port ${free} is free: PORT=${free} bash scripts/web.sh` : '';
        console.error(`web.sh: cannot listen on ${host}:${process.env.PORT || 8000} (${error.code || error.message})${hint}`);
        process.exit(1);
    }
}
