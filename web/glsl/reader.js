// The shader reader: the one place that reads GLSL text. Each text is read
// once (and kept while it is recent), and the reading answers every question
// the page asks of a source: its constants, its loops and how often they run
// for one pixel, its derivative calls, which stage it writes for, the
// built-ins it names, its #version, its comments and its "void main()".
//
// A text is read in three steps:
//   1. its comments are blanked (every other character stays where it was);
//   2. the preprocessor of @shaderfrog/glsl-parser (web/vendor/glsl-parser.js)
//      expands its macros and drops its inactive #if blocks; the directives'
//      lines are kept as empty lines, so the expanded text has the user's
//      lines one for one;
//   3. the parser reads the expanded text into a syntax tree.
// A position in the tree is a position in the user's text where its line is
// the same before and after expansion, and otherwise where it lies in the
// line's unchanged start or end: a number that came out of a macro has no
// place in the text and gets no knob.
//
// The tokens (identifiers, numbers and the rest, outside comments) come from
// step 1 alone, so a text that the parser cannot read still has them, and
// what a token sequence tells (the #version line, a derivative call, "void
// main()", gl_Position assigned) is read from them: the adaptation renames
// built-ins by token, in the user's text, macro bodies included. What needs
// the tree (constants, loops) is off for a text the parser cannot read, and
// the reading says at which line it stopped.
//
// The parser is a module of its own, loaded once by loadReader() after the
// page's first frame; until it is, readings have tokens and say that the
// reader is loading (`loading` is then true). A text with a for loop waits
// for it (dialect.js, needsParser), so that its loops are counted before it
// is drawn.

let lib = null;
let loading = null;
let state = 'loading'; // then 'ready', or 'failed'
let missing = 'the GLSL reader is still loading';

// 'loading', 'ready' or 'failed'.
export const readerState = () => state;

// Loads the parser; resolves when read() can parse, or when it is known
// that it cannot (the readings then say why).
export function loadReader() {
    loading ??= import('../vendor/glsl-parser.js').then(
        (module) => {
            lib = module;
            state = 'ready';
            recent.clear();
        },
        (error) => {
            missing = `the GLSL reader could not be loaded (${error.message})`;
            state = 'failed';
            recent.clear();
        },
    );
    return loading;
}

// --- Step 1: comments and tokens ---------------------------------------

