/*
** windows/wind/jwind_flags.cpp
** A document window's flags and geometry as attributes of its window
** object: whether it grows, has a title bar, zoom, minimise and close
** buttons, floats or is a HUD panel, whether it is full screen, zoomed or
** minimised, its size and rectangle. They read and set the native window;
** a flag that shapes the native window rebuilds it (once per batch while
** a batch of legacy window messages is applied). Without a native window
** they answer an error; "zoomed" then answers what was stored.
*/
#include "windows/wind/jwind.h"
#include "windows/wind/qor_top_level_window.h"

#include "core/attributes/attr_answer.h"
#include "core/classes/class_record.h"
#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/class.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/symbol.h"

#include <cmath>
#include <cstddef>

namespace {

// The toolkit's own style bits the attributes read.
constexpr int title_bar_bit = 8, resizable_bit = 16;

using Getter = qerr (*)(t_jwind *, object *, qlong *, atom **);
using Setter = qerr (*)(t_jwind *, object *, qlong, atom *);

// A missing or null argument counts as off, so a setter called with no atoms clears its flag; any
// nonzero integer, such as 2, turns it on.
bool flag_of(qlong argc, atom *argv) { return argc > 0 && argv && atom_getlong(argv) != 0; }

int style_of(const QorTopLevelWindow *w) { return w->getDesktopWindowStyleFlags(); }

// The answer is worked out from the window's style flags at each call and nothing is kept in the
// record. With flags 24 (8 + 16), asking for bit 16 gives 24 & 16 = 16, answered as 1; with flags
// 8 it gives 0. Without a native window it fails and leaves the caller's argc and argv alone.
qerr answer_style(t_jwind *x, int bit, qlong *argc, atom **argv) {
    if (!x->w_window)
        return QERR_GENERIC;
    return qor::attr_answer_long(argc, argv, (style_of(x->w_window) & bit) ? 1 : 0);
}

qerr get_hasgrow(t_jwind *x, object *, qlong *argc, atom **argv) {
    return answer_style(x, resizable_bit, argc, argv);
}
qerr set_hasgrow(t_jwind *x, object *, qlong argc, atom *argv) {
    if (!x->w_window)
        return QERR_GENERIC;
    // The second argument declines the toolkit's bottom-right corner resizer. Unlike the flags
    // below, this one is handed over without a call to recreateDesktopWindow.
    x->w_window->setResizable(flag_of(argc, argv), false);
    return QERR_NONE;
}

// Another window in front keeps its place: the active one is brought
// back after this window is made again.
void front_active_other(t_jwind *x) {
    // The application object hangs on the symbol "qor"; while none is bound there, no active
    // window can be asked for and nothing is brought forward.
    object *app = gensym("qor")->thing;
    object *active =
        app ? static_cast<object *>(object_attr_getobj(app, gensym("activewindow"))) : nullptr;
    // When this window is itself the active one, nothing is sent to it.
    if (active && active != &x->w_ob)
        object_method(active, gensym("bringtofront"));
}

qerr get_hastitlebar(t_jwind *x, object *, qlong *argc, atom **argv) {
    return answer_style(x, title_bar_bit, argc, argv);
}
qerr set_hastitlebar(t_jwind *x, object *, qlong argc, atom *argv) {
    if (!x->w_window)
        return QERR_GENERIC;
    // The attribute says "has a title bar" while the window stores "has none", so the flag is
    // turned round before it is compared. Setting 1 gives none = false, and the window is rebuilt
    // only if hasNoTitleBar() was true.
    const bool none = !flag_of(argc, argv);
    if (none != x->w_window->hasNoTitleBar()) {
        x->w_window->setNoTitleBar(none);
        x->w_window->recreateDesktopWindow();
    }
    // This runs even when the flag did not change and no rebuild took place.
    front_active_other(x);
    return QERR_NONE;
}

qerr get_floating(t_jwind *x, object *, qlong *argc, atom **argv) {
    return answer_style(x, QorTopLevelWindow::floatingStyle, argc, argv);
}
qerr set_floating(t_jwind *x, object *, qlong argc, atom *argv) {
    if (!x->w_window)
        return QERR_GENERIC;
    const bool on = flag_of(argc, argv);
    // Making the native window again is costly and visible, so setting the value it already has
    // does nothing.
    if (on != x->w_window->isFloating()) {
        x->w_window->setFloating(on);
        x->w_window->recreateDesktopWindow();
    }
    return QERR_NONE;
}

qerr get_ishud(t_jwind *x, object *, qlong *argc, atom **argv) {
    return answer_style(x, QorTopLevelWindow::hudStyle, argc, argv);
}
qerr set_ishud(t_jwind *x, object *, qlong argc, atom *argv) {
    if (!x->w_window)
        return QERR_GENERIC;
    // There is no comparison with the old value here: each set makes the native window again, even
    // when the flag stays the same.
    x->w_window->setHUD(flag_of(argc, argv));
    x->w_window->recreateDesktopWindow();
    return QERR_NONE;
}

// The three title-bar buttons: stored on the window, which is made again.
template <bool (QorTopLevelWindow::*Has)() const, void (QorTopLevelWindow::*Set)(bool)>
qerr get_button(t_jwind *x, object *, qlong *argc, atom **argv) {
    if (!x->w_window)
        return QERR_GENERIC;
    // The button's setting is read from the window through the member pointer given as a template
    // argument, so one function body serves each button attribute without looking at style bits.
    return qor::attr_answer_long(argc, argv, (x->w_window->*Has)() ? 1 : 0);
}
template <bool (QorTopLevelWindow::*Has)() const, void (QorTopLevelWindow::*Set)(bool)>
qerr set_button(t_jwind *x, object *, qlong argc, atom *argv) {
    if (!x->w_window)
        return QERR_GENERIC;
    (x->w_window->*Set)(flag_of(argc, argv));
    // The setter only stores the choice; the rebuild puts it on screen, so it has to come second.
    // It happens on each set, changed or not.
    x->w_window->recreateDesktopWindow();
    return QERR_NONE;
}

qerr get_fullscreen(t_jwind *x, object *, qlong *argc, atom **argv) {
    if (!x->w_window)
        return QERR_GENERIC;
    // With a native window, "zoomed" reads this same isFullScreen(), so the two attributes then
    // answer alike; they differ in their setters, setReallyFullScreen here and setFullScreen
    // there.
    return qor::attr_answer_long(argc, argv, x->w_window->isFullScreen() ? 1 : 0);
}
// This platform keeps no separate space per display, so nothing about
// the window changes before it goes full screen.
qerr set_fullscreen(t_jwind *x, object *, qlong argc, atom *argv) {
    if (!x->w_window)
        return QERR_GENERIC;
    x->w_window->setReallyFullScreen(flag_of(argc, argv));
    return QERR_NONE;
}

qerr get_zoomed(t_jwind *x, object *, qlong *argc, atom **argv) {
    // The native state wins over w_zoomed, which holds only the last value set through the
    // attribute and does not follow what the user does to the window.
    const bool zoomed = x->w_window ? x->w_window->isFullScreen() : x->w_zoomed != 0;
    return qor::attr_answer_long(argc, argv, zoomed ? 1 : 0);
}
// Zooming is the window system's maximise.
qerr set_zoomed(t_jwind *x, object *, qlong argc, atom *argv) {
    // The value is stored before the window is looked at, so the set also succeeds with no native
    // window and is what get_zoomed answers until there is one.
    x->w_zoomed = flag_of(argc, argv) ? 1 : 0;
    if (x->w_window)
        x->w_window->setFullScreen(x->w_zoomed != 0);
    return QERR_NONE;
}

qerr get_minimized(t_jwind *x, object *, qlong *argc, atom **argv) {
    if (!x->w_window)
        return QERR_GENERIC;
    return qor::attr_answer_long(argc, argv, x->w_window->isMinimised() ? 1 : 0);
}
qerr set_minimized(t_jwind *x, object *, qlong argc, atom *argv) {
    if (!x->w_window)
        return QERR_GENERIC;
    x->w_window->setMinimised(flag_of(argc, argv));
    return QERR_NONE;
}

qerr get_rect(t_jwind *x, object *, qlong *argc, atom **argv) {
    if (!x->w_window)
        return QERR_GENERIC;
    // The rectangle is that of the content, in whole pixels, answered as left, top, width, height:
    // the same order set_rect reads.
    const juce::Rectangle<int> b = x->w_window->getContentBounds();
    const double r[4] = {double(b.getX()), double(b.getY()), double(b.getWidth()),
                         double(b.getHeight())};
    return qor::attr_answer_doubles(argc, argv, 4, r);
}
qerr set_rect(t_jwind *x, object *, qlong argc, atom *argv) {
    // A list of fewer than four atoms is refused whole, so a half-given rectangle never moves the
    // window; atoms after the fourth are ignored.
    if (!x->w_window || argc < 4 || !argv)
        return QERR_GENERIC;
    x->w_window->setContentBounds(
        {qor::jwind_pixel(atom_getfloat(argv)), qor::jwind_pixel(atom_getfloat(argv + 1)),
         qor::jwind_pixel(atom_getfloat(argv + 2)), qor::jwind_pixel(atom_getfloat(argv + 3))});
    return QERR_NONE;
}

qerr get_size(t_jwind *x, object *, qlong *argc, atom **argv) {
    if (!x->w_window)
        return QERR_GENERIC;
    // This measures the window component itself, whereas "rect" measures the content bounds, so
    // the two need not agree on width and height.
    const double r[2] = {double(x->w_window->getWidth()), double(x->w_window->getHeight())};
    return qor::attr_answer_doubles(argc, argv, 2, r);
}
qerr set_size(t_jwind *x, object *, qlong argc, atom *argv) {
    if (!x->w_window || argc < 2 || !argv)
        return QERR_GENERIC;
    // Both numbers go through jwind_pixel because they may come from a document, where a value can
    // be too large for an int or no number at all.
    x->w_window->setSize(qor::jwind_pixel(atom_getfloat(argv)),
                         qor::jwind_pixel(atom_getfloat(argv + 1)));
    return QERR_NONE;
}

qerr set_hasmenu(t_jwind *x, object *, qlong argc, atom *argv) {
    if (!x->w_window)
        return QERR_GENERIC;
    // The field is written before updateMenuBar() runs, so whatever reads it during the update
    // finds the new value. Without a native window the set fails and the field keeps its old
    // value.
    x->w_hasmenu = flag_of(argc, argv) ? 1 : 0;
    x->w_window->updateMenuBar();
    return QERR_NONE;
}

// The answer is a constant 1, whether or not a native window exists and whatever "hasmenu" holds.
qerr get_reallyhasmenu(t_jwind *, object *, qlong *argc, atom **argv) {
    return qor::attr_answer_long(argc, argv, 1);
}

void add(qorclass *c, const char *name, const char *type, Getter get, Setter set, size_t offset = 0,
         qlong flags = 0, qlong size = 1) {
    // A size above 1 makes an array attribute, as for "rect" with 4 and "size" with 2; the default
    // of 1 makes a single value.
    object *attr =
        size > 1 ? attr_offset_array_new(gensym(name), gensym(type), size, flags,
                                         qor::as_method(get), qor::as_method(set), 0, qlong(offset))
                 : attr_offset_new(gensym(name), gensym(type), flags, qor::as_method(get),
                                   qor::as_method(set), qlong(offset));
    // An attribute the class did not accept still belongs to this function and is freed here;
    // after success it is the class's.
    if (attr && class_addattr(c, attr) != QERR_NONE)
        object_free(attr);
}

} // namespace

