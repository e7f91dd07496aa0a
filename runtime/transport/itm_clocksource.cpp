/*
** runtime/transport/itm_clocksource.cpp
** Clock sources: the internal one that runs a transport from its
** scheduler's logical time, and the named ones whose functions loaded
** code fills in.
*/
#include "runtime/transport/itm_record.h"

#include "core/classes/class_record.h"
#include "qor/class.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/registry.h"
#include "qor/symbol.h"

namespace {

void internal_getticks(itm_clocksource *, itm *t, double *ticks) {
    if (!t->running)
        *ticks = t->tickref;
    else if (t->logicalticks != 0.0)
        *ticks = t->logicalticks;
    else
        *ticks = (qor::itm_now(t) - t->timeref) * t->ticksperms + t->tickref;
}

qlong internal_getstate(itm_clocksource *, itm *t) { return t->running; }

void internal_gettempo(itm_clocksource *, itm *t, double *bpm) { *bpm = t->tempo; }

void internal_gettimesignature(itm_clocksource *, itm *t, qlong *num, qlong *den) {
    *num = t->numerator;
    *den = t->denominator;
}

// The audio engine, when there is one, knows the sample rate.
void internal_getsr(itm_clocksource *, itm *, double *sr) {
    // Without a bound dsp object nothing is written, so the caller must give sr a value before the
    // call.
    if (object *dsp = gensym("dsp")->thing)
        object_method(dsp, gensym("getsr"), sr);
}

// These stand in until loaded code sets its own functions: such a source reads as stopped at tick
// 0, so a transport assigned to it runs no clocks.
void default_getticks(itm_clocksource *, itm *, double *ticks) { *ticks = 0.0; }
qlong default_getstate(itm_clocksource *, itm *) { return 0; }
void default_gettempo(itm_clocksource *, itm *, double *bpm) { *bpm = 127.0; }
void default_gettimesignature(itm_clocksource *, itm *, qlong *num, qlong *den) {
    *num = 4;
    *den = 4;
}

// Fills in only the name and getsr. The caller must set the other four functions and store the
// source in g.sources itself.
itm_clocksource *source_new(symbol *name) {
    qor::ItmGlobals &g = qor::itm_globals();
    auto *s = static_cast<itm_clocksource *>(object_alloc(g.sourceclass));
    if (!s)
        return nullptr;
    s->name = name;
    s->reserved = 0;
    s->getsr = internal_getsr;
    object_register_unique(gensym("nobox"), name, s);
    return s;
}

} // namespace

namespace qor {

// The order matters: source_new allocates from g.sourceclass, and the table must exist before the
// store. g.internal is the pointer other code compares with to tell whether a transport runs on
// its own time.
void itm_clocksource_initclass() {
    ItmGlobals &g = itm_globals();
    g.sourceclass = class_new("itm_clocksource", nullptr, nullptr, sizeof(itm_clocksource),
                              nullptr, 0);
    class_register(gensym("nobox"), g.sourceclass);
    g.sources = hashtab_new(0);
    hashtab_flags(g.sources, HASHTAB_REFERENCE);
    itm_clocksource *s = source_new(gensym("internal"));
    s->getticks = internal_getticks;
    s->getstate = internal_getstate;
    s->gettempo = internal_gettempo;
    s->gettimesignature = internal_gettimesignature;
    hashtab_store(g.sources, gensym("internal"), s);
    g.internal = s;
}

} // namespace qor

extern "C" {

// Repeated calls with one name give the same record, with whatever functions it holds by then. An
// unknown name gives null unless create is nonzero.
itm_clocksource *itm_clocksource_getnamed(symbol *name, qlong create) {
    qor::ItmGlobals &g = qor::itm_globals();
    if (!name || !g.sources)
        return nullptr;
    void *found = nullptr;
    if (hashtab_lookup(g.sources, name, &found) == QERR_NONE && found)
        return static_cast<itm_clocksource *>(found);
    if (!create)
        return nullptr;
    itm_clocksource *s = source_new(name);
    if (!s)
        return nullptr;
    s->getticks = default_getticks;
    s->getstate = default_getstate;
    s->gettempo = default_gettempo;
    s->gettimesignature = default_gettimesignature;
    hashtab_store(g.sources, name, s);
    return s;
}

void itm_getclocksources(qlong *count, symbol ***names) {
    qor::ItmGlobals &g = qor::itm_globals();
    if (!count || !names)
        return;
    *count = 0;
    *names = nullptr;
    // Before any table exists the caller gets a count of 0 and null names.
    if (g.sources)
        hashtab_getkeys(g.sources, count, names);
}

} // extern "C"
