/*
** objects/control/send.cpp
** The "send" object (also "s"): whatever it takes goes out on the named
** channel to every "receive" of that name, from this object's scheduler,
** so receivers on the same scheduler hear it inside the send and others
** from their own scheduler's clock. A patcher that stands for a device
** hears each send as well ("handlesend"). May be used from any thread.
*/
#include "objects/control/channel_menu.h"
#include "objects/objects_entries.h"
#include "objects/storage/assist_text.h"

#include "core/classes/class_record.h"
#include "parameters/presets/preset_collect.h"
#include "qor/atom.h"
#include "qor/attrprops.h"
#include "qor/binbuf.h"
#include "qor/class.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/post.h"
#include "qor/scheduler.h"
#include "qor/symbol.h"
#include "qor/through.h"

#include <cstddef>
#include <cstdio>
#include <mutex>
#include <vector>

namespace {

struct Send {
    object ob;
    void *obex;
    through *channel;
    symbol *name;
    scheduler *sched;
    object *device; // the patcher's device, told of every send; or null
};

qorclass *s_send_class = nullptr;

symbol *sym(const char *name) { return gensym(name); }

void send_bang(Send *x) { through_scheduler_bang(x->channel, x->sched, x->device, 0); }
void send_int(Send *x, qlong n) { through_scheduler_int(x->channel, x->sched, x->device, 0, n); }
void send_float(Send *x, double f) {
    through_scheduler_float(x->channel, x->sched, x->device, 0, f);
}
void send_list(Send *x, symbol *s, qlong argc, atom *argv) {
    through_scheduler_list(x->channel, x->sched, x->device, 0, s, argc, argv);
}
void send_anything(Send *x, symbol *s, qlong argc, atom *argv) {
    through_scheduler_anything(x->channel, x->sched, x->device, 0, s, argc, argv);
}

// Copies each message of the private buffer into the store's, as this
// object's own: the receivers are not what a recall will find.
void hand_over(Send *x, binbuf *mine, binbuf *store) {
    qlong type = 0, offset = 0;
    std::vector<atom> message;
    atom a;
    for (;;) {
        const bool end = binbuf_getatom(mine, &type, &offset, &a) != 0;
        if (end || a.a_type == ATOM_SEMI) {
            if (message.size() >= 2) {
                atom_setobj(&message[0], x);
                atom_setsym(&message[1], sym("send"));
                binbuf_insert(store, nullptr, qlong(message.size()), message.data());
            }
            message.clear();
            if (end)
                return;
            continue;
        }
        message.push_back(a);
    }
}

// A preset store asks every object "preset"; the states of the receivers
// are stored under this object, so that a recall sends them through it.
void send_preset(Send *x) {
    binbuf *mine = binbuf_new();
    if (!mine) {
        object_error(&x->ob, "out of memory");
        return;
    }
    binbuf *store = qor::preset_set_collecting(mine);
    through_scheduler_anything(x->channel, x->sched, x->device, THROUGH_FLAG_IMMEDIATE_ONLY,
                               sym("preset"), 0, nullptr);
    qor::preset_set_collecting(store);
    if (store)
        hand_over(x, mine, store);
    freeobject(mine);
}

qlong send_checkin(Send *) { return 0; }

// Labelled "Show Others": nothing of its own yet.
void send_dblclick(Send *) {}

void send_objectspecific_enumerate(Send *x, qlong *count, symbol ***items) {
    qor::objects::channel_menu_items("Create receive %s", x->name, count, items);
}

void send_objectspecific_itemchosen(Send *x, qlong item) {
    if (item == 0)
        qor::objects::channel_insert_partner(&x->ob, "receive", x->name);
}

void send_assist(Send *x, void *, qlong io, qlong, char *s) {
    if (s && io == qor::objects::kAssistInlet)
        std::snprintf(s, 512, "Message to Send to receive %s", x->name->name);
}

object *box_being_made() { return gensym("#B")->thing; }

object *device_of_patcher(Send *x) {
    void *patcher = nullptr, *device = nullptr;
    if (object_obex_lookup(x, sym("#P"), &patcher) != QERR_NONE || !patcher)
        return nullptr;
    if (object_obex_lookup(patcher, sym("##plugdevice##"), &device) != QERR_NONE)
        return nullptr;
    return static_cast<object *>(device);
}

void *send_new(symbol *, qlong argc, atom *argv) {
    if (argc < 1 || atom_gettype(argv) != ATOM_SYM || !atom_getsym(argv)->name[0]) {
        object_error(box_being_made(), "send: new: missing or bad arguments");
        return nullptr;
    }
    symbol *name = atom_getsym(argv);
    // The channel's own refusal names no box: say it for this one.
    object *bound = name->thing;
    if (bound && qor::object_isvalid(bound) && object_classname(bound) != sym("through")) {
        object_error(box_being_made(), "%s: already exists", name->name);
        return nullptr;
    }
    auto *x = static_cast<Send *>(object_alloc(s_send_class));
    if (!x)
        return nullptr;
    x->name = name;
    x->sched = scheduler_fromobject(x);
    x->device = device_of_patcher(x);
    x->channel = through_new(name);
    if (!x->channel) {
        object_free(x);
        return nullptr;
    }
    return x;
}

void send_free(Send *x) {
    if (x->channel)
        through_detach(x->channel);
    x->channel = nullptr;
}

void add_label(qorclass *c, const char *selector, const char *label) {
    if (method_object *m = class_getmethod_object(c, sym(selector)))
        object_addattr_parse(m, sym("label"), sym("symbol"), 0, label);
}

void make_send_class() {
    qorclass *c = class_new("send", qor::as_method(send_new), qor::as_method(send_free),
                            sizeof(Send), nullptr, ATOM_GIMME, 0);
    if (!c)
        return;
    class_obexoffset_set(c, offsetof(Send, obex));
    class_addmethod(c, qor::as_method(send_bang), "bang", 0);
    class_addmethod(c, qor::as_method(send_int), "int", ATOM_LONG, 0);
    class_addmethod(c, qor::as_method(send_float), "float", ATOM_FLOAT, 0);
    class_addmethod(c, qor::as_method(send_list), "list", ATOM_GIMME, 0);
    class_addmethod(c, qor::as_method(send_anything), "anything", ATOM_GIMME, 0);
    class_addmethod(c, qor::as_method(send_preset), "preset", 0);
    class_addmethod(c, qor::as_method(send_checkin), "checkin", ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(send_dblclick), "dblclick", ATOM_CANT, 0);
    add_label(c, "dblclick", "Show Others");
    class_addmethod(c, qor::as_method(send_objectspecific_enumerate), "objectspecific_enumerate",
                    ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(send_objectspecific_itemchosen),
                    "objectspecific_itemchosen", ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(send_assist), "assist", ATOM_CANT, 0);
    class_register(sym("box"), c);
    class_alias(c, sym("s"));
    s_send_class = c;
}

} // namespace

void send_initclass() {
    static std::once_flag once;
    std::call_once(once, make_send_class);
}
