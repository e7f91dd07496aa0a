/*
** windows/wind/jwind.cpp
** Window records and their order. A record stands for a document window
** before any is drawn: it carries what the menus and the quit sequence
** ask of a window ("title", "visible", "listwindow", its patcher, the
** object it shows, whether it is active, whether it may close) and keeps
** its place in the stack of windows.
*/
#include "windows/wind/jwind.h"

#include "windows/wind/qor_top_level_window.h"

#include "patcherview/view/patcherview_toolkit.h"

#include "core/attributes/attr_answer.h"
#include "core/classes/class_record.h"
#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/class.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/patcher.h"
#include "qor/qelem.h"
#include "qor/registry.h"
#include "qor/symbol.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <vector>

namespace {

qorclass *s_class = nullptr;
qlong s_untitled = 0;

std::vector<t_jwind *> &stack() {
    static auto *windows = new std::vector<t_jwind *>; // until exit
    return *windows;
}

// At most one window is active: the one the user last brought forward.
void make_active(t_jwind *x) {
    for (t_jwind *w : stack())
        w->w_active = w == x;
}

// The window hears its object go, so that it never answers a freed one.
void show(t_jwind *x, object *assoc) {
    if (!assoc || object_isnogood(assoc))
        return;
    if (object_attach_byptr_register(x, assoc, gensym("nobox")) != QERR_NONE)
        return;
    x->w_assoc = assoc;
    if (!x->w_commandtarget)
        x->w_commandtarget = assoc;
}

void forget(t_jwind *x) {
    if (x->w_assoc)
        object_detach_byptr(x, x->w_assoc);
    if (x->w_commandtarget == x->w_assoc)
        x->w_commandtarget = nullptr;
    x->w_assoc = nullptr;
}

void *wind_new(symbol *, qlong argc, atom *argv) {
    auto *x = static_cast<t_jwind *>(object_alloc(s_class));
    if (!x)
        return nullptr;
    x->w_title = gensym("");
    x->w_hasmenu = 1;
    x->w_visible = 1;
    x->w_listwindow = 1;
    if (argc > 0 && argv && atom_gettype(argv) == ATOM_OBJ) {
        show(x, static_cast<object *>(atom_getobj(argv)));
        argc--, argv++;
    }
    attr_args_process(x, argc, argv);
    stack().push_back(x);
    make_active(x);
    return x;
}

} // namespace

// The window under it becomes active, as the desktop does when the
// active window closes.
extern "C" void jwind_free(t_jwind *x) {
    if (x->w_repaint)
        qelem_free(static_cast<qelem *>(x->w_repaint));
    delete x->w_window;
    x->w_window = nullptr;
    forget(x);
    auto &windows = stack();
    windows.erase(std::remove(windows.begin(), windows.end(), x), windows.end());
    if (x->w_active && !windows.empty())
        make_active(windows.back());
}

namespace {

// The native window follows the owner's title and dirty state.
void *wind_notify(t_jwind *x, symbol *, symbol *message, void *sender, void *data) {
    if (!sender || sender != x->w_assoc)
        return nullptr;
    if (message == gensym("free")) {
        forget(x);
    } else if (message == gensym("attr_modified") && x->w_window && data) {
        auto *changed = static_cast<symbol *>(object_method(data, gensym("getname")));
        if (changed == gensym("dirty"))
            x->w_window->updateDirty();
        else if (changed == gensym("title"))
            x->w_window->updateTitle();
    }
    return nullptr;
}

// Answered and, for callers that pass one, stored in the out argument.
void *wind_getassoc(t_jwind *x, object **out) {
    if (out)
        *out = x->w_assoc;
    return x->w_assoc;
}

qlong wind_canclose(t_jwind *x) { return x->w_forbidclose ? 0 : 1; }

void wind_bringtofront(t_jwind *x) {
    auto &windows = stack();
    windows.erase(std::remove(windows.begin(), windows.end(), x), windows.end());
    windows.push_back(x);
    x->w_visible = 1;
    make_active(x);
}

// There is no screen other than the main one until windows are drawn.
void wind_movetomainscreen(t_jwind *) {}

// Until a native window shows the record, the record stands for it.
void *wind_getwind(t_jwind *x) { return x; }

void *class_iterate(method fn, void *arg) {
    jwind_iterate(reinterpret_cast<qlong (*)(object *, void *)>(reinterpret_cast<void (*)()>(fn)), arg);
    return nullptr;
}

void *class_closeall() { return reinterpret_cast<void *>(jwind_closeall()); }

void add_attr(qorclass *c, const char *name, const char *type, size_t offset,
              method getter = nullptr, method setter = nullptr, qlong flags = 0) {
    object *attr = attr_offset_new(gensym(name), gensym(type), flags, getter, setter,
                                   static_cast<qlong>(offset));
    if (attr && class_addattr(c, attr) != QERR_NONE)
        object_free(attr);
}

// ---- the native window ----

} // namespace

