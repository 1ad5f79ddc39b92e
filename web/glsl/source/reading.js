// A text's reading, made once for a text and passed to every question that
// the page asks of it (see ../reader.js). Its tokens' part is made at once;
// its tree's part when first asked for, so that building a stand-in's or an
// unchanged text costs no parse.

import { lex } from './lex.js';
import { factsOf } from './facts.js';
import { linesOf } from './lines.js';
import { parserLib, readerState, whyNoParser } from './loader.js';
import { definesOf, droppedLines, expandKeeping, failedLine, positionMap } from './preprocess.js';
import { macroSlots, slotsOf } from './slots.js';
import { asNames, leavesAsNames, namesBack } from './names.js';

// The first line of a parser's or preprocessor's message, without its
// source excerpt.
const firstLine = (message) =>
    String(message)
        .split('\n')[0]
        .replace(/^Error: /, '');

// at: where in the user's text the reader stopped ([start, end]), where it
// can tell; expected: the words the parser would have taken there.
const notParsed = (line, message, at = null, expected = []) => ({ parsed: false, problem: { line, message, at, expected }, constants: [] });

// The tree's part: { parsed, problem, constants, tree, map, expanded, loading,
// kept } (withMacros adds the knobs of #define lines, and dropped); kept: the
// #extension lines that the preprocessor keeps, null where it stopped.
function parseCode(code, defines, version, extensions) {
    const lib = parserLib();
    if (!lib) {
        return { ...notParsed(1, whyNoParser()), loading: readerState() === 'loading' };
    }
    if (code.trim() === '') {
        return { parsed: true, problem: null, constants: [] }; // (neither can take a text of blanks alone)
    }
    let expanded;
    let kept;
    try {
        ({ expanded, kept } = expandKeeping(code, defines, extensions));
    } catch (error) {
        return notParsed(failedLine(code, error, defines), `the preprocessor stopped: ${firstLine(error.message)}`);
    }
    let tree;
    const named = leavesAsNames(version) ? asNames(expanded) : { text: expanded, back: new Map() };
    try {
        tree = lib.parse(named.text, { quiet: true, includeLocation: true });
        namesBack(tree, named.back);
    } catch (error) {
        const line = (error.location && error.location.start.line) || 1;
        const offset = error.location && error.location.start.offset;
        const at = offset === undefined ? null : positionMap(code, expanded)(offset, Math.min(offset + 1, expanded.length));
        const expected = (error.expected || []).filter((e) => e.type === 'literal').map((e) => e.text);
        return { ...notParsed(line, `the parser stopped: ${firstLine(error.message)}`, at, expected), expanded, kept };
    }
    const map = positionMap(code, expanded);
    return { parsed: true, problem: null, constants: slotsOf(tree, map), tree, map, expanded, kept };
}

// A reading's knobs: its constants' numbers and its #define numbers, in the
// order they stand in the text.
function withMacros(reading, part) {
    const dropped = part.expanded ? droppedLines(reading.code, part.expanded) : () => false;
    if (!part.parsed || !part.expanded) {
        return { ...part, dropped };
    }
    // A #define's own line is blank in the expansion either way.
    const inactive = (n) => dropped(n) && reading.directiveOn(n)?.kind !== 'define';
    const constants = [...part.constants, ...macroSlots(reading, inactive)].sort((a, b) => a.start - b.start);
    return { ...part, constants, dropped };
}

const treeKeys = ['parsed', 'problem', 'constants', 'tree', 'map', 'expanded', 'loading', 'dropped', 'kept'];

export function readingOf(text) {
    const { code, comments, tokens, foreign } = lex(text);
    const lines = linesOf(text);
    const reading = {
        text,
        code,
        comments,
        tokens,
        lines,
        foreign: foreign && { ...foreign, line: lines.lineOf(foreign.at) },
        ...factsOf(code, tokens, lines),
        answers: new Map(), // what the layers above worked out from this reading (remember)
    };
    const defines = definesOf(reading.version);
    const extensions = reading.directives.filter((d) => d.kind === 'extension').map((d) => d.line);
    let part = null;
    for (const key of treeKeys) {
        Object.defineProperty(reading, key, {
            get: () => (part ??= withMacros(reading, parseCode(code, defines, reading.version, extensions)))[key],
            enumerable: true,
        });
    }
    return reading;
}

// An answer worked out once per reading: `make(reading)` the first time a
// key is asked for. An answer made while the parser was loading is made
// again once it has loaded.
export function remember(reading, key, make) {
    const kept = reading.answers.get(key);
    if (kept && !kept.provisional) {
        return kept.value;
    }
    const value = make(reading);
    reading.answers.set(key, { value, provisional: Boolean(reading.loading) });
    return value;
}
