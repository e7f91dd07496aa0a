/*
** patcher/controller/controller_attributes.cpp
** Attribute values as undoable edits: of boxes and lines ("setattr", and
** the menu commands that set one flag of many boxes), of the patcher
** ("setpatcherattr"), and of an object bound to a name ("setglobalattr",
** which leaves no undo step); and the appearance defaults restored.
*/
#include "patcher/controller/controller_edits.h"
#include "patcher/controller/controller_record.h"
#include "patcher/patchers/patchers_hooks.h"

#include "core/classes/class_record.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/attrprops.h"
#include "qor/post.h"
#include "qor/class.h"
#include "qor/dictionary.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <cstdio>

namespace {

// Message methods return a pointer, so an integer answer such as -1 travels inside one.
void *as_result(qlong v) { return reinterpret_cast<void *>(v); }

bool is_style_attr(object *o, symbol *attr) {
    // With the hook unset no attribute counts as a style attribute: records then carry -1 for the
    // inheritance, and setdefaults goes by the attribute's own default.
    auto styled = qor::patchers_hooks().attr_isstyleattr;
    return styled && styled(o, attr);
}

// The inherited flag an undo record restores: the attribute's current
// inheritance for a style attribute, else -1 (leave it alone).
qlong recorded_inheritance(object *o, symbol *attr) {
    auto inherited = qor::patchers_hooks().attr_getinherited;
    return is_style_attr(o, attr) && inherited ? inherited(o, attr) : -1;
}

void set_inheritance(object *o, symbol *attr, qlong inherited) {
    // The -1 that recorded_inheritance gives is passed over here, so replaying such a record
    // changes the value alone.
    if (auto set = qor::patchers_hooks().attr_setinherited; set && inherited != -1)
        set(o, attr, inherited, 0);
}

} // namespace

namespace qor {

// Gives the attribute's present values as a vector, empty when there are none or the cloning
// fails. Objects held in the atoms are left to the caller, which has to free them if it does not
// pass them on.
std::vector<atom> controller_attrvalues(object *o, symbol *attr) {
    qlong n = 0;
    atom *values = nullptr;
    object_attr_getvalueof(o, attr, &n, &values);
    qlong count = 0;
    atom *copies = nullptr;
    std::vector<atom> out;
    if (n > 0 && cloneatoms(n, values, &count, &copies) == 0)
        out.assign(copies, copies + count);
    if (copies)
        sysmem_freeptr(copies);
    // The vector holds its own copies of the atoms, so both arrays can go; the objects the atoms
    // point to are not touched.
    if (values)
        sysmem_freeptr(values);
    return out;
}

} // namespace qor

