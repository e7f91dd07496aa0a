/*
** parameters/mapping/parameter_map_feedback.cpp
** MIDI feedback: a parameter mapped to a MIDI control sends its value back
** to every output whose mapping switch is on, so that motorised faders and
** lit buttons follow it. One outgoing record per table and parameter holds
** the message and a clock; a change made by the mouse goes out at once, a
** change an incoming message made goes out 200 ms after the last of them,
** so that the control is not fought while it moves.
**
** The value goes into the record on the thread that changed it, where the
** parameter's lock is already in order; the tick runs inside the
** scheduler's global region and so must not enter a parameter's lock, which
** a value push on another thread holds while it waits for that region.
*/
#include "parameters/mapping/mapping_hooks.h"
#include "parameters/mapping/mapping_names.h"
#include "parameters/mapping/parameter_map_record.h"

#include "parameters/api/parameter_api.h"

#include "core/classes/class_record.h"
#include "qor/class.h"
#include "qor/clock.h"
#include "qor/eventcontext.h"
#include "qor/hashtab.h"
#include "qor/object.h"
#include "qor/symbol.h"
#include "qor/sysmidi.h"

#include <cmath>
#include <cstring>
#include <mutex>

namespace qor::mapping {

namespace {

struct Outgoing {
    object ob;
    qorclock *clock;
    parameter_mapinfo mapping;
    unsigned char bytes[3];
    qlong channel;
    symbol *port;
    int16_t port_number;
    double normalized; // the parameter's value when it last changed
    bool has_value;
};

// Guards every outgoing record: the scheduler sets them after events, any
// thread after a value change, the clock's scheduler reads them.
std::mutex g_lock;

void outgoing_tick(Outgoing *x);

void outgoing_free(Outgoing *x) {
    if (x->clock)
        clock_free(x->clock);
}

qorclass *outgoing_class() {
    static qorclass *c = [] {
        qorclass *k = class_new("parameter_map_midievent_outgoing", nullptr,
                                qor::as_method(outgoing_free), sizeof(Outgoing), nullptr, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

struct Message {
    unsigned char status, data1, data2;
};

// The bytes and channel a source name stands for, before any message of
// its control came in.
void bytes_from_name(Outgoing *x, symbol *srcname) {
    std::memset(x->bytes, 0, sizeof x->bytes);
    x->channel = 0;
    NameReader r(srcname ? srcname->name : "");
    long long number = 0, channel = 0;
    char word[8];
    if (r.literal("bend.")) {
        if (r.number(channel) && r.literal(".chan"))
            x->bytes[0] = 224, x->bytes[2] = 64, x->channel = channel;
        return;
    }
    NameReader n(srcname ? srcname->name : "");
    if (!n.number(number) || !n.literal(".") || !n.word(word, sizeof word) || !n.literal(".") ||
        !n.number(channel) || !n.literal(".chan"))
        return;
    x->channel = channel;
    if (!std::strcmp(word, "ctrl") || !std::strcmp(word, "ctrl14"))
        x->bytes[0] = 176, x->bytes[1] = (unsigned char)(number & 127);
    else if (!std::strcmp(word, "note"))
        x->bytes[0] = 144, x->bytes[1] = (unsigned char)(number & 127), x->bytes[2] = 64;
}

Outgoing *outgoing_for(parameter_map *t, const parameter_mapinfo *m, bool from_name) {
    if (!t->outgoing)
        return nullptr;
    void *found = nullptr;
    if (hashtab_lookup(t->outgoing, m->dstname, &found) == QERR_NONE && found)
        return static_cast<Outgoing *>(found);
    auto *x = static_cast<Outgoing *>(object_alloc(outgoing_class()));
    if (!x)
        return nullptr;
    x->clock = clock_new(x, reinterpret_cast<clockfn>(outgoing_tick));
    x->has_value = false;
    if (from_name)
        bytes_from_name(x, m->srcname);
    hashtab_store(t->outgoing, m->dstname, x);
    return x;
}

// The parameter's normalized value now, read on the thread that changed it.
bool read_normalized(object *patcher, symbol *name, double &v) {
    atom a;
    atom *p = &a;
    qlong n = 1;
    if (parameter_api_getnormalizedvalue(patcher, name, &n, &p) != 0 || n < 1)
        return false;
    v = atom_getfloat(p);
    return true;
}

// The messages for the value v; how many.
int calculate(const parameter_mapinfo &m, double v, const unsigned char *bytes, Message out[2]) {
    if (!m.srcname)
        return 0;
    if (std::fabs(v) <= kEpsilon)
        v = 0;
    if (v != 0 && std::fabs(m.scale - 1) > kEpsilon)
        v = std::exp(std::log(v) / m.scale);
    const char *name = m.srcname->name;
    if (std::strstr(name, ".ctrl.")) {
        out[0] = {176, bytes[1], (unsigned char)(long(std::round(v * 127)) & 127)};
        return 1;
    }
    if (std::strstr(name, ".note.")) {
        out[0] = {144, bytes[1], bytes[2]};
        return 1;
    }
    const long w = long(std::round(v * 16383));
    if (std::strncmp(name, "bend.", 5) == 0) {
        out[0] = {224, (unsigned char)(w & 127), (unsigned char)((w >> 7) & 127)};
        return 1;
    }
    if (std::strstr(name, ".ctrl14.")) {
        NameReader r(name);
        long long number = 0;
        if (!r.number(number) || !r.literal("."))
            return 0;
        out[0] = {176, (unsigned char)(number & 127), (unsigned char)((w >> 7) & 127)};
        out[1] = {176, (unsigned char)((number + 32) & 127), (unsigned char)(w & 127)};
        return 2;
    }
    return 0;
}

void outgoing_tick(Outgoing *x) {
    const MappingHooks &h = mapping_hooks();
    parameter_mapinfo m;
    unsigned char bytes[3];
    qlong channel = 0;
    double v = 0;
    {
        std::lock_guard<std::mutex> hold(g_lock);
        if (!x->has_value)
            return;
        m = x->mapping;
        std::memcpy(bytes, x->bytes, sizeof bytes);
        channel = x->channel;
        v = x->normalized;
    }
    Message messages[2];
    const int count = calculate(m, v, bytes, messages);
    if (!count || !h.numoutports || !h.indextoport || !h.sendbytes)
        return;
    for (qlong i = 0, n = h.numoutports(); i < n; i++) {
        t_midiportinfo *port = h.indextoport(i);
        if (!port || !port->mappingenabled)
            continue;
        // The channel as this port counts it; a port whose channels do
        // not hold it gets nothing rather than another kind of message.
        const qlong local = channel - port->offset;
        if (local < 0 || local > 15)
            continue;
        for (int k = 0; k < count; k++)
            h.sendbytes(port, 3, messages[k].status | local, messages[k].data1, messages[k].data2);
    }
}

bool inside_own_tick(const Outgoing *x) {
    for (eventcontext *c = eventcontext_get(); c; c = c->previous)
        if (c->kind == EVENTCONTEXT_SCHEDULER && c->object == x)
            return true;
    return false;
}

bool feedback_wanted() {
    auto has = mapping_hooks().has_outgoing_mapping;
    return has && has();
}

} // namespace

void feedback_after_event(parameter_map *t, const parameter_mapinfo *m, const void *data) {
    const auto *e = static_cast<const midi_eventnotification *>(data);
    if (!t || !m || !e || !feedback_wanted())
        return;
    double v = 0;
    const bool has_value = read_normalized(m->patcher, m->dstname, v);
    std::lock_guard<std::mutex> hold(g_lock);
    Outgoing *x = outgoing_for(t, m, false);
    if (!x)
        return;
    clock_fdelay(x->clock, 200);
    x->normalized = v;
    x->has_value = has_value;
    x->mapping = *m;
    x->bytes[0] = e->kind;
    x->bytes[1] = e->data1;
    x->bytes[2] = e->data2;
    x->channel = e->channel;
    x->port = e->portname;
    x->port_number = e->portnumber;
}

void feedback_free(parameter_map *t) {
    hashtab *records = nullptr;
    {
        std::lock_guard<std::mutex> hold(g_lock);
        records = t->outgoing;
        t->outgoing = nullptr;
    }
    // Outside the lock: freeing a clock waits for its tick, which takes it.
    if (records)
        object_free(records); // frees the records and their clocks
}

} // namespace qor::mapping

using namespace qor::mapping;

extern "C" void parameter_map_valueof_set(object *patcher, symbol *name) {
    parameter_map *t = patcher && name ? parameter_map_frompatcher(patcher, 0) : nullptr;
    if (!t || !feedback_wanted())
        return;
    double v = 0;
    const bool has_value = read_normalized(patcher, name, v);
    // A change an event of this table made on this thread comes while the
    // event holds the read lock.
    const bool locked = dispatching(t);
    if (!locked)
        systhread_rwlock_rdlock(t->lock);
    parameter_mapinfo *m = stored(t, syms().midi, name);
    if (m) {
        std::lock_guard<std::mutex> hold(g_lock);
        if (Outgoing *x = outgoing_for(t, m, true)) {
            x->mapping = *m;
            x->normalized = v;
            x->has_value = has_value;
            if (!inside_own_tick(x))
                clock_fdelay(x->clock, 0);
        }
    }
    if (!locked)
        systhread_rwlock_rdunlock(t->lock);
}
