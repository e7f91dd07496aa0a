/*
** browser/calendar/calendar_window.cpp
** The calendar window: a generated patcher in a pop-over holder, with two
** click areas acting as the tabs' buttons, their captions and icons, the
** month grid (whose model the window is) and the stream. The chosen tab
** is one for the whole run. A click outside, the owner going or changing
** its lock, or a second press of the button closes it.
*/
#include "browser/calendar/calendar_window.h"
#include "browser/calendar/calendar.h"

#include "core/classes/class_record.h"
#include "graphics/lookandfeel/theme_colour.h"
#include "patcher/patchers/generated_patcher.h"
#include "styles/colorpopup/clickscreen.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/boxtext.h"
#include "qor/class.h"
#include "qor/colors.h"
#include "qor/dictionary.h"
#include "qor/help.h"
#include "qor/jbox.h"
#include "qor/jpopupmenu.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/patcher.h"
#include "qor/qelem.h"
#include "qor/registry.h"
#include "qor/symbol.h"
#include "qor/systime.h"
#include "qor/translation.h"

#include <cstdint>
#include <initializer_list>
#include <map>
#include <mutex>
#include <new>
#include <vector>

using qor::calendar::Event;

namespace {

symbol *sym(const char *text) { return gensym(text); }

// What the grid's "calendarmenu" hands over: three 32-bit integers.
struct CalendarDate {
    int32_t year, month, day;
};

// Everything one open window needs. Only build makes it and only close_window takes it apart. The
// boxes belong to the patcher and go when it is freed, so they are never freed one by one. A box
// pointer is null when its box could not be made, which is why the code tests each before use.
struct CalendarWindow {
    object ob;
    object *owner; // the patcher view whose button opened it
    object *patcher;
    object *view;
    object *grid, *stream;
    object *gridclick, *streamclick;
    object *gridcaption, *streamcaption;
    object *gridicon, *streamicon;
    std::vector<Event> *menuitems; // item number − 1 → event, copied: the day may change while the menu is up
    // Puts off freeing the window: close_window sets it, and its callback frees the window later,
    // outside the call that asked for the closing.
    qelem *closer;
    // Set at the start of close_window and never cleared. It makes a second close do nothing and
    // keeps presses and notices from acting on a window half taken down.
    char closing;
};

// Null until make_class has registered the class; calendarwindow_show answers 0 as long as it is.
qorclass *g_class = nullptr;
std::once_flag g_once;
// 0 shows the grid, 1 the stream. It outlives each window, so the next one opens on the tab last
// chosen.
qlong g_tab = 0;
// Open windows by owner view, at most one each. An entry leaves as soon as closing starts, before
// the window object itself is freed.
std::map<object *, CalendarWindow *> g_windows;
// The press on the calendar button that closes its window as a click
// outside it also reaches the button: it must not open the window again.
object *g_closedbyclick = nullptr;
uint32_t g_closedbyclick_ms = 0;
// A press counts as the closing click only below this limit: 499 ms after the close still does,
// 500 ms no longer.
constexpr uint32_t kReopenGuardMs = 500;

// The click screen is added to and removed from the same view, so both places ask here. A view
// that gives no root stands in for itself.
object *root_view(object *view) {
    object *root = nullptr;
    object_method(view, sym("rootpatcherview"), &root);
    return root ? root : view;
}

// ---- building ----

dictionary *patcher_settings(const double rect[4]) {
    dictionary *d = dictionary_new();
    if (!d)
        return nullptr;
    qor::generated_put_floats(d, "defrect", {rect[0], rect[1], rect[2], rect[3]});
    dictionary_appendsym(d, sym("title"), gensym_tr("Palette"));
    const jrgba bg = qor::theme_jrgba("browser_background", jrgba{0.95, 0.95, 0.95, 1.});
    // The same colour goes to both backgrounds, so the look does not depend on whether the patcher
    // is locked.
    qor::generated_put_floats(d, "bgcolor", {bg.red, bg.green, bg.blue, bg.alpha});
    qor::generated_put_floats(d, "locked_bgcolor", {bg.red, bg.green, bg.blue, bg.alpha});
    dictionary_appendlong(d, sym("presentation"), 0);
    dictionary_appendlong(d, sym("toolbarvisible"), 0);
    dictionary_appendlong(d, sym("noedit"), 1);
    return d;
}

dictionary *holder_options(object *owner) {
    dictionary *d = dictionary_new();
    if (!d)
        return nullptr;
    dictionary_appendlong(d, sym("followownerview"), 1);
    qor::generated_put_floats(d, "bordercolor", {0.85, 0.85, 0.85, 1.0});
    dictionary_appendfloat(d, sym("borderthickness"), 0.);
    dictionary_appendfloat(d, sym("bordercornersize"), 0.);
    dictionary_appendlong(d, sym("candragbackground"), 0);
    dictionary_appendlong(d, sym("toolbaroffset"), 0);
    dictionary_appendlong(d, sym("animationtime"), 500);
    dictionary_appendlong(d, sym("animationgrowpos"), 1);
    dictionary_appendlong(d, sym("positioninsidetoolbar"), 1);
    dictionary_appendlong(d, sym("followedges"), 6);
    atom a;
    atom_setobj(&a, owner);
    dictionary_appendatoms_flags(d, sym("ownerview"), 1, &a, 1); // borrowed
    return d;
}

object *make_view(CalendarWindow *x) {
    dictionary *options = holder_options(x->owner);
    // The last argument names this window to the view maker. The options are freed below whether
    // or not a view came back; calendarwindow_show checks for a null view.
    object *view = qor::generated_view_new(x->patcher, "jpopupholder", options, &x->ob);
    if (options)
        object_free(options);
    return view;
}

// Every box starts at a dummy place; the layout puts them.
dictionary *box_dictionary(const char *qorclass) {
    dictionary *d = dictionary_new();
    if (!d)
        return nullptr;
    dictionary_appendsym(d, sym("qorclass"), sym(qorclass));
    qor::generated_put_floats(d, "patching_rect", {0, 0, 10, 10});
    return d;
}

// Takes over the dictionary and frees it even when no box results. A null dictionary passes
// straight through as a null box, so callers can nest the calls without a check between them.
object *make_box(CalendarWindow *x, dictionary *d) {
    if (!d)
        return nullptr;
    object *box = newobject_fromdictionary(x->patcher, d);
    object_free(d);
    return box;
}

object *click_area(CalendarWindow *x) {
    object *box = make_box(x, box_dictionary("clickscreen"));
    // Makes this window the one told of presses on the area; they arrive in window_mousedown,
    // which tells the two areas apart by pointer.
    if (box)
        object_attr_setobj(box, sym("listener"), x);
    return box;
}

object *caption(CalendarWindow *x, const char *text) {
    dictionary *d = box_dictionary("comment");
    if (!d)
        return nullptr;
    dictionary_appendsym(d, sym("text"), gensym_tr(text));
    dictionary_appendsym(d, sym("fontname"), sym(systemfontname()));
    dictionary_appendfloat(d, sym("fontsize"), 11.);
    dictionary_appendlong(d, sym("ignoreclick"), 1); // the click area under it takes the click
    object *box = make_box(x, d);
    if (box)
        jcolor_linkcolor(box, sym("qorwindow_posttext"), sym("textcolor"));
    return box;
}

// Sends eight floats: opaque black as the colour to replace, then the theme colour to put in its
// place. The table name is the message itself, so one icon can hold a different replacement for
// its on state and its off state.
void remap_black(object *icon, const char *table, const char *colour) {
    const jrgba to = qor::theme_jrgba(colour, jrgba{0, 0, 0, 1});
    atom a[8];
    for (int i = 0; i < 3; i++)
        atom_setfloat(a + i, 0.);
    atom_setfloat(a + 3, 1.);
    atom_setfloat(a + 4, to.red);
    atom_setfloat(a + 5, to.green);
    atom_setfloat(a + 6, to.blue);
    atom_setfloat(a + 7, to.alpha);
    object_method_typed(icon, sym(table), 8, a, nullptr);
}

object *icon(CalendarWindow *x, const char *file) {
    dictionary *d = box_dictionary("svgcolor");
    if (!d)
        return nullptr;
    dictionary_appendsym(d, sym("filename"), sym(file));
    dictionary_appendlong(d, sym("draggable"), 0);
    // Lets show_tab choose between the two colour tables below by sending the icon 1 or 0.
    dictionary_appendlong(d, sym("togglemode"), 1);
    object *box = make_box(x, d);
    if (box) {
        remap_black(box, "remap_on", "toolbar_active_unique");
        remap_black(box, "remap_off", "qorwindow_posttext");
    }
    return box;
}

void make_boxes(CalendarWindow *x) {
    x->gridclick = click_area(x);
    x->streamclick = click_area(x);
    x->gridcaption = caption(x, "Grid View");
    x->streamcaption = caption(x, "Stream View");
    x->gridicon = icon(x, "viewbygrid.svg");
    x->streamicon = icon(x, "viewbylist.svg");
    dictionary *grid = box_dictionary("calendargrid");
    if (grid)
        dictionary_appendsym(grid, sym("fontname"), sym(systemfontname()));
    x->grid = make_box(x, grid);
    // The grid asks this window for day states and menus and hands back the chosen item, through
    // getdaystate, calendarmenu and menuresult.
    if (x->grid)
        object_attr_setobj(x->grid, sym("model"), x);
    // Must come before the stream box is made: the calendar attribute can only be set once the box
    // exists, while this symbol already leads to the calendar during its construction.
    sym("##calhack##")->thing = calendar_object();
    x->stream = make_box(x, box_dictionary("calendarstream"));
    if (x->stream)
        object_attr_setobj(x->stream, sym("calendar"), calendar_object());
}

// Needs exactly four numbers, left, top, width and height, as four are read whatever the list
// holds. A box that could not be made is skipped, so the others still get their places.
void place(object *box, std::initializer_list<double> r) {
    if (!box)
        return;
    const double *v = r.begin();
    atom a[4];
    for (int i = 0; i < 4; i++)
        atom_setfloat(a + i, v[i]);
    object_attr_setvalueof(box, sym("patching_rect"), 4, a);
}

// The 240 wide window has a tab strip 30 high, split at 120 into two halves, with 240 by 240 below
// it. Grid and stream share that lower square because show_tab hides one of them. Icon and caption
// sit inside their half: the second caption runs from 142 to 240.
void lay_out(CalendarWindow *x) {
    place(x->grid, {0, 30, 240, 240});
    place(x->stream, {0, 30, 240, 240});
    place(x->gridcaption, {22, 6, 98, 24});
    place(x->streamcaption, {142, 6, 98, 24});
    place(x->gridicon, {7, 10, 12, 12});
    place(x->streamicon, {127, 10, 12, 12});
    place(x->gridclick, {0, 0, 120, 30});
    place(x->streamclick, {120, 0, 120, 30});
}

// Brings one window in line with g_tab: exactly one of grid and stream is hidden, and the chosen
// tab's icon and caption take the active colour. It changes no state of its own, so it can be
// called again at any time.
void show_tab(CalendarWindow *x) {
    const bool stream = g_tab == 1;
    if (x->grid)
        object_attr_setlong(x->grid, sym("hidden"), stream ? 1 : 0);
    if (x->stream)
        object_attr_setlong(x->stream, sym("hidden"), stream ? 0 : 1);
    if (x->gridicon)
        object_method(x->gridicon, sym("int"), reinterpret_cast<void *>(qlong(stream ? 0 : 1)));
    if (x->streamicon)
        object_method(x->streamicon, sym("int"), reinterpret_cast<void *>(qlong(stream ? 1 : 0)));
    if (x->gridcaption)
        jcolor_linkcolor(x->gridcaption, sym(stream ? "qorwindow_posttext" : "toolbar_active_unique"),
                         sym("textcolor"));
    if (x->streamcaption)
        jcolor_linkcolor(x->streamcaption, sym(stream ? "toolbar_active_unique" : "qorwindow_posttext"),
                         sym("textcolor"));
}

void *window_new() {
    auto *x = static_cast<CalendarWindow *>(object_alloc(g_class));
    if (!x)
        return nullptr;
    // Either allocation may fail and leave null here; build checks both and gives the window up.
    x->menuitems = new (std::nothrow) std::vector<Event>;
    x->closer = qelem_new(x, [](void *self) { object_free(self); });
    return x;
}

CalendarWindow *build(object *owner) {
    double r[4] = {0, 0, 0, 0};
    object_attr_getdouble_array(owner, sym("rect"), 4, r);
    // Lines the window's right edge up with the owner's and starts it 35 below the owner's top. An
    // owner at 100, 50 that is 800 wide gives left 100 + 800 − 240 = 660 and top 85. The height of
    // 270 is the tab strip plus the square.
    const double rect[4] = {r[0] + r[2] - 240, r[1] + 35, 240, 270};
    auto *x = static_cast<CalendarWindow *>(window_new());
    if (!x)
        return nullptr;
    x->owner = owner;
    dictionary *settings = patcher_settings(rect);
    x->patcher = qor::generated_locked_patcher_new(settings);
    if (!x->patcher || !x->menuitems || !x->closer) {
        object_free(x);
        return nullptr;
    }
    x->view = make_view(x);
    make_boxes(x);
    lay_out(x);
    show_tab(x);
    return x;
}

// ---- closing ----

void close_window(CalendarWindow *x) {
    if (x->closing)
        return;
    // Set before anything is taken down, since freeing the view or the patcher can send notices
    // that come back through window_notify.
    x->closing = 1;
    // Null when the owner was freed first; then there is no view left to detach from, and
    // window_notify has already removed the map entry.
    if (x->owner) {
        object_method(root_view(x->owner), sym("removeclickscreen"));
        object_detach_byptr(x, x->owner);
        // Erased now and not when the object is freed, so the owner counts as having no window at
        // once and can open a new one before the qelem has run.
        g_windows.erase(x->owner);
    }
    x->owner = nullptr;
    // The view goes before the patcher it shows.
    qor::generated_view_free(&x->ob, &x->view);
    if (x->patcher)
        object_free(x->patcher);
    x->patcher = nullptr;
    x->grid = x->stream = nullptr;
    // The window goes once the message that closed it is over.
    qelem_set(x->closer);
}

void window_free(CalendarWindow *x) {
    close_window(x); // nothing when closed already
    // Freed only after close_window, which may just have set it, so that no call stays waiting for
    // a window that is gone.
    if (x->closer)
        qelem_free(x->closer);
    x->closer = nullptr;
    delete x->menuitems;
    x->menuitems = nullptr;
}

// ---- the grid's model ----

void window_getdaystate(CalendarWindow *, qlong year, qlong month, qlong day, qlong *state) {
    if (state)
        *state = qor::calendar::daystate(year, month, day);
}

struct Section {
    const char *kind;
    const char *header;
    const char *colour; // null: the menu's own
};

// The order here is the order in the menu. An event whose kind is not listed gets no item.
const Section kSections[] = {{"completed_lesson", "Completed Lessons", "calendar_success"},
                             {"lesson", "Lessons", nullptr},
                             {"document", "Documents", nullptr},
                             {"project", "Projects", nullptr},
                             {"helpfile", "Help Files", nullptr}};

// Answers with a menu the caller then holds, or with null when there is no date, no menu could be
// made or the day has nothing to list. The numbers it gives the items are what window_menuresult
// expects back.
void window_calendarmenu(CalendarWindow *x, const CalendarDate *date, t_jpopupmenu **out) {
    if (!out)
        return;
    *out = nullptr;
    // Cleared on every request, even one without a date, so numbering starts again at 1 and an old
    // item number cannot reach an event of an earlier menu.
    x->menuitems->clear();
    if (!date)
        return;
    t_jpopupmenu *menu = jpopupmenu_create();
    if (!menu)
        return;
    jpopupmenu_setstandardstyle(menu, 1, 0, 0);
    jrgba header = qor::theme_jrgba("calendar_menu_header", jrgba{0.5, 0.5, 0.5, 1});
    jpopupmenu_setheadercolor(menu, &header);
    const std::vector<Event> *events = qor::calendar::day_events(date->year, date->month, date->day);
    for (const Section &s : kSections) {
        bool headed = false;
        // One pass over the day for each section groups the events by kind and keeps their order
        // within it. Lesson A, document B and lesson C become A as item 1, C as item 2 and B as
        // item 3. The list may be null, which the loop condition covers.
        for (size_t i = 0; events && i < events->size(); i++) {
            const Event &e = (*events)[i];
            // Kinds are symbols, one object per text, so comparing pointers compares the names.
            if (e.kind != sym(s.kind))
                continue;
            // Added at the first match only, so a section without events leaves no bare header.
            if (!headed)
                jpopupmenu_addheader(menu, gensym_tr(s.header)->name);
            headed = true;
            // Comes before the item is added, because the new size is the item's number: the first
            // event gets 1.
            x->menuitems->push_back(e);
            jrgba colour = s.colour ? qor::theme_jrgba(s.colour, jrgba{0, 0.6, 0, 1}) : jrgba{};
            jpopupmenu_additem(menu, int(x->menuitems->size()), e.name.c_str(), s.colour ? &colour : nullptr, 0,
                               0, nullptr);
        }
    }
    if (x->menuitems->empty()) {
        jpopupmenu_destroy(menu);
        return;
    }
    *out = menu;
}

void window_menuresult(CalendarWindow *x, qlong item) {
    // Item n stands for index n − 1. Zero and numbers past the end are ignored.
    if (item >= 1 && item <= qlong(x->menuitems->size()))
        qor::calendar::open_event((*x->menuitems)[size_t(item - 1)]);
}

// ---- what it hears ----

void window_clickinscreen(CalendarWindow *x) {
    // Must be noted before close_window, which sets the owner to null.
    g_closedbyclick = x->owner;
    g_closedbyclick_ms = systime_ms();
    close_window(x);
}

void window_mousedown(CalendarWindow *x, object *area, object *, qlong, double, double) {
    if (x->closing)
        return;
    // A press on the tab already showing falls to the return, so nothing is redrawn.
    if (area == x->gridclick && g_tab == 1)
        g_tab = 0;
    else if (area == x->streamclick && g_tab == 0)
        g_tab = 1;
    else
        return;
    show_tab(x);
}

symbol *changed_attr(void *data) {
    return data ? static_cast<symbol *>(object_method(data, sym("getname"))) : nullptr;
}

// Hears the two objects calendarwindow_show attached to, the owner and the view. Notices from
// others, and those that arrive during closing, are dropped.
void *window_notify(CalendarWindow *x, symbol *, symbol *msg, void *sender, void *data) {
    if (!sender || x->closing)
        return nullptr;
    if (sender == x->owner) {
        if (msg == sym("free")) {
            // Done here because close_window erases the entry only while it still has an owner,
            // and the next line takes that away.
            g_windows.erase(x->owner);
            x->owner = nullptr; // gone: nothing to tell it
            close_window(x);
        } else if (msg == sym("attr_modified") && changed_attr(data) == sym("locked")) {
            close_window(x);
        }
    } else if (sender == x->view) {
        // The view is already on its way out; forgetting it keeps a later close from freeing it
        // again.
        if (msg == sym("free"))
            x->view = nullptr;
        else if (msg == sym("attr_modified") && changed_attr(data) == sym("visible") &&
                 !object_attr_getlong(x->view, sym("visible")))
            close_window(x);
    }
    return nullptr;
}

void make_class() {
    qorclass *c = class_new("calendarwindow", qor::as_method(window_new), qor::as_method(window_free), sizeof(CalendarWindow),
                            nullptr, 0);
    if (!c)
        return;
    const struct {
        const char *name;
        method m;
    } methods[] = {
        {"getdaystate", qor::as_method(window_getdaystate)},
        {"calendarmenu", qor::as_method(window_calendarmenu)},
        {"menuresult", qor::as_method(window_menuresult)},
        {"notify", qor::as_method(window_notify)},
        {"clickinscreen", qor::as_method(window_clickinscreen)},
        {"clickscreen_mousedown", qor::as_method(window_mousedown)},
    };
    // ATOM_CANT methods are called with raw C arguments and no type check, so each signature above
    // must match what its sender passes.
    for (const auto &m : methods)
        class_addmethod(c, m.m, m.name, ATOM_CANT, 0);
    class_register(sym("box"), c);
    g_class = c;
}

} // namespace

