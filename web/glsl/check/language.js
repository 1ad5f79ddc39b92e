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

// The words in front of a refusal, by who refuses.
export const preface = {
    program: 'the program would refuse this: ',
    webgl: 'the program would build this, but WebGL 1 ',
    compiler: '',
};
