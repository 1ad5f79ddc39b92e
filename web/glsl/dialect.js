// The program's GLSL against the page's: what the desktop compiler of the
// program (GLSL 1.20, or 1.10 for a source without a #version line or with
// "#version 110", on a compatibility context) and WebGL 1 (GLSL ES 1.00)
// each take, read from the source's tokens and its tree (reader.js).
//
// dialectOf(text, stage) answers, for one source:
//   problem   null, or { line, message, refusedBy }: the first thing in the
//             source that one of the two refuses. refusedBy 'program': the
//             program's compiler would refuse it, so the page does not build
//             it either (a pair the page drew and the program then refused
//             would be a false success). refusedBy 'webgl': the program
//             would build it, but WebGL 1 has nothing to carry it.
//   edits     what turns the source into GLSL ES 1.00 where the two languages
//             only spell a thing differently: GLSL 1.20's implicit int to
//             float (a literal gets its ".0", another expression float()),
//             "f" suffixes, "centroid", mat2x2 for mat2; applied by adapt.js
//             together with the renames of the compatibility built-ins.
//   texCoords the gl_TexCoord[n] indices it uses.
//   builtins  the compatibility built-ins it uses (adapt.js declares them).
//
// Until the parser has loaded, only the tokens are read: the build of a
// text whose tree may hold a rewrite or a refusal waits for it
// (needsParser).

import { argsOf, calleeOf, keptDirectives, read, typeOf, walk } from './reader.js';

// --- The words of the two languages --------------------------------------

// Reserved for later versions in the program's GLSL 1.10 and 1.20; a source
// that uses one does not build there.
const reservedInBoth = `asm class union enum typedef template this packed goto switch default inline noinline volatile
    public static extern external interface long short double half fixed unsigned input output hvec2 hvec3 hvec4
    dvec2 dvec3 dvec4 fvec2 fvec3 fvec4 sampler2DRect sampler3DRect sampler2DRectShadow sizeof cast namespace using`.split(/\s+/);
const precisionWords = ['highp', 'mediump', 'lowp', 'precision'];

// Names that GLSL ES 1.00 has and the program's GLSL does not.
const esOnlyNames = [
    'gl_MaxVertexUniformVectors',
    'gl_MaxFragmentUniformVectors',
    'gl_MaxVaryingVectors',
    // and those of WebGL 1's extensions
    'texture2DLodEXT',
    'texture2DProjLodEXT',
    'textureCubeLodEXT',
    'texture2DGradEXT',
    'texture2DProjGradEXT',
    'textureCubeGradEXT',
    'gl_FragDepthEXT',
];
// GLSL ES extensions, which the program's desktop compiler does not know: it
// warns where a source enables one and refuses one required.
const esExtensions = /^GL_(OES_\w+|EXT_frag_depth|EXT_shader_texture_lod|EXT_draw_buffers|EXT_shadow_samplers|WEBGL_\w+)$/;
const webglExtensions = ['GL_OES_standard_derivatives', 'GL_EXT_shader_texture_lod', 'GL_EXT_frag_depth', 'GL_EXT_draw_buffers'];

// What GLSL 1.20 has and GLSL 1.10 lacks, beyond implicit conversions and
// built-in calls in constants (found on the tree).
const newIn120 = ['invariant', 'gl_PointCoord', 'transpose', 'outerProduct'];

// Built-ins of the compatibility context that WebGL 1 has no way to carry.
const compatOnly = new Set(
    `gl_FragDepth gl_ClipVertex gl_BackColor gl_BackSecondaryColor gl_FogFragCoord gl_ClipPlane gl_Point
    gl_PointParameters gl_LightSource gl_LightModel gl_FrontLightModelProduct gl_BackLightModelProduct
    gl_FrontLightProduct gl_BackLightProduct gl_FrontMaterial gl_BackMaterial gl_Fog gl_TextureEnvColor
    gl_EyePlaneS gl_EyePlaneT gl_EyePlaneR gl_EyePlaneQ gl_ObjectPlaneS gl_ObjectPlaneT gl_ObjectPlaneR
    gl_ObjectPlaneQ gl_MaxLights gl_MaxClipPlanes gl_MaxTextureUnits gl_MaxTextureCoords
    gl_MaxVertexUniformComponents gl_MaxVaryingFloats gl_MaxFragmentUniformComponents`.split(/\s+/),
);
const noSuchSampler = ['sampler1D', 'sampler3D', 'sampler1DShadow', 'sampler2DShadow'];
const noSuchFunction = `texture1D texture1DProj texture1DLod texture1DProjLod texture3D texture3DProj texture3DLod texture3DProjLod
    shadow1D shadow1DProj shadow1DLod shadow1DProjLod shadow2D shadow2DProj shadow2DLod shadow2DProjLod
    noise1 noise2 noise3 noise4 transpose outerProduct`.split(/\s+/);

