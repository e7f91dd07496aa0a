/*
** runtime/timing/time_object.cpp
** Time objects and time interfaces as objects: their classes, making a
** time object for an owner (with the interface that gathers an owner's
** time objects and holds its transport), freeing both, finding them, and
** what a time object hears from transports.
*/
#include "runtime/timing/time_record.h"

#include "runtime/transport/itm_record.h"
#include "core/classes/class_record.h"
#include "qor/attr.h"
#include "qor/message.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/registry.h"
#include "qor/scheduler.h"
#include "qor/symbol.h"

namespace {

// Stays null until make_classes runs. time_cast and itm_interface_get test their class pointer
// first, so before that they answer null instead of comparing classes.
qorclass *time_class = nullptr;
qorclass *interface_class = nullptr;

symbol *sym(const char *text) { return gensym(text); }

// itm_interface_new also comes here when the table could not be made, so a null table must be
// accepted. For a finished interface the dereference gives back the count taken when it was built.
void interface_free(itm_interface *x) {
    if (x->table)
        object_free(x->table);
    x->table = nullptr;
    itm_dereference(x->transport);
    x->transport = nullptr;
}

// Undoes what make_time, time_listen and positivemin_set built up. The owner may already be gone,
// so it is checked before its interface is looked up. make_time relies on this path too when a
// clock cannot be made.
void time_free(timeobject *t) {
    if (qor::object_isvalid(t->owner))
        if (itm_interface *itf = qor::itm_interface_get(t->owner)) {
            void *mine = nullptr;
            // The entry is dropped only while it still points to this object. If another time
            // object was stored under the same name, removing by name alone would hide that one
            // from time_getnamed.
            if (hashtab_lookup(itf->table, t->name, &mine) == QERR_NONE && mine == t)
                hashtab_chuckkey(itf->table, t->name);
            // time_listen sets attached when it joins a transport other than the global one, so
            // this detach matches that attachment.
            if (t->attached && itf->transport)
                object_detach_byptr(t, itf->transport);
        }
    // It must hear nothing more from the global transport either.
    if (itm *global = itm_getglobal())
        object_detach_byptr(t, global);
    clock_free(t->clock);
    t->clock = nullptr;
    if (t->tclock)
        freeobject(reinterpret_cast<object *>(t->tclock));
    t->tclock = nullptr;
    if (t->positivemin)
        freeobject(reinterpret_cast<object *>(t->positivemin));
    t->positivemin = nullptr;
}

// Answers the reported object, which time_new_custom may set to something other than the owner
// whose interface and attributes are used.
void *time_getowner(timeobject *t) { return t->reported; }

symbol *attribute_name(void *attr) {
    return static_cast<symbol *>(object_method(attr, sym("getname")));
}

void *time_notify(timeobject *t, symbol *, symbol *message, void *, void *data) {
    if (message == sym("attr_modified")) {
        // For a value held in ticks the length in ms depends on the tempo, so the mirrored
        // attribute has to be written again although the value itself has not changed.
        if (t->listened && data && attribute_name(data) == sym("tempo"))
            object_attr_setfloat(t->owner, t->listened, time_getms(&t->t_ob));
    } else if (message == sym("timesigchanged")) {
        qor::time_updatetimesignature(&t->t_ob);
    } else if (message == sym("schedresumed")) {
        // time_schedule_limit returns at once while pending is set; clearing it lets the next
        // limited schedule through again.
        t->pending = 0;
    }
    return nullptr;
}

// Both clocks of a time object call this with it.
void clock_fired(void *p) {
    auto *t = static_cast<timeobject *>(p);
    // The queue case goes through time_tick, which also clears pending and works out when a
    // limited schedule may run next.
    if (t->flags & TIME_FLAGS_USEQUEUE)
        time_tick(&t->t_ob);
    else if (t->task)
        t->task(t->owner, 0);
}

void transport_clock_fired(object *p) { clock_fired(p); }

// The attribute "positiveminimum" of class "time".
qerr positivemin_get(timeobject *t, object *, qlong *argc, atom **argv) {
    // Without a stored minimum the answer is a single 0, which agrees with positivemin_set, where
    // a size of 0 or less means no minimum.
    if (t->positivemin)
        return atomarray_copyatoms(t->positivemin, argc, argv);
    char alloc = 0;
    if (atom_alloc_array(1, argc, argv, &alloc) != QERR_NONE)
        return QERR_OUTOFMEM;
    *argc = 1;
    atom_setfloat(*argv, 0);
    return QERR_NONE;
}

// Accepts a minimum only on time objects made with TIME_FLAGS_POSITIVE. The atoms are parsed
// before the old minimum is freed, so text that does not parse leaves the old one in force.
qerr positivemin_set(timeobject *t, object *, qlong argc, atom *argv) {
    if (argc < 1 || !argv || !(t->flags & TIME_FLAGS_POSITIVE))
        return QERR_GENERIC;
    itm *tr = qor::time_transport(t);
    double ticks = 0, ms = 0;
    symbol *unit = nullptr;
    qlong bbu[3] = {};
    char isbbu = 0;
    if (itm_parse(tr, argc, argv, t->flags, &ticks, &ms, &unit, bbu, &isbbu) != 0)
        return QERR_GENERIC;
    // Only the sign of this size matters: ms for a fixed unit, ticks for the others.
    const double size = itm_isunitfixed(unit) ? ms : ticks;
    if (t->positivemin)
        freeobject(reinterpret_cast<object *>(t->positivemin));
    // Cleared at once, because the two returns below can leave without a new array and the freed
    // one must not be found by itm_object_setparse or time_free.
    t->positivemin = nullptr;
    if (size <= 0)
        return QERR_NONE;
    // The cap of 64 atoms is the size the attribute is declared with in make_classes.
    t->positivemin = atomarray_new(argc > 64 ? 64 : argc, argv);
    if (!t->positivemin)
        return QERR_OUTOFMEM;
    // The new minimum must be in place first: time_reformat sends the current value back through
    // time_setvalue, which checks it against t->positivemin.
    qor::time_reformat(t);
    return QERR_NONE;
}

void make_classes() {
    using qor::as_method;
    // There is no constructor here, since make_time allocates the record and fills in the fields
    // itself.
    time_class = class_new("time", nullptr, as_method(time_free), sizeof(timeobject), nullptr, 0);
    class_addmethod(time_class, as_method(time_getowner), "getowner", ATOM_CANT, 0);
    class_addmethod(time_class, as_method(time_notify), "notify", ATOM_CANT, 0);
    object *attr =
        attr_offset_array_new(sym("positiveminimum"), sym("atom"), 64, 0,
                              as_method(positivemin_get), as_method(positivemin_set), 0, 0);
    class_addattr(time_class, attr);
    class_register(sym("nobox"), time_class);
    interface_class = class_new("itm_interface", nullptr, as_method(interface_free),
                                sizeof(itm_interface), nullptr, 0);
    class_register(sym("nobox"), interface_class);
}

// Builds a time object in a fixed order: the record, the owner's interface (made on first use and
// then shared by the owner's later time objects), the fields, the table entry and attachments, and
// last the clocks. Returns null for an invalid owner or a null name.
object *make_time(object *owner, symbol *attrname, time_taskfn task, qlong flags) {
    if (!qor::object_isvalid(owner) || !attrname)
        return nullptr;
    if (!time_class)
        itm_initclass();
    auto *t = static_cast<timeobject *>(object_alloc(time_class));
    if (!t)
        return nullptr;
    itm_interface *itf = qor::itm_interface_get(owner);
    if (!itf) {
        itf = qor::itm_interface_new(owner, nullptr);
        if (!itf) {
            freeobject(&t->t_ob);
            return nullptr;
        }
        // Stored under "time", the name itm_interface_get looks up, so the owner's next time
        // object finds this interface instead of making a second one.
        object_obex_store(owner, sym("time"), itf);
    }
    t->owner = owner;
    t->reported = owner;
    t->name = attrname;
    t->flags = flags;
    t->task = task;
    t->unit = sym(flags & TIME_FLAGS_TICKSONLY ? "ticks" : "ms");
    t->eventlist = sym("nothing");
    t->setclockname = sym("nothing");
    // The attribute name is the key by which time_getnamed, and through it the attribute
    // accessors, find this object.
    hashtab_store(itf->table, attrname, t);
    if (itm *global = itm_getglobal())
        object_attach_byptr(t, global);
    // Put on the time object before its clocks are made, because time objects run on their owner's
    // scheduler.
    object_obex_storeflags(t, sym("#S"), scheduler_fromobject(owner), 2);
    if (flags & TIME_FLAGS_USECLOCK) {
        t->clock = clock_new(t, clock_fired);
        // Without the queue, clock_fired calls the task directly with the owner, so the clock is
        // given that owner as well.
        if (!(flags & TIME_FLAGS_USEQUEUE))
            clock_setowner(t->clock, owner);
        t->tclock = itmclock_new(&t->t_ob, &t->t_ob, transport_clock_fired, nullptr,
                                 flags & TIME_FLAGS_PERMANENT ? 1 : 0);
        // Both clocks are needed, since a change of unit can move the schedule from one to the
        // other. The owner and name are already set, so time_free can also take back the table
        // entry.
        if (!t->clock || !t->tclock) {
            freeobject(&t->t_ob);
            return nullptr;
        }
    }
    return &t->t_ob;
}

} // namespace

