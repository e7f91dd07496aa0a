/*
** docs/reference/refbar_box.cpp
** The reference bar box "refbar": its class and attributes, the categories
** read from a dictionary, the two filters and the row look-up under them,
** the category names and the selection.
*/
#include "docs/reference/refbar_box.h"

#include "docs/reference/class_info.h"

#include "core/classes/class_record.h"
#include "files/charsets/charset_utf8.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/attrprops.h"
#include "qor/class.h"
#include "qor/dictionary.h"
#include "qor/object.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"
#include "qor/translation.h"
#include "qor/utils.h"

#include <cstring>
#include <mutex>
#include <new>

namespace {

using qor::as_method;

qorclass *s_class = nullptr;
std::once_flag s_once;

// Box flags: no drawn border, grows in both directions.
constexpr qlong kBoxFlags = 0x43;

symbol *sym(const char *s) { return gensym(s); }

bool is_placeholder(symbol *digest) {
    return digest == sym("") || digest == sym("TEXT HERE") || digest == sym("TEXT_HERE");
}

// Texts of an item from its entry in the category's dictionary.
void objectinfo_getdocinfo(_objectinfo *item, dictionary *category) {
    object *entry = nullptr;
    if (dictionary_getdictionary(category, item->name, &entry) != QERR_NONE || !entry ||
        !object_classname_compare(entry, sym("dictionary")))
        return;
    auto *e = reinterpret_cast<dictionary *>(entry);
    symbol *s = nullptr;
    if (dictionary_getsym(e, sym("displayname"), &s) == QERR_NONE && s && s != sym(""))
        item->displayname = s;
    s = nullptr;
    if (dictionary_getsym(e, sym("digest"), &s) == QERR_NONE && s && !is_placeholder(s))
        item->digest = s;
}

_catinfo *build_category(_refbar *x, dictionary *d, symbol *key) {
    auto *c = new (std::nothrow) _catinfo{key, gensym_tr(key->name), 0, nullptr, nullptr, 1, 0};
    if (!c)
        return nullptr;
    c->items = new std::vector<_objectinfo *>();
    c->shown = new std::vector<size_t>();
    hashtab_store(x->categorytable, key, c);
    object *sub = nullptr;
    if (dictionary_getdictionary(d, key, &sub) != QERR_NONE || !sub ||
        !object_classname_compare(sub, sym("dictionary")))
        return c;
    auto *category = reinterpret_cast<dictionary *>(sub);
    qlong count = 0;
    symbol **names = nullptr;
    dictionary_getkeys_ordered(category, &count, &names);
    for (qlong i = 0; i < count; ++i) {
        if (names[i] == sym("OBJARG_NAME"))
            continue;
        _objectinfo *item = objectinfo_new("obc_objectinfo", names[i]);
        if (!item)
            continue;
        item->classnamespace = x->classnamespace;
        // The bar's texts are all an item shows: no later look-up.
        item->digest_known = 1;
        objectinfo_getdocinfo(item, category);
        c->items->push_back(item);
    }
    if (names)
        dictionary_freekeys(category, count, names);
    return c;
}

void release_categories(_refbar *x) {
    for (long i = 0; i < x->categorycount; ++i) {
        for (_objectinfo *item : *x->categories[i]->items)
            object_free(item);
        delete x->categories[i]->items;
        delete x->categories[i]->shown;
        delete x->categories[i];
    }
    if (x->categories)
        sysmem_freeptr(x->categories);
    x->categories = nullptr;
    x->categorycount = 0;
    if (x->categorytable) {
        hashtab_chuck(x->categorytable);
        x->categorytable = nullptr;
    }
}

bool contains_filter(const _objectinfo *item, const char *text) {
    return !text[0] || std::strstr(item->name->name, text) ||
           (item->digest && std::strstr(item->digest->name, text));
}

bool startswith_filter(const _objectinfo *item, const char *text) {
    return !text[0] || std::strncmp(item->name->name, text, std::strlen(text)) == 0;
}

// The filter's text, cut at a character boundary when it is too long.
void keep_text(char (&field)[REFBAR_FILTER_CHARS], symbol *text) {
    strncpy_zero(field, text ? text->name : "", REFBAR_FILTER_CHARS);
    qor::utf8_end_at_whole_character(field, REFBAR_FILTER_CHARS);
}

template <typename Filter> void perform_filter(_refbar *x, const char *text, Filter filter) {
    for (long i = 0; i < x->categorycount; ++i) {
        _catinfo *c = x->categories[i];
        c->shown->clear();
        for (size_t k = 0; k < c->items->size(); ++k) {
            _objectinfo *item = (*c->items)[k];
            item->visible = filter(item, text) ? 1 : 0;
            if (item->visible)
                c->shown->push_back(k);
        }
        c->visiblecount = long(c->shown->size());
    }
    qor::refbar_refresh_views(x);
}

void dictionary_categories(_refbar *x, dictionary *d) { qor::refbar_dictionary_categories(x, d); }
void filter_contains(_refbar *x, symbol *text) { qor::refbar_filter_contains(x, text); }
void filter_startswith(_refbar *x, symbol *text) { qor::refbar_filter_startswith(x, text); }

void getcategories(_refbar *x, qlong *count, symbol ***names) {
    if (!count || !names)
        return;
    *count = x->categorycount;
    *names = static_cast<symbol **>(sysmem_newptr(qlong(sizeof(symbol *)) * (x->categorycount + 1)));
    for (long i = 0; *names && i < x->categorycount; ++i)
        (*names)[i] = x->categories[i]->name;
    if (!*names)
        *count = 0;
}

void *refbar_new(symbol *, qlong argc, atom *argv) {
    auto *d = static_cast<dictionary *>(object_dictionaryarg(argc, argv));
    if (!d)
        return nullptr;
    auto *x = static_cast<_refbar *>(object_alloc(s_class));
    if (!x)
        return nullptr;
    x->views = new (std::nothrow) std::vector<RefbarView>();
    if (!x->views || jbox_new(&x->b, kBoxFlags, argc, argv) != QERR_NONE) {
        object_free(x);
        return nullptr;
    }
    x->b.b_object = &x->b.b_ob;
    x->selectedname = sym("");
    atom_setsym(x->selecteditem, sym(""));
    atom_setsym(x->selecteditem + 1, sym(""));
    attr_dictionary_process(x, d);
    if (!x->classnamespace || x->classnamespace == sym(""))
        x->classnamespace = sym("box");
    // The class's reference gives the categories once class information
    // exists; until then a new bar has none.
    object_refpage_get_class_info_fromclassname_ex(x->classnamespace, x->objectname);
    jbox_ready(&x->b);
    return x;
}

void refbar_free(_refbar *x) {
    if (x->b.b_ob.o_magic && x->views)
        jbox_free(&x->b);
    release_categories(x);
    delete x->views;
    x->views = nullptr;
}

void *refbar_notify(_refbar *x, symbol *s, symbol *msg, void *sender, void *data) {
    return jbox_notify(&x->b, s, msg, sender, data);
}

void add_attr(qorclass *c, const char *name, const char *type, size_t offset) {
    class_addattr(c, attr_offset_new(sym(name), sym(type), 0, nullptr, nullptr, qlong(offset)));
}

void make_class() {
    qorclass *c = class_new("refbar", as_method(refbar_new), as_method(refbar_free), sizeof(_refbar),
                            nullptr, ATOM_GIMME, 0);
    if (!c)
        return;
    c->c_flags |= CLASS_FLAG_DICTIONARY_CONSTRUCTOR;
    jbox_initclass(c, 0);
    class_addmethod(c, as_method(refbar_notify), "notify", ATOM_CANT, 0);
    class_addmethod(c, as_method(dictionary_categories), "dictionary_categories", ATOM_CANT, 0);
    class_addmethod(c, as_method(filter_contains), "perform_filter_contains", ATOM_DEFSYM, 0);
    class_addmethod(c, as_method(filter_startswith), "perform_filter_startswith", ATOM_DEFSYM, 0);
    class_addmethod(c, as_method(getcategories), "getcategories", ATOM_CANT, 0);
    qor::refbar_addviewmethods(c);
    class_attr_addattr_parse(c, sym("patching_rect"), sym("default"), sym("float64"), 0,
                             "0. 0. 100. 100.");
    add_attr(c, "fontname", "symbol", offsetof(_refbar, fontname));
    add_attr(c, "selectedname", "symbol", offsetof(_refbar, selectedname));
    class_addattr(c, attr_offset_array_new(sym("selecteditem"), sym("atom"), 2, 0, nullptr, nullptr,
                                           0, qlong(offsetof(_refbar, selecteditem))));
    add_attr(c, "scrollpos", "float64", offsetof(_refbar, scrollpos));
    add_attr(c, "objectname", "symbol", offsetof(_refbar, objectname));
    add_attr(c, "classnamespace", "symbol", offsetof(_refbar, classnamespace));
    class_register(sym("box"), c);
    s_class = c;
}

} // namespace

