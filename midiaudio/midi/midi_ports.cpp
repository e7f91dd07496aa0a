/*
** midiaudio/midi/midi_ports.cpp
** The port records and their look-ups. A port removed from its list is
** retired, not freed: packets waiting in the ring and senders on other
** threads may still hold its address, so it lives as long as the layer.
*/
#include "midiaudio/midi/midi_layer.h"

#include "qor/message.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace qor::midi {
namespace {

// Keeps the input and output port records: creates them, finds them by various keys, retires them
// and tells following objects of changes. Most look-ups go through first_port, which holds the
// lists mutex while it runs the test and returns the first match in list order. That mutex is not
// recursive, so a test must not call another look-up, and code that calls out to followers or
// callbacks first releases it. Removal has two stages: a port is marked deleted, then
// sysmidi_deletemarked moves it to the retired list, where its address stays valid until the layer
// is freed.
template <typename Test> t_midiportinfo *first_port(qlong isinput, Test test) {
    LayerState *state = layer_state();
    if (!state)
        return nullptr;
    std::lock_guard<std::mutex> hold(state->lists);
    for (t_midiportinfo *p : port_list(*state, isinput != 0))
        if (test(p))
            return p;
    return nullptr;
}

} // namespace

// Ports marked deleted take no number. With A, B and C listed and B marked, A is 0, C is 1 and B
// gives -1. sysmidi_indextoport counts the same way.
qlong visible_index(t_midiportinfo *port, bool isinput) {
    LayerState *state = layer_state();
    if (!state)
        return -1;
    std::lock_guard<std::mutex> hold(state->lists);
    qlong index = 0;
    for (t_midiportinfo *p : port_list(*state, isinput)) {
        if (p == port)
            return p->deleted ? -1 : index;
        if (!p->deleted)
            ++index;
    }
    return -1;
}

// Duplicates are not filtered, so an object added twice is told twice; unfollow_ports removes all
// its entries at once.
void follow_ports(object *x) {
    if (LayerState *state = layer_state())
        state->followers.push_back(x);
}

void unfollow_ports(object *x) {
    if (LayerState *state = layer_state())
        std::erase(state->followers, x);
}

void tell_followers(const char *message, t_midiportinfo *port, qlong isinput, bool withflag) {
    LayerState *state = layer_state();
    if (!state)
        return;
    symbol *s = gensym(message);
    // A follower may be freed or made while the others are told.
    const std::vector<object *> followers = state->followers;
    for (object *f : followers) {
        // The live list is searched before f is used at all, because an object that left during
        // this round may no longer exist. One that joined during the round is not in the copy and
        // waits for the next message.
        if (std::find(state->followers.begin(), state->followers.end(), f) ==
                state->followers.end() ||
            !object_getmethod(f, s))
            continue;
        if (withflag)
            object_method(f, s, port, reinterpret_cast<void *>(isinput));
        else
            object_method(f, s, port);
    }
}

void sysmidi_listinfo() {
    if (sysmidi_hasdriver())
        sysmidi_listports();
}

} // namespace qor::midi

using namespace qor::midi;

