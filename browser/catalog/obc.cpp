/*
** browser/catalog/obc.cpp
** The objects-by-category list box "obc": made from its box dictionary,
** filled by its owner's filter over the object catalogue, its categories
** disclosed and scrolled to by name, and the open states every list of
** the run shares.
*/
#include "browser/catalog/obc.h"

#include "browser/catalog/objects_by_category_component.h"

#include "core/classes/class_record.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/attrprops.h"
#include "qor/class.h"
#include "qor/dictionary.h"
#include "qor/jbox.h"
#include "qor/message.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <cstddef>
#include <mutex>
#include <new>
#include <unordered_map>

namespace {

// Box flags 67: the held object is the box, no drawn border, the size kept.
constexpr qlong kBoxFlags = JBOX_DRAWFIRSTIN | JBOX_NODRAWBOX | JBOX_GROWBOTH;
constexpr qlong kClassBoxFlags = 0x142000;

qorclass *g_class = nullptr;

symbol *sym(const char *text) { return gensym(text); }

// Made at first use and kept for the whole run. The key is the category's symbol, so lists showing
// a category of the same name share one entry.
std::unordered_map<symbol *, bool> &openstates() {
    static std::unordered_map<symbol *, bool> table;
    return table;
}

// Null whenever no view shows the box, so every caller has to test it.
qor::catalog::ObjectsByCategoryComponent *component_of(t_obc *x) { return x->state ? x->state->component : nullptr; }

// Categories hold their infos as plain pointers, so the infos must be freed here before the
// categories are dropped.
void free_infos(obc_state &state) {
    for (auto &c : state.categories)
        for (_objectinfo *info : c->infos)
            object_free(info);
    state.categories.clear();
}

void *obc_new(symbol *, qlong argc, atom *argv) {
    auto *d = static_cast<dictionary *>(object_dictionaryarg(argc, argv));
    if (!d)
        return nullptr;
    auto *x = static_cast<t_obc *>(object_alloc(g_class));
    if (!x)
        return nullptr;
    x->state = new (std::nothrow) obc_state;
    if (!x->state || jbox_new(&x->b, kBoxFlags, argc, argv) != QERR_NONE) {
        object_free(x);
        return nullptr;
    }
    x->selectedname = sym("");
    // The defaults are set before attr_dictionary_process, so that values stored in the box's
    // dictionary replace them.
    x->dragrole = sym("object");
    if (!dictionary_hasentry(d, sym("patching_rect"))) {
        const qrect r = {0, 0, 100, 100};
        jbox_set_patching_rect(&x->b.b_ob, &r);
    }
    attr_dictionary_process(x, d);
    jbox_ready(&x->b);
    return x;
}

void obc_free(t_obc *x) {
    delete x->state;
    x->state = nullptr;
    jbox_free(&x->b);
}

// Rows of the filter result, each category keeping the flags it had when
// the previous filter showed one of that name.
void obc_performfilter(t_obc *x, objdata_filterfn fn, void *data, qlong flags, qlong count, object **items) {
    obc_state &state = *x->state;
    auto *component = component_of(x);
    // Saves only once the component has been filled. On the first fill the shared states must win,
    // and saving here would overwrite them.
    if (component && component->filled)
        qor::catalog::openstates_save(x);
    std::unique_ptr<objdata_table> result(objdata_performfilter(fn, data, flags, count, items));
    std::vector<std::unique_ptr<obc_category>> categories;
    if (result) {
        for (objdata_record *r : result->sorted()) {
            auto c = std::make_unique<obc_category>();
            c->name = r->name;
            // The old categories are still in place at this point, so a name that appears again
            // keeps both flags. A new name starts with the defaults.
            for (auto &old : state.categories)
                if (old->name == r->name) {
                    c->open = old->open;
                    c->showsall = old->showsall;
                }
            for (dictionary *entry : r->entries) {
                symbol *name = nullptr;
                dictionary_getsym(entry, sym("name"), &name);
                if (_objectinfo *info = objectinfo_new("obc_objectinfo", name ? name : sym(""))) {
                    // The info only points at the entry, which lives in the filter result. That
                    // result must therefore outlast the infos.
                    info->entry = entry;
                    c->infos.push_back(info);
                }
            }
            categories.push_back(std::move(c));
        }
    }
    // The order matters: old infos go first, then the categories are swapped, and only then is the
    // old result released, as the old infos point into it. The component is refreshed right after,
    // since its rows were made from the categories just dropped.
    free_infos(state);
    state.categories = std::move(categories);
    state.result = std::move(result);
    if (component) {
        component->refresh();
        component->filled = true;
        // Comes last, so states saved by any list in this run override the flags carried over
        // above.
        qor::catalog::openstates_restore(x);
    }
}

void obc_getcategories(t_obc *x, qlong *count, symbol ***names) {
    if (!count || !names)
        return;
    auto &all = x->state->categories;
    *count = 0;
    *names = nullptr;
    // No categories gives a count of 0 and a null array. Otherwise the array is new memory from
    // sysmem_newptr, which the caller must free. If that fails, the count also stays 0.
    if (all.empty())
        return;
    *names = static_cast<symbol **>(sysmem_newptr(qlong(all.size() * sizeof(symbol *))));
    if (!*names)
        return;
    for (const auto &c : all)
        (*names)[(*count)++] = c->name;
}

// Finds by symbol pointer and gives null for an unknown name. The pointer holds only until the
// next filter, which replaces all categories.
obc_category *category_named(t_obc *x, symbol *name) {
    for (auto &c : x->state->categories)
        if (c->name == name)
            return c.get();
    return nullptr;
}

void obc_scrolltocategory(t_obc *x, symbol *name) {
    obc_category *c = category_named(x, name);
    if (auto *component = component_of(x); c && component)
        component->getListBox().scrollToSectionHeader(c);
}

void obc_disclosecategory(t_obc *x, symbol *name) {
    // A null or empty name opens every category. Any other name opens that one and closes the
    // rest: with A, B and C, asking for B leaves only B open. An unknown name changes nothing and
    // sends no notice.
    const bool all = !name || name == sym("");
    obc_category *only = all ? nullptr : category_named(x, name);
    if (!all && !only)
        return;
    for (auto &c : x->state->categories)
        c->open = all || c.get() == only;
    if (auto *component = component_of(x)) {
        component->refresh();
        if (only)
            component->getListBox().scrollToSectionHeader(only);
    }
    object_notify(x, sym("countchanged"), nullptr);
}

void obc_getname(t_obc *x, symbol **out) {
    if (out)
        *out = x->selectedname;
}

// Item rows: every row of the list less one header a category.
qlong obc_count(t_obc *x) {
    auto *component = component_of(x);
    if (!component)
        return 0;
    HierarchicalListBox &list = component->getListBox();
    qlong headers = 0;
    // A category without infos is not counted as having a header. With 8 rows and two categories
    // that hold items, the answer is 8 − 2 = 6. Without a view it is 0.
    for (auto &c : x->state->categories)
        if (!c->infos.empty())
            headers++;
    return list.getNumRows() - headers;
}

void obc_newpatcherview(t_obc *x, object *view) {
    // The box has one component at a time, so that of an earlier view goes first.
    delete component_of(x);
    x->state->component = new (std::nothrow) qor::catalog::ObjectsByCategoryComponent(x);
    if (!x->state->component)
        return;
    x->state->component->setVisible(true);
    object_method(view, sym("setcontainedcomponent"), x, x->state->component);
}

void obc_freepatcherview(t_obc *x, object *) {
    if (!component_of(x))
        return;
    // Saved before the component goes, so the next list to open takes up the same states.
    qor::catalog::openstates_save(x);
    delete x->state->component;
    x->state->component = nullptr;
}

void obc_nothing(t_obc *, object *) {}

void *obc_notify(t_obc *x, symbol *s, symbol *msg, void *sender, void *data) {
    return jbox_notify(&x->b, s, msg, sender, data);
}

void make_class() {
    // Readies the object-info classes before any list can filter, since each row is made as an
    // "obc_objectinfo".
    objectinfo_initclasses();
    qorclass *c = class_new("obc", qor::as_method(obc_new), qor::as_method(obc_free), sizeof(t_obc), nullptr,
                            ATOM_GIMME, 0);
    if (!c)
        return;
    c->c_flags |= CLASS_FLAG_DICTIONARY_CONSTRUCTOR;
    jbox_initclass(c, kClassBoxFlags);
    const struct {
        const char *name;
        method m;
    } methods[] = {
        {"performfilter", qor::as_method(obc_performfilter)},
        {"getcategories", qor::as_method(obc_getcategories)},
        {"scrolltocategory", qor::as_method(obc_scrolltocategory)},
        {"disclosecategory", qor::as_method(obc_disclosecategory)},
        {"getname", qor::as_method(obc_getname)},
        {"count", qor::as_method(obc_count)},
        {"newpatcherview", qor::as_method(obc_newpatcherview)},
        {"freepatcherview", qor::as_method(obc_freepatcherview)},
        {"patcherview_vis", qor::as_method(obc_nothing)},
        {"patcherview_invis", qor::as_method(obc_nothing)},
        {"notify", qor::as_method(obc_notify)},
    };
    for (const auto &m : methods)
        class_addmethod(c, m.m, m.name, ATOM_CANT, 0);
    auto add = [c](const char *name, const char *type, size_t offset) {
        // No getter or setter is given, so these attributes read and write the struct field
        // directly and trigger no redraw of their own.
        class_addattr(c, attr_offset_new(sym(name), sym(type), 0, nullptr, nullptr, static_cast<qlong>(offset)));
    };
    add("fontname", "symbol", offsetof(t_obc, fontname));
    add("selectedname", "symbol", offsetof(t_obc, selectedname));
    add("dragrole", "symbol", offsetof(t_obc, dragrole));
    add("scrollpos", "float64", offsetof(t_obc, scrollpos));
    // The same rectangle obc_new sets when the dictionary has none; the two must stay alike.
    class_attr_addattr_parse(c, sym("patching_rect"), sym("default"), sym("float64"), 0, "0. 0. 100. 100.");
    class_register(sym("box"), c);
    g_class = c;
}

} // namespace

// The body runs before the members are destroyed, so the infos are freed while the result they
// point into still exists.
obc_state::~obc_state() {
    free_infos(*this);
    delete component;
}

void obc_initclass() {
    static std::once_flag once;
    std::call_once(once, make_class);
}

namespace qor::catalog {

void openstates_save(t_obc *x) {
    // Writes only the names this list holds; states of other categories stay in the table.
    for (auto &c : x->state->categories)
        openstates()[c->name] = c->open;
}

void openstates_restore(t_obc *x) {
    auto &table = openstates();
    bool changed = false;
    // Categories the table does not know keep their state, and the list is refreshed only if at
    // least one really changed.
    for (auto &c : x->state->categories)
        if (auto found = table.find(c->name); found != table.end() && c->open != found->second) {
            c->open = found->second;
            changed = true;
        }
    if (auto *component = component_of(x); changed && component)
        component->refresh();
}

bool openstate_lookup(symbol *name, bool *open) {
    // Uses find so that asking never adds an entry. For an unknown name the caller's value is left
    // untouched.
    auto found = openstates().find(name);
    if (found == openstates().end())
        return false;
    *open = found->second;
    return true;
}

} // namespace qor::catalog
