/*
** platform/alsa_seq/seq_client.h
** A sequencer client as the MIDI driver uses it: the subscribable ports
** of other clients, ports of its own that other programs connect to,
** sources connected to its listening port, events sent, and every event
** that reaches it (MIDI and the system's port announcements) handed to a
** reader on a thread of its own. An interface, so the driver's logic runs
** against a stand-in where the machine has no sequencer.
*/
#pragma once

#include <alsa/asoundlib.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qor::platform {

// A port's address in one number: client × 256 + port.
inline long seq_address(int client, int port) { return long(client) * 256 + port; }
inline int seq_address_client(long address) { return int(address / 256); }
inline int seq_address_port(long address) { return int(address % 256); }

struct SeqPort {
    long address = 0;
    std::string clientName;
    std::string portName;
    bool readable = false; // a source: we may subscribe to it
    bool writable = false; // a destination: we may send to it
};

class SeqClient {
public:
    // Called on the reading thread with each event that arrives.
    using Reader = std::function<void(const snd_seq_event_t &)>;

    virtual ~SeqClient() = default;

    // This client's own number.
    virtual int clientId() const = 0;
    // The ports of other clients that can be subscribed to or written
    // to, the system's own and this client's excepted.
    virtual std::vector<SeqPort> listPorts() = 0;
    // A port of this client that others connect to, named as given: an
    // input takes what others send, an output carries what we send to
    // its subscribers. Its address, or -1.
    virtual long makeOwnPort(const std::string &name, bool isinput) = 0;
    // Connects a source to, or disconnects it from, the listening port.
    virtual bool connectSource(long address) = 0;
    virtual void disconnectSource(long address) = 0;
    // Sends at once to a destination of another client, or to the
    // subscribers of one of this client's own output ports.
    virtual bool send(long address, snd_seq_event_t &event) = 0;
    // Starts the reading thread; stop() ends it and returns once it has.
    virtual bool start(Reader reader) = 0;
    virtual void stop() = 0;
};

// Opens a client named `name` on the system's sequencer, listening to
// the port announcements. Null with the reason in `error` when there is
// no sequencer (no device, no kernel module).
std::unique_ptr<SeqClient> seq_client_open(const char *name, std::string &error);

} // namespace qor::platform
