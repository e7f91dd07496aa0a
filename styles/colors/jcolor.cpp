/*
** styles/colors/jcolor.cpp
** The named interface colours. The table is a sorted map, so a saved
** theme lists its colours in name order without sorting again; painting
** finds a colour through an index by symbol, since names are interned. A change
** is told through a small registered object rather than the table itself,
** so a client attaches once and hears every colour.
*/
#include "styles/colors/jcolor.h"

#include "qor/atom.h"
#include "qor/class.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <cstring>
#include <map>
#include <mutex>
#include <unordered_map>

namespace {

// Keeps one record per named colour in a name-sorted map, with an index by symbol pointer for the
// lookups that reads and changes go through. Records come in through jcolor_new, called directly
// or by way of a dictionary entry, and are written back out as dictionaries. The setter and the
// dictionary reader store first and notify second, so a client that reads the colour inside its
// notification gets the new value. Nothing here locks the map or the index, so calls have to come
// from one thread.
struct ByName {
    bool operator()(const symbol *a, const symbol *b) const {
        return std::strcmp(a->name, b->name) < 0;
    }
};

std::map<symbol *, t_jcolor, ByName> &table() {
    static auto *colors = new std::map<symbol *, t_jcolor, ByName>; // until exit
    return *colors;
}

// The map's records never move, so the index points into it.
std::unordered_map<symbol *, t_jcolor *> &by_id() {
    static auto *by_symbol = new std::unordered_map<symbol *, t_jcolor *>; // until exit
    return *by_symbol;
}

struct t_jcolornotifier {
    object n_ob;
};

object *g_notifier = nullptr;

object *make_notifier() {
    // The class is made and registered once per process, even if the object is asked for again; if
    // class_new fails, the null is remembered and every later call returns null.
    static std::once_flag once;
    static qorclass *c = nullptr;
    std::call_once(once, [] {
        c = class_new("jcolornotifier", nullptr, nullptr, sizeof(t_jcolornotifier), nullptr, 0);
        if (c)
            class_register(gensym("nobox"), c);
    });
    return c ? static_cast<object *>(object_alloc(c)) : nullptr;
}

symbol *sym(const char *name) { return gensym(name); }

// Sends a null message with the id as data. Before the notifier exists nobody can be attached, so
// the change passes silently.
void tell(symbol *id) {
    if (g_notifier)
        object_notify(g_notifier, nullptr, id);
}

void colour_from(dictionary *entry, const char *key, jrgba *out) {
    qlong count = 0;
    atom *atoms = nullptr;
    // A missing or unreadable key becomes a count of 0, which the conversion turns into opaque
    // black, so the caller's colour is written in every case.
    if (dictionary_getatoms(entry, sym(key), &count, &atoms) != QERR_NONE)
        count = 0;
    jcolor_atoms2color(count, atoms, out);
}

void append_colour(dictionary *d, const char *key, const jrgba &c) {
    atom a[4];
    atom_setfloat(a, c.red);
    atom_setfloat(a + 1, c.green);
    atom_setfloat(a + 2, c.blue);
    atom_setfloat(a + 3, c.alpha);
    dictionary_appendatoms(d, sym(key), 4, a);
}

} // namespace

