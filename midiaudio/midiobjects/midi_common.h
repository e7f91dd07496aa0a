/*
** midiaudio/midiobjects/midi_common.h
** What every MIDI object holds first and answers alike: its port and
** channel, the messages and menus that change the port, the "name"
** attribute, following ports that change or go, and the port a plug-in
** host hands it.
*/
#pragma once

#include "qor/class.h"
#include "qor/sysmidi.h"
#include "qor/through.h"
#include "qor/types.h"

#include <atomic>

struct scheduler;

namespace qor::midi {

struct MidiCommon {
    object ob;
    void *obex;
    object *pluginterface; // the host's, inside a plug-in context
    t_midiportinfo *port;  // null: all devices
    through *channel;      // an input's class channel
    char isinput;
    qlong portid1; // the chosen port's id + 1, 0 when none was chosen
    int16_t chan;
    int16_t letter;
    int16_t savedletter;
    char enabled;
    char raw; // the raw classes' menus have no "All Devices by Channel"
    scheduler *sched;
    object *joined; // what an input joined its channel with
};

struct CommonSetup {
    qlong portid;
    qlong chanarg;
    qlong letter;
    qlong found;
    bool isinput;
    const char *channelname; // inputs: the class's named channel
};

// The port is changed on the main thread and read by senders and
// receivers on scheduler threads: every change and every off-main read
// goes through these two.
inline t_midiportinfo *current_port(MidiCommon *x) {
    return std::atomic_ref<t_midiportinfo *>(x->port).load(std::memory_order_acquire);
}
inline void store_port(MidiCommon *x, t_midiportinfo *p) {
    std::atomic_ref<t_midiportinfo *>(x->port).store(p, std::memory_order_release);
}

// Whether a port was chosen; read off the main thread as the port is.
inline bool port_chosen(MidiCommon *x) {
    return std::atomic_ref<qlong>(x->portid1).load(std::memory_order_acquire) != 0;
}
inline void store_chosen(MidiCommon *x, qlong portid1) {
    std::atomic_ref<qlong>(x->portid1).store(portid1, std::memory_order_release);
}

void midicommon_setup(MidiCommon *x, const CommonSetup &setup);
void midicommon_free(MidiCommon *x);
// The port a host hands an object that has none yet.
void midicommon_getport(MidiCommon *x);
// The common messages and the "name" attribute.
void midicommon_addmethods(qorclass *c);

} // namespace qor::midi
