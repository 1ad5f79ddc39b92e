// What the page's shader reader takes from @shaderfrog/glsl-parser, bundled
// into web/vendor/glsl-parser.js by scripts/bundle-vendor.mjs.
export { default as parse } from '@shaderfrog/glsl-parser/parser/index.js';
export { parse as parsePreprocessor, preprocessAst, generate as generatePreprocessed } from '@shaderfrog/glsl-parser/preprocessor/index.js';
export { visit } from '@shaderfrog/glsl-parser/ast/visit.js';