namespace qor::calendar {

qlong window_tab(void) { return g_tab; }

} // namespace qor::calendar

extern "C" {

void calendarwindow_initclass(void) {
    std::call_once(g_once, [] {
        // The tab areas are clickscreen boxes, so that class is readied along with this one.
        clickscreen_initclass();
        make_class();
    });
}

object *calendarwindow_of(object *owner) {
    auto found = g_windows.find(owner);
    return found == g_windows.end() ? nullptr : &found->second->ob;
}

bool calendarwindow_justclosedbyclick(object *owner) {
    // Compares the owner by pointer only and never looks inside it. The record is cleared after
    // any question, also one about another owner, so it can answer true only once.
    const bool just = owner && owner == g_closedbyclick && systime_ms() - g_closedbyclick_ms < kReopenGuardMs;
    g_closedbyclick = nullptr;
    return just;
}

bool calendarwindow_isshowing(object *owner) { return owner && g_windows.count(owner) > 0; }

qlong calendarwindow_show(object *owner) {
    if (!owner || !g_class)
        return 0;
    // This is the second press of the button: closing also removes the map entry, so a third press
    // builds a new window.
    if (auto found = g_windows.find(owner); found != g_windows.end()) {
        close_window(found->second);
        return 0;
    }

    CalendarWindow *x = build(owner);
    if (!x)
        return 0;
    if (x->view) {
        // Attached before it is shown. The notice about becoming visible is then heard as well,
        // but window_notify closes only when the attribute reads 0.
        object_attach_byptr_register(x, x->view, sym("nobox"));
        object_attr_setlong(x->view, sym("visible"), 1);
    }
    object_attach_byptr_register(x, owner, sym("nobox"));
    g_windows[owner] = x;
    // From here on a click outside reaches window_clickinscreen; close_window takes the screen
    // away again.
    object_method(root_view(owner), sym("addclickscreen"), x, nullptr, nullptr, nullptr, nullptr);
    return 1;
}

} // extern "C"
