#!/usr/bin/env node
// The page's local server: the page, and the pair's folder (data/, or DIR)
// read, followed and written for the page it served, and nothing else.
//
//   GET  /web/...             the page's own files (no dotfile)
//   GET  /data/NAME           one of the repository's pair's three files
//   GET  /pair/NAME           one of the folder's three files, with its
//                             version as an ETag
//   GET  /pair/events?token=  a stream (server-sent events) of the names
//                             whose files change on disk
//   PUT  /pair/NAME           a file written whole or not at all, over the
//                             version named by If-Match (If-None-Match: *
//                             where there is none): a file changed on disk
//                             since is answered 409 with its text, and the
//                             file replaced is kept as NAME~
//   GET  /pair/inspect?…      the program's own values at a pixel of the
//                             folder's pair (scripts/pair-values.mjs)
//
// Every request passes one gate first: its Host must name the address
// served (127.0.0.1, localhost or [::1] at the port, or the name bound; on
// every network, the machine's name and addresses), so
// a page of another site whose name has been rebound to this machine gets
// nothing. Following and writing also need the page's own Origin and the
// token made at start and put in the page served (so does asking the
// program's values, which runs the project's own helper and nothing named
// by a request). A malformed request is a
// 400 that says why, and the next is answered; a refusal changes nothing
// on disk and is a line on the console. Bound to another host than the
// machine itself the folder is read-only unless WRITE=1 asks for it.
import { createServer } from 'node:http';
import { randomBytes, timingSafeEqual } from 'node:crypto';
import { watch } from 'node:fs';
import { readFile, realpath } from 'node:fs/promises';
import { hostname, networkInterfaces } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { contentTypes } from './content-types.mjs';
import { bodyRefusal, limits, pairFiles, pairFolder } from './pair-folder.mjs';
import { pairValues } from './pair-values.mjs';

export { limits };

// A request that stops sending is dropped after this long (ms).
const requestMs = 30000;

// A refusal: its status, why, and a line on the console.
function refuse(srv, response, status, why, request, extra = {}) {
    srv.log(`pair server: refused ${request.method} ${String(request.url).slice(0, 200)} (${status}): ${why}`);
    if (response.headersSent || response.destroyed) {
        return;
    }
    const json = Object.keys(extra).length > 0;
    const headers = { 'content-type': json ? 'application/json' : 'text/plain; charset=utf-8', ...extra.headers };
    response.writeHead(status, headers).end(json ? JSON.stringify({ why, ...extra.body }) : `${why}\n`);
}

// The host names this server answers to (each as a Host header writes it).
function hostNames(host) {
    const bracket = (name) => (name.includes(':') ? `[${name}]` : name);
    const names = new Set(['127.0.0.1', 'localhost', '[::1]']);
    if (['0.0.0.0', '::', ''].includes(host)) {
        // Every network: the machine's own name, and its addresses.
        [hostname(), `${hostname()}.local`].forEach((n) => names.add(n.toLowerCase()));
        Object.values(networkInterfaces())
            .flat()
            .filter((a) => !a.scopeid)
            .forEach((a) => names.add(bracket(a.address)));
    } else {
        names.add(bracket(host.toLowerCase()));
    }
    return names;
}

// Whether a request's Host names the address served.
function ownHost(srv, request) {
    const host = String(request.headers.host || '').toLowerCase();
    const at = /^(.*?)(?::(\d+))?$/.exec(host);
    const port = at[2] === undefined ? 80 : Number(at[2]);
    return port === srv.address.port && srv.names.has(at[1]);
}

const sameToken = (given, token) =>
    typeof given === 'string' && given.length === token.length && timingSafeEqual(Buffer.from(given), Buffer.from(token));

