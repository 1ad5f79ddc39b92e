// The editors: the two shader sources in CodeMirror 6 (web/vendor/
// codemirror.js), with GLSL colouring (the shader language of CodeMirror's
// legacy modes), line numbers, bracket matching,
// search (Ctrl-F), undo over everything (typing, Tab, a knob's drag as one
// step, Revert, a link's pair) and the build log's errors as diagnostics on
// the user's own lines (a gutter mark, an underline, the compiler's message
// on hover and in the lint panel, Ctrl-Shift-M).
//
// An edit rebuilds the pair after a short pause (onChange once the typing
// stops). Tab indents; Escape, then Tab, leaves the editor, so the keyboard
// alone can move on (CodeMirror's own rule). save() downloads a source
// under its own file name (where no folder is served to write it into).
//
// For automation the element keeps a text area's shape: its `value` reads
// and sets the whole text, a set followed by an `input` event is typing it
// (and rebuilds), and focus(), selectionStart, selectionEnd and
// setSelectionRange() work on the text. The diagnostics shown are also on
// the element as JSON in data-diagnostics.
//
// CodeMirror is loaded once the page has drawn its first frame (attach()),
// so that the frame does not wait for it: until then the editor holds its
// text as a string (every call below works on it), and data-editor on the
// element turns "ready" once the text is shown in CodeMirror.

import { makeView, notesField } from './codemirror-setup.js';
import { refuserNames } from '../glsl/check/language.js';

const pauseMs = 400;

// An editor's own record: the handlers it tells, the typing pause's timer,
// the knob drag its last change belonged to, CodeMirror and its view once
// loaded, and what it holds until then.
function recordOf({ element, fileName, labelledBy, describedBy }) {
    return {
        element,
        fileName,
        labels: { labelledBy, describedBy },
        handlers: { onChange() {}, onInput() {} },
        timer: null,
        group: null, // the knob drag the last change belonged to
        groupMs: 0, // when that drag's first change was made
        cm: null, // CodeMirror, once loaded
        view: null,
        notes: null, // the notes' field and effect, once loaded
        held: { text: '', selection: [0, 0], diagnostics: [], notes: [] }, // until then
    };
}

function typed(ed) {
    ed.handlers.onInput();
    clearTimeout(ed.timer);
    ed.timer = setTimeout(() => {
        ed.timer = null;
        ed.handlers.onChange();
    }, pauseMs);
}

function stopTyping(ed) {
    clearTimeout(ed.timer);
    ed.timer = null;
}

const textOf = (ed) => (ed.view ? ed.view.state.doc.toString() : ed.held.text);

// A change of the text: in CodeMirror, or to the string it will start from.
function change(ed, from, to, insert, details) {
    if (ed.view) {
        ed.view.dispatch({ changes: { from, to, insert }, ...details });
    } else {
        ed.held.text = ed.held.text.slice(0, from) + insert + ed.held.text.slice(to);
    }
}

function select(ed, from, to) {
    if (ed.view) {
        ed.view.dispatch({ selection: ed.cm.EditorSelection.range(from, to), scrollIntoView: true });
    } else {
        ed.held.selection = [from, to];
    }
}

// Each diagnostic on its token or node where it names one within the text,
// else on its line.
// A diagnostic's plain fix, one step of the undo history.
const applyFix = (view, fix) =>
    view.dispatch({ changes: fix.edits.map(({ start, end, insert }) => ({ from: start, to: end, insert })), userEvent: 'input' });

function showDiagnostics(ed) {
    const doc = ed.view.state.doc;
    const range = (d) => (d.to > d.from && d.to <= doc.length && doc.lineAt(d.from).number === d.line ? d : doc.line(d.line));
    const shown = ed.held.diagnostics
        .filter((d) => d.line >= 1 && d.line <= doc.lines)
        .map((d) => ({
            from: range(d).from,
            to: range(d).to,
            severity: d.severity || 'error',
            message: d.message,
            source: refuserNames[d.refusedBy],
            actions: d.fix ? [{ name: d.fix.label, apply: (view) => applyFix(view, d.fix) }] : [],
        }));
    ed.view.dispatch(ed.cm.setDiagnostics(ed.view.state, shown));
}

// The text area's shape, for automation.
function shapeAsTextArea(ed) {
    const { element } = ed;
    Object.defineProperty(element, 'value', {
        get: () => textOf(ed),
        set(value) {
            change(ed, 0, textOf(ed).length, value, { userEvent: 'input.replace' });
        },
        configurable: true,
    });
    Object.defineProperty(element, 'selectionStart', {
        get: () => (ed.view ? ed.view.state.selection.main.from : ed.held.selection[0]),
        configurable: true,
    });
    Object.defineProperty(element, 'selectionEnd', {
        get: () => (ed.view ? ed.view.state.selection.main.to : ed.held.selection[1]),
        configurable: true,
    });
    element.setSelectionRange = (from, to) => select(ed, from, to);
    // Focusing the element (a script, a test's driver) focuses the text.
    element.tabIndex = -1;
    element.addEventListener('focus', () => ed.view && ed.view.focus());
    // A set of `value` followed by an input event is typing (CodeMirror's own
    // typing reaches the view's listener).
    element.addEventListener('input', (event) => {
        if (!ed.view || !ed.view.contentDOM.contains(event.target)) {
            typed(ed);
        }
    });
}

