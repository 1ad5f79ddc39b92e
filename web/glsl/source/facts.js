// What a text's tokens tell, with or without a tree: its directives, its
// #version line, its
// first derivative call, whether "void main()" is defined, the names it
// assigns to and the gl_ names it uses, the stages it writes for, and
// whether it has a for loop.

const derivativeCalls = ['dFdx', 'dFdy', 'fwidth'];

// Whether a token is the first thing on its line after blanks.
const firstOnLine = (code, token) => code.slice(code.lastIndexOf('\n', token.start - 1) + 1, token.start).trim() === '';

// The preprocessor's directives, one a line whose first token is "#": {
// line, kind (the word after "#": 'version', 'define', 'extension', 'if',
// ...; '' for none), name (the word after that: a macro's, an extension's;
// '' for none), args (the rest of the line, trimmed), tokens (the line's),
// and an extension's behavior }.
function directivesOf(code, tokens, lines) {
    const found = [];
    tokens.forEach((hash, i) => {
        if (hash.text !== '#' || !firstOnLine(code, hash)) {
            return;
        }
        const line = lines.lineOf(hash.start);
        const own = [];
        for (let j = i; j < tokens.length && lines.lineOf(tokens[j].start) === line; ++j) {
            own.push(tokens[j]);
        }
        const [, kind, name] = own;
        const named = name && name.kind === 'identifier' ? name : null;
        const last = named || kind || hash;
        const args = code.slice(last.end, lines.endOf(line)).trim();
        const directive = { line, kind: kind ? kind.text : '', name: named ? named.text : '', args, tokens: own };
        if (directive.kind === 'extension') {
            directive.behavior = (/^:\s*(\w+)/.exec(args) || [])[1] || ''; // enable, require, warn, disable
        }
        found.push(directive);
    });
    return found;
}

// The #version directive: "#version", a number and the profile word on the
// same line, or null.
function versionOf(directives) {
    const directive = directives.find((d) => d.kind === 'version' && d.tokens[2] && d.tokens[2].kind === 'number');
    if (!directive) {
        return null;
    }
    const after = directive.tokens[3];
    return { line: directive.line, value: directive.tokens[2].text, profile: after && after.kind === 'identifier' ? after.text : null };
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
    const directives = directivesOf(code, tokens, lines);
    const directiveLines = new Map(directives.map((d) => [d.line, d]));
    return {
        directives,
        // The directive on a line (1-based), or undefined.
        directiveOn: (line) => directiveLines.get(line),
        version: versionOf(directives),
        derivatives: derivative ? lines.lineOf(derivative.start) : 0,
        hasMain: definesMain(tokens),
        assigned,
        named,
        stages,
        hasLoops: tokens.some((t) => t.kind === 'identifier' && t.text === 'for'),
    };
}

// The directive a token stands on, or undefined.
export const directiveOf = (reading, token) => reading.directiveOn(reading.lines.lineOf(token.start));
