/*
** dataview/inspector/inspectorcontroller_commands.cpp
** The inspector window's menu and toolbar commands and their enablers.
** Most act on the inspector box's selected row; without a box, or
** without a selected row where one is needed, a command does nothing and
** its enabler answers disabled, so the menus never offer what cannot run.
*/
#include "dataview/inspector/inspectorcontroller.h"
#include "dataview/inspector/inspector_window.h"
#include "dataview/inspector/jinspector_views.h"

#include "boxes/base/boxes_hooks.h"
#include "boxes/editing/jbox_editing.h"
#include "core/classes/class_record.h"
#include "dataview/table/jdataview_internal.h"
#include "patcher/clipboard/clipboard_text.h"
#include "windows/menus/command_lookup.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/attrprops.h"
#include "qor/class.h"
#include "qor/dictionary.h"
#include "qor/jbox.h"
#include "qor/jdataview.h"
#include "qor/menu.h"
#include "qor/message.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/patcher.h"
#include "qor/symbol.h"
#include "qor/translation.h"

#include <string>

namespace {

// The height given back to the column header when it is shown again. A hidden header is one of
// height 0, which is what en_showheader and cmd_showheader test for.
constexpr double kHeaderHeight = 24;

symbol *sym(const char *text) { return gensym(text); }

using Inspector = inspectorcontroller;

// The box is asked anew on each call and nothing is cached, so an enabler and its command each see
// the selection of their own moment. A row that isn't null also proves that x->box is set;
// commands rely on this when they use x->box straight after a row test.
attreditor *row_of(Inspector *x) { return inspectorcontroller_selectedrow(x); }

// One object stands for the row's whole list wherever a flag of the attribute is looked up. A null
// row gives null, so callers can pass row_of's result untested.
object *first_of(attreditor *row) { return row ? objectlist_getfirst(row->list) : nullptr; }

// Only the first object is asked, so a row over several objects is judged by that one. False for a
// null row or when there is no first object.
bool usercanset(attreditor *row) {
    object *first = first_of(row);
    return first && object_attr_usercanset(first, row->name);
}

// Sets the check mark and answers 1, so an enabler whose command can run in either state may
// return this directly. The others ignore the result and work out their own answer.
qlong check(symbol *command, bool on) {
    jmenu_command_setstate(command, on ? 1 : 0);
    return 1;
}

// The clipboard's kinds of data, from a clipboard object made for the
// question.
qlong clipboard_kinds() {
    // This object belongs to the function and must be freed before returning. If it can't be made
    // the answer is 0, in which no kind's bit is set, so en_paste answers disabled.
    object *clip = static_cast<object *>(object_new(sym("nobox"), sym("clipboard")));
    if (!clip)
        return 0;
    // object_method returns a pointer, and here the pointer's value is itself the bit set of
    // kinds; it is never dereferenced.
    const qlong kinds = qlong(reinterpret_cast<intptr_t>(object_method(clip, sym("datatypes"))));
    object_free(clip);
    return kinds;
}

// The command's text "<label> Attribute", formed without a length limit.
void show_attribute_text(symbol *command) {
    object *c = jcommand_lookup(command);
    symbol *label = c ? jcommand_getlabel(reinterpret_cast<t_jcommand *>(c)) : nullptr;
    // The translated pattern decides where the label stands: in English a label "Copy" gives "Copy
    // Attribute". Only the first placeholder is replaced, and a pattern without one is used as it
    // is. The command's own name fills in when no label is found.
    std::string text = str_tr("%s Attribute");
    if (const size_t at = text.find("%s"); at != std::string::npos)
        text.replace(at, 2, label ? label->name : command->name);
    jmenu_command_settext(command, text.c_str());
}

// Text selected in the cell being edited.
bool editing_text(Inspector *x) { return x->box && x->box->dv && jdataview_iscelltextselected(x->box->dv, 0); }
// A cell's text editor is open.
bool editing_cell(jinspector *box) { return box && box->dv && jdataview_iscelltextselected(box->dv, 1); }

// ---- enablers ----

qlong en_box(Inspector *x, symbol *) { return x->box ? 1 : 0; }
qlong en_row(Inspector *x, symbol *) { return row_of(x) ? 1 : 0; }
qlong en_always(Inspector *, symbol *) { return 1; }

qlong en_removeattr(Inspector *x, symbol *) {
    attreditor *row = row_of(x);
    object *first = x->inspectees ? objectlist_getfirst(x->inspectees) : nullptr;
    // The selected row must belong to the first inspected object, and the attribute must be marked
    // there as an instance attribute. An attribute that comes with the class lacks that mark and
    // can't be removed.
    return row && first && first_of(row) == first &&
                   object_attr_attr_getlong(first, row->name, sym("instanceattr"))
               ? 1
               : 0;
}

qlong en_freeze(Inspector *x, symbol *s) {
    attreditor *row = row_of(x);
    if (!row)
        return 0;
    // The mark is set before the answer is worked out, so it shows the frozen state even where the
    // command is disabled.
    check(s, objectlist_attr_anyfrozen(row->list, row->name) != 0);
    return !object_attr_attr_getlong(first_of(row), row->name, sym("nofreeze")) && usercanset(row);
}

// Unlike freezing, this needs neither a settable attribute nor the absence of "nofreeze": one
// frozen object in the list is enough.
qlong en_unfreeze(Inspector *x, symbol *) {
    attreditor *row = row_of(x);
    return row && objectlist_attr_anyfrozen(row->list, row->name) ? 1 : 0;
}

qlong en_showattrs(Inspector *x, symbol *s) {
    if (!x->box || !x->box->dv)
        return x->box ? 1 : 0;
    t_jcolumn *c = jdataview_getnamedcolumn(x->box->dv, sym("attrname"));
    check(s, c && jcolumn_getvisible(c));
    return 1;
}

qlong en_showheader(Inspector *x, symbol *s) {
    if (!x->box || !x->box->dv)
        return x->box ? 1 : 0;
    check(s, jdataview_getcolumnheaderheight(x->box->dv) != 0);
    return 1;
}

qlong en_showattrdetails(Inspector *x, symbol *s) {
    if (!x->box)
        return 0;
    check(s, x->attrdetails != 0);
    return 1;
}

qlong en_undoredo(Inspector *x, symbol *s) {
    // The active view is tested for being a dead object before it is asked anything. The command
    // symbol is passed on, so this one function answers for both undo and redo.
    return x->activeview && !object_isnogood(x->activeview) && object_commandenabled(x->activeview, s) ? 1 : 0;
}

qlong en_cut(Inspector *x, symbol *) { return row_of(x) && editing_text(x) ? 1 : 0; }

qlong en_copy(Inspector *x, symbol *s) {
    if (!row_of(x))
        return 0;
    // Only "copy" is reworded, and only while no cell text is selected, since it then copies the
    // attribute. "copyattribute" shares this enabler but keeps its own text.
    if (s == sym("copy") && !editing_text(x))
        show_attribute_text(s);
    return 1;
}

qlong en_paste(Inspector *x, symbol *s) {
    if (!row_of(x))
        return 0;
    const qlong kinds = clipboard_kinds();
    // Attributes win over text when the clipboard holds both, in the same order as in cmd_paste.
    // Plain text can be pasted only into an open cell editor.
    if (kinds & qor::CLIPBOARD_ATTRIBUTES) {
        show_attribute_text(s);
        return 1;
    }
    return (kinds & qor::CLIPBOARD_TEXT) && editing_cell(x->box) ? 1 : 0;
}

qlong en_makeselectedattr(Inspector *x, symbol *) { return row_of(x) && !x->inspectedpatcher ? 1 : 0; }

qlong en_sidebarpatcherinspector(Inspector *x, symbol *s) { return check(s, x->showpatcherinspector != 0); }

qlong en_revert(Inspector *x, symbol *) {
    attreditor *row = row_of(x);
    return row && attreditor_changed(row) && usercanset(row) ? 1 : 0;
}

qlong en_setdefault(Inspector *x, symbol *) {
    attreditor *row = row_of(x);
    return row && usercanset(row) && (objectlist_anyhasstyle(row->list) || row->hasprototype) ? 1 : 0;
}

qlong en_setnameddefault(Inspector *x, symbol *) {
    attreditor *row = row_of(x);
    return row && usercanset(row) && objectlist_attr_hasnameddefault_deviating(row->list, row->name) ? 1 : 0;
}

qlong en_setfrozen(Inspector *x, symbol *) {
    attreditor *row = row_of(x);
    return row && usercanset(row) && objectlist_attr_anyfrozen_deviating(row->list, row->name) ? 1 : 0;
}

qlong en_closesidebar(Inspector *x, symbol *) { return x->sidebar ? 1 : 0; }

qlong en_title(Inspector *x, symbol *s) {
    if (!x->windowview)
        return 0;
    // The check mark shows whether the inspector's window view has the focus.
    check(s, object_method(x->windowview, sym("hasfocus")) != nullptr);
    return 1;
}

// ---- commands: each does nothing where its enabler says disabled ----

#define COMMAND(name) qlong name(Inspector *x, symbol *s, void *, void *, void *)

// The one command here that may pass a null row on: it needs a box but no selection.
COMMAND(cmd_addattr) {
    (void)s;
    if (x->box)
        jinspector_tool_addinstance(x->box, row_of(x));
    return 1;
}

COMMAND(cmd_removeattr) {
    // The enabler is asked again when the command runs, so a selection that has changed since the
    // menu was shown can't bring a null row to the tool.
    if (en_removeattr(x, s))
        jinspector_tool_removeinstance(x->box, row_of(x));
    return 1;
}

COMMAND(cmd_reveal) {
    (void)s;
    if (x->box && x->inspectees)
        objectlist_show(x->inspectees);
    return 1;
}

COMMAND(cmd_freeze) {
    attreditor *row = row_of(x);
    // The conditions of en_freeze are repeated here, because calling that enabler would also
    // change the command's check mark.
    if (row && !object_attr_attr_getlong(first_of(row), row->name, sym("nofreeze")) && usercanset(row)) {
        (void)s;
        // This toggles the row as a whole. If one of three objects is frozen the value is 0, the
        // same as cmd_unfreeze passes; only when none is frozen is it 1.
        jinspector_tool_freeze(x->box, row, objectlist_attr_anyfrozen(row->list, row->name) ? 0 : 1);
    }
    return 1;
}

COMMAND(cmd_unfreeze) {
    if (en_unfreeze(x, s))
        jinspector_tool_freeze(x->box, row_of(x), 0);
    return 1;
}

COMMAND(cmd_showattrs) {
    (void)s;
    if (!x->box || !x->box->dv)
        return 1;
    if (t_jcolumn *c = jdataview_getnamedcolumn(x->box->dv, sym("attrname"))) {
        const qlong shown = jcolumn_getvisible(c) ? 0 : 1;
        jcolumn_setvisible(c, shown);
        // The choice is also written to the inspector's general state, which isn't reached through
        // this controller. Column and state must change together.
        jinspector_state().showattrs = shown;
    }
    return 1;
}

COMMAND(cmd_showheader) {
    (void)s;
    if (!x->box || !x->box->dv)
        return 1;
    // Read once, before the height changes, because both lines below depend on the old state. A
    // header of height 24 gives false, so height and state both become 0.
    const bool hidden = jdataview_getcolumnheaderheight(x->box->dv) == 0;
    jdataview_setcolumnheaderheight(x->box->dv, hidden ? kHeaderHeight : 0);
    jinspector_state().showcolumnheader = hidden ? 1 : 0;
    return 1;
}

// For entries whose enabler does all the work done here, such as setting a check mark.
COMMAND(cmd_nothing) {
    (void)x;
    (void)s;
    return 1;
}

COMMAND(cmd_undoredo) {
    // The symbol that named the command is also the message sent, so "undo" and "redo" each reach
    // the active view under their own name.
    if (en_undoredo(x, s))
        object_method(x->activeview, s);
    return 1;
}

COMMAND(cmd_cut) {
    // The message goes to the inspector box, not to the controller; the enabler has already shown
    // that the box exists.
    if (en_cut(x, s))
        object_method(&x->box->b.b_ob, sym("cut"));
    return 1;
}

COMMAND(cmd_copy) {
    (void)s;
    if (row_of(x))
        jinspector_copy(x->box);
    return 1;
}

COMMAND(cmd_paste) {
    (void)s;
    attreditor *row = row_of(x);
    if (!row)
        return 1;
    // Kept in a local because x->box may differ once the paste is done. The flag raised next stays
    // up during the whole paste and is lowered at the end, also when no clipboard object could be
    // made.
    jinspector *box = x->box;
    box->changing = 1;
    if (object *clip = static_cast<object *>(object_new(sym("nobox"), sym("clipboard")))) {
        const qlong kinds = qlong(reinterpret_cast<intptr_t>(object_method(clip, sym("datatypes"))));
        if (kinds & qor::CLIPBOARD_ATTRIBUTES) {
            // The dictionary is received through the pointer and freed below. The "attributes"
            // dictionary is found inside it, so it must be applied before that.
            dictionary *d = nullptr;
            object_method(clip, sym("todictionary"), &d);
            object *attrs = nullptr;
            if (d && dictionary_getdictionary(d, sym("attributes"), &attrs) == QERR_NONE && attrs)
                objectlist_apply(row->list, row->name, reinterpret_cast<dictionary *>(attrs));
            if (d)
                object_free(d);
        } else if ((kinds & qor::CLIPBOARD_TEXT) && editing_cell(box)) {
            object_method(&box->b.b_ob, sym("paste"));
        }
        object_free(clip);
    }
    // The box may have gone with a paste that rebuilt the inspector.
    if (x->box == box)
        box->changing = 0;
    return 1;
}

// The page the object names itself, else the page its class name is
// filed under.
symbol *reference_page(object *held) {
    const qor::BoxesHooks &h = qor::boxes_hooks();
    // Starts empty, so a missing hook, or one that writes nothing, leads to the page found by
    // class name.
    char page[512] = "";
    if (h.object_refpagename)
        h.object_refpagename(held, page);
    if (page[0])
        return gensym(page);
    symbol *classname = jinspector_classname(held);
    // Without the hook the class name itself is the page. The result is null if there is no class
    // name, which cmd_attr_ref allows for.
    return h.refpage_objname && classname ? h.refpage_objname(classname) : classname;
}

COMMAND(cmd_attr_ref) {
    (void)s;
    attreditor *row = row_of(x);
    if (!row)
        return 1;
    // The page used while the patcher itself is inspected; otherwise it is replaced below.
    symbol *page = sym("patcher");
    if (!x->inspectedpatcher) {
        void *box = nullptr;
        object *first = first_of(row);
        object_obex_lookup(first, sym("#B"), &box);
        // When the object has a box, the page is that of the object the box holds. With no box, or
        // a box holding nothing, the first object is used.
        object *held = box ? jbox_get_object(static_cast<object *>(box)) : first;
        page = reference_page(held ? held : first);
    }
    // The page "patcher" gives "patcher.qorref.xml". A null page counts as empty text, as a string
    // can't be built from a null pointer.
    std::string file = std::string(page ? page->name : "") + ".qorref.xml";
    if (object *app = sym("qor")->thing) {
        atom a[3];
        atom_setsym(a, gensym(file.c_str()));
        atom_setsym(a + 1, sym("reference"));
        atom_setsym(a + 2, row->name);
        object_method_typed(app, sym("showdoc"), 3, a, nullptr);
    }
    return 1;
}

COMMAND(cmd_makeselectedattr) {
    (void)s;
    attreditor *row = row_of(x);
    if (!row || x->inspectedpatcher)
        return 1;
    void *box = nullptr;
    object *first = first_of(row);
    // The box is looked up in the object's obex first. Failing that, the object is taken as its
    // own box if its class is a box class; otherwise there is nothing to work from.
    if (object_obex_lookup(first, sym("#B"), &box) != QERR_NONE || !box)
        box = class_is_box(object_class(first)) ? first : nullptr;
    if (!box || !x->activeview)
        return 1;
    jbox_quickref_makeobject(static_cast<object *>(box), x->activeview, 0, row->name);
    // The view's selection is set to this one box, passed as a single object atom.
    atom a;
    atom_setobj(&a, box);
    object_attr_setvalueof(x->activeview, sym("selectedboxes"), 1, &a);
    return 1;
}

COMMAND(cmd_sidebarpatcherinspector) {
    (void)s;
    inspectorcontroller_toggleshowpatcher(x);
    return 1;
}

COMMAND(cmd_revert) {
    if (en_revert(x, s))
        jinspector_tool_revert(x->box, row_of(x));
    return 1;
}

COMMAND(cmd_setdefault) {
    if (en_setdefault(x, s))
        jinspector_tool_default(x->box, row_of(x));
    return 1;
}

COMMAND(cmd_setnameddefault) {
    if (en_setnameddefault(x, s))
        jinspector_tool_settonamedvalue(x->box, row_of(x));
    return 1;
}

COMMAND(cmd_setfrozen) {
    if (en_setfrozen(x, s))
        jinspector_tool_settofrozenvalue(x->box, row_of(x));
    return 1;
}

COMMAND(cmd_closesidebar) {
    (void)s;
    // The view is asked to close the sidebar; the controller doesn't take down its own window.
    if (x->sidebar && x->activeview)
        object_method(x->activeview, sym("closesidebar"));
    return 1;
}

#undef COMMAND

} // namespace