// The compatibility built-ins that the page carries (adapt.js gives each the
// value that the program's library gives it in a bitmap draw).
export const matrixNames = ['ModelViewMatrix', 'ProjectionMatrix', 'ModelViewProjectionMatrix', 'TextureMatrix'];
const matrixVariants = ['', 'Inverse', 'Transpose', 'InverseTranspose'];
export const carried = new Set([
    'gl_Vertex',
    'gl_Color',
    'gl_Normal',
    'gl_SecondaryColor',
    'gl_FogCoord',
    'gl_FrontColor',
    'gl_FrontSecondaryColor',
    'gl_NormalMatrix',
    ...[0, 1, 2, 3, 4, 5, 6, 7].map((n) => `gl_MultiTexCoord${n}`),
    ...matrixNames.flatMap((m) => matrixVariants.map((v) => `gl_${m}${v}`)),
]);

const typeWords = new Set(
    `float int bool vec2 vec3 vec4 ivec2 ivec3 ivec4 bvec2 bvec3 bvec4 mat2 mat3 mat4 mat2x2 mat2x3 mat2x4 mat3x2 mat3x3
    mat3x4 mat4x2 mat4x3 mat4x4 sampler2D samplerCube void`.split(/\s+/),
);

// --- Types of expressions, where they are plain to see -------------------

const scalarOf = (t) => (t.startsWith('ivec') ? 'int' : t.startsWith('bvec') ? 'bool' : t.startsWith('vec') ? 'float' : t);
const sizeOf = (t) => (/vec(\d)$/.test(t) ? Number(t.slice(-1)) : 1);
const vectorOf = (scalar, n) => (n === 1 ? scalar : { float: 'vec', int: 'ivec', bool: 'bvec' }[scalar] + n);
const isFloaty = (t) => Boolean(t) && (t === 'float' || /^vec\d$/.test(t) || /^mat\d$/.test(t));
const isInty = (t) => Boolean(t) && (t === 'int' || /^ivec\d$/.test(t));
const floatOf = (t) => (t === 'int' ? 'float' : `vec${t.slice(-1)}`);

const builtinVariables = {
    gl_FragCoord: 'vec4',
    gl_FragColor: 'vec4',
    gl_FragData: 'vec4[]',
    gl_Position: 'vec4',
    gl_PointSize: 'float',
    gl_PointCoord: 'vec2',
    gl_FrontFacing: 'bool',
    gl_Vertex: 'vec4',
    gl_Color: 'vec4',
    gl_SecondaryColor: 'vec4',
    gl_Normal: 'vec3',
    gl_FogCoord: 'float',
    gl_FrontColor: 'vec4',
    gl_FrontSecondaryColor: 'vec4',
    gl_TexCoord: 'vec4[]',
    gl_NormalMatrix: 'mat3',
    gl_TextureMatrix: 'mat4[]',
    ...Object.fromEntries([0, 1, 2, 3, 4, 5, 6, 7].map((n) => [`gl_MultiTexCoord${n}`, 'vec4'])),
    ...Object.fromEntries(
        ['ModelViewMatrix', 'ProjectionMatrix', 'ModelViewProjectionMatrix'].flatMap((m) =>
            matrixVariants.map((v) => [`gl_${m}${v}`, 'mat4']),
        ),
    ),
};

// Built-in functions whose float parameters take GLSL 1.20's converted ints,
// and what they return: 'gen' the widest float argument's type.
const builtinFunctions = {
    ...Object.fromEntries(
        `radians degrees sin cos tan asin acos atan pow exp log exp2 log2 sqrt inversesqrt abs sign floor ceil fract mod
        min max clamp mix step smoothstep normalize faceforward reflect refract dFdx dFdy fwidth`
            .split(/\s+/)
            .map((name) => [name, 'gen']),
    ),
    length: 'float',
    distance: 'float',
    dot: 'float',
    cross: 'vec3',
    texture2D: 'vec4',
    texture2DProj: 'vec4',
    texture2DLod: 'vec4',
    texture2DProjLod: 'vec4',
    textureCube: 'vec4',
    textureCubeLod: 'vec4',
    ftransform: 'vec4',
};

