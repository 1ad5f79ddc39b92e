#!/usr/bin/env node
// Makes web/vendor/codemirror.js, the page's one ES module of CodeMirror 6,
// from the versions pinned in package-lock.json (npm ci first), and
// web/vendor/LICENSES.txt, the licences of what it holds. The same lockfile
// gives the same bytes (tests/web/editor.test.js checks it), so the page
// needs no build step and web.sh serves it as it is.
//   node scripts/bundle-editor.mjs
import { readFile, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

export const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
export const bundleFile = path.join(root, 'web/vendor/codemirror.js');
export const licenceFile = path.join(root, 'web/vendor/LICENSES.txt');
const packages = [
    '@codemirror/commands',
    '@codemirror/language',
    '@codemirror/lint',
    '@codemirror/search',
    '@codemirror/state',
    '@codemirror/view',
    '@lezer/common',
    '@lezer/highlight',
    '@lezer/lr',
    '@marijn/find-cluster-break',
    'crelt',
    'style-mod',
    'w3c-keyname',
];

// The bundle's bytes and the licences' text.
export async function makeBundle() {
    const { build } = await import('esbuild');
    const result = await build({
        entryPoints: [path.join(root, 'scripts/editor-entry.mjs')],
        bundle: true,
        format: 'esm',
        minify: true,
        legalComments: 'none',
        target: 'es2020',
        write: false,
        absWorkingDir: root,
    });
    const header = '// CodeMirror 6 for the shader demo page, made by scripts/bundle-editor.mjs; licences in LICENSES.txt.\n';
    const licences = [];
    for (const name of packages) {
        const dir = path.join(root, 'node_modules', name);
        const { version } = JSON.parse(await readFile(path.join(dir, 'package.json'), 'utf8'));
        const text = await readFile(path.join(dir, 'LICENSE'), 'utf8').catch(() => readFile(path.join(dir, 'LICENSE.md'), 'utf8'));
        licences.push(`${name} ${version}\n\n${text.trim()}\n`);
    }
    return { bundle: header + result.outputFiles[0].text, licences: licences.join('\n' + '-'.repeat(72) + '\n\n') };
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
    const { bundle, licences } = await makeBundle();
    await writeFile(bundleFile, bundle);
    await writeFile(licenceFile, licences);
    console.log(`wrote ${bundleFile} (${bundle.length} bytes) and ${licenceFile}`);
}
