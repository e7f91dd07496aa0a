/*
** patcherview/view/patcherview_commands.cpp
** How commands reach a view: the class-wide flag table, the dispatcher
** (owner first, then the view's own command table), the enable answer,
** the command refresh, toolbar command visibility, revealing and tinting
** boxes, and the enumerations the view lists into menus.
*/
#include "patcherview/view/patcherview_commands.h"

#include "patcherview/canvas/patcher_component.h"
#include "patcherview/view/patcherview_object.h"
#include "patcherview/view/view_hooks.h"

#include "patcher/controller/controller_record.h"
#include "patcher/document/patcher_vis.h"
#include "patcher/geometry/patcher_geometry.h"
#include "patcher/patchers/patcher_object.h"
#include "patcher/tabs/patcher_tabs.h"
#include "runtime/application/interface/interface_hooks.h"

#include "core/classes/class_record.h"

#include "qor/atom.h"
#include "qor/attrprops.h"
#include "qor/attr.h"
#include "qor/hashtab.h"
#include "qor/message.h"
#include "qor/nametab.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/patcher.h"
#include "qor/qelem.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"
#include "qor/utils.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

symbol *sym(const char *name) { return gensym(name); }

// Only nonzero flags are kept, as plain values.
hashtab *s_flags = nullptr;
// The view methods key commands may call, by message: none of another
// signature can be reached this way.
hashtab *s_keycommands = nullptr;

qlong command_flags(symbol *name) {
    void *value = nullptr;
    // Zero stands both for a command without flags and for an unknown name, which is why zero
    // flags need not be stored.
    if (!s_flags || !name || hashtab_lookup(s_flags, name, &value) != QERR_NONE)
        return 0;
    return reinterpret_cast<qlong>(value);
}

patcherview *record(object *view) { return reinterpret_cast<patcherview *>(view); }


// The owner answers with "activeview" naming the target around the call.
template <typename Call> void with_activeview(object *owner, object *target, Call call) {
    // Set just before the call and cleared straight after, so the owner can read which view it is
    // working for only while it answers. The call has to finish its work before it returns.
    object_attr_setobj(owner, sym("activeview"), target);
    call();
    object_attr_setobj(owner, sym("activeview"), nullptr);
}

// The view's dispatcher: every registered command's message.
void *dispatch(object *view, symbol *s, qlong argc, atom *argv, atom *rv) {
    // Registered with every command that patcherview_addcommand adds, so sending a command's name
    // as a message takes the same owner-first path as the menus do.
    const qlong answer = patcherview_command(view, s, argc, argv);
    if (rv)
        atom_setlong(rv, answer);
    return nullptr;
}

// "command" (name, arguments...).
void *command_message(object *view, symbol *, qlong argc, atom *argv) {
    // The first atom is the command and the rest are its arguments: "command route 1" runs route
    // with one argument. A first atom that is not a symbol is ignored.
    if (argc > 0 && argv && atom_gettype(argv) == ATOM_SYM)
        patcherview_command(view, atom_getsym(argv), argc - 1, argv + 1);
    return nullptr;
}

// Any other typed message, a command of the owner's own (a pane's toolbar
// button, sent to the view that holds the window's commands).
void *anything_message(object *view, symbol *s, qlong argc, atom *argv) {
    patcherview_command(view, s, argc, argv);
    return nullptr;
}

