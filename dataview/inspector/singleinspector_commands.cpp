/*
** dataview/inspector/singleinspector_commands.cpp
** The single inspector's commands and their enablers: adding and removing
** the client's own attributes, the commands passed on to the client with
** the selected row's name, the attribute tools on the selected row, undo
** and redo of a patcher client, and showing the attribute names.
*/
#include "dataview/inspector/singleinspector.h"

#include "dataview/command_update.h"
#include "dataview/inspector/jinspector_views.h"
#include "dataview/inspector/objectlist.h"

#include "core/classes/class_record.h"
#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/attrprops.h"
#include "qor/jdataview.h"
#include "qor/menu.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/patcher.h"
#include "qor/symbol.h"

#include <unordered_map>

namespace {

// Defines the single inspector's commands as pairs of a run function and an enabler, kept in a
// table by command name. singleinspector_commands fills the table and registers each name with the
// class. Whether a command arrives as a command or as a message, it ends in dispatch, which asks
// the enabler before it runs anything. Most of the pairs work on the selected row or hand the
// command to the client, and changes to the client's attributes are then reported to the box.
symbol *sym(const char *text) { return gensym(text); }

using Run = void (*)(singleinspector *x, symbol *name, qlong argc, atom *argv);
using Enable = qlong (*)(singleinspector *x, symbol *name);

// Both functions receive the command's name, so one pair can serve several commands.
struct Command {
    Run run;
    Enable enable;
};

std::unordered_map<symbol *, Command> &table() {
    static std::unordered_map<symbol *, Command> commands;
    return commands;
}

bool answers(object *o, symbol *message) { return o && object_getmethod(o, message); }

// Null without a selection or when the row has no name; callers have to allow for that.
symbol *selected_name(singleinspector *x) {
    attreditor *row = singleinspector_selected(x);
    return row && row->name ? row->name : nullptr;
}

// Asks only the first object of the row's list. A null row or an empty first object gives false.
bool user_can_set(attreditor *row) {
    object *first = row ? objectlist_getfirst(row->list) : nullptr;
    return first && object_attr_usercanset(first, row->name);
}

// Null unless the client is a patcher, which leaves undo and redo disabled for all other clients.
object *client_view(singleinspector *x) {
    if (!x->client || object_classname(x->client) != sym("jpatcher"))
        return nullptr;
    return jpatcher_get_firstview(x->client);
}

t_jcolumn *attrname_column(singleinspector *x) {
    return x->box && x->box->dv ? jdataview_getnamedcolumn(x->box->dv, sym("attrname")) : nullptr;
}

// ---- enablers ----

qlong always(singleinspector *, symbol *) { return 1; }

qlong en_addattr(singleinspector *x, symbol *) {
    // The client's integer answer comes back as a pointer, so a result other than null means yes.
    return answers(x->client, sym("addattr_enable")) &&
           object_method(x->client, sym("addattr_enable")) != nullptr;
}

qlong en_removeattr(singleinspector *x, symbol *) {
    symbol *name = selected_name(x);
    // The name is tested first: without a named row the client is not asked at all.
    return name && answers(x->client, sym("removeattr_enable")) &&
           object_method(x->client, sym("removeattr_enable"), name) != nullptr;
}

qlong en_forward(singleinspector *x, symbol *command) {
    // The client gets the command and the selected row's name, which may be null here.
    return answers(x->client, sym("command_enable")) &&
           object_method(x->client, sym("command_enable"), command, selected_name(x)) != nullptr;
}

qlong en_copy(singleinspector *x, symbol *) {
    attreditor *row = singleinspector_selected(x);
    return row && row->revertcount > 0;
}

qlong en_revert(singleinspector *x, symbol *) {
    attreditor *row = singleinspector_selected(x);
    // Stricter than copying: the value must also have changed and be one the user may set.
    return row && row->revertcount > 0 && attreditor_changed(row) && user_can_set(row);
}

qlong en_setdefault(singleinspector *x, symbol *) {
    attreditor *row = singleinspector_selected(x);
    return row && row->hasprototype && user_can_set(row);
}

qlong en_setnameddefault(singleinspector *x, symbol *) {
    attreditor *row = singleinspector_selected(x);
    // Needs a settable attribute that has a named default and whose value differs from it.
    return row && user_can_set(row) && objectlist_attr_hasnameddefault_deviating(row->list, row->name);
}

qlong en_undo(singleinspector *x, symbol *command) {
    object *view = client_view(x);
    // The name is passed on, so undo and redo share this function and the view answers for each by
    // itself.
    return view && object_commandenabled(view, command);
}

qlong en_showattrs(singleinspector *x, symbol *command) {
    t_jcolumn *c = attrname_column(x);
    // Besides answering, this sets the menu item's check mark from the column's visibility, and
    // does so even when the command is disabled.
    jmenu_command_setstate(command, c && jcolumn_getvisible(c) ? 1 : 0);
    return x->box && x->canshowattrs;
}

// ---- commands ----

// A typed call clears its result atom first: a client that takes one is
// called directly, so that it sees the value the atom was preset to.
void call_client(object *client, symbol *s, qlong argc, atom *argv, atom *rv) {
    messlist *m = typedmess_lookup(client, s, 1);
    // Only a method whose first argument type is ATOM_GIMMEBACK takes a result atom, so only that
    // one may be called with this signature.
    if (m && m->m_fun && m->m_type[0] == ATOM_GIMMEBACK) {
        using Gimmeback = void *(*)(object *, symbol *, qlong, atom *, atom *);
        reinterpret_cast<Gimmeback>(m->m_fun)(client, s, argc, argv, rv);
        return;
    }
    object_method_typed(client, s, argc, argv, rv);
}

void run_addattr(singleinspector *x, symbol *, qlong argc, atom *argv) {
    if (!answers(x->client, sym("addattr")))
        return;
    atom rv;
    // Preset to a long, so a client that leaves the atom alone is not taken to have added
    // anything. Only a symbol, the new attribute's name, makes the box add a row.
    atom_setlong(&rv, 0);
    call_client(x->client, sym("addattr"), argc, argv, &rv);
    if (atom_gettype(&rv) == ATOM_SYM && x->box) {
        atom name;
        atom_setsym(&name, atom_getsym(&rv));
        typedmess(&x->box->b.b_ob, sym("attr_added"), 1, &name);
    }
}

void run_removeattr(singleinspector *x, symbol *, qlong, atom *) {
    symbol *name = selected_name(x);
    if (!name || !answers(x->client, sym("removeattr")))
        return;
    atom a, rv;
    atom_setsym(&a, name);
    // Zero means nothing was removed. The box drops the row only when the client answers with a
    // long other than 0, and the same atom then names the attribute to it.
    atom_setlong(&rv, 0);
    call_client(x->client, sym("removeattr"), 1, &a, &rv);
    if (atom_gettype(&rv) == ATOM_LONG && atom_getlong(&rv) != 0 && x->box)
        typedmess(&x->box->b.b_ob, sym("attr_deleted"), 1, &a);
}

// The client hears which row was selected through the result atom.
void run_forward(singleinspector *x, symbol *command, qlong argc, atom *argv) {
    if (!answers(x->client, command))
        return;
    atom rv;
    symbol *name = selected_name(x);
    // An empty symbol tells the client that no named row is selected. What it leaves in the atom
    // is not read afterwards.
    atom_setsym(&rv, name ? name : sym(""));
    call_client(x->client, command, argc, argv, &rv);
}

void run_copy(singleinspector *x, symbol *, qlong, atom *) {
    if (x->box && singleinspector_selected(x))
        jinspector_copy(x->box);
}

void run_revert(singleinspector *x, symbol *, qlong, atom *) {
    // A selected row implies a box, since singleinspector_selected finds none without it; x->box
    // needs no test of its own.
    if (attreditor *row = singleinspector_selected(x))
        jinspector_tool_revert(x->box, row);
}

void run_setdefault(singleinspector *x, symbol *, qlong, atom *) {
    if (attreditor *row = singleinspector_selected(x))
        jinspector_tool_default(x->box, row);
}

void run_setnameddefault(singleinspector *x, symbol *, qlong, atom *) {
    if (attreditor *row = singleinspector_selected(x))
        jinspector_tool_settonamedvalue(x->box, row);
}

void run_undo(singleinspector *x, symbol *command, qlong argc, atom *argv) {
    // The atom count travels in a pointer argument, the same form that run_command unpacks.
    if (object *view = client_view(x))
        object_handlecommand(view, command, reinterpret_cast<void *>(argc), argv, nullptr);
}

void run_showattrs(singleinspector *x, symbol *, qlong, atom *) {
    t_jcolumn *c = attrname_column(x);
    if (!c || !x->canshowattrs)
        return;
    // Switches to the opposite of what shows now: a visible column is hidden and showattrs becomes
    // 0. The choice is kept in the state from jinspector_state, not in this object.
    const bool show = !jcolumn_getvisible(c);
    jcolumn_setvisible(c, show);
    jinspector_state().showattrs = show ? 1 : 0;
}

// For a command that matters only through its enabler.
void run_nothing(singleinspector *, symbol *, qlong, atom *) {}

// Each command runs only when its enabler allows it, whoever sends it.
void dispatch(singleinspector *x, symbol *name, qlong argc, atom *argv) {
    // Unknown and disabled commands are dropped without a word; the callers report success either
    // way.
    auto it = table().find(name);
    if (it == table().end() || !it->second.enable(x, name))
        return;
    it->second.run(x, name, argc, argv);
}

qlong run_command(singleinspector *x, symbol *name, void *a, void *b, void *) {
    // The first argument is the atom count stored in a pointer, the second the atoms.
    dispatch(x, name, qlong(reinterpret_cast<intptr_t>(a)), static_cast<atom *>(b));
    return 1;
}

// The form used when the name is sent as a message. The result atom, when given, is set to 1
// whether or not the command ran.
qerr run_message(singleinspector *x, symbol *name, qlong argc, atom *argv, atom *rv) {
    dispatch(x, name, argc, argv);
    if (rv)
        atom_setlong(rv, 1);
    return QERR_NONE;
}

qlong enabler_of(singleinspector *x, symbol *name) {
    auto it = table().find(name);
    // An unknown name is disabled; the test for it must come first, before the entry is used.
    return it != table().end() && it->second.enable(x, name);
}

void *updatecommand(singleinspector *x, object *command, qlong *handled) {
    return qor::controller_updatecommand(&x->ob, command, handled);
}

} // namespace

