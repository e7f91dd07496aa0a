/*
** parameters/mapping/parameter_map_events.cpp
** A source event offered to every table: learnt for the box with the
** learning focus while its type is being mapped, otherwise turned into a
** value by each active mapping of its control (pickup, relative mode,
** then the source's continuous or trigger mapping) and set on the
** parameter. The arithmetic of those mappings is here.
*/
#include "parameters/mapping/parameter_map_record.h"

#include "parameters/api/parameter_api.h"

#include "qor/atom.h"
#include "qor/dictionary.h"
#include "qor/linklist.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/symbol.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace qor::mapping {

namespace {

// The table whose mappings this thread is walking, set by table_event while it holds that table's
// read lock. Setting a parameter from inside the walk can lead back to parameter_map_valueof_set,
// which asks dispatching() and then leaves the lock alone. It is per thread because the held lock
// is too.
thread_local const parameter_map *t_dispatching = nullptr;

bool zero(double x) { return std::fabs(x) <= kEpsilon; }
double unit(double x) { return x <= 0 ? 0.0 : std::min(x, 1.0); }

// The getter gets a local atom and room for one value; a call that yields no atom counts as a
// failure. On failure v keeps what the caller put in it.
bool current_value(const parameter_mapinfo *m, double &v) {
    atom a;
    atom *p = &a;
    qlong n = 1;
    if (parameter_api_getvalue(m->patcher, m->dstname, &n, &p) != 0 || n < 1)
        return false;
    v = atom_getfloat(p);
    return true;
}

bool normalized_value(const parameter_mapinfo *m, double &v) {
    atom a;
    atom *p = &a;
    qlong n = 1;
    if (parameter_api_getnormalizedvalue(m->patcher, m->dstname, &n, &p) != 0 || n < 1)
        return false;
    v = atom_getfloat(p);
    return true;
}

// What a step before the mapping decided.
enum Step { GoOn, Stop, SkipMapping };

// Compares the incoming position x with f, the parameter's present position inside the mapping's
// range, and with the previous input kept by set_last. Stop ends the event for the mappings still
// to come in this table, SkipMapping only passes over this one.
Step apply_pickup(parameter_mapinfo *m, double &x) {
    if (m->pickup == 0) {
        set_last(m, x);
        return GoOn;
    }
    double p = 0;
    param_api_info info{};
    if (!normalized_value(m, p) || parameter_api_getinfo(m->patcher, m->dstname, &info) != 0) {
        set_last(m, x);
        return Stop;
    }
    const double prange = info.max - info.min;
    // The ends of the mapping as positions in the parameter's own range: a mapping of 50 to 150 on
    // a parameter of 0 to 200 gives 0.25 and 0.75. An inverted mapping gives nmin above nmax, and
    // the signs cancel in f.
    const double nmin = zero(prange) ? 0 : unit((m->min - info.min) / prange);
    const double nmax = zero(prange) ? 0 : unit((m->zod - info.min) / prange);
    // A parameter or a mapping without a range has no position to pick
    // up from: the input does nothing to this mapping.
    if (zero(prange) || zero(nmax - nmin)) {
        set_last(m, x);
        return SkipMapping;
    }
    const double f = unit((p - nmin) / (nmax - nmin));
    const double last = last_of(m);
    // A fast control can jump over f between two events: last 0.3, x 0.6 and f 0.5 count as
    // reached.
    const bool crossed = (last < f && x > f) || (last > f && x < f);
    if (zero(last - f) || zero(x - f) || crossed) {
        set_last(m, x);
        return GoOn;
    }
    switch (m->pickup) {
    // Mode 1 sets nothing until the control reaches f, but records the input so that a later
    // crossing can be seen.
    case 1:
        set_last(m, x);
        return Stop;
    case 2: {
        // k runs from 0.81 at no distance to 0.9 at full distance, so the value goes only part of
        // the way to the control. With x 0.8, last 0.7 and f 0.2, k is 0.864 and the result
        // 0.2816. A control still moving towards f instead nudges the value by 0.002 in the
        // control's direction, so it is never pulled backwards.
        const double k = 0.9 * (0.1 * std::fabs(x - f) + 0.9);
        const double blend = (1 - k) * x + k * f;
        double moved = x;
        if (zero(x - last))
            moved = 0.9 * f + 0.09999999999999998 * x;
        else if (x > last)
            moved = f > x ? f + 0.002 : blend;
        else
            moved = x > f ? f - 0.002 : blend;
        // The raw input is recorded before x is replaced, as the next event compares raw input
        // with raw input.
        set_last(m, x);
        x = moved;
        return GoOn;
    }
    default:
        return GoOn;
    }
}

// The increment a relative controller's value stands for, or 0.
long relative_increment(int32_t mode, long d) {
    // Mode 1 counts down from 128, so 127 is -1 and 122 is -6; modes 2 and 3 count from a centre
    // of 64 or 16, so 65 or 17 is +1. Steps beyond 6 either way give 0, as does the centre itself.
    switch (mode) {
    case 1:
        return d >= 1 && d <= 6 ? d : d >= 122 && d <= 127 ? d - 128 : 0;
    case 2:
        return (d >= 58 && d <= 63) || (d >= 65 && d <= 70) ? d - 64 : 0;
    case 3:
        return (d >= 10 && d <= 15) || (d >= 17 && d <= 22) ? d - 16 : 0;
    default:
        return 0;
    }
}

// Replaces the input by an absolute position: the parameter's current value moved by one step, as
// a fraction of the mapping's range. Mappings that are not continuous or not relative keep their
// input.
Step apply_relative(parameter_mapinfo *m, const parameter_map_sourceevent *e, double &x) {
    if (!(m->flags & PARAMETER_MAP_FLAGS_CONTINUOUS) || m->relative == 0)
        return GoOn;
    // The increment is coded in the control's integer value, so it is read from the event's atom
    // and not from the value x came from.
    const long d = relative_increment(m->relative, long(atom_getlong(&e->value_atom)));
    if (d == 0)
        return Stop;
    double v = 0;
    if (!current_value(m, v))
        return GoOn;
    const double lo = std::min(m->min, m->zod), hi = std::max(m->min, m->zod);
    const double range = hi - lo;
    if (range <= kEpsilon) // no range to move in
        return SkipMapping;
    v = std::clamp(v, lo, hi);
    const long magnitude = std::labs(d);
    // Larger increments accelerate: 1 moves by 1, 2 by 4, 3 by 8 and 6 by 20. Ranges up to 20 take
    // a tenth of that, ranges up to 1 a hundredth. On 0 to 127 at 60, an increment of 2 gives
    // 64/127, about 0.504.
    double step = (magnitude - 1) * 4 == 0 ? 1.0 : double((magnitude - 1) * 4);
    if (d < 0)
        step = -step;
    if (range <= 20)
        step *= range > 1 ? 0.1 : 0.01;
    x = unit((v - lo) / range + step / range);
    return GoOn;
}

// The value must be set first, since the feedback reads the parameter back. Only MIDI sources go
// there, because it takes the event's data for a MIDI notification.
void finalize(parameter_map *x, const parameter_mapinfo *m, const parameter_map_sourceevent *e,
              double out) {
    atom a;
    atom_setfloat(&a, out);
    if (parameter_api_setvalue(m->patcher, m->dstname, 1, &a) == 0 && m->srctype == syms().midi)
        feedback_after_event(x, m, e->data);
}

struct Dispatch {
    parameter_map *table;
    parameter_map_sourceevent *event;
    bool stopped;
};

qlong dispatch_one(dictionary_entry *entry, void *data) {
    auto *d = static_cast<Dispatch *>(data);
    if (d->stopped || entry->e_value.a_type != ATOM_OBJ)
        return 0;
    auto *m = reinterpret_cast<parameter_mapinfo *>(entry->e_value.a_w.w_obj);
    parameter_map_sourceevent *e = d->event;
    if (!m || !m->active)
        return 0;
    // Each mapping starts from the event's own value, so what pickup or relative mode makes of it
    // does not leak into the next mapping.
    double in = e->value;
    const Step pick = apply_pickup(m, in);
    if (pick == Stop)
        return d->stopped = true, 0;
    if (pick == SkipMapping)
        return 0;
    const Step rel = apply_relative(m, e, in);
    if (rel == Stop)
        return d->stopped = true, 0;
    if (rel == SkipMapping)
        return 0;
    double out = 0;
    parameter_map_source *source = e->source;
    // A nonzero result from the source's mapping means it has no value to set, and the event is
    // not marked as handled by it.
    if (source && source->custommap) {
        if (source->custommap(source->owner, m, &out, in) != 0)
            return 0;
    } else {
        out = parameter_map_default_mapping(m, in);
    }
    e->handled |= 1;
    finalize(d->table, m, e, out);
    return 0;
}

// Learning: true when the event was taken for the box in learning focus.
bool learn(parameter_map *x, parameter_map_sourceevent *e) {
    object *box = parameter_map_getlearningbox(x->patcher);
    symbol *name = box ? parameter_api_getparamname(x->patcher, box) : nullptr;
    if (!name)
        return false;
    // The record is copied under the read lock, because it may change or go once the lock is
    // released, and the edits below need that lock to be free.
    systhread_rwlock_rdlock(x->lock);
    parameter_mapinfo *m = stored(x, e->srctype, name);
    parameter_mapinfo existing = m ? *m : parameter_mapinfo{};
    systhread_rwlock_rdunlock(x->lock);
    if (!m) {
        parameter_mapinfo fresh{};
        fresh.patcher = x->patcher;
        fresh.srctype = e->srctype;
        fresh.srcname = e->srcname;
        fresh.dstname = name;
        fresh.flags = e->flags;
        fresh.zod = 1;
        fresh.scale = 1;
        fresh.active = 1;
        create_learnt(x, &fresh);
        e->handled |= 1;
        return true;
    }
    parameter_map_source *s = e->source;
    // Without a comparison of the source's own, names are compared as symbol pointers. The control
    // already mapped is not learnt again: false lets table_event dispatch it as usual.
    const bool same = s && s->isequal ? s->isequal(s->owner, existing.srcname, e->srcname) != 0
                                      : existing.srcname == e->srcname;
    if (same)
        return false;
    // Only the control changes; the range, scale and other settings of the existing mapping stay.
    existing.srcname = e->srcname;
    existing.flags = e->flags;
    docreate(x, &existing);
    e->handled |= 1;
    return true;
}

// Inside the audio plug-in wrapper the host maps the parameters: the
// top-level patcher's device is the wrapper's (read from the patcher on
// each event, without the message lookup, as events come often).
bool in_plugin_wrapper(object *top) {
    void *device = nullptr;
    object_obex_lookup(top, syms().plugdevice, &device);
    return device && object_classname(static_cast<object *>(device)) == syms().qortilde_device;
}

void deliver(parameter_map *x, void *data) { table_event(x, static_cast<parameter_map_sourceevent *>(data)); }

} // namespace

