/*
** styles/fonts/fontmap.cpp
** The font-name substitution lists: the mapping list that documents'
** font names are looked up in, and the save list that the application's
** save messages fill.
*/
#include "styles/fonts/font_tables.h"

#include "styles/styles_entries.h"

#include "qor/post.h"
#include "qor/symbol.h"

#include <mutex>
#include <new>

namespace {

struct FontMapping {
    symbol *name;
    symbol *substitute;
    int64_t generic; // kept for the record; the lookup does not read it
    FontMapping *next;
};

struct FontMapList {
    FontMapping *first = nullptr;
    FontMapping *last = nullptr;
};

// Messages arrive on the main thread, but documents may be read from
// others, so every walk holds the lock.
std::mutex maps_lock;
FontMapList mappings;
FontMapList saved;

FontMapping *find(FontMapList &list, symbol *name) {
    for (FontMapping *m = list.first; m; m = m->next)
        if (m->name == name)
            return m;
    return nullptr;
}

void append(FontMapList &list, symbol *name, symbol *substitute, int64_t generic) {
    auto *m = new (std::nothrow) FontMapping{name, substitute, generic, nullptr};
    if (!m)
        return;
    if (list.last)
        list.last->next = m;
    else
        list.first = m;
    list.last = m;
}

void clear(FontMapList &list) {
    for (FontMapping *m = list.first; m;) {
        FontMapping *next = m->next;
        delete m;
        m = next;
    }
    list = FontMapList{};
}

bool named(object *x, symbol *name, symbol *substitute) {
    if (name && substitute && name->name[0] && substitute->name[0])
        return true;
    object_error(x, "font mapping needs a font name and its substitute");
    return false;
}

void map_name(object *x, symbol *name, symbol *substitute, int64_t generic) {
    if (!named(x, name, substitute))
        return;
    std::lock_guard<std::mutex> hold(maps_lock);
    if (FontMapping *m = find(mappings, name))
        m->substitute = substitute;
    else
        append(mappings, name, substitute, generic);
}

void save_name(object *x, symbol *name, symbol *substitute, int64_t generic) {
    if (!named(x, name, substitute))
        return;
    std::lock_guard<std::mutex> hold(maps_lock);
    append(saved, name, substitute, generic);
}

} // namespace

// Both lists start empty and live as long as the library.
void fontmap_init() {}

void fontmap_add(object *x, symbol *name, symbol *substitute) { map_name(x, name, substitute, 0); }

void fontmap_addgeneric(object *x, symbol *name, symbol *substitute) {
    map_name(x, name, substitute, 1);
}

void fontmap_addsave(object *x, symbol *name, symbol *substitute) {
    save_name(x, name, substitute, 0);
}

void fontmap_addsavegeneric(object *x, symbol *name, symbol *substitute) {
    save_name(x, name, substitute, 1);
}

symbol *fontmap_getmapping(symbol *name, char *found) {
    FontMapping *m = nullptr;
    symbol *answer = name;
    if (name) {
        std::lock_guard<std::mutex> hold(maps_lock);
        if ((m = find(mappings, name)))
            answer = m->substitute;
    }
    if (found)
        *found = m ? 1 : 0;
    return answer;
}

namespace qor {

size_t fontmap_savecount() {
    std::lock_guard<std::mutex> hold(maps_lock);
    size_t count = 0;
    for (FontMapping *m = saved.first; m; m = m->next)
        ++count;
    return count;
}

void fontmap_reset() {
    std::lock_guard<std::mutex> hold(maps_lock);
    clear(mappings);
    clear(saved);
}

} // namespace qor
