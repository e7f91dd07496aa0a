/*
** styles/boxes/rectbar.cpp
** The segment bar "rectbar": named spans of a thin bar, each coloured by
** its state (0 to 7), the hovered one grown to the box's height and
** brightened. The owner fills it with messages and hears the pointer as
** notifications; a caption offers to reset what a segment stands for.
** A state indexes the colour table, so states outside 0..7 never enter
** the record: they are refused with an error.
*/
#include "styles/boxes/style_boxes.h"

#include "core/classes/class_record.h"
#include "qor/attr.h"
#include "qor/attrprops.h"
#include "qor/class.h"
#include "qor/colors.h"
#include "qor/dictionary.h"
#include "qor/obex.h"
#include "qor/jbox.h"
#include "qor/jgraphics.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/patcherview.h"
#include "qor/post.h"
#include "qor/symbol.h"
#include "qor/translation.h"

#include <cstddef>
#include <cstdint>
#include <mutex>

namespace {

// Keeps the segments in parallel arrays, where one index means the same segment in each of them
// and the first count entries are live. Messages look a segment up by name, and those that change
// the record ask for a redraw, in which paint walks the entries in order. Pointer moves, presses
// and releases go through track, which turns a point into an index and stores it in mouseover;
// paint reads that index to pick out the hovered segment. make_class has to run before the
// constructor, which allocates from g_class.
constexpr int kSlots = 50;
// One below kSlots: addrect stops adding at 49, so the last index it fills is 48 and the arrays
// keep a spare slot.
constexpr int kMaxSegments = 49;
constexpr int kStates = 8;
constexpr qlong kBoxFlags = JBOX_DRAWFIRSTIN | JBOX_NODRAWBOX | JBOX_GROWBOTH; // 0x43

// The box header comes first because the record's own pointer is also passed where an object is
// expected. Attributes write straight into the fields through offsetof, so a field's type has to
// match the attribute type that make_class gives it.
struct t_rectbar {
    jbox b;
    symbol *names[kSlots];
    double starts[kSlots];
    double ends[kSlots];
    int8_t states[kSlots];
    int32_t count;
    object *caption;
    jrgba bgcolor;
    jrgba color;
    // Serves states 2 to 6 at index state - 2, so state 2 reads colors[0] and state 6 reads
    // colors[4].
    jrgba colors[5]; // "color2" to "color6"
    jrgba playcolor;
    char expand;
    char toggle;
    char playbutton;
    char showcaption;
    qlong normalheight;
    double gradient;
    object *statesupplier;
    qlong id;
    // Index of the hovered segment, -1 for none. Index 0 is a real segment, so zero can't stand
    // for "nothing hovered".
    qlong mouseover;
    char pressed;
};

qorclass *g_class = nullptr;
std::once_flag g_once;

symbol *sym(const char *text) { return gensym(text); }

// Compares symbol pointers, which is enough because gensym gives equal names the same symbol.
// Returns -1 for an unknown name.
int find(const t_rectbar *x, symbol *name) {
    for (int i = 0; i < x->count; i++)
        if (x->names[i] == name)
            return i;
    return -1;
}

bool valid_state(t_rectbar *x, const char *message, qlong state) {
    if (state >= 0 && state < kStates)
        return true;
    object_error(&x->b.b_ob, "%s: state %ld is not between 0 and 7", message, long(state));
    return false;
}

// Expects a state from 0 to 7, since the default branch indexes colors without a check. Stored
// states meet this through valid_state and the toggle, and a supplier's through drawn_state.
const jrgba &state_colour(const t_rectbar *x, qlong state) {
    switch (state) {
    case 0:
        return x->bgcolor;
    case 1:
        return x->color;
    case 7:
        return x->playcolor;
    default:
        return x->colors[state - 2];
    }
}

// The state a segment is drawn with: the supplier's, when there is one.
qlong drawn_state(t_rectbar *x, int i) {
    // Stored states need no range check here: addrect and set refuse values outside the table, and
    // a click writes 0 or 1.
    if (!x->statesupplier)
        return x->states[i];
    // The supplier gets the owner's id and the segment's index, both carried in pointer-sized
    // arguments, and its answer comes back the same way. The index is the position in the arrays,
    // so it shifts when an earlier segment is removed.
    const auto answer = qlong(reinterpret_cast<intptr_t>(
        object_method(x->statesupplier, sym("getstate"), reinterpret_cast<void *>(x->id),
                      reinterpret_cast<void *>(intptr_t(i)))));
    // A supplier's answer indexes the colour table too.
    return answer >= 0 && answer < kStates ? answer : 0;
}

// ---- messages ----

void rectbar_clear(t_rectbar *x) {
    x->count = 0;
    jbox_redraw(&x->b);
}

// Adds a segment or, when the name is already there, moves the existing one, so a name appears
// once. State -1 means leave the state alone: an existing segment at state 3 stays at 3, and a new
// one starts at 0.
void rectbar_addrect(t_rectbar *x, symbol *name, double start, double end, qlong state) {
    // A refused state posts its error but does not drop the message; the span is still taken, as
    // if the state had been -1.
    const bool keep = state == -1 || !valid_state(x, "addrect", state);
    int i = find(x, name);
    if (i < 0) {
        // A full bar ignores new names without an error, while names already in it can still be
        // moved.
        if (x->count >= kMaxSegments)
            return;
        i = x->count++;
        x->names[i] = name;
        x->states[i] = 0;
    }
    x->starts[i] = start;
    x->ends[i] = end;
    if (!keep)
        x->states[i] = int8_t(state);
    jbox_redraw(&x->b);
}

void rectbar_removerect(t_rectbar *x, symbol *name) {
    const int i = find(x, name);
    if (i < 0)
        return;
    // Closes the gap by shifting later entries down rather than swapping in the last one, because
    // the order decides painting and hit testing. With three segments and i = 1, entry 2 is copied
    // to 1 and count becomes 2.
    for (int j = i; j + 1 < x->count; j++) {
        x->names[j] = x->names[j + 1];
        x->starts[j] = x->starts[j + 1];
        x->ends[j] = x->ends[j + 1];
        x->states[j] = x->states[j + 1];
    }
    x->count--;
    jbox_redraw(&x->b);
}

void rectbar_set(t_rectbar *x, symbol *name, qlong state) {
    const int i = find(x, name);
    // The name is tested first, so an unknown name is ignored without an error even when the state
    // is out of range too.
    if (i < 0 || !valid_state(x, "set", state))
        return;
    x->states[i] = int8_t(state);
    jbox_redraw(&x->b);
}

// Writes the stored state, not the supplier's. An unknown name gives 0, which the caller can't
// tell from a segment in state 0.
void rectbar_getvalue(t_rectbar *x, symbol *name, qlong *out) {
    if (!out)
        return;
    const int i = find(x, name);
    *out = i < 0 ? 0 : x->states[i];
}

// ---- painting ----

void rectbar_paint(t_rectbar *x, object *view) {
    t_jgraphics *g = patcherview_get_jgraphics(view);
    if (!g)
        return;
    qrect r{0, 0, 0, 0};
    jbox_get_rect_for_view(&x->b.b_ob, view, &r);
    const double normal = double(x->normalheight);
    // The background fills the normal height, not the whole box, which leaves the strip below free
    // for a hovered segment to grow into. A gradient other than 0 runs from a brightened bgcolor
    // at the top to bgcolor itself at the bottom.
    if (x->gradient == 0) {
        jgraphics_set_source_jrgba(g, &x->bgcolor);
        jgraphics_rectangle(g, 0, 0, r.width, normal);
        jgraphics_fill(g);
    } else {
        jrgba top;
        jgraphics_jrgba_brighter(&top, &x->bgcolor, x->gradient);
        t_jpattern *p = jgraphics_pattern_create_linear(0, 0, 0, normal);
        jgraphics_pattern_add_color_stop_rgba(p, 0, top.red, top.green, top.blue, top.alpha);
        jgraphics_pattern_add_color_stop_rgba(p, 1, x->bgcolor.red, x->bgcolor.green, x->bgcolor.blue,
                                              x->bgcolor.alpha);
        jgraphics_set_source(g, p);
        jgraphics_rectangle(g, 0, 0, r.width, normal);
        jgraphics_fill(g);
        // The pattern was created here and is released here, once the fill that uses it is done.
        jgraphics_pattern_destroy(p);
    }
    for (int i = 0; i < x->count; i++) {
        const bool hovered = i == x->mouseover;
        double height = normal;
        // Growing comes before the state 0 test, so a hovered segment shows at full height even in
        // state 0. Otherwise state 0 is skipped and the background stands for it. The test reads
        // the stored state, so the supplier is asked just for segments that get drawn.
        if (hovered && x->expand)
            height = r.height;
        else if (x->states[i] == 0)
            continue;
        jrgba c = state_colour(x, drawn_state(x, i));
        if (hovered)
            jgraphics_jrgba_brighter(&c, &c, 0.25);
        const double w = x->ends[i] - x->starts[i];
        jgraphics_set_source_jrgba(g, &c);
        jgraphics_rectangle(g, x->starts[i], 0, w, height);
        jgraphics_fill(g);
        if (hovered && x->playbutton) {
            jgraphics_set_source_jrgba(g, &x->playcolor);
            // A triangle pointing right, set in proportion to the segment. For a start of 10, a
            // width of 100 and a height of 6, its corners are (40, 1.2), (80, 3) and (40, 4.8).
            jgraphics_move_to(g, x->starts[i] + 0.3 * w, 0.2 * height);
            jgraphics_line_to(g, x->starts[i] + 0.7 * w, 0.5 * height);
            jgraphics_line_to(g, x->starts[i] + 0.3 * w, 0.8 * height);
            jgraphics_close_path(g);
            jgraphics_fill(g);
        }
    }
}

// ---- the pointer ----

int hit(const t_rectbar *x, qpt pt) {
    for (int i = 0; i < x->count; i++) {
        // Both ends are exclusive, so a point exactly on the border of two adjoining segments hits
        // neither.
        if (!(x->starts[i] < pt.x && pt.x < x->ends[i]))
            continue;
        // With expand on, the strip below the normal height belongs to the segment already
        // hovered, which is drawn there. At a normal height of 5, a point at y = 5.5 keeps the
        // current hover but can't start one on a neighbour.
        if (!x->expand || pt.y <= double(x->normalheight) || i == x->mouseover)
            return i;
    }
    return -1;
}

void hide_caption(t_rectbar *x) {
    if (x->caption)
        object_method(x->caption, sym("hide"));
}

void show_caption(t_rectbar *x, object *view, int i) {
    if (!x->caption)
        return;
    qrect box{0, 0, 0, 0};
    jbox_get_rect_for_view(&x->b.b_ob, view, &box);
    // Segment starts are relative to the box, so box.x is added to reach canvas coordinates: a box
    // at 20 and a start of 30 give 50. The caption wants screen coordinates, hence the conversion
    // that follows.
    double sx = box.x + x->starts[i], sy = box.y;
    patcherview_canvas_to_screen(view, box.x + x->starts[i], box.y, &sx, &sy);
    qrect span{sx, sy, x->ends[i] - x->starts[i], box.height};
    // Placement 1 puts the caption below the span, clear of the bar.
    object_method(x->caption, sym("show"), view, &span, const_cast<char *>(str_tr("Set to Default Value")),
                  nullptr, nullptr, reinterpret_cast<void *>(1), reinterpret_cast<void *>(1));
}

// Finds the segment under the point; true when the hovered one changed.
bool track(t_rectbar *x, object *view, qpt pt, bool notify) {
    const int i = hit(x, pt);
    if (i == x->mouseover)
        return false;
    // Stored before the notification, so a listener that reads the "mouseover" attribute gets the
    // new segment.
    x->mouseover = i;
    if (notify)
        object_notify(x, sym("rectbar_track"), view);
    jbox_redraw(&x->b);
    // The caption offers a reset, so a segment whose stored state is already 0 gets none.
    if (x->showcaption && i >= 0 && x->states[i] != 0)
        show_caption(x, view, i);
    else
        hide_caption(x);
    return true;
}

void rectbar_mousemove(t_rectbar *x, object *view, qpt pt, qlong) { track(x, view, pt, true); }

void rectbar_mousedown(t_rectbar *x, object *view, qpt pt, qlong) {
    hide_caption(x);
    x->pressed = 1;
    // track redraws by itself when the hover changes; this covers a press on the segment already
    // hovered.
    if (!track(x, view, pt, true))
        jbox_redraw(&x->b);
}

void rectbar_mouseup(t_rectbar *x, object *view, qpt pt, qlong) {
    x->pressed = 0;
    // Brings the hover up to date without sending "rectbar_track"; the release reports itself as a
    // click below.
    track(x, view, pt, false);
    const qlong i = x->mouseover;
    if (i >= 0 && i < x->count) {
        // Sent before the toggle, so listeners still find the old state here and the new one at
        // "rectbar_modified".
        object_notify(x, sym("rectbar_click"), view);
        if (x->toggle) {
            // Toggling does not remember the earlier state: a segment at 5 goes to 0, and the next
            // click makes it 1.
            x->states[i] = x->states[i] == 0 ? 1 : 0;
            object_notify(x, sym("rectbar_modified"), x->names[i]);
        }
    }
    jbox_redraw(&x->b);
}

void rectbar_mouseleave(t_rectbar *x, object *view, qpt, qlong) {
    // With nothing hovered there is no change to report, so listeners hear no second
    // "rectbar_track" for the same departure.
    if (x->mouseover < 0)
        return;
    x->mouseover = -1;
    object_notify(x, sym("rectbar_track"), view);
    hide_caption(x);
    jbox_redraw(&x->b);
}

// ---- life ----

void theme_colour(const char *id, jrgba *out) {
    jrgba off{0, 0, 0, 0};
    *out = {0, 0, 0, 0};
    jcolor_getcolor(sym(id), out, &off);
}

void *rectbar_new(symbol *, qlong argc, atom *argv) {
    dictionary *d = nullptr;
    auto *x = qor::style_box_new<t_rectbar>(g_class, kBoxFlags, argc, argv, &d);
    if (!x)
        return nullptr;
    // Fields get their defaults before the dictionary is processed, so that saved attributes
    // override them. Moving attr_dictionary_process up would let the defaults wipe out the saved
    // values.
    x->count = 0;
    for (int i = 0; i < kSlots; i++) {
        x->names[i] = nullptr;
        x->starts[i] = x->ends[i] = 0;
        x->states[i] = 0;
    }
    theme_colour("formatpalette_background", &x->bgcolor);
    theme_colour("formatpalette_inherited", &x->color);
    for (jrgba &c : x->colors)
        c = {0, 0, 0, 0};
    x->playcolor = {0, 0, 0, 0};
    x->expand = x->toggle = x->showcaption = 1;
    x->playbutton = 0;
    x->normalheight = 5;
    x->gradient = 0;
    x->statesupplier = nullptr;
    x->id = 0;
    x->mouseover = -1;
    x->pressed = 0;
    // Issue 72 completes the caption; without its class the bar shows none.
    x->caption = static_cast<object *>(object_new(sym("nobox"), sym("caption")));
    attr_dictionary_process(x, d);
    jbox_ready(&x->b);
    return x;
}

void rectbar_free(t_rectbar *x) {
    if (x->caption)
        object_free(x->caption);
    // Cleared so that show_caption and hide_caption, which return on null, can't reach the freed
    // caption.
    x->caption = nullptr;
    jbox_free(&x->b);
}

void add_colour(qorclass *c, const char *name, size_t offset) {
    // The attribute treats the jrgba at this offset as four float64 values in a row.
    class_addattr(c, attr_offset_array_new(sym(name), sym("float64"), 4, 0, nullptr,
                                           qor::as_method(jgraphics_attr_setrgba), 0, qlong(offset)));
    class_attr_addattr_parse(c, sym(name), sym("paint"), sym("long"), 0, "1");
    class_attr_addattr_parse(c, sym(name), sym("style"), sym("symbol"), 0, "rgba");
}

void add_attr(qorclass *c, const char *name, const char *type, size_t offset) {
    class_addattr(c, attr_offset_new(sym(name), sym(type), 0, nullptr, nullptr, qlong(offset)));
}

void make_class() {
    qorclass *c = class_new("rectbar", qor::as_method(rectbar_new), qor::as_method(rectbar_free),
                            sizeof(t_rectbar), nullptr, ATOM_GIMME, 0);
    if (!c)
        return;
    // style_box_new gives up without a creation dictionary, so the class has to ask for one.
    c->c_flags |= CLASS_FLAG_DICTIONARY_CONSTRUCTOR;
    jbox_initclass(c, 0);
    class_addmethod(c, qor::as_method(rectbar_clear), "clear", 0);
    class_addmethod(c, qor::as_method(rectbar_addrect), "addrect", ATOM_SYM, ATOM_FLOAT, ATOM_FLOAT, ATOM_DEFLONG, 0);
    class_addmethod(c, qor::as_method(rectbar_removerect), "removerect", ATOM_SYM, 0);
    class_addmethod(c, qor::as_method(rectbar_set), "set", ATOM_SYM, ATOM_LONG, 0);
    class_addmethod(c, qor::as_method(rectbar_getvalue), "getvalue", ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(rectbar_paint), "paint", ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(rectbar_mousedown), "mousedown", ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(rectbar_mouseup), "mouseup", ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(rectbar_mousemove), "mouseenter", ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(rectbar_mouseleave), "mouseleave", ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(rectbar_mousemove), "mousemove", ATOM_CANT, 0);
    add_colour(c, "bgcolor", offsetof(t_rectbar, bgcolor));
    add_colour(c, "color", offsetof(t_rectbar, color));
    const char *const more[] = {"color2", "color3", "color4", "color5", "color6"};
    // The order ties names to states: "color2" lands in colors[0], which state_colour uses for
    // state 2.
    for (int i = 0; i < 5; i++)
        add_colour(c, more[i], offsetof(t_rectbar, colors) + size_t(i) * sizeof(jrgba));
    add_colour(c, "playcolor", offsetof(t_rectbar, playcolor));
    add_attr(c, "expand", "char", offsetof(t_rectbar, expand));
    add_attr(c, "toggle", "char", offsetof(t_rectbar, toggle));
    add_attr(c, "playbutton", "char", offsetof(t_rectbar, playbutton));
    add_attr(c, "showcaption", "char", offsetof(t_rectbar, showcaption));
    add_attr(c, "normalheight", "long", offsetof(t_rectbar, normalheight));
    add_attr(c, "gradient", "float64", offsetof(t_rectbar, gradient));
    add_attr(c, "statesupplier", "object", offsetof(t_rectbar, statesupplier));
    add_attr(c, "id", "long", offsetof(t_rectbar, id));
    add_attr(c, "mouseover", "long", offsetof(t_rectbar, mouseover));
    // One unit taller than the default normalheight of 5, so a hovered segment has room to grow.
    class_attr_addattr_parse(c, sym("patching_rect"), sym("default"), sym("float64"), 0, "0. 0. 100. 6.");
    class_register(sym("box"), c);
    g_class = c;
}

} // namespace

// Later calls do nothing. A make_class that returned early counts as the one run too, and g_class
// then stays null.
extern "C" void rectbar_initclass(void) { std::call_once(g_once, make_class); }
