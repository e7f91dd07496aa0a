/*
** docs/lessons/lesson_desc.cpp
** The lesson description panel "lessondesc": a rounded panel floating
** over the work patcher's window that titles the step and shows its
** description, the introduction picture before the lesson starts, or at
** the end the Save, Close and Replay buttons. Its background box
** "lessondescui" paints it and drags it; where the user leaves a panel is
** where every later one goes until the program quits.
*/
#include "docs/lessons/lesson_desc.h"
#include "docs/lessons/lesson_window.h"

#include "boxes/base/box_from_dictionary.h"
#include "core/classes/class_record.h"
#include "patcher/patchers/generated_patcher.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/attrprops.h"
#include "qor/boxtext.h"
#include "qor/class.h"
#include "qor/colors.h"
#include "qor/defer.h"
#include "qor/jbox.h"
#include "qor/locatefile.h"
#include "qor/path.h"
#include "qor/message.h"
#include "qor/patcher.h"
#include "qor/patcherview.h"
#include "qor/preferences.h"
#include "qor/qelem.h"
#include "qor/registry.h"
#include "qor/translation.h"
#include "qor/utils.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

namespace {

qorclass *s_lessondesc_class = nullptr;
qorclass *s_lessondescui_class = nullptr;
std::once_flag s_once;
// Size of the introduction picture. A width of zero means it has not been measured, and
// lessondesc_new then tries again.
double s_lessondesc_introwidth = 0, s_lessondesc_introheight = 0;
// Where the user wants the panels, shared by all of them: x is the distance of the panel's right
// edge from the anchor (the owner's x plus xoffset), y that of its top from the owner's top.
qpt s_lessondesc_userorigin = {20, 10};

symbol *sym(const char *name) { return gensym(name); }


// Makes a text one argument of the "@name value" strings, so that spaces in a translated label or
// font name don't split it. Quotes and backslashes get a backslash before them: a"b becomes "a\"b"
// with its outer quotes.
std::string quoted(const char *text) {
    std::string out = "\"";
    for (const char *p = text; *p; ++p) {
        if (*p == '"' || *p == '\\')
            out += '\\';
        out += *p;
    }
    return out + "\"";
}

// Attaching makes the box's messages arrive in lessondesc_notify, which is how a click on a button
// is noticed. A box that could not be made is skipped.
void attach(_lessondesc *x, object *o) {
    if (o)
        object_attach_byptr_register(x, o, sym("box"));
}

// Reads the picture only for its size and drops it again; the svgcolor box in makepatcher is given
// the file by name. On failure the sizes stay as they were.
void loadintro() {
    char name[PATH_CHARS_MAX];
    strncpy_zero(name, "lessonintro.svg", sizeof name);
    int16_t path = 0;
    uint32_t type = 0;
    if (locatefile_extended(name, &path, &type, nullptr, 0) != QERR_NONE)
        return;
    if (t_jsvg *svg = jsvg_create_from_file(name, path)) {
        jsvg_get_size(svg, &s_lessondesc_introwidth, &s_lessondesc_introheight);
        jsvg_destroy(svg);
    }
}

// Builds the panel's content for one of three cases: step 1000 is the end with its buttons, -1 the
// introduction picture, and other steps show the description. The panel's size is worked out
// first, as the boxes are laid out from it.
void makepatcher(_lessondesc *x) {
    dictionary *d = dictionary_sprintf("@defrect 0. 0. 1000. 1000. @bgcolor 1. 1. 1. 0. @presentation 0 "
                                       "@boxfadetime 0 @noedit 1 @toolbarid \"\"");
    x->patcher = d ? qor::generated_patcher_new(d) : nullptr;
    if (!x->patcher)
        return;
    object_attr_setchar(x->patcher, sym("enablehscroll"), 0);
    object_attr_setchar(x->patcher, sym("enablevscroll"), 0);
    const qpt size = qor::lessondesc_size(x->step, x->text ? x->text->name : "");
    object *intro = nullptr;
    if (x->step == 1000) {
        // Each row ties a label to the field its box is stored in, since lessondesc_notify tells
        // the buttons apart by comparing the sender with these fields. The buttons are 99 wide and
        // 120 apart: the last ends at 266 + 99 = 365, which leaves 20 of the 385 wide panel.
        const struct {
            const char *text;
            double at;
            object **box;
        } buttons[] = {{"Save", 26, &x->savebutton}, {"Close", 146, &x->closeworkbutton},
                       {"Replay", 266, &x->replaybutton}};
        for (const auto &b : buttons) {
            *b.box = newobject_sprintf(x->patcher,
                                       "@qorclass textbutton @patching_rect %g 42. 99. 26. @text %s "
                                       "@fontsize 13 @fontname %s",
                                       b.at, quoted(str_tr(b.text)).c_str(), quoted(qor::lesson_fontname()).c_str());
            attach(x, *b.box);
        }
        const struct {
            const char *text;
            double at, width;
        } notes[] = {{"your work in a new file", 27, 97},
                     {"without saving your patcher", 146, 99},
                     {"the lesson video", 281, 90}};
        // The notes are plain labels: they are neither stored nor attached, and go with the
        // patcher.
        for (const auto &n : notes)
            newobject_sprintf(x->patcher,
                              "@qorclass comment @patching_rect %g 75. %g 38. @textjustification 1 @linecount 2 "
                              "@fontsize 13 @fontname %s @textcolor 1. 1. 1. 1. @text %s",
                              n.at, n.width, quoted(qor::lesson_fontname()).c_str(), quoted(str_tr(n.text)).c_str());
    } else if (x->step == -1) {
        // The picture starts at 10, 36 in a panel that lessondesc_size makes 20 wider and 46
        // higher than it, which leaves 10 at the sides and below. Change the numbers in both
        // places together.
        intro = newobject_sprintf(x->patcher,
                                  "@qorclass svgcolor @patching_rect 10. 36. %g %g @filename lessonintro.svg "
                                  "@draggable 0",
                                  s_lessondesc_introwidth, s_lessondesc_introheight);
    }
    double rect[4] = {0, 0, size.x, size.y};
    object_attr_setdouble_array(x->patcher, sym("rect"), 4, rect);
    // With a width of 220 the 13 wide button runs from 201 to 214.
    x->closebox = newobject_sprintf(x->patcher, "@qorclass closebutton @patching_rect %g 5. 13. 13.", size.x - 19);
    attach(x, x->closebox);
    x->ui = newobject_sprintf(x->patcher, "@qorclass lessondescui @patching_rect 0. 0. %g %g @stepnumber %ld",
                              size.x, size.y, long(x->step));
    // The background box needs the panel to find the view it drags; without a parent its mouse
    // methods move nothing.
    if (x->ui)
        object_attr_setobj(x->ui, sym("parent"), x);
    x->markup = newobject_sprintf(x->patcher,
                                  "@qorclass markup @patching_rect 0. 24. %g %g @border 8 @fontname %s "
                                  "@fontsize 12 @textcolor 1 1 1 1",
                                  size.x, size.y - 16, quoted(qor::lesson_fontname()).c_str());
    // The background box covers the whole panel, so the picture or the text is raised above it.
    if (intro)
        object_method(intro, sym("bringtofront"));
    else if (x->step != 1000 && x->markup) {
        object_method(x->patcher, sym("bringtofront"), x->markup);
        qor::lessondesc_settext(x);
    }
    // Registering with the patcher brings its "free" message to lessondesc_notify, so the panel
    // goes when its patcher is freed by someone else.
    object_attach_byptr_register(x, x->patcher, sym("nobox"));
}

// Keeps the width and height the patcher already has and changes only its position. Without an
// owner view the owner's rectangle is all zero, so the panel is placed from the screen's origin.
void positionview(_lessondesc *x) {
    if (!x->patcher)
        return;
    qrect owner{};
    if (x->ownerview)
        patcherview_get_rect(x->ownerview, &owner);
    double rect[4] = {0, 0, 0, 0};
    object_attr_getdouble_array(x->patcher, sym("rect"), 4, rect);
    const qrect placed = qor::lessondesc_place(x->step, owner, x->xoffset, rect[2], rect[3]);
    double at[4] = {placed.x, placed.y, placed.width, placed.height};
    object_attr_setdouble_array(x->patcher, sym("rect"), 4, at);
}

void makepatcherview(_lessondesc *x) {
    // An earlier view is freed first, so a panel has at most one view however often it is shown.
    if (x->view) {
        object_detach_byptr(x, x->view);
        object_free(x->view);
        x->view = nullptr;
    }
    if (!x->patcher)
        return;
    // The panel takes clicks only: a window manager then leaves the keys
    // (the Quit chord among them) with the work patcher's window.
    dictionary *options = dictionary_sprintf("@autodismiss 0 @followownerview 1 @borderthickness 0. "
                                             "@bordercornersize 2. @candragbackground 1 @ignorekeypresses 1");
    if (!options)
        return;
    if (x->ownerview) {
        atom owner;
        atom_setobj(&owner, x->ownerview);
        dictionary_appendatoms_flags(options, sym("ownerview"), 1, &owner, 1); // a reference
    }
    // This moves the patcher's rectangle, not a view's, so it comes before the view is made from
    // that patcher.
    positionview(x);
    atom a[3];
    atom_setobj(a, x->patcher);
    atom_setsym(a + 1, sym("jpopupholder"));
    atom_setobj(a + 2, options);
    x->view = static_cast<object *>(object_new_typed(sym("nobox"), sym("patcherview"), 3, a));
    object_free(options);
    if (x->view)
        object_attr_setobj(x->view, sym("owner"), x);
}

// Each call makes a new view, and so also places the panel afresh from the shared origin.
void show(_lessondesc *x) {
    makepatcherview(x);
    if (x->view)
        object_attr_setchar(x->view, sym("visible"), 1);
}

void run_action(_lessondesc *x);

void *lessondesc_new(object *ownerview, object *window, qlong step, symbol *text, qlong xoffset) {
    // The picture's size must be known before makepatcher, because lessondesc_size builds the
    // introduction panel's size from it.
    if (!s_lessondesc_introwidth)
        loadintro();
    auto *x = static_cast<_lessondesc *>(object_alloc(s_lessondesc_class));
    if (!x)
        return nullptr;
    x->ownerview = ownerview;
    x->window = window;
    x->step = step;
    // A missing text becomes the empty symbol, so later code can read the name.
    x->text = text ? text : sym("");
    x->xoffset = xoffset;
    // The queue element exists before the patcher and the view, so a message that arrives while
    // they are being made can already be deferred.
    x->pending = qelem_new(x, reinterpret_cast<qelemfn>(run_action));
    makepatcher(x);
    show(x);
    return x;
}

void lessondesc_free(_lessondesc *x) {
    // Set first: freeing the view and the patcher below can send messages back here, and
    // lessondesc_notify ignores them once this is set.
    x->freeing = 1;
    // Freed before the rest, so that no waiting action runs on a panel that is half gone.
    if (x->pending)
        qelem_free(static_cast<qelem *>(x->pending));
    x->pending = nullptr;
    // The boxes are let go while they still exist; they belong to the patcher, which is freed
    // last.
    for (object *o : {x->savebutton, x->closeworkbutton, x->replaybutton, x->closebox})
        if (o)
            object_detach_byptr(x, o);
    if (x->view) {
        object_free(x->view);
        x->view = nullptr;
    }
    if (x->patcher) {
        // The field is cleared before the patcher is freed, so nothing called during the freeing
        // finds it through the panel.
        object *p = x->patcher;
        x->patcher = nullptr;
        object_detach_byptr(x, p);
        object_free(p);
    }
}

// What a click or a hidden view asks for. One wish waits at a time in the panel's action field
// until run_action takes it.
enum Action { kNone, kDestroy, kCloseWork, kSave, kReplay };

// Runs from the queue, after the click that asked for it has returned. The action and the window
// are read before the switch because kDestroy frees x; add nothing after the switch that touches
// x.
void run_action(_lessondesc *x) {
    const int action = x->action;
    x->action = kNone;
    auto *window = reinterpret_cast<_lessonwindow *>(x->window);
    switch (action) {
    case kDestroy:
        object_free(x);
        break;
    case kCloseWork:
        if (window)
            qor::lessonwindow_closeworkpatcher(window);
        break;
    case kSave:
        if (window)
            qor::lessonwindow_saveworkpatcher(window);
        break;
    case kReplay:
        if (window)
            qor::lessonwindow_replaylessonvideo(window);
        break;
    default:
        break;
    }
}

// Clicks come from boxes inside this panel's own patcher, so freeing the panel at once would
// destroy a box while its method is still running. The wish is stored and the queue element
// carries it out later. If kDestroy is waiting and a Save follows, kDestroy stays.
void defer_action(_lessondesc *x, int action) {
    // Freeing outranks any other wish.
    if (x->action != kDestroy)
        x->action = action;
    if (x->pending)
        qelem_set(static_cast<qelem *>(x->pending));
}

void *lessondesc_notify(_lessondesc *x, symbol *, symbol *msg, void *sender, void *) {
    if (x->freeing)
        return nullptr;
    if (msg == sym("free") && sender == x->patcher) {
        // The patcher is already being freed, so the panel forgets it and its view before freeing
        // itself; otherwise lessondesc_free would free them a second time. After object_free x
        // must not be used, and the branch ends there.
        object_detach_byptr(x, x->patcher);
        x->patcher = nullptr;
        x->view = nullptr;
        object_free(x);
    } else if (msg == sym("mousedown")) {
        if (sender == x->closebox)
            defer_action(x, kDestroy);
        else if (sender == x->closeworkbutton)
            defer_action(x, kCloseWork);
        else if (sender == x->savebutton)
            defer_action(x, kSave);
        else if (sender == x->replaybutton)
            defer_action(x, kReplay);
    }
    return nullptr;
}

void *lessondesc_vis(_lessondesc *x) {
    show(x);
    return nullptr;
}

// A hidden view means the panel is done. The freeing is deferred, because the view that reports
// this is still in use by its caller and would be freed with the panel.
void *lessondesc_patcherview_invis(_lessondesc *x) {
    defer_action(x, kDestroy);
    return nullptr;
}

qlong lessondesc_isvisible(_lessondesc *x) { return x->view && patcherview_get_visible(x->view) ? 1 : 0; }

// ---- the background box ----

void *lessondescui_new(symbol *, qlong argc, atom *argv) {
    // make_classes gives jbox_initclass the same number; keep the two in step.
    return qor::box_from_dictionary(s_lessondescui_class, 558, argc, argv, nullptr);
}

// Paints in layers: the rounded body with its title bar, the outline, then the title's badge and
// its text. The title is measured first, as the height of the bar and the size of the badge both
// follow from it.
void lessondescui_paint(_lessondescui *x, object *view) {
    qrect r{};
    t_jgraphics *g = patcherview_get_jgraphics(view);
    if (!g || jbox_get_rect_for_view(&x->b.b_ob, view, &r) != QERR_NONE)
        return;
    const std::string title = qor::lessondesc_title(x->stepnumber);
    jgraphics_select_font_face(g, qor::lesson_fontname(), JGRAPHICS_FONT_SLANT_NORMAL, JGRAPHICS_FONT_WEIGHT_BOLD);
    jgraphics_set_font_size(g, 12);
    double tw = 0, th = 0;
    jgraphics_text_measure(g, title.c_str(), &tw, &th);
    auto colour = [](const char *name) {
        jrgba c{0, 0, 0, 1};
        jcolor_getcolor(sym(name), &c, nullptr);
        return c;
    };
    const jrgba bar = colour("lesson_step_titlebar"), top = colour("lesson_step_topgradient"),
                bottom = colour("lesson_step_bottomgradient"), border = colour("lesson_step_border"),
                circle = colour("lesson_step_circle");
    // Keeps the division for the split below from being by zero when the box has no height.
    const double h = r.height > 0 ? r.height : 1;
    t_jpattern *p = jgraphics_pattern_create_linear(0, 0, 0, h);
    if (p) {
        // The bar ends at the split, given as a share of the height: a text height of 16 in a
        // panel of 120 gives 24 / 120 = 0.2. The limit of 1 keeps the stop in range for a panel
        // lower than its bar.
        const double split = std::min(1.0, (th + 8) / h);
        jgraphics_pattern_add_color_stop_rgba(p, 0, bar.red, bar.green, bar.blue, 1);
        jgraphics_pattern_add_color_stop_rgba(p, split, bar.red, bar.green, bar.blue, 1);
        // A second stop at the same place makes a hard edge between the bar and the gradient; with
        // only one the colours would run into each other.
        jgraphics_pattern_add_color_stop_rgba(p, split, top.red, top.green, top.blue, 1);
        jgraphics_pattern_add_color_stop_rgba(p, 1, bottom.red, bottom.green, bottom.blue, 1);
        jgraphics_rectangle_rounded(g, 0, 0, r.width, r.height, 20, 20);
        jgraphics_set_source(g, p);
        jgraphics_fill(g);
        jgraphics_pattern_destroy(p);
    }
    // The shape is laid out again, since filling uses up the path, and outside the test, so the
    // outline is drawn even without a pattern.
    jgraphics_rectangle_rounded(g, 0, 0, r.width, r.height, 20, 20);
    jgraphics_set_source_jrgba(g, &border);
    jgraphics_set_line_width(g, 1);
    jgraphics_stroke(g);
    // The badge is 16 wider than the text, which starts at 8, so 8 remain on either side.
    jgraphics_rectangle_rounded(g, 0, 0, tw + 16, th + 8, 20, 20);
    jgraphics_set_source_jrgba(g, &circle);
    jgraphics_fill(g);
    const jrgba white{1, 1, 1, 1};
    jgraphics_set_source_jrgba(g, &white);
    jgraphics_move_to(g, 8, th + 2);
    jgraphics_show_text(g, title.c_str());
}

qpt screen_point(object *view, qpt pt) {
    // The results start as the canvas point, so they hold a value even if the conversion writes
    // none.
    double sx = pt.x, sy = pt.y;
    patcherview_canvas_to_screen(view, pt.x, pt.y, &sx, &sy);
    return {std::round(sx), std::round(sy)};
}

_lessondesc *parent_of(_lessondescui *x) { return reinterpret_cast<_lessondesc *>(x->parent); }

// Notes where the drag begins, in screen coordinates, and the view's rectangle at that moment;
// lessondescui_drag works from both.
void lessondescui_mousedown(_lessondescui *x, object *view, qpt pt, qlong) {
    const qpt s = screen_point(view, pt);
    x->dragstart[0] = qlong(s.x);
    x->dragstart[1] = qlong(s.y);
    if (_lessondesc *d = parent_of(x); d && d->view)
        patcherview_get_rect(d->view, &x->dragrect);
}

void lessondescui_drag(_lessondescui *x, object *view, qpt pt) {
    _lessondesc *d = parent_of(x);
    if (!d || !d->view)
        return;
    // Screen coordinates are needed because the view moves along with the mouse: a canvas point
    // would shift under each move and the panel would jitter.
    const qpt s = screen_point(view, pt);
    qrect moved = x->dragrect;
    // The move is counted from the start of the drag, not from the last event, so rounding can't
    // add up. A panel at 100 with the drag begun at 300 and the mouse now at 340 goes to 140.
    moved.x += s.x - double(x->dragstart[0]);
    moved.y += s.y - double(x->dragstart[1]);
    patcherview_set_rect(d->view, &moved);
    qrect owner{};
    if (d->ownerview)
        patcherview_get_rect(d->ownerview, &owner);
    // The place is stored with each move, so a panel made afterwards already opens there.
    qor::lessondesc_moved(moved, owner, d->xoffset);
}

void lessondescui_mousedrag(_lessondescui *x, object *view, qpt pt, qlong) { lessondescui_drag(x, view, pt); }
// Releasing the button does the same as a drag, so the final mouse position counts even if no drag
// event reported it.
void lessondescui_mouseup(_lessondescui *x, object *view, qpt pt, qlong) { lessondescui_drag(x, view, pt); }

// lessondesc is registered under "nobox" and made by code; lessondescui is registered under "box",
// so that makepatcher can create it inside the patcher by its class name. If the first class
// fails, the second is not tried.
void make_classes() {
    qorclass *c = class_new("lessondesc", qor::as_method(lessondesc_new), qor::as_method(lessondesc_free),
                            sizeof(_lessondesc), nullptr, ATOM_CANT, 0);
    if (!c)
        return;
    class_addmethod(c, qor::as_method(lessondesc_vis), "vis", 0);
    class_addmethod(c, qor::as_method(lessondesc_patcherview_invis), "patcherview_invis", ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(lessondesc_isvisible), "isvisible", ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(lessondesc_notify), "notify", ATOM_CANT, 0);
    // The step can be read but not set from outside: the panel's content is built for it once, in
    // makepatcher.
    class_addattr(c, attr_offset_new(sym("step"), sym("long"), ATTR_FLAG_NOSET | ATTR_FLAG_USER_NOSET, nullptr,
                                     nullptr, offsetof(_lessondesc, step)));
    class_register(sym("nobox"), c);
    s_lessondesc_class = c;

    qorclass *u = class_new("lessondescui", qor::as_method(lessondescui_new), qor::as_method(jbox_free),
                            sizeof(_lessondescui), nullptr, ATOM_GIMME, 0);
    if (!u)
        return;
    u->c_flags |= CLASS_FLAG_DICTIONARY_CONSTRUCTOR;
    jbox_initclass(u, 558);
    class_addmethod(u, qor::as_method(lessondescui_paint), "paint", ATOM_CANT, 0);
    class_addmethod(u, qor::as_method(lessondescui_mousedown), "mousedown", ATOM_CANT, 0);
    class_addmethod(u, qor::as_method(lessondescui_mousedrag), "mousedrag", ATOM_CANT, 0);
    class_addmethod(u, qor::as_method(lessondescui_mouseup), "mouseup", ATOM_CANT, 0);
    // Open to setting, as makepatcher gives the step in the box's creation text;
    // lessondescui_paint makes the title from it.
    class_addattr(u, attr_offset_new(sym("stepnumber"), sym("long"), 0, nullptr, nullptr,
                                     offsetof(_lessondescui, stepnumber)));
    // Set by makepatcher once the box exists. The mouse methods reach the panel through it.
    class_addattr(u, attr_offset_new(sym("parent"), sym("object"), 0, nullptr, nullptr,
                                     offsetof(_lessondescui, parent)));
    class_register(sym("box"), u);
    s_lessondescui_class = u;
}

} // namespace

