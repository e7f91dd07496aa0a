/*
** docs/reference/refbarwindow.cpp
** The reference window "refbarwindow": its generated patcher, its own
** view, following the owner window's current tab and its selection, the
** operator list of a namespace bound to a dictionary, the layout of its
** boxes, the history of pages, and the documents its links open.
*/
#include "docs/reference/refbarwindow.h"

#include "docs/reference/class_info.h"
#include "docs/reference/refpage.h"

#include "core/classes/class_record.h"
#include "patcher/patchers/generated_patcher.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/boxtext.h"
#include "qor/class.h"
#include "qor/colors.h"
#include "qor/defer.h"
#include "qor/dictionary.h"
#include "qor/help.h"
#include "qor/jbox.h"
#include "qor/locatefile.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/path.h"
#include "qor/patcherview.h"
#include "qor/post.h"
#include "qor/registry.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"
#include "qor/utils.h"

#include <cstddef>
#include <cstring>
#include <mutex>
#include <new>
#include <string>

namespace {

using qor::as_method;

qorclass *s_class = nullptr;

constexpr double kRect[4] = {600, 100, 250, 600};
constexpr double kCaptionHeight = 33;
constexpr double kDetailsHeight = 120;

symbol *sym(const char *text) { return gensym(text); }

bool named(symbol *s) { return s && s != sym(""); }

// The namespace of a view's patcher; "box" without one.
symbol *classnamespace_from_patcherview(object *view) {
    object *patcher = view ? static_cast<object *>(object_attr_getobj(view, sym("patcher"))) : nullptr;
    symbol *ns = patcher ? object_attr_getsym(patcher, sym("classnamespace")) : nullptr;
    return named(ns) ? ns : sym("box");
}

object *held_or_box(object *box) {
    object *held = box ? jbox_get_object(box) : nullptr;
    return held ? held : box;
}

void send_sym(object *to, const char *message, symbol *value) {
    atom a;
    atom_setsym(&a, value);
    object_method_typed(to, sym(message), 1, &a, nullptr);
}

// ---- the patcher and the own view ----

void makepatcher(_refbarwindow *x) {
    dictionary *settings = dictionary_new();
    qor::generated_put_floats(settings, "defrect", {kRect[0], kRect[1], kRect[2], kRect[3]});
    dictionary_appendsym(settings, sym("title"), sym("Documentation"));
    dictionary_appendlong(settings, sym("presentation"), 0);
    dictionary_appendlong(settings, sym("noedit"), 1);
    dictionary_appendsym(settings, sym("toolbarid"), sym("refbar"));
    x->patcher = qor::generated_patcher_new(settings);
    std::memcpy(x->layout, kRect, sizeof kRect);
    if (!x->patcher)
        return;
    jcolor_linkcolor(x->patcher, sym("inspector_background"), sym("locked_bgcolor"));
    object_attr_setchar(x->patcher, sym("locked"), 1);
    object_attr_setchar(x->patcher, sym("enablehscroll"), 0);
    object_attr_setchar(x->patcher, sym("enablevscroll"), 0);
    object_attach_byptr_register(x, x->patcher, sym("nobox"));
}

void free_view(_refbarwindow *x) {
    if (!x->view)
        return;
    object *view = x->view;
    x->view = nullptr;
    object_detach_byptr(x, view);
    object_free(view);
}

// The pane always shows through a view without a window of its own: the
// drawer hosts it, and a window made only to be replaced by the drawer's
// request would flash on the screen.
object *makepatcherview(_refbarwindow *x, qlong) {
    free_view(x);
    if (!x->patcher)
        return nullptr;
    atom args[2];
    atom_setobj(args, x->patcher);
    atom_setsym(args + 1, sym(""));
    x->view = static_cast<object *>(object_new_typed(sym("nobox"), sym("patcherview"), 2, args));
    if (!x->view)
        return nullptr;
    object_attach_byptr(x, x->view);
    object_attr_setobj(x->view, sym("owner"), x);
    return x->view;
}

// ---- pages ----

void addtohistory(_refbarwindow *x) {
    symbol *name = nullptr;
    if (x->currentname && x->classinfo)
        name = x->currentname;
    else if (named(x->classnamespace) && x->classnamespace != sym("box"))
        name = sym("operators");
    if (!name)
        return;
    const RefbarHistoryEntry entry{name, x->currentrefname};
    if (x->goingback) {
        x->forward->push_front(entry);
        return;
    }
    x->back->push_front(entry);
    if (!x->goingforward)
        x->forward->clear();
}

void release_classinfo(_refbarwindow *x) {
    if (x->classinfo)
        object_release(&x->classinfo->d_ob);
    x->classinfo = nullptr;
}

void setobject(_refbarwindow *x, symbol *name, symbol *refname) {
    x->currentname = object_refpage_objname2objname(name);
    x->classnamespace = classnamespace_from_patcherview(x->ownerview);
    release_classinfo(x);
    dictionary *info = nullptr;
    if (named(refname))
        info = object_refpage_get_class_info_fromclassname_ex(x->classnamespace, refname);
    if (!info)
        info = object_refpage_get_class_info_fromclassname_ex(x->classnamespace, x->currentname);
    if (!info)
        info = object_refpage_get_class_info_fromclassname_ex(x->classnamespace, name);
    if (info)
        object_retain(&info->d_ob);
    x->classinfo = info;
    // Without class information the page keeps what it shows.
    x->currentrefname = sym("");
}

// The window keeps listening to the application object: the pane must go
// on following the active window after it has shown an operator list.
void unsetobject(_refbarwindow *x) {
    x->currentname = nullptr;
    release_classinfo(x);
}

void makecomment(_refbarwindow *x, const char *text) {
    if (!x->caption) {
        dictionary *box = dictionary_new();
        dictionary_appendsym(box, sym("qorclass"), sym("comment"));
        dictionary_appendlong(box, sym("fontsize"), 11);
        dictionary_appendsym(box, sym("fontname"), systemfontsym());
        qor::generated_put_floats(box, "patching_rect", {10, 0, x->layout[2], kCaptionHeight});
        x->caption = qor::generated_box_new(x->patcher, box);
        if (x->caption)
            jcolor_linkcolor(held_or_box(x->caption), sym("qorwindow_posttext"), sym("textcolor"));
    }
    if (x->caption)
        send_sym(held_or_box(x->caption), "set", sym(text));
}

void free_bar(_refbarwindow *x) {
    if (!x->bar)
        return;
    _refbar *bar = x->bar;
    x->bar = nullptr;
    object_detach_byptr(x, bar);
    object_free(bar);
}

// Names and namespaces go into the box's dictionary as values, so that no
// text they hold is read as more of the box's attributes.
void makerefbar(_refbarwindow *x, symbol *name, dictionary *categories) {
    free_bar(x);
    symbol *ns = named(x->classnamespace) ? x->classnamespace : sym("box");
    dictionary *box = dictionary_new();
    dictionary_appendsym(box, sym("qorclass"), sym("refbar"));
    dictionary_appendsym(box, sym("objectname"), categories ? sym("") : name);
    dictionary_appendsym(box, sym("classnamespace"), ns);
    const double below = x->showdetails ? kDetailsHeight + kCaptionHeight : kCaptionHeight;
    qor::generated_put_floats(box, "patching_rect", {0, kCaptionHeight, x->layout[2], x->layout[3] - below});
    object *made = qor::generated_box_new(x->patcher, box);
    object *held = held_or_box(made);
    if (!held || object_classname(held) != sym("refbar"))
        return;
    x->bar = reinterpret_cast<_refbar *>(held);
    object_attach_byptr_register(x, x->bar, sym("box"));
    if (categories)
        object_method(x->bar, sym("dictionary_categories"), categories);
}

void define_element(object *details, const char *name, const char *format, std::initializer_list<qlong> flags) {
    atom a[6];
    atom_setsym(a, sym(name));
    atom_setsym(a + 1, sym(format));
    qlong n = 2;
    for (qlong f : flags)
        atom_setlong(a + n++, f);
    object_method_typed(details, sym("define_element"), n, a, nullptr);
}

void makedetails(_refbarwindow *x) {
    const double w = x->layout[2], h = x->layout[3];
    if (!x->details) {
        dictionary *box = dictionary_new();
        dictionary_appendsym(box, sym("qorclass"), sym("markup"));
        dictionary_appendlong(box, sym("fontsize"), 12);
        dictionary_appendlong(box, sym("border"), 11);
        dictionary_appendsym(box, sym("fontname"), systemfontsym());
        qor::generated_put_floats(box, "patching_rect", {0, h - kDetailsHeight, w, kDetailsHeight});
        x->details = qor::generated_box_new(x->patcher, box);
        if (object *d = held_or_box(x->details)) {
            jcolor_linkcolor(d, sym("refbar_details_background"), sym("bgcolor"));
            jcolor_linkcolor(d, sym("qorwindow_posttext"), sym("textcolor"));
            jcolor_linkcolor(d, sym("refbar_details_linkcolor"), sym("linkcolor"));
            object_attr_setobj(d, sym("listener"), x);
            object_attr_setsym(d, sym("listenermessage"), sym("linkaction"));
            define_element(d, "o", "object %s", {1, 0, 0, 1});
            define_element(d, "m", "message %s", {0, 0, 1, 0});
            define_element(d, "at", "attribute %s", {0, 0, 1, 0});
        }
    }
    if (!x->panel) {
        dictionary *box = dictionary_new();
        dictionary_appendsym(box, sym("qorclass"), sym("panel"));
        dictionary_appendlong(box, sym("border"), 1);
        dictionary_appendlong(box, sym("rounded"), 0);
        qor::generated_put_floats(box, "patching_rect", {0, h - 118, w + 1, kDetailsHeight});
        x->panel = qor::generated_box_new(x->patcher, box);
        if (x->panel)
            jcolor_linkcolor(held_or_box(x->panel), sym("toolbar_disabled_active"), sym("bordercolor"));
    }
}

void setdetails_text(_refbarwindow *x, const char *text) {
    object *d = held_or_box(x->details);
    if (!d)
        return;
    object_method_typed(d, sym("set"), 0, nullptr, nullptr);
    object_method(d, sym("prepend2"), const_cast<char *>(text));
}

void setoperators(_refbarwindow *x, bool reset_filter) {
    if (!x->ownerview)
        return;
    x->classnamespace = classnamespace_from_patcherview(x->ownerview);
    if (x->classnamespace == sym("box"))
        return;
    object *bound = x->classnamespace->thing;
    if (!bound || object_classname(bound) != sym("dictionary"))
        return;
    makecomment(x, "operator list");
    makerefbar(x, sym(""), reinterpret_cast<dictionary *>(bound));
    makedetails(x);
    setdetails_text(x, "");
    if (reset_filter && x->bar)
        send_sym(&x->bar->b.b_ob, "perform_filter_contains", sym(""));
}

// ---- following the owner window ----

void checkselection(_refbarwindow *x);

void setactiveview(_refbarwindow *x, object *view) {
    if (x->followed)
        object_detach_byptr(x, x->followed);
    x->followed = view;
    if (view)
        object_attach_byptr(x, view);
    checkselection(x);
}

void follow(_refbarwindow *x, object *window) {
    object *assoc = window && zgetfn(window, sym("getassoc"))
                        ? static_cast<object *>(object_method(window, sym("getassoc")))
                        : nullptr;
    if (assoc == x->view || !x->ownerview || (assoc && assoc == x->followed) || window != x->holder)
        return;
    object *tab = nullptr;
    if (zgetfn(x->ownerview, sym("currenttabpatcherview")))
        object_method(x->ownerview, sym("currenttabpatcherview"), &tab);
    setactiveview(x, tab);
}

object *active_window(_refbarwindow *x) {
    return x->application ? static_cast<object *>(object_attr_getobj(x->application, sym("activewindow")))
                          : nullptr;
}

// The name a selected box's object is shown under: a patcher's help name,
// else the box's description, else its class name.
symbol *shown_name(object *box, object *o) {
    symbol *classname = object_classname(o);
    symbol *name = nullptr;
    if (classname == sym("jpatcher")) {
        char help[512] = "";
        if (zgetfn(o, sym("helpname")))
            object_method(o, sym("helpname"), help);
        name = sym(help);
    } else {
        name = object_attr_getsym(box, sym("description"));
    }
    return named(name) && name != classname ? name : classname;
}

void checkselection(_refbarwindow *x) {
    if (!x->view || !patcherview_get_visible(x->view))
        return;
    qlong n = 0;
    atom *boxes = nullptr;
    if (x->followed)
        object_attr_getvalueof(x->followed, sym("selectedboxes"), &n, &boxes);
    if (n <= 0) {
        if (x->classnamespace != sym("box"))
            qor::refbarwindow_showoperators(x);
    } else if (n == 1 && atom_gettype(boxes) == ATOM_OBJ) {
        auto *box = static_cast<object *>(atom_getobj(boxes));
        object *o = box ? jbox_get_object(box) : nullptr;
        if (o) {
            char page[512] = "";
            object_getrefpagefilename_ext(o, classnamespace_from_patcherview(x->followed), page);
            qor::refbarwindow_makepatchercontents(x, shown_name(box, o), page[0] ? sym(page) : nullptr);
            qor::refbarwindow_resized(x);
        }
    }
    if (boxes)
        sysmem_freeptr(boxes);
}

// ---- messages ----

void free_deferred(void *x, symbol *, short, atom *) { object_free(x); }

void *refbarwindow_notify(_refbarwindow *x, symbol *, symbol *msg, void *sender, void *data) {
    if (msg == sym("free")) {
        if (sender == x->patcher) {
            if (x->view)
                object_detach_byptr(x, x->view);
            object_detach_byptr(x, x->patcher);
            x->patcher = nullptr;
            x->view = nullptr;
            x->bar = nullptr;
            x->caption = x->panel = x->details = nullptr;
            defer_low(x, free_deferred, nullptr, 0, nullptr);
        } else if (sender == x->followed) {
            x->followed = nullptr;
        } else if (sender == x->view) {
            x->view = nullptr;
        } else if (sender == x->bar) {
            x->bar = nullptr;
        }
        return nullptr;
    }
    if (sender == x->followed && msg == sym("startdrag")) {
        x->dragging = 1;
    } else if (sender == x->followed && msg == sym("enddrag")) {
        x->dragging = 0;
        checkselection(x);
    } else if (msg == sym("attr_modified") && data) {
        auto *name = static_cast<symbol *>(object_method(data, sym("getname")));
        if (sender == x->application && name == sym("activewindow"))
            follow(x, active_window(x));
        else if (sender == x->followed && name == sym("selectedboxes") && !x->dragging)
            checkselection(x);
        else if (sender == x->view && name == sym("rect"))
            qor::refbarwindow_resized(x);
        // A selected item of the bar has no class information to show.
    }
    return nullptr;
}

void linkaction(_refbarwindow *x, void *count, atom *argv) {
    const auto argc = reinterpret_cast<qlong>(count);
    if (argc < 1 || !argv || atom_gettype(argv) != ATOM_SYM)
        return;
    symbol *what = atom_getsym(argv);
    if (what == sym("object") && argc >= 2 && atom_gettype(argv + 1) == ATOM_SYM) {
        qor::refbarwindow_makepatchercontents(x, atom_getsym(argv + 1), nullptr);
        qor::refbarwindow_resized(x);
    } else if (what == sym("link")) {
        qor::refbarwindow_showdoc(x, argc - 1, argv + 1);
    }
}

void linkshowdescription(_refbarwindow *, void *, atom *) {}

void linkshowoperators(_refbarwindow *x, void *count, atom *argv) {
    if (reinterpret_cast<qlong>(count) >= 1 && argv && atom_gettype(argv) == ATOM_SYM &&
        atom_getsym(argv) == sym("operators"))
        qor::refbarwindow_showoperators(x);
}

void showdoc_message(_refbarwindow *x, void *count, atom *argv) {
    qor::refbarwindow_showdoc(x, reinterpret_cast<qlong>(count), argv);
}

// The view made at creation has no window of its own already, and the
// owner may show it since "setdocwindowview": the drawer's request gets
// that view rather than a new one that would leave the drawer a freed one.
void *makepatcherview_message(_refbarwindow *x, qlong flag) {
    return x->view ? x->view : makepatcherview(x, flag);
}

void performsearch(_refbarwindow *x, const char *text) {
    if (x->bar)
        send_sym(&x->bar->b.b_ob, "perform_filter_contains", sym(text ? text : ""));
}

void *refbarwindow_new(symbol *name, symbol *refname, void *, object *owner) {
    object *app = sym("qor")->thing;
    object *noted = app ? static_cast<object *>(object_attr_getobj(app, sym("activewindow"))) : nullptr;
    auto *x = static_cast<_refbarwindow *>(object_alloc(s_class));
    if (!x)
        return nullptr;
    x->showdetails = 1;
    x->back = new (std::nothrow) std::deque<RefbarHistoryEntry>();
    x->forward = new (std::nothrow) std::deque<RefbarHistoryEntry>();
    if (!x->back || !x->forward) {
        object_free(x);
        return nullptr;
    }
    x->classnamespace = sym("box");
    makepatcher(x);
    x->ownerview = owner;
    if (named(name))
        qor::refbarwindow_makepatchercontents(x, name, refname);
    else if (x->ownerview)
        setoperators(x, false);
    if (x->ownerview) {
        x->classnamespace = classnamespace_from_patcherview(x->ownerview);
        makepatcherview(x, 0);
        if (zgetfn(x->ownerview, sym("getholder")))
            object_method(x->ownerview, sym("getholder"), &x->holder);
        if (x->view && zgetfn(x->ownerview, sym("setdocwindowview")))
            object_method(x->ownerview, sym("setdocwindowview"), x->view);
    } else {
        makepatcherview(x, 1);
        if (x->patcher)
            object_method(x->patcher, sym("vis"));
    }
    x->application = app;
    if (app)
        object_attach_byptr(x, app);
    follow(x, noted);
    return x;
}

void refbarwindow_free(_refbarwindow *x) {
    if (x->application)
        object_detach_byptr(x, x->application);
    x->application = nullptr;
    if (x->followed)
        object_detach_byptr(x, x->followed);
    x->followed = nullptr;
    if (x->bar)
        object_detach_byptr(x, x->bar);
    x->bar = nullptr;
    free_view(x);
    if (object *patcher = x->patcher) {
        x->patcher = nullptr;
        object_detach_byptr(x, patcher);
        object_free(patcher);
    }
    delete x->back;
    delete x->forward;
    x->back = x->forward = nullptr;
    release_classinfo(x);
}

void make_class() {
    qorclass *c = class_new("refbarwindow", as_method(refbarwindow_new), as_method(refbarwindow_free),
                            sizeof(_refbarwindow), nullptr, ATOM_CANT, 0);
    if (!c)
        return;
    class_addmethod(c, as_method(refbarwindow_notify), "notify", ATOM_CANT, 0);
    class_addmethod(c, as_method(linkaction), "linkaction", ATOM_CANT, 0);
    class_addmethod(c, as_method(linkshowdescription), "linkshowdescription", ATOM_CANT, 0);
    class_addmethod(c, as_method(linkshowoperators), "linkshowoperators", ATOM_CANT, 0);
    class_addmethod(c, as_method(showdoc_message), "showdoc", ATOM_CANT, 0);
    class_addmethod(c, as_method(makepatcherview_message), "makepatcherview", ATOM_CANT, 0);
    class_addmethod(c, as_method(performsearch), "performsearch", ATOM_CANT, 0);
    class_addattr(c, attr_offset_new(sym("view"), sym("object"), 0, nullptr, nullptr,
                                     offsetof(_refbarwindow, view)));
    class_addattr(c, attr_offset_new(sym("showdetails"), sym("char"), 0, nullptr, nullptr,
                                     offsetof(_refbarwindow, showdetails)));
    class_addattr(c, attr_offset_new(sym("ownerpatcherview"), sym("object"), 0, nullptr, nullptr,
                                     offsetof(_refbarwindow, ownerview)));
    qor::refbarwindow_commands_initclass(c);
    class_register(sym("nobox"), c);
    s_class = c;
}

void place(object *box, object *view, double x, double y, double w, double h) {
    if (!box)
        return;
    const qrect r = {x, y, w, h};
    jbox_set_rect_for_view(box, view, &r);
}

void show_entry(_refbarwindow *x, const RefbarHistoryEntry &e) {
    if (e.name == sym("operators")) {
        qor::refbarwindow_showoperators(x);
        return;
    }
    qor::refbarwindow_makepatchercontents(x, e.name, e.refname);
    qor::refbarwindow_resized(x);
}

void step(_refbarwindow *x, std::deque<RefbarHistoryEntry> *from, char &flag) {
    if (from->empty() || !from->front().name)
        return;
    const RefbarHistoryEntry e = from->front();
    from->pop_front();
    flag = 1;
    show_entry(x, e);
    flag = 0;
}

} // namespace

