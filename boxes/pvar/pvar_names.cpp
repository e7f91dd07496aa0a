/*
** boxes/pvar/pvar_names.cpp
** Named-box listeners in their least form: a listener that answers
** "connectsym" or "disconnectsym" is told the name a box of its patcher
** took or dropped; which box it follows is its own affair.
*/
#include "boxes/boxes_entries.h"

#include "qor/class.h"
#include "qor/message.h"
#include "qor/symbol.h"

namespace {

// object_getmethod answers method_false, not null, for a message the
// object does not take.
bool answers(void *x, symbol *s) {
    method m = x ? object_getmethod(x, s) : nullptr;
    return m && m != method_false;
}

} // namespace

namespace qor {

void pvar_connectsym(object *listener, symbol *name) {
    if (listener && name && answers(listener, gensym("connectsym")))
        object_method(listener, gensym("connectsym"), name);
}

void pvar_disconnectsym(object *listener, symbol *name) {
    if (listener && name && answers(listener, gensym("disconnectsym")))
        object_method(listener, gensym("disconnectsym"), name);
}

} // namespace qor
