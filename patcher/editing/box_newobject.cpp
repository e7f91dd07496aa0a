/*
** patcher/editing/box_newobject.cpp
** "newobject": a box made from its dictionary (the form documents use),
** or from a creation message named by the first atom. A class that cannot
** be made leaves a placeholder holding the dictionary, so a document never
** loses a box. The patcher is the loading patcher ("#P") while its box is
** made, and its folder the default path.
*/
#include "patcher/editing/patcher_editing.h"

#include "core/classes/class_record.h"
#include "patcher/editing/editing_internal.h"
#include "patcher/geometry/patcher_geometry.h"
#include "patcher/patchers/patcher_internal.h"
#include "patcher/patchers/patcher_object.h"
#include "patcher/patchers/patchers_hooks.h"
#include "patcher/recovery/patcher_recovery.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/class.h"
#include "qor/dictionary.h"
#include "qor/jbox.h"
#include "qor/linklist.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/path.h"
#include "qor/symbol.h"

using namespace qor;

namespace qor {

LoadingScope::LoadingScope(jpatcher *x, bool app_folder_without_path)
    : pound_p_(gensym("#P")), previous_(pound_p_->thing), path_(path_getdefault()) {
    pound_p_->thing = &x->p_ob;
    if (x->vol)
        path_setdefault(int16_t(x->vol), 0);
    else if (app_folder_without_path && !x->p_loadparent)
        path_setdefault(path_getapppath(), 0);
}

LoadingScope::~LoadingScope() {
    pound_p_->thing = previous_;
    path_setdefault(path_, 0);
}

symbol *box_namespace(jpatcher *x) {
    return x->classnamespace && x->classnamespace->name[0] ? x->classnamespace : gensym("box");
}

void box_made(jpatcher *x, object *box) {
    x->p_newestobject = box;
    jpatcher_appendnewobject(&x->p_ob, box);
    if (x->p_hidenewobjects)
        object_attr_setchar(box, gensym("hidden"), 1);
}

} // namespace qor

namespace {

// Load bangs wait while a box is made.
class LoadbangSuspension {
public:
    LoadbangSuspension() {
        if (patchers_hooks().loadbang_suspend)
            patchers_hooks().loadbang_suspend();
    }
    ~LoadbangSuspension() {
        if (patchers_hooks().loadbang_resume)
            patchers_hooks().loadbang_resume();
    }
    LoadbangSuspension(const LoadbangSuspension &) = delete;
    LoadbangSuspension &operator=(const LoadbangSuspension &) = delete;
};

// Each key of "replaced_args" replaces the box dictionary's own.
void replace_args(dictionary *d) {
    object *replaced = nullptr;
    if (dictionary_getdictionary(d, gensym("replaced_args"), &replaced) != QERR_NONE ||
        !replaced)
        return;
    dictionary_copy_to_existing(reinterpret_cast<dictionary *>(replaced), d);
    dictionary_deleteentry(d, gensym("replaced_args"));
}

object *make_from_dictionary(jpatcher *x, qorclass *c, dictionary *d) {
    atom args[2];
    if (c->c_flags & CLASS_FLAG_DICTIONARY_CONSTRUCTOR) {
        dictionary_appendobject_flags(d, gensym("#P"), &x->p_ob, DICTIONARY_ENTRY_REFERENCE);
        atom_setobj(args, d);
        auto *made =
            static_cast<object *>(object_new_typed(box_namespace(x), c->c_sym, 1, args));
        dictionary_chuckentry(d, gensym("#P"));
        if (made)
            replace_args(d);
        return made;
    }
    atom_setobj(args, &x->p_ob);
    atom_setobj(args + 1, d);
    return static_cast<object *>(object_new_typed(box_namespace(x), c->c_sym, 2, args));
}

// The placeholder writes back the dictionary it was given; the id it
// writes must be the one it has (given, renamed on a clash or new), or
// undo records and line ends would name a box that is not there. The
// controller's stacking keys are no part of the box.
void keep_own_id(object *placeholder) {
    auto *kept = placeholder && object_getmethod(placeholder, gensym("getkeptdictionary"))
                     ? static_cast<dictionary *>(
                           object_method(placeholder, gensym("getkeptdictionary")))
                     : nullptr;
    symbol *id = placeholder ? jbox_get_id(placeholder) : nullptr;
    if (!kept)
        return;
    if (id && id->name[0])
        dictionary_appendsym(kept, gensym("id"), id);
    dictionary_chuckentry(kept, gensym("orderbefore"));
    dictionary_chuckentry(kept, gensym("orderfront"));
}

// A placeholder at "patching_position" when the dictionary has no
// rectangle of its own.
object *make_placeholder(jpatcher *x, symbol *classname, dictionary *d) {
    if (!dictionary_hasentry(d, gensym("patching_rect"))) {
        qlong n = 0;
        atom *at = nullptr;
        if (dictionary_getatoms(d, gensym("patching_position"), &n, &at) == QERR_NONE && n >= 2) {
            atom rect[4];
            atom_setfloat(rect, atom_getfloat(at));
            atom_setfloat(rect + 1, atom_getfloat(at + 1));
            atom_setfloat(rect + 2, 100.);
            atom_setfloat(rect + 3, 20.);
            dictionary_appendatoms(d, gensym("patching_rect"), 4, rect);
        }
    }
    return jpatcher_makejuibogus(&x->p_ob, classname, d);
}

} // namespace

