// What a text's tokens tell, with or without a tree: its #version line, its
// first derivative call, whether "void main()" is defined, the names it
// assigns to and the gl_ names it uses, the stages it writes for, and
// whether it has a for loop.

const derivativeCalls = ['dFdx', 'dFdy', 'fwidth'];

// Whether a token is the first thing on its line after blanks.
const firstOnLine = (code, token) => code.slice(code.lastIndexOf('\n', token.start - 1) + 1, token.start).trim() === '';

// The #version directive: a "#" first on its line, then "version" and a
// number, and the profile word on the same line, or null.
function versionOf(code, tokens, lines) {
    for (let i = 0; i + 2 < tokens.length; ++i) {
        const [hash, word, number] = tokens.slice(i, i + 3);
        if (hash.text === '#' && firstOnLine(code, hash) && word.text === 'version' && number.kind === 'number') {
            const line = lines.lineOf(hash.start);
            const after = tokens[i + 3];
            const profile = after && after.kind === 'identifier' && lines.lineOf(after.start) === line ? after.text : null;
            return { line, value: number.text, profile };
        }
    }
    return null;
}

// "void main()" or "void main(void)" followed by its body.
function definesMain(tokens) {
    return tokens.some((t, i) => {
        const [next, after, third, fourth, fifth] = tokens.slice(i + 1, i + 6);
        if (t.text !== 'void' || !next || next.text !== 'main' || !after || after.text !== '(') {
            return false;
        }
        const body = third && third.text === ')' ? fourth : third && third.text === 'void' && fourth && fourth.text === ')' ? fifth : null;
        return Boolean(body && body.text === '{');
    });
}

export function factsOf(code, tokens, lines) {
    const named = new Set(tokens.filter((t) => t.kind === 'identifier' && t.text.startsWith('gl_')).map((t) => t.text));
    const assigned = new Set();
    tokens.forEach((t, i) => {
        const [next, after] = tokens.slice(i + 1, i + 3);
        if (t.kind === 'identifier' && next && next.text === '=' && !(after && after.text === '=' && after.start === next.end)) {
            assigned.add(t.text);
        }
    });
    const derivative = tokens.find(
        (t, i) => t.kind === 'identifier' && derivativeCalls.includes(t.text) && tokens[i + 1] && tokens[i + 1].text === '(',
    );
    const stages = new Set();
    if (assigned.has('gl_Position')) {
        stages.add('vertex');
    }
    if (named.has('gl_FragColor') || named.has('gl_FragData')) {
        stages.add('fragment');
    }
    return {
        version: versionOf(code, tokens, lines),
        derivatives: derivative ? lines.lineOf(derivative.start) : 0,
        hasMain: definesMain(tokens),
        assigned,
        named,
        stages,
        hasLoops: tokens.some((t) => t.kind === 'identifier' && t.text === 'for'),
    };
}

// Whether a token stands on a preprocessor directive's line.
export const inDirective = (code, token) =>
    code
        .slice(code.lastIndexOf('\n', token.start - 1) + 1, token.start)
        .trimStart()
        .startsWith('#');
