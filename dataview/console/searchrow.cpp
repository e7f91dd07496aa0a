/*
** dataview/console/searchrow.cpp
** The console's search rows: their boxes in the console patcher, the
** criterion and value menus behind the click screens, the minus and plus
** buttons, the labels cut to fit, and the layout of a row's nine parts
** shared out by a stretchable resizer.
*/
#include "dataview/console/searchrow.h"

#include "dataview/console/qorwindow.h"
#include "dataview/console/qorwindowcontroller.h"
#include "core/classes/class_record.h"
#include "core/objects/object_serial.h"
#include "patcher/editing/patcher_editing.h"
#include "styles/colorpopup/clickscreen.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/boxtext.h"
#include "qor/class.h"
#include "qor/colors.h"
#include "qor/defer.h"
#include "qor/dictionary.h"
#include "qor/help.h"
#include "qor/jbox.h"
#include "qor/message.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/patcher.h"
#include "qor/symbol.h"
#include "qor/translation.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <mutex>
#include <string>
#include <utility>

namespace {

// Null until make_class succeeds; searchrow_alloc hands it to object_alloc, so no row can be made
// before searchrow_initclass has run.
qorclass *g_class = nullptr;

symbol *sym(const char *text) { return gensym(text); }

const char *const kArrow = "  \xE2\x96\xBE"; // two blanks and U+25BE
constexpr double kFontSize = 12;

// The row holds its controller as a plain object pointer. The cast is right only while
// searchrow_new is given a qorwindowcontroller; null passes through unchanged.
qorwindowcontroller *controller_of(searchrow *x) {
    return reinterpret_cast<qorwindowcontroller *>(x->controller);
}

object *patcher_of(searchrow *x) {
    qorwindowcontroller *c = controller_of(x);
    return c ? c->patcher : nullptr;
}

// Every value goes into the box's dictionary as a value: a font name
// with blanks stays one.
dictionary *box_dictionary(const char *qorclass, std::initializer_list<double> rect) {
    // The rectangle must hold exactly four numbers, as r has room for four and four are appended.
    // The caller owns the dictionary and hands it on to make, which frees it.
    dictionary *d = dictionary_new();
    if (!d)
        return nullptr;
    dictionary_appendsym(d, sym("qorclass"), sym(qorclass));
    atom r[4];
    int i = 0;
    for (double v : rect)
        atom_setfloat(r + i++, v);
    dictionary_appendatoms(d, sym("patching_rect"), 4, r);
    return d;
}

// At most eight numbers, as float atoms; their count.
short floats(std::initializer_list<double> values, atom (&out)[8]) {
    short n = 0;
    for (double v : values)
        if (n < 8)
            atom_setfloat(out + n++, v);
    return n;
}

void add_floats(dictionary *d, const char *key, std::initializer_list<double> values) {
    atom a[8];
    const short n = floats(values, a);
    dictionary_appendatoms(d, sym(key), n, a);
}

// Takes over the dictionary: it is freed whether or not a box came of it, so callers must not
// touch it afterwards. A null dictionary or a row without a patcher gives null, which place, show
// and searchrow_freeobjects all accept.
object *make(searchrow *x, dictionary *d) {
    object *patcher = patcher_of(x);
    if (!d)
        return nullptr;
    object *box = patcher ? newobject_fromdictionary(patcher, d) : nullptr;
    object_free(d);
    return box;
}

object *clickscreen(searchrow *x) {
    object *box = make(x, box_dictionary("clickscreen", {0, 0, 100, 100}));
    // As listener, the row gets the screen's presses through the two methods make_class adds. They
    // are handed the screen itself, which is how one row tells its screens apart.
    if (box)
        object_attr_setobj(box, sym("listener"), x);
    return box;
}

// Null text leaves the label empty until show fills it, as for the criterion and the value. The
// 100 by 100 rectangle only serves until searchrow_resized places the box.
object *label(searchrow *x, const char *text) {
    dictionary *d = box_dictionary("comment", {0, 0, 100, 100});
    if (!d)
        return nullptr;
    dictionary_appendsym(d, sym("fontname"), sym(systemfontname()));
    dictionary_appendfloat(d, sym("fontsize"), kFontSize);
    add_floats(d, "textcolor", {0.9, 0.9, 0.9, 1});
    // The last number is the alpha: at 0 the red does not show and the row's panel is seen behind
    // the text.
    add_floats(d, "bgcolor", {0.8, 0, 0, 0});
    dictionary_appendlong(d, sym("fontface"), 1);
    if (text)
        dictionary_appendsym(d, sym("text"), sym(text));
    object *box = make(x, d);
    // The link needs the finished box, so it follows make; the literal color in the dictionary is
    // what the box starts with.
    if (box)
        jcolor_linkcolor(box, sym("qorwindow_posttext"), sym("textcolor"));
    return box;
}

// Sends the colors as one message of float atoms. floats keeps no more than eight, just the number
// each call in icon passes.
void remap(object *icon, const char *message, std::initializer_list<double> colors) {
    atom a[8];
    const short n = floats(colors, a);
    object_method_typed(icon, sym(message), n, a, nullptr);
}

object *icon(searchrow *x, const char *file) {
    // The icon starts outside the visible area at one pixel in size, and shows up only once
    // searchrow_resized has placed it.
    dictionary *d = box_dictionary("svgcolor", {-100, -100, 1, 1});
    if (!d)
        return nullptr;
    dictionary_appendsym(d, sym("filename"), sym(file));
    dictionary_appendlong(d, sym("draggable"), 0);
    object *box = make(x, d);
    if (!box)
        return nullptr;
    remap(box, "remap_global", {1, 1, 1, 1, 1, 1, 1, 0});
    remap(box, "remap_off", {0, 0, 0, 1, 0.9, 0.9, 0.9, 1});
    remap(box, "remap_mouseover", {0, 0, 0, 1, 0.9, 0.9, 0.9, 1});
    jcolor_linkcolor(box, sym("qorwindow_posttext"), sym("off_remap"));
    jcolor_linkcolor(box, sym("qorwindow_posttext"), sym("mouseover_remap"));
    return box;
}

object *separator(searchrow *x) {
    dictionary *d = box_dictionary("live.line", {0, 0, 100, 100});
    if (!d)
        return nullptr;
    add_floats(d, "linecolor", {0.5, 0.5, 0.5, 1});
    return make(x, d);
}

object *background(searchrow *x) {
    dictionary *d = box_dictionary("panel", {0, 0, 100, 100});
    if (!d)
        return nullptr;
    dictionary_appendlong(d, sym("rounded"), 0);
    add_floats(d, "bgcolor", {0.37, 0.38, 0.39, 1});
    object *box = make(x, d);
    if (box)
        jcolor_linkcolor(box, sym("inspector_background"), sym("bgcolor"));
    return box;
}

// A long of -1 stands for "Any". The type is tested first, so symbols and objects never match.
bool is_any(const atom &a) { return atom_gettype(&a) == ATOM_LONG && atom_getlong(&a) == -1; }

// An object is live when its serial still leads back to the same pointer. A serial of zero counts
// as dead, so an object must have been given one before this can answer true.
bool live(object *ob) {
    const uint64_t serial = ob ? qor::object_serial_peek(ob) : 0;
    return serial && qor::object_byserial(serial) == ob;
}

// A null or nameless patcher gives an empty string, so the result can go straight into a menu
// entry or label.
std::string patcher_name(object *patcher) {
    symbol *name = patcher ? jpatcher_get_name(patcher) : nullptr;
    return name ? name->name : "";
}

// The translated format with its one "%s" filled, whatever its length.
std::string fill(const char *format, const std::string &with) {
    std::string text = str_tr(format);
    // The name is spliced in rather than run through a printf call, so a percent sign in it stays
    // as it is. Only the first "%s" is replaced, and a translation without one comes back
    // unchanged.
    const size_t at = text.find("%s");
    if (at != std::string::npos)
        text.replace(at, 2, with);
    return text;
}

// "<class> <name> (in <patcher>)", the name only for a "print" object.
std::string object_entry(object *ob) {
    symbol *cls = object_classname(ob);
    std::string name;
    // The method is looked up before it is called, and the answer starts as null, so a "print"
    // object without a name is listed like any other object.
    if (cls == sym("print") && zgetfn(ob, sym("postname"))) {
        symbol *answer = nullptr;
        object_method(ob, sym("postname"), &answer);
        if (answer)
            name = answer->name;
    }
    // A "print" object named "foo" in patcher "main" reads "print foo (in main)"; a "button" there
    // reads "button (in main)", as the second blank is added only after a name.
    std::string text = cls ? cls->name : "";
    text += ' ';
    text += name;
    if (!name.empty())
        text += ' ';
    text += fill("(in %s)", patcher_name(object_patcher(ob)));
    return text;
}

std::string value_text(searchrow *x) {
    const atom &v = x->value;
    if (is_any(v))
        return str_tr("Any");
    if (atom_gettype(&v) == ATOM_SYM)
        return atom_getsym(&v)->name;
    if (atom_gettype(&v) == ATOM_OBJ) {
        // Liveness is settled before anything is asked of the object, as the row does not keep it
        // alive. For a dead one the label falls back on the name searchrow_setvalue stored.
        object *ob = static_cast<object *>(atom_getobj(&v));
        if (!live(ob))
            return x->valuename ? x->valuename->name : "";
        if (x->criterion == SEARCHROW_PATCHER || object_classname(ob) == sym("jpatcher"))
            return patcher_name(ob);
        symbol *cls = object_classname(ob);
        return cls ? cls->name : "";
    }
    return "";
}

// The label's text cut to its width, an arrow after it.
void show(object *labelbox, const std::string &text) {
    if (!labelbox)
        return;
    // The cut depends on the label's width at this moment. searchrow_resized only moves the boxes,
    // so after a change of width the texts fit again only once searchrow_update has run.
    qrect r{};
    jbox_get_patching_rect(labelbox, &r);
    atom a[3];
    atom_setsym(a, gensym(text.c_str()));
    // Four pixels are held back from the width: a label 100 wide has its text cut to 96.
    atom_setlong(a + 1, std::lround(r.width - 4));
    atom_setsym(a + 2, sym(kArrow));
    object_method_typed(labelbox, sym("setwithtruncation"), 3, a, nullptr);
}

void place(object *box, double px, double py, double w, double h) {
    if (!box)
        return;
    const qrect r{px, py, w, h};
    jbox_set_patching_rect(box, &r);
}

// The width comes from the view's "rect" once there is a view, and before that from the patcher's
// "defrect". With neither, or with fewer than four numbers read, it is 0, and searchrow_widths
// then falls back on its minimums.
double view_width(qorwindowcontroller *c) {
    double r[4] = {0, 0, 0, 0};
    object *of = c && c->view ? c->view : (c ? c->patcher : nullptr);
    // A non-null source implies a non-null controller, so this first test must stay ahead of the
    // read of c->view.
    if (of && object_attr_getdouble_array(of, sym(c->view ? "rect" : "defrect"), 4, r) >= 4)
        return r[2];
    return 0;
}

object *active_patcher(searchrow *x) {
    object *view = qorwindowcontroller_getactivepatcherview(x->controller);
    return view ? static_cast<object *>(object_attr_getobj(view, sym("patcher"))) : nullptr;
}

// One menu at a time: a press while another is up is ignored.
struct MenuGuard {
    // The flag lives in the controller, so the guard covers all rows of one console, while another
    // console's rows have their own.
    qorwindowcontroller *c;
    // True only for the guard that raised the flag. Without it, a refused press would clear the
    // flag on its way out while the first menu is still up. A null controller never holds, so no
    // menu opens.
    bool held = false;
    explicit MenuGuard(qorwindowcontroller *controller) : c(controller) {
        if (c && !c->menushowing) {
            c->menushowing = 1;
            held = true;
        }
    }
    ~MenuGuard() {
        if (held)
            c->menushowing = 0;
    }
};

void criterion_menu(searchrow *x, object *view) {
    t_jpopupmenu *menu = jpopupmenu_create();
    if (!menu)
        return;
    jpopupmenu_setstandardstyle(menu, 1, 0, 0);
    // The criterion constants double as item ids, so the choice can be stored as the criterion
    // without a table.
    for (long k = SEARCHROW_CLASS; k <= SEARCHROW_OBJECT; k++)
        jpopupmenu_additem(menu, int(k), searchrow_criteriatostring(k), nullptr, 0, 0, nullptr);
    const int choice = jpopupmenu_popup_nearbox(menu, x->criterionlabel, view, int(x->criterion));
    jpopupmenu_destroy(menu);
    // A result outside the criteria, or the criterion already set, leaves the row and its value
    // untouched.
    if (choice < SEARCHROW_CLASS || choice > SEARCHROW_OBJECT || choice == x->criterion)
        return;
    // A new criterion starts at "Any", because the old value belongs to the old one: a class
    // symbol, for instance, names no patcher.
    atom any;
    atom_setlong(&any, -1);
    searchrow_setvalue(x, choice, &any, 0);
    searchrow_update(x);
}

void value_menu(searchrow *x, object *view) {
    // Fetched once and used twice: the menu is built from it, and it decides below whether item 2
    // is the "this patcher" entry. Both must see the same pointer.
    object *active = active_patcher(x);
    std::vector<atom> values;
    t_jpopupmenu *menu = searchrow_createvaluemenu(x, active, values);
    if (!menu)
        return;
    const int choice = jpopupmenu_popup_nearbox(menu, x->valuelabel, view, 0);
    jpopupmenu_destroy(menu);
    // Item 1 is "Any" and item n stands for values[n - 2], so a choice of 3 takes values[1]. Any
    // other result changes no value.
    if (choice == 1) {
        atom any;
        atom_setlong(&any, -1);
        searchrow_setvalue(x, x->criterion, &any, 0);
    } else if (choice >= 2 && size_t(choice - 2) < values.size()) {
        // The second item is the active patcher only when there is one, since
        // searchrow_createvaluemenu then adds it first. Without one, item 2 is an ordinary patcher
        // and the row must not follow the active patcher.
        const bool thispatcher = x->criterion == SEARCHROW_PATCHER && choice == 2 && active;
        searchrow_setvalue(x, x->criterion, &values[size_t(choice - 2)], thispatcher);
    }
    // Runs whatever the choice was, so a menu closed without one also sends "searchchanged" and
    // cuts the labels anew.
    searchrow_update(x);
}

void searchrow_mousedown_method(searchrow *x, object *screen, object *view, qlong modifiers, double px,
                                double py) {
    searchrow_clickscreen_mousedown(x, screen, view, modifiers, px, py);
}

void searchrow_mouseup_method(searchrow *x, object *screen, object *view, qlong modifiers, double px, double py) {
    searchrow_clickscreen_mouseup(x, screen, view, modifiers, px, py);
}

void *searchrow_alloc(symbol *, qlong argc, atom *argv) {
    auto *x = static_cast<searchrow *>(object_alloc(g_class));
    if (!x)
        return nullptr;
    // A new row is a Class row set to "Any".
    x->criterion = SEARCHROW_CLASS;
    atom_setlong(&x->value, -1);
    // Must be set before the boxes are made, as make finds the patcher through it. An argument
    // that is no object leaves it null, and the row then has no boxes.
    x->controller = argc > 0 && atom_gettype(argv) == ATOM_OBJ ? static_cast<object *>(atom_getobj(argv)) : nullptr;
    searchrow_makeobjects(x);
    return x;
}

void make_class() {
    // ATOM_GIMME hands searchrow_alloc its arguments as an atom list, which is how searchrow_new
    // passes the controller.
    qorclass *c = class_new("searchrow", qor::as_method(searchrow_alloc), qor::as_method(searchrow_free),
                            sizeof(searchrow), nullptr, ATOM_GIMME, 0);
    if (!c)
        return;
    // ATOM_CANT marks a method called from C with raw pointers and doubles, not from a typed
    // message. The name and the argument list must match what the click screen sends.
    class_addmethod(c, qor::as_method(searchrow_mousedown_method), "clickscreen_mousedown", ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(searchrow_mouseup_method), "clickscreen_mouseup", ATOM_CANT, 0);
    // The name space must stay the one searchrow_new asks for, or the class is not found there.
    class_register(sym("nobox"), c);
    g_class = c;
}

} // namespace