attreditor *inspectorcontroller_selectedrow(inspectorcontroller *x) {
    // Filled in by the box through the pointer, and null from the start so that a missing box or
    // an unanswered message reads as no selection.
    attreditor *row = nullptr;
    if (x && x->box)
        object_method(&x->box->b.b_ob, sym("getselected"), &row);
    return row;
}

void inspectorcontroller_commands(qorclass *c) {
    // Each entry ties a command name to the function that runs it and the enabler that answers for
    // its menu state. Entries may share functions, which then tell the commands apart by the
    // symbol they receive, so a name here must match any symbol tested or forwarded above, such as
    // "copy" or "undo".
    const struct {
        const char *name;
        method fn;
        method enabler;
    } commands[] = {
        {"addattr", qor::as_method(cmd_addattr), qor::as_method(en_box)},
        {"removeattr", qor::as_method(cmd_removeattr), qor::as_method(en_removeattr)},
        {"attr_reveal", qor::as_method(cmd_reveal), qor::as_method(en_box)},
        {"freeze", qor::as_method(cmd_freeze), qor::as_method(en_freeze)},
        {"unfreeze", qor::as_method(cmd_unfreeze), qor::as_method(en_unfreeze)},
        {"showattrs", qor::as_method(cmd_showattrs), qor::as_method(en_showattrs)},
        {"showheader", qor::as_method(cmd_showheader), qor::as_method(en_showheader)},
        {"showattrdetails", qor::as_method(cmd_nothing), qor::as_method(en_showattrdetails)},
        {"undo", qor::as_method(cmd_undoredo), qor::as_method(en_undoredo)},
        {"redo", qor::as_method(cmd_undoredo), qor::as_method(en_undoredo)},
        {"cut", qor::as_method(cmd_cut), qor::as_method(en_cut)},
        {"copy", qor::as_method(cmd_copy), qor::as_method(en_copy)},
        {"copyattribute", qor::as_method(cmd_copy), qor::as_method(en_copy)},
        {"paste", qor::as_method(cmd_paste), qor::as_method(en_paste)},
        {"attr_ref", qor::as_method(cmd_attr_ref), qor::as_method(en_row)},
        {"makeselectedattr", qor::as_method(cmd_makeselectedattr), qor::as_method(en_makeselectedattr)},
        {"sidebarpatcherinspector", qor::as_method(cmd_sidebarpatcherinspector),
         qor::as_method(en_sidebarpatcherinspector)},
        {"revert", qor::as_method(cmd_revert), qor::as_method(en_revert)},
        {"setdefault", qor::as_method(cmd_setdefault), qor::as_method(en_setdefault)},
        {"setnameddefault", qor::as_method(cmd_setnameddefault), qor::as_method(en_setnameddefault)},
        {"setfrozen", qor::as_method(cmd_setfrozen), qor::as_method(en_setfrozen)},
        {"closesidebar", qor::as_method(cmd_closesidebar), qor::as_method(en_closesidebar)},
        {"sidebarsearchbarenabler", qor::as_method(cmd_nothing), qor::as_method(en_always)},
        {"titleenabler", qor::as_method(cmd_nothing), qor::as_method(en_title)},
    };
    for (const auto &cmd : commands)
        class_addcommand(c, cmd.fn, cmd.enabler, nullptr, sym(cmd.name));
}
