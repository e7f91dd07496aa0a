/*
** runtime/application/plivet_placeholder.cpp
** The video extension's placeholder, bound to "plivet" and "wug" until
** the extension binds its own object: the first message loads the
** extension, and later ones are passed on to it.
*/
#include "runtime/application/application_record.h"
#include "core/classes/class_record.h"
#include "qor/atom.h"
#include "qor/class.h"
#include "qor/fileformat.h"
#include "qor/legacy.h"
#include "qor/locatefile.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/path.h"
#include "qor/post.h"
#include "qor/symbol.h"
#include "qor/utils.h"

namespace {

// A message that reaches the placeholder loads the extension by making one wug.matrix object, then
// checks whether "plivet" is now bound to something other than the placeholder. If so, that
// message and the later ones go to whatever is bound. plivetdummy_initclass must run before
// plivetdummy_new can make an object, since it supplies the class.
struct Placeholder {
    object ob;
    qlong loaded;
};

qorclass *placeholder_class = nullptr;

void forward(object *to, symbol *s, qlong argc, atom *argv) {
    typedmess(to, s, static_cast<int16_t>(argc), argv);
}

bool extension_present() {
    char name[PATH_FILENAME_MAX];
    strncpy_zero(name, "wug.matrix", sizeof name);
    uint32_t types[TYPELIST_MAX];
    int16_t count = 0;
    typelist_make(types, TYPELIST_EXTERNALS, &count);
    int16_t path = 0;
    uint32_t type = 0;
    return locatefile_extended(name, &path, &type, types, count) == QERR_NONE;
}

void placeholder_anything(Placeholder *x, symbol *s, qlong argc, atom *argv) {
    symbol *plivet = gensym("plivet");
    if (x->loaded) {
        // Forwarding to the placeholder itself would come straight back here without end.
        if (plivet->thing && plivet->thing != &x->ob)
            forward(plivet->thing, s, argc, argv);
        return;
    }
    // Nothing is posted when the extension's file isn't found, and loaded stays 0, so the next
    // message searches again.
    if (!extension_present())
        return;
    object *made = static_cast<object *>(newinstance(gensym("wug.matrix"), 0, nullptr));
    if (!made) {
        post("plivetdummy: could not initialize Plivet");
        return;
    }
    // Having made an object isn't enough: if the binding didn't move, forwarding would re-enter
    // this method with loaded still 0.
    if (plivet->thing == &x->ob || !plivet->thing) {
        post("plivetdummy: could not initialize Plivet");
    } else {
        forward(plivet->thing, s, argc, argv);
        x->loaded = 1;
    }
    // The object served only to bring the extension in; messages go to the bound object instead.
    object_free(made);
}

} // namespace

namespace qor {

void plivetdummy_initclass() {
    if (placeholder_class)
        return;
    qorclass *c = class_new("plivetdummy", nullptr, nullptr, sizeof(Placeholder), nullptr, 0);
    if (!c)
        return;
    class_addmethod(c, as_method(placeholder_anything), "anything", ATOM_GIMME, 0);
    class_register(gensym("nobox"), c);
    placeholder_class = c;
}

// An existing binding wins, so the result may not be a Placeholder. A newly made one isn't bound
// here.
object *plivetdummy_new() {
    if (object *bound = gensym("plivet")->thing)
        return bound;
    if (!placeholder_class)
        return nullptr;
    auto *x = static_cast<Placeholder *>(object_alloc(placeholder_class));
    if (x)
        x->loaded = 0;
    return x ? &x->ob : nullptr;
}

} // namespace qor