// Why a request is not its own page's (the Host already checked: its
// Origin one of the addresses served, and the token), or null.
function notOwnPage(srv, request, given) {
    const origin = request.headers.origin;
    const ownOrigin = origin !== undefined && ownHost(srv, { headers: { host: origin.replace(/^http:\/\//, '') } });
    if (origin === undefined ? request.method !== 'GET' : !origin.startsWith('http://') || !ownOrigin) {
        return "the request does not come from this server's page";
    }
    return sameToken(given, srv.token) ? null : 'the request does not carry the page token';
}

// A request's body, or null past `limit` bytes (the rest not read).
function bodyOf(request, limit) {
    return new Promise((resolve, reject) => {
        const chunks = [];
        let size = 0;
        request.on('data', (chunk) => {
            size += chunk.length;
            if (size > limit) {
                request.pause();
                resolve(null);
            } else {
                chunks.push(chunk);
            }
        });
        request.on('end', () => resolve(Buffer.concat(chunks)));
        request.on('close', () => request.complete || reject(new Error('the request ended before its body')));
        request.on('error', reject);
    });
}

// The version a writer saw, from If-Match or If-None-Match, or null.
function seenOf(request) {
    const match = request.headers['if-match'];
    if (match && match !== '*') {
        return { match };
    }
    return request.headers['if-none-match'] === '*' ? { absent: true } : null;
}

// Why a write is refused before its body is read, as [status, why], or null.
function writeRefusal(srv, request, name) {
    const why = notOwnPage(srv, request, request.headers['x-pair-token']);
    if (why) {
        return [403, why];
    }
    if (!srv.writable) {
        return [403, 'this server serves the folder read-only (WRITE=1 asks for writes)'];
    }
    if (!pairFiles.has(name)) {
        return [400, `only ${[...pairFiles.keys()].join(', ')} can be written`];
    }
    const limit = limits[pairFiles.get(name)];
    if (Number(request.headers['content-length']) > limit) {
        return [413, `${name} is larger than ${limit >> 20} MiB`];
    }
    return seenOf(request) ? null : [428, 'a write names the version it replaces (If-Match, or If-None-Match: * for a new file)'];
}

// A file written whole over the version its writer saw.
async function put(srv, request, response, name) {
    const refused = writeRefusal(srv, request, name);
    const close = { headers: { connection: 'close' } };
    if (refused) {
        return refuse(srv, response, ...refused, request, refused[0] === 413 ? close : {});
    }
    const limit = limits[pairFiles.get(name)];
    const body = await bodyOf(request, limit);
    if (body === null) {
        return refuse(srv, response, 413, `${name} is larger than ${limit >> 20} MiB`, request, close);
    }
    const wrong = bodyRefusal(name, body);
    if (wrong) {
        return refuse(srv, response, ...wrong, request);
    }
    const written = await srv.pair.write(name, body, seenOf(request));
    if (written.status !== 200) {
        const { why, version, text } = written;
        return refuse(srv, response, written.status, why, request, { body: { version, text } });
    }
    const saved = JSON.stringify({ saved: name, folder: srv.folderName, bytes: body.length, version: written.version });
    response.writeHead(200, { 'content-type': 'application/json', etag: written.version }).end(saved);
}

async function getPair(srv, request, response, name) {
    if (!pairFiles.has(name)) {
        return refuse(srv, response, 404, `${name} is not a file of the pair`, request);
    }
    const found = await srv.pair.read(name);
    if (found.status !== 200) {
        return refuse(srv, response, found.status, found.why, request);
    }
    const headers = { 'content-type': contentTypes[path.extname(name)], 'cache-control': 'no-store', etag: found.version };
    response.writeHead(200, headers).end(found.bytes);
}

// The program's own values at a pixel, for the page that asks with its token.
function programValues(srv, request, response, query) {
    const why = notOwnPage(srv, request, request.headers['x-pair-token']);
    if (why) {
        return refuse(srv, response, 403, why, request);
    }
    return srv.values.answer(request, response, query, (status, reason) => refuse(srv, response, status, reason, request, { body: {} }));
}

function follow(srv, request, response, query) {
    const why = notOwnPage(srv, request, query.get('token'));
    if (why) {
        return refuse(srv, response, 403, why, request);
    }
    response.writeHead(200, { 'content-type': 'text/event-stream', 'cache-control': 'no-store', connection: 'keep-alive' });
    response.write(': following\n\n');
    srv.followers.add(response);
    request.on('close', () => srv.followers.delete(response));
}

// A file the page needs: web/ (the page; its index.html with the token,
// the folder's name and whether it may write) or the repository's pair.
async function getFile(srv, request, response, parts) {
    const [top, ...rest] = parts;
    const served =
        (top === 'web' && rest.every((p) => !p.startsWith('.'))) || (top === 'data' && rest.length === 1 && pairFiles.has(rest[0]));
    if (!served) {
        return refuse(srv, response, 404, 'not served: only the page (web/) and the pair (data/, pair/) are', request);
    }
    const asked = path.join(srv.root, ...parts, parts.at(-1) === '' ? 'index.html' : '');
    const file = await realpath(asked).catch(() => null);
    if (!file || !file.startsWith(path.join(srv.root, top) + path.sep)) {
        return refuse(srv, response, 404, `${parts.join('/')} is not a file of the page`, request);
    }
    let body = await readFile(file).catch(() => null);
    if (!body) {
        return refuse(srv, response, 404, `${parts.join('/')} is not a file of the page`, request);
    }
    if (file === path.join(srv.root, 'web', 'index.html')) {
        const folder = srv.folderName.replace(/[&"<>]/g, (c) => `&#${c.charCodeAt(0)};`);
        const meta = `<meta name="pair-server" content="${srv.token}" data-folder="${folder}" data-writable="${srv.writable}">`;
        body = Buffer.from(String(body).replace('<head>', `<head>\n  ${meta}`));
    }
    const type = contentTypes[path.extname(file)] || 'application/octet-stream';
    response.writeHead(200, { 'content-type': type, 'cache-control': 'no-store' }).end(body);
}

// A target's path split and decoded ('' last where it ends in /) and its
// query, or a string saying what is wrong with it.
function targetOf(url) {
    if (!url.startsWith('/') || url.startsWith('//')) {
        return 'the request names no path of this server';
    }
    const [rawPath, rawQuery = ''] = url.split(/\?(.*)/s);
    let parts;
    try {
        parts = rawPath.slice(1).split('/').map(decodeURIComponent);
    } catch {
        return "the path's percent-encoding is malformed";
    }
    if (parts.some((p) => /[/\\\0]/.test(p) || p === '..' || p === '.')) {
        return 'the path names no file of this server';
    }
    return { parts, query: new URLSearchParams(rawQuery) };
}

function route(srv, request, response) {
    if (!ownHost(srv, request)) {
        return refuse(srv, response, 403, 'the Host header does not name this server', request);
    }
    const target = targetOf(request.url);
    if (typeof target === 'string') {
        return refuse(srv, response, 400, target, request);
    }
    const { parts, query } = target;
    const get = request.method === 'GET' || request.method === 'HEAD';
    if (parts.length === 1 && ['', 'web'].includes(parts[0]) && get) {
        return response.writeHead(302, { location: '/web/' }).end();
    }
    if (parts[0] === 'pair' && parts.length === 2) {
        if (parts[1] === 'events' && request.method === 'GET') {
            return follow(srv, request, response, query);
        }
        if (parts[1] === 'inspect' && request.method === 'GET') {
            return programValues(srv, request, response, query);
        }
        if (request.method === 'PUT') {
            return put(srv, request, response, parts[1]);
        }
        if (get) {
            return getPair(srv, request, response, parts[1]);
        }
    } else if (get) {
        return getFile(srv, request, response, parts);
    }
    return refuse(srv, response, 405, `${request.method} is not served here`, request);
}

// The address to open, for a host bound.
const shownOf = (host) => (['0.0.0.0', '::', ''].includes(host) ? '127.0.0.1' : host.includes(':') ? `[${host}]` : host);

// root: the repository; dir: the pair's folder, named folderName in the
// page (as the person gave it; else from the repository); writable: whether
// the page may write it. log(line) hears every refusal; timeoutMs: how long a
// request that stops sending is waited for; helper: the program's inspector
// to run (the one built, by default), answerMs how long it may take a pixel,
// display the display it runs on (the person's or a private Xvfb by default).
export function createPairServer({
    root,
    dir,
    folderName = null,
    host = '127.0.0.1',
    port = 0,
    writable = true,
    log = console.log,
    timeoutMs = requestMs,
    helper = undefined,
    answerMs = undefined,
    display = undefined,
}) {
    const srv = { root, writable, log, token: randomBytes(24).toString('hex'), followers: new Set(), watcher: null };
    srv.names = hostNames(host);
    const server = createServer(
        { requestTimeout: timeoutMs, headersTimeout: timeoutMs, connectionsCheckingInterval: Math.min(1000, timeoutMs) },
        (request, response) =>
            Promise.resolve()
                .then(() => route(srv, request, response))
                .catch((error) => refuse(srv, response, 500, error.message, request)),
    );
    // A request the parser could not read: a 400 saying so, the connection closed.
    server.on('clientError', (error, socket) => {
        log(`pair server: refused a malformed request (400): ${error.code || error.message}`);
        if (socket.writable && !socket.destroyed) {
            socket.end('HTTP/1.1 400 Bad Request\r\ncontent-type: text/plain\r\nconnection: close\r\n\r\nthe request is malformed\n');
        }
    });
    return {
        token: srv.token,
        async listen() {
            srv.folder = await realpath(dir);
            srv.folderName = folderName || path.relative(root, srv.folder) || '.';
            srv.pair = pairFolder(srv.folder);
            srv.values = pairValues({ folder: srv.folder, helper, answerMs, display });
            await new Promise((resolve, reject) => {
                server.once('error', reject);
                server.listen(port, host, resolve);
            });
            srv.address = server.address();
            // A change of a pair's file, told to every page that follows.
            srv.watcher = watch(srv.folder, (event, changed) => {
                if (changed && pairFiles.has(changed)) {
                    srv.values.folderChanged();
                    srv.followers.forEach((follower) => follower.write(`data: ${JSON.stringify({ name: changed })}\n\n`));
                }
            });
            return { url: `http://${shownOf(host)}:${srv.address.port}/web/`, port: srv.address.port, names: [...srv.names] };
        },
        // Ends the server and what it started (the program's inspector, its
        // Xvfb); resolves once they are gone.
        async close() {
            srv.watcher?.close();
            srv.followers.forEach((f) => f.end());
            server.close();
            server.closeAllConnections?.();
            await srv.values?.close();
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
    const folderName = (process.env.DIR_AS_GIVEN || '').replace(/\/+$/, '') || null;
    const server = createPairServer({ root, dir, folderName, host, port: Number(process.env.PORT || 8000), writable });
    try {
        const { url, port, names } = await server.listen();
        // Ended by a signal: what the server started goes with it.
        for (const signal of ['SIGINT', 'SIGTERM', 'SIGHUP']) {
            process.once(signal, () => server.close().finally(() => process.exit(0)));
        }
        console.log(`shader demo page: ${url}  (the pair's folder: ${dir}${writable ? '' : ', read-only'}; Ctrl-C stops it)`);
        if (!local) {
            const others = names.filter((n) => !['127.0.0.1', 'localhost', '[::1]'].includes(n)).map((n) => `http://${n}:${port}/web/`);
            console.log(`web.sh: serving the page to every network this machine is on${others.length ? `: ${others.join(' ')}` : ''}`);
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
