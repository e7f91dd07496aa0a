/*
** patcherview/dragdrop/jdrag.cpp
** The drag descriptor: one shared "jdrag" that every drag source empties
** and fills with items, named in the toolkit's drag by its address as
** text; keyed reuse for drags of files and colours, so a drag passing
** over many targets builds its items once; and the items' roles.
*/
#include "patcherview/dragdrop/jdrag_record.h"

#include "qor/atom.h"
#include "core/classes/class_record.h"

#include "qor/attr.h"
#include "qor/class.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <juce_graphics/juce_graphics.h>

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace {

// Holds the one live drag descriptor and manages the items and actions in it. jdrag_new creates it
// or empties it, a source fills it through jdrag_addsource or jdrag_append, and its address
// travels as text from jdrag_tostring to jdrag_fromstring. The address stays the same from drag to
// drag while the contents do not, so pointers to items or actions go stale at the next jdrag_new.
// Functions that allocate descriptors, items or actions need the class pointers below, hence the
// calls to jdrag_initclass.
qorclass *g_jdrag = nullptr;
qorclass *g_dragitem = nullptr;
qorclass *g_dropaction = nullptr;
_jdrag *g_shared = nullptr;
char g_description[256];

// The flags decide ownership: either no-free flag leaves the object to its owner, raw memory goes
// back to sysmem, and the rest is freed as an object.
void dragitem_free(_dragitem *x) {
    if (x->dragged && !(x->flags & (DRAGITEM_NOFREE | DRAGITEM_NOFREE_TOO))) {
        if (x->flags & DRAGITEM_RAWMEMORY)
            sysmem_freeptr(x->dragged);
        else
            object_free(x->dragged);
    }
    x->dragged = nullptr;
}

// Only the label belongs to the action; subject, message and data are left alone.
void dropaction_free(_dropaction *x) {
    sysmem_freeptr(x->label);
    x->label = nullptr;
}

// Freeing an item runs dragitem_free, which releases the dragged object if the item owns it. The
// vector itself stays for reuse.
void freeitems(std::vector<_dragitem *> *items) {
    for (_dragitem *item : *items)
        object_free(item);
    items->clear();
}

// Serves both as the class's constructor and as a direct call from jdrag_new, and needs g_jdrag to
// be set by then.
void *jdrag_instance() {
    auto *x = static_cast<_jdrag *>(object_alloc(g_jdrag));
    if (!x)
        return nullptr;
    x->items = new std::vector<_dragitem *>;
    x->actions = new std::vector<_dropaction *>;
    return x;
}

void jdrag_setglobalcoords_method(_jdrag *x, qlong gx, qlong gy) {
    jdrag_setglobalcoords(x, int(gx), int(gy));
}

void *jdrag_getobject_method(_jdrag *x, qlong index) { return jdrag_getobject(x, index); }

qlong jdrag_matchdragrole_method(_jdrag *x, symbol *role, qlong mode) {
    return jdrag_matchdragrole(x, role, mode);
}

// Clears the contents but keeps the descriptor and its vectors. The key has to go too, or
// jdrag_newhash would take the emptied descriptor for a filled one.
void empty(_jdrag *x) {
    freeitems(x->items);
    qor::jdrag_freeactions(x->actions);
    x->reserved = nullptr;
    x->key = nullptr;
    x->forcemenu = 0;
}

const char *describe(_jdrag *x) {
    std::snprintf(g_description, sizeof g_description, "%p", static_cast<void *>(x));
    return g_description;
}

} // namespace

namespace qor {

_jdrag *jdrag_shared() { return g_shared; }

// The drag must not be null. With flags of 0 the item takes ownership of the object and frees it
// when the descriptor is next emptied.
void jdrag_append(_jdrag *drag, object *o, void *value, long flags) {
    jdrag_initclass();
    auto *item = static_cast<_dragitem *>(object_alloc(g_dragitem));
    if (!item)
        return;
    item->dragged = o;
    item->value = value;
    item->flags = flags;
    drag->items->push_back(item);
}

void jdrag_freeactions(std::vector<_dropaction *> *actions) {
    for (_dropaction *a : *actions)
        object_free(a);
    actions->clear();
}

// Gives null for a null drag, a negative index or one at or past the end, so callers can pass an
// index unchecked.
_dragitem *jdrag_item(_jdrag *drag, qlong index) {
    if (!drag || index < 0 || size_t(index) >= drag->items->size())
        return nullptr;
    return (*drag->items)[size_t(index)];
}

qorclass *dropaction_class() {
    jdrag_initclass();
    return g_dropaction;
}

// The name comes back through the pointer argument. An object without a "getname" method is not
// called and yields null.
symbol *drag_object_name(object *o) {
    symbol *name = nullptr;
    if (o && zgetfn(o, gensym("getname")))
        object_method(o, gensym("getname"), &name);
    return name;
}

} // namespace qor

