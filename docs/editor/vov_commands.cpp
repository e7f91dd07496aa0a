/*
** docs/editor/vov_commands.cpp
** The editor's menu commands and their enablers, offered to the owner
** first (inside an event context of the owner's top-level patcher); the
** find bar's search both ways; selecting a line or a range; the error
** annotations the owner sets and clears.
*/
#include "docs/editor/vov_record.h"

#include "core/classes/class_record.h"
#include "patcherview/view/view_hooks.h"
#include "windows/frame/bars/find_component.h"

#include "qor/atom.h"
#include "qor/attrprops.h"
#include "qor/post.h"
#include "qor/class.h"
#include "qor/clipboard.h"
#include "qor/dictionary.h"
#include "qor/eventcontext.h"
#include "qor/linklist.h"
#include "qor/menu.h"
#include "qor/message.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/patcher.h"
#include "qor/symbol.h"

#include <algorithm>
#include <iterator>

namespace {

using qor::vov_texteditor;

symbol *sym(const char *s) { return gensym(s); }
void *answer(qlong v) { return reinterpret_cast<void *>(v); }

// Null while there is no text editor, which callers take as nothing to do.
VovCodeEditorComponent *code_editor(t_vov *x) {
    VovTextEditor *e = vov_texteditor(x);
    return e ? &e->getCodeEditor() : nullptr;
}

bool has_selection(t_vov *x) {
    VovCodeEditorComponent *e = code_editor(x);
    return e && e->isHighlightActive();
}

void select_range(t_vov *x, int start, int end, bool focus) {
    VovTextEditor *e = vov_texteditor(x);
    if (!e)
        return;
    juce::CodeDocument &doc = e->getDocument();
    // The first move drops the old selection and sets the anchor, the second extends from it. The
    // caret therefore ends at `end`, which is where find_next starts its next search.
    e->getCodeEditor().moveCaretTo(juce::CodeDocument::Position(doc, start), false);
    e->getCodeEditor().moveCaretTo(juce::CodeDocument::Position(doc, end), true);
    // The status line follows the caret through the editor's change
    // messages, which keys send; a move made here sends one too.
    e->getCodeEditor().sendChangeMessage();
    // Searches ask for the focus so that typing goes to the match; "scroll" passes false and
    // leaves it where it is.
    if (focus && e->getCodeEditor().isShowing())
        e->getCodeEditor().grabKeyboardFocus();
}

// ---- find ----

juce::String find_text(t_vov *x) { return x->v_frame ? x->v_frame->getFindBar().getFindText() : juce::String(); }

// Searches from the caret and wraps to the start once. In "abcab" with the needle "ab" and the
// caret at 2, the match at 3 is selected and the caret moves to 5; the next call finds nothing
// from there and wraps to 0. Without a frame the needle is empty and nothing happens.
void find_next(t_vov *x) {
    VovTextEditor *e = vov_texteditor(x);
    const juce::String needle = find_text(x);
    if (!e || needle.isEmpty())
        return;
    const juce::String &text = e->getText();
    int at = text.indexOfIgnoreCase(e->getCodeEditor().getCaretPos().getPosition(), needle);
    if (at < 0)
        at = text.indexOfIgnoreCase(0, needle);
    if (at >= 0)
        select_range(x, at, at + needle.length(), true);
}

// The text before the caret without its last character is searched, so
// the match that ends at the caret is skipped; with the caret at the
// start there is nothing before it and the search wraps at once.
void find_previous(t_vov *x) {
    VovTextEditor *e = vov_texteditor(x);
    const juce::String needle = find_text(x);
    if (!e || needle.isEmpty())
        return;
    const juce::String &text = e->getText();
    const int caret = e->getCodeEditor().getCaretPos().getPosition();
    // In "abcab" with "ab" just selected at 3 to 5, "abca" is searched and gives 0. The caret then
    // stands at 2, so the next call searches "a", finds nothing and wraps to the match at 3.
    int at = caret > 0 ? text.substring(0, caret - 1).lastIndexOfIgnoreCase(needle) : -1;
    if (at < 0)
        at = text.lastIndexOfIgnoreCase(needle);
    if (at >= 0)
        select_range(x, at, at + needle.length(), true);
}

void relayout(t_vov *x) {
    if (x->v_frame)
        x->v_frame->resized();
}

void show_find(t_vov *x) {
    if (!x->v_frame)
        return;
    FindComponent &bar = x->v_frame->getFindBar();
    bar.setVisible(true);
    // The layout runs after the visibility change, here and in finddoneclicked, so that it works
    // with the bar's new state.
    relayout(x);
    bar.activateFind(true);
}

void finddoneclicked(t_vov *x) {
    if (!x->v_frame)
        return;
    FindComponent &bar = x->v_frame->getFindBar();
    bar.setVisible(false);
    bar.activateFind(false);
    relayout(x);
}

// Gives find bar messages that need no action a method of their own, so they are not left to
// "anything", which can report an error.
void nothing(t_vov *) {}

// ---- the commands and their enablers ----

using Action = void (*)(t_vov *);
using Enabler = qlong (*)(t_vov *);

qlong always(t_vov *) { return 1; }
qlong selection(t_vov *x) { return has_selection(x); }
// Either of the two bits is enough: 6 & 5 is 4, so paste is enabled, while 2 & 5 is 0.
qlong clipboard_text(t_vov *) { return (jclipboard_datatypes() & (1 | 4)) != 0; }
qlong can_undo(t_vov *x) { return vov_texteditor(x) && vov_texteditor(x)->getDocument().getUndoManager().canUndo(); }
qlong can_redo(t_vov *x) { return vov_texteditor(x) && vov_texteditor(x)->getDocument().getUndoManager().canRedo(); }
// The window decides whether there is a file to act on; an editor without a window answers 0.
qlong has_file(t_vov *x) {
    return x->v_wind && qlong(object_method(x->v_wind, sym("externaleditor_enabled"))) != 0;
}

void copy(t_vov *x) {
    if (auto *e = code_editor(x))
        e->copySelection();
}
void cut(t_vov *x) {
    if (auto *e = code_editor(x))
        e->cutSelection();
}
void paste(t_vov *x) {
    if (auto *e = code_editor(x))
        e->handlePaste();
}
void clr(t_vov *x) {
    // Inserting empty text replaces the selection. Unlike cut, this leaves the clipboard alone. A
    // true has_selection() also proves that code_editor() is not null.
    if (has_selection(x))
        code_editor(x)->insertTextAtCaret({});
}
void selectall(t_vov *x) {
    if (auto *e = code_editor(x))
        e->selectAll();
}
void undo(t_vov *x) {
    if (auto *e = code_editor(x))
        e->undo();
}
void redo(t_vov *x) {
    if (auto *e = code_editor(x))
        e->redo();
}
void to_window(t_vov *x, const char *message) {
    if (x->v_wind)
        object_method(x->v_wind, sym(message));
}
void showinfinder(t_vov *x) { to_window(x, "showinfinder"); }
void windsave(t_vov *x) { to_window(x, "save"); }
void windsaveas(t_vov *x) { to_window(x, "saveas"); }
// Declared early because the command table below needs its address.
void openexternaleditor(t_vov *x);

struct Command {
    const char *name;
    Action action;
    Enabler enabled;
};

// This table drives lookup, enabling and registration alike: a new row is also registered by
// vov_addcommands. Names must be unique, since command_named returns the first match.
const Command s_commands[] = {
    {"cut", cut, selection},
    {"copy", copy, selection},
    {"paste", paste, clipboard_text},
    {"clr", clr, selection},
    {"selectall", selectall, always},
    {"showinfinder", showinfinder, has_file},
    {"openexternaleditor", openexternaleditor, has_file},
    {"windsave", windsave, always},
    {"windsaveas", windsaveas, always},
    {"undo", undo, can_undo},
    {"redo", redo, can_redo},
    {"find", show_find, always},
    {"findnext", find_next, always},
    {"findprev", find_previous, always},
};

const Command *command_named(symbol *name) {
    for (const Command &c : s_commands)
        if (name == sym(c.name))
            return &c;
    return nullptr;
}

// The answer 1 means that the name is known, not that anything changed: "copy" without a selection
// still answers 1.
qlong run_command(t_vov *x, symbol *name, void *, void *, void *) {
    if (const Command *c = command_named(name)) {
        c->action(x);
        return 1;
    }
    return 0;
}

// An unknown name counts as disabled.
qlong enabler_of(t_vov *x, symbol *name) {
    const Command *c = command_named(name);
    return c ? c->enabled(x) : 0;
}

// Null without an owner or when the owner has no patcher; dispatch then opens no event context.
object *top_patcher_of(object *owner) {
    void *patcher = nullptr;
    if (!owner || object_obex_lookup(owner, sym("#P"), &patcher) != QERR_NONE || !patcher)
        return nullptr;
    return jpatcher_get_toppatcher(static_cast<object *>(patcher));
}

// The owner's method of the command's name runs first; its nonzero
// answer means it handled the command.
void *dispatch(t_vov *x, symbol *s, qlong argc, atom *argv, atom *rv) {
    object *owner = x->v_owner;
    object *top = top_patcher_of(owner);
    if (top)
        eventcontext_begin(EVENTCONTEXT_UNKNOWN, EVENTCONTEXT_VARIANT_NONE, nullptr, top);
    bool handled = false;
    if (owner && my_object_getmethod(owner, s)) {
        atom result;
        atom_setlong(&result, 0);
        // Both a successful call and a nonzero result are needed. The result starts at 0, so an
        // owner method that sets no answer lets the built-in command run after it.
        handled = object_method_typed(owner, s, argc, argv, &result) == QERR_NONE && atom_getlong(&result) != 0;
    }
    qlong ran = 0;
    if (!handled)
        ran = run_command(x, s, nullptr, nullptr, nullptr);
    // Tests the same `top` as the begin call, so the pair stays balanced, and closes the context
    // after the built-in command has run inside it.
    if (top)
        eventcontext_end();
    if (rv)
        atom_setlong(rv, handled || ran);
    return nullptr;
}

void openexternaleditor(t_vov *x) { qor::vov_openexternal(x); }

// The menu asks with its command record, code with a name.
void *updatecommand(t_vov *x, const void *given, qlong *handled_out) {
    // The hook may be unset or may find no name in what was given; then `given` itself is taken to
    // be the symbol.
    auto record_name = qor::view_hooks().command_record_name;
    symbol *name = record_name ? record_name(given) : nullptr;
    if (!name)
        name = static_cast<symbol *>(const_cast<void *>(given));
    if (handled_out)
        *handled_out = 1;
    if (x->v_owner && my_object_getmethod(x->v_owner, sym("updatecommand"))) {
        qlong word = 0;
        const auto answer_of_owner = qlong(object_method(x->v_owner, sym("updatecommand"), name, &word));
        // A nonzero `word` says that the owner has decided, so its answer stands even when it is 0
        // and the command is disabled. With `word` left at 0 the answer is ignored and the table's
        // enabler decides.
        if (word)
            return answer(answer_of_owner);
    }
    return answer(enabler_of(x, name));
}

// The menus offer every window's commands; those the text editor has no
// use for do nothing here. Any other unknown message is a mistake, and
// said to be one.
void *anything(t_vov *x, symbol *s, qlong, atom *) {
    if (s && !jcommand_lookup(s))
        object_error(&x->v_ob, "doesn't understand \"%s\"", s->name);
    return nullptr;
}

// ---- lines, ranges, errors ----

void selectline(t_vov *x, qlong line) {
    VovTextEditor *e = vov_texteditor(x);
    if (!e)
        return;
    const int row = int(std::max<qlong>(line, 1) - 1);
    juce::CodeDocument &doc = e->getDocument();
    e->getCodeEditor().moveCaretTo(juce::CodeDocument::Position(doc, row, 0), false);
    // The document clamps the column to the row's end, so a 12 character row is selected from 0 to
    // 12. For a row past the last one both positions land at the end of the text and the selection
    // is empty.
    e->getCodeEditor().moveCaretTo(juce::CodeDocument::Position(doc, row, 1000), true);
    e->getCodeEditor().scrollToKeepCaretOnScreen();
    e->getCodeEditor().sendChangeMessage();
}

// The second number is an end, not a length: a to max(a, b).
void scroll(t_vov *x, qlong a, qlong b) { select_range(x, int(a), int(std::max(a, b)), false); }

qlong free_dictionary(void *item, void *) {
    object_free(item);
    return 0;
}

// Removes what is shown, then what is stored. The clones in v_errors belong to this editor, so
// each is freed before its list is dropped.
void *clearerrors(t_vov *x, symbol *, qlong, atom *, atom *) {
    if (VovTextEditor *e = vov_texteditor(x))
        e->getAnnotationComponent().clearAnnotations();
    linklist_funall(x->v_errors, free_dictionary, nullptr);
    linklist_chuck(x->v_errors);
    // seterror appends without checking the list, so a fresh one must take its place at once.
    x->v_errors = linklist_new();
    return nullptr;
}

// Only a dictionary is an error record; any other object is refused.
void *seterror(t_vov *x, symbol *, qlong argc, atom *argv, atom *) {
    if (argc < 1 || !argv || !atomisdictionary(argv)) {
        object_error(&x->v_ob, "seterror: an error record (a dictionary) is expected");
        return nullptr;
    }
    // The clone lets the stored record outlive the caller's dictionary, which stays the caller's
    // to free; clearerrors frees the clone.
    dictionary *copy = dictionary_clone(static_cast<dictionary *>(atom_getobj(argv)));
    if (!copy)
        return nullptr;
    // The record is kept even when there is no text editor to show it in.
    if (VovTextEditor *e = vov_texteditor(x))
        annotation_component_add_annotation_to_editor(&e->getAnnotationComponent(), copy);
    linklist_append(x->v_errors, copy);
    return nullptr;
}

} // namespace