// The owner is asked with the word as it came (a menu's command record, or
// a name); the view's own table is read by name.
qlong updatecommand(patcherview *x, symbol *given) {
    // The hook turns a command record into its name. With no hook, or a null answer from it, the
    // word is taken to be the name already.
    auto record_name = qor::view_hooks().command_record_name;
    symbol *named = record_name ? record_name(given) : nullptr;
    symbol *name = named ? named : given;
    object *target = patcherview_targetforcommand(&x->v_ob, name);
    patcherview *t = record(target);
    // The owner asked is that of the target, which for a command with the root flag may be another
    // view than the one that got the message.
    if (t->v_owner && my_object_getmethod(t->v_owner, sym("updatecommand"))) {
        qlong handled = 0;
        qlong answer = 0;
        // The owner is asked as the view was.
        with_activeview(t->v_owner, target, [&] {
            // The word goes on as given and not as the resolved name, and the owner reports
            // through the second argument whether it knew the command.
            answer = reinterpret_cast<qlong>(
                object_method(t->v_owner, sym("updatecommand"), given, &handled));
        });
        // The handled flag decides and not the answer, so an owner can disable a command by
        // answering 0 with the flag set.
        if (handled)
            return answer;
    }
    return object_commandenabled(target, name);
}

void *commandupdate(patcherview *x) {
    patcherview_commandupdate_schedule(x);
    return nullptr;
}

bool group_contains(const char *group, symbol *command) {
    // Without the hook no command is in any group, so hidden_rule hides nothing.
    auto contains = qor::view_hooks().command_group_contains;
    return contains && contains(sym(group), command);
}

bool hidden_rule(object *patcher, symbol *command, bool readonly, bool yez, bool welk) {
    // Works in two stages. The first lines collect reasons to hide, and the later ones test
    // exceptions only while the command is still hidden, so they can reveal but not hide. In a
    // read-only patcher, a command in both patchereditor_hidden and readonlypatcher ends up shown.
    bool hidden = group_contains("patchereditor_hidden", command);
    if (!hidden && readonly)
        hidden = group_contains("readonlypatcher_hidden", command);
    if (!hidden && yez)
        hidden = group_contains("yezeditor_hidden", command);
    if (!hidden && welk)
        hidden = group_contains("welkpatcher_hidden", command);
    if (readonly && hidden)
        hidden = !group_contains("readonlypatcher", command);
    // The patcher's project is an object: read as a symbol it is always
    // the empty one.
    object *project = static_cast<object *>(object_attr_getobj(patcher, sym("project")));
    if (hidden && project && group_contains("projecteditor", command))
        hidden = false;
    if (hidden && jpatcher_is_in_live(patcher))
        hidden = !group_contains("liveeditor", command);
    if (yez && hidden) {
        symbol *ns = object_attr_getsym(patcher, sym("classnamespace"));
        char group[256];
        // The exception group depends on the class namespace: a namespace "abc" looks in
        // "yezeditor_abc". The buffer bounds the name, and a missing namespace leaves the bare
        // prefix.
        std::snprintf(group, sizeof group, "yezeditor_%s", ns ? ns->name : "");
        hidden = !group_contains(group, command);
    }
    if (welk && hidden)
        hidden = !group_contains("welkpatcher", command);
    return hidden;
}

qlong toolbarcommandvisible(patcherview *x, symbol *command, qlong applylists) {
    // An owner with this method decides alone: neither the groups nor the patcher's lists are read
    // after it.
    if (x->v_owner && my_object_getmethod(x->v_owner, sym("toolbarcommandvisible")))
        return reinterpret_cast<qlong>(object_method(x->v_owner, sym("toolbarcommandvisible"),
                                                     command, reinterpret_cast<void *>(applylists)));
    object *p = x->v_patcher;
    if (!p || !command)
        return 0;
    // An abstraction counts as read-only until it is opened for editing.
    const bool readonly =
        object_attr_getlong(p, sym("abstraction")) && !object_attr_getlong(p, sym("editedabstraction"));
    const bool yez = jpatcher_is_yez_patcher(p) != 0;
    const bool welk = jpatcher_is_welk_patcher(p) != 0;
    bool hidden = hidden_rule(p, command, readonly, yez, welk);
    // Without the lists the answer rests on the group rule alone.
    if (!applylists)
        return hidden ? 0 : 1;
    // Hidden by default, not by rule: the patcher's include list below can still bring such a
    // command back, as it can any hidden one.
    if (!welk && !yez && !hidden)
        hidden = group_contains("default_excluded", command);
    // Each list is asked for one case only: the include list when the command is hidden, the
    // exclude list when it is shown. A hidden command found in the include list answers 1, and a
    // shown one found in the exclude list answers 0.
    if (hidden)
        return jpatcher_includetoolbaritem(p, command) ? 1 : 0;
    return jpatcher_excludetoolbaritem(p, command) ? 0 : 1;
}