namespace {

using qor::controller_attrvalues;

// The atoms are the attribute, the inherited flag, the value count n, the n values, then the
// boxes. With five atoms and n = 1 the value is at index 3 and the one box at index 4. This is the
// layout jpatchercontroller_saveattr writes, so the two must change together.
void *setattr_msg(object *c, symbol *, qlong argc, atom *argv) {
    if (argc < 4)
        return as_result(-1);
    qlong n = atom_getlong(argv + 2);
    // At least one atom must follow the values to name a box: n = 1 with four atoms is refused.
    if (n < 0 || 3 + n >= argc)
        return as_result(-1);
    return as_result(jpatchercontroller_setattr(c, argc - 3 - n, argv + 3 + n, atom_getsym(argv),
                                                atom_getlong(argv + 1), n, argv + 3));
}

void *setpatcherattr_msg(object *c, symbol *, qlong argc, atom *argv) {
    if (argc < 2)
        return as_result(-1);
    qlong n = atom_getlong(argv + 1);
    // No box follows here, so the values may end the list, and n = 0 with just two atoms is
    // accepted.
    if (n < 0 || 2 + n > argc)
        return as_result(-1);
    return as_result(jpatchercontroller_setpatcherattr(c, atom_getsym(argv), n, argv + 2));
}

void *setglobalattr_msg(object *c, symbol *, qlong argc, atom *argv) {
    if (argc < 3)
        return as_result(-1);
    symbol *name = atom_getsym(argv), *attr = atom_getsym(argv + 1);
    qlong n = atom_getlong(argv + 2);
    // The object is found through the name symbol's binding; an empty or unbound name answers -1
    // before a transaction is opened.
    auto *target = name && name->name[0] ? static_cast<object *>(name->thing) : nullptr;
    if (n < 0 || 3 + n > argc || !target)
        return as_result(-1);
    // Nothing is recorded: the transaction is empty and leaves no step.
    qor::EditTransaction t(c, "setglobalattr");
    object_attr_setvalueof(target, attr, n, argv + 3);
    return nullptr;
}

// The menu commands that set one attribute of many boxes to 0 or 1.
struct FlagCommand {
    const char *message;
    const char *attr;
    qlong value;
};

// flag_msg looks its message up here and controller_attributes_addmethods registers every row, so
// a new row makes a new command without other code.
constexpr FlagCommand kFlags[] = {
    {"hide", "hidden", 1},
    {"show", "hidden", 0},
    {"ignoreclick", "ignoreclick", 1},
    {"respondtoclick", "ignoreclick", 0},
    {"addtopresentation", "presentation", 1},
    {"removefrompresentation", "presentation", 0},
};

// One method serves every row of kFlags and tells them apart by the message symbol. All its atoms
// are boxes, since attribute and value come from the row.
void *flag_msg(object *c, symbol *s, qlong argc, atom *argv) {
    for (const FlagCommand &k : kFlags) {
        if (s != gensym(k.message))
            continue;
        qor::EditTransaction t(c, nullptr, s, true);
        // The rectangles are saved before the flag goes to 0, while the boxes still have the
        // presentation state they are about to lose.
        if (s == gensym("removefrompresentation"))
            jpatchercontroller_saveboxrects(c, gensym("presentation_rect"), argc, argv);
        atom value;
        atom_setlong(&value, k.value);
        return as_result(jpatchercontroller_setattr(c, argc, argv, gensym(k.attr), -1, 1, &value));
    }
    return as_result(-1);
}

} // namespace

