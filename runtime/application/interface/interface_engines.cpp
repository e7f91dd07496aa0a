/*
** runtime/application/interface/interface_engines.cpp
** Graphics engines among the preferences: engines that installed code
** offers join the choices of the "videoengine" and "glengine"
** preferences, and the chosen engine and context are kept by name.
*/
#include "runtime/application/interface/interface.h"
#include "runtime/application/application_record.h"
#include "core/classes/class_record.h"
#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/attrprops.h"
#include "qor/message.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <vector>

namespace {

using qor::ApplicationObject;

symbol *sym(const char *name) { return gensym(name); }

// An entry names the engine and, optionally, the platform it is for;
// entries for other platforms are left alone. The list is not capped:
// installed code may offer more engines than a fixed list would hold.
void installengine(ApplicationObject *x, const char *preference, qlong argc, atom *argv) {
    if (argc < 1 || atom_gettype(argv) != ATOM_SYM)
        return;
    if (argc > 1 && (atom_gettype(argv + 1) != ATOM_SYM || atom_getsym(argv + 1) != sym("mac")))
        return;
    symbol *name = atom_getsym(argv);
    qlong count = 0;
    atom *values = nullptr;
    if (object_attr_attr_getvalueof(x, sym(preference), sym("enumvals"), &count, &values) !=
        QERR_NONE)
        return;
    std::vector<atom> list;
    bool listed = false;
    for (qlong i = 0; i < count; ++i) {
        if (atom_gettype(values + i) == ATOM_SYM && atom_getsym(values + i) == name)
            listed = true;
        list.push_back(values[i]);
    }
    if (values)
        sysmem_freeptr(values);
    if (listed)
        return;
    atom a;
    atom_setsym(&a, name);
    list.push_back(a);
    object_attr_attr_setvalueof(x, sym(preference), sym("enumvals"),
                                static_cast<qlong>(list.size()), list.data());
}

void qor_installvideoengine(ApplicationObject *x, symbol *, qlong argc, atom *argv) {
    installengine(x, "videoengine", argc, argv);
}

void qor_installglengine(ApplicationObject *x, symbol *, qlong argc, atom *argv) {
    installengine(x, "glengine", argc, argv);
}

void qor_setengine(ApplicationObject *x, symbol *s, qlong argc, atom *argv) {
    if (argc > 0 && atom_gettype(argv) == ATOM_SYM)
        object_attr_setsym(x, s, atom_getsym(argv));
}

void qor_getglengine(ApplicationObject *x, symbol *to) {
    symbol *engine = object_attr_getsym(x, sym("glengine"));
    if (to && to->thing && engine && engine->name[0])
        typedmess(to->thing, engine, 0, nullptr);
}

} // namespace

namespace qor {

void application_addenginemessages(qorclass *c) {
    class_addmethod(c, as_method(qor_installvideoengine), "installvideoengine", ATOM_GIMME, 0);
    class_addmethod(c, as_method(qor_installglengine), "installglengine", ATOM_GIMME, 0);
    class_addmethod(c, as_method(qor_setengine), "glengine", ATOM_GIMME, 0);
    class_addmethod(c, as_method(qor_getglengine), "getglengine", ATOM_SYM, 0);
    class_addmethod(c, as_method(qor_setengine), "defaultglcontext", ATOM_GIMME, 0);
    for (const char *name : {"glengine", "getglengine", "defaultglcontext"})
        application_setdocumented(c, name, 0);
}

} // namespace qor
