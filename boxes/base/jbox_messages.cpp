/*
** boxes/base/jbox_messages.cpp
** The messages every box answers on behalf of what it holds: a message
** passed on to the held object, its subpatchers, whether it understands
** a selector, the update an embedded patcher sends, and a one-line dump
** of the box for the console.
*/
#include "boxes/base/box_record.h"

#include "qor/atom.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/post.h"
#include "qor/symbol.h"

namespace {

symbol *sym(const char *text) { return gensym(text); }

object *held(jbox *b) { return jbox_getobject(&b->b_ob); }

} // namespace

extern "C" {

qerr jbox_message(jbox *b, symbol *, qlong argc, atom *argv) {
    if (!b || argc < 0 || (argc > 0 && !argv))
        return QERR_BADARG;
    if (argc < 1 || argv[0].a_type != ATOM_SYM || !argv[0].a_w.w_sym) {
        object_error(&b->b_ob, "message: the first argument must be a message name");
        return QERR_BADARG;
    }
    typedmess(held(b), argv[0].a_w.w_sym, argc - 1, argv + 1);
    return QERR_NONE;
}

qerr jbox_subpatcher(jbox *b, symbol *, qlong argc, atom *argv, atom *rv) {
    if (!b || !rv || argc < 0 || (argc > 0 && !argv))
        return QERR_BADARG;
    object *o = b->b_object;
    object *sub = nullptr;
    if (o && o != &b->b_ob && zgetfn(o, sym("subpatcher"))) {
        const qlong index = argc >= 1 ? atom_getlong(argv) : 0;
        sub = static_cast<object *>(
            object_method(o, sym("subpatcher"), reinterpret_cast<void *>(index), nullptr));
    }
    atom_setobj(rv, sub);
    return QERR_NONE;
}

qerr jbox_understands(jbox *b, symbol *, qlong argc, atom *argv, atom *rv) {
    if (!b || !rv || argc < 0 || (argc > 0 && !argv))
        return QERR_BADARG;
    symbol *selector = argc >= 1 && argv[0].a_type == ATOM_SYM ? argv[0].a_w.w_sym : nullptr;
    atom_setlong(rv, selector && zgetfn(held(b), selector) ? 1 : 0);
    return QERR_NONE;
}

void jbox_bpupdate(jbox *b, void *arg) {
    object *o = b ? held(b) : nullptr;
    if (o && zgetfn(o, sym("pupdate")))
        object_method(o, sym("pupdate"), arg);
}

void jbox_dump(jbox *b) {
    if (!b)
        return;
    symbol *cls = object_classname(held(b));
    post("jbox: varname=[%s] qorclass=[%s] background=[%d]",
         b->b_varname ? b->b_varname->name : "", cls ? cls->name : "", int(b->b_background));
}

} // extern "C"
