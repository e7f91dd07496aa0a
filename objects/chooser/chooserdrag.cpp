/*
** objects/chooser/chooserdrag.cpp
** "chooserdrag": what the chooser hands its data view for a row dragged
** out. Its role is the file kind of the row's text, so a row of no kind
** makes none and cannot be dragged; its name is the item's full path in
** the prefix folder whatever the prefix mode.
*/
#include "objects/chooser/chooser.h"

#include "core/classes/class_record.h"
#include "files/formats/filekind_internal.h"

#include "qor/attr.h"
#include "qor/class.h"
#include "qor/object.h"
#include "qor/symbol.h"

#include <cstddef>
#include <mutex>
#include <string>

namespace qor::chooser {
namespace {

struct ChooserDrag {
    object ob;
    qlong index;
    Chooser *owner;
    symbol *dragrole;
};

qorclass *g_dragclass = nullptr;

void chooserdrag_getname(ChooserDrag *x, symbol **name) {
    if (!name)
        return;
    Chooser *c = x->owner;
    systhread_mutex_lock(c->mutex);
    std::string text;
    if (!item_text_locked(c, x->index, text))
        *name = gensym("");
    else
        *name = gensym(c->prefixpath ? full_path(c, text).c_str() : text.c_str());
    systhread_mutex_unlock(c->mutex);
}

void chooserdrag_dropaction(ChooserDrag *) {}

void chooserdrag_free(ChooserDrag *) {}

void make_class() {
    qorclass *c = class_new("chooserdrag", nullptr, as_method(chooserdrag_free), sizeof(ChooserDrag),
                            nullptr, 0);
    if (!c)
        return;
    class_addmethod(c, as_method(chooserdrag_getname), "getname", ATOM_CANT, 0);
    class_addmethod(c, as_method(chooserdrag_dropaction), "dropaction", ATOM_CANT, 0);
    class_addattr(c, attr_offset_new(gensym("dragrole"), gensym("symbol"), 0, nullptr, nullptr,
                                     qlong(offsetof(ChooserDrag, dragrole))));
    class_register(gensym("nobox"), c);
    g_dragclass = c;
}

} // namespace

object *chooserdrag_new(qlong index, Chooser *x) {
    if (!g_dragclass || !x)
        return nullptr;
    std::string text;
    symbol *kind = nullptr;
    {
        systhread_mutex_lock(x->mutex);
        const bool has = item_text_locked(x, index, text);
        systhread_mutex_unlock(x->mutex);
        if (!has)
            return nullptr;
    }
    if (filekind_getname_fromfilename(text.c_str(), 0, &kind) != QERR_NONE || !kind ||
        kind == gensym(""))
        return nullptr;
    auto *d = static_cast<ChooserDrag *>(object_alloc(g_dragclass));
    if (!d)
        return nullptr;
    d->index = index;
    d->owner = x;
    d->dragrole = kind;
    return &d->ob;
}

void chooserdrag_initclass() {
    static std::once_flag once;
    std::call_once(once, make_class);
}

} // namespace qor::chooser