extern "C" {

// Numbers start at 1, so 0 can only mean that there is no layer.
qlong sysmidi_uniqueid(void) {
    LayerState *state = layer_state();
    return state ? state->nextid++ : 0;
}

t_midiportinfo *sysmidi_createport(qlong id, void *refnum, symbol *name, object *driver,
                                   qlong isinput, qlong flags) {
    LayerState *state = layer_state();
    if (!state || !name)
        return nullptr;
    // The memory comes zeroed, so letter, offset, deleted and retired start at 0 without being set
    // below.
    auto *p = static_cast<t_midiportinfo *>(sysmem_newptrclear(sizeof(t_midiportinfo)));
    if (!p)
        return nullptr;
    p->name = name;
    p->driver = driver;
    p->refnum = refnum;
    p->id = id;
    p->enabled = (flags & SYSMIDI_PORT_ENABLED) ? 1 : 0;
    p->bymessage = (flags & SYSMIDI_PORT_BYMESSAGE) ? 1 : 0;
    p->saved = (flags & SYSMIDI_PORT_SAVED) ? 1 : 0;
    // Mapping starts on for inputs and off for outputs, which is why a new output leaves
    // mappedoutputs alone.
    p->mappingenabled = isinput ? 1 : 0;
    p->isinput = isinput ? 1 : 0;
    // The record is filled in before it is listed, so a look-up on another thread cannot meet a
    // half-made port.
    std::lock_guard<std::mutex> hold(state->lists);
    port_list(*state, isinput != 0).push_back(p);
    return p;
}

void sysmidi_deletemarked(qlong isinput) {
    LayerState *state = layer_state();
    if (!state)
        return;
    // One port is handled in each pass, and the search then starts afresh, because followers may
    // change the list while they are told. With B and C marked, the first pass retires B, the
    // second C, and the third finds none and returns.
    for (;;) {
        t_midiportinfo *gone = nullptr;
        {
            std::lock_guard<std::mutex> hold(state->lists);
            PortList &list = port_list(*state, isinput != 0);
            auto it = std::find_if(list.begin(), list.end(),
                                   [](t_midiportinfo *p) { return p->deleted; });
            if (it == list.end())
                return;
            gone = *it;
            list.erase(it);
            gone->retired = 1;
            state->retired.push_back(gone);
            // mappedoutputs counts listed outputs with mapping on, so such a port must leave the
            // count as it leaves the list.
            if (!isinput && gone->mappingenabled)
                --state->mappedoutputs;
        }
        // Told outside the lock, since a follower may look ports up in reply. The port is retired,
        // not freed, so the pointer passed is still valid.
        tell_followers(isinput ? "inportdeleted" : "outportdeleted", gone, isinput, false);
    }
}

// Symbols are unique for each text, so comparing pointers is an exact, case-sensitive match.
t_midiportinfo *sysmidi_nametoport(symbol *name, qlong isinput) {
    return first_port(isinput, [name](t_midiportinfo *p) { return p->name == name; });
}

t_midiportinfo *sysmidi_idtoport(qlong id, qlong isinput) {
    return first_port(isinput, [id](t_midiportinfo *p) { return p->id == id; });
}

t_midiportinfo *sysmidi_data1toport(qlong data1, qlong isinput) {
    return first_port(isinput, [data1](t_midiportinfo *p) { return p->data1 == data1; });
}

// Letters are held as numbers, 1 for a. A port without a letter holds 0, so asking for 0 finds the
// first such port.
t_midiportinfo *sysmidi_abbrevtoport(qlong letter, qlong isinput) {
    return first_port(isinput, [letter](t_midiportinfo *p) { return p->letter == letter; });
}

t_midiportinfo *sysmidi_offsettoport(qlong offset, qlong isinput) {
    return first_port(isinput, [offset](t_midiportinfo *p) { return p->offset == offset; });
}

// Matches any part of the name, with case counting, and passes over ports marked deleted. An empty
// text matches the first port that is not marked.
t_midiportinfo *sysmidi_partialnametoport(const char *text, qlong isinput) {
    if (!text)
        return nullptr;
    return first_port(isinput, [text](t_midiportinfo *p) {
        return !p->deleted && std::strstr(p->name->name, text) != nullptr;
    });
}

// A result of 0 can mean either an unknown id or a port whose offset is 0.
qlong sysmidi_idtooffset(qlong id, qlong isinput) {
    t_midiportinfo *p = sysmidi_idtoport(id, isinput);
    return p ? p->offset : 0;
}

// Works on a copy so that fn may call the look-ups or change the lists. A port removed meanwhile
// is still visited, and its record is still there because it was only retired.
void sysmidi_iterate(sysmidi_iteratefn fn, void *data, qlong isinput) {
    LayerState *state = layer_state();
    if (!state || !fn)
        return;
    PortList copy;
    {
        std::lock_guard<std::mutex> hold(state->lists);
        copy = port_list(*state, isinput != 0);
    }
    for (t_midiportinfo *p : copy)
        fn(p, data);
}

symbol *sysmidi_indextoname(qlong index, qlong isinput) {
    LayerState *state = layer_state();
    if (!state || index < 0)
        return nullptr;
    std::lock_guard<std::mutex> hold(state->lists);
    const PortList &list = port_list(*state, isinput != 0);
    return size_t(index) < list.size() ? list[size_t(index)]->name : nullptr;
}

t_midiportinfo *sysmidi_indextoport(qlong index, qlong isinput) {
    qlong n = 0;
    // n advances only for ports not marked deleted, as the && stops before n++ for the others.
    // With B marked among A, B and C, index 1 passes A, skips B and returns C.
    return first_port(isinput,
                      [&n, index](t_midiportinfo *p) { return !p->deleted && n++ == index; });
}

qlong sysmidi_porttoindex(t_midiportinfo *port, qlong isinput) {
    // Without a layer the answer is 0, where visible_index alone would give -1.
    return layer_state() ? visible_index(port, isinput != 0) : 0;
}

// Without a layer one port is reported, in step with the 16 channels given below. Ports marked
// deleted count until sysmidi_deletemarked takes them out.
static qlong port_count(bool isinput) {
    LayerState *state = layer_state();
    if (!state)
        return 1;
    std::lock_guard<std::mutex> hold(state->lists);
    return qlong(port_list(*state, isinput).size());
}

qlong sysmidi_numinports(void) { return port_count(true); }
qlong sysmidi_numoutports(void) { return port_count(false); }
qlong sysmidi_inchans(void) { return layer_state() ? 16 * port_count(true) : 16; }
qlong sysmidi_outchans(void) { return layer_state() ? 16 * port_count(false) : 16; }

qlong sysmidi_has_outgoing_mapping(void) {
    LayerState *state = layer_state();
    return state && state->mappedoutputs > 0;
}

// Returns a port id, trying the exact name first, then a single letter, then the first port in the
// list. found is 1 only for the first two, which is how a caller tells a match from the fallback.
// The result is 0 without a layer or name, and -1 when the list is empty.
qlong sysmidi_parseport(symbol *name, qlong isinput, int16_t *letter, int16_t *found) {
    int16_t spare_letter = 0, spare_found = 0;
    // Either result pointer may be null; the spare then takes the write.
    letter = letter ? letter : &spare_letter;
    found = found ? found : &spare_found;
    *letter = *found = 0;
    if (!layer_state() || !name)
        return 0;
    t_midiportinfo *p = sysmidi_nametoport(name, isinput);
    if (!p && name->name[0] && !name->name[1]) {
        // 'c' is 99, so it gives 3. A capital falls outside 1 to 26 ('C' gives -29) and goes on to
        // the fallback.
        const qlong c = static_cast<unsigned char>(name->name[0]) - 96;
        if (c >= 1 && c <= 26)
            p = sysmidi_abbrevtoport(c, isinput);
    }
    if (p) {
        *letter = p->letter;
        *found = 1;
        return p->id;
    }
    LayerState *state = layer_state();
    // Locked only now, because the look-ups above take the same mutex themselves.
    std::lock_guard<std::mutex> hold(state->lists);
    const PortList &list = port_list(*state, isinput != 0);
    return list.empty() ? -1 : list.front()->id;
}

void sysmidi_updateobjects(t_midiportinfo *port, qlong isinput) {
    tell_followers(isinput ? "inportupdate" : "outportupdate", port, isinput, true);
}

// For display only: the decorated text is a different symbol from the port's name, so
// sysmidi_nametoport would not match it to this port. A name too long for the buffer is cut short.
symbol *sysmidi_getportname_decorated(t_midiportinfo *port) {
    if (!port || !port->name)
        return gensym("");
    if (port->enabled)
        return port->name;
    char text[512];
    std::snprintf(text, sizeof text, "%s (disabled)", port->name->name);
    return gensym(text);
}

void sysmidi_listports(void) {
    LayerState *state = layer_state();
    if (!state)
        return;
    for (bool isinput : {true, false}) {
        post(isinput ? "input ports" : "output ports");
        PortList copy;
        {
            std::lock_guard<std::mutex> hold(state->lists);
            copy = port_list(*state, isinput);
        }
        qlong n = 0;
        for (t_midiportinfo *p : copy) {
            auto *d = reinterpret_cast<t_mididriver *>(p->driver);
            // Numbering starts at 1 here, and marked ports are included. Letter 3 prints as c, and
            // a port without a letter prints a dash.
            post(" %ld -- %s (%s) %c %ld %ld %ld", long(++n), p->name->name,
                 d && d->name ? d->name->name : "", p->letter ? char('a' + p->letter - 1) : '-',
                 long(reinterpret_cast<intptr_t>(p->refnum)), long(p->id), long(p->offset));
        }
    }
}

} // extern "C"
