/*
** runtime/clocks/timer_thread.h
** What the timer thread needs from the layers around it and what tests
** may look at: the MIDI layer's "a packet waits" probe, the main thread's
** poll request, and counters of the thread's rounds.
*/
#pragma once

#include <atomic>
#include <cstdint>

namespace qor {

struct TimerThreadHooks {
    bool (*midi_packet_waiting)(); // null: no MIDI layer, no packet ever waits
    void (*request_main_poll)();   // null: the event pump's poll request
};

TimerThreadHooks &timer_thread_hooks();

/* Rounds the thread has slept through and the work it found. */
struct TimerThreadStats {
    std::atomic<uint64_t> sleeps{0};
    std::atomic<uint64_t> polls{0};         // overdrive polls on the thread
    std::atomic<uint64_t> main_requests{0}; // polls asked of the main thread
    std::atomic<double> last_sleep_ms{0.0}; // the length of the last sleep asked for
};

TimerThreadStats &timer_thread_stats();
bool timer_thread_running();

/* The sleep of one round: the first due time ahead of now, capped at
   5,000 ms; no clock at all also gives the cap. */
double timer_sleep_ms(bool have_clock, double first_due, double now);

} // namespace qor
