/*
** runtime/application/interface/interface_windowitem.cpp
** The window list's entries: the class "windowitem" (one window and a
** pointer the caller keeps with it), its menu text and the order of
** titles, and the walk over every document window the Windows menu is
** built from.
*/
#include "runtime/application/interface/interface.h"

#include "core/classes/class_record.h"
#include "qor/attr.h"
#include "qor/class.h"
#include "qor/object.h"
#include "qor/symbol.h"

#include <cstring>
#include <string>

extern "C" {

qorclass *s_windowitem_class = nullptr;

} // extern "C"

namespace {

void *windowitem_alloc() { return object_alloc(s_windowitem_class); }

// The whole title, however long: a title cut to a buffer would sort and
// show as another window's.
std::string menutitle(const t_windowitem *item) {
    symbol *title = item && item->window ? object_attr_getsym(item->window, gensym("title")) : nullptr;
    return title && title->name[0] ? title->name : "<untitled>";
}

} // namespace

extern "C" {

void windowitem_initclass(void) {
    if (s_windowitem_class)
        return;
    qorclass *c = class_new("windowitem", qor::as_method(windowitem_alloc), nullptr,
                            sizeof(t_windowitem), nullptr, 0);
    if (!c)
        return;
    class_register(gensym("nobox"), c);
    s_windowitem_class = c;
}

t_windowitem *windowitem_new(object *window, void *data) {
    windowitem_initclass();
    auto *item = s_windowitem_class ? static_cast<t_windowitem *>(object_alloc(s_windowitem_class))
                                    : nullptr;
    if (!item)
        return nullptr;
    item->window = window;
    item->data = data;
    return item;
}

namespace {

struct Traversal {
    qlong (*fn)(object *window, void *data);
    void *data;
};

// The window layer walks owners with their windows; the list wants the
// windows.
qlong visit(object *, void *arg, object *window) {
    auto *t = static_cast<Traversal *>(arg);
    return t->fn(window, t->data);
}

} // namespace

qlong windowlist_traverse(qlong (*fn)(object *window, void *data), void *data) {
    qorclass *windows = class_getifloaded(gensym("nobox"), gensym("jwind"));
    method iterate = windows ? class_method(windows, gensym("iterate")) : nullptr;
    if (!fn || !iterate || iterate == method_false)
        return 0;
    Traversal t{fn, data};
    return reinterpret_cast<qlong>(reinterpret_cast<void *(*)(method, void *)>(
        reinterpret_cast<void (*)()>(iterate))(qor::as_method(visit), &t));
}

size_t windowitem_makemenutitle(t_windowitem *item, char *destination, size_t size) {
    const std::string title = menutitle(item);
    if (destination && size > 0) {
        const bool fits = title.size() < size;
        std::memcpy(destination, title.data(), fits ? title.size() : 0);
        destination[fits ? title.size() : 0] = '\0';
    }
    return title.size();
}

qlong windowitem_comparetitles(t_windowitem *a, t_windowitem *b) {
    const std::string first = menutitle(a);
    const std::string second = menutitle(b);
    const int order = first.compare(second);
    return order < 0 ? -1 : order > 0 ? 1 : 0;
}

void windowlist_hidesubwindows(void) {}

} // extern "C"