void *updatevisibletoolbarcommands(patcherview *x) {
    auto update = qor::view_hooks().frame_update_toolbar_positions;
    if (x->v_frame && update)
        update(x->v_frame);
    return nullptr;
}

void *tinge(patcherview *x, qlong count, atom *atoms, atom *extra, qlong flag1, qlong flag2,
            qlong keep) {
    // The literal 1 picks tinting in the shared function, and keep decides whether the overlay
    // component is returned.
    return patcherview_showboxes(&x->v_ob, count, atoms, extra, flag1, flag2, 1, keep);
}

void *fadetinge(patcherview *x, void *component, qlong time) {
    // The list of tinted boxes is emptied even when there is no overlay to fade, because it may
    // have been filled without one.
    if (x->v_tinged)
        x->v_tinged->clear();
    if (x->v_component && component)
        x->v_component->fadeTingeAndDelete(component, time);
    return nullptr;
}

void *disableui(patcherview *x, qlong on) {
    if (x->v_component)
        x->v_component->setPatcherDisabled(on != 0);
    return nullptr;
}

void *showtarget(patcherview *x, qlong show, qlong px, qlong py) {
    if (!x->v_component)
        return nullptr;
    if (show)
        x->v_component->showTarget(int(px), int(py));
    else
        x->v_component->hideTarget();
    return nullptr;
}

// The menu's item for a parent: its name, or its window title, debracketed.
void parent_text(object *parent, char *text, size_t size) {
    symbol *name = jpatcher_get_name(parent);
    // An empty name counts as no name, and then the title is used. With neither, the text is
    // empty.
    if (!name || !*name->name)
        name = jpatcher_get_title(parent);
    std::snprintf(text, size, "%s", name ? name->name : "");
    debracket(text);
}

void *listparents(patcherview *x, object *menu, object *command) {
    auto add = qor::view_hooks().menu_addenum_item;
    if (!add || !x->v_patcher)
        return nullptr;
    std::vector<object *> parents;
    // Walks upward from the view's patcher, so the list runs from the nearest parent to the
    // outermost.
    for (object *p = jpatcher_get_parentpatcher(x->v_patcher); p; p = jpatcher_get_parentpatcher(p))
        parents.push_back(p);
    if (parents.empty()) {
        // A single placeholder entry keeps the menu from being empty for a patcher without
        // parents.
        add(menu, command, "Parent", 0, 0);
        return nullptr;
    }
    const long n = long(parents.size());
    for (long i = 0; i < n; i++) {
        object *parent = parents[size_t(n - 1 - i)]; // outermost first
        char text[512];
        parent_text(parent, text, sizeof text);
        // The index counts levels up from the view and not menu positions. With three parents, the
        // first item is the outermost with index 2 and the last is the direct parent with index 0.
        add(menu, command, text, n - 1 - i, jpatcher_canbevisible(parent) ? 1 : 0);
    }
    return nullptr;
}

void *listboxgeneralhelp(patcherview *, object *box, object *menu, object *command) {
    auto add = qor::interface_hooks().jmenu_addenum;
    qlong count = 0;
    symbol **files = nullptr;
    nametab_generalhelpforbox(box, &count, &files, nullptr);
    // The hook is tested in the loop and not before the lookup, so the array is freed below even
    // when there is no menu to fill.
    for (qlong i = 0; add && files && i < count; i++)
        if (files[i])
            add(menu, command, files[i]->name);
    if (files)
        sysmem_freeptr(files);
    return nullptr;
}

