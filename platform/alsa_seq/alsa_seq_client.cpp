/*
** platform/alsa_seq/alsa_seq_client.cpp
** The sequencer client over alsa-lib. One listening port takes the
** system's announcements and every source we connect; one plain output
** port is the source of what we send to other clients' destinations.
** alsa-lib's handle is not safe for two senders at once (variable-length
** events go through one scratch buffer), so sends take a lock; reading
** has its own buffer and runs beside them.
*/
#include "platform/alsa_seq/seq_client.h"

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <mutex>
#include <poll.h>
#include <thread>
#include <unistd.h>

namespace qor::platform {
namespace {

// alsa-lib writes its own failures to standard error; ours are reported
// by whoever asked.
void quiet_errors(const char *, int, const char *, int, const char *, ...) {}

// Port capabilities are bit flags, and a port needs both bits of a pair to count: one for the
// transfer itself and one that lets others subscribe. The same pairs filter foreign ports in
// listPorts and create our own in makeOwnPort.
constexpr unsigned kSourceCaps = SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ;
constexpr unsigned kDestinationCaps = SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE;

class AlsaSeqClient final : public SeqClient {
public:
    // Takes ownership of an open handle on which both ports already exist; the destructor closes
    // it.
    AlsaSeqClient(snd_seq_t *seq, int listen, int out)
        : seq(seq), listenPort(listen), outPort(out), ownId(snd_seq_client_id(seq)) {}

    // The reading thread uses the handle, so it has to be joined before the handle is closed.
    ~AlsaSeqClient() override {
        stop();
        snd_seq_close(seq);
    }

    int clientId() const override { return ownId; }

    std::vector<SeqPort> listPorts() override {
        std::vector<SeqPort> ports;
        snd_seq_client_info_t *client;
        snd_seq_port_info_t *port;
        snd_seq_client_info_alloca(&client);
        snd_seq_port_info_alloca(&port);
        std::lock_guard<std::mutex> hold(sendLock);
        // The query returns the next client above the number set here, so -1 starts the walk at
        // client 0. The port query below restarts the same way for each client.
        snd_seq_client_info_set_client(client, -1);
        while (snd_seq_query_next_client(seq, client) >= 0) {
            const int id = snd_seq_client_info_get_client(client);
            if (id == ownId || id == SND_SEQ_CLIENT_SYSTEM)
                continue;
            snd_seq_port_info_set_client(port, id);
            snd_seq_port_info_set_port(port, -1);
            while (snd_seq_query_next_port(seq, port) >= 0) {
                const unsigned caps = snd_seq_port_info_get_capability(port);
                if (caps & SND_SEQ_PORT_CAP_NO_EXPORT)
                    continue;
                SeqPort p;
                p.address = seq_address(id, snd_seq_port_info_get_port(port));
                p.clientName = snd_seq_client_info_get_name(client);
                p.portName = snd_seq_port_info_get_name(port);
                // Both bits must be present: a port that can be read but not subscribed to is not
                // listed as a source.
                p.readable = (caps & kSourceCaps) == kSourceCaps;
                p.writable = (caps & kDestinationCaps) == kDestinationCaps;
                if (p.readable || p.writable)
                    ports.push_back(std::move(p));
            }
        }
        return ports;
    }

