/*
** patcher/controller/controller_text.cpp
** Typing into a box as an undoable edit. When typing starts, the box's
** re-creation and its text and rectangles are kept aside; when the text
** is entered, the box either re-makes its object (undo then removes the
** new box and brings back the old one with its lines) or only changes
** its text (undo puts back the text and both rectangles).
*/
#include "patcher/controller/controller_edits.h"
#include "patcher/controller/controller_record.h"

#include "core/classes/class_record.h"
#include "patcher/undo/moniker.h"

#include "qor/atom.h"
#include "qor/class.h"
#include "qor/eventcontext.h"
#include "qor/geometry.h"
#include "qor/jbox.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/stringobj.h"
#include "qor/symbol.h"

#include <memory>

namespace {

using qor::controller_record;

void *as_result(qlong v) { return reinterpret_cast<void *>(v); }

// Adds a "setboxrect" step for both rectangles of the box to the redo or undo list of cmd, which
// need not be the open command. A rectangle the box cannot give is skipped.
void record_rects(object *c, undoable_command *cmd, bool todo, object *box) {
    for (const char *name : {"patching_rect", "presentation_rect"}) {
        qrect r;
        if (jbox_get_rect_for_sym(box, gensym(name), &r) != 0)
            continue;
        std::vector<atom> args = qor::controller_monikers(c, {box});
        if (args.empty())
            continue;
        // The moniker is taken out before assign clears the vector, then goes back in at index 2.
        // A patching rectangle at 10, 20 sized 60 by 22 becomes "patching_rect", 0, moniker, 10,
        // 20, 60, 22.
        atom moniker = args[0];
        args.assign(7, atom{});
        atom_setsym(&args[0], gensym(name));
        atom_setlong(&args[1], 0);
        args[2] = moniker;
        atom_setfloat(&args[3], r.x);
        atom_setfloat(&args[4], r.y);
        atom_setfloat(&args[5], r.width);
        atom_setfloat(&args[6], r.height);
        invocation *i = qor::controller_invocation(c, "setboxrect", args);
        undoable_command_add_invocation(cmd, todo ? cmd->c_do : cmd->c_undo, UNDO_ADD_BYLIST, i,
                                        qor::controller_match_boxrect,
                                        qor::controller_key_boxrect);
    }
}

// The text is borrowed from the symbol or string object in the atom and lasts only as long as that
// does. Any other content gives null.
const char *text_of(atom *a) {
    if (a->a_type == ATOM_SYM)
        return a->a_w.w_sym->name;
    object *o = static_cast<object *>(atom_getobj(a));
    return o && object_classname(o) == gensym("string")
               ? string_getptr(reinterpret_cast<stringobj *>(o))
               : nullptr;
}

// Arguments are the box, a fix-width flag and optionally the text. Without a text the box enters
// what it already holds. An edit that is not a replay needs jpatchercontroller_beginentertext
// first, as its undo steps come from the commands saved there.
void *entertext_msg(object *c, symbol *, qlong argc, atom *argv) {
    jpatchercontroller *x = controller_record(c);
    if (!x || argc < 2)
        return as_result(-1);
    std::vector<object *> found = qor::controller_resolve(c, 1, argv);
    if (found.empty())
        return as_result(-1);
    object *box = found[0];
    const char *text = argc > 2 ? text_of(argv + 2) : nullptr;
    bool replaying = qor::controller_replaying(c);
    // Pairs with controller_endlog at the end. The one return in between is taken only during
    // replay, when no log was begun.
    if (!replaying)
        qor::controller_beginlog(x->c_patcher);
    if (text)
        object_method(box, gensym("settext"), text);
    // Opened only if no transaction is open; otherwise the steps go into the caller's command, and
    // the caller ends it.
    std::unique_ptr<qor::EditTransaction> t;
    if (!replaying && !jpatchercontroller_insidetransaction(c))
        t = std::make_unique<qor::EditTransaction>(c, gensym("typing"));
    // Taken before "enter", which may replace the box with a new object. From then on the box is
    // looked up through the moniker, as the old pointer may no longer be valid.
    object *moniker = jpatcher_monikerforobject(x->c_patcher, box);
    object_method(box, gensym("enter"));
    object *now = moniker ? jpatcher_objectformoniker(x->c_patcher, moniker) : nullptr;
    if (moniker)
        object_free(moniker);
    if (now && atom_getlong(argv + 1))
        jpatchercontroller_dofixwidth(now, nullptr);
    if (replaying)
        return nullptr;
    undoable_command *open = jpatchercontroller_opencommand(c);
    std::vector<object *> remade = qor::controller_loggedboxes(x->c_patcher);
    // Logged boxes mean the object was made anew. Redo gets the removal first and then the
    // re-creation. On the undo side the saved old box is appended, and the removal of the new one
    // is pushed in front, so that it goes before the old one returns.
    if (open && now && !remade.empty()) {
        std::vector<atom> once = qor::controller_monikers(c, {now});
        qor::controller_record_do(c, qor::controller_invocation(c, "removeobjects", once));
        atom a;
        atom_setobj(&a, now);
        jpatchercontroller_saveboxes(c, open, open->c_do, NEWOBJ_SELECT, 1, &a);
        undoable_command_append_command_undo_invocations(open, x->c_savedbox);
        std::vector<atom> undo = qor::controller_monikers(c, {now});
        open->c_undo->push_front(qor::controller_invocation(c, "removeobjects", undo));
    } else if (open && now) {
        atom a;
        atom_setobj(&a, now);
        jpatchercontroller_savetext(c, open->c_do, &a);
        record_rects(c, open, true, now);
        undoable_command_append_command_undo_invocations(open, x->c_savedtext);
    }
    if (t)
        t->end();
    qor::controller_endlog(x->c_patcher);
    return nullptr;
}

} // namespace

