/*
** files/formats/filekind.cpp
** The file-kind class and its two registries: kinds by name, and the type
** map from "suff_<suffix>/type_<type>" keys to kinds, where the first kind
** given a key keeps it. Kinds are made by the format table and by the
** application object's "definekind", and are never removed before quit.
*/
#include "core/classes/class_record.h"
#include "files/formats/filekind_internal.h"
#include "files/formats/formats_hooks.h"
#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/class.h"
#include "qor/legacy.h"
#include "qor/object.h"
#include "qor/pathlist.h"
#include "qor/post.h"
#include "qor/symbol.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <memory>
#include <unordered_map>

namespace {

// Ownership of the kinds lies with by_name, the one map whose entries filekind_shutdown frees. The
// two others borrow the same pointers, and one kind may appear in them under several keys, so
// freeing through them would free it twice.
struct KindRegistries {
    std::unordered_map<symbol *, t_filekind *> by_name;
    std::unordered_map<symbol *, t_filekind *> by_key;
    std::vector<std::pair<symbol *, t_filekind *>> keys; // in the order stored
};

// Made once and kept after filekind_shutdown, so a later filekind_initclass rebuilds only the
// registries.
qorclass *s_class = nullptr;
// Freed by the quit task alone: kinds are objects, freed with the object
// system's own calls, which must not run after it has shut down.
KindRegistries *s_kinds = nullptr;

// Both maps hash symbol pointers, which works because gensym gives equal text the same symbol.
// Suffix "json" with type "JSON" becomes "suff_json/type_JSON"; case is kept, so a look-up must
// use the case that was stored.
symbol *key_of(symbol *suffix, symbol *type) {
    char key[256];
    std::snprintf(key, sizeof key, "suff_%s/type_%s", suffix->name, type->name);
    return gensym(key);
}

// Runs when a kind is freed as an object. It deletes the lists but must not follow parent or
// children: shutdown frees kinds in no set order, so those may already be gone.
void kind_free(t_filekind *x) {
    delete x->children;
    delete x->pairs;
    if (x->icon)
        if (auto destroy = qor::formats_hooks().surface_destroy)
            destroy(x->icon);
}

qerr get_parent(t_filekind *x, object *, qlong *argc, atom **argv) {
    if (atom_alloc(argc, argv, nullptr) == QERR_NONE)
        atom_setsym(*argv, x->parent ? x->parent->name : gensym(""));
    return QERR_NONE;
}

// Looks the folder up on each read instead of keeping a path. An unset name or a failed look-up
// reads as 0, whatever nameinpath left in the variable.
qerr get_definedpath(t_filekind *x, object *, qlong *argc, atom **argv) {
    int16_t path = 0;
    if (x->definedfoldername->name[0] && nameinpath(x->definedfoldername->name, &path) != QERR_NONE)
        path = 0;
    if (atom_alloc(argc, argv, nullptr) == QERR_NONE)
        atom_setlong(*argv, path);
    return QERR_NONE;
}

qerr set_iconfile(t_filekind *x, object *, qlong argc, atom *argv) {
    if (argc > 0 && argv && atom_gettype(argv) == ATOM_SYM)
        x->iconfile = atom_getsym(argv);
    return QERR_NONE;
}

// An attribute the class accepts is left to the class; a refused one has no other holder and is
// freed here.
void add_attribute(qorclass *c, const char *name, const char *type, qlong flags, method getter,
                   method setter, size_t offset) {
    object *attr = attr_offset_new(gensym(name), gensym(type), flags, getter, setter, qlong(offset));
    if (attr && class_addattr(c, attr) != QERR_NONE)
        object_free(attr);
}

void make_class() {
    qorclass *c = class_new("filekind", nullptr, qor::as_method(kind_free), sizeof(t_filekind),
                            nullptr, 0, 0);
    add_attribute(c, "name", "symbol", 0, nullptr, nullptr, offsetof(t_filekind, name));
    // The field holds a kind pointer although the attribute is declared a symbol, so reading has
    // to go through get_parent. Changes belong in filekind_addchild, which keeps the parent's list
    // of children in step.
    add_attribute(c, "parent", "symbol", ATTR_FLAG_NOSET, qor::as_method(get_parent), nullptr,
                  offsetof(t_filekind, parent));
    add_attribute(c, "showextension", "char", 0, nullptr, nullptr,
                  offsetof(t_filekind, showextension));
    add_attribute(c, "definedfoldername", "symbol", 0, nullptr, nullptr,
                  offsetof(t_filekind, definedfoldername));
    add_attribute(c, "definedpath", "long", ATTR_FLAG_NOSET, qor::as_method(get_definedpath),
                  nullptr, offsetof(t_filekind, definedfoldername));
    add_attribute(c, "iconfile", "symbol", ATTR_FLAG_NOGET, nullptr, qor::as_method(set_iconfile),
                  offsetof(t_filekind, iconfile));
    class_register(gensym("nobox"), c);
    s_class = c;
}

void quit_task(void *) { filekind_shutdown(); }

// The value of "@name value" groups after the kind's name; null when the
// group is missing or empty.
const atom *group_value(symbol *name, qlong argc, const atom *argv) {
    // Starts past the kind's name and stops one atom short of the end, so a match has a value
    // behind it. For "text @folder docs", argc is 3, the match is at 1 and the result is argv + 2.
    // The first matching group wins.
    for (qlong i = 1; i + 1 < argc; ++i)
        if (atom_gettype(argv + i) == ATOM_SYM && atom_getsym(argv + i)->name[0] == '@' &&
            std::strcmp(atom_getsym(argv + i)->name + 1, name->name) == 0)
            return argv + i + 1;
    return nullptr;
}

} // namespace

