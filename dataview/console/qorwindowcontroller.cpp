/*
** dataview/console/qorwindowcontroller.cpp
** The console window's controller: the generated console patcher with its
** viewer box, the stand-alone window and the sidebars, the console
** commands and their enablers, saving the shown rows, and the console's
** window preferences, the rectangle saved 500 ms after the last move.
** "qoratstartup" tells whether the stand-alone window was open.
*/
#include "patcher/patchers/generated_patcher.h"
#include "dataview/console/qorwindowcontroller.h"

#include "dataview/console/event_viewer_component.h"
#include "dataview/console/object_reveal.h"
#include "dataview/console/qor_window_controller_component_listener.h"
#include "dataview/console/qor_window_event_viewer_model.h"
#include "dataview/console/qorviewerbox.h"
#include "dataview/console/qorwindow.h"
#include "dataview/console/searchrow.h"
#include "files/handles/sysfile_atomic.h"
#include "files/preferences/preferences_internal.h"
#include "files/translation/translation.h"
#include "styles/fontpanel/fontpanel.h"
#include "dataview/command_update.h"
#include "windows/wind/jwind.h"
#include "windows/wind/qor_top_level_window.h"

#include "core/attributes/attr_internal.h"
#include "core/classes/class_record.h"
#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/attrprops.h"
#include "qor/binbuf.h"
#include "qor/boxtext.h"
#include "qor/class.h"
#include "qor/clipboard.h"
#include "qor/clock.h"
#include "qor/console.h"
#include "qor/defer.h"
#include "qor/dictionary.h"
#include "qor/legacy.h"
#include "qor/menu.h"
#include "qor/message.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/patcher.h"
#include "qor/post.h"
#include "qor/preferences.h"
#include "qor/registry.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"
#include "qor/systhread.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <mutex>

