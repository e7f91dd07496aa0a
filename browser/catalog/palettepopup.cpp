/*
** browser/catalog/palettepopup.cpp
** The object palette pop-up: its generated patcher of captions, lines,
** class icons and category labels, laid out by the palette's grid; the
** icons' notices naming and inserting classes; hiding, with the patcher
** freed later on the main queue; and the toolbar command that opens it.
*/
#include "browser/catalog/palettepopup.h"

#include "browser/catalog/objdata.h"

#include "core/classes/class_record.h"
#include "patcher/patchers/generated_patcher.h"
#include "runtime/application/interface/interface.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/boxtext.h"
#include "qor/class.h"
#include "qor/colors.h"
#include "qor/dictionary.h"
#include "qor/jbox.h"
#include "qor/help.h"
#include "qor/jgraphics.h"
#include "qor/menu.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/patcher.h"
#include "qor/patcherview.h"
#include "qor/registry.h"
#include "qor/symbol.h"
#include "qor/systime.h"
#include "qor/translation.h"

#include "boxes/base/boxes_hooks.h"
#include "boxes/text/textfield.h"

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <new>
#include <string>
#include <unordered_map>

namespace {

using qor::catalog::PaletteLayout;
using qor::catalog::PaletteRect;

// Builds a patcher full of boxes for each showing of the palette and reacts to the notices that
// come back from them. palettepopup_toggle is the toolbar's way in: it hides a visible pop-up or
// has palettepopup_createwindow make the patcher, its boxes, their layout and last the view.
// Hiding the view reaches popup_notify, which queues the patcher for freeing, and the patcher's
// own "free" notice then clears the state that pointed into it. The tables of open pop-ups and
// hide times and the remembered category are shared by all pop-ups.
constexpr double kCaptionSize = 11.6;
// Bounds both the catalogue that palettepopup_catalogue writes and the entries that make_boxes
// reads.
constexpr int kMostCategories = 6;
constexpr double kCommentInset = 10;

qorclass *g_class = nullptr;
// The index last given to palettepopup_switchcategory. Index 0 needs no value of its own, since a
// new pop-up starts on the first category anyway.
int g_remembered = 0; // 0: none

symbol *sym(const char *text) { return gensym(text); }

std::unordered_map<symbol *, uint32_t> &hidetimes() {
    static std::unordered_map<symbol *, uint32_t> table;
    return table;
}

// The pop-up open for each toolbar command, so its button closes it.
std::unordered_map<symbol *, t_palettepopup *> &shown() {
    static std::unordered_map<symbol *, t_palettepopup *> table;
    return table;
}

// Callers pass a rectangle at -100, -100 as a parking place out of sight; layout() moves the boxes
// that are to be seen.
dictionary *box_dictionary(const char *qorclass, const PaletteRect &r) {
    dictionary *d = dictionary_new();
    dictionary_appendsym(d, sym("qorclass"), sym(qorclass));
    qor::generated_put_floats(d, "patching_rect", {r.x, r.y, r.width, r.height});
    return d;
}

// Accepts a null box, so a box that could not be made is simply left out of the layout.
void place(object *box, const PaletteRect &r) {
    if (box)
        object_attr_set_xywh(box, sym("patching_rect"), r.x, r.y, r.width, r.height);
}

object *caption(object *patcher, bool bold, const char *colour) {
    dictionary *d = box_dictionary("comment", {-100, -100, 10, 10});
    dictionary_appendsym(d, sym("fontname"), sym(systemfontname()));
    dictionary_appendfloat(d, sym("fontsize"), kCaptionSize);
    if (bold)
        dictionary_appendlong(d, sym("fontface"), 1);
    object *box = qor::generated_box_new(patcher, d);
    if (box)
        jcolor_linkcolor(box, sym(colour), sym("textcolor"));
    return box;
}

object *line(object *patcher, bool thick) {
    dictionary *d = box_dictionary("live.line", {-100, -100, 10, 10});
    if (thick)
        dictionary_appendfloat(d, sym("border"), 2);
    object *box = qor::generated_box_new(patcher, d);
    if (box)
        jcolor_linkcolor(box, sym("toolbar_disabled_active"), sym("linecolor"));
    return box;
}

// Black and white of the class's picture in the theme's colours.
void remap(object *icon, const char *table, double from, const char *colour) {
    // Preset to the source colour, so that if the lookup leaves it untouched the message maps the
    // colour to itself. The message holds the source colour in atoms 0 to 3 and the target in 4 to
    // 7.
    jrgba to{from, from, from, 1};
    jcolor_getcolor(sym(colour), &to, nullptr);
    atom a[8];
    for (int i = 0; i < 3; i++)
        atom_setfloat(a + i, from);
    atom_setfloat(a + 3, 1);
    atom_setfloat(a + 4, to.red);
    atom_setfloat(a + 5, to.green);
    atom_setfloat(a + 6, to.blue);
    atom_setfloat(a + 7, to.alpha);
    typedmess(icon, sym(table), 8, a);
}

// The class name travels in the box's "dataname", which is how popup_notify later knows which
// class the mouse is on. Attaching to the box is what brings those notices here. Null when the box
// could not be made.
object *icon(t_palettepopup *x, symbol *classname, int category) {
    char file[512];
    std::snprintf(file, sizeof file, "%s.svg", classname->name);
    dictionary *d = box_dictionary("svgcolor", {-100, -100, 1, 1});
    dictionary_appendsym(d, sym("filename"), sym(file));
    dictionary_appendsym(d, sym("dataname"), classname);
    dictionary_appendlong(d, sym("dataindex"), category);
    object *box = qor::generated_box_new(x->state->patcher, d);
    if (!box)
        return nullptr;
    object *o = jbox_get_object(box);
    remap(o, "remap_global", 1, "formatpalette_background");
    remap(o, "remap_off", 0, "toolbar_enabled_off");
    remap(o, "remap_mouseover", 0, "toolbar_active_unique");
    object_attach_byptr_register(x, box, sym("box"));
    return box;
}

// Measures the translated name in the bold font and size that the label uses; any other font would
// give tabs that do not fit their text.
double name_width(symbol *name) {
    t_jfont *font = jfont_create(systemfontname(), JGRAPHICS_FONT_SLANT_NORMAL, JGRAPHICS_FONT_WEIGHT_BOLD,
                                 kCaptionSize);
    double w = 0, h = 0;
    jfont_text_measure(font, gensym_tr(name->name)->name, &w, &h);
    jfont_destroy(font);
    return w;
}


// The primary classes come first, then the secondary ones, and that is the order of the icons in
// the grid. A missing key or an atom that is no symbol is passed over.
std::vector<symbol *> classes_of(dictionary *category) {
    std::vector<symbol *> out;
    for (const char *key : {"primary_classes", "secondary_classes"}) {
        qlong count = 0;
        atom *atoms = nullptr;
        if (dictionary_getatoms(category, sym(key), &count, &atoms) != QERR_NONE)
            continue;
        for (qlong i = 0; i < count; i++)
            if (atom_gettype(atoms + i) == ATOM_SYM)
                out.push_back(atom_getsym(atoms + i));
    }
    return out;
}

// Fills the state from the palette dictionary. It needs s.patcher to be set and forgets the
// earlier boxes without freeing them, as they belong to the patcher they were made in.
void make_boxes(t_palettepopup *x) {
    PaletteState &s = *x->state;
    s.namecaption = caption(s.patcher, true, "qorwindow_posttext");
    s.desccaption = caption(s.patcher, false, "qorwindow_posttext");
    s.divider = line(s.patcher, false);
    s.underline = line(s.patcher, true);
    s.categories.clear();
    s.largest = 0;
    qlong count = 0;
    atom *atoms = nullptr;
    if (s.palette && dictionary_getatoms(s.palette, sym("categories"), &count, &atoms) == QERR_NONE) {
        // The limit counts entries read, not categories made, so an entry skipped for want of a
        // name still uses up one of the six.
        for (qlong i = 0; i < count && i < kMostCategories; i++) {
            auto *d = static_cast<dictionary *>(atom_getobjclass(atoms + i, sym("dictionary")));
            symbol *name = nullptr;
            if (!d || dictionary_getsym(d, sym("name"), &name) != QERR_NONE || !name)
                continue;
            PaletteCategory c;
            c.name = name;
            // The index given to icon() is the place the category is about to take in
            // s.categories, so skipped entries leave no gap in the numbering.
            for (symbol *classname : classes_of(d))
                if (object *b = icon(x, classname, int(s.categories.size())))
                    c.icons.push_back(b);
            s.largest = std::max(s.largest, int(c.icons.size()));
            s.categories.push_back(std::move(c));
        }
    }
    // Known only after all categories are read, which is why labels and click areas are made in a
    // second pass. A single category gets a label but no click area, as there is nothing to switch
    // to.
    const bool tabs = s.categories.size() >= 2;
    for (PaletteCategory &c : s.categories) {
        dictionary *d = box_dictionary("comment", {-100, -100, 10, 10});
        dictionary_appendsym(d, sym("fontname"), sym(systemfontname()));
        dictionary_appendfloat(d, sym("fontsize"), kCaptionSize);
        dictionary_appendlong(d, sym("fontface"), 1);
        c.label = qor::generated_box_new(s.patcher, d);
        if (c.label)
            jcolor_linkcolor(c.label, sym("toolbar_enabled_off"), sym("textcolor"));
        if (tabs)
            if ((c.click = qor::generated_box_new(s.patcher, box_dictionary("clickscreen", {-100, -100, 1, 1}))))
                object_attr_setobj(c.click, sym("listener"), &x->ob);
    }
}

void set_text(object *box, const char *text) {
    if (!box)
        return;
    atom a;
    atom_setsym(&a, sym(text));
    typedmess(jbox_get_object(box), sym("set"), 1, &a);
}

// Computes the layout for the current category and moves the boxes to it. With labels set it also
// measures the names, places labels and click areas and keeps each tab's x and width, which later
// calls without labels need for the underline. The first call for a new patcher must therefore
// pass true.
void layout(t_palettepopup *x, bool labels) {
    PaletteState &s = *x->state;
    const bool tabs = s.categories.size() >= 2;
    if (!tabs)
        s.current = 0;
    const int n = s.categories.empty() ? 0 : int(s.categories[size_t(s.current)].icons.size());
    s.layout = PaletteLayout::of(n, int(s.categories.size()), s.largest);
    const PaletteLayout &l = s.layout;
    // With tabs, each category gives the same size, because the width follows the largest one and
    // the grid is a single row; switching tabs does not resize the view.
    if (s.view) {
        qrect r{};
        patcherview_get_rect(s.view, &r);
        r.width = l.width;
        r.height = l.height;
        patcherview_set_rect(s.view, &r);
    }
    if (!s.categories.empty())
        for (int i = 0; i < n; i++)
            place(s.categories[size_t(s.current)].icons[size_t(i)], l.icon(i));
    place(s.divider, {0, l.line_y, l.width, 0});
    // The captions take the room below the line: a comment keeps the height
    // it is given when its text is one line, and none would cut its text.
    const double below = l.height - l.line_y;
    place(s.namecaption, {8, l.line_y, 100, below});
    place(s.desccaption, {108, l.line_y, l.width - 108, below});
    if (labels) {
        std::vector<double> widths;
        for (PaletteCategory &c : s.categories)
            widths.push_back(name_width(c.name));
        const std::vector<PaletteRect> at = l.labels(widths);
        for (size_t i = 0; i < s.categories.size(); i++) {
            PaletteCategory &c = s.categories[i];
            // The comment insets its text: wide enough that a name never
            // wraps, while the tab keeps the name's width.
            place(c.label, {at[i].x, at[i].y, at[i].width + kCommentInset, at[i].height});
            // The click area takes the tab's own rectangle without the inset, so that it does not
            // reach into the next tab. With a single category it is null and place() does nothing.
            place(c.click, at[i]);
            set_text(c.label, gensym_tr(c.name->name)->name);
            c.x = at[i].x;
            c.width = at[i].width;
        }
    }
    if (tabs && !s.categories.empty()) {
        const PaletteCategory &c = s.categories[size_t(s.current)];
        place(s.underline, {c.x + 2, 25, c.width, 3});
    }
}

void show_labels(t_palettepopup *x, bool visible) {
    for (PaletteCategory &c : x->state->categories)
        if (c.label)
            jbox_set_hidden(c.label, visible ? 0 : 1);
}

// Hiding is reported from within the view's own notice, so the patcher that the view shows is only
// marked here and freed when the queue element runs.
void free_patcher_later(t_palettepopup *x) {
    PaletteState &s = *x->state;
    s.tofree = s.patcher;
    qelem_set(s.freer);
}

// Frees the patcher it was set for only: a pop-up built again before it
// ran keeps its new patcher.
void run_freer(t_palettepopup *x) {
    PaletteState &s = *x->state;
    object *p = s.tofree;
    // Cleared before the free, because palettepopup_createwindow compares pointers: a stale value
    // could match a new patcher that got the same address, which would then be taken for one about
    // to go.
    s.tofree = nullptr;
    if (p)
        object_free(p); // the current one's "free" notice forgets patcher and view
}

// The view the palette inserts into, followed until it goes: a pop-over
// whose view is freed goes with it.
void set_ownerview(t_palettepopup *x, object *view) {
    PaletteState &s = *x->state;
    // Returning early for the same view keeps the attachment from being made twice. A null view
    // just lets go of the old one.
    if (s.ownerview == view)
        return;
    if (s.ownerview)
        object_detach_byptr(x, s.ownerview);
    s.ownerview = view;
    if (view)
        object_attach_byptr_register(x, view, sym("nobox"));
}

// Turns the button's state off and, if the owner view is still known and has the method, asks it
// to redraw its commands.
void command_off(t_palettepopup *x) {
    PaletteState &s = *x->state;
    if (!s.command)
        return;
    jmenu_command_setstate(s.command, 0);
    if (s.ownerview && zgetfn(s.ownerview, sym("commandupdate")))
        object_method(s.ownerview, sym("commandupdate"));
}

void *popup_new() {
    auto *x = static_cast<t_palettepopup *>(object_alloc(g_class));
    if (!x)
        return nullptr;
    x->state = new (std::nothrow) PaletteState;
    if (!x->state) {
        // state is null here, and popup_free returns at once for that.
        object_free(x);
        return nullptr;
    }
    x->state->freer = qelem_new(x, reinterpret_cast<qelemfn>(run_freer));
    return x;
}

void popup_free(t_palettepopup *x) {
    if (!x->state)
        return;
    PaletteState &s = *x->state;
    // Erases each command that leads to this pop-up, taking the next iterator from erase, since
    // the erased one is no longer valid. An entry left behind would have palettepopup_toggle read
    // freed memory.
    for (auto it = shown().begin(); it != shown().end();)
        it = it->second == x ? shown().erase(it) : std::next(it);
    // The queue element goes before the state, so run_freer cannot be called for a pop-up that is
    // gone.
    if (s.freer)
        qelem_free(s.freer);
    // tofree may be the current patcher, which is freed further down; the comparison keeps it from
    // being freed twice.
    if (s.tofree && s.tofree != s.patcher)
        object_free(s.tofree);
    object *p = s.patcher;
    s.patcher = nullptr;
    if (s.view)
        object_detach_byptr(x, s.view);
    set_ownerview(x, nullptr);
    if (p) {
        // Detached first, so that the patcher's "free" notice does not come back to a state that
        // is being torn down.
        object_detach_byptr(x, p);
        object_free(p);
    }
    delete x->state;
    x->state = nullptr;
}

// Without a view the palette opens with a null command, that is, in a window of its own and not as
// a toolbar pop-up; otherwise the existing view is brought up.
void popup_dblclick(t_palettepopup *x) {
    if (!x->state->view)
        palettepopup_createwindow(x, nullptr);
    else
        object_method(x->state->view, sym("vis"));
}

// A click outside the pop-up hides it as its button would.
void popup_clickinscreen(t_palettepopup *x) {
    if (object *view = x->state->view)
        object_attr_setlong(view, sym("visible"), 0);
}

void popup_clickscreen_mousedown(t_palettepopup *x, object *area, object *, qlong, double, double) {
    PaletteState &s = *x->state;
    // The null test on area matters: a category whose click area was not made holds null and would
    // otherwise match a null sender.
    for (size_t i = 0; i < s.categories.size(); i++)
        if (area && s.categories[i].click == area)
            palettepopup_switchcategory(x, int(i));
}

// Empty for a class without a key, so the caption is then the bare class name.
std::string insert_shortcut(symbol *classname) {
    symbol *key = interface_lookupinsertobj(classname);
    if (!key || !*key->name)
        return "";
    // Two spaces, then the key between thin spaces in parentheses.
    return std::string("  (\xE2\x80\x89") + key->name + "\xE2\x80\x89)";
}

// Looks in the class's reference information first, if the hook is set, and then in the
// catalogue's entry. The result is never null, so it can go straight to set_text.
const char *digest_of(symbol *classname) {
    auto refinfo = qor::boxes_hooks().class_refinfo;
    const char *text = nullptr;
    if (dictionary *info = refinfo ? refinfo(sym("box"), classname) : nullptr)
        if (dictionary_getstring(info, sym("digest"), &text) == QERR_NONE && text)
            return text;
    if (dictionary *entry = objdata_getobject(classname))
        if (dictionary_getstring(entry, sym("digest"), &text) == QERR_NONE && text)
            return text;
    return "";
}

// Sorts notices by sender: first the owner view, then the patcher, then the pop-up's view, and
// last the icons, recognised by their "dataname". Once run_freer frees an older patcher after a
// rebuild, its notice no longer matches s.patcher and the new state stays as it is.
void *popup_notify(t_palettepopup *x, symbol *, symbol *msg, void *sender, void *data) {
    PaletteState &s = *x->state;
    if (sender && sender == s.ownerview && msg == sym("free")) {
        // Let go of the view before freeing the patcher: that free comes back here and calls
        // command_off, which must not send "commandupdate" to a view that is itself being freed.
        set_ownerview(x, nullptr);
        if (s.patcher)
            object_free(s.patcher); // its "free" notice forgets it
        return nullptr;
    }
    if (sender && sender == s.patcher && msg == sym("free")) {
        object_detach_byptr(x, s.patcher);
        if (s.view)
            object_detach_byptr(x, s.view);
        s.patcher = s.view = nullptr;
        s.namecaption = s.desccaption = s.divider = s.underline = nullptr;
        // The boxes go with their patcher, so their pointers are dropped and not freed.
        s.categories.clear();
        command_off(x);
        // command_off needs s.command, so the command is cleared only after the button is off and
        // the table entry is gone.
        if (s.command)
            shown().erase(s.command);
        s.command = nullptr;
        return nullptr;
    }
    if (sender && sender == s.view && msg == sym("attr_modified")) {
        symbol *name = data ? static_cast<symbol *>(object_method(data, sym("getname"))) : nullptr;
        // Only the change to hidden counts; showing the view sends the same notice and is ignored.
        if (name == sym("visible") && !object_attr_getlong(s.view, sym("visible"))) {
            if (s.command) {
                jmenu_command_setstate(s.command, 0);
                popchecker_hide(s.command);
                if (s.ownerview && zgetfn(s.ownerview, sym("commandupdate")))
                    object_method(s.ownerview, sym("commandupdate"));
            }
            free_patcher_later(x);
        }
        return nullptr;
    }
    auto *box = static_cast<object *>(sender);
    symbol *classname = box ? object_attr_getsym(box, sym("dataname")) : nullptr;
    if (!classname)
        return nullptr;
    if (msg == sym("mouseenter")) {
        // A single category's label lies on the same line as the captions, so it is hidden to make
        // room for the class name.
        if (s.categories.size() == 1)
            show_labels(x, false);
        const std::string name = std::string(classname->name) + insert_shortcut(classname);
        set_text(s.namecaption, name.c_str());
        set_text(s.desccaption, digest_of(classname));
        // A name too long for its column pushes the description along
        // rather than wrapping.
        const double width = std::max(100.0, textfield_onelinewidth(s.namecaption));
        const double height = s.layout.height - s.layout.line_y;
        place(s.namecaption, {8, s.layout.line_y, width, height});
        place(s.desccaption, {8 + width, s.layout.line_y, s.layout.width - 8 - width, height});
    } else if (msg == sym("mouseleave")) {
        set_text(s.namecaption, "");
        set_text(s.desccaption, "");
    } else if (msg == sym("mouseup") && s.ownerview) {
        palettepopup_insert(x, classname);
    }
    return nullptr;
}

// Does nothing with what it is sent; it is the only method the "webtest" class is given.
void webtest_notify(object *, symbol *, symbol *, void *, void *) {}

void make_classes() {
    qorclass *c = class_new("palettepopup", qor::as_method(popup_new), qor::as_method(popup_free),
                            sizeof(t_palettepopup), nullptr, 0);
    if (!c)
        return;
    class_addmethod(c, qor::as_method(popup_dblclick), "dblclick", ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(popup_clickscreen_mousedown), "clickscreen_mousedown", ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(popup_clickinscreen), "clickinscreen", 0);
    class_addmethod(c, qor::as_method(popup_notify), "notify", ATOM_CANT, 0);
    class_register(sym("box"), c);
    g_class = c;
    qorclass *w = class_new("webtest", nullptr, nullptr, sizeof(object), nullptr, 0);
    if (w) {
        class_addmethod(w, qor::as_method(webtest_notify), "notify", ATOM_CANT, 0);
        class_register(sym("box"), w);
    }
}

// Attribute texts, not box texts: a box text would make a whole new box's
// dictionary of them and every setting would be lost.
dictionary *patcher_settings() {
    // mayquote keeps a translated title with spaces together as one value of @title. The rectangle
    // is only a start: palettepopup_createwindow sets "defrect" again once the layout is known.
    return dictionary_sprintf("@defrect %.6f %.6f %.6f %.6f @title %s @presentation 0 @toolbarvisible 0 @noedit 1",
                              200.0, 200.0, 600.0, 400.0, mayquote(gensym_tr("Palette")->name));
}

// Makes the view that holds the patcher as a toolbar pop-up for that command, with this pop-up as
// its owner. Null when the options or the view cannot be made.
object *holder_view(t_palettepopup *x, symbol *command) {
    PaletteState &s = *x->state;
    dictionary *options =
        dictionary_sprintf("@autodismiss 1 @followownerview 1 @borderthickness 1. @bordercolor 0.85 0.85 0.85 1.0 "
                           "@bordercornersize 8. @candragbackground 0 @toolbaroffset 3 @positioninsidetoolbar 1 "
                           "@drawarrow 1 @animationtime 150 @animationgrowpos 1 @toolbarcmd %s",
                           command->name);
    if (!options)
        return nullptr;
    atom owner;
    atom_setobj(&owner, s.ownerview);
    dictionary_appendatoms_flags(options, sym("ownerview"), 1, &owner, 1); // borrowed
    atom a[3];
    atom_setobj(a, s.patcher);
    atom_setsym(a + 1, sym("jpopupholder"));
    atom_setobj(a + 2, options);
    auto *view = static_cast<object *>(object_new_typed(sym("nobox"), sym("patcherview"), 3, a));
    // The options serve only to make the view. The owner view in them is flagged as borrowed, so
    // freeing the dictionary leaves it alone.
    object_free(options);
    if (view)
        object_attr_setobj(view, sym("owner"), &x->ob);
    return view;
}

} // namespace