namespace qor {

void time_initclass() {
    if (!time_class)
        make_classes();
}

timeobject *time_cast(void *x) {
    return time_class && object_isvalid(x) && object_class(x) == time_class
               ? static_cast<timeobject *>(x)
               : nullptr;
}

// The class is compared because the owner could hold some other object under "time".
itm_interface *itm_interface_get(object *owner) {
    void *v = nullptr;
    if (!interface_class || object_obex_lookup(owner, sym("time"), &v) != QERR_NONE ||
        !object_isvalid(v) || object_class(v) != interface_class)
        return nullptr;
    return static_cast<itm_interface *>(v);
}

itm_interface *itm_interface_new(object *owner, symbol *transportname) {
    if (!interface_class)
        itm_initclass();
    auto *x = static_cast<itm_interface *>(object_alloc(interface_class));
    if (!x)
        return nullptr;
    x->table = hashtab_new(0);
    if (!x->table) {
        freeobject(&x->i_ob);
        return nullptr;
    }
    hashtab_flags(x->table, HASHTAB_REFERENCE);
    // A null name is turned into the symbol "nothing" before the transport is looked up. The
    // reference below is held until interface_free.
    x->transport = itm_getfromarg(owner, transportname ? transportname : sym("nothing"));
    itm_reference(x->transport);
    return x;
}

// Falls back to the global transport, unlike time_getitm, which answers null when the owner has no
// interface.
itm *time_transport(timeobject *t) {
    itm_interface *itf = object_isvalid(t->owner) ? itm_interface_get(t->owner) : nullptr;
    return itf && itf->transport ? itf->transport : itm_getglobal();
}

} // namespace qor