extern "C" {

qerr jpatchercontroller_saveattr(object *c, qlong todo, qlong count, atom *boxes, symbol *attr) {
    if (!jpatchercontroller_opencommand(c) || !attr)
        return -1;
    for (object *o : qor::controller_resolve_attrtargets(c, count, boxes)) {
        std::vector<atom> values = controller_attrvalues(o, attr);
        std::vector<atom> args = qor::controller_monikers(c, {o});
        // A target without a moniker cannot be named in a record, so it is skipped and the objects
        // in its copied values are freed here.
        if (args.empty()) {
            for (atom &a : values)
                if (a.a_type == ATOM_OBJ && a.a_w.w_obj)
                    object_free(a.a_w.w_obj);
            continue;
        }
        // The moniker is copied out first because the next step overwrites the list. It returns as
        // the last atom, where setattr_msg looks for boxes: one value of 0 for a plain attribute
        // gives attribute, -1, 1, 0, moniker.
        atom moniker = args[0];
        args.assign(3, atom{});
        atom_setsym(&args[0], attr);
        atom_setlong(&args[1], recorded_inheritance(o, attr));
        atom_setlong(&args[2], qlong(values.size()));
        args.insert(args.end(), values.begin(), values.end());
        args.push_back(moniker);
        invocation *i = qor::controller_invocation(c, "setattr", args);
        if (todo)
            qor::controller_record_do(c, i, qor::controller_match_attr, qor::controller_key_attr);
        else
            qor::controller_record_undo(c, i, qor::controller_match_attr,
                                        qor::controller_key_attr);
    }
    return 0;
}

// The targets are resolved once, their old values recorded, the new ones set, and the result
// recorded. An empty target list answers -1 before a transaction is opened, while n = 0 is
// allowed.
qerr jpatchercontroller_setattr(object *c, qlong count, atom *boxes, symbol *attr,
                                qlong inherited, qlong n, atom *values) {
    jpatchercontroller *x = qor::controller_record(c);
    std::vector<object *> found = qor::controller_resolve_attrtargets(c, count, boxes);
    if (!x || !attr || n < 0 || found.empty())
        return -1;
    std::vector<atom> atoms(found.size());
    for (size_t i = 0; i < found.size(); i++)
        atom_setobj(&atoms[i], found[i]);
    bool replaying = qor::controller_replaying(c);
    qor::EditTransaction t(c, "setattr");
    // Both recordings depend on the transaction having opened; the values are set either way.
    if (t.opened())
        jpatchercontroller_saveattr(c, 0, qlong(atoms.size()), atoms.data(), attr);
    for (object *o : found) {
        // The patcher itself is no box a view could select.
        if (replaying && !qor::controller_logreplay(c) && x->c_view && o != x->c_patcher) {
            bool line = object_classname(o) == gensym("jpatchline");
            symbol *which = gensym(line ? "selectedlines" : "selectedboxes");
            qlong k = 0;
            atom *sel = nullptr;
            object_attr_getvalueof(x->c_view, which, &k, &sel);
            // The view's selection is read, extended by this object and written back whole, so
            // targets handled earlier in the loop stay selected: two selected boxes become three.
            std::vector<atom> all(sel, sel + k);
            if (sel)
                sysmem_freeptr(sel);
            atom a;
            atom_setobj(&a, o);
            all.push_back(a);
            object_attr_setvalueof(x->c_view, which, qlong(all.size()), all.data());
        }
        object_attr_setvalueof(o, attr, n, values);
        // The flag goes in after the value, so unless it is -1 it has the last word on whether the
        // attribute is inherited.
        set_inheritance(o, attr, inherited);
    }
    // The redo record reads the objects again instead of taking the values passed in, so it holds
    // what the attribute really became.
    if (t.opened())
        jpatchercontroller_saveattr(c, 1, qlong(atoms.size()), atoms.data(), attr);
    return 0;
}

qerr jpatchercontroller_setcolorattr(object *c, qlong count, atom *boxes, symbol *attr,
                                     qlong inherited, const double *rgba) {
    if (!rgba)
        return -1;
    atom values[4];
    for (int i = 0; i < 4; i++)
        atom_setfloat(values + i, rgba[i]);
    return jpatchercontroller_setattr(c, count, boxes, attr, inherited, 4, values);
}

// Each key names an attribute of its own, joined to the given one by an underscore: "color" with
// the key "on" sets "color_on". Keys whose atoms cannot be read are skipped.
qerr jpatchercontroller_dictionary_setattr(object *c, symbol *attr, dictionary *d,
                                           qlong inherited, qlong count, atom *boxes) {
    qlong nkeys = 0;
    symbol **keys = nullptr;
    if (!attr || !d || dictionary_getkeys_ordered(d, &nkeys, &keys) != 0)
        return -1;
    for (qlong k = 0; k < nkeys; k++) {
        qlong n = 0;
        atom *values = nullptr;
        if (dictionary_getatoms(d, keys[k], &n, &values) != 0)
            continue;
        char name[256];
        // The joined name is cut at 255 characters to fit the buffer.
        std::snprintf(name, sizeof name, "%s_%s", attr->name, keys[k]->name);
        jpatchercontroller_setattr(c, count, boxes, gensym(name), inherited, n, values);
    }
    dictionary_freekeys(d, nkeys, keys);
    return 0;
}

// Counterpart of jpatchercontroller_saveattr in the layout setpatcherattr_msg reads: attribute,
// count, values. No moniker is needed because the target is the controller's own patcher.
qerr jpatchercontroller_savepatcherattr(object *c, qlong todo, symbol *attr) {
    jpatchercontroller *x = qor::controller_record(c);
    if (!x || !jpatchercontroller_opencommand(c) || !attr)
        return -1;
    std::vector<atom> values = controller_attrvalues(x->c_patcher, attr);
    std::vector<atom> args(2);
    atom_setsym(&args[0], attr);
    atom_setlong(&args[1], qlong(values.size()));
    args.insert(args.end(), values.begin(), values.end());
    invocation *i = qor::controller_invocation(c, "setpatcherattr", args);
    if (todo)
        qor::controller_record_do(c, i, qor::controller_match_patcherattr);
    else
        qor::controller_record_undo(c, i, qor::controller_match_patcherattr);
    return 0;
}

qerr jpatchercontroller_setpatcherattr(object *c, symbol *attr, qlong n, atom *values) {
    jpatchercontroller *x = qor::controller_record(c);
    if (!x || !attr || n < 0)
        return -1;
    qor::EditTransaction t(c, gensym("patcherattrchange"));
    if (t.opened())
        jpatchercontroller_savepatcherattr(c, 0, attr);
    object_attr_setvalueof(x->c_patcher, attr, n, values);
    // Sent after the value is set, so whoever is notified reads the new one.
    object_notify(x->c_patcher, gensym("patcherattrchange"), attr);
    if (t.opened())
        jpatchercontroller_savepatcherattr(c, 1, attr);
    return 0;
}

// Restores the appearance defaults of the boxes: style attributes follow
// their style again, other appearance attributes take their defaults.
qerr jpatchercontroller_setdefaults(object *c, qlong count, atom *boxes, qlong keepstyle) {
    if (!qor::controller_record(c))
        return -1;
    // Opened around the whole loop, so the many setattr calls below run inside one transaction.
    qor::EditTransaction t(c, nullptr, gensym("setdefaults"), true);
    symbol *style = gensym("style"), *parentstyle = gensym("parentstyle");
    for (object *box : qor::controller_resolve(c, count, boxes)) {
        atom one;
        atom_setobj(&one, box);
        // The style is emptied before the attributes are walked, so the values read further down
        // are those the box has without it.
        if (!keepstyle && object_attr_get(box, style)) {
            atom none;
            atom_setsym(&none, gensym(""));
            jpatchercontroller_setattr(c, 1, &one, style, 0, 1, &none);
            if (object_attr_get(box, parentstyle))
                jpatchercontroller_setattr(c, 1, &one, parentstyle, 0, 1, &none);
        }
        qlong n = 0;
        symbol **names = nullptr;
        if (object_attr_getnames(box, &n, &names) != 0 || !names)
            continue;
        for (qlong i = 0; i < n; i++) {
            symbol *attr = names[i];
            // When the style is kept, the general loop must not reset the two attributes that name
            // it.
            if (keepstyle && (attr == style || attr == parentstyle))
                continue;
            if (is_style_attr(box, attr)) {
                std::vector<atom> now = controller_attrvalues(box, attr);
                // A style attribute is given its present value again, but with the inherited flag
                // at 1; the flag is what changes.
                jpatchercontroller_setattr(c, 1, &one, attr, 1, qlong(now.size()), now.data());
                // The copies made by controller_attrvalues belong to this loop, so their objects
                // are freed once the attribute is set.
                for (atom &a : now)
                    if (a.a_type == ATOM_OBJ && a.a_w.w_obj)
                        object_free(a.a_w.w_obj);
                continue;
            }
            if (object_attr_jboxattr(box, attr) || !object_attr_hasdefault(box, attr) ||
                !object_attr_appearancedefault(box, attr))
                continue;
            qlong k = 0;
            atom *values = nullptr;
            // A failed read or an empty default leaves the attribute as it is and only reports it.
            if (object_attr_attr_getvalueof(box, attr, gensym("default"), &k, &values) != 0 ||
                k <= 0) {
                bug("%s: %s attr uses defaultname, no longer supported",
                    object_classname(box)->name, attr->name);
            } else {
                jpatchercontroller_setattr(c, 1, &one, attr, -1, k, values);
            }
            // Freed on both paths, since the array may exist even when the count was not usable.
            if (values)
                sysmem_freeptr(values);
        }
        sysmem_freeptr(names);
    }
    return 0;
}

} // extern "C"

namespace qor {

void controller_attributes_addmethods(qorclass *c) {
    class_addmethod(c, as_method(setattr_msg), "setattr", ATOM_GIMME, 0);
    class_addmethod(c, as_method(setpatcherattr_msg), "setpatcherattr", ATOM_GIMME, 0);
    class_addmethod(c, as_method(setglobalattr_msg), "setglobalattr", ATOM_GIMME, 0);
    for (const FlagCommand &k : kFlags)
        class_addmethod(c, as_method(flag_msg), k.message, ATOM_GIMME, 0);
}

} // namespace qor