namespace qor {

void refbarwindow_makepatchercontents(_refbarwindow *x, symbol *name, symbol *refname) {
    if (name == x->currentname && refname == x->currentrefname)
        return;
    addtohistory(x);
    setobject(x, name, refname);
}

void refbarwindow_showoperators(_refbarwindow *x) {
    addtohistory(x);
    unsetobject(x);
    setoperators(x, true);
}

void refbarwindow_back(_refbarwindow *x) { step(x, x->back, x->goingback); }

void refbarwindow_forward(_refbarwindow *x) { step(x, x->forward, x->goingforward); }

void refbarwindow_resized(_refbarwindow *x) {
    if (!x->view)
        return;
    qrect r = {};
    if (patcherview_get_rect(x->view, &r) != QERR_NONE)
        return;
    x->layout[0] = r.x;
    x->layout[1] = r.y;
    x->layout[2] = r.width;
    x->layout[3] = r.height;
    const double w = r.width, h = r.height;
    place(x->caption, x->view, 5, 0, w, kCaptionHeight);
    if (x->bar)
        place(&x->bar->b.b_ob, x->view, 0, kCaptionHeight, w,
              h - (x->showdetails ? kDetailsHeight + kCaptionHeight : kCaptionHeight));
    if (x->showdetails) {
        place(x->panel, x->view, 0, h - kDetailsHeight, w + 2, kDetailsHeight);
        place(x->details, x->view, 0, h - 119, w + 1, 119);
    }
    for (object *box : {x->panel, x->details})
        if (box)
            object_attr_setchar(box, sym("hidden"), x->showdetails ? 0 : 1);
}

void refbarwindow_showdoc(_refbarwindow *x, qlong argc, atom *argv) {
    symbol *type = nullptr, *name = nullptr, *display = nullptr;
    for (qlong i = 0; argv && i + 1 < argc; i += 2) {
        if (atom_gettype(argv + i) != ATOM_SYM || atom_gettype(argv + i + 1) != ATOM_SYM)
            continue;
        symbol *key = atom_getsym(argv + i), *value = atom_getsym(argv + i + 1);
        if (key == sym("type"))
            type = value;
        else if (key == sym("name"))
            name = value;
        else if (key == sym("display"))
            display = value;
    }
    if (!type || !name)
        return;
    if (type == sym("refpage")) {
        if (display)
            refbarwindow_makepatchercontents(x, display, name);
        else
            refbarwindow_makepatchercontents(x, name, nullptr);
        refbarwindow_resized(x);
        return;
    }
    std::string file = name->name;
    if (type == sym("tutorial"))
        file += ".qortut.xml";
    else if (type == sym("vignette"))
        file += ".qorvig.xml";
    char filename[PATH_CHARS_MAX];
    strncpy_zero(filename, file.c_str(), sizeof filename);
    int16_t path = 0;
    uint32_t filetype = 0;
    char full[PATH_CHARS_MAX];
    if (locatefile_extended(filename, &path, &filetype, nullptr, 0) != QERR_NONE ||
        path_topathname(path, filename, full) != QERR_NONE) {
        object_error(&x->ob, "can't find %s", file.c_str());
        return;
    }
    if (object *app = sym("qor")->thing)
        send_sym(app, "showdoc", sym(full));
}

} // namespace qor

extern "C" void refbarwindow_initclass(void) {
    static std::once_flag once;
    std::call_once(once, make_class);
}
