/*
** runtime/application/application_system.cpp
** The application object's system and environment messages: quitting,
** the version and platform queries, conditional configuration lines,
** MIDI, the pointer, relaunching and the plug-in scan's progress.
*/
#include "runtime/application/application_hooks.h"
#include "runtime/application/application_record.h"
#include "core/classes/class_record.h"
#include "qor/atom.h"
#include "qor/class.h"
#include "qor/defer.h"
#include "qor/eventpump.h"
#include "qor/legacy.h"
#include "qor/message.h"
#include "qor/post.h"
#include "qor/startup.h"
#include "qor/symbol.h"

#include <initializer_list>
#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <climits>
#include <cstdint>

extern "C" {

// Carries out the application object's messages about its surroundings, from quitting and
// relaunching to platform queries, the pointer and the plug-in scan. The last function binds
// message names to the handlers above it. Work that belongs to other layers goes through optional
// hooks or through objects bound to well-known symbols, and a handler falls back or does nothing
// when these are absent. Queries answer by sending a message to the symbol they were given. Both
// quit messages and a successful relaunch end in the same quit routine.
uint8_t g_qor_nostatusitem = 0;
// Remembers the last cursor state asked for; the hide and show handlers test it so that repeated
// messages have no further effect.
uint8_t g_qor_cursorhidden = 0;

} // extern "C"

