/*
** patcher/editing/box_newinstance.cpp
** Typed creation: a box made by a creation message with legacy arguments
** ("newex", "message", "user" and the like). The arguments are prepared
** as the classes expect them: the patcher first, a dictionary for classes
** built from one.
*/
#include "patcher/editing/patcher_editing.h"

#include "core/classes/class_record.h"
#include "patcher/editing/editing_internal.h"
#include "patcher/geometry/patcher_geometry.h"
#include "patcher/patchers/patcher_internal.h"
#include "patcher/patchers/patcher_object.h"
#include "patcher/patchers/patchers_hooks.h"

#include "qor/atom.h"
#include "qor/class.h"
#include "qor/dictionary.h"
#include "qor/object.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <vector>

using namespace qor;

namespace {

// The standard keys of a legacy object box: x, y, width, a font word,
// then the box text.
void legacy_newex_keys(dictionary *d, qlong argc, atom *argv) {
    // All three of x, y and width must be present, or no rectangle is written. The old form has no
    // height, so 20 is filled in: 30 40 80 gives the rectangle 30, 40, 80, 20.
    if (argc >= 3) {
        atom rect[4];
        atom_setfloat(rect, atom_getfloat(argv));
        atom_setfloat(rect + 1, atom_getfloat(argv + 1));
        atom_setfloat(rect + 2, atom_getfloat(argv + 2));
        atom_setfloat(rect + 3, 20.);
        dictionary_appendatoms(d, gensym("patching_rect"), 4, rect);
    }
    // Index 3 is the font word and is skipped. With six atoms, two remain from index 4 on, and
    // they are joined into one text.
    if (argc > 4) {
        qlong size = 0;
        char *text = nullptr;
        if (atom_gettext(argc - 4, argv + 4, &size, &text, 0) == QERR_NONE && text) {
            dictionary_appendstring(d, gensym("text"), text);
            sysmem_freeptr(text);
        }
    }
}

} // namespace

extern "C" {

// On success the caller owns the array in outv and frees it with sysmem_freeptr; classname is
// rewritten only then. The first atom is the patcher, or a new dictionary for classes built from
// one.
qerr jpatcher_newinstance_prepareargs(object *p, symbol **classname, qlong argc, atom *argv,
                                      qlong *outc, atom **outv) {
    jpatcher *x = patcher_record(p);
    if (!x || !classname || !*classname || !outc || !outv || (argc > 0 && !argv))
        return QERR_GENERIC;
    *outc = 0;
    *outv = nullptr;
    symbol *cls = *classname;
    bool twobyte = false;
    // "user" only wraps the real class name, which is taken off the front. So "user com 10 20"
    // becomes class "comment" with the patcher, "twobytecomment", 10 and 20 as arguments.
    if (cls == gensym("user")) {
        if (argc < 1 || argv[0].a_type != ATOM_SYM)
            return QERR_GENERIC;
        cls = argv[0].a_w.w_sym;
        argc--;
        argv++;
        if (cls == gensym("com")) {
            cls = gensym("comment");
            twobyte = true;
        }
    }
    if (cls == gensym("preset") && gensym("_preset")->thing)
        return QERR_GENERIC;
    if (cls == gensym("vpicture"))
        cls = gensym("fpic");
    std::vector<atom> args(1 + (twobyte ? 1 : 0) + size_t(argc));
    atom_setobj(&args[0], p);
    if (twobyte)
        atom_setsym(&args[1], gensym("twobytecomment"));
    for (qlong i = 0; i < argc; i++)
        args[size_t(i) + (twobyte ? 2 : 1)] = argv[i];
    // The lookup ignores case, and a dictionary class takes on its registered spelling. An unknown
    // class is no error here: its arguments go on with the patcher first.
    qorclass *c = class_findbyname_casefree(box_namespace(x), cls);
    if (c && (c->c_flags & CLASS_FLAG_DICTIONARY_CONSTRUCTOR)) {
        cls = c->c_sym;
        dictionary *d = dictionary_new();
        if (!d)
            return QERR_OUTOFMEM;
        dictionary_appendobject_flags(d, gensym("#P"), p, DICTIONARY_ENTRY_REFERENCE);
        // The dictionary takes the patcher's slot; later code tells the two apart by comparing
        // this atom with p.
        atom_setobj(&args[0], d);
        if (cls == gensym("newex") || cls == gensym("newobj")) {
            if (auto stdargs = patchers_hooks().newobj_stdargs)
                stdargs(d, cls, argc, argv);
            else
                legacy_newex_keys(d, argc, argv);
            // The old arguments are now inside the dictionary, so it alone is passed on.
            args.resize(1);
        } else if (method stdargs = class_method(c, gensym("stdargs"));
                   stdargs && stdargs != method_false) {
            // The class reads its own old-format arguments into the box
            // dictionary (a box rectangle, names, flags).
            using Fn = void (*)(dictionary *, symbol *, qlong, atom *);
            reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(stdargs))(d, cls, argc, argv);
            args.resize(1);
        }
    }
    auto *out = static_cast<atom *>(sysmem_newptr(qlong(args.size() * sizeof(atom))));
    if (!out) {
        // Only a dictionary made above may be freed here, never the patcher itself.
        if (args[0].a_w.w_obj != p)
            object_free(args[0].a_w.w_obj);
        return QERR_OUTOFMEM;
    }
    for (size_t i = 0; i < args.size(); i++)
        out[i] = args[i];
    *outc = qlong(args.size());
    *outv = out;
    *classname = cls;
    return QERR_NONE;
}

// Prepares the arguments, makes the box and falls back to a placeholder if the class makes none.
// The result is null if preparation or the placeholder fails too.
object *jpatcher_newinstance(object *p, symbol *classname, qlong argc, atom *argv) {
    jpatcher *x = patcher_record(p);
    if (!x)
        return nullptr;
    // Restores the previous "#P" and default path on every return below. With false, a patcher
    // without a volume leaves the default path as it is.
    LoadingScope loading(x, false);
    symbol *cls = classname;
    qlong n = 0;
    atom *args = nullptr;
    if (jpatcher_newinstance_prepareargs(p, &cls, argc, argv, &n, &args) != QERR_NONE)
        return nullptr;
    // A lone object that is not the patcher is the prepared dictionary. It must outlive the
    // constructor call, so it is freed only after that.
    object *owned = n == 1 && args[0].a_type == ATOM_OBJ && args[0].a_w.w_obj != p
                        ? args[0].a_w.w_obj
                        : nullptr;
    auto *box = static_cast<object *>(object_new_typed(box_namespace(x), cls, n, args));
    if (owned)
        object_free(owned);
    sysmem_freeptr(args);
    if (!box) {
        dictionary *d = dictionary_new();
        if (d && argc >= 2) {
            atom rect[4];
            atom_setfloat(rect, atom_getfloat(argv));
            atom_setfloat(rect + 1, atom_getfloat(argv + 1));
            atom_setfloat(rect + 2, 100.);
            atom_setfloat(rect + 3, 20.);
            dictionary_appendatoms(d, gensym("patching_rect"), 4, rect);
        }
        // The placeholder works on a clone of d, or on a new dictionary when d is null, so d is
        // still ours to free.
        box = jpatcher_makejuibogus(p, cls, d);
        if (d)
            object_free(d);
    }
    if (box) {
        // Placeholders take this path as well, so they are offset, logged and hidden like any
        // other new box.
        jpatcher_offsetobject(p, box);
        box_made(x, box);
    }
    return box;
}

} // extern "C"
