/*
** runtime/timing/time_value.cpp
** A time object's value: setting it from atoms (checked against the
** positive minimum), comparing two values, reading it in ms, ticks and
** phase, recomputing a value written in bars.beats.units when the time
** signature changes, and which of the owner's attributes a fixed unit
** leaves without meaning.
*/
#include "runtime/timing/time_record.h"

#include "runtime/transport/itm_record.h"
#include "qor/attr.h"
#include "qor/attrprops.h"
#include "qor/message.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <algorithm>
#include <cmath>

namespace {

// Atoms a selector may be put in front of.
constexpr qlong kMaxValueAtoms = 63;

// Gives 1, -1 or 0; a difference that is not a number also gives 0.
qlong sign(double d) { return d > 0 ? 1 : d < 0 ? -1 : 0; }

// The value, the listened attribute and the permanent schedule after a
// change; the caller touches the owner's attribute or not.
void apply(timeobject *t, qlong argc, atom *argv) {
    // When the atoms are refused, the record keeps its old value and the steps below work with
    // that.
    qor::itm_object_setparse(qor::time_transport(t), t, argc, argv);
    if (t->flags & TIME_FLAGS_PERMANENT)
        qor::time_mayschedule(t, nullptr);
    if (t->listened)
        object_attr_setfloat(t->owner, t->listened, time_getms(&t->t_ob));
}

} // namespace