extern "C" {

void jdrag_initclass(void) {
    static std::once_flag once;
    std::call_once(once, [] {
        qorclass *c = class_new("jdrag", qor::as_method(jdrag_instance), qor::as_method(jdrag_free), sizeof(_jdrag),
                                nullptr, ATOM_CANT, 0);
        class_addmethod(c, qor::as_method(jdrag_setglobalcoords_method), "setglobalcoords",
                        ATOM_CANT, 0);
        class_addmethod(c, qor::as_method(jdrag_matchdragrole_method), "matchdragrole", ATOM_CANT,
                        0);
        class_addmethod(c, qor::as_method(jdrag_getobject_method), "getobject", ATOM_CANT, 0);
        class_addattr(c, attr_offset_new(gensym("forcemenu"), gensym("char"), 0, nullptr, nullptr,
                                         offsetof(_jdrag, forcemenu)));
        // Only "jdrag" is registered by name; the other two classes are reached through their
        // global pointers.
        class_register(gensym("nobox"), c);
        g_jdrag = c;
        g_dropaction = class_new("dropaction", nullptr, qor::as_method(dropaction_free),
                                 sizeof(_dropaction), nullptr, ATOM_CANT, 0);
        g_dragitem = class_new("dragitem", nullptr, qor::as_method(dragitem_free),
                               sizeof(_dragitem), nullptr, ATOM_CANT, 0);
    });
}

_jdrag *jdrag_new(void) {
    jdrag_initclass();
    if (!g_shared)
        g_shared = static_cast<_jdrag *>(jdrag_instance());
    if (g_shared)
        empty(g_shared);
    return g_shared;
}

// Runs as the class's free method, so it releases the contents and not the descriptor's own
// memory. Clearing g_shared makes jdrag_fromstring refuse the old address and jdrag_new allocate
// afresh.
void jdrag_free(_jdrag *drag) {
    if (!drag)
        return;
    freeitems(drag->items);
    qor::jdrag_freeactions(drag->actions);
    delete drag->items;
    delete drag->actions;
    drag->items = nullptr;
    drag->actions = nullptr;
    if (drag == g_shared)
        g_shared = nullptr;
}

// The source stays the owner: the object is not freed with the item, so it has to outlive the
// drag.
void jdrag_addsource(_jdrag *drag, object *o, void *value) {
    if (drag)
        qor::jdrag_append(drag, o, value, DRAGITEM_NOFREE);
}

// The text sits in a static buffer that the next call rewrites.
const char *jdrag_tostring(_jdrag *drag) { return describe(drag); }

_jdrag *jdrag_fromstring(const char *text) {
    void *address = nullptr;
    // Refusing a zero address also covers the time when no descriptor exists, since a null
    // g_shared could otherwise match it.
    if (!text || std::sscanf(text, "%p", &address) != 1 || !address)
        return nullptr;
    // Only the live descriptor is ever named: any other address, stale or
    // forged, is refused before a byte is read at it.
    if (address != static_cast<void *>(g_shared))
        return nullptr;
    auto *o = static_cast<object *>(address);
    if (o->o_magic != OBJECT_MAGIC || object_classname(o) != gensym("jdrag"))
        return nullptr;
    return g_shared;
}

qlong jdrag_itemcount(_jdrag *drag) { return drag ? qlong(drag->items->size()) : 0; }

object *jdrag_getobject(_jdrag *drag, qlong index) {
    _dragitem *item = qor::jdrag_item(drag, index);
    return item ? item->dragged : nullptr;
}

// Bit 0 of mode asks whether some item has the role; without it, all items with an object must
// have it. For items with roles a and b, asking for a gives 1 in mode 1 and 0 in mode 0. A drag
// with no objects gives 0 either way.
qlong jdrag_matchdragrole(_jdrag *drag, symbol *role, qlong mode) {
    if (!drag || !role)
        return 0;
    atom wanted;
    atom_setsym(&wanted, role);
    qlong answer = 0;
    for (_dragitem *item : *drag->items) {
        if (!item->dragged)
            continue;
        qlong argc = 0;
        atom *argv = nullptr;
        // Only the first atom of the attribute is compared.
        const bool has = object_attr_getvalueof(item->dragged, gensym("dragrole"), &argc, &argv) ==
                             QERR_NONE &&
                         argc > 0 && atom_equal(argv, &wanted);
        // Released before the branches below, which may leave the loop or skip on.
        sysmem_freeptr(argv);
        if (mode & 1) {
            if (has)
                return 1;
            continue;
        }
        if (!has)
            return 0;
        answer = 1;
    }
    return answer;
}

// The menu of actions opens at this point.
void jdrag_setglobalcoords(_jdrag *drag, int x, int y) {
    if (!drag)
        return;
    drag->globalx = x;
    drag->globaly = y;
}

_jdrag *jdrag_newhash(symbol *key, char *isnew) {
    // Symbols are unique, so comparing pointers compares keys. A match returns the descriptor with
    // its items and actions intact and isnew at 0, telling the caller not to build the items
    // again. A null key never matches.
    if (g_shared && g_shared->key == key && key) {
        if (isnew)
            *isnew = 0;
        return g_shared;
    }
    _jdrag *drag = jdrag_new();
    // Set after jdrag_new, which clears the key. If allocation failed, isnew is 0 as well, so the
    // returned pointer has to be checked first.
    if (drag)
        drag->key = key;
    if (isnew)
        *isnew = drag ? 1 : 0;
    return drag;
}

} // extern "C"
