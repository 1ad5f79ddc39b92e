// The program's language for a source, and how its refusals are worded.

import { defaultLanguage } from '../source/preprocess.js';

// '110' or '120', or the #version line's own number.
export const languageOf = (reading) => (reading.version ? reading.version.value : defaultLanguage);

// What the messages call the source's language: { language, legacy, named,
// write120 } (write120: the advice that ends a message where GLSL 1.20
// would take the source).
export function wordsFor(reading) {
    const language = languageOf(reading);
    const legacy = language === '110';
    return {
        language,
        legacy,
        named: legacy ? 'GLSL 1.10 (no #version line, or #version 110)' : language === '130' ? 'GLSL 1.30' : 'GLSL 1.20',
        write120: legacy ? '; write "#version 120" first' : '',
    };
}

// The words in front of a refusal, by who refuses: the program's compiler
// ('program'), WebGL 1, which lacks what a pair the program builds needs
// ('webgl'), WebGL's compiler in its own words ('compiler'), or the page,
// which will not run what both would build ('page': a loop that never
// ends, a pair too slow, a source it cannot read whole).
export const preface = {
    program: 'the program would refuse this: ',
    webgl: 'the program would build this, but WebGL 1 ',
    compiler: '',
    page: 'the page will not run this: ',
};

// Who refuses, as the editor's lint names the source of a diagnostic.
export const refuserNames = { program: 'the program', webgl: 'WebGL 1', compiler: "WebGL's compiler", page: 'the page' };

// The fix that makes a source GLSL 1.20: its #version line written so.
export function fix120(reading) {
    const { version, lines } = reading;
    const edit = version
        ? { start: lines.startOf(version.line), end: lines.endOf(version.line), insert: '#version 120' }
        : { start: 0, end: 0, insert: '#version 120\n' };
    return { label: 'write #version 120', edits: [edit] };
}
