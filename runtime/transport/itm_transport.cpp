/*
** runtime/transport/itm_transport.cpp
** Transports as objects: the class with its attributes, creation and
** freeing, the tables of transports by name, finding one for a name and
** scheduler, references, and the set-up that makes the global transport.
*/
#include "runtime/transport/itm_record.h"

#include "core/classes/class_record.h"
#include "qor/attr.h"
#include "qor/class.h"
#include "qor/message.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/post.h"
#include "qor/registry.h"
#include "qor/scheduler.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <cstddef>
#include <initializer_list>

namespace qor {

// Creates, finds and frees transports, and answers tempo and sample rate by asking each
// transport's clock source. A table maps a name to the first transport that has it, and all
// transports of one name share a list, so that each scheduler can have its own. itm_getnamed
// searches both and falls back on itm_new. itm_initclass has to run first, since it makes the
// table, the class and the global transport. Lifetime is counted by itm_reference and
// itm_dereference, and itm_free undoes the registrations.
ItmGlobals &itm_globals() {
    static ItmGlobals g;
    return g;
}

// Asks the source on each call instead of reading the tempo field. A result of zero or less is
// replaced by 120, so callers can divide by it.
double itm_source_tempo(itm *t) {
    double bpm = 0.0;
    t->source->gettempo(t->source, t, &bpm);
    return bpm > 0.0 ? bpm : 120.0;
}

double itm_source_sr(itm *t) {
    double sr = 0.0;
    // A source may come without getsr, in which case the 44100 default applies.
    if (t->source->getsr)
        t->source->getsr(t->source, t, &sr);
    return sr > 0.0 ? sr : 44100.0;
}

// Caches the two ratios, so it must run again after a tempo change. At 120 beats per minute and a
// resolution of 480 there are 0.96 ticks per millisecond.
void itm_calctempo(itm *t) {
    double tempo = itm_source_tempo(t);
    double r = itm_globals().resolution;
    t->ticksperms = tempo * r / 60000.0;
    t->mspertick = 60000.0 / (tempo * r);
}

void itm_notify_transport(symbol *message) {
    if (itm *t = itm_globals().global)
        object_notify(t, message, nullptr);
}

double itm_now(itm *t) {
    double now = 0.0;
    scheduler_gettime(t->sched, &now);
    return now;
}

} // namespace qor