// Where a node's own text ends in the expanded text, its trailing blanks left out.
export const trimmedEnd = (reading, node) => {
    const { start, end } = node.location;
    return start.offset + reading.expanded.slice(start.offset, end.offset).trimEnd().length;
};

// Walks one source's tree with its declarations in scope, finding where
// GLSL 1.20 converts an int to a float ({ found: [{ node, to }] }) and where
// the program's compiler refuses the int ({ refusals: [{ node, message }] }).
function conversionsOf(tree) {
    const found = [];
    const refusals = [];
    const returning = [];
    const scopes = [new Map(Object.entries(builtinVariables))];
    const functions = new Map(); // name -> [{ returns, params }]
    const lookup = (name) => {
        for (let i = scopes.length - 1; i >= 0; --i) {
            if (scopes[i].has(name)) {
                return scopes[i].get(name);
            }
        }
        return null;
    };
    const declare = (name, type) => scopes[scopes.length - 1].set(name, type);
    const convert = (node, type, want) => {
        if (isInty(type) && isFloaty(want) && (want === floatOf(type) || (type === 'int' && want !== 'float'))) {
            found.push({ node, to: type === 'int' ? 'float' : floatOf(type) });
            return true;
        }
        return false;
    };
    const typeOfSpecifier = (specifier) =>
        specifier && specifier.specifier && (specifier.specifier.token || specifier.specifier.identifier);

    // The type of an expression, or null where it is not plain.
    const typed = (node) => {
        if (!node) {
            return null;
        }
        switch (node.type) {
            case 'int_constant':
                return 'int';
            case 'float_constant':
                return 'float';
            case 'bool_constant':
                return 'bool';
            case 'identifier':
                return lookup(node.identifier);
            case 'group':
                return typed(node.expression);
            case 'unary': {
                const t = typed(node.expression);
                return node.operator.literal === '!' ? 'bool' : t;
            }
            case 'postfix':
                return postfixed(node);
            case 'binary':
                return binary(node);
            case 'ternary': {
                typed(node.expression);
                const [l, r] = [typed(node.left), typed(node.right)];
                if (convert(node.left, l, r)) {
                    return r;
                }
                if (convert(node.right, r, l)) {
                    return l;
                }
                return l === r ? l : null;
            }
            case 'assignment': {
                const l = typed(node.left);
                const r = typed(node.right);
                const op = node.operator.literal;
                if (r === 'int' && isFloaty(l) && op !== '=') {
                    convert(node.right, r, 'float');
                } else if (l && r) {
                    convert(node.right, r, l);
                }
                return l;
            }
            case 'function_call':
                return called(node);
            case 'sequence':
                return node.expressions ? node.expressions.map(typed).pop() : null;
            default:
                return null;
        }
    };

    const postfixed = (node) => {
        const base = typed(node.expression);
        const post = node.postfix;
        if (post.type === 'quantifier') {
            typed(post.expression);
            if (!base) {
                return null;
            }
            if (base.endsWith('[]')) {
                return base.slice(0, -2);
            }
            if (/^mat\d$/.test(base)) {
                return `vec${base.slice(-1)}`;
            }
            return /vec\d$/.test(base) ? scalarOf(base) : null;
        }
        if (post.type === 'field_selection') {
            if (!base || !/vec\d$/.test(base)) {
                return null;
            }
            return vectorOf(scalarOf(base), post.selection.identifier.length);
        }
        return base; // ++ and --
    };

    const binary = (node) => {
        const op = node.operator.literal;
        let l = typed(node.left);
        let r = typed(node.right);
        if (['&&', '||', '^^'].includes(op)) {
            return 'bool';
        }
        if (convert(node.left, l, r)) {
            l = l === 'int' ? 'float' : floatOf(l);
        } else if (convert(node.right, r, l)) {
            r = r === 'int' ? 'float' : floatOf(r);
        }
        if (['<', '>', '<=', '>=', '==', '!='].includes(op)) {
            return 'bool';
        }
        if (!l || !r) {
            return null;
        }
        if (l === r) {
            return l;
        }
        if (sizeOf(l) === 1 && !/^mat/.test(l)) {
            return r;
        }
        if (sizeOf(r) === 1 && !/^mat/.test(r)) {
            return l;
        }
        if (/^mat/.test(l) && /vec/.test(r)) {
            return r;
        }
        if (/vec/.test(l) && /^mat/.test(r)) {
            return l;
        }
        return null;
    };

    const called = (node) => {
        const name = calleeOf(node);
        const args = argsOf(node);
        const types = args.map(typed);
        if (typeWords.has(name)) {
            return name; // a constructor takes ints as they are
        }
        const kind = builtinFunctions[name];
        if (kind) {
            args.forEach((arg, i) => {
                if (isInty(types[i])) {
                    convert(arg, types[i], floatOf(types[i]));
                }
            });
            if (kind !== 'gen') {
                return kind;
            }
            const floats = types.map((t) => (isInty(t) ? floatOf(t) : t)).filter(isFloaty);
            return floats.sort((a, b) => sizeOf(b) - sizeOf(a))[0] || null;
        }
        const overloads = functions.get(name);
        if (overloads && overloads.length === 1) {
            const { returns, params } = overloads[0];
            args.forEach((arg, i) => params[i] && convert(arg, types[i], params[i]));
            return returns;
        }
        return overloads ? null : name; // a struct's constructor
    };

    const declaration = (list) => {
        const type = typeOf(list);
        for (const d of list.declarations || []) {
            if (d.initializer) {
                const t = typed(d.initializer);
                if (t && type && !d.quantifier) {
                    convert(d.initializer, t, type);
                }
            }
            declare(d.identifier.identifier, d.quantifier ? `${type}[]` : type);
        }
    };

    // Statements: scopes opened by functions, compound statements and for
    // loops; every expression typed once.
    const statement = (node) => {
        if (!node || typeof node !== 'object') {
            return;
        }
        if (Array.isArray(node)) {
            node.forEach(statement);
            return;
        }
        switch (node.type) {
            case 'function': {
                const header = node.prototype.header;
                const params = (node.prototype.parameters || []).map((p) => typeOfSpecifier(p.specifier));
                const name = header.name.identifier;
                functions.set(name, [...(functions.get(name) || []), { returns: typeOfSpecifier(header.returnType.specifier), params }]);
                scopes.push(new Map());
                returning.push(typeOfSpecifier(header.returnType.specifier));
                (node.prototype.parameters || []).forEach((p, i) => p.identifier && declare(p.identifier.identifier, params[i]));
                statement(node.body.statements);
                returning.pop();
                scopes.pop();
                return;
            }
            case 'function_prototype':
                return;
            case 'compound_statement':
                scopes.push(new Map());
                statement(node.statements);
                scopes.pop();
                return;
            case 'declaration_statement':
                statement(node.declaration);
                return;
            case 'declarator_list':
                declaration(node);
                return;
            case 'expression_statement':
                typed(node.expression);
                return;
            case 'return_statement': {
                // No conversion here: the program's compiler refuses an int
                // returned from a float function.
                const t = typed(node.expression);
                const want = returning[returning.length - 1];
                if (isInty(t) && isFloaty(want)) {
                    refusals.push({
                        node: node.expression,
                        message: `a ${want} function returns an int here, which the program's compiler does not turn into a float`,
                    });
                }
                return;
            }
            case 'for_statement':
                scopes.push(new Map());
                statement(node.init);
                typed(node.condition && node.condition.type === 'condition_expression' ? node.condition.initializer : node.condition);
                typed(node.operation);
                statement(node.body);
                scopes.pop();
                return;
            case 'while_statement':
            case 'do_statement':
                typed(node.condition);
                statement(node.body);
                return;
            case 'if_statement':
                typed(node.condition);
                statement(node.body);
                statement(node.else);
                return;
            case 'selection_statement':
                typed(node.condition);
                statement(node.rest);
                return;
            default:
                for (const [key, value] of Object.entries(node)) {
                    if (key !== 'location' && value && typeof value === 'object') {
                        statement(value);
                    }
                }
        }
    };
    statement(tree.program);
    return { found, refusals };
}

