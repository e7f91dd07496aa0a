/*
** boxes/lines/patchline_curved.cpp
** The curved-lines preference ("patchline_curved") and the one curve
** animator ("jpatchlineanimator", nobox) that morphs every line into its
** new shape when the preference changes: 1000 ms towards curves, 500 ms
** back, 2500 ms with Shift held, none while the application starts up.
** The tick runs on the main thread; its state is atomic because paths
** may be built while another thread reads it.
*/
#include "boxes/lines/patchline_shape.h"

#include "patcher/controller/controller_hooks.h"
#include "runtime/scheduler/scheduler_seams.h"

#include "core/classes/class_record.h"

#include "qor/atom.h"
#include "qor/class.h"
#include "qor/clock.h"
#include "qor/eventcontext.h"
#include "qor/object.h"
#include "qor/preferences.h"
#include "qor/qelem.h"
#include "qor/symbol.h"

#include <atomic>
#include <mutex>
#include <unordered_set>

namespace {

// Keeps the curved-lines setting and bends the lines from one shape to the other over time.
// jpatchline_setcurved stores the setting, puts morph back to 0 and starts the clock; tick then
// moves morph towards 1 and sets the qelem, whose repaint notifies the lines recorded by
// jpatchline_shown. Path code reads the progress through jpatchline_getmorph. The animator is made
// at the first change of the setting, and one animator serves all lines.
struct CurveAnimator {
    object ob;
    qorclock *clock;
    qelem *repaint;
    // On the timer_now scale, in milliseconds; 0 when no morph runs.
    std::atomic<double> *starttime;
    std::atomic<double> *duration;
    // The finished share of the morph, from 0 to 1; at rest it is 1.
    std::atomic<double> *morph;
};

std::atomic<qlong> g_curved{1}; // curved until the preferences say otherwise
std::atomic<CurveAnimator *> g_animator{nullptr};
qorclass *g_class = nullptr;
std::once_flag g_class_once, g_pref_once;

// Lines whose path was ever built: the ones a morph must bend.
std::mutex g_lines_lock;
// Hold g_lines_lock while using the set. It is never deleted, so lines freed late during exit can
// still be taken out of it.
std::unordered_set<object *> &shown_lines() {
    static auto *lines = new std::unordered_set<object *>();
    return *lines;
}

void repaint(CurveAnimator *) {
    std::unordered_set<object *> lines;
    {
        // The set is copied and the lock released before any line is notified: a notification that
        // led back to jpatchline_shown would otherwise lock the same mutex twice.
        std::lock_guard<std::mutex> hold(g_lines_lock);
        lines = shown_lines();
    }
    for (object *line : lines)
        jpatchline_notifychanged(line);
}

// Progress comes from the time passed, not from counting ticks, so a late tick jumps ahead and the
// morph still ends on time. With a duration of 1000, a tick at 250 stores 0.25 and asks for
// another in 33 ms; one at 1000 or later stores 1 and schedules nothing. A negative elapsed time
// also ends the morph.
void tick(CurveAnimator *a) {
    const double elapsed = qor::timer_now() - a->starttime->load();
    const double duration = a->duration->load();
    if (elapsed >= 0 && elapsed < duration) {
        a->morph->store(elapsed / duration);
        clock_fdelay(a->clock, 33.0);
    } else {
        a->morph->store(1);
        a->starttime->store(0);
    }
    // Set on the last tick too, or the final shape would not be drawn.
    qelem_set(a->repaint);
}

void *animator_new() {
    auto *a = static_cast<CurveAnimator *>(object_alloc(g_class));
    if (!a)
        return nullptr;
    a->starttime = new (std::nothrow) std::atomic<double>(0);
    a->duration = new (std::nothrow) std::atomic<double>(0);
    a->morph = new (std::nothrow) std::atomic<double>(1);
    a->clock = clock_new(a, reinterpret_cast<clockfn>(tick));
    a->repaint = qelem_new(a, reinterpret_cast<qelemfn>(repaint));
    // One check covers all five, because animator_free copes with members that are still null.
    if (!a->starttime || !a->duration || !a->morph || !a->clock || !a->repaint) {
        object_free(a);
        return nullptr;
    }
    clock_set_mainthread(a->clock, 1);
    return a;
}

// The clock goes first: a tick uses the qelem and the three values freed after it.
void animator_free(CurveAnimator *a) {
    if (a->clock)
        object_free(a->clock);
    if (a->repaint)
        qelem_free(a->repaint);
    delete a->starttime;
    delete a->duration;
    delete a->morph;
}

void make_class() {
    qorclass *c = class_new("jpatchlineanimator", qor::as_method(animator_new),
                            qor::as_method(animator_free), sizeof(CurveAnimator),
                            nullptr, 0);
    if (!c)
        return;
    class_register(gensym("nobox"), c);
    g_class = c;
}

// Null when the class or the animator could not be made; a failed animator is tried again at the
// next call.
CurveAnimator *curve_animator() {
    std::call_once(g_class_once, make_class);
    if (!g_animator.load() && g_class)
        g_animator.store(static_cast<CurveAnimator *>(animator_new()));
    return g_animator.load();
}

bool shift_held() {
    auto keys = qor::controller_hooks().key_modifiers;
    return keys && (keys() & qor::kModifierShift);
}

bool starting_up() {
    eventcontext *c = eventcontext_get();
    return c && c->kind == EVENTCONTEXT_STARTUP;
}

qerr get_curved(void *, object *, qlong *argc, atom **argv) {
    char alloc = 0;
    if (!argc || !argv || atom_alloc(argc, argv, &alloc) != QERR_NONE)
        return QERR_OUTOFMEM;
    atom_setlong(*argv, g_curved.load());
    *argc = 1;
    return QERR_NONE;
}

qerr set_curved(void *, object *, qlong argc, atom *argv) {
    if (argc >= 1 && argv)
        jpatchline_setcurved(atom_getlong(argv));
    return QERR_NONE;
}

void define_preference() {
    preferences_define("patchline_curved", "long", "Curved Patch Cords", "onoff", "Patching", 0,
                       qor::as_method(get_curved), qor::as_method(set_curved), 0);
}

} // namespace