// Until the views start the toolkit (a test of records, a host with no
// display) the record stands for the window, as before any was drawn.
extern "C" void jwind_makewind(t_jwind *x) {
    if (x->w_window || !qor::patcherview_toolkit_running() || !x->w_assoc ||
        !my_object_getmethod(x->w_assoc, gensym("getcomponent")))
        return;
    juce::Component *content = nullptr;
    object_method(x->w_assoc, gensym("getcomponent"), &content);
    if (!content)
        return;
    // The owner's window rectangle, else where its content stands: a
    // window placed at the origin keeps its cascade place and takes only
    // the size.
    double r[4] = {double(content->getX()), double(content->getY()),
                   double(content->getWidth()), double(content->getHeight())};
    if (object_attr_get(x->w_assoc, gensym("windowrect")))
        object_attr_getdouble_array(x->w_assoc, gensym("windowrect"), 4, r);
    x->w_window = new QorTopLevelWindow(&x->w_ob, x->w_assoc);
    // A document may hold any number here: what no screen can show is
    // clamped before it becomes a pixel.
    const auto rounded = [](double v) {
        return std::isfinite(v) ? juce::roundToInt(std::clamp(v, -1.0e6, 1.0e6)) : 0;
    };
    if (r[0] != 0 || r[1] != 0)
        x->w_window->setBounds(rounded(r[0]), rounded(r[1]), rounded(r[2]), rounded(r[3]));
    else
        x->w_window->setSize(rounded(r[2]), rounded(r[3]));
}

