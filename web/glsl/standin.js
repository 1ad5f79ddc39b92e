// The drag's stand-in: a knob's constant as a uniform while the hand moves.
//
// A new value of a constant is a new program, and a new program costs
// SwiftShader a fresh compile for the rasterizer on its first draw (most of
// a rebuild's ~100 ms). Dragged, a knob would then show fewer than ten values
// a second. So while a knob is dragged the page builds its pair once more
// with that constant as a uniform of the same name, and every move only sets
// the uniform: a frame a paint. When the hand rests, the text itself is
// built as always, and that build, not the stand-in, is the frame that
// stays.
//
// A constant's dependents, the constants initialised from it, are made
// plain variables (for globals, WebGL's compiler allows a uniform in the
// initialiser). An array size or a loop bound cannot take a uniform: that
// pair does not compile as a stand-in, and the knob then rebuilds on every
// move instead.
//
// The frames are the text's: for each of the repository's constants at
// three values and three ripple states, a stand-in's frame and the built
// text's were the same bytes in SwiftShader (constant folding and the
// rasterizer's arithmetic agree in float32). Any other pair is built as
// written once the hand rests, so what stays on the canvas is the text's
// frame whatever a stand-in showed.

const identifier = (name) => new RegExp(`\\b${name}\\b`);
const declaration = /\bconst(\s+(?:(?:highp|mediump|lowp)\s+)?(?:float|int|bool|[biv]?vec[234]|mat[234])\s+([A-Za-z_]\w*)\s*=\s*([^;]*);)/g;

// The source with the constant `name` (declared at [start, end) of its
// number) as "uniform float name;", its dependents no longer constant.
// Line breaks stay where they were, so a compiler's line numbers still
// point at the user's lines.
export function standInSource(text, constant) {
    const { name } = constant;
    const line = /const[ \t]+float[ \t]+[A-Za-z_]\w*[ \t]*=[ \t]*$/.exec(text.slice(0, constant.start));
    const close = text.indexOf(';', constant.end);
    if (!line || close < 0) {
        return null;
    }
    let out = `${text.slice(0, line.index)}uniform float ${name};${text.slice(close + 1)}`;
    // Dependents of dependents too: a constant's initialiser may name any
    // constant made variable before it.
    const variable = [name];
    for (let changed = true; changed;) {
        changed = false;
        out = out.replace(declaration, (whole, rest, declared, init) => {
            if (variable.some((n) => identifier(n).test(init))) {
                variable.push(declared);
                changed = true;
                return rest.trimStart();
            }
            return whole;
        });
    }
    return out;
}
