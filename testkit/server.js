// The kit's static server: the repository's files on 127.0.0.1, nothing
// outside it.
import { createServer } from 'node:http';
import { readFile } from 'node:fs/promises';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { contentTypes } from '../scripts/content-types.mjs';

export const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');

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
