// The page's modules keep to their layers: each folder of web/ imports only
// from the folders below it in the ladder (docs/page.md), main.js alone at
// the top; no module both draws with WebGL and touches the page's
// elements; nothing outside gl/ reaches for the context.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readdir, readFile } from 'node:fs/promises';
import path from 'node:path';
import { repo } from '../../testkit/browser.js';

const ladder = ['program', 'glsl', 'gl', 'processes', 'files', 'page', 'ui', '.'];
const web = path.join(repo, 'web');

async function modules() {
    const found = [];
    for (const entry of await readdir(web, { recursive: true })) {
        if (entry.endsWith('.js') && !entry.startsWith('vendor')) {
            found.push({ file: entry, text: await readFile(path.join(web, entry), 'utf8') });
        }
    }
    return found;
}

const layerOf = (file) => ladder.indexOf(path.dirname(file) === '.' ? '.' : path.dirname(file).split(path.sep)[0]);

test('every module imports only from its own layer or those below it', async () => {
    const wrong = [];
    for (const { file, text } of await modules()) {
        assert.notEqual(layerOf(file), -1, `${file} is in no layer`);
        for (const [, specifier] of text.matchAll(/(?:from|import\()\s*'([^']+)'/g)) {
            const target = path.normalize(path.join(path.dirname(file), specifier));
            if (!target.startsWith('vendor') && layerOf(target) > layerOf(file)) {
                wrong.push(`${file} imports ${target}`);
            }
        }
    }
    assert.deepEqual(wrong, []);
});

test('main.js alone at the top; WebGL only in gl/, and never beside the page elements', async () => {
    const all = await modules();
    assert.deepEqual(
        all.filter((m) => path.dirname(m.file) === '.').map((m) => m.file),
        ['main.js'],
    );
    for (const { file, text } of all) {
        const webgl = /\bgl\.[a-zA-Z]+\(|getContext\('webgl'/.test(text);
        const dom = /\bdocument\.|getElementById|querySelector|\.textContent\b|\.classList\b/.test(text);
        if (webgl) {
            assert.ok(file.startsWith(`gl${path.sep}`), `${file} draws with WebGL outside gl/`);
            assert.ok(!dom, `${file} both draws with WebGL and touches the page's elements`);
        }
    }
});
