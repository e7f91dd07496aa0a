/*
** objects/widgets/calendargrid.cpp
** The "calendargrid" box: one month as a title row between two month
** arrows and six rows of seven days. A model object answers each day's
** state ("getdaystate": 0 nothing, 1 activity, 2 success) and the menu of
** a day with a state ("calendarmenu"); the item chosen goes back to it as
** "menuresult". Painted from the theme's colours alone: the box's colour
** attributes are kept and saved, and not drawn.
*/
#include "objects/widgets/calendargrid.h"
#include "graphics/lookandfeel/theme_colour.h"
#include "objects/objects_entries.h"

#include "boxes/base/box_from_dictionary.h"
#include "core/classes/class_record.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/attrprops.h"
#include "qor/calendargrid.h"
#include "qor/colors.h"
#include "qor/jbox.h"
#include "qor/jgraphics.h"
#include "qor/jpopupmenu.h"
#include "qor/message.h"
#include "qor/patcherview.h"
#include "qor/symbol.h"
#include "qor/systime.h"
#include "qor/translation.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace qor {

// Draws a month calendar and lets the user page through months and open a day's menu. The cell
// function turns one of 42 grid positions into a date; painting and clicking both go through it by
// way of cell_state, so they agree on which day a cell holds. Painting also stores the arrows'
// rectangles and enabled flags, which the mouse-up handler then tests. A press on a day with a
// state asks the model for a menu and hands it the choice. The shown month, the highlighted cell
// and the model live in the box record.
bool calendargrid_cell(qlong year, qlong month, qlong firstweekday, qlong cell, CalendarCell *out) {
    qlong f = 0, p = 0, n = 0;
    if (cell < 0 || cell > 41 || !out || calendargrid_firstdayofmonth(year, month, &f, &p, &n) != QERR_NONE)
        return false;
    // f is the column of the month's first day counted from Sunday as 0. With Monday first each
    // day moves one column left, and Sunday wraps from 0 to 6.
    if (firstweekday == 2)
        f = f - 1 < 0 ? 6 : f - 1;
    // With f 6, p 31 and n 30, cell 0 is day 0 + 31 - 6 + 1 = 26 of the previous month, cell 6 is
    // day 1, cell 35 is day 30, and cell 36 is day 1 of the next month. January and December also
    // change the year.
    if (cell < f) {
        *out = {month == 1 ? year - 1 : year, month == 1 ? 12 : month - 1, cell + p - f + 1, false};
    } else if (cell < f + n) {
        *out = {year, month, cell - f + 1, true};
    } else {
        *out = {month == 12 ? year + 1 : year, month == 12 ? 1 : month + 1, cell - f - n + 1, false};
    }
    return true;
}

} // namespace qor