// --- Loops that WebGL 1 can run --------------------------------------------

// Whether an expression is a constant expression in GLSL ES's sense: literals,
// const names and built-in calls of those.
function isConstant(node, constants) {
    if (!node) {
        return false;
    }
    switch (node.type) {
        case 'int_constant':
        case 'float_constant':
        case 'bool_constant':
            return true;
        case 'identifier':
            return constants.has(node.identifier);
        case 'group':
        case 'unary':
            return isConstant(node.expression, constants);
        case 'binary':
            return isConstant(node.left, constants) && isConstant(node.right, constants);
        case 'function_call':
            return !/^texture/.test(calleeOf(node)) && argsOf(node).every((a) => isConstant(a, constants));
        case 'postfix':
            return node.postfix.type === 'field_selection' && isConstant(node.expression, constants);
        default:
            return false;
    }
}

// The first for loop whose header GLSL ES 1.00 cannot run (its appendix A:
// one int or float index set from a constant, compared with a constant, and
// stepped by a constant, never changed in the body): its line, or 0.
function unboundedLoop(tree) {
    const constants = new Set();
    let line = 0;
    walk(tree.program, (node) => {
        if (line) {
            return;
        }
        if (
            node.type === 'declarator_list' &&
            ((node.specified_type && node.specified_type.qualifiers) || []).some((q) => q.token === 'const')
        ) {
            node.declarations.forEach((d) => constants.add(d.identifier.identifier));
        }
        if (node.type !== 'for_statement') {
            return;
        }
        const init = node.init;
        const declared = init && init.type === 'declarator_list' && init.declarations.length === 1 ? init.declarations[0] : null;
        const index = declared && declared.identifier.identifier;
        const cond = node.condition && node.condition.type === 'condition_expression' ? null : node.condition;
        const op = node.operation;
        const stepOk =
            op &&
            (((op.type === 'unary' || op.type === 'postfix') && op.expression && op.expression.identifier === index) ||
                (op.type === 'assignment' &&
                    op.left.identifier === index &&
                    ['+=', '-='].includes(op.operator.literal) &&
                    isConstant(op.right, constants)));
        let assignedInBody = false;
        walk(node.body, (inner) => {
            const target =
                inner.type === 'assignment'
                    ? inner.left
                    : (inner.type === 'unary' || inner.type === 'postfix') &&
                        ['++', '--'].includes((inner.operator || inner.postfix || {}).literal)
                      ? inner.expression
                      : null;
            assignedInBody ||= Boolean(target && target.type === 'identifier' && target.identifier === index);
        });
        const ok =
            declared &&
            ['int', 'float'].includes(typeOf(init)) &&
            isConstant(declared.initializer, constants) &&
            cond &&
            cond.type === 'binary' &&
            ['<', '>', '<=', '>=', '==', '!='].includes(cond.operator.literal) &&
            cond.left.type === 'identifier' &&
            cond.left.identifier === index &&
            isConstant(cond.right, constants) &&
            stepOk &&
            !assignedInBody;
        if (!ok) {
            line = node.for.location.start.line;
        }
    });
    return line;
}