namespace qor {

void vov_addcommands(qorclass *c) {
    // All commands share these three functions, which tell them apart by the symbol they are
    // passed.
    for (const Command &cmd : s_commands)
        class_addcommand(c, qor::as_method(run_command), qor::as_method(enabler_of), qor::as_method(dispatch),
                         sym(cmd.name));
    // Registers a method with no typed argument list, as updatecommand needs because it takes raw
    // pointers.
    auto cant = [c](auto *fn, const char *name) { class_addmethod(c, qor::as_method(fn), name, ATOM_CANT, 0); };
    cant(updatecommand, "updatecommand");
    cant(selectline, "selectline");
    class_addmethod(c, qor::as_method(scroll), "scroll", ATOM_LONG, ATOM_LONG, 0);
    // The bar's next button and its Return key run the same search.
    for (const char *name : {"findnextclicked", "findreturnkeypressed"})
        class_addmethod(c, qor::as_method(find_next), name, 0);
    class_addmethod(c, qor::as_method(find_previous), "findprevclicked", 0);
    class_addmethod(c, qor::as_method(finddoneclicked), "finddoneclicked", 0);
    // Editing the find text starts no search; the next find reads the bar's text afresh.
    for (const char *name : {"findselectallclicked", "findtextchanged"})
        class_addmethod(c, qor::as_method(nothing), name, 0);
    for (const char *name : {"findresults1clicked", "findresults2clicked"})
        cant(nothing, name);
    class_addmethod(c, qor::as_method(anything), "anything", ATOM_GIMME, 0);
    class_addmethod(c, qor::as_method(clearerrors), "clearerrors", ATOM_GIMMEBACK, 0);
    class_addmethod(c, qor::as_method(seterror), "seterror", ATOM_GIMMEBACK, 0);
}

} // namespace qor
