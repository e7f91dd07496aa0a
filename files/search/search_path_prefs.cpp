/*
** files/search/search_path_prefs.cpp
** The path preferences: the numbered search-path slots the file
** preferences window edits, the help and start-up path names, and the
** application object's messages that build a folder into a list and
** store it in a slot. Nothing here is written to a file.
*/
#include "core/classes/class_record.h"
#include "core/utilities/c_edge.h"
#include "files/search/search_internal.h"
#include "qor/atom.h"
#include "qor/class.h"
#include "qor/path.h"
#include "qor/post.h"
#include "qor/symbol.h"

#include <vector>

namespace {

struct PathSlot {
    symbol *path;
    symbol *label;
    qlong flags;
};

constexpr qlong kFirstSlots = 16;
constexpr qlong kGrowth = 10;
// Far more than a user fills; a larger number is taken for bad input
// rather than allocate for it.
constexpr qlong kMostSlots = 4096;

// Made on the first store; slot n is g_slots[n - 1].
std::vector<PathSlot> *g_slots = nullptr;
symbol *g_helpname = nullptr;
symbol *g_startupname = nullptr;

symbol *none() { return gensym("<none>"); }

bool is_none(const symbol *s) { return !s || s == none() || !s->name[0]; }

void grow_to(qlong count) {
    if (qlong(g_slots->size()) < count)
        g_slots->resize(size_t(count), PathSlot{none(), none(), 0});
}

// Readers take numbers below 1 as slot 1 and numbers past the end as the
// last slot; null while no slot was ever stored.
const PathSlot *read_slot(qlong slot) {
    if (!g_slots || g_slots->empty())
        return nullptr;
    if (slot < 1)
        slot = 1;
    if (slot > qlong(g_slots->size()))
        slot = qlong(g_slots->size());
    return &(*g_slots)[size_t(slot - 1)];
}

// The program's style of a name, its kind kept; the name itself when it
// does not convert.
symbol *conformed(symbol *path) {
    char out[PATH_CHARS_MAX];
    if (is_none(path) || path_nameconform(path->name, out, PATH_STYLE_PROGRAM, PATH_TYPE_ASIS) != QERR_NONE)
        return path;
    return gensym(out);
}

qerr setsearchpath_message(object *x, symbol *message, qlong argc, atom *argv) {
    return path_setsearchpath(x, message, argc, argv);
}

void sethelppath_message(object *x, symbol *path) { path_sethelppath(x, path); }

void setactionpath_message(object *x, symbol *path) { path_setactionpath(x, path); }

// The slot a store goes into, making or growing the slots as needed.
qlong expand(qlong slot) {
    if (slot > kMostSlots || (g_slots && slot < 0 && qlong(g_slots->size()) + kGrowth > kMostSlots)) {
        error("search path slot %lld is out of range (at most %lld)", (long long)slot, (long long)kMostSlots);
        return 0;
    }
    if (!g_slots) {
        g_slots = new std::vector<PathSlot>;
        grow_to(slot > kFirstSlots ? slot : kFirstSlots);
        return slot > 0 ? slot : 1;
    }
    const qlong count = qlong(g_slots->size());
    if (slot == 0)
        return 1;
    if (slot > 0) {
        grow_to(slot);
        return slot;
    }
    for (qlong i = 0; i < count; ++i)
        if ((*g_slots)[size_t(i)].path == none())
            return i + 1;
    grow_to(count + kGrowth);
    return count + kGrowth;
}

} // namespace

namespace qor {

/* The application object's search-path messages. */
void path_addsearchmessages(qorclass *c) {
    class_addmethod(c, as_method(setsearchpath_message), "setsearchpath", ATOM_GIMME, 0);
    class_addmethod(c, as_method(setsearchpath_message), "setsearchpath_nonrecursive", ATOM_GIMME, 0);
    class_addmethod(c, as_method(sethelppath_message), "sethelppath", ATOM_DEFSYM, 0);
    class_addmethod(c, as_method(setactionpath_message), "setactionpath", ATOM_DEFSYM, 0);
}

bool path_prefs_stored() { return g_slots || g_helpname; }

void path_resetprefs() {
    delete g_slots;
    g_slots = nullptr;
    g_helpname = nullptr;
    g_startupname = nullptr;
}

} // namespace qor

