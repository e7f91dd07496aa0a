/*
** browser/catalog/querylist.cpp
** The query list box "querylist", its thirteen shared categories filled
** from query kinds, and the filters that mark their entries.
*/
#include "browser/catalog/querylist.h"

#include "browser/catalog/objects_by_category_component.h"
#include "browser/catalog/query_list.h"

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
#include <cstring>
#include <mutex>
#include <new>

namespace {

// Keeps one run-wide set of categories and the box class that filters and shows it. Creating a box
// calls querylist_init, whose first call fills the categories from query kinds; newpatcherview
// then builds the list component and applies an empty filter so that everything is marked. A
// filter message cuts its text, stores it in the box, marks the shared entries and refreshes that
// box's component. Since the marks are shared, the latest filter from whichever box decides what
// the models read.
constexpr qlong kBoxFlags = JBOX_DRAWFIRSTIN | JBOX_NODRAWBOX | JBOX_GROWBOTH;
constexpr qlong kClassBoxFlags = 0x142000;
constexpr size_t kMostFilterBytes = 63;

constexpr const char *kCategories[] = {
    "objects",        "abstractions",    "dsp code generator", "plivet code generator", "plivet abstractions",
    "zdp abstractions", "poly abstractions", "pfft abstractions", "clippings",           "patchers",
    "live",           "midi",            "audio"};

qorclass *g_class = nullptr;

symbol *sym(const char *text) { return gensym(text); }

std::vector<t_querylist *> &boxes() {
    static std::vector<t_querylist *> all;
    return all;
}

void fill(querylist_category &c, symbol *kindclass) {
    auto *kind = static_cast<object *>(object_new(sym("nobox"), kindclass, c.name));
    if (!kind)
        return;
    // These start empty so that a "get" that fills nothing leaves the loop unentered and nothing
    // to free.
    qlong count = 0;
    symbol **names = nullptr, **kinds = nullptr;
    object_method(kind, sym("get"), &count, &names, &kinds);
    for (qlong i = 0; i < count && names; i++) {
        // Names and kinds are parallel arrays; an empty name is skipped without shifting the
        // pairing of the others.
        if (!names[i])
            continue;
        _objectinfo *info = objectinfo_new("objectinfo_", names[i]);
        if (!info)
            continue;
        // The two abstraction kinds keep their own role, drawn as patchers.
        if (c.name == sym("pfft abstractions"))
            info->kind = sym("pfft_patcher");
        else if (c.name == sym("poly abstractions"))
            info->kind = sym("poly_patcher");
        else
            info->kind = kinds && kinds[i] ? kinds[i] : sym("object");
        // The role is copied after the kind is settled, so a poly abstraction drags as
        // "poly_patcher" though its icon is a patcher's.
        info->dragrole = info->kind;
        c.entries.push_back(info);
    }
    // The two arrays belong to this function once "get" returns, and must be sysmem blocks. The
    // symbols in them are interned and outlive the arrays, so entries can keep them.
    if (names)
        sysmem_freeptr(names);
    if (kinds)
        sysmem_freeptr(kinds);
    object_free(kind);
}

void refresh(t_querylist *x) {
    if (x->component)
        x->component->refresh();
}

void filter(t_querylist *x, symbol *text, bool startswith) {
    const std::string kept = querylist_filtertext(text ? text->name : "");
    *(startswith ? x->startswith : x->contains) = kept;
    // Marking comes before the refresh because the component reads the visible flags and the
    // passed counts.
    querylist_mark(kept, startswith);
    refresh(x);
}

void *querylist_new(symbol *, qlong argc, atom *argv) {
    auto *d = static_cast<dictionary *>(object_dictionaryarg(argc, argv));
    if (!d)
        return nullptr;
    querylist_init();
    auto *x = static_cast<t_querylist *>(object_alloc(g_class));
    if (!x)
        return nullptr;
    // The strings are held by pointer because object_alloc hands back plain memory and runs no C++
    // constructors.
    x->contains = new (std::nothrow) std::string;
    x->startswith = new (std::nothrow) std::string;
    if (!x->contains || !x->startswith || jbox_new(&x->b, kBoxFlags, argc, argv) != QERR_NONE) {
        object_free(x);
        return nullptr;
    }
    x->selectedname = sym("");
    // The default size is set only when the dictionary brings no rectangle of its own.
    if (!dictionary_hasentry(d, sym("patching_rect"))) {
        const qrect r = {0, 0, 100, 100};
        jbox_set_patching_rect(&x->b.b_ob, &r);
    }
    // Saved attributes are applied after the defaults above, so a stored selectedname replaces the
    // empty one.
    attr_dictionary_process(x, d);
    boxes().push_back(x);
    jbox_ready(&x->b);
    return x;
}

void querylist_free(t_querylist *x) {
    auto &all = boxes();
    for (auto it = all.begin(); it != all.end(); ++it)
        if (*it == x) {
            all.erase(it);
            break;
        }
    // The component goes before the box, since its model holds a pointer to the box. A box that
    // never reached the list is simply not found by the loop above.
    delete x->component;
    delete x->contains;
    delete x->startswith;
    jbox_free(&x->b);
}

void querylist_contains(t_querylist *x, symbol *text) { filter(x, text, false); }
void querylist_startswith(t_querylist *x, symbol *text) { filter(x, text, true); }

void querylist_getcategories(t_querylist *, qlong *count, symbol ***names) {
    if (!count || !names)
        return;
    // The outputs are cleared before anything can fail, so a caller that gets no array also reads
    // a count of 0. Otherwise the caller owns the array and frees it with sysmem_freeptr.
    auto &all = querylist_categories();
    *count = 0;
    *names = nullptr;
    if (all.empty())
        return;
    *names = static_cast<symbol **>(sysmem_newptr(qlong(all.size() * sizeof(symbol *))));
    if (!*names)
        return;
    // The count doubles as the write index and ends at the number of categories.
    for (const auto &c : all)
        (*names)[(*count)++] = c.name;
}

void querylist_scrolltocategory(t_querylist *x, symbol *name) {
    if (!x->component)
        return;
    // Symbols are interned, so comparing pointers compares names. The address passed on is the
    // same one getSectionAtIndex returns, which is how the list recognises the section.
    for (auto &c : querylist_categories())
        if (c.name == name)
            x->component->getListBox().scrollToSectionHeader(&c);
}

void querylist_newpatcherview(t_querylist *x, object *view) {
    // A new view replaces the component of the earlier one; freepatcherview does nothing, so a
    // component lives until here or until the box is freed.
    delete x->component;
    x->component = new (std::nothrow)
        qor::catalog::ObjectsByCategoryComponent(nullptr, new qor::catalog::QueryList(&x->b.b_ob));
    if (!x->component)
        return;
    x->component->setVisible(true);
    object_method(view, sym("setcontainedcomponent"), x, x->component);
    // The empty prefix passes every entry, which gives the headers their counts, and then
    // refreshes. It must follow the assignment of the component, or there would be nothing to
    // refresh.
    querylist_startswith(x, sym(""));
}

void querylist_nothing(t_querylist *, object *) {}

void *querylist_notify(t_querylist *x, symbol *s, symbol *msg, void *sender, void *data) {
    return jbox_notify(&x->b, s, msg, sender, data);
}

void make_class() {
    objectinfo_initclasses();
    qorclass *c = class_new("querylist", qor::as_method(querylist_new), qor::as_method(querylist_free),
                            sizeof(t_querylist), nullptr, ATOM_GIMME, 0);
    if (!c)
        return;
    // This pairs with object_dictionaryarg in querylist_new, which makes no box without a
    // dictionary.
    c->c_flags |= CLASS_FLAG_DICTIONARY_CONSTRUCTOR;
    jbox_initclass(c, kClassBoxFlags);
    // ATOM_DEFSYM makes the argument optional: a filter message without text arrives as the empty
    // symbol and marks everything.
    class_addmethod(c, qor::as_method(querylist_contains), "perform_filter_contains", ATOM_DEFSYM, 0);
    class_addmethod(c, qor::as_method(querylist_startswith), "perform_filter_startswith", ATOM_DEFSYM, 0);
    const struct {
        const char *name;
        method m;
    } methods[] = {
        {"getcategories", qor::as_method(querylist_getcategories)},
        {"scrolltocategory", qor::as_method(querylist_scrolltocategory)},
        {"newpatcherview", qor::as_method(querylist_newpatcherview)},
        {"freepatcherview", qor::as_method(querylist_nothing)},
        {"patcherview_vis", qor::as_method(querylist_nothing)},
        {"patcherview_invis", qor::as_method(querylist_nothing)},
        {"notify", qor::as_method(querylist_notify)},
    };
    // ATOM_CANT marks methods that take raw C arguments, so they cannot be called by a typed
    // message from a patcher.
    for (const auto &m : methods)
        class_addmethod(c, m.m, m.name, ATOM_CANT, 0);
    auto add = [c](const char *name, const char *type, size_t offset) {
        class_addattr(c, attr_offset_new(sym(name), sym(type), 0, nullptr, nullptr, static_cast<qlong>(offset)));
    };
    add("fontname", "symbol", offsetof(t_querylist, fontname));
    add("selectedname", "symbol", offsetof(t_querylist, selectedname));
    add("scrollpos", "float64", offsetof(t_querylist, scrollpos));
    class_attr_addattr_parse(c, sym("patching_rect"), sym("default"), sym("float64"), 0, "0. 0. 100. 100.");
    class_register(sym("box"), c);
    g_class = c;
}

} // namespace