void qor::filekind_collectnames(std::vector<symbol *> &names) {
    if (s_kinds)
        for (const auto &[name, kind] : s_kinds->by_name)
            names.push_back(name);
}

extern "C" {

void filekind_initclass() {
    if (!s_class)
        make_class();
    if (!s_kinds) {
        // Registries can be made again after a shutdown; the flag keeps the quit task from being
        // installed a second time.
        static bool quit_installed = false;
        s_kinds = new KindRegistries;
        if (!quit_installed)
            quittask_install(quit_task, nullptr);
        quit_installed = true;
    }
}

void filekind_shutdown() {
    if (!s_kinds)
        return;
    std::unique_ptr<KindRegistries> kinds(s_kinds);
    // Cleared before any kind is freed, so a look-up made meanwhile finds no registries instead of
    // a dying kind. The local pointer deletes the maps on return.
    s_kinds = nullptr;
    qor::filekind_forgeticonsfolder();
    for (auto &[name, kind] : kinds->by_name)
        object_free(kind);
}

// Does not look for an existing kind of that name: callers try filekind_find first, since a second
// kind would displace the first from by_name and shutdown would no longer reach it.
t_filekind *filekind_new(symbol *name) {
    filekind_initclass();
    auto *x = static_cast<t_filekind *>(object_alloc(s_class));
    if (!x)
        return nullptr;
    x->name = name;
    x->parent = nullptr;
    x->showextension = 0;
    // The empty symbol, not null, stands for no folder, because get_definedpath and child_for read
    // the name without a null test.
    x->definedfoldername = gensym("");
    x->children = new std::vector<t_filekind *>;
    x->pairs = new std::vector<std::pair<symbol *, symbol *>>;
    char icon[256];
    std::snprintf(icon, sizeof icon, "%s_icon.png", name->name);
    x->iconfile = gensym(icon);
    x->icon = nullptr;
    s_kinds->by_name[name] = x;
    return x;
}

t_filekind *filekind_find(symbol *name) {
    if (!s_kinds || !name)
        return nullptr;
    const auto found = s_kinds->by_name.find(name);
    return found == s_kinds->by_name.end() ? nullptr : found->second;
}

// Points into the live registry, so the result must not be kept past filekind_shutdown.
const std::vector<std::pair<symbol *, t_filekind *>> *filekind_typemap() {
    return s_kinds ? &s_kinds->keys : nullptr;
}

// Passing a null kind just tests whether the key is taken. On failure *kind is left as it was.
qerr filekind_suffixlookup(symbol *suffix, symbol *type, t_filekind **kind) {
    if (!s_kinds || !suffix || !type)
        return QERR_GENERIC;
    const auto found = s_kinds->by_key.find(key_of(suffix, type));
    if (found == s_kinds->by_key.end())
        return QERR_GENERIC;
    if (kind)
        *kind = found->second;
    return QERR_NONE;
}

// The registries must exist when store is nonzero. The pair is recorded with the kind either way,
// so filekind_getfiletypes also reports types whose key belongs to another kind.
void filekind_suffixstore(symbol *suffix, symbol *type, t_filekind *kind, qlong store) {
    if (store) {
        symbol *key = key_of(suffix, type);
        s_kinds->by_key[key] = kind;
        s_kinds->keys.emplace_back(key, kind);
    }
    kind->pairs->emplace_back(suffix, type);
}

void filekind_add(symbol *kind, symbol *suffix, symbol *type) {
    if (!kind || !suffix || !type)
        return;
    filekind_initclass();
    t_filekind *x = filekind_find(kind);
    if (!x && !(x = filekind_new(kind)))
        return;
    // If kind A registers a pair and kind B then registers the same one, the look-up succeeds,
    // store is 0 and the key stays with A; B only gains the pair in its own list.
    filekind_suffixstore(suffix, type, x, filekind_suffixlookup(suffix, type, nullptr) != QERR_NONE);
}

void filekind_addchild(t_filekind *parent, t_filekind *kind) {
    if (!parent || !kind || parent == kind)
        return;
    // A kind has one parent at a time, so it leaves the old parent's list before joining the new
    // one. Repeating the same parent keeps its place in the list.
    if (kind->parent && kind->parent != parent) {
        auto &siblings = *kind->parent->children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), kind), siblings.end());
    }
    auto &children = *parent->children;
    if (std::find(children.begin(), children.end(), kind) == children.end())
        children.push_back(kind);
    kind->parent = parent;
}

