// The editors' CodeMirror set-up (editor.js uses it once CodeMirror has
// loaded): the colours and theme, the notes beside lines, and a view with
// every extension the editors have.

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

// Notes at the ends of lines ([{ line, text }]), set whole with the
// effect: the inspector's values beside the lines that set them.
export function notesField(cm) {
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

// The editor's CodeMirror view over `doc`; listener(update) hears every change.
export function makeView(cm, element, doc, { labelledBy, describedBy }, notes, listener) {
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