namespace {

constexpr double kSaveDelayMs = 500;
constexpr double kBackground[4] = {0.999, 0.999, 0.999, 1};

// One set of values shared by the stand-alone window and the sidebars. The rectangle is left, top,
// width, height. A null or empty font name stands for JUCE's default sans-serif font, which
// qorwindow_fontname puts in its place.
struct Settings {
    double rect[4] = {730, 100, 575, 480};
    symbol *fontname = nullptr;
    double fontsize = 12;
};
Settings &settings() {
    static Settings s;
    return s;
}

qorclass *g_class = nullptr;
// The one controller with a window of its own. Sidebar controllers are not kept here; they live
// until their patcher is freed. Whatever frees the stand-alone controller must clear this pointer
// as well.
qorwindowcontroller *g_standalone = nullptr;

symbol *sym(const char *text) { return gensym(text); }

// Looked up afresh at each call, since the application object may not exist yet or may already be
// going. Callers must take null for an answer.
object *application() {
    object *app = sym("qor")->thing;
    return app && !object_isnogood(app) ? app : nullptr;
}

qor::QorWindowEventViewerModel *model_of(qorwindowcontroller *x) {
    return x && x->viewerbox ? x->viewerbox->model : nullptr;
}

// Copies the values into atoms that result_atoms finds for the caller. Without room for the whole
// count, none are copied and the answer is QERR_OUTOFMEM.
qerr answer(qlong *argc, atom **argv, const atom *values, qlong count) {
    qlong capacity = 0;
    atom *out = qor::result_atoms(argc, argv, count, &capacity);
    if (!out || capacity < count)
        return QERR_OUTOFMEM;
    for (qlong i = 0; i < count; ++i)
        out[i] = values[i];
    *argc = count;
    *argv = out;
    return QERR_NONE;
}


// The window's rectangle while it is open, else the one saved.
qerr get_rect(void *, object *, qlong *argc, atom **argv) {
    double r[4];
    qorwindowcontroller_getrect(r);
    atom a[4];
    for (int i = 0; i < 4; ++i)
        atom_setfloat(a + i, r[i]);
    return answer(argc, argv, a, 4);
}
qerr set_rect(void *, object *, qlong argc, atom *argv) {
    if (argc < 4 || !argv)
        return QERR_GENERIC;
    double r[4];
    for (int i = 0; i < 4; ++i)
        r[i] = atom_getfloat(argv + i);
    // The width and height are raised to 100 where they are smaller: 10 20 50 300 is kept as 10 20
    // 100 300.
    qorwindowcontroller_setrect(r);
    return QERR_NONE;
}
qerr get_fontname(void *, object *, qlong *argc, atom **argv) {
    atom a;
    atom_setsym(&a, qorwindow_fontname());
    return answer(argc, argv, &a, 1);
}
qerr set_fontname(void *, object *, qlong argc, atom *argv) {
    if (argc < 1 || !argv || atom_gettype(argv) != ATOM_SYM || !atom_getsym(argv))
        return QERR_GENERIC;
    // A null controller means the preferences are speaking: the choice is stored, and the
    // stand-alone console, if there is one, is drawn in it. An empty name is taken too and brings
    // back the default font.
    qorwindowcontroller_setfont(nullptr, atom_getsym(argv), settings().fontsize);
    return QERR_NONE;
}
qerr get_fontsize(void *, object *, qlong *argc, atom **argv) {
    atom a;
    atom_setfloat(&a, settings().fontsize);
    return answer(argc, argv, &a, 1);
}
qerr set_fontsize(void *, object *, qlong argc, atom *argv) {
    if (argc < 1 || !argv || atom_getfloat(argv) <= 0)
        return QERR_GENERIC;
    // The setter stores nothing without a name, so the present one goes along with the size. If
    // that was the default font, its name is stored from now on.
    qorwindowcontroller_setfont(nullptr, qorwindow_fontname(), atom_getfloat(argv));
    return QERR_NONE;
}

void define_preferences() {
    if (!preferences_class())
        return;
    preferences_define("qorwindow_rect", "atom", "Qor Console Location", "rect", "Console", 0,
                       qor::as_method(get_rect), qor::as_method(set_rect),
                       PREFERENCES_FLAG_INVISIBLE);
    preferences_define("qorwindow_fontname", "symbol", "Qor Console Font Name", "font", "Console",
                       0, qor::as_method(get_fontname), qor::as_method(set_fontname), 0);
    preferences_define("qorwindow_fontsize", "float64", "Qor Console Font Size", nullptr, "Console",
                       0, qor::as_method(get_fontsize), qor::as_method(set_fontsize), 0);
}

// Set to 1 when the stand-alone window is shown, and to 0 when its patcher is freed while the
// application is not quitting.
void set_atstartup(char on) {
    if (object *app = application())
        object_attr_setchar(app, sym("qoratstartup"), on);
}

// The settings go to the patcher as values, never as message text: a
// translated title may hold spaces, quotes, semicolons or "@".
dictionary *patcher_settings(bool sidebar) {
    dictionary *d = dictionary_new();
    if (!d)
        return nullptr;
    atom rect[4], bg[4];
    for (int i = 0; i < 4; ++i) {
        atom_setfloat(rect + i, settings().rect[i]);
        atom_setfloat(bg + i, kBackground[i]);
    }
    std::string title = str_tr("Qor Console");
    // JUCE lowers the case of whole characters. Lowering byte by byte would miss or damage the
    // letters that take several bytes in UTF-8.
    if (sidebar)
        title = juce::String::fromUTF8(title.c_str()).toLowerCase().toStdString();
    dictionary_appendatoms(d, sym("defrect"), 4, rect);
    dictionary_appendatoms(d, sym("rect"), 4, rect);
    dictionary_appendsym(d, sym("title"), gensym(title.c_str()));
    dictionary_appendatoms(d, sym("bgcolor"), 4, bg);
    dictionary_appendlong(d, sym("presentation"), 0);
    dictionary_appendlong(d, sym("noedit"), 1);
    dictionary_appendsym(d, sym("toolbarid"),
                         sym(sidebar ? "sidebarqorwindow" : "standaloneqorwindow"));
    // This must match the varname that make_viewer gives the box, or the patcher finds no box to
    // focus.
    dictionary_appendsym(d, sym("defaultfocusbox"), sym("theqorviewer"));
    return d;
}

object *make_patcher(bool sidebar) { return qor::generated_locked_patcher_new(patcher_settings(sidebar)); }

_qorviewerbox *make_viewer(object *patcher) {
    dictionary *d = dictionary_new();
    if (!d)
        return nullptr;
    atom rect[4];
    atom_setfloat(rect, 0);
    atom_setfloat(rect + 1, 0);
    atom_setfloat(rect + 2, settings().rect[2]);
    atom_setfloat(rect + 3, settings().rect[3]);
    dictionary_appendsym(d, sym("qorclass"), sym("qorviewerbox"));
    dictionary_appendatoms(d, sym("patching_rect"), 4, rect);
    dictionary_appendsym(d, sym("fontname"), qorwindow_fontname());
    dictionary_appendfloat(d, sym("fontsize"), qorwindow_fontsize());
    dictionary_appendsym(d, sym("varname"), sym("theqorviewer"));
    object *box = newobject_fromdictionary(patcher, d);
    object_free(d);
    // The cast below relies on the viewer box's layout, so a box of another class is refused and
    // the controller goes on without a viewer.
    if (!box || object_classname(box) != sym("qorviewerbox"))
        return nullptr;
    return reinterpret_cast<_qorviewerbox *>(box);
}

// The clock's callback writes no file itself. It hands the save to the low-priority queue, where
// it runs on the main thread.
void save_clock_fired(void *) {
    defer_low(
        nullptr, [](void *, symbol *, short, atom *) { qor::preferences_savenow(); }, nullptr, 0,
        nullptr);
}

void remove_listener(qorwindowcontroller *x) {
    // The window must let go of the listener before it is deleted, or the next move would call
    // freed memory. With both fields null a second call does nothing.
    if (x->listened && x->listener)
        x->listened->removeComponentListener(x->listener);
    delete x->listener;
    x->listener = nullptr;
    x->listened = nullptr;
}

// Calling this again for the same window changes nothing; for another window the old listener goes
// first. If no listener can be made, listened stays null, and shown_rect then treats the window as
// not shown.
void add_listener(qorwindowcontroller *x) {
    auto *wind = reinterpret_cast<t_jwind *>(qorwindowcontroller_getwind(x));
    juce::Component *window = wind ? reinterpret_cast<juce::Component *>(wind->w_window) : nullptr;
    if (!window || x->listened == window)
        return;
    remove_listener(x);
    x->listener = new (std::nothrow) qor::QorWindowControllerComponentListener(&x->ob);
    if (!x->listener)
        return;
    x->listened = window;
    window->addComponentListener(x->listener);
}

// The place kept is the canvas's, as the patcher's own rectangle is: the
// window is made around it (menu bar, toolbar and the window manager's
// frame), so saving it and showing it again put the window back where it
// stood. The window's own bounds would hold the menu bar and toolbar, and
// each start would raise the window by their height.
bool shown_rect(qorwindowcontroller *x, double r[4]) {
    // The listened window exists for the stand-alone console only, so a sidebar's place is not
    // taken for the window's.
    juce::Component *window = x ? x->listened : nullptr;
    if (!window || !window->isVisible() || !x->view)
        return false;
    // Read into a local array and copied once it has passed the checks: on a false answer r is
    // untouched, which lets callers keep or fill in values of their own.
    double at[4] = {0, 0, 0, 0};
    if (object_attr_getdouble_array(x->view, sym("rect"), 4, at) < 4 || at[2] <= 0 || at[3] <= 0)
        return false;
    std::copy(at, at + 4, r);
    return true;
}

void keep_shown_rect(qorwindowcontroller *x) {
    double r[4];
    if (shown_rect(x, r))
        qorwindowcontroller_setrect(r);
}

// The search rows stand above the viewer, 30 pixels each. Before the
// patcher has a view they are placed at its width all the same, so that
// the first showing finds them in place.
void resized(qorwindowcontroller *x) {
    double r[4] = {0, 0, 0, 0};
    if (x->view) {
        // A view that does not yet give a full rectangle, or has no height, is left alone; its
        // next attribute change brings another call.
        qlong n = object_attr_getdouble_array(x->view, sym("rect"), 4, r);
        if (n < 4 || r[3] < 1)
            return;
    }
    long rows = 0;
    for (searchrow *row = x->searchrows; row; row = row->next, rows++)
        searchrow_resized(row);
    if (!x->view || !x->viewerbox)
        return;
    // The viewer takes what the rows leave. In a view of 575 by 480 with two rows, top is 60 and
    // the viewer is 575 wide and 420 high. A view lower than its rows gives a height of 0, not a
    // negative one.
    const double top = SEARCHROW_HEIGHT * double(rows);
    const qrect box = {0, top, r[2], std::max(r[3] - top, 0.0)};
    jbox_set_patching_rect(&x->viewerbox->b.b_ob, &box);
}

// With the patcher already going, its boxes go with it: only the rows
// are freed.
void free_searchrows(qorwindowcontroller *x, bool delete_boxes) {
    // The row is taken off the list before it is freed, so the list holds no freed row at any
    // point of the loop.
    while (searchrow *row = x->searchrows) {
        x->searchrows = row->next;
        if (delete_boxes)
            searchrow_freeobjects(row);
        object_free(row);
    }
}

void refresh_component(qorwindowcontroller *x) {
    if (x->viewerbox)
        qorviewerbox_refresh(x->viewerbox);
}

// Commands and their enablers.

qlong has_selection(qorwindowcontroller *x, symbol *) {
    return x->viewerbox && qorviewerbox_numselectedrows(x->viewerbox) > 0;
}
qlong always(qorwindowcontroller *, symbol *) { return 1; }

qlong cmd_copy(qorwindowcontroller *x, symbol *, void *, void *, void *) {
    // The text is a block of its own, freed here whether or not it was used. An empty text leaves
    // the clipboard as it was.
    char *text = x->viewerbox ? qorviewerbox_getselectedtext(x->viewerbox) : nullptr;
    if (text && *text)
        systemclip_puttext(text, static_cast<qlong>(std::strlen(text)));
    if (text)
        sysmem_freeptr(text);
    return 1;
}
qlong cmd_clr(qorwindowcontroller *x, symbol *, void *, void *, void *) {
    if (x->viewerbox)
        qorviewerbox_deleteselectedrows(x->viewerbox);
    return 1;
}
qlong cmd_cut(qorwindowcontroller *x, symbol *s, void *a, void *b, void *c) {
    // Copying comes first, as the selected rows are gone after the deletion.
    cmd_copy(x, s, a, b, c);
    return cmd_clr(x, s, a, b, c);
}
qlong cmd_selectall(qorwindowcontroller *x, symbol *, void *, void *, void *) {
    if (x->viewerbox)
        qorviewerbox_selectallrows(x->viewerbox);
    return 1;
}
// Goes through the window, which comes back to this controller with "saveto" when there is a file
// to write. Without a window nothing happens.
qlong send_window(qorwindowcontroller *x, const char *message) {
    if (object *wind = qorwindowcontroller_getwind(x))
        object_method(wind, sym(message));
    return 1;
}
qlong cmd_windsave(qorwindowcontroller *x, symbol *, void *, void *, void *) {
    return send_window(x, "save");
}
qlong cmd_windsaveas(qorwindowcontroller *x, symbol *, void *, void *, void *) {
    return send_window(x, "saveas");
}
qlong cmd_showonlyerrors(qorwindowcontroller *x, symbol *, void *, void *, void *) {
    x->showonlyerrors = !x->showonlyerrors;
    if (auto *m = model_of(x)) {
        // -1 stands for rows of any kind. The filter is run again only if the model's value really
        // changes, while the flag flips even when there is no model.
        const int kind = x->showonlyerrors ? POSTROW_ERROR : -1;
        if (m->kindFilter != kind) {
            m->kindFilter = kind;
            m->filterChanged();
        }
    }
    refresh_component(x);
    return 1;
}
// Like the other enablers of switches here, this answers 1 to keep the item enabled and shows the
// switch's state beside it.
qlong en_showonlyerrors(qorwindowcontroller *x, symbol *s) {
    jmenu_command_setstate(s, x->showonlyerrors);
    return 1;
}
// The row that commands about one object may act on: exactly one row is selected and its poster
// can still be found. Null in other cases.
Postrow *single_live_row(qorwindowcontroller *x) {
    if (!x->viewerbox || qorviewerbox_numselectedrows(x->viewerbox) != 1)
        return nullptr;
    Postrow *row = qorviewerbox_firstselected(x->viewerbox);
    return row && postrow_poster(row) ? row : nullptr;
}
qlong cmd_reveal(qorwindowcontroller *x, symbol *, void *, void *, void *) {
    Postrow *row = x->viewerbox ? qorviewerbox_firstselected(x->viewerbox) : nullptr;
    if (row)
        postrow_reveal(row);
    return 1;
}
qlong en_reveal(qorwindowcontroller *x, symbol *) { return single_live_row(x) != nullptr; }

// Opens the inspector for the first selected row's poster. What happens depends on whether the
// active view is its window's root view or one inside it, such as a sidebar.
qlong cmd_dialog(qorwindowcontroller *x, symbol *, void *, void *, void *) {
    object *active = qorwindowcontroller_activepatcherview();
    object *root = active ? static_cast<object *>(object_attr_getobj(active, sym("rootpatcherview")))
                          : nullptr;
    Postrow *row = x->viewerbox ? qorviewerbox_firstselected(x->viewerbox) : nullptr;
    object *poster = row ? postrow_poster(row) : nullptr;
    if (poster) {
        // In a window of its own the console inspects the poster directly. Inside another view the
        // root view shows the inspector, for the poster's box when it has one and without an
        // argument otherwise.
        if (active == root || !root) {
            object_inspect(1, &poster);
        } else {
            object *box = nullptr;
            object_obex_lookup(poster, sym("#B"), reinterpret_cast<void **>(&box));
            atom a;
            atom_setobj(&a, box);
            typedmess(root, sym("inspector"), box ? 1 : 0, &a);
        }
        return 1;
    }
    // No poster to show: only a view inside another root can still open its inspector.
    if (!root || active == root)
        return -1;
    typedmess(root, sym("inspector"), 0, nullptr);
    return 1;
}
qlong en_dialog(qorwindowcontroller *x, symbol *) {
    object *active = qorwindowcontroller_activepatcherview();
    if (!active)
        return 0;
    object *root = static_cast<object *>(object_attr_getobj(active, sym("rootpatcherview")));
    // Follows the cases of cmd_dialog: inside another root view the command is enabled whatever is
    // selected, elsewhere it needs one selected row with a living poster.
    return root && root != active ? 1 : single_live_row(x) != nullptr;
}
// Empties the one shared list, not just this controller's view of it.
qlong cmd_clearall(qorwindowcontroller *, symbol *, void *, void *, void *) {
    if (qorwindow *console = qorwindow_get())
        qorwindow_clear(console);
    return 1;
}
// The controller is not used: the sidebar to close is the one in the active window. Each step of
// the lookup may give null, and the root view is preferred to the command target itself.
qlong cmd_closesidebar(qorwindowcontroller *, symbol *, void *, void *, void *) {
    object *app = application();
    object *wind = app ? static_cast<object *>(object_attr_getobj(app, sym("activewindow"))) : nullptr;
    object *view = wind ? static_cast<object *>(object_attr_getobj(wind, sym("commandtarget"))) : nullptr;
    object *top = view ? static_cast<object *>(object_attr_getobj(view, sym("rootpatcherview"))) : nullptr;
    if (top || view)
        object_method(top ? top : view, sym("closesidebar"));
    return 1;
}
qlong cmd_thispatcher(qorwindowcontroller *x, symbol *, void *, void *, void *) {
    // The switch flips even where there is no root view or model to filter by.
    // qorwindowcontroller_updateactivepatcher reads it when the active view changes.
    x->thispatcheronly = !x->thispatcheronly;
    auto *m = model_of(x);
    if (!x->rootpatcherview || !m)
        return 1;
    // The patcher of the tab now in front. While the switch is on, "activeviewchanged" moves the
    // filter along with the tabs.
    object *active = qorwindowcontroller_getactivepatcherview(&x->ob);
    object *patcher = active ? static_cast<object *>(object_attr_getobj(active, sym("patcher"))) : nullptr;
    m->thisPatcher = x->thispatcheronly ? patcher : nullptr;
    m->filterChanged();
    refresh_component(x);
    return 1;
}
qlong en_thispatcher(qorwindowcontroller *x, symbol *s) {
    jmenu_command_setstate(s, x->thispatcheronly);
    return 1;
}
// For items that exist for their enabler's sake: choosing them does nothing.
qlong cmd_nothing(qorwindowcontroller *, symbol *, void *, void *, void *) { return 1; }
qlong en_title(qorwindowcontroller *x, symbol *s) {
    const bool focus = x->view && object_method(x->view, sym("hasfocus"));
    jmenu_command_setstate(s, focus ? 1 : 0);
    return 1;
}
qlong cmd_now(qorwindowcontroller *x, symbol *, void *, void *, void *) {
    x->now = !x->now;
    // Switching on goes to the end at once; switching off leaves the view where it stands.
    if (x->now && x->viewerbox)
        object_method(x->viewerbox, sym("scrolltoend"));
    return 1;
}
qlong en_now(qorwindowcontroller *x, symbol *s) {
    jmenu_command_setstate(s, x->now);
    return 1;
}
qlong cmd_addsearchrow(qorwindowcontroller *x, symbol *, void *, void *, void *) {
    qorwindowcontroller_insertsearchrow(x, nullptr);
    return 1;
}

qlong cmd_showtimestamps(qorwindowcontroller *x, symbol *, void *, void *, void *) {
    x->showtimestamps = !x->showtimestamps;
    if (auto *m = model_of(x))
        m->setShowTimes(x->showtimestamps != 0);
    // The component may be missing while the box has a model, so the two are tested apart.
    if (x->viewerbox && x->viewerbox->component) {
        x->viewerbox->component->refresh();
        x->viewerbox->component->repaint();
    }
    return 1;
}
qlong en_showtimestamps(qorwindowcontroller *x, symbol *s) {
    jmenu_command_setstate(s, x->showtimestamps);
    return 1;
}

// Messages.

void *controller_new(symbol *, qlong argc, atom *argv) {
    auto *x = static_cast<qorwindowcontroller *>(object_alloc(g_class));
    if (!x)
        return nullptr;
    x->sidebar = argc > 0 && argv && atom_getlong(argv) ? 1 : 0;
    x->now = 1;
    x->saveclock = clock_new(x, save_clock_fired);
    x->patcher = make_patcher(x->sidebar);
    if (!x->patcher) {
        object_error(&x->ob, "could not make the console patcher");
        return x;
    }
    x->viewerbox = make_viewer(x->patcher);
    if (!x->viewerbox)
        object_error(&x->ob, "could not make the console viewer");
    else
        x->viewerbox->controller = &x->ob;
    // The font panel opens on the console's font and writes its choice here.
    fontpanel_clientwindow_setfontinfo(&x->ob, qorwindow_fontname(), 0, qorwindow_fontsize());
    // From here the patcher's "free" reaches controller_notify, which is how the controller learns
    // that its window or sidebar was closed.
    object_attach_byptr_register(x, x->patcher, sym("nobox"));
    return x;
}

// Cuts the ties to the patcher and what hangs on it. The detaching needs the pointers, so they are
// cleared last. When the patcher is already being freed, the caller has set x->patcher to null,
// and that one is not detached.
void forget_patcher(qorwindowcontroller *x) {
    free_searchrows(x, false);
    remove_listener(x);
    if (x->view)
        object_detach_byptr(x, x->view);
    if (x->rootpatcherview)
        object_detach_byptr(x, x->rootpatcherview);
    if (x->patcher)
        object_detach_byptr(x, x->patcher);
    x->patcher = nullptr;
    x->view = nullptr;
    x->viewerbox = nullptr;
    x->rootpatcherview = nullptr;
    x->rootpatcher = nullptr;
}

void controller_free(qorwindowcontroller *x) {
    if (g_standalone == x)
        g_standalone = nullptr;
    // Saved because forget_patcher clears the field. The patcher is freed last, after the
    // controller has detached, so its "free" does not come back to a controller half taken down.
    object *patcher = x->patcher;
    // The patcher still stands here, so the rows' boxes are freed too. The list is then empty when
    // forget_patcher goes through it.
    free_searchrows(x, true);
    forget_patcher(x);
    if (x->saveclock)
        object_free(x->saveclock);
    if (patcher)
        object_free(patcher);
}


// The controller's reactions to what it is attached to: its patcher going, its view changing, the
// application changing its active window, and the root view's tabs changing. A sidebar also hears
// "indrawer" with the root patcher as data.
void controller_notify(qorwindowcontroller *x, symbol *, symbol *msg, void *sender, void *data) {
    if (msg == sym("free") && sender && sender == x->patcher) {
        x->patcher = nullptr; // already going: not freed twice
        forget_patcher(x);
        if (g_standalone == x) {
            g_standalone = nullptr;
            if (object *app = application()) {
                object_detach_byptr(x, app);
                // Closing the window by hand turns the startup setting off. Quitting with the
                // window open leaves it on, so the next start can show the console again.
                if (!object_attr_getchar(app, sym("quitting")))
                    set_atstartup(0);
            }
        }
        // Freed later, not here: whoever sent the notice may still be using this controller until
        // the call returns.
        defer_low(
            x, [](void *c, symbol *, short, atom *) { object_free(c); }, nullptr, 0, nullptr);
        return;
    }
    if (msg == sym("attr_modified") && sender && sender == x->view) {
        resized(x);
        return;
    }
    // Only the stand-alone controller attaches to the application. When its own window is the
    // active one, the console's views are told to update, with the same null data that a clear
    // sends.
    if (msg == sym("attr_modified") && sender == application() && g_standalone) {
        object *wind = static_cast<object *>(object_attr_getobj(application(), sym("activewindow")));
        // Other kinds of window may not know "getassoc", so the method is looked up before it is
        // called.
        object *owner = wind && zgetfn(wind, sym("getassoc"))
                            ? static_cast<object *>(object_method(wind, sym("getassoc")))
                            : nullptr;
        if (owner && owner == g_standalone->view)
            if (qorwindow *console = qorwindow_get())
                object_notify(console, sym("qorwindow_updated"), nullptr);
        return;
    }
    if (msg == sym("indrawer") && data) {
        x->rootpatcher = static_cast<object *>(data);
        // The view answers through an out-argument it writes: always give it one.
        object *root = nullptr;
        if (x->view)
            object_method(x->view, sym("rootpatcherview"), &root);
        x->rootpatcherview = root;
        // Attached so that "activeviewchanged" from the root view arrives in the branch below.
        if (x->rootpatcherview)
            object_attach_byptr(x, x->rootpatcherview);
        resized(x);
        return;
    }
    if (msg == sym("activeviewchanged") && sender && sender == x->rootpatcherview) {
        auto *view = static_cast<object *>(data);
        // No view means no active patcher: null is passed on and handled there.
        qorwindowcontroller_updateactivepatcher(x, view ? static_cast<object *>(object_attr_getobj(view, sym("patcher")))
                              : nullptr);
    }
}

void *controller_updatecommand(qorwindowcontroller *x, object *command, qlong *handled) {
    // The namespace matters: the shared function of the same name does the work, and without the
    // qualifier this would call itself.
    return qor::controller_updatecommand(reinterpret_cast<object *>(x), command, handled);
}

void controller_refreshcommands(qorwindowcontroller *x) {
    object *view = x->patcher ? jpatcher_get_firstview(x->patcher) : nullptr;
    if (view)
        object_method(view, sym("commandupdate"));
}

qlong controller_caninspect(qorwindowcontroller *) { return 1; }

void controller_gettypelist(qorwindowcontroller *, qlong *count, uint32_t **types) {
    // The count is 1 only if the block was allocated, so the caller does not read a type through
    // null.
    if (!count || !types)
        return;
    *types = static_cast<uint32_t *>(sysmem_newptr(sizeof(uint32_t)));
    *count = *types ? 1 : 0;
    if (*types)
        **types = BINBUF_FILETYPE_TEXT;
}
void controller_getdefext(qorwindowcontroller *, char *ext) {
    // The caller's buffer needs at least 5 bytes: four characters and the final zero.
    if (ext)
        std::strcpy(ext, ".txt");
}
void controller_getdeftype(qorwindowcontroller *, uint32_t *type) {
    if (type)
        *type = BINBUF_FILETYPE_TEXT;
}

// The window reads the answer: 0 saved, anything else goes on to Save As.
void *controller_saveto_method(qorwindowcontroller *x, const char *name, short path) {
    return reinterpret_cast<void *>(qlong(qorwindowcontroller_saveto(x, name, path)));
}

void controller_searchchanged(qorwindowcontroller *x, searchrow *) { qorwindowcontroller_searchchanged(x); }

searchrow *controller_insertsearchrow(qorwindowcontroller *x, searchrow *after) {
    return qorwindowcontroller_insertsearchrow(x, after);
}

qlong controller_deletesearchrow(qorwindowcontroller *x, searchrow *row) {
    return qorwindowcontroller_deletesearchrow(x, row);
}

// The font panel chose a font for the console: its rows are measured and
// drawn again in it.
void *controller_fontinfochanged(qorwindowcontroller *x) {
    symbol *name = nullptr;
    double size = 0;
    char face = 0;
    // An empty name is passed on as null, and the setter then stores nothing and draws the console
    // again in its present font.
    fontpanel_clientwindow_getfontinfo(&x->ob, &name, &size, &face);
    qorwindowcontroller_setfont(&x->ob, name && name != sym("") ? name : nullptr, size);
    return nullptr;
}

// The toolbar's search field hands its text over as it is, not as a symbol.
void controller_performsearch(qorwindowcontroller *x, const char *text) {
    if (!x->viewerbox)
        return;
    // A null text becomes an empty string, so the viewer is handed a string in either case.
    object_method(x->viewerbox, sym("textfilter"), const_cast<char *>(text ? text : ""));
    refresh_component(x);
}

// The first selected row's poster's box, as one object.
qerr get_selectedboxes(qorwindowcontroller *x, object *, qlong *argc, atom **argv) {
    Postrow *row = x->viewerbox ? qorviewerbox_firstselected(x->viewerbox) : nullptr;
    object *poster = row ? postrow_poster(row) : nullptr;
    object *box = nullptr;
    if (poster)
        object_obex_lookup(poster, sym("#B"), reinterpret_cast<void **>(&box));
    // A poster that is gone, or an object without a box, gives an error and not an atom holding
    // null.
    if (!box)
        return QERR_GENERIC;
    atom a;
    atom_setobj(&a, box);
    return answer(argc, argv, &a, 1);
}

// The attribute reads and writes the field at the offset directly, without a getter or setter. The
// type name must therefore match the field: "char" over a wider field would touch only part of it.
void add_attr(qorclass *c, const char *name, const char *type, size_t offset, qlong flags = 0) {
    class_addattr(c, attr_offset_new(sym(name), sym(type), flags, nullptr, nullptr,
                                     static_cast<qlong>(offset)));
}

void make_class() {
    qorclass *c = class_new("qorwindowcontroller", qor::as_method(controller_new),
                            qor::as_method(controller_free), sizeof(qorwindowcontroller), nullptr,
                            ATOM_GIMME, 0);
    if (!c)
        return;
    const struct {
        const char *name;
        method m;
    } methods[] = {
        {"notify", qor::as_method(controller_notify)},
        {"updatecommand", qor::as_method(controller_updatecommand)},
        {"refreshcommands", qor::as_method(controller_refreshcommands)},
        {"caninspect", qor::as_method(controller_caninspect)},
        {"gettypelist", qor::as_method(controller_gettypelist)},
        {"getdefext", qor::as_method(controller_getdefext)},
        {"getdeftype", qor::as_method(controller_getdeftype)},
        {"saveto", qor::as_method(controller_saveto_method)},
        {"searchchanged", qor::as_method(controller_searchchanged)},
        {"insertsearchrow", qor::as_method(controller_insertsearchrow)},
        {"deletesearchrow", qor::as_method(controller_deletesearchrow)},
        {"fontinfochanged", qor::as_method(controller_fontinfochanged)},
    };
    // ATOM_CANT marks methods called from C++ code with raw arguments. Nothing checks their types,
    // so a signature changed here must be changed at its callers too.
    for (const auto &m : methods)
        class_addmethod(c, m.m, m.name, ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(controller_performsearch), "performsearch", ATOM_CANT, 0);
    const struct {
        const char *name;
        method fn;
        method enabler;
    } commands[] = {
        {"cut", qor::as_method(cmd_cut), qor::as_method(has_selection)},
        {"copy", qor::as_method(cmd_copy), qor::as_method(has_selection)},
        {"clr", qor::as_method(cmd_clr), qor::as_method(has_selection)},
        {"selectall", qor::as_method(cmd_selectall), qor::as_method(always)},
        {"windsave", qor::as_method(cmd_windsave), qor::as_method(always)},
        {"windsaveas", qor::as_method(cmd_windsaveas), qor::as_method(always)},
        {"showonlyerrors", qor::as_method(cmd_showonlyerrors), qor::as_method(en_showonlyerrors)},
        {"reveal", qor::as_method(cmd_reveal), qor::as_method(en_reveal)},
        {"dialog", qor::as_method(cmd_dialog), qor::as_method(en_dialog)},
        {"qorclearall", qor::as_method(cmd_clearall), qor::as_method(always)},
        {"closesidebar", qor::as_method(cmd_closesidebar), qor::as_method(always)},
        {"sidebarpatcherqorwindow", qor::as_method(cmd_thispatcher), qor::as_method(en_thispatcher)},
        {"sidebarsearchbarenabler", qor::as_method(cmd_nothing), qor::as_method(always)},
        {"titleenabler", qor::as_method(cmd_nothing), qor::as_method(en_title)},
        {"addsearchrow", qor::as_method(cmd_addsearchrow), qor::as_method(always)},
        {"now", qor::as_method(cmd_now), qor::as_method(en_now)},
        {"showtimestamps", qor::as_method(cmd_showtimestamps), qor::as_method(en_showtimestamps)},
    };
    // Each command is registered together with its enabler, so a new one needs just a line in the
    // table above. The handlers share one signature, as do the enablers.
    for (const auto &cmd : commands)
        class_addcommand(c, cmd.fn, cmd.enabler, nullptr, sym(cmd.name));
    add_attr(c, "patcher", "object", offsetof(qorwindowcontroller, patcher));
    add_attr(c, "patcherview", "object", offsetof(qorwindowcontroller, view));
    add_attr(c, "rootpatcher", "object", offsetof(qorwindowcontroller, rootpatcher));
    add_attr(c, "rootpatcherview", "object", offsetof(qorwindowcontroller, rootpatcherview));
    add_attr(c, "now", "char", offsetof(qorwindowcontroller, now));
    add_attr(c, "showtimestamps", "char", offsetof(qorwindowcontroller, showtimestamps));
    // Worked out at each reading from the first selected row. It has no field behind it, so the
    // offset is 0, and it cannot be set.
    class_addattr(c, attr_offset_new(sym("selectedboxes"), sym("object"), ATTR_FLAG_NOSET,
                                     qor::as_method(get_selectedboxes), nullptr, 0));
    fontpanel_clientwindow_initclass(c);
    class_register(sym("nobox"), c);
    // controller_new allocates from this pointer. It is set after registration, and stays null if
    // the class could not be made.
    g_class = c;
}

} // namespace

