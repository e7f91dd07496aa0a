/*
** objects/console/print.cpp
** The "print" object: every message it receives becomes one console line
** under its name, from whichever thread sends it. A line can carry the
** logical time it was posted at and the time since the previous one, and
** can also show in a bubble over the box, which only the main thread
** draws: the text crosses over to it under the object's lock.
*/
#include "objects/objects_entries.h"

#include "core/classes/class_record.h"
#include "dataview/console/qorwindowcontroller.h"
#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/attrprops.h"
#include "qor/class.h"
#include "qor/clock.h"
#include "qor/defer.h"
#include "qor/dictobj.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/patcher.h"
#include "qor/popup.h"
#include "qor/post.h"
#include "qor/qelem.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"
#include "qor/translation.h"

#include <cstddef>
#include <cstdio>
#include <mutex>
#include <new>
#include <string>

namespace {

// Each message handler builds plain text and hands it to post_line, which adds the time prefix,
// posts the line and offers the bare text to the bubble. The bubble takes a second path:
// keep_for_bubble stores the text and sets a queue element, whose callback show_bubble later draws
// it. PrintShared is the meeting point of the two paths, and its lock also covers the popup flag.
// Turning "popup" on or off only records the flag at once; follow_popup creates or frees the
// bubble's parts afterwards. The class must be made by print_initclass before print_new can
// allocate an object.
enum FloatPrecision : qlong { kRegular = 0, kLow = 1, kHigh = 2 };

// What posting threads and the main thread share.
struct PrintShared {
    // Guards every other field here and Print::popup as well. It is not recursive, so no function
    // may call another that takes it while holding it.
    std::mutex lock;
    double previous = 0; // logical time of the previous line, ms
    std::string bubble;  // the last line, for the bubble
    qelem *show = nullptr;
    Popper *popper = nullptr; // made, shown and freed on the main thread only
};

// The attributes are reached by offset and type name from make_class: the three char flags as
// "char", floatprecision as "long". Changing a field's type here means changing its add_setting
// call too.
struct Print {
    object ob;
    void *obex;
    atom name;
    char popup;
    char time;
    char deltatime;
    qlong floatprecision;
    // Held by pointer because object_alloc gives raw storage of sizeof(Print) and runs no C++
    // constructors, which the mutex and the string need.
    PrintShared *shared;
};

qorclass *g_class = nullptr;

symbol *sym(const char *text) { return gensym(text); }

// ---- the line ----

std::string time_prefix(Print *x) {
    // With both options off, neither the clock nor the lock is touched.
    if (!x->time && !x->deltatime)
        return {};
    double now = 0;
    clock_getftime(&now);
    double since;
    {
        // Reading and replacing the previous time under one lock makes each interval run from
        // exactly the line that last stored it, even when two threads post together. As the stored
        // time starts at 0, a first line at 1500 ms with both options on begins "1500.0 ms 1500.0
        // ms - ".
        std::lock_guard<std::mutex> hold(x->shared->lock);
        since = now - x->shared->previous;
        x->shared->previous = now;
    }
    char prefix[96];
    if (x->time && x->deltatime)
        std::snprintf(prefix, sizeof prefix, "%.1f ms %.1f ms - ", now, since);
    else
        std::snprintf(prefix, sizeof prefix, "%.1f ms - ", x->time ? now : since);
    return prefix;
}

void keep_for_bubble(Print *x, const std::string &text) {
    std::lock_guard<std::mutex> hold(x->shared->lock);
    // The show pointer can still be null just after "popup" is turned on, until follow_popup has
    // run; such a line reaches the console but not the bubble.
    if (!x->popup || !x->shared->show)
        return;
    x->shared->bubble = text;
    // Set while the lock is held, so free_bubble cannot take the element away and free it between
    // the test and this call. Only one text is kept, so lines that arrive before show_bubble runs
    // replace each other and the last one shows.
    qelem_set(x->shared->show);
}

void post_line(Print *x, const std::string &text) {
    const std::string line = time_prefix(x) + text;
    object_poststring(x, POST_KIND_POST, POST_FLAGS_FORMATTED, line.c_str());
    // The bubble gets the text without its time prefix.
    keep_for_bubble(x, text);
}

// The selector, a blank and the atoms; an empty selector goes with its
// blank, so a list shows its atoms alone.
std::string message_text(Print *x, symbol *s, qlong argc, atom *argv) {
    std::string text = s && s->name ? s->name : "";
    if (argc <= 0 || !argv)
        return text;
    qlong flags = GETTEXT_NO_QUOTES;
    if (x->floatprecision == kLow)
        flags |= GETTEXT_PRECISION_LO;
    else if (x->floatprecision == kHigh)
        flags |= GETTEXT_PRECISION_HI;
    qlong size = 0;
    char *atoms = nullptr;
    // On failure the selector alone is still printed. On success the text buffer belongs to this
    // function and is released below.
    if (atom_gettext(argc, argv, &size, &atoms, flags) != QERR_NONE || !atoms)
        return text;
    // Selector "foo" with atoms 1 2 gives "foo 1 2"; the empty selector from print_list gives "1
    // 2".
    if (!text.empty())
        text += ' ';
    text += atoms;
    sysmem_freeptr(atoms);
    return text;
}

// ---- messages ----

void print_bang(Print *x) { post_line(x, "bang"); }

void print_int(Print *x, qlong n) {
    char text[32];
    std::snprintf(text, sizeof text, "%lld", static_cast<long long>(n));
    post_line(x, text);
}

void print_float(Print *x, double f) {
    // 1.5 prints as "1.50" at low, "1.500000" at regular and "1.500000000000" at high precision.
    const char *format = x->floatprecision == kLow ? "%.2f" : x->floatprecision == kHigh ? "%.12f" : "%f";
    // The longest case needs 324 bytes: a sign, 309 digits, the point, 12 decimals and the closing
    // zero.
    char text[400]; // the largest double in full, with twelve decimals
    std::snprintf(text, sizeof text, format, f);
    post_line(x, text);
}

void print_list(Print *x, symbol *, qlong argc, atom *argv) {
    post_line(x, message_text(x, gensym(""), argc, argv));
}

void print_anything(Print *x, symbol *s, qlong argc, atom *argv) {
    post_line(x, message_text(x, s, argc, argv));
}

void print_dictionary(Print *x, symbol *name) {
    if (!name)
        name = gensym("");
    post_line(x, std::string("dictionary ") + name->name);
    // The retained reference keeps the dictionary alive while it is posted and must be released
    // once. An unregistered name leaves just the heading line. The contents go straight to the
    // console, with no time prefix and no bubble.
    if (dictionary *d = dictobj_findregistered_retain(name)) {
        object_postdictionary(x, d);
        dictobj_release(d);
    }
}

// The console falls back to the class name, which is "print" too.
void print_postname(Print *x, symbol **name) {
    if (!name)
        return;
    // The name is whatever atom came first in the box, so it may be a number: 5 becomes the symbol
    // "5".
    if (atom_gettype(&x->name) == ATOM_SYM) {
        symbol *s = atom_getsym(&x->name);
        *name = s == gensym("print") ? gensym("") : s;
    } else {
        *name = gensym(atom_string(&x->name));
    }
}

void print_dblclick(Print *) { qorwindowcontroller_showstandalone(); }

// One entry of the box's context menu; the caller frees the list.
void print_objectspecific_enumerate(Print *, qlong *count, symbol ***items) {
    if (!count || !items)
        return;
    *count = 0;
    *items = static_cast<symbol **>(sysmem_newptr(sizeof(symbol *)));
    if (!*items)
        return;
    (*items)[0] = gensym_tr("Show Output");
    *count = 1;
}

void print_objectspecific_itemchosen(Print *x, qlong item) {
    // Item 0 is the single entry that the enumerate method lists.
    if (item == 0)
        qorwindow_showoutput(&x->ob);
}

void print_assist(Print *, void *, qlong io, qlong, char *s) {
    if (s && io == 1)
        std::snprintf(s, 512, "%s", " Anything to be Printed in Qor Window");
}

// ---- the bubble ----

void show_bubble(Print *x) {
    std::string text;
    Popper *popper;
    {
        // Copies out under the lock and draws after releasing it, so posting threads never wait
        // for the drawing.
        std::lock_guard<std::mutex> hold(x->shared->lock);
        text = x->shared->bubble;
        popper = x->shared->popper;
    }
    void *box = nullptr, *patcher = nullptr;
    object_obex_lookup(x, sym("#B"), &box);
    object_obex_lookup(x, sym("#P"), &patcher);
    // The popper is null if the bubble was turned off after the element was set.
    if (!popper || !box || !patcher)
        return;
    popup_show(popper, static_cast<object *>(box),
               jpatcher_get_firstview(static_cast<object *>(patcher)), text.c_str());
}

void free_bubble(Print *x) {
    qelem *show;
    Popper *popper;
    {
        // Detaches everything under the lock first, so no posting thread can find the element any
        // more, and frees it afterwards. A second call finds null pointers.
        std::lock_guard<std::mutex> hold(x->shared->lock);
        show = x->shared->show;
        popper = x->shared->popper;
        x->shared->show = nullptr;
        x->shared->popper = nullptr;
        x->shared->bubble.clear();
    }
    if (show)
        qelem_free(show);
    popup_free(popper);
}

// On the main thread: the bubble's holder and queue element exist just
// while "popup" is on, whichever thread turned it.
void follow_popup(Print *x, symbol *, short, atom *) {
    {
        std::lock_guard<std::mutex> hold(x->shared->lock);
        // Looks at the flag as it stands now, not as it was when the call was deferred: on then
        // off in quick succession makes both passes see off. The null tests below keep a repeated
        // "on" from creating a second set.
        if (x->popup) {
            if (!x->shared->show)
                x->shared->show = qelem_new(x, reinterpret_cast<qelemfn>(show_bubble));
            if (!x->shared->popper)
                x->shared->popper = popup_new();
            return;
        }
    }
    // Called outside the block above because free_bubble takes the same lock.
    free_bubble(x);
}

qerr print_popup_set(Print *x, void *, qlong argc, atom *argv) {
    {
        std::lock_guard<std::mutex> hold(x->shared->lock);
        // A custom setter must store the value itself. No argument counts as off, and any nonzero
        // number is stored as 1.
        x->popup = argc > 0 && argv && atom_getlong(argv) ? 1 : 0;
    }
    // Deferred after the lock is released, since follow_popup takes it as well.
    defer(x, reinterpret_cast<deferfn>(follow_popup), nullptr, 0, nullptr);
    return QERR_NONE;
}

// ---- life ----

void *print_new(symbol *, qlong argc, atom *argv) {
    auto *x = static_cast<Print *>(object_alloc(g_class));
    if (!x)
        return nullptr;
    // Must come before attr_args_process: "@popup 1" in the box runs print_popup_set, which locks
    // through this pointer.
    x->shared = new (std::nothrow) PrintShared;
    if (!x->shared) {
        // print_free accepts a null shared pointer, so a half-made object can be freed this way.
        object_free(x);
        return nullptr;
    }
    // Counts the atoms ahead of the first attribute: "foo @time 1" gives 1 and the name foo, while
    // "@time 1" gives 0 and the name "print".
    const qlong plain = attr_args_offset(static_cast<int16_t>(argc), argv);
    if (plain > 0)
        x->name = argv[0];
    else
        atom_setsym(&x->name, gensym("print"));
    attr_args_process(x, argc, argv);
    return x;
}

void print_free(Print *x) {
    if (!x->shared)
        return;
    // Needs the lock inside the shared part, so it runs before the delete.
    free_bubble(x);
    delete x->shared;
    x->shared = nullptr;
}

// ---- the class ----

void add_property(qorclass *c, const char *attr, const char *property, const char *type, qlong argc,
                  atom *argv) {
    class_attr_addattr_atoms(c, sym(attr), sym(property), sym(type), 0, argc, argv);
}

void add_setting(qorclass *c, const char *name, const char *type, size_t offset, method setter,
                 const char *style, const char *label) {
    // A null setter leaves storing the value to the attribute itself, at the given offset.
    class_addattr(c, attr_offset_new(sym(name), sym(type), 0, nullptr, setter, qlong(offset)));
    atom a;
    atom_setsym(&a, sym("Behavior"));
    add_property(c, name, "category", "symbol", 1, &a);
    atom_setlong(&a, 1);
    add_property(c, name, "basic", "long", 1, &a);
    atom_setsym(&a, sym(style));
    add_property(c, name, "style", "symbol", 1, &a);
    atom_setsym(&a, gensym_tr(label));
    add_property(c, name, "label", "symbol", 1, &a);
}

void make_class() {
    qorclass *c = class_new("print", qor::as_method(print_new), qor::as_method(print_free),
                            sizeof(Print), nullptr, ATOM_GIMME, 0);
    if (!c)
        return;
    class_obexoffset_set(c, offsetof(Print, obex));
    // as_method hides the real signatures from the compiler, so each type list must match its
    // function by hand, and the 0 ends it.
    class_addmethod(c, qor::as_method(print_bang), "bang", 0);
    class_addmethod(c, qor::as_method(print_int), "int", ATOM_LONG, 0);
    class_addmethod(c, qor::as_method(print_float), "float", ATOM_FLOAT, 0);
    class_addmethod(c, qor::as_method(print_list), "list", ATOM_GIMME, 0);
    class_addmethod(c, qor::as_method(print_anything), "anything", ATOM_GIMME, 0);
    class_addmethod(c, qor::as_method(print_dictionary), "dictionary", ATOM_SYM, 0);
    class_addmethod(c, qor::as_method(print_dblclick), "dblclick", ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(print_postname), "postname", ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(print_objectspecific_enumerate), "objectspecific_enumerate",
                    ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(print_objectspecific_itemchosen), "objectspecific_itemchosen",
                    ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(print_assist), "assist", ATOM_CANT, 0);

    add_setting(c, "popup", "char", offsetof(Print, popup), qor::as_method(print_popup_set), "onoff",
                "Popup When Message Received");
    add_setting(c, "time", "char", offsetof(Print, time), nullptr, "onoff", "Print Message Time");
    add_setting(c, "deltatime", "char", offsetof(Print, deltatime), nullptr, "onoff",
                "Print Time Between Messages");
    add_setting(c, "floatprecision", "long", offsetof(Print, floatprecision), nullptr, "enumindex",
                "Float Precision");
    // The order must follow FloatPrecision, as the stored value is the index: choosing "high"
    // stores 2, which is kHigh.
    atom precisions[3];
    atom_setsym(precisions, gensym_tr("regular"));
    atom_setsym(precisions + 1, gensym_tr("low"));
    atom_setsym(precisions + 2, gensym_tr("high"));
    add_property(c, "floatprecision", "enumvals", "atom", 3, precisions);

    class_register(gensym("box"), c);
    g_class = c;
}

} // namespace

void print_initclass() {
    // Later calls, from any thread, do nothing, so the class is registered once.
    static std::once_flag once;
    std::call_once(once, make_class);
}
