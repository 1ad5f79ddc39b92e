// A diagnostic: one thing said about one place of a source, kept as data from
// the check or the compiler's log that found it to the editors and the build
// log, which render it:
//   { stage: 'vertex' | 'fragment' | 'link', from, to, line, message,
//     refusedBy: 'program' | 'webgl' | 'compiler' | 'page', fix, severity }
// (who refuses: check/language.js's preface; fix, where one is plain: {
// label, edits: [{ start, end, insert }] in the user's text}; severity
// 'warning' on what builds but may not mean what it says, else absent)
// from and to bound the token or node in the user's text (offsets), line is
// 1-based; message is whole ("the program would refuse this: ...").

import { functionTypes, variableTypes } from './check/builtins.js';
import { spanOf, trimmedEnd } from './source/tree.js';

// The built-ins a source may name: variables and functions.
const knownNames = [...Object.keys(variableTypes), ...Object.keys(functionTypes)];

// A diagnostic at `where` of a reading: a token or a place ({ start, end }
// in the user's text), or a line alone ({ line }: the line's text).
export function diagnostic(reading, stage, refusedBy, message, where) {
    const { lines } = reading;
    if (where.start !== undefined) {
        return { stage, from: where.start, to: where.end, line: lines.lineOf(where.start), message, refusedBy };
    }
    const line = Math.min(Math.max(where.line, 1), lines.count);
    const text = lines.textOf(line);
    const from = lines.startOf(line) + (text.length - text.trimStart().length);
    return { stage, from, to: Math.max(from, lines.startOf(line) + text.trimEnd().length), line: where.line, message, refusedBy };
}

// A tree node's place in the user's text, or its line where a macro made it.
export function nodePlace(reading, node) {
    const span = spanOf(node);
    const place = span && reading.map(span.start.offset, trimmedEnd(reading.expanded, node));
    return place ? { start: place[0], end: place[1] } : { line: span ? span.start.line : 1 };
}

// ANGLE's type words as the source writes types ('highp 2-component vector
// of float' is vec2; the precision is the page's, not the source's).
const typeWords = (message) =>
    message
        .replace(
            /(?:(?:highp|mediump|lowp) )?(\d)-component vector of (float|int|bool)/g,
            (_, n, t) => `${{ float: '', int: 'i', bool: 'b' }[t]}vec${n}`,
        )
        .replace(/(?:(?:highp|mediump|lowp) )?(\d)X(\d) matrix of float/g, (_, c, r) => (c === r ? `mat${c}` : `mat${c}x${r}`))
        .replace(/'(?:highp|mediump|lowp) (float|int)'/g, "'$1'");

// Edit distance, for the nearest name to one the compiler does not know.
function distance(a, b) {
    let row = Array.from({ length: b.length + 1 }, (_, j) => j);
    for (let i = 1; i <= a.length; ++i) {
        const next = [i];
        for (let j = 1; j <= b.length; ++j) {
            next[j] = Math.min(row[j] + 1, next[j - 1] + 1, row[j - 1] + (a[i - 1] === b[j - 1] ? 0 : 1));
        }
        row = next;
    }
    return row[b.length];
}

// A compiler's message in the source's own words, with the nearest
// declared or built-in name offered for one it does not know.
function inOwnWords(message, reading) {
    const said = typeWords(message);
    const unknown = /'([A-Za-z_]\w*)' : (?:undeclared identifier|no matching overloaded function found)/.exec(said);
    if (!unknown) {
        return said;
    }
    const names = new Set([...reading.tokens.filter((t) => t.kind === 'identifier').map((t) => t.text), ...knownNames]);
    names.delete(unknown[1]);
    const [nearest] = [...names]
        .map((n) => [n, distance(unknown[1].toLowerCase(), n.toLowerCase())])
        .filter(([n, d]) => d > 0 && d <= Math.floor(n.length / 4)) // (a short name has no near one)
        .sort((x, y) => x[1] - y[1]);
    return nearest ? `${said} (did you mean ${nearest[0]}?)` : said;
}

// A compiler's log (ANGLE's "ERROR: 0:12: 'x' : undeclared identifier"
// lines) as diagnostics of one stage, in the user's lines: headerLines are
// the adaptation's lines before the user's. A position in the header, or a
// line that names none, is a diagnostic of the log alone (line 0). A quoted
// name that stands on its line marks that token.
export function compilerDiagnostics(log, stage, reading, headerLines) {
    const found = [];
    for (const text of log.split('\n')) {
        if (text.trim() === '') {
            continue;
        }
        const at = /^(?:(\w+):\s*)?\d+:(\d+):\s*/.exec(text.trim());
        const own = at ? Number(at[2]) - headerLines : 0;
        if (!at || own < 1 || !reading) {
            found.push({
                stage,
                from: 0,
                to: 0,
                line: 0,
                message: at && own < 1 ? text.replace(/\b0:\d+:/, '0:(adapter header):') : text.trim(),
                refusedBy: 'compiler',
            });
            continue;
        }
        const message = inOwnWords(text.trim().slice(at[0].length) || text.trim(), reading);
        const d = diagnostic(reading, stage, 'compiler', message, { line: own });
        const quoted = /'([A-Za-z_]\w*)'/.exec(message);
        const token = quoted && reading.tokens.find((t) => t.text === quoted[1] && reading.lines.lineOf(t.start) === own);
        found.push(token ? { ...d, from: token.start, to: token.end } : d);
    }
    return found;
}

// Where the reader stopped, said in a person's words, for a stage the
// compiler refused too (the parser knows what it expected; the compiler's
// log comes second): a ";" that a line lacks at its end, marked there; or
// the parser's own words at the token it stopped at. Null where the reader
// read the source whole.
export function syntaxDiagnostic(reading, stage) {
    const { problem } = reading;
    if (reading.parsed || !problem || !problem.at) {
        return null;
    }
    const [at] = problem.at;
    const before = [...reading.tokens].reverse().find((t) => t.end <= at);
    const line = before ? reading.lines.lineOf(before.start) : problem.line;
    if (problem.expected.includes(';') && before && line < reading.lines.lineOf(at)) {
        return diagnostic(reading, stage, 'program', 'a ";" is missing at the end of this line', { start: before.end, end: before.end });
    }
    return diagnostic(reading, stage, 'program', problem.message, { start: problem.at[0], end: problem.at[1] });
}

// A diagnostic as a line of the build log.
export const logLine = (d) => (d.line > 0 ? `${d.severity === 'warning' ? 'WARNING' : 'ERROR'}: 0:${d.line}: ${d.message}` : d.message);