const isIdentifierStart = (c) => (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c === '_';
const isDigit = (c) => c >= '0' && c <= '9';
const isIdentifierPart = (c) => isIdentifierStart(c) || isDigit(c);

// The text with its comments blanked, the comments' [start, end) ranges,
// its tokens ({ kind: 'identifier' | 'number' | 'punctuation' | 'foreign',
// text, start, end } in order) and the first foreign character's word.
// GLSL has no strings, so "//" and "/*" always open a comment outside one.
function lex(text) {
    let code = '';
    let foreign = null;
    const comments = [];
    const tokens = [];
    let i = 0;
    while (i < text.length) {
        const c = text[i];
        const next = text[i + 1];
        if (c === '/' && (next === '/' || next === '*')) {
            const close = next === '/' ? text.indexOf('\n', i) : text.indexOf('*/', i + 2);
            const end = close < 0 ? text.length : next === '/' ? close : close + 2;
            comments.push([i, end]);
            code += text.slice(i, end).replace(/[^\n]/g, ' ');
            i = end;
            continue;
        }
        let end = i + 1;
        if (isIdentifierStart(c)) {
            while (end < text.length && isIdentifierPart(text[end])) {
                ++end;
            }
            tokens.push({ kind: 'identifier', text: text.slice(i, end), start: i, end });
        } else if (isDigit(c) || (c === '.' && isDigit(next))) {
            // Digits, a point, an exponent with its sign, a suffix: one number.
            while (
                end < text.length &&
                (isIdentifierPart(text[end]) ||
                    text[end] === '.' ||
                    ((text[end] === '+' || text[end] === '-') && /[eE]/.test(text[end - 1])))
            ) {
                ++end;
            }
            tokens.push({ kind: 'number', text: text.slice(i, end), start: i, end });
        } else if (c > '~') {
            // Outside GLSL's characters: named with the word it is in.
            let from = i;
            while (from > 0 && (isIdentifierPart(text[from - 1]) || text[from - 1] > '~')) {
                --from;
            }
            while (end < text.length && (isIdentifierPart(text[end]) || text[end] > '~')) {
                ++end;
            }
            foreign ??= { line: lineOf(text, i), word: text.slice(from, end) };
            tokens.push({ kind: 'foreign', text: text.slice(i, end), start: i, end });
        } else if (!/\s/.test(c)) {
            tokens.push({ kind: 'punctuation', text: c, start: i, end });
        }
        code += text.slice(i, end);
        i = end;
    }
    return { code, comments, tokens, foreign };
}

// --- Step 2: the preprocessor, lines kept ------------------------------

// The offsets at which the lines of a text start, and the 0-based line that
// an offset is on.
function lineStarts(text) {
    const starts = [0];
    for (let i = 0; i < text.length; ++i) {
        if (text.charCodeAt(i) === 10) {
            starts.push(i + 1);
        }
    }
    return starts;
}
function lineIndex(starts, offset) {
    let low = 0;
    let high = starts.length - 1;
    while (low < high) {
        const mid = Math.ceil((low + high) / 2);
        if (starts[mid] <= offset) {
            low = mid;
        } else {
            high = mid - 1;
        }
    }
    return low;
}

const lineOf = (text, offset) => {
    let line = 1;
    for (let i = 0; i < offset && i < text.length; ++i) {
        line += text.charCodeAt(i) === 10 ? 1 : 0;
    }
    return line;
};

// Marks every text node of a preprocessor tree so that the generated text
// tells where each one was.
const marker = (i) => `\uE000${i}\uE001`;
const markers = /\uE000(\d+)\uE001/g;

function markNodes(tree) {
    let count = 0;
    const visit = (node) => {
        if (Array.isArray(node)) {
            node.forEach(visit);
        } else if (node && typeof node === 'object') {
            if (node.type === 'text') {
                node.text = marker(count++) + node.text;
            }
            Object.values(node).forEach(visit);
        }
    };
    visit(tree);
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

// The code (comments blanked) expanded by the preprocessor, with each piece
// of text on the line and at the column where it was. Returns { expanded }
// or throws what the preprocessor threw. `defines` are the macros that the
// program's compiler defines itself: __VERSION__ (and not GL_ES).
function preprocess(code, defines) {
    const tree = lib.parsePreprocessor(code, { preserveComments: true });
    markNodes(tree);
    const starts = pieceStarts(lib.generatePreprocessed(tree));
    lib.preprocessAst(tree, { defines });
    const generated = lib.generatePreprocessed(tree);
    let expanded = '';
    let line = 1;
    let column = 0;
    let at = 0;
    const pieces = [...generated.matchAll(markers)];
    const append = (piece) => {
        expanded += piece;
        const breaks = piece.split('\n');
        line += breaks.length - 1;
        column = breaks.length > 1 ? breaks[breaks.length - 1].length : column + piece.length;
    };
    const codeLines = lineStarts(code);
    for (const m of pieces) {
        append(generated.slice(at, m.index).replace(markers, ''));
        const start = starts.get(Number(m[1]));
        const n = lineIndex(codeLines, start);
        const wantLine = n + 1;
        const wantColumn = start - codeLines[n];
        if (line < wantLine) {
            append('\n'.repeat(wantLine - line));
        }
        if (column < wantColumn) {
            append(' '.repeat(wantColumn - column));
        }
        at = m.index + m[0].length;
    }
    append(generated.slice(at));
    return { expanded };
}

// Maps [start, end) of the expanded text to the user's text: the same line,
// and within its unchanged start or end. Returns [start, end] or null.
function positionMap(code, expanded) {
    const codeStarts = lineStarts(code);
    const expandedStarts = lineStarts(expanded);
    const lineText = (text, starts, n) => text.slice(starts[n], n + 1 < starts.length ? starts[n + 1] - 1 : text.length);
    return (start, end) => {
        const n = lineIndex(expandedStarts, start);
        if (n >= codeStarts.length) {
            return null;
        }
        const mine = lineText(expanded, expandedStarts, n);
        const theirs = lineText(code, codeStarts, n);
        if (mine === theirs) {
            return [codeStarts[n] + start - expandedStarts[n], codeStarts[n] + end - expandedStarts[n]];
        }
        let prefix = 0;
        while (prefix < mine.length && mine[prefix] === theirs[prefix]) {
            ++prefix;
        }
        let suffix = 0;
        while (suffix < mine.length - prefix && mine[mine.length - 1 - suffix] === theirs[theirs.length - 1 - suffix]) {
            ++suffix;
        }
        const from = start - expandedStarts[n];
        const to = end - expandedStarts[n];
        if (to <= prefix) {
            return [codeStarts[n] + from, codeStarts[n] + to];
        }
        if (from >= mine.length - suffix) {
            const lineEnd = codeStarts[n] + theirs.length;
            return [lineEnd - (mine.length - from), lineEnd - (mine.length - to)];
        }
        return null;
    };
}

// --- Step 3: the tree ----------------------------------------------------

// Calls visit(node, ancestors) for every node under `node`, parents first.
export function walk(node, visit, ancestors = []) {
    if (Array.isArray(node)) {
        node.forEach((child) => walk(child, visit, ancestors));
        return;
    }
    if (!node || typeof node !== 'object' || typeof node.type !== 'string') {
        return;
    }
    visit(node, ancestors);
    const inner = [...ancestors, node];
    for (const [key, value] of Object.entries(node)) {
        if (key !== 'location' && value && typeof value === 'object') {
            walk(value, visit, inner);
        }
    }
}

const startOf = (node) => node.location && node.location.start.offset;
const lineAt = (node) => node.location && node.location.start.line;

// The name a function call calls: a built-in's or a user function's.
export function calleeOf(call) {
    const id = call.identifier;
    if (id.type === 'identifier') {
        return id.identifier;
    }
    const named = id.specifier;
    return named && (named.identifier || named.token);
}

// A declaration's type name ("float", "vec3", a struct's name).
export function typeOf(list) {
    const type = list.specified_type && list.specified_type.specifier;
    return type && type.specifier && (type.specifier.token || type.specifier.identifier);
}

// A declaration's "const" keyword node, or undefined.
export const constKeyword = (list) => ((list.specified_type && list.specified_type.qualifiers) || []).find((q) => q.token === 'const');
const isConst = (list) => Boolean(constKeyword(list));
export const argsOf = (call) => (call.args || []).filter((a) => !(a.type === 'literal' && a.literal === ','));

// The value of an int literal's text (decimal, octal or hex), or NaN.
function intValue(token) {
    if (/^0[xX][0-9a-fA-F]+$/.test(token)) {
        return parseInt(token.slice(2), 16);
    }
    if (/^0[0-7]+$/.test(token)) {
        return parseInt(token, 8);
    }
    return /^\d+$/.test(token) ? Number(token) : NaN;
}
const floatValue = (token) => (/^(?:\d+\.?\d*|\.\d+)(?:[eE][-+]?\d+)?$/.test(token) ? Number(token) : NaN);

// A literal number, maybe negated: { value, node, sign } or null.
function literalOf(node) {
    if (node.type === 'float_constant' || node.type === 'int_constant') {
        const value = node.type === 'float_constant' ? floatValue(node.token) : intValue(node.token);
        return Number.isFinite(value) ? { value, node, sign: null } : null;
    }
    if (node.type === 'unary' && (node.operator.literal === '-' || node.operator.literal === '+')) {
        const inner = literalOf(node.expression);
        if (inner && !inner.sign) {
            return { value: node.operator.literal === '-' ? -inner.value : inner.value, node: inner.node, sign: node.operator };
        }
    }
    return null;
}

// A constant expression's value from literals and the constants known so
// far, or NaN.
function evaluate(node, constants) {
    if (!node) {
        return NaN;
    }
    switch (node.type) {
        case 'int_constant':
            return intValue(node.token);
        case 'float_constant':
            return floatValue(node.token);
        case 'identifier':
            return constants.has(node.identifier) ? constants.get(node.identifier) : NaN;
        case 'group':
            return evaluate(node.expression, constants);
        case 'unary': {
            const v = evaluate(node.expression, constants);
            return node.operator.literal === '-' ? -v : node.operator.literal === '+' ? v : NaN;
        }
        case 'binary': {
            const a = evaluate(node.left, constants);
            const b = evaluate(node.right, constants);
            const op = { '+': a + b, '-': a - b, '*': a * b, '/': b === 0 ? NaN : a / b }[node.operator.literal];
            return op === undefined ? NaN : op;
        }
        case 'function_call': {
            const args = argsOf(node);
            const callee = calleeOf(node);
            if ((callee === 'int' || callee === 'float') && args.length === 1) {
                const v = evaluate(args[0], constants);
                return callee === 'int' ? Math.trunc(v) : v;
            }
            return NaN;
        }
        default:
            return NaN;
    }
}

const componentNames = ['x', 'y', 'z', 'w'];
const knobTypes = { float: 1, int: 1, vec2: 2, vec3: 3, vec4: 4, ivec2: 2, ivec3: 3, ivec4: 4 };

// The knobs' constants of a tree: every const float or int scalar or
// vector whose value is written as literals. Each number a knob can turn is
// a slot: { name ("gain", "tint.y"), constant, type, int, value, start, end,
// line }, start and end bounding its text (sign included) in the user's text.
function constantsOf(tree, map) {
    const slots = [];
    walk(tree, (node) => {
        if (node.type !== 'declarator_list' || !isConst(node)) {
            return;
        }
        const type = typeOf(node);
        const size = knobTypes[type];
        if (!size) {
            return;
        }
        for (const declaration of node.declarations) {
            const init = declaration.initializer;
            if (!init || declaration.quantifier) {
                continue;
            }
            let literals;
            if (size === 1) {
                literals = [literalOf(init)];
            } else if (init.type === 'function_call' && calleeOf(init) === type) {
                literals = argsOf(init).map(literalOf);
                if (literals.length !== size) {
                    continue;
                }
            } else {
                continue;
            }
            if (literals.some((l) => !l)) {
                continue;
            }
            const name = declaration.identifier.identifier;
            literals.forEach((literal, i) => {
                const from = startOf(literal.sign || literal.node);
                const place = map(from, startOf(literal.node) + literal.node.token.length);
                if (place) {
                    slots.push({
                        name: size === 1 ? name : `${name}.${componentNames[i]}`,
                        constant: name,
                        type,
                        int: type === 'int' || type.startsWith('ivec'),
                        value: literal.value,
                        start: place[0],
                        end: place[1],
                        line: lineAt(literal.node),
                    });
                }
            });
        }
    });
    return slots;
}

// The times a for loop runs, from its header; NaN when it cannot be told.
function runsOf(loop, constants) {
    const init = loop.init;
    if (!init || init.type !== 'declarator_list' || init.declarations.length !== 1) {
        return NaN;
    }
    const name = init.declarations[0].identifier.identifier;
    const from = evaluate(init.declarations[0].initializer, constants);
    const condition = loop.condition;
    if (!condition || condition.type !== 'binary' || condition.left.type !== 'identifier' || condition.left.identifier !== name) {
        return NaN;
    }
    const to = evaluate(condition.right, constants);
    const op = loop.operation;
    let step = NaN;
    if (op && (op.type === 'unary' || op.type === 'postfix') && op.expression && op.expression.identifier === name) {
        const sign = (op.operator || op.postfix).literal;
        step = sign === '++' ? 1 : sign === '--' ? -1 : NaN;
    } else if (op && op.type === 'assignment' && op.left.identifier === name && ['+=', '-='].includes(op.operator.literal)) {
        step = evaluate(op.right, constants) * (op.operator.literal === '-=' ? -1 : 1);
    }
    if (!Number.isFinite(from) || !Number.isFinite(to) || !Number.isFinite(step) || step === 0) {
        return NaN;
    }
    const span = (to - from) / step;
    const runs = { '<': Math.ceil(span), '>': Math.ceil(span), '<=': Math.floor(span) + 1, '>=': Math.floor(span) + 1, '!=': span }[
        condition.operator.literal
    ];
    return runs === undefined ? NaN : Math.max(0, runs);
}

// The loop that runs most for one pixel, counted through the loops around
// it and the loops around every call of the function it is in: { runs,
// line }, or null when no loop's runs can be told.
function heaviestOf(tree) {
    const constants = new Map();
    const functions = new Map(); // name -> { loops: [{ runs, line }], calls: [{ callee, around }] }
    const functionOf = (ancestors) => {
        const fn = ancestors.find((a) => a.type === 'function');
        return fn ? fn.prototype.header.name.identifier : null;
    };
    walk(tree, (node, ancestors) => {
        if (node.type === 'declarator_list' && isConst(node)) {
            for (const d of node.declarations) {
                const v = evaluate(d.initializer, constants);
                if (Number.isFinite(v)) {
                    constants.set(d.identifier.identifier, v);
                }
            }
        }
        const owner = functionOf(ancestors);
        if (owner === null) {
            return;
        }
        if (!functions.has(owner)) {
            functions.set(owner, { loops: [], calls: [] });
        }
        // The product of the runs of the for loops around this node (their
        // bodies, not their headers).
        const around = ancestors
            .filter((a, i) => a.type === 'for_statement' && ancestors[i + 1] === a.body)
            .reduce((product, loop) => product * loop.runs, 1);
        if (node.type === 'for_statement') {
            node.runs = runsOf(node, constants);
            functions.get(owner).loops.push({ runs: node.runs * around, line: lineAt(node.for) });
        } else if (node.type === 'function_call') {
            functions.get(owner).calls.push({ callee: calleeOf(node), around });
        }
    });
    // How many times a function runs for a pixel: through every call from
    // main (GLSL has no recursion; a cycle would count as unknown).
    const times = new Map([['main', 1]]);
    const timesOf = (name, visiting = new Set()) => {
        if (times.has(name)) {
            return times.get(name);
        }
        if (visiting.has(name)) {
            return NaN;
        }
        visiting.add(name);
        let most = 0;
        for (const [caller, f] of functions) {
            for (const call of f.calls) {
                if (call.callee === name) {
                    most = Math.max(most, timesOf(caller, visiting) * call.around);
                }
            }
        }
        visiting.delete(name);
        times.set(name, most);
        return most;
    };
    let heaviest = null;
    for (const [name, f] of functions) {
        const t = timesOf(name);
        for (const loop of t > 0 ? f.loops : []) {
            const runs = loop.runs * t;
            if (Number.isFinite(runs) && (!heaviest || runs > heaviest.runs)) {
                heaviest = { runs, line: loop.line };
            }
        }
    }
    return heaviest;
}

// The text with edits ([{ start, end, insert }], positions in the text as
// it is, none overlapping; an insertion goes before an edit at its place) made.
export function applyEdits(text, edits) {
    let out = '';
    let at = 0;
    for (const edit of [...edits].sort((a, b) => a.start - b.start || a.end - b.end)) {
        out += text.slice(at, edit.start) + edit.insert;
        at = edit.end;
    }
    return out + text.slice(at);
}

// --- Readings ------------------------------------------------------------

const recent = new Map();
const keep = 64;

// The reading of a text, in two parts. From its tokens, at once:
//   tokens, comments, code  step 1's;
//   foreign                 { line, word }: the first character outside
//                           GLSL's set (ASCII) outside comments, or null;
//   version                 the #version line: { line, value, profile } or null;
//   derivatives             the first line that calls dFdx, dFdy or fwidth, or 0;
//   hasMain                 "void main()" is defined;
//   assigned, named         the names assigned to, the gl_ names used;
//   stages                  the stages it writes for: 'vertex' when it
//                           assigns gl_Position, 'fragment' when it names
//                           gl_FragColor or gl_FragData;
//   hasLoops                it has a for loop.
// From its tree, read when first asked for (what the adaptation needs comes
// from the tokens alone, so building a stand-in's or an unchanged text costs
// no parse):
//   parsed                  whether the tree was read; when not:
//   problem                 { line, message }, where and why the reader
//                           stopped (loading: the parser is still loading);
//   constants               the knobs' slots (see constantsOf);
//   heaviestLoop            { runs, line } or null (no parse without a for);
//   tree, map               the tree and its positions in the user's text.
export function read(text) {
    if (recent.has(text)) {
        const reading = recent.get(text);
        recent.delete(text);
        recent.set(text, reading);
        return reading;
    }
    const reading = readNow(text);
    recent.set(text, reading);
    if (recent.size > keep) {
        recent.delete(recent.keys().next().value);
    }
    return reading;
}

const derivativeCalls = ['dFdx', 'dFdy', 'fwidth'];

// What the tokens tell, with or without a tree: the #version line, the
// first derivative call, whether "void main()" is defined, the names
// assigned to and the gl_ names used, the stages written for, and whether
// there is a for loop.
function lexicalFacts(code, tokens) {
    const named = new Set(tokens.filter((t) => t.kind === 'identifier' && t.text.startsWith('gl_')).map((t) => t.text));
    const assigned = new Set();
    let hasMain = false;
    tokens.forEach((t, i) => {
        const [next, after, third, fourth] = tokens.slice(i + 1, i + 5);
        if (t.kind === 'identifier' && next && next.text === '=' && !(after && after.text === '=' && after.start === next.end)) {
            assigned.add(t.text);
        }
        if (t.text === 'void' && next && next.text === 'main' && after && after.text === '(') {
            const body =
                third && third.text === ')'
                    ? fourth
                    : third && third.text === 'void' && fourth && fourth.text === ')'
                      ? tokens[i + 5]
                      : null;
            hasMain ||= Boolean(body && body.text === '{');
        }
    });
    const derivative = tokens.find(
        (t, i) => t.kind === 'identifier' && derivativeCalls.includes(t.text) && tokens[i + 1] && tokens[i + 1].text === '(',
    );
    return {
        version: versionByTokens(code, tokens),
        derivatives: derivative ? lineOf(code, derivative.start) : 0,
        hasMain,
        assigned,
        named,
        stages: stagesOf(assigned, named),
        hasLoops: tokens.some((t) => t.kind === 'identifier' && t.text === 'for'),
    };
}

// The tree's part of a reading that has none.
const notParsed = (line, message) => ({ parsed: false, problem: { line, message }, constants: [], heaviestLoop: null });

// The #version directive by the tokens (for a text the preprocessor has not
// read): a "#" first on its line, then "version" and a number.
function versionByTokens(code, tokens) {
    for (let i = 0; i + 2 < tokens.length; ++i) {
        const [hash, word, number] = tokens.slice(i, i + 3);
        const lineStart = code.lastIndexOf('\n', hash.start - 1) + 1;
        if (hash.text === '#' && code.slice(lineStart, hash.start).trim() === '' && word.text === 'version' && number.kind === 'number') {
            const line = lineOf(code, hash.start);
            const after = tokens[i + 3];
            const profile = after && after.kind === 'identifier' && lineOf(code, after.start) === line ? after.text : null;
            return { line, value: number.text, profile };
        }
    }
    return null;
}

function stagesOf(assigned, named) {
    const stages = new Set();
    if (assigned.has('gl_Position')) {
        stages.add('vertex');
    }
    if (named.has('gl_FragColor') || named.has('gl_FragData')) {
        stages.add('fragment');
    }
    return stages;
}

// The first line of a parser's or preprocessor's message, without its
// source excerpt.
const firstLine = (message) =>
    String(message)
        .split('\n')[0]
        .replace(/^Error: /, '');

// The line where the preprocessor stopped: its error's, or else (a macro's
// expansion says no place) the first line at which the text up to it fails
// in the same words, found by halving.
function failedLine(code, error, defines) {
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

// Which of a text's directive lines (1-based) the program's preprocessor
// keeps, outside every #if block it drops: each is put back as a word of
// its own and looked for in the expansion. Null before the parser loads or
// where the preprocessor stops.
export function keptDirectives(text, lines) {
    const reading = read(text);
    if (!lib) {
        return null;
    }
    const codeLines = reading.code.split('\n');
    lines.forEach((n) => (codeLines[n - 1] = `sd_directive_${n}`));
    try {
        const { expanded } = preprocess(codeLines.join('\n'), definesOf(reading));
        const out = expanded.split('\n');
        return new Set(lines.filter((n) => (out[n - 1] || '').includes(`sd_directive_${n}`)));
    } catch {
        return null;
    }
}

// The macros the program's compiler defines: its __VERSION__ (GLSL 1.10
// without a #version line), and no GL_ES.
const definesOf = (reading) => ({ __VERSION__: reading.version ? reading.version.value : '110' });

function readNow(text) {
    const { code, comments, tokens, foreign } = lex(text);
    const reading = { text, code, comments, tokens, foreign, ...lexicalFacts(code, tokens) };
    // The tree's part is read when it is first asked for.
    let part = null;
    const defines = definesOf(reading);
    const parsedPart = () => (part ??= parseText(code, defines));
    for (const key of ['parsed', 'problem', 'constants', 'tree', 'map', 'expanded', 'loading']) {
        Object.defineProperty(reading, key, { get: () => parsedPart()[key], enumerable: true });
    }
    Object.defineProperty(reading, 'heaviestLoop', { get: () => (reading.hasLoops ? parsedPart().heaviestLoop : null), enumerable: true });
    return reading;
}

function parseText(code, defines) {
    if (!lib) {
        return { ...notParsed(1, missing), loading: state === 'loading' };
    }
    if (code.trim() === '') {
        return { parsed: true, problem: null, constants: [], heaviestLoop: null }; // (neither can take a text of blanks alone)
    }
    let expanded;
    try {
        ({ expanded } = preprocess(code, defines));
    } catch (error) {
        return notParsed(failedLine(code, error, defines), `the preprocessor stopped: ${firstLine(error.message)}`);
    }
    let tree;
    try {
        tree = lib.parse(expanded, { quiet: true, includeLocation: true });
    } catch (error) {
        return {
            ...notParsed((error.location && error.location.start.line) || 1, `the parser stopped: ${firstLine(error.message)}`),
            expanded,
        };
    }
    const map = positionMap(code, expanded);
    return { parsed: true, problem: null, constants: constantsOf(tree, map), heaviestLoop: heaviestOf(tree), tree, map, expanded };
}