extern "C" {

qlong jpatchline_getcurved(void) { return g_curved.load(); }

void jpatchline_setcurved(qlong curved) {
    // Shift wins over the direction: 2500 either way, otherwise 1000 towards curves and 500 back.
    const double duration = shift_held() ? 2500 : curved ? 1000 : 500;
    CurveAnimator *a = curve_animator();
    g_curved.store(curved ? 1 : 0);
    // The setting is already stored, so without an animator or during startup it takes effect with
    // no morph.
    if (!a || starting_up())
        return;
    a->morph->store(0);
    a->duration->store(duration);
    // Start time and duration must be in place before the clock is started, since tick divides by
    // one and subtracts the other. A change in the middle of a morph starts again from 0.
    a->starttime->store(qor::timer_now());
    clock_fdelay(a->clock, 0);
}

jpatchline_morph jpatchline_getmorph(void) {
    CurveAnimator *a = g_animator.load();
    // Reading does not create the animator; these values equal those of one at rest.
    if (!a)
        return {0, 0, 1};
    return {a->starttime->load(), a->duration->load(), a->morph->load()};
}

void jpatchline_curved_init(void) {
    // Tested outside call_once, so that a call made too early does not use up the flag.
    if (preferences_class())
        std::call_once(g_pref_once, define_preference);
}

// Repeated calls with the same value do no harm. A line must be taken out before it is freed,
// because repaint uses the stored pointers.
void jpatchline_shown(object *line, qlong shown) {
    std::lock_guard<std::mutex> hold(g_lines_lock);
    if (shown)
        shown_lines().insert(line);
    else
        shown_lines().erase(line);
}

} // extern "C"
