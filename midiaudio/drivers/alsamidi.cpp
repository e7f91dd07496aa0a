/*
** midiaudio/drivers/alsamidi.cpp
** The driver "alsamidi". Ports are made, deleted and told about on the
** main thread only: the reading thread sees the system's announcements
** and asks for a refresh there. The reading thread finds a port through
** the driver's own address table, which the main thread changes under a
** lock, so a port record is never looked up half made. Port records hold
** a link (address and encoder) that lives as long as the driver, since
** senders on the scheduler thread may still hold a deleted port.
*/
#include "midiaudio/drivers/alsamidi.h"

#include "platform/alsa_seq/seq_event_encoder.h"
#include "platform/alsa_seq/seq_event_decoder.h"
#include "runtime/application/application_record.h"
#include "core/classes/class_record.h"

#include "qor/class.h"
#include "qor/defer.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/symbol.h"
#include "qor/sysmidi.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <set>
#include <unordered_map>
#include <vector>

namespace qor::midi {
namespace {

using platform::SeqClient;
using platform::SeqEventDecoder;
using platform::SeqEventEncoder;
using platform::SeqPort;

qorclass *g_class = nullptr;

std::unique_ptr<SeqClient> open_system_client(std::string &error) {
    return platform::seq_client_open("Qor", error);
}

// What a port record's driver handle points to.
struct PortLink {
    long address = 0;
    bool own = false; // one of the client's own ports ("from/to Qor 1")
    t_midiportinfo *port = nullptr;
    SeqEventEncoder encoder;
};

struct DriverState {
    std::unique_ptr<SeqClient> client;
    std::vector<std::unique_ptr<PortLink>> links; // freed with the driver
    std::mutex inputsLock;
    std::unordered_map<long, t_midiportinfo *> inputs; // by address, read by the reader
    SeqEventDecoder decoder;                           // the reading thread's
    std::vector<unsigned char> bytes;                  // the reading thread's
    std::atomic<bool> refreshQueued{false};
    bool opened = false;
};

struct AlsaMidi {
    t_mididriver base;
    DriverState *state;
};

PortLink *link_of(t_midiportinfo *port) { return static_cast<PortLink *>(port->refnum); }

void connect_input(DriverState &s, PortLink &link) {
    if (s.opened && !link.own && link.port->enabled)
        s.client->connectSource(link.address);
}

// Names come from other programs and may repeat (two of one device):
// the second becomes "<name> 2", and so on.
symbol *unique_name(const std::string &wanted, bool isinput) {
    symbol *name = gensym(wanted.c_str());
    for (int n = 2; sysmidi_nametoport(name, isinput); ++n)
        name = gensym((wanted + " " + std::to_string(n)).c_str());
    return name;
}

t_midiportinfo *make_port(AlsaMidi *x, const std::string &name, long address, bool own,
                          bool isinput) {
    DriverState &s = *x->state;
    auto link = std::make_unique<PortLink>();
    link->address = address;
    link->own = own;
    t_midiportinfo *port =
        sysmidi_createport(sysmidi_uniqueid(), link.get(), unique_name(name, isinput),
                           &x->base.ob, isinput, SYSMIDI_PORT_ENABLED | SYSMIDI_PORT_SAVED);
    if (!port)
        return nullptr;
    port->data1 = address;
    link->port = port;
    if (isinput) {
        std::lock_guard<std::mutex> hold(s.inputsLock);
        s.inputs[address] = port;
    }
    s.links.push_back(std::move(link));
    return port;
}

void make_own_ports(AlsaMidi *x) {
    ApplicationObject *app = application();
    DriverState &s = *x->state;
    if (!(app && app->disablevirtualmididestinations)) {
        const long address = s.client->makeOwnPort("to Qor 1", true);
        if (address >= 0)
            make_port(x, "to Qor 1", address, true, true);
    }
    if (!(app && app->disablevirtualmidisources)) {
        const long address = s.client->makeOwnPort("from Qor 1", false);
        if (address >= 0)
            make_port(x, "from Qor 1", address, true, false);
    }
}

bool offered(const SeqPort &p, bool isinput) { return isinput ? p.readable : p.writable; }

// Marks this driver's ports whose sequencer port is gone; true when any.
bool mark_vanished(AlsaMidi *x, const std::vector<SeqPort> &ports, bool isinput) {
    DriverState &s = *x->state;
    bool any = false;
    for (auto &link : s.links) {
        t_midiportinfo *p = link->port;
        if (link->own || p->deleted || p->retired || p->isinput != isinput)
            continue;
        const bool present = std::any_of(ports.begin(), ports.end(), [&](const SeqPort &q) {
            return q.address == link->address && offered(q, isinput);
        });
        if (present)
            continue;
        p->deleted = 1;
        any = true;
        if (isinput) {
            std::lock_guard<std::mutex> hold(s.inputsLock);
            s.inputs.erase(link->address);
        }
    }
    return any;
}

bool known(DriverState &s, long address, bool isinput) {
    return std::any_of(s.links.begin(), s.links.end(), [&](const std::unique_ptr<PortLink> &l) {
        return l->address == address && l->port->isinput == isinput && !l->port->deleted;
    });
}

// Makes ports for the sequencer ports not yet known; true when any.
bool add_new(AlsaMidi *x, const std::vector<SeqPort> &ports, bool isinput, bool tell) {
    bool any = false;
    for (const SeqPort &q : ports) {
        if (!offered(q, isinput) || known(*x->state, q.address, isinput))
            continue;
        t_midiportinfo *p = make_port(x, q.portName, q.address, false, isinput);
        if (!p)
            continue;
        any = true;
        if (isinput)
            connect_input(*x->state, *link_of(p));
        if (tell)
            sysmidi_updateobjects(p, isinput);
    }
    return any;
}

void refresh(AlsaMidi *x) {
    DriverState &s = *x->state;
    s.refreshQueued = false;
    if (!s.client)
        return;
    const std::vector<SeqPort> ports = s.client->listPorts();
    bool changed = false;
    for (bool isinput : {true, false}) {
        if (mark_vanished(x, ports, isinput)) {
            sysmidi_deletemarked(isinput);
            changed = true;
        }
        changed = add_new(x, ports, isinput, true) || changed;
    }
    if (changed)
        if (object *layer = sysmidi_getinstance())
            object_method(layer, gensym("notify"), x->base.name, gensym("driverchanged"), x,
                          nullptr);
}

void refresh_deferred(void *x, symbol *, short, atom *) { refresh(static_cast<AlsaMidi *>(x)); }

bool is_announcement(const snd_seq_event_t &e) {
    switch (e.type) {
    case SND_SEQ_EVENT_CLIENT_START:
    case SND_SEQ_EVENT_CLIENT_EXIT:
    case SND_SEQ_EVENT_CLIENT_CHANGE:
    case SND_SEQ_EVENT_PORT_START:
    case SND_SEQ_EVENT_PORT_EXIT:
    case SND_SEQ_EVENT_PORT_CHANGE:
        return e.source.client == SND_SEQ_CLIENT_SYSTEM;
    default:
        return false;
    }
}

t_midiportinfo *input_for(DriverState &s, const snd_seq_event_t &e, int ownId) {
    // What reaches one of our own input ports is that port's; what reaches
    // the listening port is the port of the source it came from.
    const long own = platform::seq_address(ownId, e.dest.port);
    std::lock_guard<std::mutex> hold(s.inputsLock);
    auto it = s.inputs.find(own);
    if (it == s.inputs.end())
        it = s.inputs.find(platform::seq_address(e.source.client, e.source.port));
    return it == s.inputs.end() ? nullptr : it->second;
}

void read_event(AlsaMidi *x, const snd_seq_event_t &e) {
    DriverState &s = *x->state;
    if (is_announcement(e)) {
        if (!s.refreshQueued.exchange(true))
            defer_low(x, refresh_deferred, nullptr, 0, nullptr);
        return;
    }
    const size_t count = s.decoder.decode(e, s.bytes);
    if (!count)
        return;
    if (t_midiportinfo *port = input_for(s, e, s.client->clientId()))
        sysmidi_enqbigpacket(port, s.bytes.data(), qlong(count), 1, 0.0);
}

struct SendTarget {
    SeqClient *client;
    long address;
};

void send_event(void *context, snd_seq_event_t &event) {
    auto *target = static_cast<SendTarget *>(context);
    target->client->send(target->address, event);
}

void alsamidi_send(object *driver, t_midiportinfo *port, qlong count, qlong b1, qlong b2,
                   qlong b3) {
    auto *x = reinterpret_cast<AlsaMidi *>(driver);
    if (!x || !x->state->client || !port || port->retired || !port->enabled || !port->refnum)
        return;
    const unsigned char bytes[3] = {(unsigned char)b1, (unsigned char)b2, (unsigned char)b3};
    PortLink *link = link_of(port);
    SendTarget target{x->state->client.get(), link->address};
    link->encoder.feed(bytes, size_t(std::clamp<qlong>(count, 0, 3)), send_event, &target);
}

void *alsamidi_new() {
    auto *x = static_cast<AlsaMidi *>(object_alloc(g_class));
    if (!x)
        return nullptr;
    x->base.name = gensym("alsamidi");
    x->base.send = alsamidi_send;
    x->state = new DriverState;
    return x;
}

void alsamidi_stop(AlsaMidi *x) {
    if (x->state->client)
        x->state->client->stop();
}

void alsamidi_free(AlsaMidi *x) {
    if (!x->state)
        return;
    alsamidi_stop(x);
    x->state->client.reset();
    delete x->state;
    x->state = nullptr;
}

// Without a sequencer the driver serves with no ports, as it would with
// no device plugged in: a start on such a machine stays quiet.
void alsamidi_info(AlsaMidi *x) { x->base.usable = 1; }

void alsamidi_setup(AlsaMidi *x, object *) {
    DriverState &s = *x->state;
    std::string error;
    s.client = alsamidi_client_opener()(error);
    if (!s.client)
        return;
    make_own_ports(x);
    const std::vector<SeqPort> ports = s.client->listPorts();
    add_new(x, ports, true, false);
    add_new(x, ports, false, false);
    s.client->start([x](const snd_seq_event_t &e) { read_event(x, e); });
}

void alsamidi_openports(AlsaMidi *x) {
    DriverState &s = *x->state;
    s.opened = true;
    if (!s.client)
        return;
    for (auto &link : s.links)
        if (link->port->isinput && !link->port->deleted)
            connect_input(s, *link);
}

void alsamidi_portenable(AlsaMidi *x, t_midiportinfo *port, qlong previous) {
    DriverState &s = *x->state;
    if (!s.client || !port || !port->isinput || !port->refnum || link_of(port)->own)
        return;
    if (port->enabled && !previous)
        connect_input(s, *link_of(port));
    else if (!port->enabled && previous && s.opened)
        s.client->disconnectSource(link_of(port)->address);
}

void make_class() {
    qorclass *c = class_new("alsamidi", as_method(alsamidi_new), as_method(alsamidi_free),
                            sizeof(AlsaMidi), nullptr, 0);
    class_addmethod(c, as_method(alsamidi_info), "mididriverinfo", 0);
    class_addmethod(c, as_method(alsamidi_setup), "setup", ATOM_CANT, 0);
    class_addmethod(c, as_method(alsamidi_openports), "openports", 0);
    class_addmethod(c, as_method(alsamidi_portenable), "portenable", ATOM_CANT, 0);
    class_addmethod(c, as_method(alsamidi_stop), "stop", 0);
    class_register(gensym("nobox"), c);
    g_class = c;
}

} // namespace

SeqClientOpener &alsamidi_client_opener() {
    static SeqClientOpener opener = open_system_client;
    return opener;
}

void alsamidi_initclass() {
    static std::once_flag once;
    std::call_once(once, make_class);
}

} // namespace qor::midi