// A kind that already exists is updated in place: groups missing from the message leave their
// fields alone.
void filekind_define(object *, symbol *, qlong argc, atom *argv) {
    if (argc < 1 || !argv || atom_gettype(argv) != ATOM_SYM || !atom_getsym(argv)->name[0])
        return;
    filekind_initclass();
    symbol *name = atom_getsym(argv);
    t_filekind *x = filekind_find(name);
    if (!x && !(x = filekind_new(name)))
        return;
    // The parent must already be defined. An unknown name gives null, which filekind_addchild
    // ignores, and the kind keeps the parent it had.
    if (const atom *parent = group_value(gensym("parent"), argc, argv))
        if (atom_gettype(parent) == ATOM_SYM)
            filekind_addchild(filekind_find(atom_getsym(parent)), x);
    // Tested as float too, so that a fraction such as 0.5 counts as on even where the long value
    // is 0.
    if (const atom *show = group_value(gensym("showextension"), argc, argv))
        x->showextension = atom_getlong(show) != 0 || atom_getfloat(show) != 0 ? 1 : 0;
    if (const atom *folder = group_value(gensym("folder"), argc, argv))
        if (atom_gettype(folder) == ATOM_SYM)
            x->definedfoldername = atom_getsym(folder);
}

void filekind_dump(object *) {
    post("current kind mappings:");
    if (!s_kinds)
        return;
    for (const auto &[key, kind] : s_kinds->keys)
        post(" %s -> %s", key->name, kind->name->name);
}

// An unknown kind is ignored, not created.
void filekind_iconfileforname(symbol *kind, symbol *iconfile) {
    if (!kind || !iconfile)
        return;
    if (t_filekind *x = filekind_find(kind))
        x->iconfile = iconfile;
}

} // extern "C"
