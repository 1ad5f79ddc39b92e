// GLSL for the editors' colouring: a small language on CodeMirror's stream
// parser (comments, preprocessor lines, numbers, keywords, types, the
// built-ins of the compatibility context and of GLSL ES). Colouring only;
// the compiler says what is wrong.

const words = (text) => new Set(text.split(/\s+/));
const keywords = words(
    'attribute const uniform varying in out inout break continue do for while if else discard return struct true false invariant precision highp mediump lowp',
);
const types = words('void bool int float vec2 vec3 vec4 bvec2 bvec3 bvec4 ivec2 ivec3 ivec4 mat2 mat3 mat4 sampler2D samplerCube');
const builtins = words(
    'radians degrees sin cos tan asin acos atan pow exp log exp2 log2 sqrt inversesqrt abs sign floor ceil fract mod min max clamp mix step smoothstep ' +
        'length distance dot cross normalize faceforward reflect refract matrixCompMult lessThan lessThanEqual greaterThan greaterThanEqual equal notEqual ' +
        'any all not texture2D texture2DProj texture2DLod textureCube dFdx dFdy fwidth',
);

export const glsl = {
    name: 'glsl',
    startState: () => ({ comment: false }),
    token(stream, state) {
        if (state.comment) {
            if (stream.skipTo('*/')) {
                stream.skip(2);
                state.comment = false;
            } else {
                stream.skipToEnd();
            }
            return 'comment';
        }
        if (stream.eatSpace()) {
            return null;
        }
        if (stream.match('//')) {
            stream.skipToEnd();
            return 'comment';
        }
        if (stream.match('/*')) {
            state.comment = true;
            return 'comment';
        }
        if (stream.sol() && stream.match(/^\s*#\s*\w+/)) {
            stream.skipToEnd();
            return 'meta';
        }
        if (stream.match(/^(?:\d+\.?\d*|\.\d+)(?:[eE][-+]?\d+)?/)) {
            return 'number';
        }
        if (stream.match(/^[A-Za-z_]\w*/)) {
            const word = stream.current();
            if (keywords.has(word)) {
                return 'keyword';
            }
            if (types.has(word)) {
                return 'typeName';
            }
            if (builtins.has(word) || word.startsWith('gl_')) {
                return 'variableName.standard';
            }
            return 'variableName';
        }
        stream.next();
        return /[-+*/%=<>!&|^~?:]/.test(stream.current()) ? 'operator' : null;
    },
    languageData: { commentTokens: { line: '//', block: { open: '/*', close: '*/' } } },
};