namespace {

using qor::itm_globals;

qerr return_float(qlong *argc, atom **argv, double value) {
    char alloc = 0;
    if (atom_alloc_array(1, argc, argv, &alloc) != QERR_NONE)
        return QERR_OUTOFMEM;
    atom_setfloat(*argv, value);
    return QERR_NONE;
}

qerr sr_get(itm *t, object *, qlong *argc, atom **argv) {
    return return_float(argc, argv, qor::itm_source_sr(t));
}

// The rate belongs to the clock source, so every attempt to set it is refused.
qerr sr_set(itm *, object *, qlong, atom *) { return QERR_GENERIC; }

qerr tempo_get(itm *t, object *, qlong *argc, atom **argv) {
    return return_float(argc, argv, qor::itm_source_tempo(t));
}

qerr tempo_set(itm *t, object *, qlong argc, atom *argv) {
    if (argc < 1 || !argv)
        return QERR_GENERIC;
    double tempo = atom_getfloat(argv);
    if (tempo <= 0.0) {
        object_error(reinterpret_cast<object *>(t),
                     "cannot set master clock tempo negative or zero");
        return QERR_GENERIC;
    }
    // Repeating the last tempo set changes nothing and leaves the reference point and the clocks
    // alone.
    if (tempo == t->lasttempo)
        return QERR_NONE;
    // The field is written only under the internal source; with another source the steps below
    // still run, but itm_calctempo uses the tempo which that source reports.
    if (t->source == itm_globals().internal)
        t->tempo = tempo;
    // Position and time are stored as a pair while the old ratios are still in place.
    // itm_calctempo overwrites those ratios, so it has to come afterwards.
    t->tickref = itm_getticks(t);
    t->timeref = qor::itm_now(t);
    qor::itm_calctempo(t);
    if (itm_getstate(t))
        qor::itm_repoke(t);
    t->lasttempo = tempo;
    return QERR_NONE;
}

qerr clocksource_set(itm *t, object *, qlong argc, atom *argv) {
    if (argc < 1 || !argv || atom_gettype(argv) != ATOM_SYM)
        return QERR_GENERIC;
    qor::itm_clocksource_assign(t, atom_getsym(argv));
    return QERR_NONE;
}

qerr externalsync_get(itm *t, object *, qlong *argc, atom **argv) {
    char alloc = 0;
    if (atom_alloc_array(1, argc, argv, &alloc) != QERR_NONE)
        return QERR_OUTOFMEM;
    atom_setlong(*argv, t->source != itm_globals().internal);
    return QERR_NONE;
}

void add_attr(qorclass *c, const char *name, const char *type, qlong flags, method get,
              method set, size_t offset) {
    // An attribute that can't be made is left out, and the class is registered without it.
    if (object *a = attr_offset_new(gensym(name), gensym(type), flags, get, set, qlong(offset)))
        class_addattr(c, a);
}

// Made by class name with its one symbol: the global scheduler and the
// default source.
itm *itm_new_byname(symbol *name) { return itm_new(name, nullptr, nullptr); }

void make_itm_class() {
    using qor::as_method;
    qorclass *c = class_new("itm", as_method(itm_new_byname), as_method(qor::itm_free),
                            sizeof(itm), nullptr, ATOM_SYM, 0);
    class_addmethod(c, as_method(qor::itm_notify), "notify", ATOM_CANT, 0);
    add_attr(c, "sr", "float64", 0, as_method(sr_get), as_method(sr_set), 0);
    add_attr(c, "tempo", "float64", 0, as_method(tempo_get), as_method(tempo_set),
             offsetof(itm, tempo));
    add_attr(c, "clocksource", "symbol", 0, nullptr, as_method(clocksource_set),
             offsetof(itm, sourcename));
    add_attr(c, "resetbarcount", "char", 0, nullptr, nullptr, offsetof(itm, resetbarcount));
    add_attr(c, "externalsync", "char", ATTR_FLAG_NOSET | ATTR_FLAG_USER_NOSET,
             as_method(externalsync_get), nullptr, 0);
    class_register(gensym("nobox"), c);
    itm_globals().itmclass = c;
}

bool is_default_name(symbol *s) { return s == gensym("nothing") || s == gensym("<default>"); }

void forget_name(itm *t) {
    qor::ItmGlobals &g = itm_globals();
    // Taken off the list before the table is looked at, so that index 0 below can't be the
    // transport that is going away.
    linklist_chuckobject(t->samename, t);
    void *first = nullptr;
    // The table entry changes only if it points at this transport. If A and B share a name and A
    // goes, B takes over the entry; if B goes, A keeps it.
    if (hashtab_lookup(g.transports, t->name, &first) == QERR_NONE && first == t) {
        hashtab_chuckkey(g.transports, t->name);
        if (linklist_getsize(t->samename) > 0)
            hashtab_store(g.transports, t->name, linklist_getindex(t->samename, 0));
    }
    // The list belongs to all transports of the name, so the last one to leave disposes of it.
    if (linklist_getsize(t->samename) == 0)
        linklist_chuck(t->samename);
}

void init_fields(itm *t, scheduler *s) {
    t->sched = s;
    t->eventlimit = 300;
    t->tempo = 120.0;
    t->numerator = 4;
    t->denominator = 4;
    t->scheduledperm = -1.0;
    t->originbar = 1;
    t->originbeat = 1;
    // Starts equal to the tempo, so setting 120 on a new transport returns early in tempo_set.
    t->lasttempo = 120.0;
    t->regular = linklist_new();
    t->permanent = linklist_new();
    // Both lists refer to clocks they don't own, so disposing of a list leaves its clocks alive.
    linklist_flags(t->regular, LINKLIST_REFERENCE);
    linklist_flags(t->permanent, LINKLIST_REFERENCE);
    t->regularclock = clock_new_withscheduler(t, reinterpret_cast<clockfn>(qor::itm_tick), s);
    t->permclock = clock_new_withscheduler(t, reinterpret_cast<clockfn>(qor::itm_permtick), s);
    t->eventlists = hashtab_new(0);
    qor::itm_index_new(t);
    qor::itm_sync_new(t);
}

} // namespace

extern "C" {

// Returns a transport with no reference counted yet; the caller takes one with itm_reference.
// Returns null before itm_initclass has made the class, or without a name.
itm *itm_new(symbol *name, scheduler *s, symbol *clocksourcename) {
    qor::ItmGlobals &g = itm_globals();
    if (!g.itmclass || !name)
        return nullptr;
    auto *t = static_cast<itm *>(object_alloc(g.itmclass));
    if (!t)
        return nullptr;
    if (!s)
        s = scheduler_getglobal();
    object_obex_storeflags(t, gensym("#S"), s, 2);
    t->name = name;
    init_fields(t, s);
    if (clocksourcename) {
        t->source = itm_clocksource_getnamed(clocksourcename, 1);
        t->sourcename = clocksourcename;
    }
    // Covers both no source name and a name that gave no source. The source must be set before
    // itm_calctempo, which calls through it.
    if (!t->source) {
        t->source = g.internal;
        t->sourcename = gensym("internal");
    }
    qor::itm_calctempo(t);
    void *first = nullptr;
    // The first transport of a name takes the table entry and makes the list; later ones join that
    // list and leave the entry as it is.
    if (hashtab_lookup(g.transports, name, &first) == QERR_NONE && first) {
        t->samename = static_cast<itm *>(first)->samename;
    } else {
        hashtab_store(g.transports, name, t);
        t->samename = linklist_new();
        linklist_flags(t->samename, LINKLIST_REFERENCE);
    }
    linklist_append(t->samename, t);
    object_register_unique(gensym("nobox"), name, t);
    // The internal source is never attached, and itm_free makes the same test before detaching.
    if (t->source != g.internal)
        object_attach_byptr(t, t->source);
    qor::itm_makenotevalues();
    return t;
}

} // extern "C"

