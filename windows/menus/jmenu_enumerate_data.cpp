/*
** windows/menus/jmenu_enumerate_data.cpp
** Enumerated items from a caller's callback, each with the caller's data
** kept under its id, the enum record of an item's file, and the file
** behind an item of a folder listing.
** Item tables are keyed by the item id's decimal text.
*/
#include "windows/menus/jmenu.h"
#include "windows/menus/jmenu_enumerate_path.h"

#include "core/classes/class_record.h"
#include "qor/class.h"
#include "qor/dictionary.h"
#include "qor/hashtab.h"
#include "qor/object.h"
#include "qor/path.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"
#include "qor/utils.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

symbol *item_key(qlong id) { return gensym(std::to_string(id).c_str()); }

// A menu's items are numbered in 16 bits: a callback that never answers
// 0 stops there rather than running on.
constexpr qlong kMaxItems = INT16_MAX;

qorclass *enum_class() {
    static qorclass *c = [] {
        qorclass *made = class_new("jenum", nullptr, nullptr, sizeof(t_jenum), nullptr, 0);
        if (made)
            class_register(gensym("nobox"), made);
        return made;
    }();
    return c;
}

// A folder listing keeps {"name", "path", "type"}; an enum its fields.
bool read_entry(object *entry, uint32_t &type, symbol *&name, int16_t &path, void *&data) {
    symbol *kind = object_classname(entry);
    if (kind == gensym("jenum")) {
        auto *e = reinterpret_cast<t_jenum *>(entry);
        type = e->e_type;
        name = e->e_name;
        path = e->e_path;
        data = e->e_data;
        return name != nullptr;
    }
    if (kind != gensym("dictionary"))
        return false;
    auto *file = reinterpret_cast<dictionary *>(entry);
    qlong folder = 0, filetype = 0;
    if (dictionary_getsym(file, gensym("name"), &name) != QERR_NONE || !name ||
        dictionary_getlong(file, gensym("path"), &folder) != QERR_NONE)
        return false;
    dictionary_getlong(file, gensym("type"), &filetype);
    type = static_cast<uint32_t>(filetype);
    path = static_cast<int16_t>(folder);
    data = nullptr;
    return true;
}

} // namespace

extern "C" {

t_jenum *jenum_new(uint32_t type, symbol *name, int16_t path, void *data) {
    qorclass *c = enum_class();
    auto *x = c ? static_cast<t_jenum *>(object_alloc(c)) : nullptr;
    if (!x)
        return nullptr;
    x->e_name = name ? name : gensym("");
    x->e_path = path;
    x->e_type = type;
    x->e_data = data;
    return x;
}

void jmenu_enumerate_data(t_jmenu *menu, t_jcommand *command, void *,
                          qlong (*callback)(qlong index, void *arg, char *text, void **data),
                          void *arg, hashtab *items) {
    if (!menu || !command || !callback)
        return;
    jmenu_clearenums(menu, command);
    for (qlong i = 0; i < kMaxItems; ++i) {
        char text[512] = "";
        void *data = nullptr;
        if (!callback(i, arg, text, &data))
            break;
        text[sizeof text - 1] = 0;
        const qlong id = jmenu_addenum(menu, command, text);
        // The data stays the caller's: the table never frees it.
        if (id && items && data)
            hashtab_storeflags(items, item_key(id), data, HASHTAB_DATA);
    }
}

qerr jmenu_enumerate_getfile(hashtab *items, qlong id, uint32_t *type, char *name, int16_t *path,
                             void **data) {
    if (!items)
        return QERR_GENERIC;
    void *value = nullptr;
    qlong flags = 0;
    const qerr err = hashtab_lookupflags(items, item_key(id), &value, &flags);
    if (err != QERR_NONE)
        return err;
    // An item of a callback listing holds the caller's data, not a file.
    uint32_t kind = 0;
    symbol *filename = nullptr;
    int16_t folder = 0;
    void *kept = nullptr;
    if ((flags & HASHTAB_DATA) || !value ||
        !read_entry(static_cast<object *>(value), kind, filename, folder, kept))
        return QERR_GENERIC;
    if (type)
        *type = kind;
    if (name)
        strncpy_zero(name, filename->name, PATH_FILENAME_MAX);
    if (path)
        *path = folder;
    if (data)
        *data = kept;
    return QERR_NONE;
}

} // extern "C"

extern "C" {

// Tables are keyed by the item id's text; the first item is the one of
// the lowest id, listed first.
qerr jmenu_enumerate_getfilebyname(hashtab *items, symbol *name, uint32_t *type, char *buffer,
                                   int16_t *path, void **data) {
    if (!items || !name)
        return -1;
    qlong count = 0;
    symbol **keys = nullptr;
    if (hashtab_getkeys(items, &count, &keys) != QERR_NONE || !keys)
        return -1;
    qlong best = -1;
    for (qlong i = 0; i < count; ++i) {
        const qlong id = std::strtoll(keys[i]->name, nullptr, 10);
        char file[PATH_FILENAME_MAX];
        if ((best == -1 || id < best) &&
            jmenu_enumerate_getfile(items, id, nullptr, file, nullptr, nullptr) == QERR_NONE &&
            name == gensym(file))
            best = id;
    }
    sysmem_freeptr(keys);
    if (best == -1)
        return -1;
    return jmenu_enumerate_getfile(items, best, type, buffer, path, data);
}

} // extern "C"