// --- One source --------------------------------------------------------------

const programRefuses = (line, message) => ({ line, message: `the program would refuse this: ${message}`, refusedBy: 'program' });
const webglLacks = (line, message) => ({ line, message: `the program would build this, but WebGL 1 ${message}`, refusedBy: 'webgl' });

// The program's language for a source: '110' or '120', or the #version
// line's own number.
export function languageOf(reading) {
    return reading.version ? reading.version.value : '110';
}

// The token-level facts and rewrites.
function tokenFacts(reading, stage, language) {
    const { code, tokens, version } = reading;
    const problems = [];
    const edits = [];
    const texCoords = new Set();
    const builtins = new Set();
    const legacy = language === '110';
    const named = legacy ? 'GLSL 1.10 (a source without a #version line, or with #version 110)' : 'GLSL 1.20';
    const write120 = legacy ? '; write "#version 120" first' : '';
    if (version && !['110', '120'].includes(version.value)) {
        const words = `"#version ${version.value}${version.profile ? ' ' + version.profile : ''}"`;
        problems.push(
            version.value === '100'
                ? programRefuses(
                      version.line,
                      `its desktop OpenGL reads ${words} as GLSL ES, which has no default float precision and none of the built-ins that its bitmap draws feed, and does not link it with a desktop stage; write #version 120`,
                  )
                : Number(version.value) <= 140 || version.profile === 'compatibility'
                  ? webglLacks(
                        version.line,
                        `runs GLSL ES 1.00, which the page adapts from the program's GLSL 1.10 and 1.20 only: ${words} cannot be adapted; write #version 120`,
                    )
                  : programRefuses(
                        version.line,
                        `${words} has none of the compatibility built-ins that its bitmap draws feed (#version 140 and below, or a compatibility profile, have them), so it cannot be adapted either; write #version 120`,
                    ),
        );
    }
    // Lines of the user's text that the preprocessor (given the program's
    // macros) dropped: blank in the expanded text, not in the user's.
    const expandedLines = reading.expanded ? reading.expanded.split('\n') : null;
    const codeLines = code.split('\n');
    // The 1-based line of an offset, tokens coming in order.
    const starts = [0];
    for (let i = code.indexOf('\n'); i >= 0; i = code.indexOf('\n', i + 1)) {
        starts.push(i + 1);
    }
    let lineAt = 0;
    const lineOfOffset = (offset) => {
        while (lineAt + 1 < starts.length && starts[lineAt + 1] <= offset) {
            ++lineAt;
        }
        while (lineAt > 0 && starts[lineAt] > offset) {
            --lineAt;
        }
        return lineAt + 1;
    };
    const inactive = (n) => Boolean(expandedLines) && (expandedLines[n - 1] || '').trim() === '' && codeLines[n - 1].trim() !== '';
    // Whether a directive line is outside the #if blocks that the program's
    // preprocessor drops (asked once, for the lines that require an
    // extension).
    let keptLines;
    const kept = (n) => {
        keptLines ??= keptDirectives(
            reading.text,
            codeLines.flatMap((l, i) => (/^\s*#\s*extension\b.*\brequire\b/.test(l) ? [i + 1] : [])),
        );
        return !keptLines || keptLines.has(n);
    };
    let inConst = false;
    let inUniform = false;
    tokens.forEach((token, i) => {
        const line = () => lineOfOffset(token.start);
        const next = tokens[i + 1];
        const text = token.text;
        if (text === ';') {
            inConst = inUniform = false;
        }
        if (token.kind === 'punctuation') {
            const before = tokens[i - 1];
            const after = next;
            const joined = (t) => t && (t.end === token.start || t.start === token.end) && t.text === text;
            const bitwise =
                ['%', '~'].includes(text) ||
                (['&', '|', '^'].includes(text) && !joined(before) && !joined(after)) ||
                (['<', '>'].includes(text) && joined(after) && after.start === token.end);
            if (bitwise && !inactive(lineOfOffset(token.start))) {
                const shown = ['<', '>'].includes(text) ? text + text : text;
                problems.push(programRefuses(line(), `the operator "${shown}" is reserved in the program's ${named}`));
            }
            return;
        }
        if (token.kind === 'number') {
            if (/^[^xX]*[0-9.][fF]$/.test(text) && /[.eE]/.test(text)) {
                edits.push({ start: token.end - 1, end: token.end, insert: '' }); // 2.8f: GLSL ES has no suffix
            }
            return;
        }
        if (token.kind !== 'identifier') {
            return;
        }
        if (text === '__VERSION__') {
            // The program's compiler says its own version, not GLSL ES's 100.
            edits.push({ start: token.start, end: token.end, insert: language });
            return;
        }
        const lineStart = code.lastIndexOf('\n', token.start - 1) + 1;
        if (code.slice(lineStart, token.start).trimStart().startsWith('#')) {
            // A directive's words are the preprocessor's; GL_ES is defined in
            // WebGL and not in the program, so the page asks for a name
            // that neither defines.
            if (text === 'GL_ES') {
                edits.push({ start: token.start, end: token.end, insert: 'sd_GL_ES' });
            }
            const directive = /^\s*#\s*extension\s+(\w+)\s*:\s*(\w+)/.exec(codeLines[lineOfOffset(token.start) - 1]);
            if (directive && text === directive[1] && directive[2] === 'require' && kept(lineOfOffset(token.start))) {
                const [, name] = directive;
                if (esExtensions.test(name)) {
                    problems.push(programRefuses(line(), `its desktop compiler has no ${name}, and this line requires it`));
                } else if (name !== 'all' && !webglExtensions.includes(name)) {
                    problems.push(webglLacks(line(), `has no ${name}, and this line requires it`));
                }
            }
            return;
        }
        if (inactive(lineOfOffset(token.start))) {
            return; // in an #if block that the program's preprocessor drops
        }
        if (text.startsWith('webgl_') || text.startsWith('_webgl_')) {
            problems.push(webglLacks(line(), `reserves the names that begin with webgl_ or _webgl_ ("${text}")`));
        } else if (text.length > 256) {
            problems.push(webglLacks(line(), `takes names of up to 256 characters ("${text.slice(0, 24)}…")`));
        }
        if (precisionWords.includes(text)) {
            problems.push(
                programRefuses(
                    line(),
                    legacy
                        ? `"${text}" is not a word of the program's ${named}: remove it; the page sets the precision itself`
                        : `"${text}" is a reserved word in the program's GLSL 1.20: remove it; the page sets the precision itself`,
                ),
            );
        } else if (reservedInBoth.includes(text)) {
            problems.push(programRefuses(line(), `"${text}" is a reserved word in the program's ${named}`));
        } else if (esOnlyNames.includes(text)) {
            problems.push(programRefuses(line(), `the program's ${named} has no ${text}, which is GLSL ES's`));
        } else if (legacy && newIn120.includes(text)) {
            problems.push(programRefuses(line(), `the program's ${named} has no ${text}${write120}`));
        } else if (text === 'centroid') {
            if (legacy) {
                problems.push(programRefuses(line(), `the program's ${named} has no "centroid"${write120}`));
            } else if (!next || next.text !== 'varying') {
                problems.push(programRefuses(line(), `"centroid" is a keyword in the program's GLSL 1.20`));
            } else {
                // The page's targets are single-sampled, where a centroid
                // varying is the pixel's centre value.
                edits.push({ start: token.start, end: next.start, insert: '' });
            }
        } else if (/^mat[234]x[234]$/.test(text)) {
            if (legacy) {
                problems.push(programRefuses(line(), `the program's ${named} has no ${text}${write120}`));
            } else if (text[3] === text[5]) {
                edits.push({ start: token.start, end: token.end, insert: `mat${text[3]}` });
            } else {
                problems.push(webglLacks(line(), `has no non-square matrices such as ${text}`));
            }
        } else if (noSuchSampler.includes(text)) {
            problems.push(webglLacks(line(), `has no ${text} (only sampler2D and samplerCube)`));
        } else if (noSuchFunction.includes(text) && next && next.text === '(') {
            problems.push(webglLacks(line(), `has no ${text}()`));
        } else if (stage === 'fragment' && /^texture(2D|2DProj|Cube)Lod$/.test(text) && next && next.text === '(') {
            problems.push(programRefuses(line(), `${text}() is for the vertex stage only in the program's ${named}`));
        } else if (text === 'while') {
            problems.push(webglLacks(line(), 'runs only for loops with constant bounds, not while or do-while loops'));
        } else if (text === 'const') {
            inConst = true;
        } else if (text === 'uniform') {
            inUniform = true;
        } else if (compatOnly.has(text)) {
            problems.push(webglLacks(line(), `has no ${text}, and the page does not carry it`));
        } else if (text === 'gl_TexCoord') {
            const [open, index, close] = tokens.slice(i + 1, i + 4);
            if (open && open.text === '[' && index && /^[0-7]$/.test(index.text) && close && close.text === ']') {
                texCoords.add(Number(index.text));
            } else {
                problems.push(
                    programRefuses(line(), 'gl_TexCoord is an array without a size in its GLSL, so its index must be a constant (0 to 7)'),
                );
            }
        } else if (text === 'gl_TextureMatrix' || /^gl_TextureMatrix(Inverse|Transpose|InverseTranspose)$/.test(text)) {
            const [open, index, close] = tokens.slice(i + 1, i + 4);
            if (open && open.text === '[' && index && /^[0-7]$/.test(index.text) && close && close.text === ']') {
                builtins.add(text);
            } else {
                problems.push(webglLacks(line(), `has no ${text}, and the page carries it only with a constant index from 0 to 7`));
            }
        } else if (carried.has(text) || text === 'ftransform') {
            builtins.add(text);
        }
        if (typeWords.has(text) && next && next.text === '[') {
            problems.push(
                legacy
                    ? programRefuses(line(), `the program's ${named} has no array constructors or array types${write120}`)
                    : webglLacks(line(), `has no array constructors or array types (${text}[…]); declare the array and set its elements`),
            );
        }
        if (text === 'length' && i > 0 && tokens[i - 1].text === '.' && next && next.text === '(') {
            problems.push(webglLacks(line(), 'has no .length() on arrays; write the size'));
        }
        if (inUniform && next && next.text === '=') {
            problems.push(webglLacks(line(), `takes no initialiser on a uniform ("${text} = …")`));
        }
        if (inConst && legacy && next && next.text === '(' && (builtinFunctions[text] || noSuchFunction.includes(text))) {
            problems.push(
                programRefuses(
                    line(),
                    `it reads this source as ${named}, where a const cannot be initialised with a built-in call such as ${text}()${write120}`,
                ),
            );
        }
    });
    return { problems, edits, texCoords, builtins };
}

// Edits that turn each converted int into a float: a decimal literal (maybe
// negated) gets ".0", anything else float(...) or vecN(...). Each edit needs
// the characters it sits beside in the user's text, not made by a macro;
// null when one is not.
function conversionEdits(reading, conversions) {
    const edits = [];
    const decimal = (n) => n && n.type === 'int_constant' && /^(?:[1-9]\d*|0)$/.test(n.token);
    for (const { node, to } of conversions) {
        const start = node.location.start.offset;
        const end = trimmedEnd(reading, node);
        const literal = decimal(node) || (node.type === 'unary' && node.operator.literal === '-' && decimal(node.expression));
        const first = reading.map(start, start + 1);
        const last = reading.map(end - 1, end);
        if (!first || !last || (literal && !reading.map(start, end))) {
            return null;
        }
        if (literal) {
            edits.push({ start: last[1], end: last[1], insert: '.0' });
        } else {
            edits.push({ start: first[0], end: first[0], insert: `${to}(` }, { start: last[1], end: last[1], insert: ')' });
        }
    }
    return edits;
}

const cache = new WeakMap();

// See the header. The reading's tree part is used when the parser is there;
// until then the answer is provisional and asked again.
export function dialectOf(text, stage) {
    const reading = read(text);
    if (!cache.has(reading)) {
        cache.set(reading, new Map());
    }
    const kept = cache.get(reading).get(stage);
    if (kept && !kept.provisional) {
        return kept;
    }
    const language = languageOf(reading);
    const facts = tokenFacts(reading, stage, language);
    const { problems, edits } = facts;
    let provisional = true;
    if (reading.parsed && reading.tree) {
        provisional = false;
        const loopLine = unboundedLoop(reading.tree);
        if (loopLine) {
            problems.push(
                webglLacks(
                    loopLine,
                    'runs only for loops that count from a constant to a constant, and this one does not (GLSL ES 1.00, appendix A)',
                ),
            );
        }
        const { found: conversions, refusals } = conversionsOf(reading.tree);
        for (const { node, message } of refusals) {
            problems.push(programRefuses(node.location.start.line, message));
        }
        if (conversions.length && language === '110') {
            const first = conversions[0].node.location.start.line;
            problems.push(
                programRefuses(
                    first,
                    'it reads this source as GLSL 1.10 (a source without a #version line, or with #version 110), which never turns an int into a float; write "#version 120" first, or write the number as a float',
                ),
            );
        } else if (conversions.length) {
            const more = conversionEdits(reading, conversions);
            if (more) {
                edits.push(...more);
            } else {
                problems.push(
                    webglLacks(
                        conversions[0].node.location.start.line,
                        'needs an int turned into a float here, and the page cannot rewrite what a macro wrote',
                    ),
                );
            }
        }
    } else if (!reading.loading) {
        provisional = false; // blank, or the parser cannot read it: WebGL's compiler says what it says
    }
    // What the program refuses comes first: then neither builds it.
    problems.sort((a, b) => (a.refusedBy === b.refusedBy ? a.line - b.line : a.refusedBy === 'program' ? -1 : 1));
    const answer = { language, problem: problems[0] || null, edits, texCoords: facts.texCoords, builtins: facts.builtins, provisional };
    cache.get(reading).set(stage, answer);
    return answer;
}

// Whether a text's build must wait for the parser: a for loop (counted), an
// #if block (whose lines the program may drop), or an int literal outside
// brackets, which GLSL 1.20 may turn into a float.
export function needsParser(text) {
    const reading = read(text);
    if (reading.hasLoops) {
        return true;
    }
    const { tokens, code } = reading;
    if (/^\s*#\s*if/m.test(code)) {
        return true; // which lines count is the preprocessor's to say
    }
    return tokens.some((t, i) => {
        if (t.kind !== 'number' || /[.eE]/.test(t.text) || (i > 0 && tokens[i - 1].text === '[')) {
            return false;
        }
        const lineStart = code.lastIndexOf('\n', t.start - 1) + 1;
        return !code.slice(lineStart, t.start).trimStart().startsWith('#');
    });
}