bool dispatching(const parameter_map *x) { return t_dispatching == x; }

// Learning comes first, and an event it takes is not also mapped in this table.
void table_event(parameter_map *x, parameter_map_sourceevent *e) {
    if (!x || !e || !x->patcher || in_plugin_wrapper(x->patcher))
        return;
    if (x->mapping_enabled && x->mapping_srctype == e->srctype && learn(x, e))
        return;
    if (!x->table)
        return;
    systhread_rwlock_rdlock(x->lock);
    // The outer mark is put back afterwards, so that an event raised during another table's walk
    // leaves that walk's mark intact.
    const parameter_map *outer = t_dispatching;
    t_dispatching = x;
    // The source dictionary's own order, walked in place: every edit waits
    // for the read lock to go, and a walk through the dictionary would
    // copy its entries for each event.
    if (dictionary *src = source_dict(x, e->srctype, e->srcname)) {
        Dispatch d{x, e, false};
        for (linklist_element *el = src->d_order ? src->d_order->l_head : nullptr;
             el && !d.stopped; el = el->next)
            if (el->item)
                dispatch_one(static_cast<dictionary_entry *>(el->item), &d);
    }
    t_dispatching = outer;
    systhread_rwlock_rdunlock(x->lock);
}

} // namespace qor::mapping