namespace {

void *wind_vis(t_jwind *x, qlong front) {
    jwind_makewind(x);
    x->w_visible = 1;
    if (front)
        wind_bringtofront(x);
    if (x->w_window)
        x->w_window->makeVisible();
    return nullptr;
}

void *wind_invis(t_jwind *x, qlong) {
    x->w_visible = 0;
    if (x->w_window)
        x->w_window->makeInvisible();
    return nullptr;
}

void *wind_close(t_jwind *x) { return reinterpret_cast<void *>(jwind_close(&x->w_ob)); }

void *wind_save(t_jwind *x) { return reinterpret_cast<void *>(jwind_save(&x->w_ob)); }

void *wind_saveas(t_jwind *x) { return reinterpret_cast<void *>(jwind_saveas(&x->w_ob)); }

void wind_retain(t_jwind *x) { ++x->w_refcount; }

void wind_release(t_jwind *x) { --x->w_refcount; }

void *wind_getcomponentpeer(t_jwind *x, juce::ComponentPeer **out) {
    juce::ComponentPeer *peer = x->w_window ? x->w_window->getPeer() : nullptr;
    if (out)
        *out = peer;
    return peer;
}

// The least window names no component of its own to focus.
void *wind_getdefaultfocuscomponent(t_jwind *, juce::Component **out) {
    if (out)
        *out = nullptr;
    return nullptr;
}

void *wind_focusonvis(t_jwind *) { return reinterpret_cast<void *>(qlong(1)); }

// Whether the object shown holds this window as its own.
bool held_by_assoc(t_jwind *x) {
    object *holder = nullptr;
    if (x->w_assoc && my_object_getmethod(x->w_assoc, gensym("getholder")))
        object_method(x->w_assoc, gensym("getholder"), &holder);
    return holder == &x->w_ob;
}

qerr get_patcher(t_jwind *x, object *, qlong *argc, atom **argv) {
    return qor::attr_answer_obj(argc, argv, jwind_getpatcher(&x->w_ob));
}

qerr set_patcher(t_jwind *x, object *, qlong argc, atom *argv) {
    x->w_patcher = argc > 0 && argv && atom_gettype(argv) == ATOM_OBJ
                       ? static_cast<object *>(atom_getobj(argv))
                       : nullptr;
    return QERR_NONE;
}

// What a window shows is given when it is made.
qerr refuse(t_jwind *, object *, qlong, atom *) { return QERR_GENERIC; }

// Setting a window active makes it the only one; clearing leaves none.
qerr set_active(t_jwind *x, object *, qlong argc, atom *argv) {
    if (argc > 0 && argv && atom_getlong(argv))
        make_active(x);
    else
        x->w_active = 0;
    return QERR_NONE;
}

} // namespace

