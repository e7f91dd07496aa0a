/*
** runtime/timing/time_attributes.cpp
** Declaring a time-valued attribute on a class (class_time_addattr) with
** its companions "lookahead", "defer", "transport" and "eventlist", which
** find their time object through their "timeobj" property; and moving an
** owner's time objects to another transport.
*/
#include "runtime/timing/time_record.h"

#include "core/classes/class_record.h"
#include "qor/attr.h"
#include "qor/attrprops.h"
#include "qor/message.h"
#include "qor/obex.h"
#include "qor/registry.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <iterator>

namespace {

// Adds a time-valued attribute to a class, together with the companion attributes its flags ask
// for, and supplies the companions' getters and setters. class_time_addattr runs at class set-up
// and stores the time attribute's name in each companion's "timeobj" property. Later, on an
// instance, the lookahead, defer and eventlist accessors follow that name to the owner's time
// object and read or write its fields. The transport accessors work on the owner's interface
// record instead, and setting it moves every time object in that record's table.
symbol *sym(const char *text) { return gensym(text); }

// Labels and categories are shown as written while English is the language.
symbol *translated(const char *text) { return gensym(text); }

// The time object a companion attribute belongs to.
timeobject *companion_of(object *owner, object *attr) {
    // Reads back the property add_companion stored. The result is null when the owner has no time
    // object of that name; the getters then answer a default and the setters change nothing yet
    // still report success.
    symbol *name = object_attr_getsym(attr, sym("timeobj"));
    return qor::time_cast(time_getnamed(owner, name));
}

// The common end of the getters: room for one atom is secured before the value is written, and if
// that fails the caller gets QERR_OUTOFMEM and no value.
qerr return_atom(qlong *argc, atom **argv, const atom &value) {
    char alloc = 0;
    if (atom_alloc_array(1, argc, argv, &alloc) != QERR_NONE)
        return QERR_OUTOFMEM;
    *argc = 1;
    **argv = value;
    return QERR_NONE;
}

qerr get_lookahead(object *owner, object *attr, qlong *argc, atom **argv) {
    timeobject *t = companion_of(owner, attr);
    atom a;
    // The field holds the lookahead negated, and setter and getter both flip the sign: setting 20
    // stores -20 and reads back as 20. Code that uses the field directly must expect the negative
    // form.
    atom_setfloat(&a, t ? -t->lookahead : 0);
    return return_atom(argc, argv, a);
}

qerr set_lookahead(object *owner, object *attr, qlong argc, atom *argv) {
    if (timeobject *t = companion_of(owner, attr); t && argc > 0 && argv)
        t->lookahead = -atom_getfloat(argv);
    return QERR_NONE;
}

qerr get_defer(object *owner, object *attr, qlong *argc, atom **argv) {
    timeobject *t = companion_of(owner, attr);
    atom a;
    atom_setlong(&a, t ? t->defer : 0);
    return return_atom(argc, argv, a);
}

qerr set_defer(object *owner, object *attr, qlong argc, atom *argv) {
    // Any nonzero number is stored as 1, so the field holds just 0 or 1 after a set.
    if (timeobject *t = companion_of(owner, attr); t && argc > 0 && argv)
        t->defer = atom_getlong(argv) ? 1 : 0;
    return QERR_NONE;
}

qerr get_eventlist(object *owner, object *attr, qlong *argc, atom **argv) {
    timeobject *t = companion_of(owner, attr);
    atom a;
    atom_setsym(&a, t ? t->eventlist : sym("nothing"));
    return return_atom(argc, argv, a);
}

qerr set_eventlist(object *owner, object *attr, qlong argc, atom *argv) {
    if (timeobject *t = companion_of(owner, attr); t && argc > 0 && argv)
        t->eventlist = atom_getsym(argv);
    return QERR_NONE;
}

// The transport belongs to the owner as a whole, so the attribute argument is not needed to find a
// time object. The master clock's internal name is shown as "<default>", and an owner without a
// transport answers "nothing".
qerr get_transport(object *owner, object *, qlong *argc, atom **argv) {
    itm_interface *itf = qor::itm_interface_get(owner);
    symbol *name = itf && itf->transport ? itm_getname(itf->transport) : sym("nothing");
    if (name == sym("__masterclock__"))
        name = sym("<default>");
    atom a;
    atom_setsym(&a, name);
    return return_atom(argc, argv, a);
}

qerr set_transport(object *owner, object *, qlong argc, atom *argv) {
    if (argc < 1 || !argv)
        return QERR_GENERIC;
    symbol *name = atom_getsym(argv);
    itm_interface *itf = qor::itm_interface_get(owner);
    if (!itf) {
        // Kept for the time objects the owner makes later.
        itf = qor::itm_interface_new(owner, name);
        if (!itf)
            return QERR_OUTOFMEM;
        object_obex_store(owner, sym("time"), itf);
        return QERR_NONE;
    }
    itm *to = itm_getfromarg(owner, name);
    itm *from = itf->transport;
    // A name that gives no transport leaves the current one in place without an error, and naming
    // the current one again avoids needless rescheduling.
    if (!to || to == from)
        return QERR_NONE;
    // The new transport is referenced before anything uses it, and the old one is let go only
    // after the loop, because each time object still has to detach from it. The interface is
    // switched before the loop so that an owner asking for its transport while it handles
    // "reschedule" sees the new one.
    itm_reference(to);
    itf->transport = to;
    qlong count = 0;
    symbol **keys = nullptr;
    hashtab_getkeys(itf->table, &count, &keys);
    // The loop walks a separate array of keys and looks each one up again, so an entry that has
    // gone from the table by its turn is skipped. The key array is freed afterwards; the symbols
    // in it are not.
    for (qlong i = 0; i < count; ++i) {
        void *t = nullptr;
        if (hashtab_lookup(itf->table, keys[i], &t) == QERR_NONE)
            if (timeobject *x = qor::time_cast(t))
                qor::time_changetransport(x, from, to);
    }
    if (keys)
        sysmem_freeptr(keys);
    itm_dereference(from);
    return QERR_NONE;
}

// If the attribute cannot be made or added, this returns quietly and class_time_addattr still
// reports success, so a missing companion is not an error to the caller.
void add_companion(qorclass *c, const char *name, const char *type, const char *label,
                   method getter, method setter, symbol *attrname) {
    object *attr = attribute_new(sym(name), sym(type), 0, getter, setter);
    if (!attr || class_addattr(c, attr) != QERR_NONE)
        return;
    atom a;
    atom_setsym(&a, translated(label));
    class_attr_addattr_atoms(c, sym(name), sym("label"), sym("symbol"), 0, 1, &a);
    // This property is the link companion_of depends on: without it the accessors could not tell
    // which of the owner's time objects they serve.
    atom_setsym(&a, attrname);
    class_attr_addattr_atoms(c, sym(name), sym("timeobj"), sym("atom"), 0, 1, &a);
}

void add_category(qorclass *c, symbol *name) {
    atom a;
    atom_setsym(&a, translated("Timing"));
    class_attr_addattr_atoms(c, name, sym("category"), sym("symbol"), 0, 1, &a);
}

} // namespace