extern "C" {

void jpatchercontroller_beginentertext(object *c, atom *boxatom) {
    jpatchercontroller *x = controller_record(c);
    std::vector<object *> found = qor::controller_resolve(c, boxatom ? 1 : 0, boxatom);
    if (!x || found.empty())
        return;
    // Typing that was started but never entered leaves its saved commands behind; they are freed
    // here before new ones take their place.
    if (x->c_savedbox)
        object_free(x->c_savedbox);
    if (x->c_savedtext)
        object_free(x->c_savedtext);
    x->c_savedbox = undoable_command_new("savebox");
    x->c_savedtext = undoable_command_new("savetext");
    if (!x->c_savedbox || !x->c_savedtext)
        return;
    atom a;
    atom_setobj(&a, found[0]);
    jpatchercontroller_saveboxes(c, x->c_savedbox, x->c_savedbox->c_undo, NEWOBJ_SELECT, 1, &a);
    // The saved text command records outside any transaction: it borrows
    // the open slot for the moment of recording.
    undoable_command *open = x->c_open;
    x->c_open = x->c_savedtext;
    jpatchercontroller_savetext(c, x->c_savedtext->c_undo, &a);
    // Put back at once, so an outer transaction goes on with its own command. The rectangles need
    // no open slot, since record_rects is given its command.
    x->c_open = open;
    record_rects(c, x->c_savedtext, false, found[0]);
}

qerr jpatchercontroller_entertext(object *c, atom *box, qlong fixwidth, const char *text) {
    if (!box)
        return -1;
    atom args[3];
    args[0] = *box;
    atom_setlong(args + 1, fixwidth);
    // A null text becomes an empty string, so the box is emptied, whereas the message without a
    // text leaves it as it is.
    stringobj *s = string_new(text ? text : "");
    atom_setobj(args + 2, s);
    eventcontext *ctx = eventcontext_begin(EVENTCONTEXT_UI, EVENTCONTEXT_VARIANT_ENTERTEXT, c, c);
    qerr err = qerr(reinterpret_cast<qlong>(entertext_msg(c, gensym("entertext"), 3, args)));
    if (ctx)
        eventcontext_end();
    // Freed only after the handler has returned, because the handler works on the characters
    // inside this string.
    if (s)
        object_free(s);
    return err;
}

} // extern "C"

namespace qor {

void controller_text_addmethods(qorclass *c) {
    class_addmethod(c, as_method(entertext_msg), "entertext", ATOM_GIMME, 0);
}

} // namespace qor
