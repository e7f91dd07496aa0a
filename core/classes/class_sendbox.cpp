/*
** core/classes/class_sendbox.cpp
** "sendbox", the method every box class gets at registration: it passes a
** message on to the box that holds the object.
*/
#include "core/classes/class_registry.h"
#include "qor/message.h"
#include "qor/obex.h"

using namespace qor;

extern "C" {

qerr object_sendbox(object *x, symbol *, qlong argc, atom *argv) {
    class_symbols_init();
    void *box = nullptr;
    object_obex_lookup(x, g_sym.boxref, &box);
    if (!box || argc < 1 || !argv || argv[0].a_type != ATOM_SYM)
        return QERR_GENERIC;
    symbol *selector = argv[0].a_w.w_sym;
    if (!selector || !selector->name[0])
        return QERR_GENERIC;
    return object_method_typed(box, selector, argc - 1, argv + 1, nullptr);
}

} // extern "C"
