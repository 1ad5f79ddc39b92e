#!/usr/bin/env node
// Makes the page's vendored ES modules from the versions pinned in
// package-lock.json (npm ci first): web/vendor/codemirror.js, CodeMirror 6
// for the editors (with the shader language of its legacy modes),
// web/vendor/glsl-parser.js, the GLSL parser and preprocessor that the
// shader reader asks, and web/vendor/recording.js, mediabunny and gifenc for
// the clips, each holding only what its entry (scripts/*-entry.mjs)
// exports; and web/vendor/LICENSES.txt, the licences of what they hold. The
// same lockfile gives the same bytes (tests/web/editor.test.js checks it),
// so the page needs no build step and web.sh serves it as it is.
//   node scripts/bundle-vendor.mjs
import { readFile, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

export const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
export const licenceFile = path.join(root, 'web/vendor/LICENSES.txt');
export const bundles = [
    {
        file: path.join(root, 'web/vendor/codemirror.js'),
        entry: 'scripts/editor-entry.mjs',
        what: 'CodeMirror 6',
        packages: [
            '@codemirror/commands',
            '@codemirror/legacy-modes',
            '@codemirror/language',
            '@codemirror/lint',
            '@codemirror/merge',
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
        ],
    },
    {
        file: path.join(root, 'web/vendor/glsl-parser.js'),
        entry: 'scripts/glsl-entry.mjs',
        what: '@shaderfrog/glsl-parser',
        packages: ['@shaderfrog/glsl-parser'],
        // Its parser memoises every rule at every position in an object
        // keyed by position times rule: a sparse object of a million keys
        // for a 3 KB source, which V8 keeps as a slow dictionary. The same
        // cache as a Map reads the repository's fragment source several
        // times faster (docs/performance.md); nothing else changes.
        patch: {
            file: 'node_modules/@shaderfrog/glsl-parser/parser/parser.js',
            replace: [
                ['var peg$resultsCache = {};', 'var peg$resultsCache = new Map();'],
                [/var cached = peg\$resultsCache\[key\];/g, 'var cached = peg$resultsCache.get(key);'],
                [/peg\$resultsCache\[key\] = (\{[^;]*\});/g, 'peg$resultsCache.set(key, $1);'],
            ],
        },
    },
    {
        file: path.join(root, 'web/vendor/recording.js'),
        entry: 'scripts/recording-entry.mjs',
        what: 'mediabunny and gifenc',
        packages: ['mediabunny', 'gifenc'],
    },
];

async function licenceOf(name) {
    const dir = path.join(root, 'node_modules', name);
    const { version, license, author } = JSON.parse(await readFile(path.join(dir, 'package.json'), 'utf8'));
    // A package that ships no licence file names its licence in package.json.
    const text = await readFile(path.join(dir, 'LICENSE'), 'utf8')
        .catch(() => readFile(path.join(dir, 'LICENSE.md'), 'utf8'))
        .catch(() => `${license} licence, as its package.json says (it ships no licence file); author: ${author}.`);
    return `${name} ${version}\n\n${text.trim()}\n`;
}

// An esbuild plugin that rewrites one file of a package as it is bundled,
// failing if a rewrite finds nothing to change.
function patched({ file, replace }) {
    const target = path.join(root, file);
    return {
        name: 'patch',
        setup(build) {
            build.onLoad({ filter: /\.js$/ }, async (args) => {
                if (path.resolve(args.path) !== target) {
                    return undefined;
                }
                let text = await readFile(target, 'utf8');
                for (const [from, to] of replace) {
                    const next = text.replace(from, to);
                    if (next === text) {
                        throw new Error(`${file}: nothing to patch for ${from}`);
                    }
                    text = next;
                }
                return { contents: text, loader: 'js' };
            });
        },
    };
}

// Each bundle's bytes ({ file: text }) and the licences' text.
export async function makeBundles() {
    const { build } = await import('esbuild');
    const files = {};
    const licences = [];
    for (const bundle of bundles) {
        const result = await build({
            plugins: bundle.patch ? [patched(bundle.patch)] : [],
            entryPoints: [path.join(root, bundle.entry)],
            bundle: true,
            format: 'esm',
            minify: true,
            legalComments: 'none',
            target: 'es2020',
            write: false,
            absWorkingDir: root,
        });
        const header = `// ${bundle.what} for the shader demo page, made by scripts/bundle-vendor.mjs; licences in LICENSES.txt.\n`;
        files[bundle.file] = header + result.outputFiles[0].text;
        for (const name of bundle.packages) {
            licences.push(await licenceOf(name));
        }
    }
    return { files, licences: licences.join('\n' + '-'.repeat(72) + '\n\n') };
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
    const { files, licences } = await makeBundles();
    for (const [file, text] of Object.entries(files)) {
        await writeFile(file, text);
        console.log(`wrote ${path.relative(root, file)} (${text.length} bytes)`);
    }
    await writeFile(licenceFile, licences);
    console.log(`wrote ${path.relative(root, licenceFile)}`);
}