extern "C" {

void qorwindowcontroller_initclass(void) {
    static std::once_flag once;
    // Runs once even if several callers arrive together. The viewer box and search row classes
    // come before the controller's, whose instances make both. The quit task frees the stand-alone
    // console.
    std::call_once(once, [] {
        define_preferences();
        qorviewerbox_initclass();
        searchrow_initclass();
        make_class();
        quittask_install(reinterpret_cast<quittask_fn>(+[](void *) {
                             qorwindowcontroller_shutdown();
                         }),
                         nullptr);
    });
}

symbol *qorwindow_fontname(void) {
    symbol *name = settings().fontname;
    return name && name->name[0] ? name
                                 : gensym(juce::Font::getDefaultSansSerifFontName().toRawUTF8());
}

double qorwindow_fontsize(void) { return settings().fontsize; }

qorwindowcontroller *qorwindowcontroller_new(long sidebar) {
    // Making a controller registers the class if need be, so callers need no set-up of their own.
    // The atom becomes the sidebar argument that controller_new reads.
    qorwindowcontroller_initclass();
    atom a;
    atom_setlong(&a, sidebar ? 1 : 0);
    return static_cast<qorwindowcontroller *>(
        object_new_typed(sym("nobox"), sym("qorwindowcontroller"), 1, &a));
}

object *qorwindowcontroller_vis(qorwindowcontroller *x, long sidebar) {
    if (!x || !x->patcher)
        return nullptr;
    // Already shown: the stand-alone window gets "vis" again, while a sidebar simply answers with
    // its view. One controller has one view.
    if (x->view) {
        if (!sidebar)
            object_method(x->patcher, sym("vis"));
        return x->view;
    }
    if (sidebar) {
        // A sidebar needs a view without a window, so the view is made directly on the patcher.
        // The stand-alone patcher is told "vis" instead, and the view that this makes is taken up.
        atom args[2];
        atom_setobj(args, x->patcher);
        atom_setsym(args + 1, gensym(""));
        x->view = static_cast<object *>(object_new_typed(sym("nobox"), sym("patcherview"), 2, args));
    } else {
        object_method(x->patcher, sym("vis"));
        x->view = jpatcher_get_firstview(x->patcher);
    }
    if (!x->view)
        return nullptr;
    // qorwindow_showoutput finds the controller through this attribute, starting from the view.
    object_attr_setobj(x->view, sym("owner"), x);
    object_attr_setchar(x->view, sym("listwindow"), 0);
    object_attach_byptr(x, x->view);
    if (!sidebar) {
        // The order counts: shown_rect relies on the listened window that add_listener sets, so
        // the place cannot be kept before it.
        add_listener(x);
        keep_shown_rect(x);
    }
    // Search rows and viewer may have been placed before there was a view; now they get its real
    // size.
    resized(x);
    return x->view;
}

qorwindowcontroller *qorwindowcontroller_getstandalone(void) { return g_standalone; }

void qorwindowcontroller_showstandalone(void) {
    // Windows are made on the main thread; calls from other threads do nothing.
    if (!systhread_ismainthread())
        return;
    if (!g_standalone) {
        g_standalone = qorwindowcontroller_new(0);
        if (!g_standalone)
            return;
        // Attached to hear when the active window changes. Both controller_notify and the shutdown
        // detach it again.
        if (object *app = application())
            object_attach_byptr(g_standalone, app);
    }
    qorwindowcontroller_vis(g_standalone, 0);
    if (qorviewerbox *box = g_standalone->viewerbox) {
        qorviewerbox_refresh(box);
        if (box->component)
            box->component->scrollToEnd(true);
    }
    set_atstartup(1);
}

// Each call makes a new controller, with a patcher, a viewer and filters of its own over the
// shared rows. Nothing here keeps the controller: it is freed after its patcher goes.
object *qorwindowcontroller_drawer(void) {
    qorwindowcontroller *x = qorwindowcontroller_new(1);
    return x ? qorwindowcontroller_vis(x, 1) : nullptr;
}

object *qorwindowcontroller_getstandalonepatcher(void) {
    return g_standalone ? g_standalone->patcher : nullptr;
}

object *qorwindowcontroller_getwind(qorwindowcontroller *x) {
    if (!x || !x->patcher)
        return nullptr;
    object *view = jpatcher_get_firstview(x->patcher);
    if (!view)
        return nullptr;
    // A view that knows "getwind" writes the window through the out-argument, which stays null if
    // there is none. For other views the window is searched by its associated view.
    if (zgetfn(view, sym("getwind"))) {
        object *window = nullptr;
        object_method(view, sym("getwind"), &window);
        return window;
    }
    return jwind_findassoc(view);
}

void qorwindow_showoutput(object *ob) {
    object *patcher = nullptr;
    if (!ob || object_obex_lookup(ob, sym("#P"), reinterpret_cast<void **>(&patcher)) != QERR_NONE || !patcher)
        return;
    object *view = jpatcher_get_firstview(patcher);
    if (!view)
        return;
    // The patcher's view opens its console sidebar, or keeps the open one, and answers with the
    // console's view. Its owner is the controller that qorwindowcontroller_vis set there.
    auto *console = static_cast<object *>(object_method(view, sym("keepopenqorsidebar")));
    object *owner = console ? static_cast<object *>(object_attr_getobj(console, sym("owner"))) : nullptr;
    // The class is checked because filterbyobject casts the owner without looking.
    if (owner && object_classname(owner) == sym("qorwindowcontroller"))
        qorwindowcontroller_filterbyobject(owner, ob);
}

void qorwindowcontroller_shutdown(void) {
    qorwindowcontroller *x = g_standalone;
    // Cleared first, so that code reached while the controller is freed finds no stand-alone
    // console, and a second call does nothing. Sidebars are not touched here.
    g_standalone = nullptr;
    if (!x)
        return;
    if (object *app = application())
        object_detach_byptr(x, app);
    object_free(x);
}

// Stores the font when the call comes from the preferences (a null controller) or from the
// stand-alone console. A sidebar's controller stores nothing: its viewer is set to the shared
// font.
void qorwindowcontroller_setfont(object *controller, symbol *name, double size) {
    auto *x = reinterpret_cast<qorwindowcontroller *>(controller);
    if ((!x || x == g_standalone) && name && size > 0) {
        settings().fontname = name;
        settings().fontsize = size;
    }
    if (!x)
        x = g_standalone;
    if (x && x->viewerbox)
        qorviewerbox_setfont(x->viewerbox, qorwindow_fontname(), qorwindow_fontsize());
}

void qorwindowcontroller_filterbyobject(object *controller, object *ob) {
    auto *x = reinterpret_cast<qorwindowcontroller *>(controller);
    if (!x || !x->patcher)
        return;
    // The object replaces the whole search: the old rows go with their boxes, and one new row
    // takes their place.
    free_searchrows(x, true);
    searchrow *row = qorwindowcontroller_insertsearchrow(x, nullptr);
    if (!row)
        return;
    atom value;
    if (ob)
        atom_setobj(&value, ob);
    else
        atom_setlong(&value, -1);
    searchrow_setvalue(row, SEARCHROW_OBJECT, &value, 0);
    searchrow_update(row);
    // The insertion ran the filter while the row had no object yet, so it has to run again with
    // the value set.
    qorwindowcontroller_searchchanged(x);
}

searchrow *qorwindowcontroller_insertsearchrow(qorwindowcontroller *x, searchrow *after) {
    if (!x || !x->patcher)
        return nullptr;
    if (after) {
        // The new row is linked in through after, so after must belong to this controller; a row
        // from elsewhere is refused before anything is made.
        searchrow *at = x->searchrows;
        while (at && at != after)
            at = at->next;
        if (!at)
            return nullptr;
    }
    searchrow *row = searchrow_new(&x->ob);
    if (!row)
        return nullptr;
    // Link is the pointer that will lead to the new row: the list's head, or the next field of
    // after. With A, B and after = A the list becomes A, new, B; with a null after the new row
    // comes first.
    searchrow **link = after ? &after->next : &x->searchrows;
    row->next = *link;
    *link = row;
    // One more row moves the viewer down, so the layout comes first, then the filter, then the
    // row's own display.
    resized(x);
    qorwindowcontroller_searchchanged(x);
    searchrow_update(row);
    return row;
}

long qorwindowcontroller_deletesearchrow(qorwindowcontroller *x, searchrow *row) {
    if (!x || !row)
        return -1;
    // Walking by the address of the pointer lets the first row be removed like the others. If the
    // walk ends on null, the row is not in this list and nothing is freed.
    searchrow **link = &x->searchrows;
    while (*link && *link != row)
        link = &(*link)->next;
    if (!*link)
        return -1;
    *link = row->next;
    // The row is off the list by now, so the layout and the filter below no longer meet it. Its
    // boxes go before the row that refers to them.
    searchrow_freeobjects(row);
    object_free(row);
    resized(x);
    qorwindowcontroller_searchchanged(x);
    return 0;
}

// Builds the model's filter lists anew from the search rows, so callers change the rows first and
// then call this. The model filters once at the end, not once per row.
void qorwindowcontroller_searchchanged(qorwindowcontroller *x) {
    auto *m = model_of(x);
    if (!m)
        return;
    m->clearFilterList();
    for (searchrow *row = x->searchrows; row; row = row->next) {
        const atom &v = row->value;
        if (atom_gettype(&v) == ATOM_LONG && atom_getlong(&v) == -1)
            continue;
        // The value's type is tested along with the criterion, as a row can hold a criterion whose
        // value is not chosen yet. Such a row adds nothing, and neither does an empty class name.
        if (row->criterion == SEARCHROW_OBJECT && atom_gettype(&v) == ATOM_OBJ)
            m->objectList.push_back(static_cast<object *>(atom_getobj(&v)));
        else if (row->criterion == SEARCHROW_PATCHER && atom_gettype(&v) == ATOM_OBJ)
            m->patcherList.push_back(static_cast<object *>(atom_getobj(&v)));
        else if (row->criterion == SEARCHROW_CLASS && atom_gettype(&v) == ATOM_SYM && atom_getsym(&v) != gensym(""))
            m->classList.push_back(atom_getsym(&v));
    }
    m->filterChanged();
    refresh_component(x);
}

// Moves the filters that follow the active patcher. Search rows marked thispatcher take the new
// patcher as their value; rows with a value of their own are not touched.
void qorwindowcontroller_updateactivepatcher(qorwindowcontroller *x, object *patcher) {
    if (!x)
        return;
    bool took = false;
    for (searchrow *row = x->searchrows; row; row = row->next)
        if (row->thispatcher) {
            atom value;
            atom_setobj(&value, patcher);
            searchrow_setvalue(row, SEARCHROW_PATCHER, &value, 1);
            // With no active patcher the row gets the -1 that the filter passes over, in place of
            // an object atom holding null.
            if (!patcher)
                atom_setlong(&row->value, -1);
            searchrow_update(row);
            took = true;
        }
    auto *m = model_of(x);
    // A null patcher leaves the model on the last one, so the list does not suddenly show
    // everything while no patcher is active.
    if (m && x->thispatcheronly && patcher)
        m->thisPatcher = patcher;
    // The filter runs only if something depended on the active patcher.
    if (took || x->thispatcheronly)
        qorwindowcontroller_searchchanged(x);
}

// Asks this controller's root view which tab is in front. Null for a controller whose view never
// entered a sidebar.
object *qorwindowcontroller_getactivepatcherview(object *controller) {
    auto *x = reinterpret_cast<qorwindowcontroller *>(controller);
    if (!x || !x->rootpatcherview)
        return nullptr;
    return static_cast<object *>(object_method(x->rootpatcherview, sym("currenttabpatcherview")));
}

// Unlike the function above, this starts from the application's active window and needs no
// controller. The answer can be a view of any window, the console's own among them.
object *qorwindowcontroller_activepatcherview(void) {
    object *app = application();
    auto *window = app ? static_cast<object *>(object_attr_getobj(app, sym("activewindow"))) : nullptr;
    if (!window || object_isnogood(window))
        return nullptr;
    return static_cast<object *>(object_attr_getobj(window, sym("commandtarget")));
}

void qorwindowcontroller_updaterect(object *controller, juce::Component *window, long resize) {
    auto *x = reinterpret_cast<qorwindowcontroller *>(controller);
    if (!x)
        return;
    if (resize)
        resized(x);
    // The settings take the new place at once, while the file waits for the clock. A further call
    // within the 500 ms sets the clock anew, so a long drag ends in one save.
    if (window)
        keep_shown_rect(x);
    if (x->saveclock)
        clock_fdelay(static_cast<qorclock *>(x->saveclock), kSaveDelayMs);
}

void qorwindowcontroller_getrect(double *out) {
    // shown_rect writes to out only when it succeeds, so the saved rectangle fills it in the other
    // case.
    if (!shown_rect(g_standalone, out))
        std::copy(settings().rect, settings().rect + 4, out);
}

void qorwindowcontroller_setrect(const double *r) {
    double *to = settings().rect;
    to[0] = r[0];
    to[1] = r[1];
    to[2] = std::max(r[2], 100.0);
    to[3] = std::max(r[3], 100.0);
}

qerr qorwindowcontroller_saveto(qorwindowcontroller *x, const char *name, short path) {
    if (!x || !x->viewerbox || !name)
        return QERR_GENERIC;
    // The rows as the viewer shows them, after its filters, not the whole list.
    const std::vector<Postrow *> rows = qor::qorviewerbox_shownrows(x->viewerbox);
    char *text = rows.empty() ? nullptr
                              : qorwindow_gettext(rows.data(), static_cast<long>(rows.size()));
    // With nothing to write, no file is made or emptied, and the answer is still QERR_NONE.
    if (!text || !*text) {
        if (text)
            sysmem_freeptr(text);
        return QERR_NONE;
    }
    // A temporary file renamed over the target: a failed write leaves the
    // old file whole.
    const qerr err = qor::sysfile_writebytes_atomic(name, path, BINBUF_FILETYPE_TEXT, text,
                                                    std::strlen(text), 0);
    // Freed before the result is looked at, so success and failure need no clean-up of their own.
    sysmem_freeptr(text);
    if (err != QERR_NONE)
        object_error(&x->ob, "could not save the console to %s", name);
    return err;
}

} // extern "C"