void qor::itm_free(itm *t) {
    forget_name(t);
    if (t->source != itm_globals().internal)
        object_detach_byptr(t, t->source);
    object_unregister(t);
    clock_free(t->regularclock);
    clock_free(t->permclock);
    // The clocks on these lists outlive the transport, so their pointers back to it are cleared
    // while the lists can still be walked.
    for (linklist *l : {t->regular, t->permanent})
        for (qlong i = 0, n = linklist_getsize(l); i < n; ++i)
            static_cast<itmclock *>(linklist_getindex(l, i))->transport = nullptr;
    object_free(t->eventlists); // its lists go with it, their clocks stay
    linklist_chuck(t->regular);
    qor::itm_index_free(t);
    linklist_chuck(t->permanent);
    sysmem_freeptr(t->sync);
}

extern "C" {

itm *itm_getglobal(void) { return itm_globals().global; }

itm *itm_getnamed(symbol *name, scheduler *s, symbol *clocksourcename, qlong create) {
    qor::ItmGlobals &g = itm_globals();
    if (!g.transports)
        return nullptr;
    if (!s)
        s = scheduler_getglobal();
    // An absent or default name becomes the clock source's name, or "internal" if that is absent
    // or default as well.
    if (!name || is_default_name(name))
        name = clocksourcename && !is_default_name(clocksourcename) ? clocksourcename
                                                                   : gensym("internal");
    void *first = nullptr;
    if (hashtab_lookup(g.transports, name, &first) == QERR_NONE && first) {
        auto *t = static_cast<itm *>(first);
        // A name alone isn't enough: the transport must also run on the wanted scheduler, so the
        // others of that name are searched next.
        if (t->sched == s)
            return t;
        for (qlong i = 0, n = linklist_getsize(t->samename); i < n; ++i) {
            auto *other = static_cast<itm *>(linklist_getindex(t->samename, i));
            if (other->sched == s)
                return other;
        }
    }
    return create ? itm_new(name, s, clocksourcename) : nullptr;
}

itm *itm_getfromarg(object *o, symbol *name) {
    scheduler *s = scheduler_getglobal();
    symbol *sourcename = nullptr;
    if (o) {
        scheduler *own = scheduler_fromobject(o);
        object *owner = own ? static_cast<object *>(object_attr_getobj(own, gensym("owner")))
                            : nullptr;
        void *plug = nullptr;
        // The object's own scheduler is used only if its owner has a plug-in interface whose
        // plugcontext is 1. In any other case the global scheduler stays.
        if (owner &&
            object_obex_lookup(owner, gensym("##pluginterface##"), &plug) == QERR_NONE && plug &&
            object_attr_getlong(plug, gensym("plugcontext")) == 1)
            s = own;
        void *patcher = nullptr;
        symbol *named = nullptr;
        // The patcher's default clock source also serves as the transport's name when none was
        // given, through itm_getnamed.
        if (object_obex_lookup(o, gensym("#P"), &patcher) == QERR_NONE && patcher &&
            object_obex_lookupsym(patcher, gensym("##defaultclocksourcename##"), &named) ==
                QERR_NONE)
            sourcename = named;
    }
    return itm_getnamed(name, s, sourcename, 1);
}

void itm_reference(itm *t) {
    if (t)
        ++t->refcount;
}

void itm_dereference(itm *t) {
    if (!t)
        return;
    // Only the step from 1 to 0 frees. A call on a transport with no references takes the count
    // below zero and frees nothing.
    if (t->refcount-- == 1)
        object_free(t);
}

symbol *itm_getname(itm *t) { return t ? t->name : nullptr; }

void itm_setresolution(double r) { itm_globals().resolution = r; }

double itm_getresolution(void) { return itm_globals().resolution; }

double itm_gettime(void) {
    double now = 0.0;
    clock_getftime(&now);
    return now;
}

void itm_initclass(void) {
    qor::ItmGlobals &g = itm_globals();
    if (g.itmclass)
        return;
    g.resolution = 480.0;
    g.transports = hashtab_new(0);
    hashtab_flags(g.transports, HASHTAB_REFERENCE);
    make_itm_class();
    // These set-ups come before the global transport because itm_new falls back on g.internal and
    // calls it at once for the tempo.
    qor::itm_clocksource_initclass();
    qor::itmclock_initclass();
    qor::time_initclass();
    g.global = itm_new(gensym("internal"), nullptr, nullptr);
    // Two references are taken, so a single itm_dereference too many doesn't free the global
    // transport.
    itm_reference(g.global);
    itm_reference(g.global);
    // Publishes the global transport's sync block under a symbol, where code that knows the name
    // can pick it up.
    gensym("##plugsync_host##")->thing = reinterpret_cast<object *>(g.global->sync);
}

} // extern "C"
