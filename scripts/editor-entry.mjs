// What the page's editors take from CodeMirror 6, bundled into
// web/vendor/codemirror.js by scripts/bundle-vendor.mjs, with the shader
// language of its legacy modes for the colouring, and its merge view for a
// file changed on disk beside the person's text.
export {
    EditorView,
    keymap,
    lineNumbers,
    highlightActiveLine,
    highlightActiveLineGutter,
    drawSelection,
    highlightSpecialChars,
    Decoration,
    WidgetType,
} from '@codemirror/view';
export { EditorState, EditorSelection, StateField, StateEffect, Transaction } from '@codemirror/state';
export { history, historyKeymap, defaultKeymap, indentWithTab, isolateHistory, undo, redo } from '@codemirror/commands';
export { StreamLanguage, syntaxHighlighting, HighlightStyle, bracketMatching, indentOnInput, indentUnit } from '@codemirror/language';
export { search, searchKeymap, highlightSelectionMatches } from '@codemirror/search';
export { lintGutter, setDiagnostics, lintKeymap } from '@codemirror/lint';
export { tags } from '@lezer/highlight';
export { MergeView } from '@codemirror/merge';
export { shader } from '@codemirror/legacy-modes/mode/clike';
