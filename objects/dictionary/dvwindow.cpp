/*
** objects/dictionary/dvwindow.cpp
** The dictionary window's owner: a double click opens a generated, locked
** patcher without scroll bars holding one "dictionaryview" box sized to the
** window, or brings the open one to the front; "read" takes the dictionary
** the next window shows from a JSON file. The window's last rectangle is
** kept for the run, taken when its view resizes and when it hides.
*/
#include "objects/dictionary/dvwindow.h"

#include "objects/dictionary/dictview.h"

#include "core/classes/class_record.h"
#include "dataview/table/table_window.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/boxtext.h"
#include "qor/class.h"
#include "qor/defer.h"
#include "qor/dictionaryfile.h"
#include "qor/filedialog.h"
#include "qor/jbox.h"
#include "qor/locatefile.h"
#include "qor/message.h"
#include "qor/patcher.h"
#include "qor/path.h"
#include "qor/post.h"
#include "qor/registry.h"
#include "qor/symbol.h"
#include "qor/translation.h"
#include "qor/utils.h"

#include <mutex>

using qor::dictview::DvWindow;

namespace {

// Gives each object at most one window and follows that window through notifications. A double
// click reaches open_window, which attaches the object to the patcher and to its first view. From
// then on dvwindow_notify and dvwindow_invis record the rectangle, refit the viewer and clear the
// pointers as things are freed. The rectangle is shared by all objects of the class, so the last
// one remembered decides where the next window opens. The dictionary belongs to the object:
// read_now replaces it and dvwindow_free releases it.
constexpr double kFirstRect[4] = {200, 200, 600, 400};
double g_rect[4] = {200, 200, 600, 400};
bool g_remembered = false;

qorclass *g_class = nullptr;
std::once_flag g_once;

symbol *sym(const char *text) { return gensym(text); }

// A small dictionary of every kind of value the viewer shows.
dictionary *sample_dictionary() {
    dictionary *d = dictionary_new();
    if (!d)
        return nullptr;
    dictionary_appendlong(d, sym("number"), 74);
    dictionary_appendfloat(d, sym("ratio"), 0.5);
    dictionary_appendsym(d, sym("word"), sym("hello"));
    atom list[3];
    atom_setlong(list, 1);
    atom_setfloat(list + 1, 2.5);
    atom_setsym(list + 2, sym("three"));
    dictionary_appendatoms(d, sym("list"), 3, list);
    dictionary *inner = dictionary_new();
    dictionary_appendsym(inner, sym("name"), sym("inner"));
    dictionary_appendlong(inner, sym("depth"), 2);
    dictionary_appenddictionary(d, sym("nested"), reinterpret_cast<object *>(inner));
    dictionary *element = dictionary_new();
    dictionary_appendlong(element, sym("in_array"), 1);
    // An array that holds a number and a dictionary side by side, so the viewer also meets a
    // dictionary that is an element and not the value of a key.
    atom mixed[2];
    atom_setlong(mixed, 1);
    atom_setobj(mixed + 1, element);
    dictionary_appendatoms(d, sym("mixed"), 2, mixed);
    return d;
}

// Attaching is what makes the other object's notifications arrive at dvwindow_notify. A null
// object is skipped.
void attach(DvWindow *x, object *to) {
    if (to)
        object_attach_byptr_register(x, to, sym("nobox"));
}

void remember(DvWindow *x) {
    double r[4];
    // When there is no window, or its rectangle cannot be read, the one remembered before stays in
    // force.
    if (x->window && qor::table_window_rect(x->window, r)) {
        std::copy(r, r + 4, g_rect);
        g_remembered = true;
    }
}

// The viewer fills the window's view.
void fit_viewer(DvWindow *x) {
    // Only the size is used: a view rectangle of 200 200 600 400 places the box at 0 0 600 400.
    // The box's place is relative to the patcher, not to the screen.
    double r[4];
    if (!x->viewer || !x->view || object_attr_getdouble_array(x->view, sym("rect"), 4, r) != 4)
        return;
    const qrect place = {0, 0, r[2], r[3]};
    jbox_set_patching_rect(x->viewer, &place);
}

// A view that outlives its owner must not tell it.
void disown_view(DvWindow *x) {
    // The owner is cleared only if it is still this object, so an owner set by someone else is
    // left alone.
    if (x->view && object_attr_getobj(x->view, sym("owner")) == &x->ob)
        object_attr_setobj(x->view, sym("owner"), nullptr);
}

// Ends every tie to the window without freeing it. The view is disowned first, while x->view still
// points to it; the pointers are cleared last.
void forget_window(DvWindow *x) {
    disown_view(x);
    if (x->view)
        object_detach_byptr(x, x->view);
    if (x->window)
        object_detach_byptr(x, x->window);
    x->window = x->view = x->viewer = nullptr;
}

void open_window(DvWindow *x) {
    // Before any rectangle has been remembered the window opens at 200, 200 with a size of 600 by
    // 400.
    x->window = qor::table_window_new(g_remembered ? g_rect : kFirstRect, gensym_tr("Dictionary"));
    if (!x->window) {
        object_error(&x->ob, "cannot open the dictionary window");
        return;
    }
    attach(x, x->window);
    // The size of 100 by 100 lasts until fit_viewer runs at the end, once there is a view to
    // measure.
    x->viewer = newobject_sprintf(x->window, "@qorclass dictionaryview @patching_rect 0 0 100 100");
    if (x->viewer)
        object_method(x->viewer, sym("setdictionary"), x->dict);
    else
        object_error(&x->ob, "could not make dictionaryview");
    object_method(x->window, sym("vis"));
    // The view is asked for only after "vis" has shown the window. If there is none, the window
    // stays open with x->view null, which fit_viewer and disown_view both allow for.
    x->view = jpatcher_get_firstview(x->window);
    if (!x->view)
        return;
    attach(x, x->view);
    // As the view's owner it hears the view hide, while the window still
    // stands where the user left it.
    object_attr_setobj(x->view, sym("owner"), &x->ob);
    fit_viewer(x);
}

void dvwindow_dblclick(DvWindow *x) {
    // The pointer is cleared when the window is freed, so a double click after closing it opens a
    // new one.
    if (x->window)
        object_method(x->window, sym("front"));
    else
        open_window(x);
}

// Runs deferred. A nonempty symbol is looked up as a file name; anything else opens the file
// dialog, and cancelling that ends quietly with the dictionary unchanged.
void read_now(DvWindow *x, symbol *, short argc, atom *argv) {
    char name[PATH_FILENAME_MAX] = "";
    int16_t path = 0;
    uint32_t type = 0;
    symbol *given = argc > 0 && atom_gettype(argv) == ATOM_SYM ? atom_getsym(argv) : nullptr;
    if (given && given->name[0]) {
        strncpy_zero(name, given->name, PATH_FILENAME_MAX);
        if (locatefile_extended(name, &path, &type, nullptr, 0) != QERR_NONE) {
            object_error(&x->ob, "file not found: %s", given->name);
            return;
        }
    } else {
        const uint32_t json = FOURCC('J', 'S', 'O', 'N');
        if (open_dialog(name, &path, &type, &json, 1) != QERR_NONE)
            return;
    }
    dictionary *d = nullptr;
    // The file is read into a separate variable, so a failed read leaves the present dictionary in
    // place. It is exchanged only after success.
    if (const qerr err = dictionary_read(name, path, &d); err != QERR_NONE || !d) {
        object_error(&x->ob, "cannot read dictionary: %ld", long(err));
        return;
    }
    // A window still showing the old one holds it until it shows another.
    if (x->dict)
        object_free(x->dict);
    x->dict = d;
}

void dvwindow_read(DvWindow *x, symbol *s, qlong argc, atom *argv) {
    defer(x, reinterpret_cast<deferfn>(read_now), s, short(argc), argv);
}

void dvwindow_notify(DvWindow *x, symbol *, symbol *msg, void *sender, void *data) {
    // A freed window takes all three pointers with it, while a freed view clears only its own, so
    // that later calls do not touch it.
    if (msg == sym("free")) {
        if (sender == x->window)
            forget_window(x);
        else if (sender == x->view)
            x->view = nullptr;
        return;
    }
    // Attribute changes matter only from the view; those of the window, which is attached as well,
    // are ignored.
    if (msg != sym("attr_modified") || !sender || sender != x->view || !data)
        return;
    if (static_cast<symbol *>(object_method(data, sym("getname"))) == sym("rect")) {
        remember(x);
        fit_viewer(x);
    }
}

void dvwindow_invis(DvWindow *x, object *) { remember(x); }

void *dvwindow_new() {
    auto *x = static_cast<DvWindow *>(object_alloc(g_class));
    if (!x)
        return nullptr;
    x->dict = sample_dictionary();
    return x;
}

void dvwindow_free(DvWindow *x) {
    // The order matters: remember needs x->window, so it comes before forget_window clears it.
    // Detaching comes before the free, so this half-destroyed object is not notified of it. The
    // local copy keeps the pointer for object_free.
    if (object *window = x->window) {
        remember(x);
        forget_window(x);
        object_free(window);
    }
    if (x->dict)
        object_free(x->dict);
    x->dict = nullptr;
}

void make_class() {
    qorclass *c = class_new("dvwindow", qor::as_method(dvwindow_new), qor::as_method(dvwindow_free),
                            sizeof(DvWindow), nullptr, 0);
    if (!c)
        return;
    class_addmethod(c, qor::as_method(dvwindow_dblclick), "dblclick", ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(dvwindow_read), "read", ATOM_GIMME, 0);
    class_addmethod(c, qor::as_method(dvwindow_notify), "notify", ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(dvwindow_invis), "patcherview_invis", ATOM_CANT, 0);
    class_register(sym("box"), c);
    g_class = c;
}

} // namespace

namespace qor::dictview {

// The pointer leads to static storage and is not to be freed. While a rectangle is remembered, its
// numbers change with the next call to remember.
const double *dvwindow_rect(bool *remembered) {
    if (remembered)
        *remembered = g_remembered;
    return g_remembered ? g_rect : kFirstRect;
}

void dvwindow_forget_rect() {
    std::copy(kFirstRect, kFirstRect + 4, g_rect);
    g_remembered = false;
}

} // namespace qor::dictview

extern "C" void dvwindow_initclass(void) {
    // The viewer class has to be registered first, as open_window makes its box by the name
    // "dictionaryview".
    dictview_initclass();
    std::call_once(g_once, make_class);
}