// The box menu's own entries: the clicked box's object lists them
// ("objectspecific_enumerate": count out, texts out, the array ours to
// free), set apart from the menu's commands by a line; each item keeps its
// index for the choice.
void *listboxcontextitems(patcherview *x, object *menu, object *command) {
    auto add = qor::view_hooks().menu_addenum_item;
    object *box = x->v_component ? x->v_component->getContextMenuBox() : nullptr;
    // A box without the enumerate method adds nothing, not even the separating line.
    if (!add || !box || !zgetfn(box, sym("objectspecific_enumerate")))
        return nullptr;
    qlong count = 0;
    symbol **items = nullptr;
    object_method(box, sym("objectspecific_enumerate"), &count, &items);
    if (items && count > 0) {
        // The line carries index -1, which boxcontextitems refuses, so it cannot reach the box as
        // a choice.
        add(menu, command, "-", -1, 0);
        // A null entry still gets an item, with empty text, so that the indexes after it keep
        // matching the object's own numbering.
        for (qlong i = 0; i < count; i++)
            add(menu, command, items[i] ? items[i]->name : "", i, 1);
    }
    sysmem_freeptr(items);
    return nullptr;
}

// (item text, item id, the entry's index): the box hears which one.
qlong boxcontextitems(void *v, symbol *, void *argc, void *argv, void *) {
    patcherview *x = record(static_cast<object *>(v));
    auto *atoms = static_cast<atom *>(argv);
    object *box = x->v_component ? x->v_component->getContextMenuBox() : nullptr;
    // The index is the third atom, so fewer than three are refused, as is an index of another type
    // or below zero. The box is asked for again here, so the canvas must still hold the one the
    // menu was opened on.
    if (!box || reinterpret_cast<qlong>(argc) < 3 || !atoms || atom_gettype(atoms + 2) != ATOM_LONG ||
        atom_getlong(atoms + 2) < 0)
        return 0;
    // The index travels as a plain integer in a pointer argument, to be read back as one by the
    // receiving method.
    object_method(box, sym("objectspecific_itemchosen"),
                  reinterpret_cast<void *>(atom_getlong(atoms + 2)));
    return 1;
}

qlong boxcontextitems_enable(object *, symbol *) { return 1; }

// Gives the names registered with it a method of their own, so they do not fall through to
// "anything" and on to the owner as commands.
void *accept_nothing(patcherview *, symbol *, qlong, atom *) { return nullptr; }

} // namespace

