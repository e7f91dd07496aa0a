/*
** docs/reference/refbarwindow_commands.cpp
** The reference window's commands, the "refbar" toolbar's: back and
** forward, the help patcher and the reference page, closing the side bar,
** the search field's and the title's items, and what the window answers
** the view that asks whether a command is enabled.
*/
#include "docs/reference/refbarwindow.h"

#include "core/classes/class_record.h"
#include "dataview/command_update.h"
#include "patcherview/view/patcherview_commands.h"

#include "qor/class.h"
#include "qor/help.h"
#include "qor/menu.h"
#include "qor/message.h"
#include "qor/symbol.h"

namespace {

using qor::as_method;
using Window = _refbarwindow;

symbol *sym(const char *text) { return gensym(text); }

// A null symbol reads as an empty string, so the commands below hand on a valid C string even when
// the current page has no name or reference-page name.
const char *text_of(symbol *s) { return s ? s->name : ""; }

qlong cmd_help(Window *x, symbol *, void *, void *, void *) {
    classname_openhelp(text_of(x->currentname));
    return 1;
}

qlong cmd_ref(Window *x, symbol *, void *, void *, void *) {
    classname_openrefpage_ext(x->classnamespace, text_of(x->currentrefname));
    return 1;
}

qlong cmd_back(Window *x, symbol *, void *, void *, void *) {
    qor::refbarwindow_back(x);
    return 1;
}

qlong cmd_forward(Window *x, symbol *, void *, void *, void *) {
    qor::refbarwindow_forward(x);
    return 1;
}

// Returns 1 even when no tab view is followed; the message is then simply not sent.
qlong cmd_closesidebar(Window *x, symbol *, void *, void *, void *) {
    if (x->followed)
        object_method(x->followed, sym("closesidebar"));
    return 1;
}

// Needs both a reference bar and the "box" namespace, so a dictionary-bound patcher gets the
// reference page command but not help. Symbols are unique per text, so comparing pointers is
// enough.
qlong en_help(Window *x, symbol *) { return x->bar && x->classnamespace == sym("box") ? 1 : 0; }
qlong en_ref(Window *x, symbol *) { return x->bar ? 1 : 0; }
// Both history lists must be allocated before the enablers are asked, as neither pointer is tested
// for null.
qlong en_back(Window *x, symbol *) { return x->back->empty() ? 0 : 1; }
qlong en_forward(Window *x, symbol *) { return x->forward->empty() ? 0 : 1; }

// The answer is always 1; the useful work is the item's state, set to 1 while the window's own
// view has focus and to 0 without focus or view.
qlong en_title(Window *x, symbol *s) {
    const bool focus = x->view && object_method(x->view, sym("hasfocus"));
    jmenu_command_setstate(s, focus ? 1 : 0);
    return 1;
}

void *updatecommand(Window *x, object *command, qlong *handled) {
    return qor::controller_updatecommand(&x->ob, command, handled);
}

} // namespace

namespace qor {

void refbarwindow_commands_initclass(qorclass *c) {
    // Each row pairs a command's action with its enabler. The last two rows do their work in the
    // enabler, so their action is a placeholder.
    const struct {
        const char *name;
        method fn;
        method enabler;
    } commands[] = {
        {"refbar_help", as_method(cmd_help), as_method(en_help)},
        {"refbar_ref", as_method(cmd_ref), as_method(en_ref)},
        {"refbar_back", as_method(cmd_back), as_method(en_back)},
        {"refbar_fwd", as_method(cmd_forward), as_method(en_forward)},
        {"closesidebar", as_method(cmd_closesidebar), as_method(patcherview_always_enable)},
        {"sidebarsearchbarenabler", as_method(patcherview_donothing_enabler),
         as_method(patcherview_always_enable)},
        {"titleenabler", as_method(patcherview_donothing_enabler), as_method(en_title)},
    };
    for (const auto &cmd : commands)
        class_addcommand(c, cmd.fn, cmd.enabler, nullptr, sym(cmd.name));
    // ATOM_CANT because the arguments are raw C pointers, which a message built from atoms could
    // not supply.
    class_addmethod(c, as_method(updatecommand), "updatecommand", ATOM_CANT, 0);
}

} // namespace qor