extern "C" {

void searchrow_initclass(void) {
    static std::once_flag once;
    // searchrow_new comes through here for each row, yet registration happens once, even with
    // calls from several threads. The click screen class goes first because every row makes boxes
    // of it.
    std::call_once(once, [] {
        clickscreen_initclass();
        make_class();
    });
}

searchrow *searchrow_new(object *controller) {
    searchrow_initclass();
    atom a;
    atom_setobj(&a, controller);
    return static_cast<searchrow *>(object_new_typed(sym("nobox"), sym("searchrow"), 1, &a));
}

// Leaves the row's boxes alone, since they sit in the patcher. searchrow_freeobjects has to be
// called while the row still exists to take them out.
void searchrow_free(searchrow *) {}

void searchrow_makeobjects(searchrow *x) {
    // Made back to front: the panel first, the click screens over what
    // they catch presses for.
    x->background = background(x);
    x->separator = separator(x);
    x->criterionlabel = label(x, nullptr);
    x->islabel = label(x, str_tr("is"));
    x->valuelabel = label(x, nullptr);
    x->minusicon = icon(x, "minus.svg");
    x->plusicon = icon(x, "plus.svg");
    x->criterionscreen = clickscreen(x);
    x->valuescreen = clickscreen(x);
    x->minusscreen = clickscreen(x);
    x->plusscreen = clickscreen(x);
}

void searchrow_freeobjects(searchrow *x) {
    // The pointers are cleared even when there is no patcher to delete from, so a second call
    // finds nothing to do and later layout or label calls skip the boxes.
    object *patcher = patcher_of(x);
    object **boxes[] = {&x->criterionlabel, &x->criterionscreen, &x->islabel, &x->valuelabel,
                        &x->valuescreen,    &x->minusicon,       &x->minusscreen, &x->plusicon,
                        &x->plusscreen,     &x->background,      &x->separator};
    for (object **box : boxes) {
        if (*box && patcher)
            jpatcher_deleteobj(patcher, *box);
        *box = nullptr;
    }
}

void searchrow_setvalue(searchrow *x, long criterion, const atom *value, char thispatcher) {
    // Only stores the new state; searchrow_update must follow to rebuild the filters and labels.
    // The criterion is set before value_text is called below, because that function reads it.
    x->criterion = criterion;
    x->value = *value;
    x->thispatcher = thispatcher;
    // Cleared first, so that no earlier object's name can turn up for the new value. A class,
    // "Any" or a null object leaves it null.
    x->valuename = nullptr;
    if (atom_gettype(value) == ATOM_OBJ && atom_getobj(value)) {
        // A serial from now on tells later whether the object still lives;
        // the active patcher may never have had one.
        qor::object_serial(atom_getobj(value));
        // Taken while the object can still be asked, so the label has a text to show after the
        // object is gone.
        x->valuename = gensym(value_text(x).c_str());
    }
}

void searchrow_update(searchrow *x) {
    // The controller gets the changed row as argument and rebuilds its filters from the search
    // rows. A row without a controller still has its labels updated.
    if (x->controller)
        object_method(x->controller, sym("searchchanged"), x);
    show(x->criterionlabel, searchrow_criteriatostring(x->criterion));
    show(x->valuelabel, value_text(x));
}

void searchrow_makerect(searchrow *x, qrect *r) {
    qorwindowcontroller *c = controller_of(x);
    // Counts the rows above this one: the third row has index 2 and starts at twice
    // SEARCHROW_HEIGHT. A row not in the list is counted past all of them and lands below the
    // last.
    long index = 0;
    for (searchrow *row = c ? c->searchrows : nullptr; row && row != x; row = row->next)
        index++;
    *r = {0, double(SEARCHROW_HEIGHT * index), view_width(c), double(SEARCHROW_HEIGHT)};
}

// Lays the parts out from left to right, starting 5 pixels in. In w, even entries are the labels
// and icons and odd entries the gaps between them; each click screen gets the very rectangle of
// the part it covers. In a row 293 wide, the value starts at 127, minus at 252 and plus at 274,
// ending at 288, 5 short of the edge.
void searchrow_resized(searchrow *x) {
    qrect r{};
    searchrow_makerect(x, &r);
    double w[9];
    qor::searchrow_widths(r.width, w);
    place(x->background, r.x, r.y, r.width, r.height);
    place(x->separator, r.x, r.y + SEARCHROW_HEIGHT - 1, r.width, 1);
    place(x->criterionlabel, 5, r.y + 4, w[0], 20);
    place(x->criterionscreen, 5, r.y + 4, w[0], 20);
    place(x->islabel, 5 + w[0] + w[1], r.y + 4, w[2], 20);
    const double valuex = 5 + w[0] + w[1] + w[2] + w[3];
    place(x->valuelabel, valuex, r.y + 4, w[4], 20);
    place(x->valuescreen, valuex, r.y + 4, w[4], 20);
    const double minusx = valuex + w[4] + w[5];
    place(x->minusicon, minusx, r.y + 8, w[6], 14);
    place(x->minusscreen, minusx, r.y + 8, w[6], 14);
    const double plusx = minusx + w[6] + w[7];
    place(x->plusicon, plusx, r.y + 8, w[8], 14);
    place(x->plusscreen, plusx, r.y + 8, w[8], 14);
}

const char *searchrow_criteriatostring(long criterion) {
    switch (criterion) {
    case SEARCHROW_CLASS:
        return str_tr("Class");
    case SEARCHROW_PATCHER:
        return str_tr("Patcher");
    case SEARCHROW_OBJECT:
        return str_tr("Object");
    default:
        // Empty rather than null, because show takes a std::string and one cannot be built from
        // null.
        return "";
    }
}

// The caller destroys the menu. The values vector is emptied first and then filled in step with
// the items after "Any", so a chosen id leads back to its value.
t_jpopupmenu *searchrow_createvaluemenu(searchrow *x, object *activepatcher, std::vector<atom> &values) {
    values.clear();
    qorwindow *console = qorwindow_get();
    t_jpopupmenu *menu = jpopupmenu_create();
    if (!menu)
        return nullptr;
    jpopupmenu_setstandardstyle(menu, 1, 0, 0);
    jpopupmenu_additem(menu, 1, str_tr("Any"), nullptr, 0, 0, nullptr);
    // Entries are texts, never menu markup: a name may hold any character.
    auto add = [&](const std::string &text, const atom &value) {
        // The value is stored before the id is worked out: the first one makes the size 1 and gets
        // id 2, next after "Any".
        values.push_back(value);
        jpopupmenu_additem(menu, int(values.size() + 1), text.c_str(), nullptr, 0, 0, nullptr);
    };
    // With no console there is nothing posted to list, and the menu offers "Any" alone.
    if (!console)
        return menu;
    const qor::ConsoleState &s = *console->state;
    atom a;
    switch (x->criterion) {
    case SEARCHROW_CLASS: {
        std::vector<symbol *> names;
        for (const auto &entry : s.classes)
            names.push_back(entry.first);
        // Sorted by the bytes of the names, so capitals come before small letters.
        std::sort(names.begin(), names.end(),
                  [](symbol *l, symbol *r) { return std::strcmp(l->name, r->name) < 0; });
        for (symbol *name : names) {
            atom_setsym(&a, name);
            add(name->name, a);
        }
        break;
    }
    case SEARCHROW_PATCHER: {
        // Added first and without a check that it has posted anything; value_menu relies on
        // finding it as item 2.
        if (activepatcher) {
            atom_setobj(&a, activepatcher);
            add(fill("%s (this patcher)", patcher_name(activepatcher)), a);
        }
        // First posted first: serials only grow.
        std::vector<std::pair<uint64_t, object *>> patchers(s.patchers.begin(), s.patchers.end());
        std::sort(patchers.begin(), patchers.end());
        // The active patcher is skipped, as it already stands at the top. An entry whose serial no
        // longer leads to the same pointer is left out before its name is asked for.
        for (const auto &[serial, patcher] : patchers)
            if (patcher != activepatcher && qor::object_byserial(serial) == patcher) {
                atom_setobj(&a, patcher);
                add(patcher_name(patcher), a);
            }
        break;
    }
    case SEARCHROW_OBJECT: {
        // Sorted by serial as for patchers, and again only objects still alive are listed.
        std::vector<std::pair<uint64_t, object *>> objects(s.objects.begin(), s.objects.end());
        std::sort(objects.begin(), objects.end());
        for (const auto &[serial, ob] : objects)
            if (qor::object_byserial(serial) == ob) {
                atom_setobj(&a, ob);
                add(object_entry(ob), a);
            }
        break;
    }
    default:
        break;
    }
    return menu;
}

void searchrow_clickscreen_mousedown(searchrow *x, object *screen, object *view, qlong, double, double) {
    // A named local, so the flag stays up until this function returns: through the menu itself and
    // the update that follows a choice.
    MenuGuard guard(controller_of(x));
    if (!guard.held)
        return;
    if (screen == x->criterionscreen)
        criterion_menu(x, view);
    else if (screen == x->valuescreen && x->criterion != -1)
        value_menu(x, view);
}

void searchrow_clickscreen_mouseup(searchrow *x, object *screen, object *, qlong, double, double) {
    if (!x->controller)
        return;
    if (screen == x->minusscreen) {
        // Later: the row's own boxes are still handling this release.
        defer_low(
            x,
            [](void *row, symbol *, short, atom *) {
                // The lambda captures nothing, as defer_low takes a plain function; the row
                // arrives as its first argument and must still exist when this runs. The
                // controller does the deleting, since it owns the list the row has to leave.
                auto *r = static_cast<searchrow *>(row);
                object_method(r->controller, sym("deletesearchrow"), r);
            },
            nullptr, 0, nullptr);
    } else if (screen == x->plusscreen) {
        // Nothing is freed here, so this need not wait. The row goes along as the place after
        // which the new one is inserted.
        object_method(x->controller, sym("insertsearchrow"), x);
    }
}

} // extern "C"

namespace qor {

void searchrow_widths(double rowwidth, double widths[9]) {
    // Each triple is a preferred, a smallest and a largest size. The preferred sizes add up to 283
    // and the smallest to 162, so a row 293 wide gets the preferred ones exactly and one of 172 or
    // less the smallest. Equal smallest and largest sizes fix a part. Almost all extra width goes
    // to the gap before the minus icon, with its limit of 32768, while the two labels can grow by
    // only 50 each.
    static constexpr double parts[9][3] = {
        {100, 50, 150}, {5, 5, 5}, {12, 12, 12}, {5, 5, 5}, {100, 50, 150},
        {25, 4, 32768}, {14, 14, 14}, {8, 8, 8}, {14, 14, 14},
    };
    juce::StretchableObjectResizer resizer;
    for (const auto &p : parts)
        resizer.addItem(p[0], p[1], p[2]);
    // The 10 taken off are the two margins of 5 that searchrow_resized leaves at the row's ends;
    // the two numbers must change together.
    resizer.resizeToFit(rowwidth - 10);
    for (int i = 0; i < 9; i++)
        widths[i] = resizer.getItemSize(i);
}

} // namespace qor