extern "C" {

t_jcolor *jcolor_lookup(symbol *id) {
    if (!id)
        return nullptr;
    const auto &by_symbol = by_id();
    auto found = by_symbol.find(id);
    return found == by_symbol.end() ? nullptr : found->second;
}

t_jcolor *jcolor_new(symbol *id, const jrgba *oncolor, const jrgba *offcolor, qlong flags,
                     symbol *label, symbol *category) {
    if (!id)
        return nullptr;
    const jrgba black = {0, 0, 0, 1};
    // An id already in the table keeps its map node and is overwritten in place, so a pointer from
    // an earlier lookup stays valid and shows the new values. Nobody is notified from here.
    t_jcolor &c = table()[id];
    by_id()[id] = &c;
    c = {id, oncolor ? *oncolor : black, offcolor ? *offcolor : black, flags, label, category};
    return &c;
}

qerr jcolor_getcolor(symbol *id, jrgba *on, jrgba *off) {
    const t_jcolor *c = jcolor_lookup(id);
    if (!c)
        return QERR_GENERIC;
    if (on)
        *on = c->oncolor;
    // For a single-colour record the call succeeds but leaves the caller's off colour untouched,
    // so a caller that uses it must fill it beforehand.
    if (off && !(c->flags & 1))
        *off = c->offcolor;
    return QERR_NONE;
}

void jcolor_setcolor(symbol *id, const jrgba *on, const jrgba *off) {
    t_jcolor *c = jcolor_lookup(id);
    if (!c)
        return;
    if (on)
        c->oncolor = *on;
    if (off && !(c->flags & 1))
        c->offcolor = *off;
    tell(id);
}

void jcolor_fromdictionary(dictionary *entry) {
    symbol *id = nullptr;
    if (!entry || dictionary_getsym(entry, sym("id"), &id) != QERR_NONE || !id || !id->name[0])
        return;
    jrgba on, off = {0, 0, 0, 1};
    colour_from(entry, "oncolor", &on);
    qlong flags = 0;
    dictionary_getdeflong(entry, sym("flags"), &flags, 0);
    // The off colour's absence is what marks an entry as single-coloured: without the key bit 0 is
    // set whatever "flags" said, and with the key a bit 0 given in "flags" still stands.
    if (dictionary_hasentry(entry, sym("offcolor")))
        colour_from(entry, "offcolor", &off);
    else
        flags |= 1;
    symbol *label = nullptr, *category = nullptr;
    dictionary_getsym(entry, sym("label"), &label);
    dictionary_getsym(entry, sym("category"), &category);
    // The whole record is replaced, so an entry without a label or category clears the earlier
    // one.
    jcolor_new(id, &on, &off, flags, label, category);
    tell(id);
}

dictionary *jcolor_todictionary(const t_jcolor *color) {
    dictionary *d = color ? dictionary_new() : nullptr;
    if (!d)
        return nullptr;
    dictionary_appendsym(d, sym("id"), color->id);
    append_colour(d, "oncolor", color->oncolor);
    // Leaving the key out is how bit 0 survives a save, since jcolor_fromdictionary sets it when
    // "offcolor" is missing.
    if (!(color->flags & 1))
        append_colour(d, "offcolor", color->offcolor);
    if (color->category)
        dictionary_appendsym(d, sym("category"), color->category);
    if (color->label)
        dictionary_appendsym(d, sym("label"), color->label);
    return d;
}

void jcolor_atoms2color(qlong count, const atom *atoms, jrgba *out) {
    if (!out)
        return;
    if (count < 3 || !atoms) {
        *out = {0, 0, 0, 1.0};
        return;
    }
    double c[4] = {0, 0, 0, 1.0};
    const qlong used = count >= 4 ? 4 : 3;
    // The type of each atom decides its scale: integers 255 128 0 give 1.0, about 0.502 and 0,
    // while an integer 1 gives about 0.0039 where a float 1.0 gives full strength. Atoms past the
    // fourth are ignored.
    for (qlong i = 0; i < used; ++i)
        c[i] = atom_gettype(atoms + i) == ATOM_FLOAT
                   ? atom_getfloat(atoms + i)
                   : double(atom_getlong(atoms + i)) * 0.00392156862745098;
    *out = {c[0], c[1], c[2], c[3]};
}

qerr jcolor_getnames(qlong *count, symbol ***ids) {
    if (!count || !ids)
        return QERR_BADARG;
    *count = 0;
    *ids = nullptr;
    const auto &colors = table();
    // An empty table is a success with a count of 0 and a null array.
    if (colors.empty())
        return QERR_NONE;
    *ids = static_cast<symbol **>(sysmem_newptr(qlong(colors.size() * sizeof(symbol *))));
    if (!*ids)
        return QERR_OUTOFMEM;
    for (const auto &[id, color] : colors)
        (*ids)[(*count)++] = id;
    return QERR_NONE;
}

object *jcolor_notifier() {
    if (!g_notifier)
        g_notifier = make_notifier();
    return g_notifier;
}

void jcolor_initclass() { jcolor_notifier(); }

} // extern "C"

namespace qor {

void jcolor_clear() {
    // The index holds pointers into the map, so it is emptied first. Records obtained earlier from
    // jcolor_lookup dangle afterwards; the notifier and its clients stay.
    by_id().clear();
    table().clear();
}

} // namespace qor