namespace qor {

bool time_isfixed(const timeobject *t) { return (t->flags & TIME_FLAGS_FIXED) != 0; }

// For "samples" the sample count is the true value and ms is derived from it at each call, since
// the sampling rate may change: 44100 samples are 1000 ms at 44100 Hz but 918.75 ms at 48000 Hz.
double time_fixedms(timeobject *t) {
    if (t->unit == gensym("samples"))
        t->ms = itm_sampstoms(time_transport(t), t->samples);
    return t->ms;
}

// Answers -1, 0 or 1 for a before, equal to or after b. Equal units are compared directly;
// otherwise b is converted to what a is measured in, ms or ticks. At 120 beats a minute and 480
// ticks a beat, 500 ms against 480 ticks gives 0.
qlong itm_compare_times(itm *transport, const TimeValue &a, const TimeValue &b) {
    const bool afixed = itm_isunitfixed(a.unit) != 0;
    const bool bfixed = itm_isunitfixed(b.unit) != 0;
    if (a.unit == b.unit)
        return afixed ? sign(a.ms - b.ms) : sign(a.ticks - b.ticks);
    if (afixed)
        return sign(a.ms - (bfixed ? b.ms : itm_tickstoms(transport, b.ticks)));
    return sign(a.ticks - (bfixed ? itm_mstoticks(transport, b.ms) : b.ticks));
}

// Parses into local variables and writes to t only after the checks have passed, so a refused
// value leaves the record unchanged.
qerr itm_object_setparse(itm *transport, timeobject *t, qlong argc, atom *argv) {
    TimeValue v{};
    qlong bbu[3] = {};
    char isbbu = 0;
    if (itm_parse(transport, argc, argv, t->flags, &v.ticks, &v.ms, &v.unit, bbu, &isbbu) != 0)
        return QERR_GENERIC;
    if (t->flags & TIME_FLAGS_POSITIVE) {
        if (v.ticks < 0 && v.ms < 0)
            return QERR_GENERIC;
        if (t->positivemin) {
            // The minimum is parsed into a record of its own: the value's
            // bars.beats.units and its mark follow the value alone.
            TimeValue m{};
            qlong minbbu[3] = {};
            char minisbbu = 0;
            qlong n = 0;
            atom *av = nullptr;
            // A minimum that can no longer be read or parsed does not block the value. A value
            // equal to the minimum is accepted, since only a result below 0 refuses.
            if (atomarray_getatoms(t->positivemin, &n, &av) == QERR_NONE &&
                itm_parse(transport, n, av, t->flags, &m.ticks, &m.ms, &m.unit, minbbu,
                          &minisbbu) == 0 &&
                itm_compare_times(transport, v, m) < 0)
                return QERR_GENERIC;
        }
    }
    t->ticks = v.ticks;
    t->ms = v.ms;
    t->unit = v.unit;
    // time_isfixed reads just this flag, and the choice of clock depends on it, so it must change
    // together with the unit.
    if (itm_isunitfixed(v.unit)) {
        t->flags |= TIME_FLAGS_FIXED;
        // The count is stored because time_fixedms recomputes ms from it for this unit.
        if (v.unit == gensym("samples"))
            t->samples = itm_mstosamps(transport, v.ms);
    } else {
        t->flags &= ~int64_t{TIME_FLAGS_FIXED};
    }
    if (isbbu) {
        std::copy(bbu, bbu + 3, t->bbu);
        t->flags |= TIME_FLAGS_BBUSOURCE;
    } else {
        // Without clearing the mark, a later time signature change would replace the new value
        // with one computed from the old bars, beats and units.
        t->flags &= ~int64_t{TIME_FLAGS_BBUSOURCE};
    }
    return QERR_NONE;
}

// Writes the value out as atoms and sets it again, so it passes the checks of itm_object_setparse
// and the owner's attribute is touched.
void time_reformat(timeobject *t) {
    qlong argc = 0;
    atom *argv = nullptr;
    if (itm_format(time_transport(t), t->flags, t->unit, &argc, &argv, t->ms, t->ticks) ==
        QERR_NONE)
        time_setvalue(&t->t_ob, nullptr, argc, argv);
    // Outside the success branch, so atoms handed out by a failed format are freed too.
    if (argv)
        sysmem_freeptr(argv);
}

// Compares the stored bars, beats and units with the transport's position, and the first part that
// differs decides: 3.1.0 against 2.4.120 gives 1 by the bars alone. A negative result means the
// position has gone past the value.
qlong time_comparecounter(timeobject *t, itm *transport) {
    qlong bars = 0, beats = 0;
    double units = 0;
    itm_tickstobarbeatunits(transport, itm_getticks(transport), &bars, &beats, &units, 1);
    if (qlong c = sign(static_cast<double>(t->bbu[0] - bars)))
        return c;
    if (qlong c = sign(static_cast<double>(t->bbu[1] - beats)))
        return c;
    return sign(static_cast<double>(t->bbu[2]) - units);
}

// Does nothing unless the value was written in bars, beats and units; other values do not depend
// on the time signature.
void time_updatetimesignature(object *x) {
    timeobject *t = time_cast(x);
    if (!t || !(t->flags & TIME_FLAGS_BBUSOURCE))
        return;
    itm *tr = time_transport(t);
    const qlong location = t->flags & TIME_FLAGS_LOCATION;
    // A location the transport has already passed keeps its old ticks.
    if (location && time_comparecounter(t, tr) < 0)
        return;
    double ticks = 0;
    // The stored parts stay and only their length changes: as an interval at 480 ticks a quarter,
    // one bar is 1920 ticks in 4/4 and 1440 in 3/4. A location is converted relative to the
    // transport's time signature origin instead.
    itm_barbeatunitstoticks(tr, t->bbu[0], t->bbu[1], static_cast<double>(t->bbu[2]), &ticks,
                            location);
    t->ticks = ticks;
    t->ms = itm_tickstoms(tr, ticks);
    if (time_isfixed(t) && t->listened)
        object_attr_setfloat(t->owner, t->listened, time_getms(x));
    else if (t->flags & TIME_FLAGS_PERMANENT)
        time_mayschedule(t, nullptr);
}

} // namespace qor

