// The pair's folder on disk, as the page's server reads and writes it: only
// the pair's three files, each read with its version (an ETag made from its
// bytes) and written whole and only over the version the writer saw, the
// one it replaces kept as NAME~. Both are written the same way, a temporary
// file in the folder and then a rename, so whatever stands at NAME or
// NAME~ (a link, a hard link, another file) is replaced, never written
// through. Writes of one name are taken one at a time.
import { createHash, randomBytes } from 'node:crypto';
import { link, lstat, readFile, realpath, rename, rm, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { fileNames } from '../web/program/program.js';
import { pngProblem } from './png-check.mjs';

// The pair's files by name, each a source or the picture, looked up exactly.
export const pairFiles = new Map([
    [fileNames.vertex, 'source'],
    [fileNames.fragment, 'source'],
    [fileNames.picture, 'picture'],
]);
export const limits = { source: 1 << 20, picture: 64 << 20 };

// A file's version: the start of its SHA-256, as an ETag.
export const versionOf = (bytes) => `"${createHash('sha256').update(bytes).digest('base64url').slice(0, 22)}"`;

const isUtf8 = (bytes) => {
    try {
        new TextDecoder('utf-8', { fatal: true }).decode(bytes);
        return true;
    } catch {
        return false;
    }
};

// Why a body cannot be `name`'s, as [status, why], or null.
export function bodyRefusal(name, body) {
    const kind = pairFiles.get(name);
    if (kind === 'source' && !isUtf8(body)) {
        return [400, `${name} is not UTF-8 text`];
    }
    const problem = kind === 'picture' && pngProblem(body);
    return problem ? [400, `${name} is not a picture the program can load: ${problem}`] : null;
}

// An answer: its status and the JSON it carries (a refusal's `why` among it).
const answer = (status, fields) => ({ status, ...fields });

// The file that stands at `name` in `folder`: { file, kind }, kind one of
// 'absent', 'file', 'folder' or 'outside' (a link whose target is not in
// the folder, or is nowhere).
async function standing(folder, name) {
    const file = path.join(folder, name);
    const info = await lstat(file).catch(() => null);
    if (!info) {
        return { file, kind: 'absent' };
    }
    if (info.isSymbolicLink()) {
        const target = await realpath(file).catch(() => null);
        const inside = target && path.dirname(target) === folder && (await lstat(target)).isFile();
        return { file, kind: inside ? 'file' : 'outside' };
    }
    return { file, kind: info.isFile() ? 'file' : 'folder' };
}

// The folder at `folder` (a real path). Each method resolves to an answer:
// { status, ... }.
export function pairFolder(folder) {
    const queues = new Map(); // name -> the last write of it, queued

    // { status: 200, bytes, version }, or why not.
    async function read(name) {
        const { file, kind } = await standing(folder, name);
        if (kind === 'outside') {
            return answer(403, { why: `${name} is a link out of the folder` });
        }
        const bytes = kind === 'file' ? await readFile(file).catch(() => null) : null;
        return bytes ? answer(200, { bytes, version: versionOf(bytes) }) : answer(404, { why: `${name} is not in the folder` });
    }

    // Writes `body` as `name`, where the file on disk is still the version
    // the writer saw: seen is { match: version } or { absent: true }.
    async function write(name, body, seen) {
        const { file, kind } = await standing(folder, name);
        if (kind === 'outside' || kind === 'folder') {
            const why = kind === 'folder' ? `${name} is a folder in the folder` : `${name} is a link out of the folder`;
            return answer(403, { why });
        }
        const current = kind === 'file' ? await readFile(file) : null;
        const version = current && versionOf(current);
        if (seen.absent ? current !== null : seen.match !== version) {
            const why = current ? `${name} changed on disk since it was read` : `${name} is no longer in the folder`;
            const text = current && pairFiles.get(name) === 'source' ? String(current) : null;
            return answer(409, { why, version, text });
        }
        const kept = await standing(folder, `${name}~`);
        if (kept.kind === 'folder') {
            return answer(403, { why: `${name}~ is a folder, so the version ${name} replaces cannot be kept` });
        }
        await replace(file, body, current, kept.kind !== 'absent');
        return answer(200, { version: versionOf(body) });
    }

    // NAME~ and NAME, each a temporary file renamed into place; where the
    // second rename fails, NAME~ is put back as it was.
    async function replace(file, body, current, hadKept) {
        const temporary = () => path.join(folder, `.${path.basename(file)}.${randomBytes(6).toString('hex')}.tmp`);
        const [fresh, old, previous] = [temporary(), temporary(), temporary()];
        try {
            await writeFile(fresh, body, { flag: 'wx' });
            if (current) {
                await writeFile(old, current, { flag: 'wx' });
                if (hadKept) {
                    await link(`${file}~`, previous);
                }
                await rename(old, `${file}~`);
            }
            try {
                await rename(fresh, file);
            } catch (error) {
                if (current) {
                    await (hadKept ? rename(previous, `${file}~`) : rm(`${file}~`, { force: true }));
                }
                throw error;
            }
        } finally {
            await Promise.all([fresh, old, previous].map((t) => rm(t, { force: true })));
        }
    }

    // One write of a name at a time, in the order asked.
    function queued(name, job) {
        const next = (queues.get(name) || Promise.resolve()).then(job);
        queues.set(
            name,
            next.catch(() => {}),
        );
        return next;
    }

    return { read, write: (name, body, seen) => queued(name, () => write(name, body, seen)) };
}
