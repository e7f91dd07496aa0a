/*
** midiaudio/midi/midi_layer.h
** The MIDI layer object bound to "#SM": its drivers, its two port lists
** and the packet ring, and what the rest of midiaudio/ asks of it.
*/
#pragma once

#include "midiaudio/midi/packet_ring.h"

#include "qor/sysmidi.h"
#include "qor/class.h"
#include "qor/systhread.h"

#include <mutex>
#include <string>
#include <vector>

namespace qor::midi {

using PortList = std::vector<t_midiportinfo *>;

struct LayerState {
    PacketRing ring;
    std::vector<t_mididriver *> drivers;
    PortList inports;
    PortList outports;
    PortList retired; // removed from their list, freed with the layer
    std::mutex lists; // guards the lists; lookups come from scheduler threads too
    std::vector<object *> followers; // MIDI objects told of port changes
    bool portsopened = false;
    qlong nextid = 1;
    qlong mappedoutputs = 0;
    uint64_t enqueued = 0; // packets put in the ring
};

struct Layer {
    object ob;
    void *obex;
    LayerState *state;
    int16_t inchans;
    int16_t outchans;
};

Layer *instance();
LayerState *layer_state(); // null without a layer
PortList &port_list(LayerState &state, bool isinput);

// The driver class made when no "mididrivers" folder supplies one.
std::string &default_driver_class();
// The folder searched for "mididrivers" before the installation's own
// folders (0: none), for an installation laid out elsewhere.
int16_t &drivers_parent_folder();
// The folder the drivers came from (0 when none).
int16_t driver_folder();
// Frees the layer at once (the quit task does at shut-down).
void layer_free();
// sysmidi_rcvpacket, a long packet landing in the room when it fits
// (data->block is then the room's block, not the taker's to free).
qlong take_packet(t_midipacketheader *header, t_midipacketdata *data, PacketRoom *room);

void add_driver(Layer *x, t_mididriver *driver);
t_mididriver *find_driver(LayerState &state, symbol *name);
bool has_method(void *x, const char *name);

// The lines of a driver's preference file, and reading them back.
void read_preferences(t_mididriver *driver);
void write_preferences(t_mididriver *driver);

// Settings messages: also ports made by a "createport" line.
void port_messages_add(qorclass *c);
void tell_followers(const char *message, t_midiportinfo *port, qlong isinput, bool withflag);
void follow_ports(object *x);
void unfollow_ports(object *x);
// A port's settings as the setup window and "#SM" change them; each
// change is told to the MIDI objects. A letter another port of the same
// direction holds is refused.
void port_setletter(t_midiportinfo *p, qlong letter);
void port_setoffset(t_midiportinfo *p, qlong offset);
void port_setenabled(t_midiportinfo *p, bool on); // the driver is told too
void port_setmapping(t_midiportinfo *p, bool on);
// Posts the port listing when at least one driver serves.
void sysmidi_listinfo();
// A port's index among those not deleted, -1 when absent.
qlong visible_index(t_midiportinfo *port, bool isinput);

} // namespace qor::midi
