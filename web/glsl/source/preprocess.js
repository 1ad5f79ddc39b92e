// A text's second reading: the preprocessor of @shaderfrog/glsl-parser
// expands its macros and drops its inactive #if blocks, and the expanded
// text keeps the user's lines one for one (the directives' lines stay as
// empty lines, each piece of text on the line and at the column where it
// was). A position in the expanded text maps back to the user's text where
// its line is the same before and after expansion, and otherwise where it
// lies in the line's unchanged start or end: a number that came out of a
// macro has no place in the user's text.

import { linesOf } from './lines.js';
import { parserLib } from './loader.js';

// The program's language where a source has no #version line.
export const defaultLanguage = '110';

// The macros the program's compiler defines itself: its __VERSION__, and
// no GL_ES.
export const definesOf = (version) => ({ __VERSION__: version ? version.value : defaultLanguage });

// Marks every text node of a preprocessor tree so that the generated text
// tells where each one was.
const marker = (i) => `\uE000${i}\uE001`;
const markers = /\uE000(\d+)\uE001/g;

function markNodes(tree) {
    let count = 0;
    parserLib().visit(tree, {
        text: {
            enter: (path) => {
                path.node.text = marker(count++) + path.node.text;
            },
        },
    });
}

// Where each marked piece of `generated` began in the text without markers.
function pieceStarts(generated) {
    const starts = new Map();
    let removed = 0;
    for (const m of generated.matchAll(markers)) {
        starts.set(Number(m[1]), m.index - removed);
        removed += m[0].length;
    }
    return starts;
}

// The code (comments blanked) expanded, each piece where it was. Throws what
// the preprocessor threw.
export function preprocess(code, defines) {
    const lib = parserLib();
    const tree = lib.parsePreprocessor(code, { preserveComments: true });
    markNodes(tree);
    const starts = pieceStarts(lib.generatePreprocessed(tree));
    lib.preprocessAst(tree, { defines });
    const generated = lib.generatePreprocessed(tree);
    const lines = linesOf(code);
    const out = { text: '', line: 1, column: 0 };
    const append = (piece) => {
        out.text += piece;
        const breaks = piece.split('\n');
        out.line += breaks.length - 1;
        out.column = breaks.length > 1 ? breaks[breaks.length - 1].length : out.column + piece.length;
    };
    let at = 0;
    for (const m of generated.matchAll(markers)) {
        append(generated.slice(at, m.index).replace(markers, ''));
        const start = starts.get(Number(m[1]));
        const line = lines.lineOf(start);
        const column = start - lines.startOf(line);
        append('\n'.repeat(Math.max(0, line - out.line)));
        append(' '.repeat(Math.max(0, column - out.column)));
        at = m.index + m[0].length;
    }
    append(generated.slice(at));
    return out.text;
}

// A line of the expanded text against the user's: where each starts, its
// text, and the length of the start and the end they share.
function lineAgainst(n, myLines, theirLines) {
    const mine = myLines.textOf(n);
    const theirs = theirLines.textOf(n);
    let prefix = 0;
    while (prefix < mine.length && mine[prefix] === theirs[prefix]) {
        ++prefix;
    }
    let suffix = 0;
    while (
        suffix < mine.length - prefix &&
        suffix < theirs.length - prefix &&
        mine[mine.length - 1 - suffix] === theirs[theirs.length - 1 - suffix]
    ) {
        ++suffix;
    }
    return { mine, theirs, prefix, suffix, myStart: myLines.startOf(n), theirStart: theirLines.startOf(n) };
}

// Maps the expanded text to the user's: map(start, end) is [start, end]
// of a range that stands as it is in the user's text (in a line's
// unchanged start or end), or null; map.edge(offset) is the place in the
// user's text of an insertion point, which may also be the edge of what a
// macro made (the start or the end of the line's changed middle), or null.
export function positionMap(code, expanded) {
    const theirLines = linesOf(code);
    const myLines = linesOf(expanded);
    const against = (offset) => {
        const n = myLines.lineOf(offset);
        return n > theirLines.count ? null : lineAgainst(n, myLines, theirLines);
    };
    const map = (start, end) => {
        const line = against(start);
        if (!line) {
            return null;
        }
        const [from, to] = [start - line.myStart, end - line.myStart];
        const { mine, theirs, prefix, suffix, theirStart } = line;
        if (mine === theirs || to <= prefix) {
            return [theirStart + from, theirStart + to];
        }
        if (from >= mine.length - suffix) {
            const lineEnd = theirStart + theirs.length;
            return [lineEnd - (mine.length - from), lineEnd - (mine.length - to)];
        }
        return null;
    };
    map.edge = (offset, side = 'start') => {
        const line = against(side === 'end' ? Math.max(offset - 1, 0) : offset);
        if (!line) {
            return null;
        }
        const at = offset - line.myStart;
        if (line.mine === line.theirs || at <= line.prefix) {
            return line.theirStart + at;
        }
        if (at >= line.mine.length - line.suffix) {
            return line.theirStart + line.theirs.length - (line.mine.length - at);
        }
        return null;
    };
    return map;
}

// The line where the preprocessor stopped: its error's, or else (a macro's
// expansion says no place) the first line at which the text up to it fails
// in the same words, found by halving.
export function failedLine(code, error, defines) {
    if (error.location) {
        return error.location.start.line;
    }
    const lines = code.split('\n');
    const failsAt = (n) => {
        try {
            preprocess(lines.slice(0, n).join('\n') + '\n', defines);
            return false;
        } catch (e) {
            return e.message === error.message;
        }
    };
    let low = 1;
    let high = lines.length;
    while (low < high) {
        const mid = Math.floor((low + high) / 2);
        if (failsAt(mid)) {
            high = mid;
        } else {
            low = mid + 1;
        }
    }
    return low;
}

// Whether a line (1-based) of the code is one the preprocessor dropped:
// blank in the expanded text, and not in the code.
export function droppedLines(code, expanded) {
    const out = expanded.split('\n');
    const own = code.split('\n');
    return (n) => (out[n - 1] || '').trim() === '' && own[n - 1].trim() !== '';
}

// The code expanded, as preprocess(), with which of the given directive
// lines (1-based) the preprocessor keeps, outside every #if block it
// drops: each is put in as a word of its own, looked for in the
// expansion and blanked there, so one run tells both. Throws what the
// preprocessor threw.
export function expandKeeping(code, defines, lines) {
    const codeLines = code.split('\n');
    const word = (n) => `sd_directive_${n}`;
    lines.forEach((n) => (codeLines[n - 1] = word(n)));
    const out = preprocess(codeLines.join('\n'), defines).split('\n');
    const kept = new Set();
    for (const n of lines) {
        if ((out[n - 1] || '').includes(word(n))) {
            kept.add(n);
            out[n - 1] = out[n - 1].replace(word(n), '');
        }
    }
    return { expanded: out.join('\n'), kept };
}
