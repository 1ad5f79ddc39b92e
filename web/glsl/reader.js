// The shader reader: the one place that reads GLSL text. A text is read
// once (and kept while it is recent) into a reading, which is passed to
// every question the page asks of the source: its constants (the knobs),
// its loops, its checks against the two languages (check/), its adaptation
// (adapt.js), the inspector's and the stand-in's rewrites.
//
// A reading (source/reading.js) has, from its tokens at once:
//   text, code, comments  the text, and it with its comments blanked;
//   tokens                { kind, text, start, end } (source/lex.js);
//   lines                 its one line index (source/lines.js);
//   foreign               { line, word }: the first character outside
//                         GLSL's set (ASCII) outside comments, or null;
//   directives            the directive lines: { line, kind, name, args,
//                         tokens, behavior } (source/facts.js), and
//                         directiveOn(line), the one on a line;
//   version               the #version line: { line, value, profile } or null;
//   derivatives           the first line calling dFdx, dFdy or fwidth, or 0;
//   hasMain, assigned, named, stages, hasLoops (source/facts.js);
// and from its tree, made when first asked for:
//   parsed                whether the tree was read; when not, problem
//                         ({ line, message }) says where and why it stopped
//                         (loading: the parser is still loading);
//   tree, expanded, map   the tree of the preprocessed text, that text
//                         (the user's lines one for one), and a map of its
//                         positions to the user's text (source/preprocess.js);
//   constants             the knobs' slots (source/slots.js);
//   dropped(line)         whether the program's preprocessor drops a line
//                         (none before there is an expansion).
//
// The parser is a module of its own, loaded once by loadReader() after the
// page's first frame (source/loader.js).

import { onReaderChange } from './source/loader.js';
import { readingOf } from './source/reading.js';

export { loadReader, readerState } from './source/loader.js';

const recent = new Map();
const keep = 64;
onReaderChange(() => recent.clear());

// The reading of a text: the recent one for the same text, or a new one.
export function read(text) {
    const kept = recent.get(text);
    if (kept) {
        recent.delete(text);
        recent.set(text, kept);
        return kept;
    }
    const reading = readingOf(text);
    recent.set(text, reading);
    if (recent.size > keep) {
        recent.delete(recent.keys().next().value);
    }
    return reading;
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
