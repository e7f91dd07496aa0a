/*
** patcher/lines/lines_class.cpp
** The patcher's line messages, added to the patcher class.
*/
#include "patcher/lines/patcher_lines.h"

#include "core/classes/class_record.h"

#include "qor/atom.h"
#include "qor/class.h"

#include <cstdint>

namespace {

// A message's answer carries the code, -1 included, as its pointer value.
void *answer(qerr err) { return reinterpret_cast<void *>(static_cast<intptr_t>(err)); }

// Success, 0, reaches the sender as a null pointer and -1 as a pointer with every bit set, so the
// result has to be read as a code, not as an object.
void *connect_msg(object *p, symbol *s, qlong argc, atom *argv) {
    return answer(jpatcher_connect(p, s, argc, argv));
}

void *disconnect_msg(object *p, symbol *s, qlong argc, atom *argv) {
    return answer(jpatcher_disconnect(p, s, argc, argv));
}

void *sendpatchline_msg(object *p, symbol *s, qlong argc, atom *argv) {
    return answer(jpatcher_sendpatchline(p, s, argc, argv));
}

// The answer travels in the result atom that ATOM_GIMMEBACK adds to the arguments; the null return
// carries no error code.
void *newpatchline_msg(object *p, symbol *s, qlong argc, atom *argv, atom *result) {
    jpatcher_newpatchline(p, s, argc, argv, result);
    return nullptr;
}

// The selector is dropped because jpatcher_restorelines takes only the atoms.
void *restorelines_msg(object *p, symbol *, qlong argc, atom *argv) {
    return answer(jpatcher_restorelines(p, argc, argv));
}

} // namespace

extern "C" void jpatcher_lines_initclass(qorclass *c) {
    class_addmethod(c, qor::as_method(connect_msg), "connect", ATOM_GIMME, 0);
    class_addmethod(c, qor::as_method(disconnect_msg), "disconnect", ATOM_GIMME, 0);
    class_addmethod(c, qor::as_method(sendpatchline_msg), "sendpatchline", ATOM_GIMME, 0);
    class_addmethod(c, qor::as_method(newpatchline_msg), "newpatchline", ATOM_GIMMEBACK, 0);
    class_addmethod(c, qor::as_method(restorelines_msg), "restorelines", ATOM_GIMME, 0);
    // From here on the functions go in without a wrapper: they take typed C arguments, not an atom
    // list, so a sender has to match their signatures exactly. findconnected returns void and
    // leaves no result to read.
    class_addmethod(c, qor::as_method(jpatcher_freelinesconnectedto), "freelinesconnectedto",
                    ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(jpatcher_baglines), "baglines", ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(jpatcher_findconnected), "findconnected", ATOM_CANT, 0);
}
