/*
** core/legacy/legacy_finder.cpp
** Class categories: a register, made on first use, of category names
** each holding class names, both kept sorted without regard to case.
*/
#include "core/utilities/c_edge.h"
#include "qor/legacy.h"
#include "qor/post.h"
#include "qor/sysmem.h"

#include <algorithm>
#include <mutex>
#include <strings.h>
#include <vector>

namespace {

// Files class names under categories and hands out copies of the sorted names. The helpers take no
// lock, so an exported function that reaches the register holds g_lock from its first lookup to
// its last use of a Category. Names are ordered by text but matched by symbol pointer, so
// spellings that differ only in case are separate categories. Callers get their own arrays, which
// later additions do not touch.
struct Category {
    symbol *name;
    std::vector<symbol *> classes;
};

// Categories are found far more often than made; the register lives as
// long as the process.
std::vector<Category> *g_categories = nullptr;
std::mutex g_lock;

std::vector<Category> &categories() {
    if (!g_categories)
        g_categories = new std::vector<Category>;
    return *g_categories;
}

bool before(symbol *a, symbol *b) { return strcasecmp(a->name, b->name) < 0; }

Category *find(symbol *name) {
    for (Category &c : categories())
        if (c.name == name)
            return &c;
    return nullptr;
}

// The block is new and not kept here, so it belongs to the caller; null means the allocation
// failed.
symbol **copy_out(const std::vector<symbol *> &names) {
    auto out = static_cast<symbol **>(sysmem_newptr(qlong(names.size() * sizeof(symbol *))));
    if (out)
        std::copy(names.begin(), names.end(), out);
    return out;
}

} // namespace

extern "C" {

void finder_addclass(void) {}

qlong finder_symaddclass(void *, symbol *category, symbol *classname) {
    if (!category || !classname)
        return 0;
    return qor::edge(QERR_OUTOFMEM, [&]() -> qlong {
        std::lock_guard<std::mutex> hold(g_lock);
        Category *c = find(category);
        if (!c) {
            auto &all = categories();
            auto at = std::upper_bound(
                all.begin(), all.end(), category,
                [](symbol *s, const Category &k) { return before(s, k.name); });
            // Inserting can move the other categories, so c comes from the iterator insert returns
            // and holds only until the next insertion.
            c = &*all.insert(at, Category{category, {}});
        }
        // upper_bound puts a name after its equals and nothing drops duplicates: adding one class
        // twice lists it twice.
        auto at = std::upper_bound(c->classes.begin(), c->classes.end(), classname, before);
        c->classes.insert(at, classname);
        return 0;
    });
}

void finder_getcategories(qlong *count, symbol ***names) {
    if (!count || !names)
        return;
    *count = 0;
    *names = nullptr;
    qor::edge([&] {
        std::lock_guard<std::mutex> hold(g_lock);
        std::vector<symbol *> all;
        for (const Category &c : categories())
            all.push_back(c.name);
        if (all.empty())
            return;
        // The count is raised only after the copy succeeds, so a count above 0 means there is an
        // array.
        if ((*names = copy_out(all)))
            *count = qlong(all.size());
    });
}

qlong finder_getclasses(symbol *category, qlong *count, symbol ***names) {
    return qor::edge(0, [&]() -> qlong {
        std::lock_guard<std::mutex> hold(g_lock);
        Category *c = find(category);
        if (count)
            *count = 0;
        // *names is not written on this path, so a caller must go by the count.
        if (!c || c->classes.empty() || !count || !names)
            return 0;
        if ((*names = copy_out(c->classes)))
            *count = qlong(c->classes.size());
        return *count;
    });
}

void finder_test(void) {
    qor::edge([&] {
        std::lock_guard<std::mutex> hold(g_lock);
        for (const Category &c : categories()) {
            post("cat: %s", c.name->name);
            for (symbol *s : c.classes)
                post(" %s", s->name);
        }
    });
}

} // extern "C"
