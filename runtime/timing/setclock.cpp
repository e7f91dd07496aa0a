/*
** runtime/timing/setclock.cpp
** Set-clocks as time bases: scheduling clocks against one, reading its
** time, its tick in each mode, and its set-up and release (with the hand
** over of its name to a set-clock that shadowed it). The box class that
** makes them and answers their messages is objects/setclock.cpp.
*/
#include "runtime/timing/setclock_record.h"

#include "core/classes/class_record.h"
#include "qor/object.h"
#include "qor/post.h"
#include "qor/scheduler.h"
#include "qor/symbol.h"

#include <cmath>

namespace {

// Keeps a time of its own for each set-clock and runs the clocks filed against it when that time
// reaches them. A tick clock, driven by the scheduler or by a master set-clock, calls
// setclock_tick, which moves the time by the rule of the mode, fires what is due and, in the
// self-repeating modes, files the next tick. Set-clocks stand on one process-wide list, through
// which release finds those that follow or are driven by the one going away. The pending list has
// its own mutex, which must not be held while a clock's function runs.
setclock *g_first = nullptr; // the process-wide list, oldest first

// Timecode reaches the "ext" and "smpte" modes through these; nothing in
// the system feeds them yet.
double g_external_time = 0.0;
double g_smpte_time = 0.0;

// A jump of the outside source further than this moves pending clocks with it.
constexpr double kJumpLimit = 500.0;

double scheduler_now() { return clock_returntime(); }

// Adding the same d to every pending clock leaves their order as it was, so the heap can be
// changed in place without refiling anything. The lock covers both the loop and the refresh, so no
// clock is filed among half-moved ones.
void shift_pending(setclock *s, double d) {
    systhread_mutex_lock(s->list.mutex);
    for (uint32_t slot = 0; slot < s->list.count; ++slot) {
        qorclock *c = s->list.heap[slot].clock;
        c->time += d;
        c->due += d;
    }
    qor::clocklist_refresh_dues(&s->list);
    systhread_mutex_unlock(s->list.mutex);
}

void update(setclock *s, double source) {
    switch (s->mode) {
    case qor::kSetclockPass:
        s->time = source;
        break;
    case qor::kSetclockExt:
    case qor::kSetclockSmpte: {
        const double d = source - s->time;
        // Compared with the old time, so this must come before the assignment below. If time is
        // 1000 and the source jumps to 5000, a clock at 1200 moves to 5200 and still has 200 ms to
        // wait. A step of 300 moves nothing, and that clock simply becomes due at 1300. Backward
        // jumps count too.
        if (std::fabs(d) > kJumpLimit)
            shift_pending(s, d);
        s->time = source;
        break;
    }
    case qor::kSetclockInterp:
        s->accumulator += s->increment;
        // The accumulator holds 1,024 times the time, so 1,034,240 reads as 1010 ms. The cap stops
        // the interpolated time 1 ms short of base + target, however many ticks arrive before the
        // next value.
        s->time = std::fmin(s->base + s->target - 1.0, s->accumulator / 1024.0);
        break;
    case qor::kSetclockMul:
        // The step is fixed per tick and does not measure how much time really passed.
        // setclock_tick passes the set-clock's own time as the source in this mode, so lasttime
        // ends up as the time before the tick that has just been added.
        s->time += s->increment;
        s->lasttime = source;
        break;
    default: // add: only messages move it
        break;
    }
}

} // namespace

