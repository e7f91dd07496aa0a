// Incoming MIDI: queuing and taking 3-byte packets through the layer's
// ring against copying the same header and bytes into a std::vector byte
// ring under the same clock mutex. "ratio" is ring time over vector time.
#include "bench/bench_ratio.h"
#include "bench/bench_smoke.h"

#include "qor/scheduler.h"
#include "qor/symbol.h"
#include "qor/sysmidi.h"
#include "qor/systhread.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

const int kPackets = qor::bench::sized(100000, 1000);
constexpr int kBurst = 64; // packets queued before the poll takes them

// Creates the port on the first call and returns that same one afterwards, so every run queues on
// one port. The MIDI layer is started first if it has no instance yet.
t_midiportinfo *bench_port() {
    if (!sysmidi_getinstance())
        sysmidi_init();
    static t_midiportinfo *port = sysmidi_createport(sysmidi_uniqueid(), nullptr,
                                                     gensym("bench in"), nullptr, 1,
                                                     SYSMIDI_PORT_ENABLED);
    return port;
}

void run_layer(t_midiportinfo *port) {
    const unsigned char note[3] = {0x90, 60, 100};
    qlong sum = 0;
    // Whole bursts only, so the count rounds up: 100,000 packets become 1,563 bursts, or 100,032
    // packets. run_vector steps the same way, which keeps the two sides equal.
    for (int done = 0; done < kPackets; done += kBurst) {
        for (int i = 0; i < kBurst; i++)
            sysmidi_enqbigpacket(port, note, 3, 0, double(i));
        t_midipacketheader h;
        t_midipacketdata d;
        // A result of 0 means a packet was taken; any other result ends the drain, and the next
        // burst is queued.
        while (sysmidi_rcvpacket(&h, &d) == 0)
            sum += d.bytes[1];
    }
    benchmark::DoNotOptimize(sum);
}

// The same bytes into a growable byte ring, each copy under the mutex.
struct VectorRing {
    std::vector<unsigned char> bytes = std::vector<unsigned char>(8192);
    size_t read = 0, write = 0;
    // There is no check for free space. Unread bytes must stay below 8192, because a completely
    // full ring would have read equal to write and look empty. Each index wraps by itself: 3 bytes
    // put at 8190 land in 8190, 8191 and 0, leaving write at 1.
    void put(const void *from, size_t n) {
        for (size_t i = 0; i < n; i++)
            bytes[(write + i) % bytes.size()] = static_cast<const unsigned char *>(from)[i];
        write = (write + n) % bytes.size();
    }
    void get(void *to, size_t n) {
        for (size_t i = 0; i < n; i++)
            static_cast<unsigned char *>(to)[i] = bytes[(read + i) % bytes.size()];
        read = (read + n) % bytes.size();
    }
};

void run_vector(VectorRing &ring, systhread_mutex mutex) {
    const unsigned char note[3] = {0x90, 60, 100};
    qlong sum = 0;
    for (int done = 0; done < kPackets; done += kBurst) {
        for (int i = 0; i < kBurst; i++) {
            t_midipacketheader h{nullptr, 0, 3, double(i)};
            // One lock covers header and bytes, so a packet is complete whenever the mutex is
            // free.
            systhread_mutex_lock(mutex);
            ring.put(&h, sizeof h);
            ring.put(note, 3);
            systhread_mutex_unlock(mutex);
        }
        for (;;) {
            systhread_mutex_lock(mutex);
            // The emptiness test shares the lock with the two reads below, and this early exit
            // must release it too.
            if (ring.read == ring.write) {
                systhread_mutex_unlock(mutex);
                break;
            }
            t_midipacketheader h;
            unsigned char data[16];
            ring.get(&h, sizeof h);
            // The length stored in the header, 3 here, says how many bytes follow; it must not
            // exceed the 16 of data.
            ring.get(data, size_t(h.length));
            systhread_mutex_unlock(mutex);
            sum += data[1];
        }
    }
    benchmark::DoNotOptimize(sum);
}

void BM_MidiQueueAndTakeShortPackets(benchmark::State &state) {
    t_midiportinfo *port = bench_port();
    systhread_mutex mutex = scheduler_get_clock_mutex(scheduler_getglobal());
    // Kept across iterations: each run drains the ring, so the next starts empty wherever the
    // positions stopped.
    VectorRing ring;
    qor::bench::RatioTimer timer(state, kPackets, "packet", "vector");
    for (auto _ : state) {
        const double ours = qor::bench::seconds([&] { run_layer(port); });
        const double theirs = qor::bench::seconds([&] { run_vector(ring, mutex); });
        timer.add(ours, theirs);
    }
}
BENCHMARK(BM_MidiQueueAndTakeShortPackets)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
