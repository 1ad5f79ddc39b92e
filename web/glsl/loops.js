// The fragment source's loops, counted before anything is drawn. WebGL 1
// allows only loops whose bounds are constants (GLSL ES 1.00, appendix A),
// so the times a loop runs for every pixel can be read off its header; a
// loop inside another runs that many times over. Above maxLoopRuns a frame
// cannot be drawn in the budget on any machine (480 000 pixels times a
// million runs of even the cheapest body), and drawing a single pixel of it
// can take longer than the page can wait: such a pair is refused unseen.
import { withoutComments } from './adapt.js';

export const maxLoopRuns = 1e6;

const constDeclaration =
    /\bconst\s+(?:(?:highp|mediump|lowp)\s+)?(?:int|float)\s+([A-Za-z_]\w*)\s*=\s*([-+]?(?:\d+\.?\d*|\.\d+)(?:[eE][-+]?\d+)?)\s*;/g;
const forHeader =
    /\bfor\s*\(\s*(?:(?:highp|mediump|lowp)\s+)?(?:int|float)\s+([A-Za-z_]\w*)\s*=\s*([^;]+);\s*([A-Za-z_]\w*)\s*(<=|<|>=|>|!=)\s*([^;]+);([^)]*)\)/g;

// How many times a loop runs, from its header; NaN when it cannot be told.
function runsOf([, name, init, tested, compare, limit, update], value) {
    const from = value(init);
    const to = value(limit);
    const m = new RegExp(
        `^\\s*(?:\\+\\+\\s*${name}|${name}\\s*\\+\\+|--\\s*${name}|${name}\\s*--|${name}\\s*([-+])=\\s*([^\\s][^)]*?))\\s*$`,
    ).exec(update);
    if (tested !== name || !m || !Number.isFinite(from) || !Number.isFinite(to)) {
        return NaN;
    }
    let step = /--/.test(m[0]) ? -1 : 1;
    if (m[1]) {
        step = value(m[2]) * (m[1] === '-' ? -1 : 1);
    }
    if (!Number.isFinite(step) || step === 0) {
        return NaN;
    }
    const span = (to - from) / step;
    const runs = { '<': Math.ceil(span), '>': Math.ceil(span), '<=': Math.floor(span) + 1, '>=': Math.floor(span) + 1, '!=': span }[
        compare
    ];
    return Math.max(0, runs);
}

// Where a loop's body ends: its matching brace, or the end of its one statement.
function bodyEnd(code, from) {
    let i = from;
    while (/\s/.test(code[i])) {
        ++i;
    }
    if (code[i] !== '{') {
        return code.indexOf(';', i) + 1 || code.length;
    }
    for (let depth = 0; i < code.length; ++i) {
        depth += code[i] === '{' ? 1 : code[i] === '}' ? -1 : 0;
        if (depth === 0) {
            return i + 1;
        }
    }
    return code.length;
}

// The runs of the loop nest that runs most for one pixel: { runs, line }, or
// null without loops whose count can be told.
export function heaviestLoop(text) {
    const code = withoutComments(text);
    const constants = new Map([...code.matchAll(constDeclaration)].map((m) => [m[1], Number(m[2])]));
    const value = (expr) => {
        const e = expr.trim();
        return constants.has(e) ? constants.get(e) : /^[-+]?(?:\d+\.?\d*|\.\d+)(?:[eE][-+]?\d+)?$/.test(e) ? Number(e) : NaN;
    };
    const loops = [...code.matchAll(forHeader)].map((m) => ({
        start: m.index,
        end: bodyEnd(code, m.index + m[0].length),
        runs: runsOf(m, value),
        line: code.slice(0, m.index).split('\n').length,
    }));
    // Each loop's runs times those of the loops around it.
    let heaviest = null;
    for (const loop of loops) {
        let total = loop.runs;
        for (const outer of loops) {
            if (outer !== loop && outer.start < loop.start && loop.end <= outer.end) {
                total *= outer.runs;
            }
        }
        if (Number.isFinite(total) && (!heaviest || total > heaviest.runs)) {
            heaviest = { runs: total, line: loop.line };
        }
    }
    return heaviest;
}
