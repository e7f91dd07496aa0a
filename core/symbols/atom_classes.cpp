/*
** core/symbols/atom_classes.cpp — atoms that hold objects of the value classes:
** class tests for strings, atom arrays and dictionaries, the object of a
** named class, and posting a dictionary as one line of JSON text.
*/
#include "core/dictionaries/dictionary_internal.h"

#include "qor/atom.h"
#include "qor/json.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/post.h"
#include "qor/symbol.h"

namespace {

bool holds(const atom *a, symbol *classname) {
    return a && a->a_type == ATOM_OBJ && qor::object_is_named(a->a_w.w_obj, classname);
}

} // namespace

extern "C" {

qlong atomisstring(const atom *a) { return holds(a, qor::dictionary_symbols().string); }

qlong atomisatomarray(const atom *a) { return holds(a, qor::dictionary_symbols().atomarray); }

qlong atomisdictionary(const atom *a) { return holds(a, qor::dictionary_symbols().dictionary); }

void *atom_getobjclass(const atom *a, symbol *classname) {
    return classname && holds(a, classname) ? a->a_w.w_obj : nullptr;
}

void postdictionary(object *d) {
    object *writer = jsonwriter_new();
    if (!writer)
        return;
    object_method(writer, gensym("writedictionary"), d);
    handle output = nullptr;
    object_method(writer, gensym("getoutput"), &output);
    if (output && *output && **output)
        poststring(*output);
    object_free(writer);
}

} // extern "C"
