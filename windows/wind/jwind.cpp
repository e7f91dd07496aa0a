/*
** windows/wind/jwind.cpp
** The document window object: made by name for its owner, it asks the
** owner every document question (title, dirty state, file, visibility),
** follows its command target, keeps its place in the stack of windows,
** and walks and closes all windows for the menus and the quit sequence.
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

std::vector<t_jwind *> &stack() { return qor::jwind_stack(); }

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

// A command target other than the owner is followed as a client too, so
// that the window never sends to one that is gone.
void forget_target(t_jwind *x) {
    if (x->w_commandtarget && x->w_commandtarget != x->w_assoc)
        object_detach_byptr(x, x->w_commandtarget);
    x->w_commandtarget = nullptr;
}

object *owner_of(qlong argc, atom *argv) {
    if (argc < 1 || !argv || atom_gettype(argv) != ATOM_OBJ)
        return nullptr;
    auto *owner = static_cast<object *>(atom_getobj(argv));
    return owner && !object_isnogood(owner) ? owner : nullptr;
}

// A window is made for an owner; without one nothing is made at all.
void *wind_new(symbol *, qlong argc, atom *argv) {
    object *owner = owner_of(argc, argv);
    if (!owner)
        return nullptr;
    auto *x = static_cast<t_jwind *>(object_alloc(s_class));
    if (!x)
        return nullptr;
    // Registered, so that others may attach to the window; a fresh name is
    // never held, so the answer is the window itself.
    x = static_cast<t_jwind *>(object_register(gensym("nobox"), symbol_unique(), x));
    if (!x)
        return nullptr;
    x->w_hasmenu = 1;
    show(x, owner);
    attr_args_process(x, argc - 1, argv + 1);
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
    jwind_checkactive(&x->w_ob);
    forget_target(x);
    forget(x);
    auto &windows = stack();
    windows.erase(std::remove(windows.begin(), windows.end(), x), windows.end());
    if (x->w_active && !windows.empty())
        make_active(windows.back());
}

namespace {

// The native window follows the owner's title and dirty state.
void *wind_notify(t_jwind *x, symbol *, symbol *message, void *sender, void *data) {
    if (!sender)
        return nullptr;
    if (sender != x->w_assoc) {
        if (sender == x->w_commandtarget && message == gensym("free"))
            forget_target(x);
        return nullptr;
    }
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
// Commands go to the command target; the owner is asked for itself.
// Both answer as their value and take no argument: callers that pass none
// must not have a stray word written through.
void *wind_getassoc(t_jwind *x) { return x->w_commandtarget; }

void *wind_getowner(t_jwind *x) { return x->w_assoc; }

// Until a native window shows the record, the record stands for it.
void *wind_getwind(t_jwind *x) { return x; }

void *class_iterate(method fn, void *arg) {
    using Fn = qlong (*)(object *, void *, object *);
    return reinterpret_cast<void *>(
        jwind_iterate(reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(fn)), arg));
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
    double r[4] = {double(content->getX()), double(content->getY()), double(content->getWidth()),
                   double(content->getHeight())};
    if (object_attr_get(x->w_assoc, gensym("windowrect")))
        object_attr_getdouble_array(x->w_assoc, gensym("windowrect"), 4, r);
    x->w_window = new QorTopLevelWindow(&x->w_ob, x->w_assoc);
    const auto rounded = qor::jwind_pixel;
    if (r[0] != 0 || r[1] != 0)
        x->w_window->setContentBounds({rounded(r[0]), rounded(r[1]), rounded(r[2]), rounded(r[3])});
    else
        x->w_window->setContentBounds(
            x->w_window->getContentBounds().withSize(rounded(r[2]), rounded(r[3])));
    if (x->w_pendingcount || x->w_pendingkind)
        object_method_typed(&x->w_ob, gensym("jw_exec"), 0, nullptr, nullptr);
}

namespace {

void *wind_vis(t_jwind *x, qlong front) {
    jwind_makewind(x);
    if (front)
        object_method(x, gensym("bringtofront"));
    if (x->w_window)
        x->w_window->makeVisible();
    return nullptr;
}

void *wind_invis(t_jwind *x, qlong) {
    if (x->w_window)
        x->w_window->makeInvisible();
    return nullptr;
}

// A message: the menu bar sends it with the item's id, a script with
// nothing, and C code calls it directly; none of them passes anything used.
void *wind_close(t_jwind *x, symbol *, qlong, atom *) {
    return reinterpret_cast<void *>(jwind_close(&x->w_ob));
}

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

qerr get_patcher(t_jwind *x, object *, qlong *argc, atom **argv) {
    return qor::attr_answer_obj(argc, argv, jwind_getpatcher(&x->w_ob));
}

symbol *attr_name(object *attr) {
    return attr ? static_cast<symbol *>(object_method(attr, gensym("getname"))) : nullptr;
}

// The document's own state lives with the owner: the window reads and
// writes the owner's attribute of the same name.
qerr get_forwarded(t_jwind *x, object *attr, qlong *argc, atom **argv) {
    symbol *name = attr_name(attr);
    if (!x->w_assoc || !name)
        return QERR_GENERIC;
    return object_attr_getvalueof(x->w_assoc, name, argc, argv);
}

qerr set_forwarded(t_jwind *x, object *attr, qlong argc, atom *argv) {
    symbol *name = attr_name(attr);
    if (!x->w_assoc || !name)
        return QERR_GENERIC;
    return object_attr_setvalueof(x->w_assoc, name, argc, argv);
}

qerr set_commandtarget(t_jwind *x, object *, qlong argc, atom *argv) {
    forget_target(x);
    object *target = argc > 0 && argv && atom_gettype(argv) == ATOM_OBJ
                         ? static_cast<object *>(atom_getobj(argv))
                         : nullptr;
    if (target && target != x->w_assoc &&
        object_attach_byptr_register(x, target, gensym("nobox")) != QERR_NONE)
        target = nullptr;
    x->w_commandtarget = target;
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
    class_addmethod(c, qor::as_method(wind_getwind), "getwind", ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(wind_vis), "vis", ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(wind_invis), "invis", ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(wind_close), "close", ATOM_GIMME, 0);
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
    const auto forward = [c](const char *name, const char *type, qlong flags = 0) {
        const method setter =
            flags & ATTR_FLAG_NOSET ? qor::as_method(refuse) : qor::as_method(set_forwarded);
        add_attr(c, name, type, 0, qor::as_method(get_forwarded), setter, flags);
    };
    forward("hashorizscroll", "char");
    forward("hasvertscroll", "char");
    forward("visible", "char");
    forward("title", "symbol");
    forward("dirty", "char");
    forward("listwindow", "char");
    forward("filepath", "symbol", ATTR_FLAG_NOSET);
    add_attr(c, "patcher", "object", 0, qor::as_method(get_patcher), qor::as_method(refuse),
             ATTR_FLAG_NOSET);
    add_attr(c, "assoc", "object", offsetof(t_jwind, w_assoc), nullptr, qor::as_method(refuse),
             ATTR_FLAG_NOSET);
    add_attr(c, "active", "char", offsetof(t_jwind, w_active), nullptr, qor::as_method(set_active));
    add_attr(c, "refcount", "long", offsetof(t_jwind, w_refcount));
    add_attr(c, "commandtarget", "object", offsetof(t_jwind, w_commandtarget), nullptr,
             qor::as_method(set_commandtarget));
    class_addmethod(c, qor::as_method(wind_notify), "notify", ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(wind_getassoc), "getassoc", ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(wind_getowner), "getowner", ATOM_CANT, 0);
    qor::jwind_flags_initclass(c);
    qor::jwind_scripting_initclass(c);
    qor::jwind_messages_initclass(c);
    qor::jwind_order_initclass(c);
    class_register(gensym("nobox"), c);
    s_class = c;
}

t_jwind *jwind_new(object *owner) {
    jwind_initclass();
    if (!owner)
        return nullptr;
    atom a;
    atom_setobj(&a, owner);
    return static_cast<t_jwind *>(object_new_typed(gensym("nobox"), gensym("jwind"), 1, &a));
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
    if (!x->w_assoc)
        return nullptr;
    if (jpatcher_is_patcher(x->w_assoc))
        return x->w_assoc;
    return static_cast<object *>(object_attr_getobj(x->w_assoc, gensym("patcher")));
}

// The front document window is forgotten too: a hidden or freed window
// left there would be answered to every later asker of the front one.
void jwind_checkactive(object *window) {
    object *application = gensym("qor")->thing;
    if (!window || !application)
        return;
    for (const char *name : {"activewindow", "activenonfloatingwindow"})
        if (object_attr_getobj(application, gensym(name)) == window)
            object_attr_setobj(application, gensym(name), nullptr);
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

// Closing or freeing windows from within fn is allowed: the windows are
// gathered first, weakly, and each is looked for again before its turn.
qlong jwind_iterate(qlong (*fn)(object *owner, void *arg, object *window), void *arg) {
    if (!fn)
        return 0;
    const std::vector<t_jwind *> windows = stack();
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        const auto &now = stack();
        t_jwind *x = *it;
        if (std::find(now.begin(), now.end(), x) == now.end() || !x->w_assoc)
            continue;
        if (const qlong answer = fn(x->w_assoc, arg, &x->w_ob))
            return answer;
    }
    return 0;
}

namespace {

bool alive(t_jwind *x) {
    const auto &now = stack();
    return std::find(now.begin(), now.end(), x) != now.end();
}

} // namespace

// The windows are gathered first: a close may free others (subpatcher
// windows) or open none. Those with a close button go first; a window
// closed then (an owner may keep it) is not asked again.
qlong jwind_closeall() {
    const std::vector<t_jwind *> windows = stack();
    std::vector<t_jwind *> asked;
    for (bool closable_round : {true, false}) {
        for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
            t_jwind *x = *it;
            if (!alive(x) || std::find(asked.begin(), asked.end(), x) != asked.end())
                continue;
            if (closable_round && !object_attr_getlong(x, gensym("hasclose")))
                continue;
            asked.push_back(x);
            if (jwind_close(&x->w_ob) != 0)
                return -1;
        }
    }
    return 0;
}

} // extern "C"

namespace qor {

int jwind_pixel(double v) {
    return std::isfinite(v) ? int(std::lround(std::clamp(v, -1.0e6, 1.0e6))) : 0;
}

} // namespace qor