extern "C" {

void patcherview_addcommand(qorclass *c, method function, method enabler, const char *name,
                            qlong flags) {
    if (!c || !name)
        return;
    if (flags) {
        if (!s_flags)
            s_flags = hashtab_new(0);
        // The number itself is stored in place of a pointer. HASHTAB_DATA marks it as plain data,
        // because an entry such as 1 is no object the table could treat as one.
        if (s_flags)
            hashtab_storeflags(s_flags, sym(name), reinterpret_cast<object *>(flags), HASHTAB_DATA);
    }
    // The message for the name is bound to dispatch and not to the function, so the owner gets its
    // turn before the function runs.
    class_addcommand(c, function, enabler, qor::as_method(dispatch), sym(name));
}

// Registers the function twice: in the table that key commands are looked up in, and as an
// ordinary message of the class. If the table cannot be made, neither is done.
void patcherview_addkeycommand(qorclass *c, patcherview_keycommand_fn fn, const char *name) {
    if (!c || !fn || !name)
        return;
    if (!s_keycommands)
        s_keycommands = hashtab_new(0);
    if (!s_keycommands)
        return;
    hashtab_storeflags(s_keycommands, sym(name), reinterpret_cast<void *>(fn), HASHTAB_DATA);
    class_addmethod(c, qor::as_method(fn), name, ATOM_CANT, 0);
}

patcherview_keycommand_fn patcherview_keycommand_lookup(symbol *name) {
    void *value = nullptr;
    if (!s_keycommands || !name || hashtab_lookup(s_keycommands, name, &value) != QERR_NONE)
        return nullptr;
    // The cast back relies on patcherview_addkeycommand being the one place that fills this table,
    // with functions of this very type.
    return reinterpret_cast<patcherview_keycommand_fn>(value);
}

object *patcherview_targetforcommand(object *view, symbol *name) {
    if (!view)
        return nullptr;
    // Bit 1 sends a command to the view at the root of the window, even when a nested view
    // received it. Other bits play no part here.
    if (command_flags(name) & 1)
        return &qor::patcherview_rootview(record(view))->v_ob;
    return view;
}

// The order is fixed: an open transaction stops everything, then the owner is offered the command,
// then the view's own table. The return value is the answer of whichever took it, and 0 means
// nobody did or the arguments were null.
qlong patcherview_command(object *view, symbol *name, qlong argc, atom *argv) {
    if (!view || !name)
        return 0;
    patcherview *x = record(view);
    // While a transaction is open, its nonzero state is returned and no command runs, nor is a
    // refresh scheduled.
    if (object *controller = x->v_patcher ? jpatcher_get_controller(x->v_patcher) : nullptr)
        if (qlong inside = jpatchercontroller_insidetransaction(controller))
            return inside;
    object *target = patcherview_targetforcommand(view, name);
    patcherview *t = record(target);
    atom result;
    // Preset to 0 so that an owner method that writes no result counts as not having handled the
    // command.
    atom_setlong(&result, 0);
    qlong answer = 0;
    bool handled = false;
    if (t->v_owner && my_object_getmethod(t->v_owner, name)) {
        qerr err = QERR_NONE;
        with_activeview(t->v_owner, target, [&] {
            err = object_method_typed(t->v_owner, name, argc, argv, &result);
        });
        answer = atom_getlong(&result);
        // An owner can decline by answering 0: with no error and a result of 0 the view's own
        // command still runs. Its answer then replaces the owner's.
        handled = err == QERR_NONE && answer != 0;
    }
    if (!handled)
        answer = object_handlecommand(target, name, reinterpret_cast<void *>(argc), argv, nullptr);
    // Scheduled for the target, whose state the command may have changed, and done even when
    // nobody handled it.
    patcherview_commandupdate_schedule(t);
    return answer;
}

// Turns atoms into boxes, finds the rectangle around them, and then either scrolls them into view
// or lays a tint over them. The extra array, when given, must hold as many atoms as the box list,
// because it is read by the same index.
void *patcherview_showboxes(object *view, qlong count, atom *atoms, atom *extra, qlong flag1,
                            qlong flag2, qlong tinge, qlong keep) {
    patcherview *x = record(view);
    if (!x || count <= 0 || !atoms || !x->v_component)
        return nullptr;
    std::vector<atom> kept;
    for (qlong i = 0; i < count; i++) {
        object *box = jpatcher_boxfromatom(x->v_patcher, atoms + i);
        if (!box)
            continue;
        if (tinge) {
            qlong handled = 0;
            // Each box is offered the tint first. One that reports it handled is left out of both
            // the span and the remembered list.
            object_method(box, sym("tingeaction"), extra ? static_cast<void *>(extra + i) : nullptr,
                          &handled);
            if (handled)
                continue;
        }
        void *rep = nullptr;
        // A box with an object stored under "#B" is stood in for by that object, both for the span
        // and in the remembered list.
        if (object_obex_lookup(box, sym("#B"), &rep) == QERR_NONE && rep)
            box = static_cast<object *>(rep);
        atom a;
        atom_setobj(&a, box);
        kept.push_back(a);
    }
    // Done before the tests for an empty list and an empty span, so an earlier tint is forgotten
    // even when nothing new can be drawn.
    if (tinge && x->v_tinged) {
        // What is tinted stays known until it fades, overlay or not.
        x->v_tinged->clear();
        for (const atom &a : kept)
            x->v_tinged->push_back(static_cast<object *>(atom_getobj(const_cast<atom *>(&a))));
    }
    if (kept.empty())
        return nullptr;
    qrect span{0, 0, 0, 0};
    jpatcher_boxspan(x->v_patcher, view, qlong(kept.size()), kept.data(), &span);
    // Boxes without an area in this view leave nothing to scroll to or cover.
    if (span.width <= 0 || span.height <= 0)
        return nullptr;
    if (!tinge) {
        x->v_component->reveal(&span, flag1 != 0, flag2 != 0);
        return nullptr;
    }
    juce::Component *c = x->v_component->tinge(&span, false, flag1 != 0, flag2 != 0, keep != 0);
    // The component is returned only when it is to be kept, so that the caller can later pass it
    // to fadetinge.
    return keep ? c : nullptr;
}

} // extern "C"