namespace {

using qor::ApplicationObject;


// The message name itself is the answer and carries no arguments; a null symbol or one with
// nothing bound to it is skipped.
void send_bare(symbol *to, const char *message) {
    if (to && to->thing)
        typedmess(to->thing, gensym(message), 0, nullptr);
}

// The window layer's quit asks every window to close and may be refused;
// without it the run loop simply ends.
void do_quit() {
    // Once the hook exists the decision is its own: this returns without stopping the run loop, so
    // a refused quit leaves the program running.
    if (auto quit = qor::application_hooks().wind_quit) {
        quit();
        return;
    }
    if (object *loop = gensym("qorapplication")->thing)
        qorapplication_quit(loop, 1);
}

void deferred_quit(void *, symbol *, short, atom *) { do_quit(); }

// Puts the quit at the back of the low-priority queue, so the code that sent the message finishes
// before windows start to close. "quitnow" skips the queue and quits inside the caller's own call.
void qor_quit(ApplicationObject *x, symbol *, qlong, atom *) {
    defer_low(x, deferred_quit, nullptr, 0, nullptr);
}
void qor_quitnow(ApplicationObject *, symbol *, qlong, atom *) { do_quit(); }

void qor_clean(ApplicationObject *) {
    if (auto clean = qor::application_hooks().wind_allclean)
        clean();
}

void qor_getversion(ApplicationObject *, symbol *to) {
    // The cast keeps the low 16 bits unsigned, so a version with its top bit set is not sent as a
    // negative number.
    qor::application_answer_int(to, static_cast<uint16_t>(get_qorversion()));
}
// qor_system compares against this same word, so a patch can test what it was told here; change
// both together.
void qor_getsystem(ApplicationObject *, symbol *to) { send_bare(to, "macintosh"); }
void qor_getarch(ApplicationObject *, symbol *to) { send_bare(to, "x64"); }
void qor_getruntime(ApplicationObject *, symbol *to) { qor::application_answer_int(to, 1); }

// Lines of a start-up file that apply only to this platform or only to a
// runtime: the rest of the line is a message to the application itself.
void send_rest(ApplicationObject *x, qlong argc, atom *argv) {
    // The first atom is the condition, already checked by the caller, and the second must be the
    // message name. For "system macintosh midi foo 1" argc is 4, so "midi" goes out with the two
    // arguments foo and 1.
    if (argc < 2 || atom_gettype(argv + 1) != ATOM_SYM)
        return;
    typedmess(&x->ob, atom_getsym(argv + 1), static_cast<int16_t>(argc - 2), argv + 2);
}

void qor_system(ApplicationObject *x, symbol *, qlong argc, atom *argv) {
    if (argc >= 1 && atom_gettype(argv) == ATOM_SYM && atom_getsym(argv) == gensym("macintosh"))
        send_rest(x, argc, argv);
}

// Only an integer atom counts as the condition: 1 passes the line on, while 0, a float or a symbol
// drops it.
void qor_runtime(ApplicationObject *x, symbol *, qlong argc, atom *argv) {
    if (argc >= 1 && atom_gettype(argv) == ATOM_LONG && atom_getlong(argv) != 0)
        send_rest(x, argc, argv);
}

// The first symbol becomes the message to the object bound to "#SM" and the rest its arguments, so
// "midi foo 3" sends foo with 3. With nothing bound the line is dropped.
void qor_midi(ApplicationObject *, symbol *, qlong argc, atom *argv) {
    symbol *midi = gensym("#SM");
    if (argc < 1 || atom_gettype(argv) != ATOM_SYM || !midi->thing)
        return;
    typedmess(midi->thing, atom_getsym(argv), static_cast<int16_t>(argc - 1), argv + 1);
}

// Menus live in the windows here; there is no menu bar to hide.
void qor_menubar(ApplicationObject *) {}

// The flag has the opposite sense of the message: 0 sets it to 1, and any other value clears it.
void qor_qorinwmenu(ApplicationObject *, qlong value) { g_qor_nostatusitem = value == 0; }

void set_cursor_visible(bool visible) {
    if (auto set = qor::application_hooks().cursor_setvisible)
        set(visible);
}

void qor_hidecursor(ApplicationObject *) {
    // Hides don't add up: after three hides a single show brings the cursor back.
    if (g_qor_cursorhidden)
        return;
    g_qor_cursorhidden = 1;
    set_cursor_visible(false);
}

void qor_showcursor(ApplicationObject *) {
    if (!g_qor_cursorhidden)
        return;
    g_qor_cursorhidden = 0;
    set_cursor_visible(true);
}

// The legacy cursor call takes both coordinates in one word.
void move_pointer(qlong x, qlong y) {
    // x fills the upper 16 bits and y the lower: 100 and 50 give 0x00640032. The masks keep a
    // negative y, whose upper bits are all set, from spilling into the x half.
    const uint32_t word =
        (static_cast<uint32_t>(x) & 0xffffu) << 16 | (static_cast<uint32_t>(y) & 0xffffu);
    movecursor(static_cast<int32_t>(word));
}

void qor_movecursor(ApplicationObject *, qlong x, qlong y) { move_pointer(x, y); }
void qor_pupdate(ApplicationObject *, qlong x, qlong y) { move_pointer(x, y); }

// Starts this same executable again with the arguments this run was given. Passing them as an
// array keeps a path with blanks as one argument.
qlong relaunch_here() {
    const juce::File self = juce::File::getSpecialLocation(juce::File::currentExecutableFile);
    juce::StringArray command;
    command.add(self.getFullPathName());
    if (juce::JUCEApplicationBase *app = juce::JUCEApplicationBase::getInstance())
        command.addArray(app->getCommandLineParameterArray());
    juce::ChildProcess child;
    // JUCE leaves the child running when the ChildProcess object is destroyed, so the new copy
    // outlives this function; the 0 asks for none of its output.
    return child.start(command, 0) ? 0 : -1;
}

qlong qor_relaunchqor(ApplicationObject *) {
    auto relaunch = qor::application_hooks().relaunch;
    const qlong result = relaunch ? relaunch() : relaunch_here();
    // Quits only after the new copy has started; on failure this one keeps running and the caller
    // gets the non-zero result.
    if (result == 0)
        do_quit();
    return result;
}

void qor_safemode(ApplicationObject *, qlong value) { g_qor_safemode = value != 0; }

// The plug-in host binds these names to its functions while it scans.
qlong qor_vstscan_getprogress(ApplicationObject *) {
    // The symbol's thing holds a plain function pointer here, not an object, so it must be cast
    // and called and never sent a message. -1 means nothing is bound.
    symbol *s = gensym("##setplugpath_vstscan_percent##");
    if (!s->thing)
        return -1;
    return reinterpret_cast<qlong (*)(qlong)>(s->thing)(0);
}

const char *qor_vstscan_gettooltip(ApplicationObject *) {
    symbol *s = gensym("##setplugpath_vstscan_progressmsg##");
    // Null tells the caller there is no scan text, as -1 does for the progress.
    if (!s->thing)
        return nullptr;
    return reinterpret_cast<const char *(*)(qlong)>(s->thing)(0);
}

// A window holding more pending repaint rectangles than n paints their
// bounding rectangle instead; negative: no limit.
void qor_setmaxdeferredpaintrects(ApplicationObject *, qlong n) {
    // Clamped before narrowing, so 5000000000 becomes INT_MAX instead of wrapping to an unrelated
    // limit.
    const int limit = static_cast<int>(std::clamp<qlong>(n, INT_MIN, INT_MAX));
    post("Vuv of %d paint rectangles will be deferred", limit);
    juce::Desktop::setMaxDeferredRepaintRectangles(limit);
}

void qor_enablefontfallback(ApplicationObject *, qlong on) {
    juce::Typeface::enableFontFallback(on != 0);
}

// Lets an accepted message have no effect, so sending it raises no error.
void ignore(ApplicationObject *) {}

} // namespace