// Runs make_classes once however often it is called; palettepopup_new calls it, so a caller need
// not.
void palettepopup_initclass() {
    static std::once_flag once;
    std::call_once(once, make_classes);
}

// Keeps the palette's pointer and not a copy. make_boxes reads it again at each showing, so the
// dictionary must outlive the pop-up.
t_palettepopup *palettepopup_new(dictionary *palette, object *ownerview) {
    palettepopup_initclass();
    auto *x = static_cast<t_palettepopup *>(object_new(sym("box"), sym("palettepopup")));
    if (!x)
        return nullptr;
    x->state->palette = palette;
    set_ownerview(x, ownerview);
    return x;
}

void palettepopup_createwindow(t_palettepopup *x, symbol *command) {
    PaletteState &s = *x->state;
    // A patcher still in use means the palette is already open. One that is only waiting to be
    // freed does not count, so the palette can be reopened before the queue has run.
    if (s.patcher && s.patcher != s.tofree)
        return;
    s.command = command;
    s.current = 0;
    s.patcher = qor::generated_patcher_new(patcher_settings());
    if (!s.patcher)
        return;
    jpatcher_set_locked(s.patcher, 1);
    object_attr_setlong(s.patcher, sym("enablehscroll"), 0);
    object_attr_setlong(s.patcher, sym("enablevscroll"), 0);
    jcolor_linkcolor(s.patcher, sym("formatpalette_background"), sym("locked_bgcolor"));
    object_attach_byptr_register(x, s.patcher, sym("nobox"));
    // The order matters: layout() places the boxes made here, and the size it computes goes into
    // "defrect" before the view is made.
    make_boxes(x);
    layout(x, true);
    // Where the holder starts: beside the command's button, which it then
    // places itself against.
    qrect button{};
    qlong bar = -1;
    if (command && s.ownerview && zgetfn(s.ownerview, sym("gettoolbaritemscreenboundsandbar")))
        object_method(s.ownerview, sym("gettoolbaritemscreenboundsandbar"), command, &button, &bar);
    const bool beside = bar == 2 || bar == 3;
    atom r[4];
    // A button at 10, 40 of size 30 by 24 puts the pop-up at 43, 40 for bars 2 and 3 and at 10,
    // 67, below the button, for others. Without an answer from the owner view the button stays
    // empty and the start is 0, 0.
    atom_setfloat(r, button.width > 0 ? (beside ? button.x + button.width + 3 : button.x) : 0);
    atom_setfloat(r + 1, button.height > 0 ? (beside ? button.y : button.y + button.height + 3) : 0);
    atom_setfloat(r + 2, s.layout.width);
    atom_setfloat(r + 3, s.layout.height);
    object_attr_setvalueof(s.patcher, sym("defrect"), 4, r);
    if (command) {
        // The remembered index may come from a palette with more categories, hence the test
        // against this one's count. palettepopup_switchcategory does its own layout, so just one
        // of the two branches' calls is needed.
        if (s.categories.size() >= 2 && g_remembered > 0 && size_t(g_remembered) < s.categories.size())
            palettepopup_switchcategory(x, g_remembered);
        else
            layout(x, false);
        s.view = holder_view(x, command);
        if (s.view) {
            object_attr_setlong(s.view, sym("visible"), 1);
            show_labels(x, true);
        }
        shown()[command] = x;
    } else {
        layout(x, false);
        object_method(s.patcher, sym("vis"));
        s.view = jpatcher_get_firstview(s.patcher);
    }
    // From here on, hiding the view reaches popup_notify, which turns the button off and has the
    // patcher freed.
    if (s.view)
        object_attach_byptr_register(x, s.view, sym("nobox"));
}

