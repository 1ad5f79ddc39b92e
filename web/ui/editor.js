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
// alone can move on (CodeMirror's own rule). "Save" downloads a source under
// its own file name, ready to drop into data/.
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

const pauseMs = 400;

function looks({ HighlightStyle, EditorView, tags }) {
    const colours = HighlightStyle.define([
        { tag: tags.keyword, color: '#c792ea' },
        { tag: tags.typeName, color: '#82aaff' },
        { tag: tags.standard(tags.variableName), color: '#ffcb6b' },
        { tag: tags.number, color: '#f78c6c' },
        { tag: tags.comment, color: '#7f8c98', fontStyle: 'italic' },
        { tag: tags.meta, color: '#89ddff' },
        { tag: tags.operator, color: '#d8dee6' },
    ]);

    const theme = EditorView.theme(
        {
            '&': { height: '100%', backgroundColor: 'var(--panel)', color: 'var(--text)' },
            '.cm-scroller': { font: 'var(--code)' },
            '.cm-content': { caretColor: 'var(--text)' },
            '.cm-gutters': { backgroundColor: 'var(--panel)', color: 'var(--dim)', borderRight: '1px solid #2a333d' },
            '.cm-activeLine, .cm-activeLineGutter': { backgroundColor: '#222a33' },
            '&.cm-focused': { outline: 'none' }, // the editor's box shows the focus (style.css)
            '.cm-selectionBackground, &.cm-focused .cm-selectionBackground, ::selection': { backgroundColor: '#3a4a5c' },
            '.cm-tooltip': { backgroundColor: 'var(--panel)', color: 'var(--text)', border: '1px solid #4a5866' },
        },
        { dark: true },
    );
    return { colours, theme };
}

// The editor's CodeMirror view over `doc`; listener(update) hears every change.
// Notes at the ends of lines ([{ line, text }]), set whole with the
// effect: the inspector's values beside the lines that set them.
function notesField(cm) {
    class Note extends cm.WidgetType {
        constructor(text) {
            super();
            this.text = text;
        }
        eq(other) {
            return other.text === this.text;
        }
        toDOM() {
            const span = document.createElement('span');
            span.className = 'cm-inspected';
            span.textContent = this.text;
            return span;
        }
    }
    const setNotes = cm.StateEffect.define();
    const field = cm.StateField.define({
        create: () => cm.Decoration.none,
        update(notes, tr) {
            for (const effect of tr.effects) {
                if (effect.is(setNotes)) {
                    const doc = tr.state.doc;
                    const marks = effect.value
                        .filter((n) => n.line >= 1 && n.line <= doc.lines)
                        .sort((a, b) => a.line - b.line)
                        .map((n) => cm.Decoration.widget({ widget: new Note(n.text), side: 1 }).range(doc.line(n.line).to));
                    return cm.Decoration.set(marks);
                }
            }
            return tr.docChanged ? cm.Decoration.none : notes;
        },
        provide: (f) => cm.EditorView.decorations.from(f),
    });
    return { field, setNotes };
}

function makeView(cm, element, doc, { labelledBy, describedBy }, notes, listener) {
    const { colours, theme } = looks(cm);
    return new cm.EditorView({
        parent: element,
        state: cm.EditorState.create({
            doc,
            extensions: [
                cm.lineNumbers(),
                cm.highlightActiveLineGutter(),
                cm.highlightSpecialChars(),
                cm.history(),
                cm.drawSelection(),
                cm.EditorState.tabSize.of(4),
                cm.indentUnit.of('    '),
                cm.StreamLanguage.define(cm.shader),
                cm.syntaxHighlighting(colours),
                cm.bracketMatching(),
                cm.highlightActiveLine(),
                cm.highlightSelectionMatches(),
                cm.search({ top: true }),
                cm.lintGutter(),
                notes.field,
                cm.keymap.of([cm.indentWithTab, ...cm.defaultKeymap, ...cm.historyKeymap, ...cm.searchKeymap, ...cm.lintKeymap]),
                theme,
                cm.EditorView.contentAttributes.of({
                    'aria-labelledby': labelledBy,
                    'aria-describedby': describedBy,
                    spellcheck: 'false',
                    tabindex: '0',
                }),
                cm.EditorView.updateListener.of(listener),
            ],
        }),
    });
}

