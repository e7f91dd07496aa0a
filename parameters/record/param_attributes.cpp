/*
** parameters/record/param_attributes.cpp
** The record's attributes with their accessors: each setter keeps the
** record consistent with its type (limits, items, visibility, modulation)
** and ignores input of the wrong kind, keeping the value it had.
*/
#include "parameters/record/param_attributes.h"
#include "parameters/record/param_object.h"
#include "parameters/record/param_symbols.h"

#include "core/attributes/attr_answer.h"
#include "core/classes/class_record.h"
#include "core/messaging/dispatch.h"
#include "files/loading/document_internal.h"
#include "parameters/mapping/mapping_facts_stamp.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/attrprops.h"
#include "qor/jbox.h"
#include "qor/message.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/parameter.h"
#include "qor/post.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

namespace {

using qor::attr_answer_float;
using qor::attr_answer_long;
using Getter = qerr (*)(param_object *, object *, qlong *, atom **);
using Setter = qerr (*)(param_object *, object *, qlong, atom *);

constexpr size_t kItemTextMax = 1024;
constexpr size_t kUnitsTextMax = 4096;

bool is_number(const atom *a) { return a->a_type == ATOM_LONG || a->a_type == ATOM_FLOAT; }

// The text of the atoms joined by blanks, at most `limit` bytes. Symbols
// are taken as they are: quoting them would add a layer of quotes to a
// name with a blank every time a document is saved and read again.
std::string atoms_text(qlong argc, atom *argv, size_t limit) {
    if (argc <= 0 || !argv)
        return {};
    qlong size = 0;
    char *text = nullptr;
    atom_gettext(argc, argv, &size, &text, GETTEXT_NO_QUOTES | GETTEXT_NO_BACKSLASHES);
    std::string out = text ? text : "";
    if (text)
        sysmem_freeptr(text);
    if (out.size() > limit)
        out.resize(limit);
    return out;
}

qerr give_atoms(qlong *argc, atom **argv, qlong n, const atom *values) {
    char alloc = 0;
    if (n <= 0) {
        *argc = 0;
        return QERR_NONE;
    }
    if (atom_alloc_array(n, argc, argv, &alloc) != QERR_NONE || *argc < n)
        return QERR_OUTOFMEM;
    std::copy(values, values + n, *argv);
    *argc = n;
    return QERR_NONE;
}

void replace_atoms(atom *&atoms, qlong &count, qlong n, const atom *values) {
    atom *made = n > 0 ? static_cast<atom *>(sysmem_newptr(n * static_cast<qlong>(sizeof(atom))))
                       : nullptr;
    if (n > 0 && !made)
        return;
    if (made)
        std::copy(values, values + n, made);
    if (atoms)
        sysmem_freeptr(atoms);
    atoms = made;
    count = n;
}

// One symbol per atom, each the atom's text.
void set_symbols(atom *&atoms, qlong &count, qlong argc, atom *argv) {
    std::vector<atom> made(static_cast<size_t>(argc));
    for (qlong i = 0; i < argc; i++)
        atom_setsym(&made[size_t(i)], gensym(atoms_text(1, argv + i, kItemTextMax).c_str()));
    replace_atoms(atoms, count, argc, made.data());
}

// The disabled state of an owner's mirror attribute and of its
// counterpart on the owner's "valueof" attribute, changed together.
void enable_pair(param_object *x, object *valueof, symbol *mirror, symbol *name, bool disable) {
    object *owner = x->owner;
    const bool has_mirror = object_attr_get(owner, mirror) != nullptr;
    const bool has_twin = valueof && object_attr_get(valueof, name);
    if (!has_mirror && !has_twin)
        return;
    const bool now = has_mirror ? object_attr_getdisabled(owner, mirror) != 0
                                : object_attr_getdisabled(valueof, name) != 0;
    if (now == disable)
        return;
    if (has_mirror)
        object_attr_setdisabled(owner, mirror, disable);
    if (has_twin)
        object_attr_setdisabled(valueof, name, disable);
}

void enable_units(param_object *x, object *valueof) {
    const ParamSymbols &k = param_syms();
    enable_pair(x, valueof, k.m_units, k.parameter_units,
                !(x->unitstyle == PARAM_UNIT_CUSTOM && x->type <= PARAM_TYPE_INT));
}

void set_flags(object *target, symbol *name, const char *flags) {
    atom a[5];
    qlong n = 0;
    for (const char *f = flags; *f && n < 5; f++)
        if (*f == '0' || *f == '1')
            atom_setlong(a + n++, *f - '0');
    object_attr_setenumenabled(target, name, n, a);
}

void reapply(param_object *x) { param_object_parameter_setliveval(x, x->liveval); }

// ---- accessors ----

qerr order_set(param_object *x, object *, qlong argc, atom *argv) {
    if (argc == 1 && argv && argv->a_type == ATOM_LONG)
        x->order = argv->a_w.w_long;
    return QERR_NONE;
}

qerr longname_set(param_object *x, object *, qlong argc, atom *argv) {
    const std::string text = atoms_text(argc, argv, kUnitsTextMax);
    if (text.empty())
        return QERR_NONE;
    const ParamSymbols &k = param_syms();
    object_obex_storesym(x, k.old_longname, x->longname);
    x->longname = gensym(text.c_str());
    object *box = nullptr;
    if (x->linknames && x->owner &&
        object_obex_lookup(x->owner, k.box_key, reinterpret_cast<void **>(&box)) == QERR_NONE &&
        box) {
        x->in_name_update = 1;
        jbox_set_varname(box, x->longname);
        x->in_name_update = 0;
    }
    if (!qor::loader_inload())
        param_object_reregister(x);
    return QERR_NONE;
}

// Read and written on the owner's "valueof" attribute.
qerr valueof_attr_get(param_object *x, object *attr, qlong *argc, atom **argv) {
    object *valueof = param_object_valueof_attr(x);
    symbol *name = static_cast<symbol *>(object_method(attr, param_syms().getname));
    if (!valueof || !name)
        return give_atoms(argc, argv, 0, nullptr);
    return object_attr_getvalueof(valueof, name, argc, argv);
}
qerr valueof_attr_set(param_object *x, object *attr, qlong argc, atom *argv) {
    object *valueof = param_object_valueof_attr(x);
    symbol *name = static_cast<symbol *>(object_method(attr, param_syms().getname));
    return valueof && name ? object_attr_setvalueof(valueof, name, argc, argv) : qerr(QERR_NONE);
}

qerr shortname_set(param_object *x, object *, qlong argc, atom *argv) {
    const std::string text = atoms_text(argc, argv, kUnitsTextMax);
    if (!text.empty())
        x->shortname = gensym(text.c_str());
    return QERR_NONE;
}

qerr type_set(param_object *x, object *, qlong argc, atom *argv) {
    if (argc < 1 || !argv)
        return QERR_NONE;
    const int32_t previous = x->type;
    x->type = static_cast<int32_t>(std::clamp<qlong>(atom_getlong(argv), 0, 4));
    param_object_apply_type(x, previous);
    // Only a numeric parameter can be mapped.
    if (x->type != previous)
        qor::mapping::facts_changed();
    return QERR_NONE;
}

qerr mmin_get(param_object *x, object *, qlong *argc, atom **argv) {
    return x->type == PARAM_TYPE_ENUM ? attr_answer_long(argc, argv, 0) : attr_answer_float(argc, argv, x->mmin);
}
qerr mmax_get(param_object *x, object *, qlong *argc, atom **argv) {
    return x->type == PARAM_TYPE_ENUM ? attr_answer_long(argc, argv, x->item_count - 1)
                                      : attr_answer_float(argc, argv, x->mmax);
}

void items_from_max(param_object *x);

qerr mmin_set(param_object *x, object *, qlong argc, atom *argv) {
    if (argc < 1 || !argv)
        return QERR_NONE;
    double v = argv->a_type == ATOM_SYM ? x->mmin : atom_getfloat(argv);
    if (x->type == PARAM_TYPE_ENUM)
        v = 0;
    else if (x->type == PARAM_TYPE_INT)
        v = std::max(v, x->mmax - 255);
    x->mmin = v;
    if (x->automation_value < v)
        x->automation_value = v;
    x->lmin = param_object_parameter_do_mmin_get(x);
    if (x->liveval != param_object_clip_and_step(x, x->liveval))
        param_object_parameter_setliveval(x, x->liveval);
    return QERR_NONE;
}

qerr mmax_set(param_object *x, object *, qlong argc, atom *argv) {
    if (argc < 1 || !argv)
        return QERR_NONE;
    double v = argv->a_type == ATOM_SYM ? x->mmax : atom_getfloat(argv);
    if (x->type == PARAM_TYPE_INT)
        v = std::min(v, x->mmin + 255);
    x->mmax = v;
    if (x->automation_value > v)
        x->automation_value = v;
    if (x->type == PARAM_TYPE_ENUM && x->item_count == 0)
        items_from_max(x);
    x->lmax = param_object_parameter_do_mmax_get(x);
    if (x->liveval != param_object_clip_and_step(x, x->liveval))
        param_object_parameter_setliveval(x, x->liveval);
    return QERR_NONE;
}

qerr enum_get(param_object *x, object *, qlong *argc, atom **argv) {
    return give_atoms(argc, argv, x->item_count, x->items);
}
qerr enum_set(param_object *x, object *, qlong argc, atom *argv) {
    if (argc < 1 || !argv)
        return QERR_NONE;
    set_symbols(x->items, x->item_count, argc, argv);
    param_object_apply_type(x, x->type);
    return QERR_NONE;
}

void items_from_max(param_object *x) {
    const qlong last = std::max<qlong>(0, qor::truncate_float(x->mmax));
    std::vector<atom> items(static_cast<size_t>(std::min<qlong>(last, 1 << 16) + 1));
    for (size_t i = 0; i < items.size(); i++)
        atom_setlong(&items[i], static_cast<qlong>(i));
    set_symbols(x->items, x->item_count, static_cast<qlong>(items.size()), items.data());
}

qerr icons_get(param_object *x, object *, qlong *argc, atom **argv) {
    return give_atoms(argc, argv, x->icon_count, x->icons);
}
qerr icons_set(param_object *x, object *, qlong argc, atom *argv) {
    set_symbols(x->icons, x->icon_count, argv ? argc : 0, argv);
    return QERR_NONE;
}

// The owner's own range wins where it offers one.
bool owner_range(param_object *x, double *lo, double *hi) {
    if (!x->owner)
        return false;
    qlong argc = 0;
    atom *argv = nullptr;
    const bool ok = object_attr_getvalueof(x->owner, param_syms().parameter_minmax, &argc,
                                           &argv) == QERR_NONE &&
                    argc >= 2 && argv && is_number(argv) && is_number(argv + 1);
    if (ok) {
        *lo = atom_getfloat(argv);
        *hi = atom_getfloat(argv + 1);
    }
    if (argv)
        sysmem_freeptr(argv);
    return ok;
}

qerr range_get(param_object *x, object *, qlong *argc, atom **argv) {
    if (x->type == PARAM_TYPE_ENUM)
        return give_atoms(argc, argv, x->item_count, x->items);
    if (!param_type_is_numeric(x->type)) {
        object_error(x->owner, "a %s parameter has no range", x->type == PARAM_TYPE_BLOB ? "Blob" : "File");
        *argc = 0;
        return QERR_GENERIC;
    }
    double lo = x->mmin, hi = x->mmax;
    owner_range(x, &lo, &hi);
    atom r[2];
    if (x->type == PARAM_TYPE_INT) {
        atom_setlong(r, qor::truncate_float(lo));
        atom_setlong(r + 1, qor::truncate_float(hi));
    } else {
        atom_setfloat(r, lo);
        atom_setfloat(r + 1, hi);
    }
    return give_atoms(argc, argv, 2, r);
}

qerr range_set(param_object *x, object *, qlong argc, atom *argv) {
    if (!argv || argc < 2 || !param_type_is_numeric(x->type))
        return QERR_NONE;
    if (x->type != PARAM_TYPE_ENUM && (!is_number(argv) || !is_number(argv + 1)))
        return QERR_NONE;
    std::vector<atom> range(argv, argv + argc);
    // The owner may take the range, or answer with one of its own; while
    // it is taking one it offers nothing, and the offer in progress ends it.
    if (x->owner) {
        qlong n = 0;
        atom *given = range.data(), *out = nullptr;
        object_parameter_minmax_set_fromrange(x->owner, x->type, given, given + 1, argc, given, &n,
                                              &out);
        if (out && out != given) {
            range.assign(out, out + n);
            sysmem_freeptr(out);
        } else if (!out) {
            return QERR_NONE;
        }
        if (range.size() < (x->type == PARAM_TYPE_ENUM ? 1u : 2u))
            return QERR_NONE;
        argc = static_cast<qlong>(range.size());
    }
    const ParamSymbols &k = param_syms();
    if (x->type == PARAM_TYPE_ENUM) {
        object_attr_setvalueof(x, k.parameter_enum, argc, range.data());
        return QERR_NONE;
    }
    atom lo = range[0], hi = range[1];
    if (x->type == PARAM_TYPE_INT) {
        const qlong a = atom_getlong(&lo), b = atom_getlong(&hi);
        const qlong mn = std::min(a, b);
        const qlong mx = std::min(std::max(a, b), mn + 255);
        x->mmin = static_cast<double>(mn);
        x->mmax = static_cast<double>(mx);
        object_attr_setlong(x, k.parameter_mmin, mn);
        object_attr_setlong(x, k.parameter_mmax, mx);
    } else {
        const double a = atom_getfloat(&lo), b = atom_getfloat(&hi);
        // Lower the minimum first when the new range lies below the old
        // one, so that neither setter sees its end cross the other.
        object_attr_setfloat(x, k.parameter_mmin, std::min(a, b));
        object_attr_setfloat(x, k.parameter_mmax, std::max(a, b));
    }
    return QERR_NONE;
}

qerr liveval_get(param_object *x, object *, qlong *argc, atom **argv) {
    object *valueof = param_object_valueof_attr(x);
    const ParamSymbols &k = param_syms();
    if (valueof && object_attr_get(valueof, k.parameter_liveval))
        return attr_answer_float(argc, argv, object_attr_getfloat(valueof, k.parameter_liveval));
    return attr_answer_float(argc, argv, x->liveval);
}
qerr liveval_set(param_object *x, object *, qlong argc, atom *argv) {
    if (argc >= 1 && argv && x->loaded)
        param_object_parameter_setliveval(x, atom_getfloat(argv));
    return QERR_NONE;
}

qerr modmode_get(param_object *x, object *, qlong *argc, atom **argv) {
    qlong mode = 0;
    if (x->type == PARAM_TYPE_FLOAT)
        mode = x->modmode;
    else if (x->type == PARAM_TYPE_INT && x->modmode == PARAM_MOD_ABSOLUTE)
        mode = PARAM_MOD_ABSOLUTE;
    return attr_answer_long(argc, argv, mode);
}
qerr modmode_set(param_object *x, object *, qlong argc, atom *argv) {
    if (argc < 1 || !argv)
        return QERR_NONE;
    qlong mode = std::clamp<qlong>(atom_getlong(argv), 0, 4);
    if (x->type == PARAM_TYPE_INT && mode != PARAM_MOD_ABSOLUTE)
        mode = 0;
    else if (x->type > PARAM_TYPE_INT)
        mode = 0;
    const bool changed = mode != x->modmode;
    x->modmode = static_cast<int32_t>(mode);
    if (x->owner) {
        const ParamSymbols &k = param_syms();
        object *valueof = param_object_valueof_attr(x);
        const bool off = mode != PARAM_MOD_ABSOLUTE;
        if (object_attr_get(x->owner, k.m_modrange))
            object_attr_setdisabled(x->owner, k.m_modrange, off);
        if (valueof && object_attr_get(valueof, k.parameter_modrange))
            object_attr_setdisabled(valueof, k.parameter_modrange, off);
    }
    if (changed) {
        x->modulation_value = mode == PARAM_MOD_UNIPOLAR ? 1.0 : 0.0;
        x->modulation_ramp.rate = 0;
    }
    return QERR_NONE;
}

qerr modbound_set(param_object *x, object *attr, qlong argc, atom *argv) {
    if (argc < 1 || !argv)
        return QERR_NONE;
    symbol *name = static_cast<symbol *>(object_method(attr, param_syms().getname));
    if (name == param_syms().parameter_modmin)
        x->modmin = atom_getfloat(argv);
    else
        x->modmax = atom_getfloat(argv);
    return QERR_NONE;
}

qerr modrange_get(param_object *x, object *, qlong *argc, atom **argv) {
    atom r[2];
    atom_setfloat(r, x->modmin);
    atom_setfloat(r + 1, x->modmax);
    return give_atoms(argc, argv, 2, r);
}
qerr modrange_set(param_object *x, object *, qlong argc, atom *argv) {
    if (argc < 2 || !argv || argv[0].a_type == ATOM_SYM || argv[1].a_type == ATOM_SYM)
        return QERR_NONE;
    const double a = atom_getfloat(argv), b = atom_getfloat(argv + 1);
    x->modmin = std::min(a, b);
    x->modmax = std::max(a, b);
    return QERR_NONE;
}

qerr initial_enable_set(param_object *x, object *, qlong argc, atom *argv) {
    if (argc < 1 || !argv)
        return QERR_NONE;
    x->initial_enable = atom_getlong(argv) ? 1 : 0;
    // Copying the owner's value into the initial value on the way in
    // belongs to the object-side interface.
    return QERR_NONE;
}

qerr initial_get(param_object *x, object *, qlong *argc, atom **argv) {
    qlong n = 0;
    atom *values = nullptr;
    if (x->initial)
        atomarray_getatoms(x->initial, &n, &values);
    return give_atoms(argc, argv, n, values);
}

qerr initial_set(param_object *x, object *, qlong argc, atom *argv) {
    if (argc < 1 || !argv) {
        if (x->initial)
            object_free(x->initial);
        x->initial = nullptr;
        return QERR_NONE;
    }
    atomarray *made = nullptr;
    object *first = argv->a_type == ATOM_OBJ ? static_cast<object *>(argv->a_w.w_obj) : nullptr;
    if (first && object_classname(first) == gensym("atomarray")) {
        made = atomarray_clone(reinterpret_cast<atomarray *>(first));
    } else {
        const qlong n = param_type_is_numeric(x->type) ? 1 : argc;
        std::vector<atom> fixed(static_cast<size_t>(n));
        for (qlong i = 0; i < n; i++)
            parameter_atom_fix_objects(argv + i, &fixed[size_t(i)], 0);
        made = atomarray_new(n, fixed.data());
    }
    if (!made) {
        object_error(x->owner, "the initial value could not be copied");
        return QERR_OUTOFMEM;
    }
    atomarray_flags(made, ATOMARRAY_OWNS_OBJECTS);
    if (x->initial)
        object_free(x->initial);
    x->initial = made;
    if (!x->loaded) {
        qlong n = 0;
        atom *values = nullptr;
        atomarray_getatoms(made, &n, &values);
        param_object_parameter_setblobval(x, n, values);
    }
    return QERR_NONE;
}

qerr unitstyle_set(param_object *x, object *, qlong argc, atom *argv) {
    if (!x->owner || argc < 1 || !argv)
        return QERR_NONE;
    x->unitstyle = static_cast<int32_t>(std::clamp<qlong>(atom_getlong(argv), 0, 10));
    enable_units(x, param_object_valueof_attr(x));
    return QERR_NONE;
}

qerr steps_set(param_object *x, object *, qlong argc, atom *argv) {
    if (argc < 1 || !argv)
        return QERR_NONE;
    x->steps = std::max<qlong>(0, atom_getlong(argv));
    reapply(x);
    return QERR_NONE;
}

qerr units_set(param_object *x, object *, qlong argc, atom *argv) {
    x->units = gensym(atoms_text(argv ? argc : 0, argv, kUnitsTextMax).c_str());
    return QERR_NONE;
}

qerr invisible_get(param_object *x, object *, qlong *argc, atom **argv) {
    qlong v = x->invisible;
    if (!param_type_is_numeric(x->type))
        v = v < 2 ? 1 : 2;
    return attr_answer_long(argc, argv, v);
}
qerr invisible_set(param_object *x, object *, qlong argc, atom *argv) {
    if (argc < 1 || !argv)
        return QERR_NONE;
    const qlong v = atom_getlong(argv);
    if (param_type_is_numeric(x->type))
        x->invisible = static_cast<char>(v <= 0 ? 0 : v == 1 ? 1 : 2);
    else
        x->invisible = static_cast<char>(v < 2 ? 1 : 2);
    return QERR_NONE;
}

qerr type_enable_set(param_object *x, object *, qlong argc, atom *argv) {
    x->type_enable = static_cast<char>(argc >= 1 && argv ? atom_getlong(argv) : 0);
    if (object *valueof = param_object_valueof_attr(x))
        if (object_attr_get(valueof, param_syms().parameter_type_enable))
            object_attr_setchar(valueof, param_syms().parameter_type_enable, x->type_enable);
    return QERR_NONE;
}

qerr learning_get(param_object *x, object *, qlong *argc, atom **argv) {
    object *device = param_object_get_device(x);
    const qlong v = device ? reinterpret_cast<qlong>(object_method(
                                 device, param_syms().getlearningcolor, x))
                           : 0;
    return attr_answer_long(argc, argv, v);
}

qerr mapping_index_set(param_object *x, object *, qlong argc, atom *argv) {
    if (argc == 1 && argv && argv->a_type == ATOM_LONG) {
        x->mapping_index = argv->a_w.w_long;
        return QERR_NONE;
    }
    object_error(x->owner ? x->owner : &x->ob, "parameter_mapping_index takes one whole number");
    return QERR_BADARG;
}

qerr fileref_path_set(param_object *x, object *, qlong argc, atom *argv) {
    if (argc < 1 || !argv || argv->a_type != ATOM_SYM)
        return QERR_NONE;
    x->fileref_path = argv->a_w.w_sym;
    param_object_fileref_changed(x);
    return QERR_NONE;
}

// ---- the table ----

struct AttrRow {
    const char *name;
    const char *type;
    qlong flags;
    Getter get;
    Setter set;
    size_t offset;
};

#define AT(field) offsetof(param_object, field)
constexpr qlong kUserReadOnly = ATTR_FLAG_USER_NOSET;
constexpr qlong kHidden = ATTR_FLAG_USER_NOGET | ATTR_FLAG_USER_NOSET;

const AttrRow kRows[] = {
    {"parameter_order", "long", 0, nullptr, order_set, AT(order)},
    {"parameter_index", "long", kHidden, nullptr, nullptr, AT(index)},
    {"parameter_linknames", "char", 0, nullptr, nullptr, AT(linknames)},
    {"parameter_longname", "symbol", 0, nullptr, longname_set, AT(longname)},
    {"parameter_scriptname", "symbol", 0, valueof_attr_get, valueof_attr_set, 0},
    {"parameter_shortname", "symbol", 0, nullptr, shortname_set, AT(shortname)},
    {"parameter_type", "int32", 0, nullptr, type_set, AT(type)},
    {"parameter_mmin", "float64", 0, mmin_get, mmin_set, AT(mmin)},
    {"parameter_mmax", "float64", 0, mmax_get, mmax_set, AT(mmax)},
    {"parameter_qorval", "atom", 0, valueof_attr_get, valueof_attr_set, 0},
    {"parameter_enum", "atom", 0, enum_get, enum_set, 0},
    {"parameter_enum_icons", "atom", 0, icons_get, icons_set, 0},
    {"parameter_range", "atom", 0, range_get, range_set, 0},
    {"parameter_lmin", "float64", 0, nullptr, nullptr, AT(lmin)},
    {"parameter_lmax", "float64", 0, nullptr, nullptr, AT(lmax)},
    {"parameter_liveval", "float64", 0, liveval_get, liveval_set, AT(liveval)},
    {"parameter_modmode", "int32", 0, modmode_get, modmode_set, AT(modmode)},
    {"parameter_modmin", "float64", 0, nullptr, modbound_set, AT(modmin)},
    {"parameter_modmax", "float64", 0, nullptr, modbound_set, AT(modmax)},
    {"parameter_modrange", "atom", 0, modrange_get, modrange_set, 0},
    {"parameter_initial_enable", "char", 0, nullptr, initial_enable_set, AT(initial_enable)},
    {"parameter_initial", "atom", 0, initial_get, initial_set, 0},
    {"parameter_initial_editable", "char", 0, valueof_attr_get, valueof_attr_set, 0},
    {"parameter_unitstyle", "int32", 0, nullptr, unitstyle_set, AT(unitstyle)},
    {"parameter_exponent", "float64", 0, nullptr, nullptr, AT(exponent)},
    {"parameter_steps", "long", 0, nullptr, steps_set, AT(steps)},
    {"parameter_speedlim", "float64", 0, nullptr, nullptr, AT(speedlim)},
    {"parameter_defer", "char", 0, nullptr, nullptr, AT(defer)},
    {"parameter_units", "symbol", 0, nullptr, units_set, AT(units)},
    {"parameter_info", "symbol", 0, nullptr, nullptr, AT(info)},
    {"parameter_bogus", "int32", 0, nullptr, nullptr, AT(bogus)},
    {"parameter_focus", "char", kUserReadOnly, nullptr, nullptr, AT(focus)},
    {"parameter_annotation_name", "symbol", 0, nullptr, nullptr, AT(annotation_name)},
    {"parameter_invisible", "char", 0, invisible_get, invisible_set, AT(invisible)},
    {"parameter_type_enable", "char", 0, nullptr, type_enable_set, AT(type_enable)},
    {"parameter_automation_value", "float64", 0, nullptr, nullptr, AT(automation_value)},
    {"parameter_modulation_value", "float64", 0, nullptr, nullptr, AT(modulation_value)},
    {"parameter_automation_state", "int32", 0, nullptr, nullptr, AT(automation_state)},
    {"parameter_dirty", "char", 0, nullptr, nullptr, AT(dirty)},
    {"parameter_assignment_text_midi", "symbol", 0, nullptr, nullptr, AT(text_midi)},
    {"parameter_assignment_text_key", "symbol", 0, nullptr, nullptr, AT(text_key)},
    {"parameter_assignment_text_macro", "symbol", 0, nullptr, nullptr, AT(text_macro)},
    {"parameter_learning_mode", "int32", kUserReadOnly, learning_get, nullptr, AT(learning_mode)},
    {"parameter_mapping_index", "long", 0, nullptr, mapping_index_set, AT(mapping_index)},
    {"parameter_fileref_path", "symbol", kUserReadOnly, nullptr, fileref_path_set,
     AT(fileref_path)},
    {"parameter_fileref_displaypath", "symbol", kUserReadOnly, nullptr, nullptr,
     AT(fileref_displaypath)},
    {"parameter_fileref_displayname", "symbol", kUserReadOnly, nullptr, nullptr,
     AT(fileref_displayname)},
    {"parameter_noblobcache", "char", 0, nullptr, nullptr, AT(noblobcache)},
};
#undef AT

} // namespace