extern "C" {

void time_setvalue(object *x, symbol *selector, qlong argc, atom *argv) {
    timeobject *t = qor::time_cast(x);
    if (!t || argc < 0 || (argc > 0 && !argv))
        return;
    atom buffer[kMaxValueAtoms + 1];
    // A selector other than "list" is itself the first atom of the value, so "4n" without
    // arguments becomes one atom. Arguments after the first 63 are dropped to leave room for it.
    if (selector && selector != gensym("list")) {
        const qlong n = std::min(argc, kMaxValueAtoms);
        atom_setsym(buffer, selector);
        std::copy(argv, argv + n, buffer + 1);
        argc = n + 1;
        argv = buffer;
    }
    apply(t, argc, argv);
    // Comes after apply, so whoever reacts to the touch reads the new value.
    object_attr_touch(t->owner, t->name);
}

double time_getms(object *x) {
    timeobject *t = qor::time_cast(x);
    if (!t)
        return 0;
    return qor::time_isfixed(t) ? qor::time_fixedms(t)
                                : itm_tickstoms(qor::time_transport(t), t->ticks);
}

double time_getticks(object *x) {
    timeobject *t = qor::time_cast(x);
    return t ? t->ticks : 0;
}

// Each output may be null. For a fixed unit only phase is written, as 0, while slope and ticks
// keep what the caller had in them.
void time_getphase(object *x, double *phase, double *slope, double *ticks) {
    timeobject *t = qor::time_cast(x);
    if (!t)
        return;
    if (qor::time_isfixed(t)) {
        if (phase)
            *phase = 0;
        return;
    }
    itm *tr = qor::time_transport(t);
    const double position = itm_getticks(tr);
    const double value = t->ticks;
    // This is the transport's position, not the length of the value.
    if (ticks)
        *ticks = position;
    // The position within the current interval as a fraction: position 600 with a value of 480
    // leaves 120, a phase of 0.25. A value of 0 gives 0 rather than a division by zero.
    if (phase)
        *phase = value != 0 ? std::fmod(position, value) / value : 0;
    if (slope) {
        // The slope is the growth of the phase per sample, so an interval of 24000 samples gives
        // 1/24000. It is 0 when itm_getstate answers 0.
        const double samples = value != 0 ? qor::itm_tickstosamps(tr, value) : 0;
        *slope = itm_getstate(tr) && samples != 0 ? 1.0 / samples : 0;
    }
}

void time_enable_attributes(object *x) {
    timeobject *t = qor::time_cast(x);
    if (!t)
        return;
    // Fixed units run on the plain clock, where neither the grid nor the transport's position
    // matters, so both attributes are disabled.
    const qlong off = qor::time_isfixed(t) ? 1 : 0;
    object_attr_setdisabled(t->owner, gensym("quantize"), off);
    object_attr_setdisabled(t->owner, gensym("transport"), off);
}

qlong time_isfixedunit(object *x) {
    timeobject *t = qor::time_cast(x);
    return t && qor::time_isfixed(t) ? 1 : 0;
}

} // extern "C"

namespace qor {

// Sets the value through apply without touching the attribute, unlike time_setvalue. When the
// owner has no time object of that name, nothing is set and the answer is still QERR_NONE.
qerr time_attr_setvalue(object *owner, object *attr, qlong argc, atom *argv) {
    auto *name = static_cast<symbol *>(object_method(attr, gensym("getname")));
    timeobject *t = time_cast(time_getnamed(owner, name));
    if (t && argc >= 0 && (argc == 0 || argv))
        apply(t, argc, argv);
    return QERR_NONE;
}

qerr time_attr_getvalue(object *owner, object *attr, qlong *argc, atom **argv) {
    auto *name = static_cast<symbol *>(object_method(attr, gensym("getname")));
    timeobject *t = time_cast(time_getnamed(owner, name));
    if (!t)
        return QERR_GENERIC;
    return itm_format(time_transport(t), t->flags, t->unit, argc, argv, t->ms, t->ticks);
}

} // namespace qor
