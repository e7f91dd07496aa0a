/*
** docs/codebox/codebox_views.cpp
** The code box in its views: a component made for each new view and
** forgotten when the view goes (its text taken first when it was edited
** since the box last took one), the code taken from the view edited
** last and loaded into every view, error records and highlighted ranges
** in every view, the edit commands and their enabling, and the pointer
** questions of the canvas.
*/
#include "docs/codebox/codebox.h"

#include "docs/codebox/code_box_component.h"
#include "docs/editor/vov_code_annotation_component.h"

#include "core/classes/class_record.h"
#include "qor/atom.h"
#include "qor/attrprops.h"
#include "qor/attr.h"
#include "qor/class.h"
#include "qor/clipboard.h"
#include "qor/dictionary.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/patcherview.h"
#include "qor/post.h"
#include "qor/registry.h"
#include "qor/stringobj.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <algorithm>
#include <cstring>

namespace {

// Keeps one code text in step with several editors: each view has a component with its own
// document, and x->views, in order of arrival, is the list that lookups and broadcasts walk. Text
// reaches the box through take_from, which compares a component's change stamp with x->taken, and
// goes back out through loadText when a view opens or setcode arrives. The _forview commands act
// on the editor of the view they name, the plain edit commands on the first view's editor. Error
// records stay in x->errors so that a view opened later can show them too. codebox_addviewmethods
// ties these functions to their message names.
symbol *sym(const char *text) { return gensym(text); }

using qor::as_method;
using qor::codebox_getcbc;

VovCodeEditorComponent *primary_editor(t_codebox *x) {
    CodeBoxComponent *c = codebox_getcbc(x);
    return c ? &c->getCodeEditor() : nullptr;
}

VovCodeEditorComponent *editor_for(t_codebox *x, object *view) {
    CodeBoxComponent *c = qor::codebox_component_for(x, view);
    return c ? &c->getCodeEditor() : nullptr;
}

// Runs f on the components in list order. f must not open or close a view: that changes the vector
// under the loop and invalidates its iterator.
template <class F> void each_component(t_codebox *x, F f) {
    for (const CodeBoxView &v : *x->views)
        f(*v.component);
}

void set_code(t_codebox *x, const juce::String &text) {
    const size_t n = text.getNumBytesAsUTF8();
    // The extra byte holds the terminating zero, which getNumBytesAsUTF8 does not count: a text of
    // one two-byte letter takes 3 bytes. Empty text gives a one-byte string, not null.
    auto *copy = static_cast<char *>(sysmem_newptr(qlong(n + 1)));
    if (!copy)
        return;
    std::memcpy(copy, text.toRawUTF8(), n + 1);
    // The old text is freed only once the new block exists, so a failed allocation leaves the
    // previous code in place.
    if (x->code)
        sysmem_freeptr(x->code);
    x->code = copy;
}

// A view's text becomes the box's when it was typed after the box last
// took a text.
void take_from(t_codebox *x, CodeBoxComponent &c) {
    // With taken at 5, a view stamped 3 or 5 has nothing newer and is skipped; one stamped 7 is
    // copied and taken becomes 7.
    if (c.getChangeStamp() <= x->taken)
        return;
    set_code(x, c.getTextEditor().getDocument().getAllContent());
    x->taken = c.getChangeStamp();
}

// Replays the stored records into one component, which a new view needs because seterror reaches
// only the views open at the time. The editors get the box's own dictionaries, not copies.
void add_errors(t_codebox *x, CodeBoxComponent &c) {
    for (qlong i = 0, n = linklist_getsize(x->errors); i < n; ++i)
        annotation_component_add_annotation_to_editor(&c.getTextEditor().getAnnotationComponent(),
                                                      static_cast<dictionary *>(linklist_getindex(x->errors, i)));
}

void newpatcherview(t_codebox *x, object *view) {
    object_attach_byptr(x, view);
    auto *c = new CodeBoxComponent(x);
    c->setVisible(true);
    c->setMargin(x->margin);
    c->resized();
    c->setInsidebar(x->insidebar != 0);
    // Editing is off in a sidebar whatever the view's state, and elsewhere while the patcher view
    // is locked.
    c->getCodeEditor().setReadOnly(x->insidebar || patcherview_get_locked(view));
    // Listed before the font update below, which finds its component through this list: for the
    // first view there would otherwise be no primary editor to set.
    x->views->push_back({view, c});
    object_method(view, sym("setcontainedcomponent"), x, c);
    qor::codebox_update_font(x);
    if (x->code)
        c->loadText(juce::String::fromUTF8(x->code));
    add_errors(x, *c);
}

// The closing view's component still lives (its box component deletes it
// after this): what was typed there is taken before it is forgotten.
void freepatcherview(t_codebox *x, object *view) {
    auto found = std::find_if(x->views->begin(), x->views->end(),
                              [view](const CodeBoxView &v) { return v.view == view; });
    // A view that was never listed, or has already been forgotten, changes nothing and is not
    // detached.
    if (found == x->views->end())
        return;
    take_from(x, *found->component);
    x->views->erase(found);
    object_detach_byptr(x, view);
    // A remaining view may hold later typing than the one just closed. With taken at 2, a closing
    // view stamped 4 and another stamped 6, the text of 4 is taken first and that of 6 then
    // replaces it; had the other been stamped 3, the closing view's text would stay.
    qor::codebox_updatecode(x);
}

void nothing(t_codebox *, object *) {}

qlong mousewheeldirect(t_codebox *x, object *view, const juce::MouseEvent *e, const juce::MouseWheelDetails *wheel) {
    if (x->wheelguard || !e || !wheel)
        return 0;
    // Stops recursion: should the editor hand the wheel event back to the box while handling it,
    // the nested call returns at once. Each way out after this line must clear the flag, or the
    // box ignores the wheel from then on.
    x->wheelguard = true;
    juce::Component *contained = nullptr;
    object_method(view, sym("getcontainedcomponent"), x, &contained);
    if (auto *c = dynamic_cast<CodeBoxComponent *>(contained)) {
        VovCodeEditorComponent &editor = c->getCodeEditor();
        // The event's position is converted to the editor's own coordinates before it is passed
        // on.
        editor.mouseWheelMove(e->getEventRelativeTo(&editor), *wheel);
    }
    x->wheelguard = false;
    return 0;
}

void cancopy_forview(t_codebox *x, object *view, qlong *answer) {
    if (!answer)
        return;
    *answer = 0;
    if (VovCodeEditorComponent *e = editor_for(x, view))
        *answer = e->hasSelection() ? 1 : 0;
}

void copy_forview(t_codebox *x, object *view) {
    if (VovCodeEditorComponent *e = editor_for(x, view))
        e->copySelection();
}

void selectall_forview(t_codebox *x, object *view) {
    if (VovCodeEditorComponent *e = editor_for(x, view))
        e->selectAll();
}

// The editor comes as a plain pointer: only an editor of this box's own
// components is used, any other pointer means the primary one.
void *paste(t_codebox *x, symbol *, qlong argc, atom *argv, atom *) {
    // The pointer is only compared with the addresses of known editors and never followed, so a
    // stale one or another kind of object does no harm here. Missing arguments count as no
    // pointer.
    void *given = argc > 0 && argv && atom_gettype(argv) == ATOM_OBJ ? atom_getobj(argv) : nullptr;
    VovCodeEditorComponent *target = nullptr;
    if (given)
        for (const CodeBoxView &v : *x->views)
            if (given == static_cast<void *>(&v.component->getCodeEditor()))
                target = &v.component->getCodeEditor();
    if (!target)
        target = primary_editor(x);
    if (target)
        target->handlePaste();
    return nullptr;
}

qlong wantsunlockedinteraction(t_codebox *x, object *view, qpt pt, qlong) {
    qrect r{};
    jbox_get_rect_for_view(&x->b.b_ob, view, &r);
    // The point is measured from the box's corner, and a frame is left out for handling the box
    // itself. In a box 200 wide and 100 high with margin 10, y must be from 16 up to but not
    // including 84, and x strictly between 10 and 190. A box 32 or less in height never answers
    // yes.
    return pt.y >= 16 && pt.y < r.height - 16 && pt.x > x->margin && pt.x < r.width - x->margin;
}

qlong continuousfocus(t_codebox *) { return 1; }

void notifyzoom(t_codebox *x, object *view) {
    juce::Component *contained = nullptr;
    object_method(view, sym("getcontainedcomponent"), x, &contained);
    if (auto *c = dynamic_cast<CodeBoxComponent *>(contained))
        c->zoomTo(float(patcherview_get_zoomfactor(view)));
}

void compile(t_codebox *x) {
    if (x->compiletarget)
        object_method(x->compiletarget, sym("compile"));
}

void setcode(t_codebox *x, object *string) {
    if (!string)
        return;
    const char *text = string_getptr(reinterpret_cast<stringobj *>(string));
    set_code(x, juce::String::fromUTF8(text ? text : ""));
    // Marks all typing so far as older than the given text. With changes at 9, a view stamped 9 is
    // no longer newer than taken, so a later codebox_updatecode cannot bring its old text back.
    x->taken = x->changes;
    each_component(x, [x](CodeBoxComponent &c) { c.loadText(juce::String::fromUTF8(x->code ? x->code : "")); });
}

using EditorAction = void (*)(VovCodeEditorComponent &);

// Does nothing while no view is open. EditorAction is a plain function pointer, so the lambdas
// passed here cannot capture anything.
void on_primary(t_codebox *x, EditorAction action) {
    if (VovCodeEditorComponent *e = primary_editor(x))
        action(*e);
}

void box_cut(t_codebox *x, object *) { on_primary(x, [](VovCodeEditorComponent &e) { e.cutSelection(); }); }
void box_copy(t_codebox *x, object *) { on_primary(x, [](VovCodeEditorComponent &e) { e.copySelection(); }); }
void box_paste(t_codebox *x, object *) { on_primary(x, [](VovCodeEditorComponent &e) { e.pastePlainText(); }); }
void selectall(t_codebox *x, object *) { on_primary(x, [](VovCodeEditorComponent &e) { e.selectAll(); }); }
// False deletes by character, not by word: a selection goes as a whole, while without one the
// character after the caret goes. menuitem_enable offers the command only when there is a
// selection.
void box_clear(t_codebox *x, object *) { on_primary(x, [](VovCodeEditorComponent &e) { e.deleteForwards(false); }); }
void box_undo(t_codebox *x, object *) { on_primary(x, [](VovCodeEditorComponent &e) { e.undo(); }); }
void box_redo(t_codebox *x, object *) { on_primary(x, [](VovCodeEditorComponent &e) { e.redo(); }); }

qlong menuitem_enable(t_codebox *x, symbol *command) {
    VovCodeEditorComponent *e = primary_editor(x);
    if (!e || !command)
        return 0;
    // Each view's document has its own undo history, so typing in a second view does not enable
    // undo here.
    juce::UndoManager &undo = e->getDocument().getUndoManager();
    // Symbols are unique for their text, so comparing pointers compares names.
    if (command == sym("bundo"))
        return undo.canUndo();
    if (command == sym("bredo"))
        return undo.canRedo();
    // Only the lowest bit of the mask counts: 3 enables paste, 2 does not.
    if (command == sym("bpaste"))
        return (jclipboard_datatypes() & 1) != 0;
    if (command == sym("bcopy") || command == sym("bcut") || command == sym("bclear"))
        return e->hasSelection();
    if (command == sym("selectall"))
        return e->getDocument().getNumCharacters() > 0;
    return 0;
}

qlong free_item(void *item, void *) {
    object_free(item);
    return 0;
}

void *clearerrors(t_codebox *x, symbol *, qlong, atom *, atom *) {
    // The annotations go first because they were made from the very dictionaries freed on the next
    // line.
    each_component(x, [](CodeBoxComponent &c) { c.getTextEditor().getAnnotationComponent().clearAnnotations(); });
    linklist_funall(x->errors, free_item, nullptr);
    // Chucking frees the list without its items, which are already gone. A new list follows at
    // once, as seterror and add_errors expect one.
    linklist_chuck(x->errors);
    x->errors = linklist_new();
    return nullptr;
}

// Only a dictionary is an error record; any other object is refused.
void *seterror(t_codebox *x, symbol *, qlong argc, atom *argv, atom *) {
    if (argc < 1 || !argv || !atomisdictionary(argv)) {
        object_error(&x->b.b_ob, "seterror: an error record (a dictionary) is expected");
        return nullptr;
    }
    // The box keeps a clone, so the sender's dictionary stays the sender's and later changes to it
    // do not alter the record.
    dictionary *copy = dictionary_clone(static_cast<dictionary *>(atom_getobj(argv)));
    if (!copy)
        return nullptr;
    linklist_append(x->errors, copy);
    each_component(x, [copy](CodeBoxComponent &c) {
        annotation_component_add_annotation_to_editor(&c.getTextEditor().getAnnotationComponent(), copy);
    });
    return nullptr;
}

// Rows and columns from 0; an end before the start selects nothing past
// the start.
void *highlight_range(t_codebox *x, symbol *, qlong argc, atom *argv, atom *) {
    VovCodeEditorComponent *e = primary_editor(x);
    if (argc != 4 || !argv || !e)
        return nullptr;
    juce::CodeDocument &doc = e->getDocument();
    const juce::CodeDocument::Position p1(doc, int(atom_getlong(argv)), int(atom_getlong(argv + 1)));
    const juce::CodeDocument::Position p2(doc, int(atom_getlong(argv + 2)), int(atom_getlong(argv + 3)));
    e->moveCaretTo(p1, false);
    // Moving with true extends the selection from p1. 2 0 2 5 selects the first five characters of
    // the third line; 2 5 2 0 leaves the caret at column 5 with nothing selected. Only the first
    // view's editor is touched.
    e->moveCaretTo(p2.getPosition() > p1.getPosition() ? p2 : p1, true);
    return nullptr;
}

void repaint(t_codebox *x) {
    each_component(x, [](CodeBoxComponent &c) { c.repaint(); });
}

void clear_highlights(t_codebox *x) {
    each_component(x, [](CodeBoxComponent &c) {
        // Moving without selecting drops the selection, at the price of sending the caret to the
        // start. The position must belong to that view's own document.
        c.getCodeEditor().moveCaretTo(juce::CodeDocument::Position(c.getTextEditor().getDocument(), 0), false);
    });
}

void add_paste(qorclass *c) {
    object *undocumented = attribute_new_format(sym("undocumented"), sym("long"), 0, "l", qlong(1));
    // A sticky attribute attaches to the methods added while it is set, so it is cleared right
    // after paste; otherwise the methods registered next would be marked undocumented too.
    if (undocumented)
        class_sticky(c, sym("sticky_method"), sym("undocumented"), undocumented);
    class_addmethod(c, as_method(paste), "paste", ATOM_GIMMEBACK, 0);
    if (undocumented)
        class_sticky_clear(c, sym("sticky_method"), sym("undocumented"));
}

} // namespace

