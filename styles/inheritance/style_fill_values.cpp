/*
** styles/inheritance/style_fill_values.cpp
** An object's own fill as the value of a fill attribute: read as its
** solid colour or as the dictionary, written from a registered
** dictionary's name, a dictionary, or a plain colour.
*/
#include "styles/inheritance/inheritab.h"
#include "patcher/patcher_modernui.h"
#include "styles/inheritance/style_record.h"

#include "qor/symbol.h"
#include "qor/atom.h"
#include "qor/object.h"
#include "qor/post.h"
#include "qor/registry.h"
#include "qor/sysmem.h"
#include "styles/inheritance/default_style.h"

#include <string>

namespace qor {
namespace {

// Passes an object's own fill in and out as attribute atoms. The getter retains the stored fill
// and gives either four colour floats or the dictionary. The setter sorts its input into a name, a
// dictionary or a plain colour, and hands inheritab_fill_store a clone or a newly built fill, not
// the dictionary it was given.
qerr color_out(dictionary *fill, qlong *argc, atom **argv) {
    qlong n = 0;
    atom *c = nullptr;
    if (dictionary_getatoms(fill, style_syms().color, &n, &c) != QERR_NONE || n < 1)
        return QERR_GENERIC;
    // Missing components become 1.0 and atoms past the fourth are dropped: a stored 0.2 0.4 0.6 is
    // read as 0.2 0.4 0.6 1.0.
    for (qlong i = 0; i < 4; ++i)
        atom_setfloat(*argv + i, i < n ? atom_getfloat(c + i) : 1.0);
    return QERR_NONE;
}

// A box being made from a modern document whose dictionary carries the
// attribute's fill dictionary: that fill governs, not the plain colour.
bool creation_fill_governs(symbol *attrname) {
    object *made = gensym("#D")->thing;
    if (!made || !object_classname_compare(made, gensym("dictionary")))
        return false;
    // For "bgfillcolor" the entry looked for is "bgfillcolor_dictionary".
    std::string key = std::string(attrname->name) + "_dictionary";
    if (!dictionary_hasentry(reinterpret_cast<dictionary *>(made), gensym(key.c_str())))
        return false;
    return jpatcher_dictionary_modernui(nullptr) > 0;
}

// Starts from a clone of the fill the object already has, so its other entries outlast a change to
// a plain colour; the defaults are used only when there is none. The result belongs to the caller.
dictionary *plain_colour_fill(object *x, symbol *attrname, qlong argc, atom *argv) {
    dictionary *fill = nullptr;
    if (dictionary *own = inheritab_fill_retain(x, attrname)) {
        fill = dictionary_clone(own);
        object_release(own);
    } else if ((fill = dictionary_new())) {
        style_setfilldefaults(fill);
    }
    if (!fill)
        return nullptr;
    dictionary_appendsym(fill, gensym("type"), gensym("color"));
    dictionary_appendatoms(fill, style_syms().color, argc, argv);
    return fill;
}

} // namespace
} // namespace qor

using namespace qor;

extern "C" {

// An *argc of exactly 4 with an array is how a caller asks for the colour; with other input the
// answer is one object atom holding the dictionary.
qerr object_style_fill_getvalueof(object *x, symbol *attrname, qlong *argc, atom **argv) {
    if (!x || !attrname || !argc || !argv)
        return QERR_BADARG;
    dictionary *fill = inheritab_fill_retain(x, attrname);
    if (!fill) {
        cpost("no fill dictionary\n");
        return QERR_GENERIC;
    }
    qerr r = QERR_NONE;
    if (*argc == 4 && *argv) {
        r = color_out(fill, argc, argv);
    } else if ((r = atom_alloc(argc, argv, nullptr)) == QERR_NONE) {
        atom_setobj(*argv, fill);
        *argc = 1;
    }
    object_release(fill);
    return r;
}

qerr object_style_fill_setvalueof(object *x, symbol *attrname, qlong argc, atom *argv) {
    if (!x || !attrname || argc < 0 || (argc > 0 && !argv))
        return QERR_BADARG;
    inheritab_setflag(x, attrname, kInheritLocal, 0);
    dictionary *fill = nullptr;
    // Two atoms with a symbol second name a registered dictionary, and the first atom is not
    // looked at. A single object atom is taken as the dictionary itself, and other input as a
    // colour.
    if (argc == 2 && atom_gettype(argv + 1) == ATOM_SYM) {
        auto *named = static_cast<dictionary *>(
            object_findregistered(gensym("dictionary"), atom_getsym(argv + 1)));
        if (!named) {
            object_error(x, "%s: no dictionary named %s", attrname->name,
                         atom_getsym(argv + 1)->name);
            return QERR_GENERIC;
        }
        // Cloned, so later edits to the registered dictionary do not reach this object.
        fill = dictionary_clone(named);
    } else if (argc == 1 && atom_gettype(argv) == ATOM_OBJ && atom_getobj(argv)) {
        fill = dictionary_clone(static_cast<dictionary *>(atom_getobj(argv)));
    } else {
        // Reports success without storing, so the plain colour does not replace the fill the
        // document brings; the local flag is already set by then.
        if (creation_fill_governs(attrname))
            return QERR_NONE;
        fill = plain_colour_fill(x, attrname, argc, argv);
    }
    if (!fill)
        return QERR_OUTOFMEM;
    return inheritab_fill_store(x, attrname, fill) ? QERR_NONE : QERR_GENERIC;
}

} // extern "C"
