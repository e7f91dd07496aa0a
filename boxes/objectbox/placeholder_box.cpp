/*
** boxes/objectbox/placeholder_box.cpp
** The placeholder box ("juibogus", box namespace): stands where a box's
** class could not be made, keeping a copy of the box's dictionary, with
** the requested class under "realclass", so that nothing of the document
** is lost.
*/
#include "boxes/base/box_record.h"

#include "core/classes/class_record.h"
#include "files/translation/translation.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/class.h"
#include "qor/dictionary.h"
#include "qor/object.h"
#include "qor/post.h"
#include "qor/symbol.h"

#include <cstddef>
#include <mutex>

namespace {

struct Placeholder {
    jbox b;
    dictionary *kept;  /* the box dictionary as the document gave it */
    symbol *realclass; /* "realclass": the class it stands for */
};

qorclass *g_class = nullptr;
std::once_flag g_once;

void *placeholder_new(symbol *, qlong argc, atom *argv) {
    if (argc < 1 || argv[0].a_type != ATOM_OBJ || !argv[0].a_w.w_obj ||
        object_classname(argv[0].a_w.w_obj) != gensym("dictionary"))
        return nullptr;
    auto *given = reinterpret_cast<dictionary *>(argv[0].a_w.w_obj);
    auto *x = static_cast<Placeholder *>(object_alloc(g_class));
    if (!x)
        return nullptr;
    x->kept = dictionary_clone(given);
    // "#P" and "realclass" came from the patcher, not from the document;
    // the real class goes back as the "qorclass" the document gave.
    if (x->kept) {
        dictionary_chuckentry(x->kept, gensym("#P"));
        dictionary_chuckentry(x->kept, gensym("realclass"));
    }
    if (jbox_new(&x->b, 0, argc, argv) != QERR_NONE) {
        object_free(x);
        return nullptr;
    }
    x->b.b_bogus = 1;
    symbol *realclass = nullptr;
    if (dictionary_getsym(given, gensym("realclass"), &realclass) != QERR_NONE || !realclass)
        realclass = gensym("");
    x->realclass = realclass;
    object_error(&x->b.b_ob, gensym_tr("%s: no such object")->name, realclass->name);
    jbox_ready(&x->b);
    return x;
}

void placeholder_free(Placeholder *x) {
    jbox_free(&x->b);
    if (x->kept)
        object_free(x->kept);
}

// Every entry the document gave, written back as it came; the class it
// stands for is its class in the document, whatever made it.
void placeholder_appendtodictionary(Placeholder *x, dictionary *d) {
    if (!d)
        return;
    if (x->kept)
        dictionary_copyunique(d, x->kept);
    if (x->realclass && x->realclass->name[0])
        dictionary_appendsym(d, gensym("qorclass"), x->realclass);
}

dictionary *placeholder_getkept(Placeholder *x) { return x->kept; }

void make_class() {
    qorclass *c =
        class_new("juibogus", qor::as_method(placeholder_new), qor::as_method(placeholder_free),
                  sizeof(Placeholder), nullptr, ATOM_GIMME, 0);
    if (!c)
        return;
    jbox_initclass(c, 0);
    class_addattr(c, attr_offset_new(gensym("realclass"), gensym("symbol"), 0, nullptr, nullptr,
                                     offsetof(Placeholder, realclass)));
    class_addmethod(c, qor::as_method(placeholder_appendtodictionary), "appendtodictionary",
                    ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(placeholder_getkept), "getkeptdictionary", ATOM_CANT, 0);
    class_register(gensym("box"), c);
    g_class = c;
}

} // namespace

extern "C" void jbox_placeholder_initclass(void) { std::call_once(g_once, make_class); }
