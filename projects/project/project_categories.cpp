/*
** projects/project/project_categories.cpp
** The six categories a project sorts its files into, built once at
** start-up and read-only afterwards, and the rules for the names items
** are known by: folded for look-ups without regard to case, composed
** Unicode, and only names that can be the file names they become.
*/
#include "projects/project/project_record.h"

#include "qor/charset.h"
#include "qor/path.h"
#include "qor/post.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <cctype>
#include <cstring>

namespace qor::project {
namespace {

std::vector<Category> *s_table = nullptr;

// The longest file name the file systems of this platform take, in bytes.
constexpr size_t kFileNameBytes = 255;

struct Row {
    const char *name;
    std::vector<const char *> kinds;
};

const Row kRows[] = {
    {"patchers", {"patcher", "helpfile", "clipping", "snippetfile", "qorforlive"}},
    {"media", {"audiofile", "moviefile", "imagefile", "vectorimagefile", "material", "model"}},
    {"code", {"javascript", "shader", "pass", "java", "lua", "yezwug", "yezdsp"}},
    {"data", {"textfile", "xmlfile", "json", "qorsnapshot", "qordatafile", "plivetdatafile"}},
    {"externals", {"object"}},
    {"other", {}},
};

bool holds(const std::vector<symbol *> &set, symbol *kind) {
    for (symbol *s : set)
        if (s == kind)
            return true;
    return false;
}

} // namespace

bool Category::accepts(symbol *kind) const {
    return (!has_include || holds(include, kind)) && !holds(exclude, kind);
}

bool categories_build() {
    if (s_table)
        return true;
    auto *table = new (std::nothrow) std::vector<Category>;
    if (!table)
        return false;
    std::vector<symbol *> claimed;
    for (const Row &r : kRows) {
        Category c{gensym(r.name), {}, {}, !r.kinds.empty()};
        for (const char *k : r.kinds) {
            c.include.push_back(gensym(k));
            claimed.push_back(gensym(k));
        }
        table->push_back(std::move(c));
    }
    // "other" takes whatever no other category claims.
    table->back().exclude = claimed;
    s_table = table;
    return true;
}

void categories_free() {
    delete s_table;
    s_table = nullptr;
}

bool categories_ready() { return s_table != nullptr; }

const std::vector<Category> &categories() {
    static const std::vector<Category> none;
    return s_table ? *s_table : none;
}

int category_of(symbol *kind) {
    const auto &table = categories();
    for (size_t i = 0; i < table.size(); i++)
        if (table[i].accepts(kind))
            return int(i);
    return -1;
}

int category_named(const char *name) {
    const auto &table = categories();
    for (size_t i = 0; name && i < table.size(); i++)
        if (std::strcmp(table[i].name->name, name) == 0)
            return int(i);
    return -1;
}

std::string fold(const char *text) {
    std::string folded = text ? text : "";
    for (char &c : folded)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return folded;
}

symbol *nfc(symbol *s) {
    if (!s)
        return s;
    char *composed = nullptr;
    qlong size = 0;
    if (!qorstring_conform(s->name, qlong(std::strlen(s->name)), &composed, &size) || !composed)
        return s;
    symbol *result = gensym(composed);
    sysmem_freeptr(composed);
    return result;
}

// An item's name becomes a file name inside a category folder: anything
// that would name another place, or no file at all, is refused.
bool item_name_valid(const char *name) {
    if (!name || !name[0] || std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
        return false;
    if (std::strlen(name) > kFileNameBytes)
        return false;
    return !std::strchr(name, '/') && !std::strchr(name, '\\');
}

} // namespace qor::project