// element: the editor's container (#vertex or #fragment); labelledBy: the
// id of its file name's heading; describedBy: the id of the keys' hint.
export function createEditor({ element, fileName, labelledBy, describedBy }) {
    let handlers = { onChange() {}, onInput() {} };
    let timer = null;
    let group = null; // the knob drag the last change belonged to
    let groupMs = 0; // when that drag's first change was made
    let cm = null; // CodeMirror, once loaded
    let view = null;
    let notes = null; // the notes' field and effect, once loaded
    const held = { text: '', selection: [0, 0], diagnostics: [], notes: [] }; // until then
    const typed = () => {
        handlers.onInput();
        clearTimeout(timer);
        timer = setTimeout(() => {
            timer = null;
            handlers.onChange();
        }, pauseMs);
    };
    const text = () => (view ? view.state.doc.toString() : held.text);
    // A change of the text: in CodeMirror, or to the string it will start from.
    const change = (from, to, insert, details) => {
        if (view) {
            view.dispatch({ changes: { from, to, insert }, ...details });
        } else {
            held.text = held.text.slice(0, from) + insert + held.text.slice(to);
        }
    };
    const select = (from, to) => {
        if (view) {
            view.dispatch({ selection: cm.EditorSelection.range(from, to), scrollIntoView: true });
        } else {
            held.selection = [from, to];
        }
    };
    const showDiagnostics = () => {
        const doc = view.state.doc;
        // On its token or node where it names one within the text, else on its line.
        const range = (d) => (d.to > d.from && d.to <= doc.length && doc.lineAt(d.from).number === d.line ? d : doc.line(d.line));
        const shown = held.diagnostics
            .filter((d) => d.line >= 1 && d.line <= doc.lines)
            .map((d) => ({ from: range(d).from, to: range(d).to, severity: 'error', message: d.message }));
        view.dispatch(cm.setDiagnostics(view.state, shown));
    };

    // The text area's shape, for automation.
    Object.defineProperty(element, 'value', {
        get: text,
        set(value) {
            change(0, text().length, value, { userEvent: 'input.replace' });
        },
        configurable: true,
    });
    Object.defineProperty(element, 'selectionStart', {
        get: () => (view ? view.state.selection.main.from : held.selection[0]),
        configurable: true,
    });
    Object.defineProperty(element, 'selectionEnd', {
        get: () => (view ? view.state.selection.main.to : held.selection[1]),
        configurable: true,
    });
    element.setSelectionRange = (from, to) => select(from, to);
    // Focusing the element (a script, a test's driver) focuses the text.
    element.tabIndex = -1;
    element.addEventListener('focus', () => view && view.focus());
    // A set of `value` followed by an input event is typing (CodeMirror's own
    // typing reaches the listener below).
    element.addEventListener('input', (event) => {
        if (!view || !view.contentDOM.contains(event.target)) {
            typed();
        }
    });

    // Loads CodeMirror (once for both editors: the module is cached) and
    // shows the text in it.
    const attach = async () => {
        cm = await import('../vendor/codemirror.js');
        notes = notesField(cm);
        view = makeView(cm, element, held.text, { labelledBy, describedBy }, notes, (update) => {
            // Typing, pasting, Tab, undo: every edit of the user's.
            const own = update.transactions.some((tr) => tr.docChanged && !tr.isUserEvent('set') && !tr.isUserEvent('input.type.knob'));
            if (own) {
                group = null;
                typed();
            }
        });
        view.dispatch({ selection: cm.EditorSelection.range(...held.selection) });
        showDiagnostics();
        view.dispatch({ effects: notes.setNotes.of(held.notes) });
        element.dataset.editor = 'ready';
    };

    return {
        fileName,
        element,
        attach,
        listen(h) {
            handlers = { ...handlers, ...h };
        },
        get text() {
            return text();
        },
        // Typing not yet paused: its change is still to come.
        get typing() {
            return timer !== null;
        },
        // Notes beside lines ([{ line, text }], [] for none), also on the
        // element as JSON in data-notes; an edit of the text drops them.
        annotate(list) {
            held.notes = list;
            element.dataset.notes = JSON.stringify(list);
            if (view) {
                view.dispatch({ effects: notes.setNotes.of(list) });
            }
        },
        // Replaces the whole text, as one step of the undo history, without
        // an edit of its own (no rebuild): Revert, a link's pair.
        set text(value) {
            clearTimeout(timer);
            timer = null;
            if (value !== text()) {
                change(0, text().length, value, { userEvent: 'set', annotations: cm && cm.isolateHistory.of('full') });
            }
        },
        // Replaces part of the text in place (a knob's number), keeping the
        // view where it is; the changes of one drag (`drag`, any value that
        // stays the same for it) are one step of the undo history.
        replace(start, end, value, drag = null) {
            this.replaceAll([{ start, end, value }], drag);
        },
        // Several such replacements at once ([{ start, end, value }], each
        // in the text as it was), one change.
        replaceAll(changes, drag = null) {
            clearTimeout(timer);
            timer = null;
            // The history joins changes less than half a second apart: a
            // drag's later changes carry the time of its first, so that a
            // hand that stops for longer mid-drag still makes one step.
            const same = drag !== null && drag === group;
            if (!same) {
                groupMs = Date.now();
            }
            const annotations = cm ? [same ? cm.Transaction.time.of(groupMs) : cm.isolateHistory.of('before')] : [];
            group = drag;
            if (view) {
                view.dispatch({
                    changes: changes.map(({ start, end, value }) => ({ from: start, to: end, insert: value })),
                    userEvent: 'input.type.knob',
                    annotations,
                });
            } else {
                for (const { start, end, value } of [...changes].sort((a, b) => b.start - a.start)) {
                    change(start, end, value);
                }
            }
        },
        // The build's diagnostics of this source (glsl/diagnostics.js): on
        // their tokens, or lines (1-based); an empty list clears them.
        mark(diagnostics) {
            held.diagnostics = diagnostics;
            element.dataset.diagnostics = JSON.stringify(
                diagnostics.map(({ line, from, to, message, refusedBy }) => ({ line, from, to, message, refusedBy })),
            );
            if (view) {
                showDiagnostics();
            }
        },
        // Puts the caret at the start of a line and selects it.
        goTo(lineNumber) {
            const lines = text().split('\n');
            const n = Math.min(Math.max(lineNumber, 1), lines.length);
            const from = lines.slice(0, n - 1).reduce((at, line) => at + line.length + 1, 0);
            select(from, from + lines[n - 1].length);
            if (view) {
                view.focus();
            }
        },
        save() {
            const blob = new Blob([text()], { type: 'text/plain' });
            const link = document.createElement('a');
            link.href = URL.createObjectURL(blob);
            link.download = fileName;
            link.click();
            setTimeout(() => URL.revokeObjectURL(link.href), 1000);
        },
    };
}