namespace qor {

// Validity is tested before the class name is asked for. Symbols are unique per text, so comparing
// pointers is enough to compare names.
setclock *setclock_cast(void *x) {
    static symbol *const name = gensym("setclock");
    return object_isvalid(x) && object_classname(x) == name ? static_cast<setclock *>(x) : nullptr;
}

double setclock_externaltime() { return g_external_time; }
double setclock_smptetime() { return g_smpte_time; }
setclock *setclock_first() { return g_first; }

// A symbol outside the table, or null, posts an error and gives kSetclockNone. With that mode
// setclock_setup starts no tick and setclock_fgettime reads the scheduler's time.
qlong setclock_symtomode(object *x, symbol *s) {
    static const struct {
        const char *text;
        qlong mode;
    } modes[] = {{"", kSetclockPass},      {"pass", kSetclockPass},     {"add", kSetclockAdd},
                 {"ext", kSetclockExt},    {"interp", kSetclockInterp}, {"mul", kSetclockMul},
                 {"smpte", kSetclockSmpte}};
    for (const auto &m : modes)
        if (s == gensym(m.text))
            return m.mode;
    object_error(x, "setclock: no mode %s", s ? s->name : "");
    return kSetclockNone;
}

// The mutex comes first, so a failure leaves the record untouched. The list shares this mutex and
// does not own a second one. A rate of 0 becomes 1 because setclock_setup divides by it.
bool setclock_init(setclock *s, symbol *name, symbol *modesym, double rate) {
    systhread_mutex mutex = nullptr;
    if (systhread_mutex_new(&mutex, 0) != QERR_NONE || !mutex)
        return false;
    s->mutex = mutex;
    clocklist_init(&s->list, mutex);
    s->name = name;
    s->modesym = modesym ? modesym : gensym("");
    s->rate = rate == 0.0 ? 1.0 : rate;
    s->interval = 5.0;
    return true;
}

// Appending keeps the list oldest first, which decides the heir in setclock_release. Call it once
// per set-clock: next is reset here, so enlisting one again would cut off those behind it.
void setclock_enlist(setclock *s) {
    setclock **slot = &g_first;
    while (*slot)
        slot = &(*slot)->next;
    *slot = s;
    s->next = nullptr;
    s->listed = true;
}

// Also used by setclock_release to promote a follower: clearing shadow and binding the name make
// this set-clock the primary. An existing tick clock is reused.
void setclock_setup(setclock *s) {
    if (!s->tick)
        s->tick = clock_new(s, reinterpret_cast<clockfn>(setclock_tick));
    s->shadow = nullptr;
    s->name->thing = &s->s_ob;
    s->mode = setclock_symtomode(&s->s_ob, s->modesym);
    switch (s->mode) {
    case kSetclockExt:
    case kSetclockSmpte:
        s->time = 0;
        break;
    case kSetclockMul:
        s->time = scheduler_now();
        // With the interval of 5 ms from setclock_init and a rate of 2, each tick adds 2.5 ms.
        s->increment = s->interval / s->rate;
        break;
    default:
        return; // only the three above tick by themselves
    }
    setclock_retick(s, 0);
}

// With a master the delay counts in the master's time, so a master that stands still holds the
// tick back.
void setclock_retick(setclock *s, double delay) {
    if (s->master)
        setclock_fdelay(s->master, s->tick, delay);
    else
        clock_fdelay(s->tick, delay);
}

void setclock_fire(setclock *s) {
    const double now = s->time;
    for (;;) {
        systhread_mutex_lock(s->list.mutex);
        qorclock *c = clocklist_first(&s->list);
        if (!c || c->time > now) {
            systhread_mutex_unlock(s->list.mutex);
            break;
        }
        clocklist_popfront(&s->list);
        c->clockSet.store(nullptr, std::memory_order_release);
        systhread_mutex_unlock(s->list.mutex);
        // While a clock's function runs, the time reads as the moment the clock was set for, so
        // refiling does not drift. With now at 100, a clock at 92 that files itself 5 ms later
        // lands on 97 and runs again in this pass, then waits at 102. The lock is already
        // released, since setclock_fdelay takes it.
        s->time = c->time;
        clock_execute(c);
    }
    s->time = now;
}

void setclock_tick(setclock *s) {
    update(s, setclock_fgettime(s));
    setclock_fire(s);
    // The enum's order matters here: the values from kSetclockExt up are ext, interp, mul and
    // smpte, the modes that tick again.
    if (s->mode >= kSetclockExt)
        setclock_retick(s, s->interval);
}

void setclock_release(setclock *s) {
    if (s->list.mutex) {
        systhread_mutex_lock(s->list.mutex);
        clocklist_clear(&s->list);
        clocklist_release(&s->list);
        systhread_mutex_unlock(s->list.mutex);
    }
    clock_free(s->tick);
    s->tick = nullptr;
    // The set-clocks driven by this one go back to the scheduler.
    for (setclock *o = g_first; o; o = o->next)
        if (o->master == s) {
            // Their ticks were filed on the list cleared above, so clearing master is not enough:
            // each ticking one needs a new tick, which now goes to the scheduler.
            o->master = nullptr;
            if (o->tick && o->mode >= kSetclockExt)
                setclock_retick(o, 0);
        }
    if (s->listed) {
        setclock *heir = nullptr;
        for (setclock *o = g_first; o; o = o->next) {
            if (o == s || o->shadow != s)
                continue;
            if (!heir) {
                // The oldest follower inherits the name and the rest follow it. If B and C shadow
                // A, releasing A makes B the primary and C a shadow of B.
                heir = o;
                setclock_setup(o);
            } else {
                o->shadow = heir;
            }
        }
        if (!heir && !s->shadow && s->name && s->name->thing == &s->s_ob)
            s->name->thing = nullptr;
        for (setclock **slot = &g_first; *slot; slot = &(*slot)->next)
            if (*slot == s) {
                *slot = s->next;
                break;
            }
        s->listed = false;
    }
    if (s->mutex) {
        systhread_mutex_free(s->mutex);
        s->mutex = nullptr;
        // The list's pointer names the mutex just freed, so it is cleared too; the test at the top
        // of this function relies on that null.
        s->list.mutex = nullptr;
        s->list.native = nullptr;
    }
}

} // namespace qor

extern "C" {

void setclock_delay(setclock *s, qorclock *c, qlong ms) {
    setclock_fdelay(s, c, static_cast<double>(ms));
}

// A null or foreign pointer in place of a set-clock means the plain scheduler. NaN is refused
// because it has no place in an ordered list.
void setclock_fdelay(setclock *s, qorclock *c, double ms) {
    s = qor::setclock_cast(s);
    if (!s) {
        clock_fdelay(c, ms);
        return;
    }
    if (!c || std::isnan(ms))
        return;
    // The clock must leave its old list before its time changes, as a list is ordered by that
    // time. clockSet is stored only after a successful insert, so it never names a list that does
    // not hold the clock.
    clock_unset(c);
    systhread_mutex_lock(s->list.mutex);
    c->time = s->time + ms;
    c->due = c->time;
    if (qor::clocklist_insert(&s->list, c))
        c->clockSet.store(&s->list, std::memory_order_release);
    systhread_mutex_unlock(s->list.mutex);
}

void setclock_unset(setclock *, qorclock *c) { clock_unset(c); }

double setclock_fgettime(setclock *s) {
    s = qor::setclock_cast(s);
    switch (s ? s->mode : qor::kSetclockNone) {
    case qor::kSetclockPass:
    case qor::kSetclockAdd:
    case qor::kSetclockMul:
        return s->time;
    case qor::kSetclockExt:
        return qor::setclock_externaltime();
    case qor::kSetclockSmpte:
        return qor::setclock_smptetime();
    default:
        return scheduler_now();
    }
}

void setclock_getftime(setclock *s, double *time) {
    if (time)
        *time = setclock_fgettime(s);
}

qlong setclock_gettime(setclock *s) { return static_cast<qlong>(setclock_fgettime(s)); }

} // extern "C"