using namespace qor::mapping;

extern "C" {

// Returns 2 for an unknown source type or a missing source name, otherwise the handled bits
// gathered from the tables; bit 1 means learnt or turned into a value.
qlong parameter_map_global_sourceevent_flags(symbol *srctype, symbol *srcname, void *data,
                                             atom *value_atom, qlong flags, double value) {
    parameter_map_source *source = source_of(srctype);
    if (!source || !srcname)
        return 2;
    parameter_map_sourceevent e{};
    e.srctype = srctype;
    e.srcname = srcname;
    e.data = data;
    if (value_atom)
        e.value_atom = *value_atom;
    else
        atom_setlong(&e.value_atom, 0);
    e.value = value;
    e.source = source;
    e.flags = flags == -1 ? source->flags : uint32_t(flags);
    each_table(deliver, &e);
    return e.handled;
}

// Quantizes, then curves, then spreads the position over the range. With 4 steps, scale 2 and a
// range of 0 to 100, 0.3 rounds to 0.25, becomes 0.0625 and gives 6.25.
double parameter_map_default_mapping(const parameter_mapinfo *m, double x) {
    if (!m)
        return 0;
    if (zero(x))
        x = 0;
    if (m->steps == 1) {
        if (x > 0)
            x = 1;
    } else if (m->steps > 1) {
        const double width = 1.0 / double(m->steps);
        x = std::round(x / width) * width;
    }
    // Zero is left out because its logarithm is infinite. The feedback's calculate undoes this
    // curve by dividing by the scale.
    if (x != 0 && std::fabs(m->scale - 1) > kEpsilon)
        x = std::exp(std::log(x) * m->scale);
    return m->min + (m->zod - m->min) * x;
}

// Returns 1 when there is nothing to set, following the rule dispatch_one applies to a source's
// own mapping.
qlong parameter_map_default_trigger(parameter_mapinfo *m, double *out, double x) {
    if (!m || !out)
        return 1;
    double v = 0;
    switch (m->trigger) {
    case 0:
    toggle:
        // Goes to the end farther from the current value: on 0 to 127, 40 gives 127. A tie goes to
        // min, and a zero input does nothing.
        if (zero(x) || !current_value(m, v))
            return 1;
        *out = std::fabs(v - m->min) < std::fabs(v - m->zod) ? m->zod : m->min;
        return 0;
    // The one trigger mode where a zero input sets a value, so a release returns the parameter to
    // min.
    case 1:
        *out = zero(x) ? m->min : m->zod;
        return 0;
    case 2: {
        param_api_info info{};
        if (parameter_api_getinfo(m->patcher, m->dstname, &info) != 0 || !current_value(m, v) ||
            zero(x))
            return 1;
        if (info.type == 0)
            goto toggle;
        if (info.type != 1 && info.type != 2)
            return 1;
        // Steps by 1 from min towards zod and wraps: on 0 to 3, 2 gives 3 and 3 gives 0; with min
        // 3 and zod 0 it counts down and 0 gives 3. Equal ends keep the current value.
        if (std::fabs(m->min - m->zod) <= kEpsilon)
            *out = v;
        else if (m->zod > m->min)
            *out = v + 1 > m->zod ? m->min : v + 1;
        else
            *out = v - 1 < m->zod ? m->min : v - 1;
        return 0;
    }
    case 3:
        if (zero(x) || !current_value(m, v))
            return 1;
        *out = v;
        return 0;
    default:
        return 1;
    }
}

} // extern "C"
