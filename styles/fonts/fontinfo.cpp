/*
** styles/fonts/fontinfo.cpp
** The legacy font table: font numbers to names and lower-cased names to
** numbers, the scale of legacy point sizes and the encoding answers.
*/
#include "styles/fonts/font_tables.h"

#include "core/utilities/c_edge.h"
#include "runtime/application/application_record.h"
#include "styles/styles_entries.h"
#include "qor/post.h"
#include "qor/symbol.h"

#include <cctype>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <unordered_map>

namespace {

// The longest name the table takes is one that fits this buffer with its
// terminator; older code lowered names in a buffer of this size.
constexpr size_t name_buffer = 1024;

struct FontInfoTable {
    bool made = false;  // the tables exist: lookups answer
    bool built = false; // the built-in rows went in
    std::map<int16_t, symbol *> by_number;
    std::unordered_map<std::string, int16_t> by_name;
};

std::mutex table_lock;
FontInfoTable table;

std::string lowered(const char *name) {
    std::string low(name);
    for (char &c : low)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return low;
}

// Adds under both keys, each replacing what an earlier row stored there.
void store(int16_t number, symbol *name) {
    table.made = true;
    table.by_number[number] = name;
    table.by_name[lowered(name->name)] = number;
}

// A font of a legacy number that the platform knows without the table.
// This platform never had legacy font numbers, so there is none.
symbol *platform_font(int16_t) { return nullptr; }

} // namespace

void fontinfo_init() {
    qor::edge([] {
        std::lock_guard<std::mutex> hold(table_lock);
        if (table.built)
            return;
        table.built = true;
        for (size_t i = 0; i < qor::fontinfo_builtin_count; ++i)
            store(qor::fontinfo_builtin[i].number, gensym(qor::fontinfo_builtin[i].name));
        store(3, gensym("Geneva"));
    });
}

void fontinfo_add(object *x, qlong number, symbol *name) {
    if (!name) {
        object_error(x, "fontinfo: no font name");
        return;
    }
    if (std::strlen(name->name) >= name_buffer) {
        object_error(x, "fontinfo: font name of %zu bytes is too long (at most %zu)",
                     std::strlen(name->name), name_buffer - 1);
        return;
    }
    qor::edge([&] {
        std::lock_guard<std::mutex> hold(table_lock);
        store(int16_t(number), name);
    });
}

symbol *fontinfo_getname(qlong number) {
    const auto legacy = int16_t(number);
    {
        std::lock_guard<std::mutex> hold(table_lock);
        auto found = table.by_number.find(legacy);
        if (found != table.by_number.end() && found->second != gensym(""))
            return found->second;
    }
    if (symbol *font = platform_font(legacy))
        return font;
    return gensym("Arial");
}

qlong fontinfo_getnumber(symbol *name) {
    if (!name || std::strlen(name->name) >= name_buffer)
        return -1;
    return qor::edge(qlong(-1), [name]() -> qlong {
        std::lock_guard<std::mutex> hold(table_lock);
        if (!table.made)
            return -1;
        auto found = table.by_name.find(lowered(name->name));
        return found == table.by_name.end() ? -1 : found->second;
    });
}

double fontinfo_getsize(int16_t size) { return size * g_qor_importfontscale; }

qlong fontinfo_getencoding(void) { return 0; }

char fontinfo_prefcheckencoding(void) { return 1; }

namespace qor {

bool fontinfo_each(void (*fn)(int16_t number, symbol *name, void *arg), void *arg) {
    std::map<int16_t, symbol *> rows;
    {
        std::lock_guard<std::mutex> hold(table_lock);
        if (!table.made)
            return false;
        rows = table.by_number;
    }
    for (const auto &[number, name] : rows)
        fn(number, name, arg);
    return true;
}

void fontinfo_reset() {
    std::lock_guard<std::mutex> hold(table_lock);
    table.by_number.clear();
    table.by_name.clear();
    table.made = table.built = false;
}

} // namespace qor
