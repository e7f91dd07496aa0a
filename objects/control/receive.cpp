/*
** objects/control/receive.cpp
** The "receive" object (also "r"): its outlet joins the named channel on
** this object's scheduler. Made with a name it has no inlet; made without
** one it has an inlet for "set", which moves it to another channel or
** takes it off any. While a channel delivers, its receivers cannot change:
** joining then is tried once more in a later main-thread pass.
*/
#include "objects/control/channel_menu.h"
#include "objects/objects_entries.h"
#include "objects/storage/assist_text.h"

#include "core/classes/class_record.h"

#include "qor/atom.h"
#include "qor/attrprops.h"
#include "qor/class.h"
#include "qor/defer.h"
#include "qor/inout.h"
#include "qor/legacy.h"
#include "qor/object.h"
#include "qor/post.h"
#include "qor/scheduler.h"
#include "qor/symbol.h"
#include "qor/through.h"

#include <cstddef>
#include <cstdio>
#include <mutex>

namespace {

struct Receive {
    object ob;
    void *obex;
    outlet *out;
    proxy *setinlet; // only without a name at creation
    through *channel;
    symbol *name; // the empty symbol when on no channel
    scheduler *sched;
    char joined;  // the outlet is among the channel's receivers
    char retrying;
};

qorclass *s_receive_class = nullptr;

symbol *sym(const char *name) { return gensym(name); }

bool join(Receive *x) {
    if (through_add(x->channel, x->sched, x->out) != QERR_NONE)
        return false;
    x->joined = 1;
    return true;
}

void retry_join(Receive *x, symbol *, short, atom *) {
    x->retrying = 0;
    if (!x->channel || x->joined)
        return;
    if (!join(x))
        object_error(&x->ob, "can't connect receive (probably busy)");
}

void attach(Receive *x, symbol *name) {
    x->name = name;
    x->channel = through_new(name);
    if (!x->channel || join(x) || x->retrying)
        return;
    x->retrying = 1;
    defer_low(x, reinterpret_cast<deferfn>(retry_join), nullptr, 0, nullptr);
}

void detach(Receive *x) {
    if (x->channel) {
        if (x->joined)
            through_rm(x->channel, x->sched, x->out);
        through_detach(x->channel);
    }
    x->channel = nullptr;
    x->joined = 0;
    x->name = sym("");
}

void set_now(Receive *x, symbol *, short argc, atom *argv) {
    symbol *name = argc > 0 && atom_gettype(argv) == ATOM_SYM ? atom_getsym(argv) : sym("");
    if (name == x->name)
        return;
    detach(x);
    if (name->name[0])
        attach(x, name);
}

void receive_set(Receive *x, symbol *s, qlong argc, atom *argv) {
    if (argc > 0 && atom_gettype(argv) != ATOM_SYM) {
        object_error(&x->ob, "set: expects a channel name");
        return;
    }
    defer(x, reinterpret_cast<deferfn>(set_now), s, short(argc > 0 ? 1 : 0), argv);
}

// Labelled "Show Others": nothing of its own yet.
void receive_dblclick(Receive *) {}

void receive_objectspecific_enumerate(Receive *x, qlong *count, symbol ***items) {
    qor::objects::channel_menu_items("Create send %s", x->name, count, items);
}

void receive_objectspecific_itemchosen(Receive *x, qlong item) {
    if (item == 0)
        qor::objects::channel_insert_partner(&x->ob, "send", x->name);
}

void receive_assist(Receive *x, void *, qlong io, qlong n, char *s) {
    if (!s || n != 0)
        return;
    const bool named = x->name && x->name->name[0];
    if (io == qor::objects::kAssistInlet)
        std::snprintf(s, 512, "set Changes Receive Source (currently %s)",
                      named ? x->name->name : "not assigned");
    else if (io == qor::objects::kAssistOutlet)
        std::snprintf(s, 512, "Message Received from send %s", named ? x->name->name : "");
}

void *receive_new(symbol *name) {
    auto *x = static_cast<Receive *>(object_alloc(s_receive_class));
    if (!x)
        return nullptr;
    x->name = sym("");
    x->sched = scheduler_fromobject(x);
    x->out = outlet_new(x, nullptr);
    if (!name || !name->name[0]) {
        x->setinlet = proxy_new(x, 1, nullptr);
        return x;
    }
    attach(x, name);
    if (!x->channel) {
        object_error(gensym("#B")->thing, "%s: already exists", name->name);
        object_free(x);
        return nullptr;
    }
    return x;
}

void receive_free(Receive *x) {
    detach(x);
    if (x->setinlet)
        proxy_delete(x->setinlet);
    x->setinlet = nullptr;
}

void make_receive_class() {
    qorclass *c = class_new("receive", qor::as_method(receive_new), qor::as_method(receive_free),
                            sizeof(Receive), nullptr, ATOM_DEFSYM, 0);
    if (!c)
        return;
    class_obexoffset_set(c, offsetof(Receive, obex));
    // The inlet is the object's own choice, made when it is created.
    class_setnoinlet(c);
    class_addmethod(c, qor::as_method(receive_set), "set", ATOM_GIMME, 0);
    class_addmethod(c, qor::as_method(receive_dblclick), "dblclick", ATOM_CANT, 0);
    if (method_object *m = class_getmethod_object(c, sym("dblclick")))
        object_addattr_parse(m, sym("label"), sym("symbol"), 0, "Show Others");
    class_addmethod(c, qor::as_method(receive_objectspecific_enumerate),
                    "objectspecific_enumerate", ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(receive_objectspecific_itemchosen),
                    "objectspecific_itemchosen", ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(receive_assist), "assist", ATOM_CANT, 0);
    class_register(sym("box"), c);
    class_alias(c, sym("r"));
    s_receive_class = c;
}

} // namespace

void receive_initclass() {
    static std::once_flag once;
    std::call_once(once, make_receive_class);
}