using namespace qor;

extern "C" {

qlong path_expandsearchnames(qlong slot) {
    return edge(qlong(0), [&] { return expand(slot); });
}

void path_setprefstring(qlong kind, qlong slot, symbol *path, qlong flags, symbol *label, qlong) {
    symbol *name = is_none(path) ? none() : conformed(path);
    switch (kind) {
    case 3:
        g_helpname = name;
        break;
    case 0:
        g_startupname = name;
        break;
    case 1: {
        const qlong at = path_expandsearchnames(slot);
        // 0: the slots could not be made or grown.
        if (at > 0 && g_slots && at <= qlong(g_slots->size()))
            (*g_slots)[size_t(at - 1)] = PathSlot{name, is_none(label) ? none() : label, flags};
        break;
    }
    default:
        break;
    }
}

qlong path_getprefstring(qlong kind, qlong slot, symbol **path) {
    if (!path)
        return 0;
    symbol *answer = none();
    switch (kind) {
    case 3:
        if (g_helpname)
            answer = g_helpname;
        break;
    case 0:
        answer = gensym("qor-startup");
        break;
    case 1: {
        const PathSlot *s = read_slot(slot);
        if (!s || s->path == none()) {
            *path = none();
            return 0;
        }
        answer = s->path;
        break;
    }
    default:
        break;
    }
    if (answer == none()) {
        *path = answer;
        return 1;
    }
    // The start-up list's name is a name, not a path.
    if (kind == 0) {
        *path = answer;
        return 0;
    }
    char out[PATH_CHARS_MAX];
    if (path_nameconform(answer->name, out, PATH_STYLE_PROGRAM, PATH_TYPE_ASIS) != QERR_NONE) {
        error("path_getprefstring: path_nameconform");
        *path = answer;
    } else {
        *path = gensym(out);
    }
    return 0;
}

void path_getpreflabel(qlong, qlong slot, symbol **label) {
    if (!label)
        return;
    const PathSlot *s = read_slot(slot);
    *label = s ? s->label : none();
}

void path_getprefflags(qlong, qlong slot, qlong *flags) {
    if (!flags)
        return;
    const PathSlot *s = read_slot(slot);
    *flags = s ? s->flags : 0;
}

qlong path_getprefsize(qlong kind) {
    if (kind != 1 || !g_slots)
        return 1;
    for (qlong i = qlong(g_slots->size()); i > 1; --i) {
        const PathSlot &s = (*g_slots)[size_t(i - 1)];
        if (s.path != none() || s.label != none())
            return i;
    }
    return 1;
}

void path_setpermanent(void) {}

qerr path_setsearchpath(void *, symbol *message, qlong argc, atom *argv) {
    qlong slot = -1;
    symbol *path = nullptr, *label = none();
    qlong i = 0;
    if (i < argc && argv && (argv[i].a_type == ATOM_LONG || argv[i].a_type == ATOM_FLOAT))
        slot = atom_getlong(&argv[i++]);
    if (i < argc && argv && argv[i].a_type == ATOM_SYM)
        path = atom_getsym(&argv[i++]);
    if (i < argc && argv && argv[i].a_type == ATOM_SYM)
        label = atom_getsym(&argv[i++]);
    const qlong recursive = message == gensym("setsearchpath_nonrecursive") ? 0 : 1;
    int16_t folder = 0;
    if (!is_none(path) && path_namedfolder(path->name, &folder))
        path_build(path_searchlist(), folder, recursive);
    path_setprefstring(1, slot, path ? path : none(), recursive, label, 0);
    return QERR_NONE;
}

qerr path_sethelppath(void *, symbol *path) {
    int16_t folder = 0;
    if (!is_none(path) && path_namedfolder(path->name, &folder))
        path_build(path_helplist(), folder, 1);
    path_setprefstring(3, 0, path, 0, nullptr, 0);
    return QERR_NONE;
}

qerr path_setactionpath(void *, symbol *) { return QERR_NONE; }

} // extern "C"
