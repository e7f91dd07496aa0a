/*
** midiaudio/midi/midi_queue.cpp
** Packets from the drivers' threads into the ring, and out to the poll,
** both under the global scheduler's clock mutex; every packet queued wakes
** the timer, which then asks for a poll at once.
*/
#include "midiaudio/midi/midi_layer.h"

#include "qor/clock.h"
#include "qor/post.h"
#include "qor/scheduler.h"
#include "qor/systimer.h"

#include <mutex>

namespace qor::midi {
namespace {

// Only when no global scheduler exists yet (early start-up, some hosts).
std::mutex g_spare_lock;

struct ClockLock {
    systhread_mutex mutex = nullptr;
    ClockLock() {
        if (scheduler *g = scheduler_getglobal())
            mutex = scheduler_get_clock_mutex(g);
        if (mutex)
            systhread_mutex_lock(mutex);
        else
            g_spare_lock.lock();
    }
    ~ClockLock() {
        if (mutex)
            systhread_mutex_unlock(mutex);
        else
            g_spare_lock.unlock();
    }
    ClockLock(const ClockLock &) = delete;
    ClockLock &operator=(const ClockLock &) = delete;
};

} // namespace

qlong take_packet(t_midipacketheader *header, t_midipacketdata *data, PacketRoom *room) {
    LayerState *state = layer_state();
    if (!header || !data || !state)
        return -1;
    ClockLock lock;
    for (;;) {
        switch (ring_take(state->ring, header, data, room)) {
        case TakeResult::Taken:
            if (header->flags & SYSMIDI_STAMP_ON_RECEIPT)
                clock_getftime(&header->time);
            return 0;
        case TakeResult::NoMemory:
            continue; // skipped whole: the next one may fit inline
        case TakeResult::Empty:
        case TakeResult::BadHeader:
            return -1;
        }
    }
}

} // namespace qor::midi

using namespace qor::midi;

extern "C" {

qlong sysmidi_haspacket(void) {
    LayerState *state = layer_state();
    return state && ring_ready(state->ring) > 0;
}

void sysmidi_enqbigpacket(t_midiportinfo *port, const unsigned char *data, qlong length,
                          qlong stamp_on_receipt, double time) {
    LayerState *state = layer_state();
    if (!state || !port || !port->enabled || port->retired || !data || length <= 0 ||
        length > kLongestPacket)
        return;
    t_midipacketheader header{};
    header.port = port;
    header.flags = stamp_on_receipt ? SYSMIDI_STAMP_ON_RECEIPT : 0;
    header.length = length;
    header.time = time;
    ClockLock lock;
    if (ring_put(state->ring, header, data))
        ++state->enqueued;
    systimer_signal();
}

qlong sysmidi_rcvpacket(t_midipacketheader *header, t_midipacketdata *data) {
    return take_packet(header, data, nullptr);
}

} // extern "C"