namespace {

constexpr qlong kBoxFlags = JBOX_DRAWFIRSTIN | JBOX_NODRAWBOX | JBOX_GROWBOTH;
// The width reserved for the title between the arrows, in box units. It is fixed, so the arrows do
// not shift with the length of the month's name.
constexpr double kTitleArea = 105;
constexpr qlong kFirstYear = 2009; // the earliest month shown is January 2009

// The jbox must stay the first member, because init and the box calls treat a pointer to one as a
// pointer to the other.
struct CalendarGrid {
    jbox b;
    qlong year, month;           // shown
    qlong todayyear, todaymonth; // at creation
    qlong highlight;             // the cell whose menu is open, -1 none
    // Each is x, y, width and height within the box, written by painting and read on mouse up.
    double prevrect[4], nextrect[4];
    object *model;
    char firstweekday; // 1 Sunday, 2 Monday
    char redrawonmouseup;
    char prevenabled, nextenabled;
    jrgba color, elementcolor, bgcolor;
};

// What the model's "calendarmenu" reads: three 32-bit integers.
struct CalendarDate {
    int32_t year, month, day;
};

// Null until the class is registered; it also guards against registering twice.
qorclass *g_class = nullptr;

using qor::as_method;

jrgba theme(const char *name) { return qor::theme_jrgba(name, {0, 0, 0, 1}); }

// Sets the box to the current month. That month is kept as todayyear and todaymonth, the last one
// the next arrow can reach. Until a model is set no day has a state.
void init(jbox *b) {
    auto *x = reinterpret_cast<CalendarGrid *>(b);
    datetime now{};
    systime_datetime(&now);
    x->year = x->todayyear = now.year;
    x->month = x->todaymonth = now.month;
    x->highlight = -1;
    x->firstweekday = char(sysdateformat_getfirstweekday());
    x->model = nullptr;
}

void *calendargrid_new(symbol *, qlong argc, atom *argv) {
    return qor::box_from_dictionary(g_class, kBoxFlags, argc, argv, init);
}

void calendargrid_free(CalendarGrid *x) { jbox_free(&x->b); }

// The day, its state and whether it is today, for a cell of the shown month.
struct CellState {
    // Left zeroed when the cell is out of range, so inmonth is false and a click on it does
    // nothing.
    qor::CalendarCell date;
    qlong state;
    bool today;
};

// Reads the clock on each call, so the today frame follows the date while the box stays open. Only
// days of the shown month are put to the model; the neighbouring months' days keep state 0.
CellState cell_state(CalendarGrid *x, qlong cell) {
    CellState s{};
    if (!qor::calendargrid_cell(x->year, x->month, x->firstweekday, cell, &s.date))
        return s;
    datetime now{};
    systime_datetime(&now);
    s.today = qlong(now.year) == s.date.year && qlong(now.month) == s.date.month && qlong(now.day) == s.date.day;
    if (s.date.inmonth && x->model)
        object_method(x->model, gensym("getdaystate"), x->year, x->month, s.date.day, &s.state);
    return s;
}

void fill_rect(t_jgraphics *g, const char *colour, double px, double py, double w, double h) {
    const jrgba c = theme(colour);
    jgraphics_set_source_jrgba(g, &c);
    jgraphics_rectangle(g, px, py, w, h);
    jgraphics_fill(g);
}

// Uses the colour and line width already set on the context, so the caller sets both first.
void line(t_jgraphics *g, double x0, double y0, double x1, double y1) {
    jgraphics_move_to(g, x0, y0);
    jgraphics_line_to(g, x1, y1);
    jgraphics_stroke(g);
}

// Text centred in a rect, in the box's font at a size; the height it takes.
double text(t_jgraphics *g, CalendarGrid *x, const char *s, double size, bool bold, const char *colour, double px,
            double py, double w, double h) {
    // Font and layout are made for each call and released at the end on every path. If either is
    // missing nothing is drawn and the returned height is 0.
    t_jfont *font = jfont_create(jbox_get_fontname(&x->b.b_ob)->name, JGRAPHICS_FONT_SLANT_NORMAL,
                                 bold ? JGRAPHICS_FONT_WEIGHT_BOLD : JGRAPHICS_FONT_WEIGHT_NORMAL, size);
    t_jtextlayout *layout = jtextlayout_create();
    double th = 0;
    if (font && layout) {
        jtextlayout_set(layout, s, font, px, py, w, h, JGRAPHICS_TEXT_JUSTIFICATION_CENTERED, JGRAPHICS_TEXTLAYOUT_NOWRAP);
        const jrgba c = theme(colour);
        jtextlayout_settextcolor(layout, &c);
        // The measured height goes back to the caller, which places the month arrows by it.
        jtextlayout_measuretext(layout, 0, -1, 1, nullptr, &th, nullptr);
        jtextlayout_draw(layout, g);
    }
    if (layout)
        jtextlayout_destroy(layout);
    jfont_destroy(font);
    return th;
}

void triangle(t_jgraphics *g, const double r[4], bool left, bool enabled) {
    const jrgba c = theme(enabled ? "toolbar_enabled_off" : "toolbar_disabled_active");
    jgraphics_set_source_jrgba(g, &c);
    // The upright side is on the right for the left arrow and on the left for the right one, with
    // the tip halfway down the opposite side.
    const double px = r[0], py = r[1], w = r[2], h = r[3];
    if (left) {
        jgraphics_move_to(g, px + w, py);
        jgraphics_line_to(g, px + w, py + h);
        jgraphics_line_to(g, px, py + h / 2);
    } else {
        jgraphics_move_to(g, px, py);
        jgraphics_line_to(g, px, py + h);
        jgraphics_line_to(g, px + w, py + h / 2);
    }
    jgraphics_close_path(g);
    jgraphics_fill(g);
}

const char *month_name(qlong month) {
    static const char *const names[] = {"January", "February", "March",     "April",   "May",      "June",
                                        "July",    "August",   "September", "October", "November", "December"};
    // Adding 12 before the remainder keeps the index in range for month 0 too, which gives
    // December: (0 - 1 + 12) % 12 = 11.
    return gensym_tr(names[(month - 1 + 12) % 12])->name;
}

// Works in box coordinates from 0, 0. The height is split into seven equal rows, the title row and
// six weeks, and the width into seven days.
void calendargrid_paint(CalendarGrid *x, object *view) {
    t_jgraphics *g = patcherview_get_jgraphics(view);
    qrect r{};
    if (!g || jbox_get_rect_for_view(&x->b.b_ob, view, &r) != QERR_NONE)
        return;
    const double w = r.width, h = r.height, cw = w / 7, rh = h / 7;
    fill_rect(g, "browser_background", 0, 0, w, h);
    const jrgba grid = theme("toolbar_enabled_off");
    jgraphics_set_source_jrgba(g, &grid);
    jgraphics_set_line_width(g, 1);
    for (int i = 0; i < 7; i++) {
        line(g, i * cw, rh, i * cw, h);
        line(g, 0, i * rh, w, i * rh);
    }

    // Painted after the grid so that the header covers the line drawn along the top edge.
    fill_rect(g, "inspector_header_background", 0, 0, w, rh);
    fill_rect(g, "inspector_headerline", 0, 0, w, 1);
    char title[64];
    std::snprintf(title, sizeof title, "%s %ld", month_name(x->month), long(x->year));
    const double th = text(g, x, title, 14, false, "qorwindow_posttext", 0, 0, w, rh);
    // Centres the title area and sets an arrow on each side, 3 units in from the text's top and
    // bottom. In a box 350 wide, left is 122.5, so the arrows start at 100.5 and 241.5.
    const double left = (w - kTitleArea) / 2, top = (rh - th) / 2;
    const double prev[4] = {left - 22, top + 3, 6, th - 6};
    const double next[4] = {left + kTitleArea + 14, top + 3, 6, th - 6};
    for (int i = 0; i < 4; i++) {
        x->prevrect[i] = prev[i];
        x->nextrect[i] = next[i];
    }
    // Paging runs from January of kFirstYear to the month the box was created in. The flags are
    // stored so that a click obeys what was last painted.
    x->prevenabled = x->year > kFirstYear || (x->year == kFirstYear && x->month > 1);
    x->nextenabled = x->year < x->todayyear || (x->year == x->todayyear && x->month < x->todaymonth);
    triangle(g, x->prevrect, true, x->prevenabled);
    triangle(g, x->nextrect, false, x->nextenabled);

    for (qlong cell = 0; cell < 42; cell++) {
        // Row 0 belongs to the title, hence the added rh. With cw and rh both 50, cell 16 is
        // column 2 of the third week, at 100, 150.
        const double cx = (cell % 7) * cw, cy = rh + (cell / 7) * rh;
        const CellState s = cell_state(x, cell);
        if (s.state) {
            // The highlight replaces the state's colour while the day's menu is open; a state
            // other than 1 takes the success colour. The half unit on each side leaves the grid
            // lines uncovered.
            fill_rect(g, cell == x->highlight ? "inspector_selectedrow"
                         : s.state == 1       ? "calendar_activity"
                                              : "calendar_success",
                      cx + 0.5, cy + 0.5, cw - 1, cw - 1);
            const jrgba marker = theme("toolbar_enabled_off");
            jgraphics_set_source_jrgba(g, &marker);
            // A small triangle pointing down marks a day with a state. With cw 50 it spans 20 to
            // 30 across and 37.5 to 42.5 down.
            jgraphics_move_to(g, cx + 0.4 * cw, cy + 0.75 * cw);
            jgraphics_line_to(g, cx + 0.6 * cw, cy + 0.75 * cw);
            jgraphics_line_to(g, cx + 0.5 * cw, cy + 0.85 * cw);
            jgraphics_close_path(g);
            jgraphics_fill(g);
        }
        char day[24];
        std::snprintf(day, sizeof day, "%ld", long(s.date.day));
        text(g, x, day, 12, s.state != 0, s.date.inmonth ? "qorwindow_posttext" : "toolbar_disabled_active", cx, cy,
             cw, cw);
        if (s.today) {
            const jrgba frame = theme("toolbar_enabled_off");
            jgraphics_set_source_jrgba(g, &frame);
            jgraphics_set_line_width(g, 2);
            jgraphics_rectangle(g, cx + 1, cy + 1, cw - 2, cw - 2);
            jgraphics_stroke(g);
            // Back to the width set before the loop, so that a later stroke is not drawn at the
            // frame's width.
            jgraphics_set_line_width(g, 1);
        }
    }
}

// An empty rectangle is refused first, as the cell sizes below are divisors.
void calendargrid_mousedown(CalendarGrid *x, object *view, qpt pt, qlong) {
    qrect r{};
    if (!view || jbox_get_rect_for_view(&x->b.b_ob, view, &r) != QERR_NONE || r.width <= 0 || r.height <= 0)
        return;
    const double cw = r.width / 7, rh = r.height / 7;
    const qlong row = qlong(pt.y / rh), column = qlong(pt.x / cw);
    if (row < 1 || row > 6 || column < 0 || column > 6)
        return;
    // The title is row 0, so week rows start at 1. In a 350 by 350 box a press at 120, 160 gives
    // column 2 and row 3, hence cell 2 + 7 * 2 = 16.
    const qlong cell = column + 7 * (row - 1);
    const CellState s = cell_state(x, cell);
    if (!s.date.inmonth || !s.state || !x->model)
        return;
    CalendarDate date{int32_t(x->year), int32_t(x->month), int32_t(s.date.day)};
    // The model creates the menu and this function destroys it. A model that leaves the pointer
    // null has no menu for the day, and nothing is highlighted.
    t_jpopupmenu *menu = nullptr;
    object_method(x->model, gensym("calendarmenu"), &date, &menu);
    if (!menu)
        return;
    // Set before the popup opens, because that call comes back with the user's choice and the
    // highlight belongs to the time in between.
    x->highlight = cell;
    jbox_redraw(&x->b);
    double sx = 0, sy = 0;
    patcherview_canvas_to_screen(view, r.x, r.y, &sx, &sy);
    // The clicked cell on screen; row already counts the title, so no extra rh is added.
    const qrect below{sx + column * cw, sy + row * rh, cw, rh};
    const int chosen = jpopupmenu_popup_belowrect(menu, below, 0);
    // 0 means that no item was chosen, so the model hears nothing.
    if (chosen != 0)
        object_method(x->model, gensym("menuresult"), qlong(chosen));
    jpopupmenu_destroy(menu);
    x->highlight = -1;
    // The highlight is cleared without a redraw here; the next mouse up asks for the one that
    // removes it.
    x->redrawonmouseup = 1;
}

// Widens the small arrow by 4 units on each side, edges included: one starting at x 100.5 and 6
// wide takes clicks from 96.5 to 110.5.
bool in_grown(const double r[4], qpt pt) {
    return pt.x >= r[0] - 4 && pt.x <= r[0] + r[2] + 4 && pt.y >= r[1] - 4 && pt.y <= r[1] + r[3] + 4;
}

void calendargrid_mouseup(CalendarGrid *x, object *, qpt pt, qlong) {
    if (x->prevenabled && in_grown(x->prevrect, pt)) {
        // Stepping back from January gives month 0, which becomes December of the year before. The
        // paging limits are not tested here but rest on the stored flags.
        if (--x->month < 1) {
            x->month = 12;
            x->year--;
        }
        jbox_redraw(&x->b);
    }
    if (x->nextenabled && in_grown(x->nextrect, pt)) {
        if (++x->month > 12) {
            x->month = 1;
            x->year++;
        }
        jbox_redraw(&x->b);
        return;
    }
    // Completes a mouse press that opened a menu, repainting the day in its state's colour.
    if (x->redrawonmouseup) {
        x->redrawonmouseup = 0;
        jbox_redraw(&x->b);
    }
}

void *calendargrid_notify(CalendarGrid *, symbol *, symbol *, void *, void *) { return nullptr; }

// The offset must be that of a jrgba member, since the attribute reads and writes four float64
// values in a row there.
void add_rgba(qorclass *c, const char *name, const char *label, size_t offset) {
    class_addattr(c, attr_offset_array_new(gensym(name), gensym("float64"), 4, 0, nullptr, nullptr, 0, qlong(offset)));
    class_attr_addattr_parse(c, gensym(name), gensym("style"), gensym("symbol"), 0, "rgba");
    class_attr_addattr_parse(c, gensym(name), gensym("paint"), gensym("long"), 0, "1");
    class_attr_addattr_parse(c, gensym(name), gensym("save"), gensym("long"), 0, "1");
    class_attr_addattr_format(c, gensym(name), gensym("label"), gensym("symbol"), 0, "s", gensym(label));
}

} // namespace