// May be called any number of times and from several threads: the classes are made by the first
// call only, and must exist before the first panel is asked for.
void lessondesc_initclass() { std::call_once(s_once, make_classes); }

namespace qor {

// Steps 1000 and -1 have titles of their own; another step gets its number, so 3 gives "Step 3" in
// the user's language.
std::string lessondesc_title(qlong step) {
    if (step == 1000)
        return str_tr("Lesson Completed");
    if (step == -1)
        return str_tr("How to Use Lessons");
    char text[128];
    std::snprintf(text, sizeof text, "%s %ld", str_tr("Step"), long(step));
    return text;
}

// The end panel has a fixed size and the introduction follows its picture, so loadintro must have
// run before step -1 is asked for. Description panels are 220 wide and as high as their wrapped
// text needs.
qpt lessondesc_size(qlong step, const char *text) {
    if (step == 1000)
        return {385, 142};
    if (step == -1)
        return {s_lessondesc_introwidth + 20, s_lessondesc_introheight + 46};
    t_jfont *f = jfont_create(qor::lesson_fontname(), JGRAPHICS_FONT_SLANT_NORMAL, JGRAPHICS_FONT_WEIGHT_NORMAL, 12);
    if (!f)
        return {220, 32};
    double w = 0, h = 0, fooheight = 0;
    int lines = 0;
    // The text wraps at 204, the panel's 220 less the markup box's border of 8 on each side. Only
    // the line count is used: the next call overwrites the width, and the height comes from "foo".
    jfont_text_measuretext_wrapped(f, text ? text : "", 204, 1, &w, &h, &lines);
    jfont_text_measure(f, "foo", &w, &fooheight);
    jfont_destroy(f);
    // One spare line and 32 for the title bar and margins are added: 4 lines with a height of 14.6
    // give 5 * 15 + 32 = 107.
    return {220, (lines + 1) * std::round(fooheight) + 32};
}

// The introduction is centred on the anchor, 30 below the owner's top, and ignores the user's
// origin. Other panels hang by their right edge: with the owner at 100, xoffset 400, origin 20 and
// width 220, x is 500 + 20 - 220 = 300.
qrect lessondesc_place(qlong step, const qrect &owner, qlong xoffset, double width, double height) {
    const double anchor = owner.x + double(xoffset);
    if (step == -1)
        return {anchor - width / 2, owner.y + 30, width, height};
    return {anchor + s_lessondesc_userorigin.x - width, owner.y + s_lessondesc_userorigin.y, width, height};
}

void lessondesc_moved(const qrect &panel, const qrect &owner, qlong xoffset) {
    // Measured from the anchor the panels are placed by, so that a panel
    // left where it was dragged is where the next one goes.
    s_lessondesc_userorigin.x = (panel.x + panel.width) - (owner.x + double(xoffset));
    // Together with x this undoes lessondesc_place for a step panel: one 220 wide left at x 350
    // with the anchor at 500 stores 70, and the next goes to 500 + 70 - 220 = 350. Since the right
    // edge is stored, a panel of another width lines up on the right.
    s_lessondesc_userorigin.y = panel.y - owner.y;
}

qpt lessondesc_userorigin() { return s_lessondesc_userorigin; }
void lessondesc_setuserorigin(qpt origin) { s_lessondesc_userorigin = origin; }
// A zero width makes the next lessondesc_new measure the picture again.
void lessondesc_forgetintro() { s_lessondesc_introwidth = s_lessondesc_introheight = 0; }

// Does nothing for a panel whose markup box could not be made. makepatcher calls it for
// description steps only, so the introduction and the end panel show no step text.
void lessondesc_settext(_lessondesc *x) {
    if (x->markup && x->text)
        object_method(x->markup, sym("prepend2"), x->text->name);
}

} // namespace qor
