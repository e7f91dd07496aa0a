/*
** windows/wind/jwind.cpp
** Window records and their order. A record stands for a document window
** before any is drawn: it carries what the menus and the quit sequence
** ask of a window ("title", "visible", "listwindow", its patcher, whether
** it may close) and keeps its place in the stack of windows.
*/
#include "windows/wind/jwind.h"

#include "core/classes/class_record.h"
#include "qor/attr.h"
#include "qor/class.h"
#include "qor/object.h"
#include "qor/symbol.h"

#include <algorithm>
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

void *wind_new(symbol *, qlong argc, atom *argv) {
    auto *x = static_cast<t_jwind *>(object_alloc(s_class));
    if (!x)
        return nullptr;
    x->w_title = gensym("");
    x->w_visible = 1;
    x->w_listwindow = 1;
    attr_args_process(x, argc, argv);
    stack().push_back(x);
    return x;
}

void wind_free(t_jwind *x) {
    auto &windows = stack();
    windows.erase(std::remove(windows.begin(), windows.end(), x), windows.end());
}

qlong wind_canclose(t_jwind *x) { return x->w_forbidclose ? 0 : 1; }

void wind_bringtofront(t_jwind *x) {
    auto &windows = stack();
    windows.erase(std::remove(windows.begin(), windows.end(), x), windows.end());
    windows.push_back(x);
    x->w_visible = 1;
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

void add_attr(qorclass *c, const char *name, const char *type, size_t offset) {
    object *attr = attr_offset_new(gensym(name), gensym(type), 0, nullptr, nullptr,
                                   static_cast<qlong>(offset));
    if (attr && class_addattr(c, attr) != QERR_NONE)
        object_free(attr);
}

} // namespace

extern "C" {

void jwind_initclass() {
    if (s_class)
        return;
    qorclass *c = class_new("jwind", qor::as_method(wind_new), qor::as_method(wind_free),
                            sizeof(t_jwind), nullptr, ATOM_GIMME, 0);
    if (!c)
        return;
    class_addmethod(c, qor::as_method(wind_canclose), "canclose", ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(wind_bringtofront), "bringtofront", 0);
    class_addmethod(c, qor::as_method(wind_movetomainscreen), "movetomainscreen", 0);
    class_addmethod(c, qor::as_method(wind_getwind), "getwind", ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(class_iterate), "iterate", ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(class_closeall), "closeall", ATOM_CANT, 0);
    add_attr(c, "title", "symbol", offsetof(t_jwind, w_title));
    add_attr(c, "visible", "long", offsetof(t_jwind, w_visible));
    add_attr(c, "listwindow", "long", offsetof(t_jwind, w_listwindow));
    add_attr(c, "forbidclose", "long", offsetof(t_jwind, w_forbidclose));
    add_attr(c, "patcher", "object", offsetof(t_jwind, w_patcher));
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

qlong jwind_closeall() {
    while (!stack().empty()) {
        t_jwind *top = stack().back();
        if (!wind_canclose(top))
            return 1;
        object_free(top);
    }
    return 0;
}

} // extern "C"
