// The token pass: every rule of tokens.js asked of a source's tokens in
// order, with the context they share. Returns { problems, edits, texCoords,
// builtins, usesLod }, each problem { who, message, place }; usesLod: the
// source takes WebGL's EXT_shader_texture_lod once adapted.

import { directiveOf } from '../source/facts.js';
import { fix120, wordsFor } from './language.js';
import { afterRules, directiveRule, nameRules, numberRule, operatorRule, policies } from './tokens.js';
import { policiesOf } from './words.js';
import { rules130, samplersOf } from './version130.js';

// Whether a source enables GL_ARB_shader_texture_lod (its texture*Lod
// calls then build in the fragment stage).
const lodEnabled = (reading) =>
    reading.directives.some((d) => d.name === 'GL_ARB_shader_texture_lod' && ['enable', 'require', 'warn'].includes(d.behavior));

function identifierRules(token, c) {
    if (token.text === '__VERSION__') {
        // The program's compiler says its own version, not GLSL ES's 100.
        c.edit(token.start, token.end, c.language);
        return;
    }
    c.directive = directiveOf(c.reading, token);
    if (c.directive) {
        directiveRule(token, c);
        return;
    }
    if (c.inactive(c.line)) {
        return; // in an #if block that the program's preprocessor drops
    }
    nameRules.forEach((rule) => rule(token, c));
    if (rules130(token, c)) {
        return;
    }
    for (const policy of policiesOf.get(token.text) || []) {
        if (policies[policy](token, c)) {
            break;
        }
    }
    afterRules.forEach((rule) => rule(token, c));
}

export function scanTokens(reading, stage) {
    const { code, tokens, lines } = reading;
    const found = { problems: [], edits: [], texCoords: new Set(), builtins: new Set(), usesLod: false };
    const inactive = reading.dropped; // lines the program's preprocessor drops
    const c = {
        ...wordsFor(reading),
        ...found,
        reading,
        stage,
        code,
        tokens,
        lines,
        inactive,
        inConst: false,
        inUniform: false,
        hasTree: Boolean(reading.parsed && reading.tree),
        depth: 0, // braces around the token
        parens: 0, // brackets around it
        samplers: samplersOf(reading.tokens),
        fragmentOut: null, // a 1.30 fragment stage's colour output
        refuse: (who, message, fix) => found.problems.push({ who, message, place: c.token, ...(fix && { fix }) }),
        edit: (start, end, insert) => found.edits.push({ start, end, insert }),
    };
    // An #extension line the program's preprocessor keeps (all of them
    // where it stopped, or before the parser has loaded).
    c.kept = () => !reading.kept || reading.kept.has(c.line);
    c.fix120 = fix120(reading);
    c.lodExtension = () => lodEnabled(reading);
    tokens.forEach((token, i) => {
        const line = lines.lineOf(token.start);
        Object.assign(c, { token, i, next: tokens[i + 1], before: tokens[i - 1], line });
        if (token.text === ';') {
            c.inConst = c.inUniform = false;
        }
        if (token.kind === 'punctuation') {
            c.depth += { '{': 1, '}': -1 }[token.text] || 0;
            c.parens += { '(': 1, ')': -1 }[token.text] || 0;
            if (!inactive(c.line)) {
                operatorRule(token, c);
            }
        } else if (token.kind === 'number') {
            numberRule(token, c);
        } else if (token.kind === 'identifier') {
            identifierRules(token, c);
        }
    });
    found.usesLod = c.usesLod;
    return found;
}
