// A text's first reading: its comments blanked (every other character stays
// where it was) and its tokens. GLSL has no strings, so "//" and "/*" always
// open a comment outside one.

const isIdentifierStart = (c) => (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c === '_';
const isDigit = (c) => c >= '0' && c <= '9';
const isIdentifierPart = (c) => isIdentifierStart(c) || isDigit(c);
const isForeign = (c) => c > '~';

// The end of the token that starts at i, and its kind.
function tokenAt(text, i) {
    const c = text[i];
    let end = i + 1;
    if (isIdentifierStart(c)) {
        while (end < text.length && isIdentifierPart(text[end])) {
            ++end;
        }
        return { kind: 'identifier', end };
    }
    if (isDigit(c) || (c === '.' && isDigit(text[i + 1]))) {
        // Digits, a point, an exponent with its sign, a suffix: one number.
        while (
            end < text.length &&
            (isIdentifierPart(text[end]) || text[end] === '.' || ((text[end] === '+' || text[end] === '-') && /[eE]/.test(text[end - 1])))
        ) {
            ++end;
        }
        return { kind: 'number', end };
    }
    if (isForeign(c)) {
        while (end < text.length && (isIdentifierPart(text[end]) || isForeign(text[end]))) {
            ++end;
        }
        return { kind: 'foreign', end };
    }
    return { kind: /\s/.test(c) ? null : 'punctuation', end };
}

// { code, comments, tokens, foreign }: the text with its comments blanked,
// the comments' [start, end) ranges, its tokens ({ kind: 'identifier' |
// 'number' | 'punctuation' | 'foreign', text, start, end } in order) and the
// first character outside GLSL's set with the word it is in ({ at, word }
// or null).
export function lex(text) {
    let code = '';
    let foreign = null;
    const comments = [];
    const tokens = [];
    let i = 0;
    while (i < text.length) {
        const next = text[i + 1];
        if (text[i] === '/' && (next === '/' || next === '*')) {
            const close = next === '/' ? text.indexOf('\n', i) : text.indexOf('*/', i + 2);
            const end = close < 0 ? text.length : next === '/' ? close : close + 2;
            comments.push([i, end]);
            code += text.slice(i, end).replace(/[^\n]/g, ' ');
            i = end;
            continue;
        }
        const { kind, end } = tokenAt(text, i);
        if (kind === 'foreign' && !foreign) {
            let from = i;
            while (from > 0 && (isIdentifierPart(text[from - 1]) || isForeign(text[from - 1]))) {
                --from;
            }
            foreign = { at: i, word: text.slice(from, end) };
        }
        if (kind) {
            tokens.push({ kind, text: text.slice(i, end), start: i, end });
        }
        code += text.slice(i, end);
        i = end;
    }
    return { code, comments, tokens, foreign };
}