extern "C" {

void jwind_initclass() {
    if (s_class)
        return;
    qorclass *c = class_new("jwind", qor::as_method(wind_new), qor::as_method(jwind_free),
                            sizeof(t_jwind), nullptr, ATOM_GIMME, 0);
    if (!c)
        return;
    class_addmethod(c, qor::as_method(wind_canclose), "canclose", ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(wind_bringtofront), "bringtofront", 0);
    class_addmethod(c, qor::as_method(wind_movetomainscreen), "movetomainscreen", 0);
    class_addmethod(c, qor::as_method(wind_getwind), "getwind", ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(wind_vis), "vis", ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(wind_invis), "invis", ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(wind_close), "close", ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(wind_save), "save", 0);
    class_addmethod(c, qor::as_method(wind_saveas), "saveas", 0);
    class_addmethod(c, qor::as_method(wind_retain), "imbed", 0);
    class_addmethod(c, qor::as_method(wind_retain), "retain", 0);
    class_addmethod(c, qor::as_method(wind_release), "release", 0);
    class_addmethod(c, qor::as_method(wind_getcomponentpeer), "getcomponentpeer", ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(wind_getdefaultfocuscomponent), "getdefaultfocuscomponent",
                    ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(wind_focusonvis), "focusonvis", ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(class_iterate), "iterate", ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(class_closeall), "closeall", ATOM_CANT, 0);
    add_attr(c, "title", "symbol", offsetof(t_jwind, w_title));
    add_attr(c, "visible", "long", offsetof(t_jwind, w_visible));
    add_attr(c, "listwindow", "long", offsetof(t_jwind, w_listwindow));
    add_attr(c, "forbidclose", "long", offsetof(t_jwind, w_forbidclose));
    add_attr(c, "patcher", "object", offsetof(t_jwind, w_patcher), qor::as_method(get_patcher),
             qor::as_method(set_patcher));
    add_attr(c, "assoc", "object", offsetof(t_jwind, w_assoc), nullptr, qor::as_method(refuse),
             ATTR_FLAG_NOSET);
    add_attr(c, "active", "char", offsetof(t_jwind, w_active), nullptr,
             qor::as_method(set_active));
    add_attr(c, "refcount", "long", offsetof(t_jwind, w_refcount));
    add_attr(c, "commandtarget", "object", offsetof(t_jwind, w_commandtarget));
    class_addmethod(c, qor::as_method(wind_notify), "notify", ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(wind_getassoc), "getassoc", ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(wind_getassoc), "getowner", ATOM_CANT, 0);
    qor::jwind_flags_initclass(c);
    qor::jwind_scripting_initclass(c);
    qor::jwind_messages_initclass(c);
    class_register(gensym("nobox"), c);
    s_class = c;
}

t_jwind *jwind_new(symbol *title, object *patcher) {
    jwind_initclass();
    auto *x = static_cast<t_jwind *>(wind_new(nullptr, 0, nullptr));
    if (x) {
        x->w_title = title ? title : gensym("");
        x->w_patcher = patcher;
    }
    return x;
}

t_jwind *jwind_new_assoc(symbol *title, object *assoc) {
    t_jwind *x = jwind_new(title, nullptr);
    if (x)
        show(x, assoc);
    return x;
}

object *jwind_findassoc(object *assoc) {
    if (!assoc)
        return nullptr;
    const auto &windows = stack();
    for (auto it = windows.rbegin(); it != windows.rend(); ++it)
        if ((*it)->w_assoc == assoc)
            return &(*it)->w_ob;
    return nullptr;
}

object *jwind_getpatcher(object *window) {
    if (!window || object_classname(window) != gensym("jwind"))
        return nullptr;
    auto *x = reinterpret_cast<t_jwind *>(window);
    if (x->w_patcher || !x->w_assoc)
        return x->w_patcher;
    if (jpatcher_is_patcher(x->w_assoc))
        return x->w_assoc;
    if (object_classname(x->w_assoc) == gensym("patcherview"))
        return static_cast<object *>(object_attr_getobj(x->w_assoc, gensym("patcher")));
    return nullptr;
}

void jwind_checkactive(object *window) {
    object *application = gensym("qor")->thing;
    if (window && application && object_attr_getobj(application, gensym("activewindow")) == window)
        object_attr_setobj(application, gensym("activewindow"), nullptr);
}

object *jwind_getactive() {
    for (t_jwind *x : stack())
        if (x->w_active)
            return &x->w_ob;
    return nullptr;
}

qlong jwind_canfullscreen() {
    for (t_jwind *x : stack())
        if (object_attr_getlong(x, gensym("zoomed")))
            return 0;
    return 1;
}

qlong jwind_getcount() { return static_cast<qlong>(stack().size()); }

object *jwind_getat(qlong index) {
    auto &windows = stack();
    if (index < 0 || index >= static_cast<qlong>(windows.size()))
        return nullptr;
    return &windows[static_cast<size_t>(index)]->w_ob;
}

object *jwind_gettopwindow() { return stack().empty() ? nullptr : &stack().back()->w_ob; }

symbol *jwind_nextuntitled() {
    char name[64];
    std::snprintf(name, sizeof name, "%s%lld", jwind_getuntitledprefix(),
                  static_cast<long long>(++s_untitled));
    return gensym(name);
}

const char *jwind_getuntitledprefix() { return "Untitled"; }

void jwind_setuntitlednum_inuse(qlong number) {
    if (number > s_untitled)
        s_untitled = number;
}

// A copy is walked: the function may close or open windows.
void jwind_iterate(qlong (*fn)(object *window, void *arg), void *arg) {
    if (!fn)
        return;
    const std::vector<t_jwind *> windows = stack();
    for (t_jwind *x : windows) {
        const auto &now = stack();
        if (std::find(now.begin(), now.end(), x) == now.end())
            continue;
        if (fn(&x->w_ob, arg))
            return;
    }
}

// A window that holds a view closes through it, so that the view lets
// its window go; one that stays was refused.
qlong jwind_closeall() {
    while (!stack().empty()) {
        t_jwind *top = stack().back();
        if (!wind_canclose(top))
            return 1;
        if (held_by_assoc(top) && my_object_getmethod(top->w_assoc, gensym("close"))) {
            wind_close(top);
            if (!stack().empty() && stack().back() == top)
                return 1;
        } else {
            object_free(top);
        }
    }
    return 0;
}

} // extern "C"