    long makeOwnPort(const std::string &name, bool isinput) override {
        std::lock_guard<std::mutex> hold(sendLock);
        // The capabilities are seen from the other side: our input is a port others write to, so
        // it gets the destination pair, and our output gets the source pair.
        const int port = snd_seq_create_simple_port(
            seq, name.c_str(), isinput ? kDestinationCaps : kSourceCaps,
            SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
        // The address packs both numbers: client 128, port 2 gives 128 * 256 + 2 = 32770, which
        // seq_address_client and seq_address_port split again.
        return port < 0 ? -1 : seq_address(ownId, port);
    }

    bool connectSource(long address) override {
        std::lock_guard<std::mutex> hold(sendLock);
        return snd_seq_connect_from(seq, listenPort, seq_address_client(address),
                                    seq_address_port(address)) >= 0;
    }

    void disconnectSource(long address) override {
        std::lock_guard<std::mutex> hold(sendLock);
        snd_seq_disconnect_from(seq, listenPort, seq_address_client(address),
                                seq_address_port(address));
    }

    bool send(long address, snd_seq_event_t &event) override {
        // The address decides the route. With own client 128, 32770 names our port 2, so the event
        // leaves from there to whoever subscribed; 5122 is client 20, port 2, so it leaves from
        // outPort to that one destination. The caller's event is modified in place.
        if (seq_address_client(address) == ownId) {
            snd_seq_ev_set_source(&event, seq_address_port(address));
            snd_seq_ev_set_subs(&event);
        } else {
            snd_seq_ev_set_source(&event, outPort);
            snd_seq_ev_set_dest(&event, seq_address_client(address), seq_address_port(address));
        }
        // Marks the event for delivery without a queue, so no timestamp schedules it.
        snd_seq_ev_set_direct(&event);
        std::lock_guard<std::mutex> hold(sendLock);
        // The handle is non-blocking, so a full kernel pool makes this fail at once and the caller
        // gets false instead of a wait.
        return snd_seq_event_output_direct(seq, &event) >= 0;
    }

    bool start(Reader reader) override {
        // The thread test comes first so that a second start does not overwrite the pipe the
        // running thread is polling. A thread that ended by itself still counts as started until
        // stop() joins it.
        if (reading.joinable() || pipe(wake) != 0)
            return false;
        reading = std::thread([this, reader = std::move(reader)] { readLoop(reader); });
        return true;
    }

    void stop() override {
        if (!reading.joinable())
            return;
        // The byte's value is irrelevant; its arrival makes the pipe readable and wakes the poll
        // in readLoop. Because of the join, stop() must not be called from the reader callback.
        const char byte = 0;
        [[maybe_unused]] ssize_t n = write(wake[1], &byte, 1);
        reading.join();
        // Closed only after the join, while nothing polls them any more. The thread is then no
        // longer joinable, so another stop() does nothing and start() may make a new pipe.
        close(wake[0]);
        close(wake[1]);
    }

private:
    void readLoop(const Reader &reader) {
        const int count = snd_seq_poll_descriptors_count(seq, POLLIN);
        // Slot 0 is the wake pipe; alsa-lib fills the remaining slots with its own descriptors.
        std::vector<pollfd> fds(size_t(count) + 1);
        fds[0] = {wake[0], POLLIN, 0};
        snd_seq_poll_descriptors(seq, fds.data() + 1, unsigned(count), POLLIN);
        for (;;) {
            if (poll(fds.data(), fds.size(), -1) < 0 && errno != EINTR)
                return;
            // Tested before draining, so a stop request takes precedence over events still
            // waiting. After an interrupted poll the code falls through to drain, which simply
            // returns if there is nothing to read.
            if (fds[0].revents)
                return;
            drain(reader);
        }
    }

    // Reads until the non-blocking handle reports that it is empty. One read from the kernel can
    // bring several events into alsa-lib's buffer, and those left there would not wake the next
    // poll.
    void drain(const Reader &reader) {
        for (;;) {
            snd_seq_event_t *event = nullptr;
            const int rc = snd_seq_event_input(seq, &event);
            if (rc == -ENOSPC) // the kernel dropped events: read on
                continue;
            if (rc < 0 || !event)
                return;
            // The event lives in alsa-lib's input buffer and is overwritten by later reads, so the
            // reader must copy whatever it keeps.
            reader(*event);
        }
    }

    snd_seq_t *seq;
    int listenPort;
    int outPort;
    int ownId;
    std::mutex sendLock;
    std::thread reading;
    // Read end, then write end; valid only between start() and stop().
    int wake[2] = {-1, -1};
};

} // namespace

std::unique_ptr<SeqClient> seq_client_open(const char *name, std::string &error) {
    // Set before opening, so a missing sequencer prints nothing. The handler applies to alsa-lib
    // in the whole process.
    snd_lib_error_set_handler(quiet_errors);
    snd_seq_t *seq = nullptr;
    int rc = snd_seq_open(&seq, "default", SND_SEQ_OPEN_DUPLEX, SND_SEQ_NONBLOCK);
    if (rc < 0) {
        error = std::string("no sequencer: ") + snd_strerror(rc);
        return nullptr;
    }
    snd_seq_set_client_name(seq, name);
    // Neither port has a subscription bit, so other programs cannot subscribe to them; the client
    // itself may still connect sources to its listening port.
    const int listen = snd_seq_create_simple_port(seq, "listen", SND_SEQ_PORT_CAP_WRITE,
                                                  SND_SEQ_PORT_TYPE_APPLICATION);
    const int out = snd_seq_create_simple_port(seq, "send", SND_SEQ_PORT_CAP_READ,
                                               SND_SEQ_PORT_TYPE_APPLICATION);
    if (listen < 0 || out < 0) {
        error = std::string("sequencer ports: ") + snd_strerror(listen < 0 ? listen : out);
        // No AlsaSeqClient owns the handle yet, so it is closed here.
        snd_seq_close(seq);
        return nullptr;
    }
    // Port start, exit and change notices keep the port list current.
    snd_seq_connect_from(seq, listen, SND_SEQ_CLIENT_SYSTEM, SND_SEQ_PORT_SYSTEM_ANNOUNCE);
    return std::make_unique<AlsaSeqClient>(seq, listen, out);
}

} // namespace qor::platform