namespace qor {

// Views are appended and erasing keeps their order, so the front is the oldest open one. When it
// closes, the next oldest becomes primary.
CodeBoxComponent *codebox_getcbc(t_codebox *x) {
    return x && x->views && !x->views->empty() ? x->views->front().component : nullptr;
}

CodeBoxComponent *codebox_component_for(t_codebox *x, object *view) {
    for (const CodeBoxView &v : *x->views)
        if (v.view == view)
            return v.component;
    return nullptr;
}

void codebox_updatecode(t_codebox *x) {
    CodeBoxComponent *latest = nullptr;
    // For stamps 4, 9 and 7 with taken at 6, the second view is chosen and taken becomes 9; a
    // repeated call then changes nothing. On a tie the earlier view stays.
    for (const CodeBoxView &v : *x->views)
        if (!latest || v.component->getChangeStamp() > latest->getChangeStamp())
            latest = v.component;
    if (latest)
        take_from(x, *latest);
}

void codebox_addviewmethods(qorclass *c) {
    // Methods added as "cant" are reached by program code only and cannot be sent from a patcher;
    // those added by "back" take a list of atoms and can return a value.
    auto cant = [c](auto fn, const char *name) { class_addmethod(c, as_method(fn), name, ATOM_CANT, 0); };
    auto back = [c](auto fn, const char *name) { class_addmethod(c, as_method(fn), name, ATOM_GIMMEBACK, 0); };
    cant(mousewheeldirect, "mousewheeldirect");
    cant(nothing, "patcherview_vis");
    cant(nothing, "patcherview_invis");
    cant(newpatcherview, "newpatcherview");
    cant(freepatcherview, "freepatcherview");
    cant(cancopy_forview, "cancopy_forview");
    cant(copy_forview, "copy_forview");
    cant(selectall_forview, "selectall_forview");
    add_paste(c);
    cant(wantsunlockedinteraction, "wantsunlockedinteraction");
    cant(continuousfocus, "unlockedinteraction_continuousfocus");
    cant(notifyzoom, "notifyzoom");
    cant(compile, "compile");
    cant(setcode, "setcode");
    // The edit command names must match the symbols tested in menuitem_enable, or their menu items
    // stay disabled.
    cant(box_cut, "bcut");
    cant(box_copy, "bcopy");
    cant(box_paste, "bpaste");
    cant(selectall, "selectall");
    cant(box_clear, "bclear");
    cant(box_undo, "bundo");
    cant(box_redo, "bredo");
    cant(menuitem_enable, "menuitem_enable");
    back(clearerrors, "clearerrors");
    back(seterror, "seterror");
    back(highlight_range, "highlight_range");
    cant(repaint, "repaint");
    cant(clear_highlights, "clear_highlights");
}

} // namespace qor