namespace qor {

patcherview *patcherview_rootview(patcherview *x) {
    // The window's associated object is taken only if it is itself a patcherview. In every other
    // case the view is its own root, so callers get a usable view without a null test.
    if (x->v_window)
        if (auto *root = static_cast<object *>(object_attr_getobj(x->v_window, sym("assoc"))))
            if (object_classname(root) == sym("patcherview"))
                return record(root);
    return x;
}

void patcherview_addcommands(qorclass *c, const CommandRow *rows, size_t count) {
    for (size_t i = 0; i < count; i++)
        patcherview_addcommand(c, rows[i].function, rows[i].enabler, rows[i].name, rows[i].flags);
}

void patcherview_refresh_commands(patcherview *x) {
    x->v_commandrefreshes++;
    // A nested view may have no frame of its own, and then the toolbar to refresh is the one in
    // the root view's frame.
    juce::Component *frame = x->v_frame ? x->v_frame : patcherview_rootview(x)->v_frame;
    if (auto invalidate = view_hooks().frame_invalidate_toolbar; invalidate && frame)
        invalidate(frame);
    if (auto update = interface_hooks().jm_update)
        update();
}

void patcherview_commands_initclass(qorclass *c) {
    // For methods called with raw C arguments. The two messages below use ATOM_GIMME instead, as
    // they take a selector with a list of atoms.
    auto cant = [c](auto *fn, const char *name) {
        class_addmethod(c, as_method(fn), name, ATOM_CANT, 0);
    };
    class_addmethod(c, as_method(command_message), "command", ATOM_GIMME, 0);
    class_addmethod(c, as_method(anything_message), "anything", ATOM_GIMME, 0);
    cant(updatecommand, "updatecommand");
    cant(commandupdate, "commandupdate");
    cant(toolbarcommandvisible, "toolbarcommandvisible");
    cant(updatevisibletoolbarcommands, "updatevisibletoolbarcommands");
    cant(tinge, "tinge");
    cant(fadetinge, "fadetinge");
    cant(disableui, "disableui");
    cant(showtarget, "showtarget");
    cant(listparents, "listparents");
    cant(listboxgeneralhelp, "listboxgeneralhelp");
    cant(listboxcontextitems, "listboxcontextitems");
    // Added as a command and not as a plain method, so a choice from the box menu passes through
    // the owner and the transaction check like any other.
    patcherview_addcommand(c, as_method(boxcontextitems), as_method(boxcontextitems_enable),
                           "boxcontextitems", 0);
    for (const char *name : {"listprototypes", "listboxprototype", "saveboxprototype",
                             "applyboxprototype", "listtransforms", "listboxtransform",
                             "listgeneralhelp", "toolbarclick"})
        class_addmethod(c, as_method(accept_nothing), name, ATOM_GIMME, 0);
}

} // namespace qor
