// The kit's static server: the repository's files on 127.0.0.1, nothing
// outside it.
import { createServer } from 'node:http';
import { readFile } from 'node:fs/promises';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

export const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');

// The content types of the repository's files, by extension (the kit's
// server and the page's own, scripts/pair-server.mjs).
export const contentTypes = {
    '.html': 'text/html; charset=utf-8',
    '.js': 'text/javascript; charset=utf-8',
    '.mjs': 'text/javascript; charset=utf-8',
    '.css': 'text/css; charset=utf-8',
    '.glsl': 'text/plain; charset=utf-8',
    '.png': 'image/png',
    '.svg': 'image/svg+xml',
    '.json': 'application/json',
};

// Serves files below the repository, nothing outside it. Resolves to the base URL.
export function serve() {
    const server = createServer(async (request, response) => {
        const url = new URL(request.url, 'http://127.0.0.1');
        const file = path.resolve(repo, '.' + decodeURIComponent(url.pathname));
        if (file !== repo && !file.startsWith(repo + path.sep)) {
            response.writeHead(403).end();
            return;
        }
        try {
            const body = await readFile(file);
            response.writeHead(200, { 'content-type': contentTypes[path.extname(file)] || 'application/octet-stream' });
            response.end(body);
        } catch {
            response.writeHead(404).end();
        }
    });
    return new Promise((resolve) => {
        server.listen(0, '127.0.0.1', () => {
            resolve({ base: `http://127.0.0.1:${server.address().port}`, close: () => server.close() });
        });
    });
}