void querylist_initclass() {
    static std::once_flag once;
    std::call_once(once, make_class);
}

// Shared for the whole run and never torn down: its entries are objects.
std::vector<querylist_category> &querylist_categories() {
    static auto *all = new std::vector<querylist_category>;
    return *all;
}

void querylist_init(symbol *kindclass) {
    auto &all = querylist_categories();
    // Only the first call fills anything; a kind class named in a later call is ignored.
    if (!all.empty())
        return;
    symbol *cls = kindclass ? kindclass : sym("querykind");
    // Without the class every category stays empty, its header hidden.
    const bool known = class_findbyname(sym("nobox"), cls) != nullptr;
    // Reserving keeps the elements in place while the vector grows; their addresses serve as
    // section pointers.
    all.reserve(std::size(kCategories));
    for (const char *name : kCategories) {
        querylist_category c;
        c.name = sym(name);
        all.push_back(std::move(c));
        if (known)
            fill(all.back(), cls);
    }
}

std::string querylist_filtertext(const char *text) {
    std::string kept(text ? text : "");
    if (kept.size() <= kMostFilterBytes)
        return kept;
    // The size is above 63 here, so kept[63] exists. If a two-byte character sits at bytes 62 and
    // 63, byte 63 is a continuation byte, the end steps back to 62, a lead byte, and 62 bytes are
    // kept. A plain character at 63 leaves all 63.
    size_t end = kMostFilterBytes;
    // Back to the first byte of the character the cut falls in.
    while (end > 0 && (static_cast<unsigned char>(kept[end]) & 0xC0) == 0x80)
        end--;
    kept.resize(end);
    return kept;
}

void querylist_mark(const std::string &text, bool startswith) {
    for (auto &c : querylist_categories()) {
        c.passed = 0;
        for (_objectinfo *e : c.entries) {
            const char *name = e->name ? e->name->name : "";
            // Both tests compare bytes, so case matters. "osc" passes "cosc~" when containing is
            // asked, but not as a beginning. An entry without a name passes only the empty text.
            const bool pass = text.empty() ||
                              (startswith ? std::strncmp(name, text.c_str(), text.size()) == 0
                                          : std::strstr(name, text.c_str()) != nullptr);
            // The flag and the count change together: the list takes its number of rows from
            // passed and finds them by visible.
            e->visible = pass ? 1 : 0;
            c.passed += pass ? 1 : 0;
        }
    }
}
