/*
** files/preferences/path_slots.cpp
** The path-slot operations behind the file preferences window. Without an
** owner they act on the search path's own slots (list 1): the first four
** are read-only, and a changed folder or flags move the folder in the
** search path at once.
*/
#include "files/preferences/path_slots.h"

#include "qor/message.h"
#include "qor/path.h"
#include "qor/pathlist.h"
#include "qor/symbol.h"

#include <cstdio>

namespace qor {
namespace {

// Passed as the list number in each path_getpref and path_setpref call here, so the branches
// without an owner stay on one list.
constexpr qlong kSearchSlots = 1;
// With 5 as the first writable slot, slot 4 reports read-only and slot 5 does not. The setters
// below do not test this limit, so a caller asks pathslot_isreadonly first.
constexpr qlong kFirstWritable = 5;

symbol *none() { return gensym("<none>"); }

// Asks the owner; the answer is what its method returned.
void *ask(object *owner, const char *message, void *a = nullptr, void *b = nullptr,
          void *c = nullptr, void *d = nullptr, void *e = nullptr) {
    // Arguments travel untyped and unused ones go as null, so the owner's method must declare the
    // same order and widths as the call.
    return object_method(owner, gensym(message), a, b, c, d, e);
}

// Carries an integer in a pointer-sized argument; the receiving method reads it back as a qlong.
void *as_arg(qlong n) { return reinterpret_cast<void *>(n); }

struct Slot {
    symbol *path;
    symbol *label;
    qlong flags;
};

Slot read(qlong slot) {
    // These starting values are what the caller sees if a getter below writes nothing, since the
    // error results are not looked at.
    Slot s{none(), none(), 0};
    path_getprefstring(kSearchSlots, slot, &s.path);
    path_getpreflabel(kSearchSlots, slot, &s.label);
    path_getprefflags(kSearchSlots, slot, &s.flags);
    return s;
}

void write(qlong slot, const Slot &s) {
    // Path, flags and label are stored together. A caller changing one of them reads the slot
    // first and writes all three back, or the other two would be lost.
    path_setprefstring(kSearchSlots, slot, s.path, s.flags, s.label, 0);
}

void remove_folder(symbol *path) {
    int16_t id = 0;
    // Comparing pointers is enough, because gensym gives one symbol per text. A path that does not
    // resolve to a folder id is skipped without an error.
    if (path && path != none() && path_frompathname(path->name, &id, nullptr) == QERR_NONE)
        path_removefromlist(path_searchlist(), id);
}

void add_folder(symbol *path, qlong flags) {
    int16_t id = 0;
    if (path && path != none() && path_frompathname(path->name, &id, nullptr) == QERR_NONE)
        path_build(path_searchlist(), id, flags ? 1 : 0);
}

} // namespace

symbol *pathslot_getname(object *owner, qlong slot) {
    if (owner) {
        // Preset so that an owner that leaves the pointer untouched still yields a usable symbol.
        symbol *name = none();
        ask(owner, "pathslot_getname", as_arg(slot), &name);
        return name;
    }
    return read(slot).label;
}

void pathslot_setname(object *owner, qlong slot, symbol *name) {
    if (owner) {
        ask(owner, "pathslot_setname", as_arg(slot), name);
        return;
    }
    Slot s = read(slot);
    s.label = name ? name : none();
    write(slot, s);
}

symbol *pathslot_getpath(object *owner, qlong slot) {
    if (owner) {
        symbol *path = none();
        ask(owner, "pathslot_getpath", as_arg(slot), &path);
        return path;
    }
    return read(slot).path;
}

void pathslot_setpath(object *owner, qlong slot, symbol *path) {
    if (owner) {
        ask(owner, "pathslot_setpath", as_arg(slot), path);
        return;
    }
    Slot s = read(slot);
    symbol *old = s.path;
    s.path = path ? path : none();
    write(slot, s);
    // The stored form may differ from the text given, so the comparison and the search path both
    // use what the slot now holds. If that equals the old symbol, the search path is left alone.
    s.path = read(slot).path; // as the slot keeps it
    if (s.path == old)
        return;
    // The old folder leaves before the new one joins, and it must be the path read before the
    // write, as the slot no longer has it.
    remove_folder(old);
    add_folder(s.path, s.flags);
}

qlong pathslot_getflags(object *owner, qlong slot) {
    if (owner) {
        qlong flags = kSlotSubfolders; // an owner that does not answer
        ask(owner, "pathslot_getflags", as_arg(slot), &flags);
        return flags;
    }
    return read(slot).flags;
}

void pathslot_setflags(object *owner, qlong slot, qlong flags) {
    if (owner) {
        ask(owner, "pathslot_setflags", as_arg(slot), as_arg(flags));
        return;
    }
    Slot s = read(slot);
    // Unchanged flags return early, which spares the search path a removal and a rebuild.
    if (s.flags == flags)
        return;
    s.flags = flags;
    write(slot, s);
    // The folder is already listed under its old flags, so it is taken out and entered again under
    // the new ones.
    remove_folder(s.path);
    add_folder(s.path, flags);
}

bool pathslot_isreadonly(object *owner, qlong slot) {
    if (owner)
        return ask(owner, "pathslot_isreadonly", as_arg(slot)) != nullptr;
    return slot < kFirstWritable;
}

qlong pathslot_getprefsize(object *owner) {
    // The owner returns the count itself in the pointer, not the address of one.
    if (owner)
        return qlong(reinterpret_cast<intptr_t>(ask(owner, "pathslot_getprefsize")));
    return path_getprefsize(kSearchSlots);
}

void pathslot_addslot(object *owner, qlong slot, symbol *path, qlong flags, symbol *name,
                      qlong last) {
    if (owner) {
        ask(owner, "pathslot_addslot", as_arg(slot), path, as_arg(flags), name, as_arg(last));
        return;
    }
    if (!name) {
        char text[64];
        // Slot 7 becomes "userpath_7". The longest 64-bit number takes 20 characters, so the text
        // fits in 64 bytes with room to spare.
        std::snprintf(text, sizeof text, "userpath_%lld", static_cast<long long>(slot));
        name = gensym(text);
    }
    write(slot, Slot{path ? path : none(), name, flags});
}

void pathslot_removeslot(object *owner, qlong slot) {
    if (owner)
        ask(owner, "pathslot_removeslot", as_arg(slot));
}

char **pathslot_listpaths(object *owner) {
    if (owner)
        return static_cast<char **>(ask(owner, "pathslot_listpaths"));
    return path_tobuffer(*path_searchlist());
}

} // namespace qor