// Loads CodeMirror (once for both editors: the module is cached) and shows
// the text in it.
async function attach(ed) {
    const cm = await import('../vendor/codemirror.js');
    ed.cm = cm;
    ed.notes = notesField(cm);
    ed.view = makeView(cm, ed.element, ed.held.text, ed.labels, ed.notes, (update) => {
        // Typing, pasting, Tab, undo: every edit of the user's.
        const own = update.transactions.some((tr) => tr.docChanged && !tr.isUserEvent('set') && !tr.isUserEvent('input.type.knob'));
        if (own) {
            ed.group = null;
            typed(ed);
        }
    });
    ed.view.dispatch({ selection: cm.EditorSelection.range(...ed.held.selection) });
    showDiagnostics(ed);
    ed.view.dispatch({ effects: ed.notes.setNotes.of(ed.held.notes) });
    ed.element.dataset.editor = 'ready';
}

// Replacements ([{ start, end, value }], each in the text as it was) as one
// change; those of one drag (`drag`, any value that stays the same for it)
// are one step of the undo history.
function replaceAll(ed, changes, drag) {
    stopTyping(ed);
    // The history joins changes less than half a second apart: a drag's
    // later changes carry the time of its first, so that a hand that stops
    // for longer mid-drag still makes one step.
    const same = drag !== null && drag === ed.group;
    if (!same) {
        ed.groupMs = Date.now();
    }
    const { cm } = ed;
    const annotations = cm ? [same ? cm.Transaction.time.of(ed.groupMs) : cm.isolateHistory.of('before')] : [];
    ed.group = drag;
    if (ed.view) {
        ed.view.dispatch({
            changes: changes.map(({ start, end, value }) => ({ from: start, to: end, insert: value })),
            userEvent: 'input.type.knob',
            annotations,
        });
    } else {
        for (const { start, end, value } of [...changes].sort((a, b) => b.start - a.start)) {
            change(ed, start, end, value);
        }
    }
}

// Puts the caret at the start of a line and selects it.
function goTo(ed, lineNumber) {
    const lines = textOf(ed).split('\n');
    const n = Math.min(Math.max(lineNumber, 1), lines.length);
    const from = lines.slice(0, n - 1).reduce((at, line) => at + line.length + 1, 0);
    select(ed, from, from + lines[n - 1].length);
    if (ed.view) {
        ed.view.focus();
    }
}

function save(ed) {
    const blob = new Blob([textOf(ed)], { type: 'text/plain' });
    const link = document.createElement('a');
    link.href = URL.createObjectURL(blob);
    link.download = ed.fileName;
    link.click();
    setTimeout(() => URL.revokeObjectURL(link.href), 1000);
}

// element: the editor's container (#vertex or #fragment); labelledBy: the
// id of its file name's heading; describedBy: the id of the keys' hint.
export function createEditor(options) {
    const ed = recordOf(options);
    shapeAsTextArea(ed);
    return {
        fileName: ed.fileName,
        element: ed.element,
        attach: () => attach(ed),
        listen(h) {
            ed.handlers = { ...ed.handlers, ...h };
        },
        get text() {
            return textOf(ed);
        },
        // Typing not yet paused: its change is still to come.
        get typing() {
            return ed.timer !== null;
        },
        // The typing's pause ended now, where one is still to come: an
        // act that follows typing at once (Save) comes after its change.
        settle() {
            if (ed.timer !== null) {
                stopTyping(ed);
                ed.handlers.onChange();
            }
        },
        // Notes beside lines ([{ line, text }], [] for none), also on the
        // element as JSON in data-notes; an edit of the text drops them.
        annotate(list) {
            ed.held.notes = list;
            ed.element.dataset.notes = JSON.stringify(list);
            ed.view?.dispatch({ effects: ed.notes.setNotes.of(list) });
        },
        // Replaces the whole text, as one step of the undo history, without
        // an edit of its own (no rebuild): Revert, a link's pair.
        set text(value) {
            stopTyping(ed);
            if (value !== textOf(ed)) {
                change(ed, 0, textOf(ed).length, value, { userEvent: 'set', annotations: ed.cm && ed.cm.isolateHistory.of('full') });
            }
        },
        // Replaces part of the text in place (a knob's number), keeping the
        // view where it is.
        replace: (start, end, value, drag = null) => replaceAll(ed, [{ start, end, value }], drag),
        replaceAll: (changes, drag = null) => replaceAll(ed, changes, drag),
        // The build's diagnostics of this source (glsl/diagnostics.js): on
        // their tokens, or lines (1-based); an empty list clears them.
        mark(diagnostics) {
            ed.held.diagnostics = diagnostics;
            const shown = diagnostics.map(({ line, from, to, message, refusedBy, fix, severity }) => ({
                line,
                from,
                to,
                message,
                refusedBy,
                fix: fix?.label,
                severity: severity || 'error',
            }));
            ed.element.dataset.diagnostics = JSON.stringify(shown);
            if (ed.view) {
                showDiagnostics(ed);
            }
        },
        goTo: (lineNumber) => goTo(ed, lineNumber),
        save: () => save(ed),
        // The last step of the undo history taken back (a sheet's cell, from the sheet).
        undo: () => ed.view && ed.cm.undo(ed.view),
    };
}