attreditor *singleinspector_selected(singleinspector *x) {
    attreditor *row = nullptr;
    // The box writes the row through the pointer. It stays null when there is no box or nothing is
    // written.
    if (x && x->box)
        object_method(&x->box->b.b_ob, sym("getselected"), &row);
    return row;
}

void singleinspector_commands(qorclass *c) {
    // All forwarded commands share one pair and are told apart by name. "savecolors" is enabled
    // without asking the client, though run_forward still does nothing when the client has no such
    // method.
    const struct {
        const char *name;
        Run run;
        Enable enable;
    } commands[] = {
        {"addattr_single", run_addattr, en_addattr},
        {"removeattr_single", run_removeattr, en_removeattr},
        {"loadskin", run_forward, en_forward},
        {"saveskin", run_forward, en_forward},
        {"loadcolorfile", run_forward, en_forward},
        {"listpaths", run_forward, en_forward},
        {"defaultdefaults", run_forward, en_forward},
        {"showprefsfolder", run_forward, en_forward},
        {"savecolors", run_forward, always},
        {"copyattribute", run_copy, en_copy},
        {"revert", run_revert, en_revert},
        {"setdefault", run_setdefault, en_setdefault},
        {"setnameddefault", run_setnameddefault, en_setnameddefault},
        {"undo", run_undo, en_undo},
        {"redo", run_undo, en_undo},
        {"showattrs", run_showattrs, en_showattrs},
        {"sidebarsearchbarenabler", run_nothing, always},
    };
    for (const auto &cmd : commands) {
        // One table serves the whole class, so this is filled once, when make_class calls here
        // before it registers the class.
        table()[sym(cmd.name)] = {cmd.run, cmd.enable};
        class_addcommand(c, qor::as_method(run_command), qor::as_method(enabler_of),
                         qor::as_method(run_message), sym(cmd.name));
    }
    class_addmethod(c, qor::as_method(updatecommand), "updatecommand", ATOM_CANT, 0);
}