namespace qor {

// The pending clock is withdrawn first, since it was set against the old transport. Nothing is
// scheduled on the new one here: the owner is sent "reschedule" with the time object and has to
// set the timing up again itself. from may be null, to may not.
void time_changetransport(timeobject *t, itm *from, itm *to) {
    itmclock_unset(t->tclock);
    if (from)
        object_detach_byptr(t, from);
    object_attach_byptr(t, to);
    t->attached = 1;
    object_method(t->owner, gensym("reschedule"), t);
}

} // namespace qor

extern "C" {

// Only the arguments, the making of the attribute and its adding to the class can fail; the
// results of the later property calls are not checked. The attribute has to be on the class before
// those calls, as they find it by name.
qerr class_time_addattr(qorclass *c, const char *attrname, const char *label, qlong flags) {
    using qor::as_method;
    if (!c || !attrname || !*attrname)
        return QERR_BADARG;
    symbol *name = sym(attrname);
    object *attr =
        attr_offset_array_new(name, sym("atom"), 10, 0, as_method(qor::time_attr_getvalue),
                              as_method(qor::time_attr_setvalue), 0, 0);
    if (!attr)
        return QERR_OUTOFMEM;
    if (qerr err = class_addattr(c, attr); err != QERR_NONE)
        return err;
    atom a;
    atom_setsym(&a, sym("time"));
    class_attr_addattr_atoms(c, name, sym("style"), sym("symbol"), 0, 1, &a);
    if (label) {
        atom_setsym(&a, translated(label));
        class_attr_addattr_atoms(c, name, sym("label"), sym("symbol"), 0, 1, &a);
    }
    static const char *const ticks_units[] = {"ticks", "bars.beats.units", "notevalues"};
    static const char *const fixed_units[] = {"ms", "hh:mm:ss", "hz", "samples"};
    static const char *const all_units[] = {"ms",         "hh:mm:ss", "ticks",  "bars.beats.units",
                                            "notevalues", "hz",       "samples"};
    const char *const *units = all_units;
    qlong count = std::size(all_units);
    // The flags narrow the units from seven to three tempo-relative or four fixed ones. If both
    // are set, the ticks-only choice wins because it is tested first.
    if (flags & TIME_FLAGS_TICKSONLY) {
        units = ticks_units;
        count = std::size(ticks_units);
    } else if (flags & TIME_FLAGS_FIXEDONLY) {
        units = fixed_units;
        count = std::size(fixed_units);
    }
    // Sized for the longest of the three tables, so a new unit must also go into all_units if
    // count is to stay within the array.
    atom list[std::size(all_units)];
    for (qlong i = 0; i < count; ++i)
        atom_setsym(&list[i], sym(units[i]));
    class_attr_addattr_atoms(c, name, sym("units"), sym("atom"), 0, count, list);
    add_category(c, name);
    // The companion flags are independent of each other, so one call can add up to four
    // companions. Their names are fixed and do not include the time attribute's name.
    if (flags & TIME_FLAGS_LOOKAHEAD) {
        add_companion(c, "lookahead", "float64", "Lookahead", as_method(get_lookahead),
                      as_method(set_lookahead), name);
        atom_setlong(&a, 1);
        // The lookahead attribute is marked invisible and, unlike the other companions, gets no
        // category.
        class_attr_addattr_atoms(c, sym("lookahead"), sym("invisible"), sym("long"), 0, 1, &a);
    }
    if (flags & TIME_FLAGS_USEQUEUE) {
        add_companion(c, "defer", "float64", "Defer", as_method(get_defer), as_method(set_defer),
                      name);
        // The on/off style fits set_defer, which reduces what it is given to 0 or 1 although the
        // attribute is declared as float64.
        atom_setsym(&a, sym("onoff"));
        class_attr_addattr_atoms(c, sym("defer"), sym("style"), sym("symbol"), 0, 1, &a);
        add_category(c, sym("defer"));
    }
    if (flags & TIME_FLAGS_TRANSPORT) {
        add_companion(c, "transport", "symbol", "Transport", as_method(get_transport),
                      as_method(set_transport), name);
        add_category(c, sym("transport"));
    }
    if (flags & TIME_FLAGS_EVENTLIST) {
        add_companion(c, "eventlist", "symbol", "Event List", as_method(get_eventlist),
                      as_method(set_eventlist), name);
        add_category(c, sym("eventlist"));
    }
    return QERR_NONE;
}

} // extern "C"