void param_object_addattributes(qorclass *c) {
    for (const AttrRow &r : kRows) {
        object *attr = attr_offset_new(gensym(r.name), gensym(r.type), r.flags,
                                       qor::as_method(r.get),
                                       qor::as_method(r.set),
                                       static_cast<qlong>(r.offset));
        class_addattr(c, attr);
    }
    class_attr_addattr_parse(c, gensym("parameter_index"), gensym("invisible"), gensym("long"),
                             0, "1");
    class_attr_addattr_parse(c, gensym("parameter_mapping_index"), gensym("invisible"),
                             gensym("long"), 0, "1");
}

void param_object_apply_type(param_object *x, int32_t previous) {
    const ParamSymbols &k = param_syms();
    const int32_t type = x->type;
    if (type == PARAM_TYPE_ENUM && x->item_count < 2) {
        atom two[2];
        atom_setlong(two, 0);
        atom_setlong(two + 1, 1);
        set_symbols(x->items, x->item_count, 2, two);
    }
    if (param_type_is_numeric(type)) {
        x->lmin = param_object_parameter_do_mmin_get(x);
        x->lmax = param_object_parameter_do_mmax_get(x);
        param_object_parameter_setliveval(x, x->liveval);
    }
    atom visibility;
    atom_setlong(&visibility, x->invisible);
    invisible_set(x, nullptr, 1, &visibility);
    if (x->owner) {
        object *owner = x->owner;
        object *valueof = param_object_valueof_attr(x);
        if (object_attr_get(owner, k.parameter_mappable))
            object_attr_setdisabled(owner, k.parameter_mappable, type > PARAM_TYPE_ENUM);
        const bool atoms = type > PARAM_TYPE_ENUM;
        enable_pair(x, valueof, k.m_range, k.parameter_range, atoms);
        enable_pair(x, valueof, k.m_exponent, k.parameter_exponent, atoms);
        enable_pair(x, valueof, k.m_steps, k.parameter_steps, atoms);
        enable_pair(x, valueof, k.m_speedlim, k.parameter_speedlim, atoms);
        enable_pair(x, valueof, k.m_defer, k.parameter_defer, atoms);
        enable_pair(x, valueof, k.m_unitstyle, k.parameter_unitstyle, type > PARAM_TYPE_INT);
        enable_units(x, valueof);
        enable_pair(x, valueof, k.m_info, k.parameter_info, atoms);
        enable_pair(x, valueof, k.m_modmode, k.parameter_modmode, type > PARAM_TYPE_INT);
        enable_pair(x, valueof, k.m_modrange, k.parameter_modrange,
                    type >= PARAM_TYPE_ENUM || x->modmode != PARAM_MOD_ABSOLUTE);
        enable_pair(x, valueof, k.m_enum_icons, k.parameter_enum_icons,
                    type != PARAM_TYPE_ENUM);
        if (valueof && object_attr_get(valueof, k.parameter_modmode)) {
            static const char *const mod_flags[] = {"1 1 1 1 1", "1 0 0 0 1", "1 0 0 0 0",
                                                    "0 0 0 0 0", "0 0 0 0 0"};
            set_flags(valueof, k.parameter_modmode, mod_flags[type]);
            set_flags(owner, k.m_modmode, mod_flags[type]);
            if (object *mirror = object_attr_get(owner, k.m_modmode))
                object_notify(owner, k.attr_modified, mirror);
            const char *shown = atoms ? "0 1 1" : "1 1 1";
            set_flags(valueof, k.parameter_invisible, shown);
            set_flags(owner, k.m_invisible, shown);
        }
    }
    if (type != previous && param_type_is_numeric(type)) {
        qlong argc = 0;
        atom *argv = nullptr;
        if (range_get(x, nullptr, &argc, &argv) == QERR_NONE && argc > 0)
            range_set(x, nullptr, argc, argv);
        if (argv)
            sysmem_freeptr(argv);
    }
}
