/*
** core/objects/object_alloc.cpp
** Allocating an instance: the header with its validity magic, the body's
** zero-fill, the extension for classes that keep it in a slot, the patcher
** and box being loaded, and the per-thread slot through which a superclass
** constructor allocates its subclass's instance.
*/
#include "core/objects/obex_hooks.h"
#include "core/objects/obex_record.h"
#include "core/objects/object_internal.h"
#include "qor/object.h"
#include "qor/post.h"
#include "qor/sysmem.h"

#include <cstring>

namespace {

// The subclass whose constructor is calling its superclass's on this thread.
thread_local qorclass *inheritance_slot = nullptr;

bool class_derives_from(const qorclass *sub, const qorclass *ancestor) {
    for (const qorclass *c = sub->c_superclass; c; c = c->c_superclass)
        if (c == ancestor)
            return true;
    return false;
}

// A full-header class without an extension slot gets its extension on
// demand; a short-header one has none, and the box steps do not apply.
bool class_takes_box_steps(const qorclass *c) {
    return c->c_obexoffset > 0 || c->c_headerkind == 0;
}

void note_patcher_and_box(object *x, const qorclass *c) {
    const qor::ObexKeys &k = qor::obex_keys();
    if (k.patcher->thing)
        object_obex_storeflags(x, k.patcher, k.patcher->thing, 0);
    auto take_freshbox = qor::obex_hooks().freshbox_take;
    if (take_freshbox && take_freshbox() && !(c->c_flags & CLASS_FLAG_UI) && k.box->thing)
        object_obex_storeflags(x, k.box, k.box->thing, 0);
}

} // namespace

extern "C" {

void *object_alloc(qorclass *c) {
    if (!c)
        return nullptr;
    bool inherited = false;
    if (inheritance_slot && class_derives_from(inheritance_slot, c)) {
        c = inheritance_slot;
        inheritance_slot = nullptr;
        inherited = true;
    }
    const int64_t header = qor::object_headersize(c);
    // A class whose size does not even cover its header still gets a
    // whole header rather than a block written past its end.
    const int64_t size = c->c_size > header ? c->c_size : header;
    auto *x = static_cast<object *>(sysmem_newptr(size));
    if (!x)
        return nullptr;
    x->o_messlist = c->c_messlist + 1;
    x->o_magic = OBJECT_MAGIC;
    if (c->c_headerkind == 0) {
        x->o_inlet = nullptr;
        x->o_outlet = nullptr;
    }
    if (inherited || !(c->c_flags & CLASS_FLAG_NO_ZERO_FILL))
        std::memset(reinterpret_cast<char *>(x) + header, 0, size_t(size - header));

    if (qor::obex_bootstate() == qor::BootState::off) {
        cpost("trying to do this too early");
        return x;
    }
    if (c->c_obexoffset > 0) {
        hashtab *obex = qor::obex_make();
        if (obex && object_obex_set(x, obex) != QERR_NONE)
            obex_free(obex);
    }
    if (!class_takes_box_steps(c))
        return x;
    if (c->c_flags & CLASS_FLAG_BOX)
        note_patcher_and_box(x, c);
    auto parameter_alloc = qor::obex_hooks().object_parameter_alloc;
    if ((c->c_flags & CLASS_FLAG_PARAMETER_ENABLED) && parameter_alloc)
        parameter_alloc(x);
    return x;
}

qorclass *class_inheritance_stack_get(void) { return inheritance_slot; }

void class_inheritance_stack_set(qorclass *c) { inheritance_slot = c; }

void object_zero(void) {}

} // extern "C"