namespace qor {

// The argument types given here must match each handler's parameters, since the function pointers
// are cast and the compiler can't check them.
void application_addsystemmessages(qorclass *c) {
    class_addmethod(c, as_method(qor_pupdate), "pupdate", ATOM_LONG, ATOM_LONG, 0);
    class_addmethod(c, as_method(qor_quitnow), "quitnow", ATOM_GIMME, 0);
    class_addmethod(c, as_method(qor_quit), "quit", ATOM_GIMME, 0);
    class_addmethod(c, as_method(qor_clean), "clean", 0);
    class_addmethod(c, as_method(qor_getversion), "getversion", ATOM_SYM, 0);
    class_addmethod(c, as_method(qor_menubar), "hidemenubar", 0);
    class_addmethod(c, as_method(qor_menubar), "showmenubar", 0);
    class_addmethod(c, as_method(qor_qorinwmenu), "qorinwmenu", ATOM_LONG, 0);
    class_addmethod(c, as_method(qor_midi), "midi", ATOM_GIMME, 0);
    class_addmethod(c, as_method(qor_system), "system", ATOM_GIMME, 0);
    class_addmethod(c, as_method(qor_getsystem), "getsystem", ATOM_SYM, 0);
    class_addmethod(c, as_method(qor_getarch), "getarch", ATOM_SYM, 0);
    class_addmethod(c, as_method(qor_runtime), "runtime", ATOM_GIMME, 0);
    class_addmethod(c, as_method(qor_getruntime), "getruntime", ATOM_SYM, 0);
    class_addmethod(c, as_method(qor_hidecursor), "hidecursor", 0);
    class_addmethod(c, as_method(qor_showcursor), "showcursor", 0);
    // Missing coordinates default to 0 here, while "pupdate" above, which moves the pointer the
    // same way, requires both.
    class_addmethod(c, as_method(qor_movecursor), "movecursor", ATOM_DEFLONG, ATOM_DEFLONG, 0);
    class_addmethod(c, as_method(qor_relaunchqor), "relaunchqor", 0);
    class_addmethod(c, as_method(qor_safemode), "safemode", ATOM_LONG, 0);
    class_addmethod(c, as_method(ignore), "setscrollmultiplier", ATOM_FLOAT, 0);
    // These two return raw C values to calling code instead of answering through a symbol, hence
    // ATOM_CANT in place of typed arguments.
    class_addmethod(c, as_method(qor_vstscan_getprogress), "vstscan_getprogress", ATOM_CANT, 0);
    class_addmethod(c, as_method(qor_vstscan_gettooltip), "vstscan_gettooltip", ATOM_CANT, 0);
    class_addmethod(c, as_method(qor_setmaxdeferredpaintrects), "setmaxdeferredpaintrects",
                    ATOM_LONG, 0);
    class_addmethod(c, as_method(qor_enablefontfallback), "enablefontfallback", ATOM_LONG, 0);
    application_addignoredmessages(c, "system");
    // The mark is set by name, apart from the registration above, so a renamed message must be
    // changed in both places. "quitnow", "movecursor", "relaunchqor", "safemode" and
    // "setscrollmultiplier" are not marked here.
    for (const char *name :
         {"pupdate", "quit", "clean", "getversion", "hidemenubar", "showmenubar", "qorinwmenu",
          "midi", "system", "getsystem", "getarch", "runtime", "getruntime", "hidecursor",
          "showcursor", "vstscan_getprogress", "vstscan_gettooltip"})
        application_setdocumented(c, name, 0);
    for (const char *name : {"setmaxdeferredpaintrects", "enablefontfallback"})
        application_setdocumented(c, name, 1);
}

} // namespace qor