namespace qor {

// Only "zoomed" and "hasmenu" name a field of the record; for the others the state lives in the
// native window. Their offset of 0 is the start of w_ob, not storage for a flag, so a new
// attribute without a field needs its own getter, and either its own setter or ATTR_FLAG_NOSET.
void jwind_flags_initclass(qorclass *c) {
    using W = QorTopLevelWindow;
    add(c, "hasgrow", "char", get_hasgrow, set_hasgrow);
    add(c, "hastitlebar", "char", get_hastitlebar, set_hastitlebar);
    add(c, "haszoom", "char", get_button<&W::hasZoomButton, &W::setHasZoomButton>,
        set_button<&W::hasZoomButton, &W::setHasZoomButton>);
    add(c, "hasminimize", "char", get_button<&W::hasMinimiseButton, &W::setHasMinimiseButton>,
        set_button<&W::hasMinimiseButton, &W::setHasMinimiseButton>);
    add(c, "hasclose", "char", get_button<&W::hasCloseButton, &W::setHasCloseButton>,
        set_button<&W::hasCloseButton, &W::setHasCloseButton>);
    add(c, "floating", "char", get_floating, set_floating);
    add(c, "fullscreen", "char", get_fullscreen, set_fullscreen);
    add(c, "zoomed", "char", get_zoomed, set_zoomed, offsetof(t_jwind, w_zoomed));
    add(c, "minimized", "char", get_minimized, set_minimized);
    // The last number must match what the accessors handle: get_size answers 2 doubles and
    // set_size reads 2 atoms, and "rect" does the same with 4.
    add(c, "size", "float64", get_size, set_size, 0, 0, 2);
    add(c, "rect", "float64", get_rect, set_rect, 0, 0, 4);
    // No getter is given, so the offset of w_hasmenu is what ties this attribute to its stored
    // value.
    add(c, "hasmenu", "char", nullptr, set_hasmenu, offsetof(t_jwind, w_hasmenu));
    add(c, "reallyhasmenu", "char", get_reallyhasmenu, nullptr, 0, ATTR_FLAG_NOSET);
    add(c, "ishud", "char", get_ishud, set_ishud);
}

} // namespace qor
