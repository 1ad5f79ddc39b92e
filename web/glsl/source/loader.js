// The GLSL parser (@shaderfrog/glsl-parser, bundled in web/vendor/), loaded
// once after the page's first frame. Until it has loaded, readings have
// their tokens only and say that the reader is loading.

const parser = {
    lib: null, // the parser's module, once loaded
    promise: null, // the load, once asked for
    state: 'loading', // then 'ready', or 'failed'
    missing: 'the GLSL reader is still loading', // why a text is not parsed, while there is no lib
    onChange: [], // what to forget when the state changes
};

// 'loading', 'ready' or 'failed'.
export const readerState = () => parser.state;

// The parser's module, or null before it has loaded.
export const parserLib = () => parser.lib;

// Why there is no parser: still loading, or the load's error.
export const whyNoParser = () => parser.missing;

// Called whenever the state changes (the readings' cache forgets then).
export const onReaderChange = (forget) => parser.onChange.push(forget);

const settle = (state, lib, missing) => {
    Object.assign(parser, { state, lib, missing });
    parser.onChange.forEach((forget) => forget());
};

// Loads the parser; resolves when texts can be parsed, or when it is known
// that they cannot (the readings then say why).
export function loadReader() {
    parser.promise ??= import('../../vendor/glsl-parser.js').then(
        (module) => settle('ready', module, parser.missing),
        (error) => settle('failed', null, `the GLSL reader could not be loaded (${error.message})`),
    );
    return parser.promise;
}