extern "C" {

object *time_new(object *owner, symbol *attrname, time_taskfn task, qlong flags) {
    return make_time(owner, attrname, task, flags);
}

// Only the reported object differs from time_new. The interface, the table entry and the transport
// still belong to owner.
object *time_new_custom(object *owner, symbol *attrname, time_taskfn task, qlong flags,
                        object *reportedowner) {
    object *x = make_time(owner, attrname, task, flags);
    if (x)
        reinterpret_cast<timeobject *>(x)->reported = reportedowner;
    return x;
}

object *time_getnamed(object *owner, symbol *attrname) {
    itm_interface *itf = qor::object_isvalid(owner) ? qor::itm_interface_get(owner) : nullptr;
    void *t = nullptr;
    if (!itf || !attrname || hashtab_lookup(itf->table, attrname, &t) != QERR_NONE)
        return nullptr;
    return static_cast<object *>(t);
}

itm *time_getitm(object *x) {
    timeobject *t = qor::time_cast(x);
    itm_interface *itf =
        t && qor::object_isvalid(t->owner) ? qor::itm_interface_get(t->owner) : nullptr;
    return itf ? itf->transport : nullptr;
}

// Makes attrname mirror the value in ms and writes it once straight away. A later call with
// another name just changes which attribute is written, since attached prevents a second
// attachment.
void time_listen(object *x, symbol *attrname, qlong) {
    timeobject *t = qor::time_cast(x);
    if (!t || !attrname)
        return;
    itm *tr = time_getitm(x);
    if (!tr)
        return;
    t->listened = attrname;
    // make_time has already attached the object to the global transport, so only a different one
    // is joined here.
    if (!t->attached && tr != itm_getglobal()) {
        object_attach_byptr(t, tr);
        t->attached = 1;
    }
    object_attr_setfloat(t->owner, attrname, time_getms(x));
}

} // extern "C"