namespace qor {

void refbar_dictionary_categories(_refbar *x, dictionary *d) {
    release_categories(x);
    if (!d)
        return;
    qlong count = 0;
    symbol **keys = nullptr;
    dictionary_getkeys_ordered(d, &count, &keys);
    x->categorytable = hashtab_new(0);
    x->categories = static_cast<_catinfo **>(sysmem_newptrclear(qlong(sizeof(_catinfo *)) * (count + 1)));
    for (qlong i = 0; x->categories && i < count; ++i)
        if (_catinfo *c = build_category(x, d, keys[i]))
            x->categories[x->categorycount++] = c;
    if (keys)
        dictionary_freekeys(d, count, keys);
}

void refbar_filter_contains(_refbar *x, symbol *text) {
    keep_text(x->contains, text);
    perform_filter(x, x->contains, contains_filter);
}

void refbar_filter_startswith(_refbar *x, symbol *text) {
    keep_text(x->startswith, text);
    perform_filter(x, x->startswith, startswith_filter);
}

_objectinfo *refbar_item_at(_catinfo *c, int row) {
    if (!c || row < 0 || size_t(row) >= c->shown->size())
        return nullptr;
    return (*c->items)[(*c->shown)[size_t(row)]];
}

void refbar_select(_refbar *x, _catinfo *c, int row) {
    _objectinfo *item = refbar_item_at(c, row);
    if (!item)
        return;
    x->selectedname = item->name;
    object_attr_setsym(x, sym("selectedname"), item->name);
    atom pair[2];
    atom_setsym(pair, c->name);
    atom_setsym(pair + 1, item->name);
    object_attr_setvalueof(x, sym("selecteditem"), 2, pair);
}

} // namespace qor

extern "C" void refbar_initclass(void) { std::call_once(s_once, make_class); }