// Parks the old category's icons out of sight before placing the new ones, as both would otherwise
// share the same cells. The current index and one out of range are ignored. Labels do not move, so
// layout() is called without them.
void palettepopup_switchcategory(t_palettepopup *x, int index) {
    PaletteState &s = *x->state;
    if (index < 0 || size_t(index) >= s.categories.size() || index == s.current)
        return;
    for (object *b : s.categories[size_t(s.current)].icons)
        place(b, {-100, -100, 10, 10});
    s.current = index;
    g_remembered = index;
    layout(x, false);
}

int palettepopup_remembered() { return g_remembered; }

// Does nothing without an owner view, without a class or when the view has no "insertincenter"
// method.
void palettepopup_insert(t_palettepopup *x, symbol *classname) {
    object *view = x->state->ownerview;
    if (view && classname && zgetfn(view, sym("insertincenter")))
        object_method(view, sym("insertincenter"), classname);
}

void popchecker_hide(symbol *command) {
    if (command)
        hidetimes()[command] = systime_ms();
}

// Gives 0 for a command whose pop-up has not been hidden yet.
uint32_t popchecker_hidetime(symbol *command) {
    auto found = hidetimes().find(command);
    return found == hidetimes().end() ? 0 : found->second;
}

// Writes the form that make_boxes and classes_of read: a "categories" list of dictionaries, each
// with a name and two class lists.
dictionary *palettepopup_catalogue() {
    dictionary *d = dictionary_new();
    std::vector<atom> categories;
    for (symbol *name : objdata_palettecategories()) {
        if (categories.size() == size_t(kMostCategories))
            break;
        std::vector<atom> classes;
        for (symbol *member : objdata_categorymembers(name)) {
            dictionary *entry = objdata_getobject(member);
            qlong flags = 0;
            // Only members with an entry of their own whose flags include OBJDATA_PALETTE get an
            // icon; a category in which none does is still listed, with no classes.
            if (entry && dictionary_getlong(entry, sym("flags"), &flags) == QERR_NONE && (flags & OBJDATA_PALETTE)) {
                atom a;
                atom_setsym(&a, member);
                classes.push_back(a);
            }
        }
        dictionary *c = dictionary_new();
        dictionary_appendsym(c, sym("name"), name);
        dictionary_appendatoms(c, sym("primary_classes"), qlong(classes.size()), classes.data());
        dictionary_appendatoms(c, sym("secondary_classes"), 0, nullptr);
        atom a;
        atom_setobj(&a, c);
        categories.push_back(a);
    }
    dictionary_appendatoms(d, sym("categories"), qlong(categories.size()), categories.data());
    return d;
}

void palettepopup_toggle(object *view, symbol *command) {
    auto found = shown().find(command);
    // A pop-up dismissed by a click outside is hidden but not yet freed: the
    // button opens a new one then.
    if (found != shown().end() && found->second->state->view &&
        object_attr_getlong(found->second->state->view, sym("visible"))) {
        // Hiding is all that is needed: popup_notify answers the change by turning the button off
        // and queueing the patcher.
        object_attr_setlong(found->second->state->view, sym("visible"), 0);
        return;
    }
    // One palette a run, built again for each showing from the catalogue.
    static dictionary *palette = nullptr;
    static t_palettepopup *popup = nullptr;
    if (!popup) {
        palette = palettepopup_catalogue();
        popup = palettepopup_new(palette, view);
    }
    if (!popup)
        return;
    // The one pop-up serves whichever view the button was pressed in, so the owner is changed
    // before the window is made; its button's place is asked from that view.
    set_ownerview(popup, view);
    palettepopup_createwindow(popup, command);
    jmenu_command_setstate(command, 1);
}