extern "C" {

qerr jpatcher_newobject(object *p, symbol *, qlong argc, atom *argv, atom *result) {
    jpatcher *x = patcher_record(p);
    if (!x || argc < 1 || !argv)
        return QERR_GENERIC;
    LoadingScope loading(x, true);
    LoadbangSuspension suspended;
    object *box = nullptr;
    if (argv[0].a_type == ATOM_OBJ && argv[0].a_w.w_obj &&
        object_classname(argv[0].a_w.w_obj) == gensym("dictionary")) {
        auto *d = reinterpret_cast<dictionary *>(argv[0].a_w.w_obj);
        object *inner = nullptr;
        if (dictionary_getdictionary(d, gensym("box"), &inner) == QERR_NONE && inner)
            d = reinterpret_cast<dictionary *>(inner);
        symbol *classname = nullptr;
        if (dictionary_getsym(d, gensym("qorclass"), &classname) != QERR_NONE || !classname)
            return QERR_GENERIC;
        qorclass *c = class_findbyname_casefree(box_namespace(x), classname);
        box = c ? make_from_dictionary(x, c, d) : nullptr;
        if (!box)
            box = make_placeholder(x, classname, d);
        if (!box)
            return QERR_NONE;
        jpatcher_offsetobject(p, box);
    } else if (argv[0].a_type == ATOM_SYM) {
        // Creation messages answer the box they made.
        using Creation = void *(*)(object *, symbol *, qlong, atom *);
        method m = object_getmethod(p, argv[0].a_w.w_sym);
        box = m ? static_cast<object *>(reinterpret_cast<Creation>(m)(p, argv[0].a_w.w_sym,
                                                                       argc, argv))
                : nullptr;
        if (!box || !patcher_holdsbox(x, box))
            return QERR_GENERIC;
    } else {
        return QERR_GENERIC;
    }
    // A restore under way gives the patchers inside the box their state.
    qor::recovery_prepare_subpatchers(box);
    if (result) {
        atom_setobj(result, box);
        box_made(x, box);
    }
    return QERR_NONE;
}

object *jpatcher_makejuibogus(object *p, symbol *classname, dictionary *box) {
    jpatcher *x = patcher_record(p);
    if (!x)
        return nullptr;
    dictionary *d = box ? dictionary_clone(box) : dictionary_new();
    if (!d)
        return nullptr;
    dictionary_chuckentry(d, gensym("#P"));
    dictionary_appendobject_flags(d, gensym("#P"), p, DICTIONARY_ENTRY_REFERENCE);
    dictionary_appendsym(d, gensym("realclass"), classname ? classname : gensym(""));
    atom arg;
    atom_setobj(&arg, d);
    LoadingScope loading(x, false);
    auto *made = static_cast<object *>(object_new_typed(gensym("box"), gensym("juibogus"), 1, &arg));
    object_free(d);
    keep_own_id(made);
    return made;
}

void jpatcher_appendnewobject(object *p, object *box) {
    jpatcher *x = patcher_record(p);
    if (!x || !x->p_newobjlog || !box)
        return;
    qlong n = linklist_getsize(x->p_newobjlog);
    if (n == 0 || linklist_getindex(x->p_newobjlog, n - 1) != box)
        linklist_append(x->p_newobjlog, box);
}

} // extern "C"