void calendargrid_initclass(void) {
    if (g_class)
        return;
    qorclass *c = class_new("calendargrid", as_method(calendargrid_new), as_method(calendargrid_free),
                            sizeof(CalendarGrid), nullptr, ATOM_GIMME, 0);
    if (!c)
        return;
    // Matches the constructor, which builds the box through box_from_dictionary.
    c->c_flags |= CLASS_FLAG_DICTIONARY_CONSTRUCTOR;
    jbox_initclass(c, JBOX_FONTATTR);
    class_addmethod(c, as_method(calendargrid_paint), "paint", ATOM_CANT, 0);
    class_addmethod(c, as_method(calendargrid_mousedown), "mousedown", ATOM_CANT, 0);
    class_addmethod(c, as_method(calendargrid_mouseup), "mouseup", ATOM_CANT, 0);
    class_addmethod(c, as_method(calendargrid_notify), "notify", ATOM_CANT, 0);
    add_rgba(c, "color", "Event 1 Color", offsetof(CalendarGrid, color));
    add_rgba(c, "elementcolor", "Event 2 Color", offsetof(CalendarGrid, elementcolor));
    add_rgba(c, "bgcolor", "Background Color", offsetof(CalendarGrid, bgcolor));
    // The owner connects the model through this attribute; the methods test it for null before
    // each use.
    class_addattr(c, attr_offset_new(gensym("model"), gensym("object"), 0, nullptr, nullptr,
                                     qlong(offsetof(CalendarGrid, model))));
    // This class adds no patching_rect itself, so jbox_initclass has to run first. The default is
    // a square of 200.
    class_attr_addattr_parse(c, gensym("patching_rect"), gensym("default"), gensym("float64"), 0, "0. 0. 200. 200.");
    class_register(gensym("box"), c);
    // Stored last, so that a failed class_new leaves it null and a later call can try again.
    g_class = c;
}
