/*
** browser/catalog/objdata.cpp
** The object catalogue: reading "obj-qlookup.json", completing and filing
** its entries by category, the two application messages that change it
** later, and the filter the category lists are built from.
**
** The file: a JSON object whose keys are class names and whose values are
** entries:
**     "category"  array of strings, used when there is no "palette"
**     "digest"    string, the one-line description
**     "palette"   dictionary: "category" (array of strings), "action",
**                 "caption" and "pic" (strings)
** Other keys stay untouched. Filing adds "name", "flags" and, with a
** palette, "palette_action", "palette_caption" (the class name when there
** is no caption) and "pic". An entry of another shape is passed over with
** an error naming it, never read as some other type.
*/
#include "browser/catalog/objdata.h"

#include "patcher/prototypes/prototypes_hooks.h"

#include "qor/atom.h"
#include "qor/atomarray.h"
#include "qor/dictionaryfile.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/path.h"
#include "qor/post.h"
#include "qor/stringobj.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"
#include "qor/translation.h"

#include <algorithm>
#include <span>
#include <cstring>
#include <strings.h>
#include <string>

namespace {

constexpr const char *kFileName = "obj-qlookup.json";

symbol *sym(const char *text) { return gensym(text); }

// The keys filing reads and writes, interned once: thousands of entries
// would otherwise hash each key text again.
struct Keys {
    symbol *name = sym("name"), *category = sym("category"), *digest = sym("digest"),
           *palette = sym("palette"), *action = sym("action"), *caption = sym("caption"),
           *pic = sym("pic"), *palette_action = sym("palette_action"),
           *palette_caption = sym("palette_caption"), *flags = sym("flags"), *string = sym("string"),
           *dictionary = sym("dictionary");
};

const Keys &keys() {
    static const Keys k;
    return k;
}

// What filing learnt of an entry, so that a filter need not read the
// dictionary again for each of thousands of entries.
struct Entry {
    dictionary *d = nullptr;
    symbol *name = nullptr;
    // The digest's symbol, made at the first filter that asks: interning
    // thousands of digests while filing cost as much as the rest of it.
    bool has_digest = false;
    symbol *digest = nullptr;
    qlong flags = 0;
    std::vector<symbol *> listed; // every non-empty item, which filters file under
    size_t filed = 0;             // how many of them it is filed under: those before "Unlisted"

    std::span<symbol *const> categories() const { return {listed.data(), filed}; }
};

struct Catalogue {
    dictionary *objects = nullptr; // the object list: entries by class name
    std::vector<Entry> entries;
    std::unordered_map<symbol *, size_t> byname;
    bool has_categories = false;
    std::unordered_map<symbol *, std::vector<dictionary *>> categories;
    std::unordered_map<symbol *, symbol *> badges;
};

Catalogue &catalogue() {
    static Catalogue c;
    return c;
}

// The text of a JSON string (a string object, or a symbol the reader made
// of it); null for any other value.
const char *text_of(const atom &a) {
    if (a.a_type == ATOM_SYM)
        return a.a_w.w_sym ? a.a_w.w_sym->name : nullptr;
    if (a.a_type == ATOM_OBJ && a.a_w.w_obj && object_classname(a.a_w.w_obj) == keys().string)
        return string_getptr(reinterpret_cast<stringobj *>(a.a_w.w_obj));
    return nullptr;
}

// Each key is looked up once where it can be. Texts and category lists
// are read as they are stored: the atom getters turn each string into a
// symbol in place, and freeing thousands of string objects while filing
// cost more than reading the file.
bool value_of(dictionary *d, symbol *key, atom *out) {
    return dictionary_getatom(d, key, out) == QERR_NONE;
}

// The object of a value when it is one of that class, else null. The
// catalogue's dictionaries come from the JSON reader, which stores every
// object as one it owns.
object *object_of(const atom &a, symbol *classname) {
    return a.a_type == ATOM_OBJ && a.a_w.w_obj && object_classname(a.a_w.w_obj) == classname
               ? static_cast<object *>(a.a_w.w_obj)
               : nullptr;
}

// A key's text value: missing is fine (found false), another type is not.
bool text_entry(dictionary *d, symbol *key, const char **out, bool *found) {
    *found = false;
    *out = nullptr;
    const char *text = nullptr;
    if (dictionary_getstring(d, key, &text) != QERR_NONE)
        return true;
    // The text getter reads a value of another type as "": only then is
    // the type asked.
    if (text && !*text && !dictionary_entryisstring(d, key)) {
        atom a{};
        text = value_of(d, key, &a) && a.a_type == ATOM_SYM ? text : nullptr;
    }
    *out = text;
    *found = *out != nullptr;
    return *found;
}

// An optional array of categories, read in place (the array stays the
// entry's): missing gives none; another type fails.
bool category_items(dictionary *d, qlong *count, atom **items) {
    *count = 0;
    *items = nullptr;
    if (dictionary_getatoms_ext(d, keys().category, 0, count, items) != QERR_NONE)
        return true;
    // One atom is an array of one or a value of another type: only then
    // is the type asked.
    return *count != 1 || dictionary_entryisatomarray(d, keys().category);
}

bool by_name(dictionary *a, dictionary *b) {
    symbol *x = nullptr, *y = nullptr;
    dictionary_getsym(a, keys().name, &x);
    dictionary_getsym(b, keys().name, &y);
    return strcasecmp(x ? x->name : "", y ? y->name : "") < 0;
}

// Inserted after the entries of an equal name, so a second filing of the
// same object follows the first.
void insert_sorted(std::vector<dictionary *> &list, dictionary *entry) {
    list.insert(std::upper_bound(list.begin(), list.end(), entry, by_name), entry);
}

// The entries at those places in name order without regard to case; a
// stable sort keeps dictionary order among equal names, as inserting one
// by one would. The names are the filing's, so no dictionary is read.
std::vector<dictionary *> in_name_order(const std::vector<Entry> &entries, std::vector<size_t> &places) {
    std::stable_sort(places.begin(), places.end(), [&entries](size_t a, size_t b) {
        return strcasecmp(entries[a].name->name, entries[b].name->name) < 0;
    });
    std::vector<dictionary *> out;
    out.reserve(places.size());
    for (size_t i : places)
        out.push_back(entries[i].d);
    return out;
}

void shape_error(symbol *name, const char *why) {
    error("%s: the entry of %s is skipped: %s", kFileName, name->name, why);
}

// Completes one entry and files it; false when its shape is wrong.
bool complete(Catalogue &c, symbol *name, dictionary *d, Entry &e) {
    e.d = d;
    e.name = name;
    qlong count = 0;
    atom *items = nullptr;
    dictionary *palette = nullptr;
    if (atom p{}; value_of(d, keys().palette, &p)) {
        palette = reinterpret_cast<dictionary *>(object_of(p, keys().dictionary));
        if (!palette) {
            shape_error(name, "\"palette\" is not a dictionary");
            return false;
        }
    }
    dictionary *holder = palette ? palette : d;
    if (!category_items(holder, &count, &items)) {
        shape_error(name, "\"category\" is not an array");
        return false;
    }
    const char *digest = nullptr, *action = nullptr, *caption = nullptr, *pic = nullptr;
    bool has_digest, has_action = false, has_caption = false, has_pic = false;
    if (!text_entry(d, keys().digest, &digest, &has_digest)) {
        shape_error(name, "\"digest\" is not a text");
        return false;
    }
    if (palette && (!text_entry(palette, keys().action, &action, &has_action) ||
                    !text_entry(palette, keys().caption, &caption, &has_caption) ||
                    !text_entry(palette, keys().pic, &pic, &has_pic))) {
        shape_error(name, "a palette's \"action\", \"caption\" or \"pic\" is not a text");
        return false;
    }
    dictionary_appendsym(d, keys().name, name);
    e.has_digest = has_digest;
    e.flags = palette ? qlong(OBJDATA_PALETTE) : 0;
    if (palette) {
        if (has_action)
            dictionary_appendsym(d, keys().palette_action, sym(action));
        dictionary_appendsym(d, keys().palette_caption, has_caption ? sym(caption) : name);
        if (has_pic)
            dictionary_appendsym(d, keys().pic, sym(pic));
    }
    bool filed_all = false;
    e.listed.reserve(size_t(count));
    for (qlong i = 0; i < count; i++) {
        const char *category = text_of(items[i]);
        if (!category || !*category) {
            if (!filed_all)
                cpost("%s has an empty category\n", name->name);
            continue;
        }
        // A symbol already is the interned name; a text is interned once.
        symbol *interned = items[i].a_type == ATOM_SYM ? items[i].a_w.w_sym : sym(category);
        e.listed.push_back(interned);
        if (filed_all)
            continue;
        if (std::strstr(category, "Zdp") || std::strstr(category, "Audio"))
            e.flags |= OBJDATA_AUDIO;
        if (std::strstr(category, "Plivet"))
            e.flags |= OBJDATA_VIDEO;
        if (std::strstr(category, "Unlisted")) {
            filed_all = true;
            continue;
        }
        e.filed = e.listed.size();
    }
    dictionary_appendlong(d, keys().flags, e.flags);
    return true;
}

// One entry of the object list, in the list's order.
qlong file_entry(dictionary_entry *entry, void *data) {
    auto &c = *static_cast<Catalogue *>(data);
    symbol *name = dictionary_entry_getkey(entry);
    atom a{};
    dictionary_entry_getvalue(entry, &a);
    object *value = object_of(a, keys().dictionary);
    if (!value) {
        shape_error(name, "it is not a dictionary");
        return 0;
    }
    Entry e;
    if (!complete(c, name, reinterpret_cast<dictionary *>(value), e))
        return 0;
    c.byname.emplace(name, c.entries.size());
    c.entries.push_back(std::move(e));
    return 0;
}

void file_all(Catalogue &c) {
    c.has_categories = true;
    c.entries.reserve(size_t(std::max<qlong>(dictionary_getentrycount(c.objects), 0)));
    c.byname.reserve(c.entries.capacity());
    // A walk of the entries in order: looking each up again by its key
    // searched the list's table thousands of times.
    dictionary_funall(c.objects, file_entry, &c);
    // The entries sorted by name once, then filed in that order: each
    // category's list comes out sorted, equal names in dictionary order,
    // without a sort of its own.
    std::vector<size_t> order(c.entries.size());
    for (size_t i = 0; i < order.size(); i++)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&c](size_t a, size_t b) {
        return strcasecmp(c.entries[a].name->name, c.entries[b].name->name) < 0;
    });
    for (size_t i : order)
        for (symbol *category : c.entries[i].categories())
            c.categories[category].push_back(c.entries[i].d);
}

// A dictionary, or null: a file whose top is no dictionary is unreadable.
dictionary *read_file(const char *name, int16_t path) {
    dictionary *d = nullptr;
    if (dictionary_read(name, path, &d) != QERR_NONE)
        return nullptr;
    return d;
}

void read_packages(Catalogue &c) {
    auto list = qor::prototypes_hooks().createsubpathlist;
    int16_t *paths = nullptr;
    const qlong count = list ? list("interfaces", 0, &paths) : 0;
    for (qlong i = 0; i < count; i++) {
        t_folder_iterator *it = path_openfolder(paths[i]);
        if (!it)
            continue;
        std::vector<std::string> names;
        char name[PATH_CHARS_MAX];
        uint32_t type = 0;
        while (path_foldernextfile(it, &type, name, 0))
            if (std::strstr(name, kFileName))
                names.emplace_back(name);
        path_closefolder(it);
        std::sort(names.begin(), names.end());
        for (const std::string &file : names) {
            dictionary *more = read_file(file.c_str(), paths[i]);
            if (!more) {
                error("objdata_init: error reading dictionary %s", file.c_str());
                continue;
            }
            dictionary_copyunique(c.objects, more);
            object_free(more);
        }
    }
    if (paths)
        sysmem_freeptr(paths);
}

void bind(const char *name, void *fn) { sym(name)->thing = static_cast<object *>(fn); }

symbol *digest_of(Entry &e) {
    const char *text = nullptr;
    if (e.has_digest && !e.digest && dictionary_getstring(e.d, keys().digest, &text) == QERR_NONE)
        e.digest = sym(text ? text : "");
    return e.digest;
}

Entry *entry_named(symbol *name) {
    Catalogue &c = catalogue();
    auto found = c.byname.find(name);
    return found == c.byname.end() ? nullptr : &c.entries[found->second];
}

} // namespace

objdata_record::objdata_record(objdata_record &&other) noexcept
    : name(other.name), entries(std::move(other.entries)), owns_entries(other.owns_entries) {
    other.entries.clear();
    other.owns_entries = false;
}

objdata_record &objdata_record::operator=(objdata_record &&other) noexcept {
    if (this != &other) {
        this->~objdata_record();
        new (this) objdata_record(std::move(other));
    }
    return *this;
}

objdata_record::~objdata_record() {
    if (owns_entries)
        for (dictionary *d : entries)
            object_free(d);
}

objdata_record *objdata_table::find(symbol *name) {
    auto found = index_.find(name);
    return found == index_.end() ? nullptr : records_[found->second].get();
}

objdata_record &objdata_table::record(symbol *name) {
    if (objdata_record *r = find(name))
        return *r;
    records_.push_back(std::make_unique<objdata_record>());
    records_.back()->name = name;
    index_.emplace(name, records_.size() - 1);
    return *records_.back();
}

void objdata_table::add(objdata_record &&r) {
    if (objdata_record *known = find(r.name)) {
        *known = std::move(r);
        return;
    }
    records_.push_back(std::make_unique<objdata_record>(std::move(r)));
    index_.emplace(records_.back()->name, records_.size() - 1);
}

std::vector<objdata_record *> objdata_table::sorted() {
    std::vector<objdata_record *> out;
    out.reserve(records_.size());
    for (auto &r : records_)
        out.push_back(r.get());
    std::sort(out.begin(), out.end(), objdata_categoryname_sort);
    return out;
}

bool objdata_categoryname_sort(const objdata_record *a, const objdata_record *b) {
    static symbol *const basic = sym("Basic");
    if (a->name == basic || b->name == basic)
        return a->name == basic && b->name != basic;
    return std::strcmp(a->name->name, b->name->name) < 0;
}

void objdata_clear() {
    Catalogue &c = catalogue();
    if (c.objects)
        object_free(c.objects);
    c = Catalogue{};
}

qlong objdata_readfrom(const char *name, int16_t path) {
    objdata_clear();
    char found[PATH_CHARS_MAX];
    if (path_topotentialname(path, name, found, 1) != QERR_NONE)
        return -1;
    Catalogue &c = catalogue();
    c.objects = read_file(name, path);
    if (!c.objects) {
        cpost("no obj-qlookup.json in your interfaces folder\n");
        return -1;
    }
    read_packages(c);
    file_all(c);
    bind("objdata_ismemberofcategory", reinterpret_cast<void *>(objdata_ismemberofcategory));
    bind("objdata_getcategorybadge", reinterpret_cast<void *>(objdata_getcategorybadge));
    return 0;
}

qlong objdata_init() {
    int16_t path = 0;
    if (translation_getinterfacepath(kFileName, &path) != QERR_NONE)
        return -1;
    return objdata_readfrom(kFileName, path);
}

dictionary *objdata_getobject(symbol *objectname) {
    Entry *e = entry_named(objectname);
    return e ? e->d : nullptr;
}

dictionary *objdata_getobjectbynameincategory(symbol *objectname, symbol *category) {
    Catalogue &c = catalogue();
    if (!c.has_categories)
        return nullptr;
    auto found = c.categories.find(category);
    if (found == c.categories.end())
        return nullptr;
    for (dictionary *d : found->second) {
        symbol *name = nullptr;
        if (dictionary_getsym(d, sym("name"), &name) == QERR_NONE && name == objectname)
            return d;
    }
    return nullptr;
}

qlong objdata_ismemberofcategory(symbol *objectname, symbol *category) {
    return objdata_getobjectbynameincategory(objectname, category) ? 1 : 0;
}

void objdata_addobjecttocategory(symbol *objectname, symbol *category) {
    Catalogue &c = catalogue();
    Entry *e = entry_named(objectname);
    if (!e || !c.has_categories || !category)
        return;
    auto found = c.categories.find(category);
    if (found == c.categories.end())
        return;
    insert_sorted(found->second, e->d);
    object *palette = nullptr;
    if (!(e->flags & OBJDATA_PALETTE) ||
        dictionary_getdictionary(e->d, sym("palette"), &palette) != QERR_NONE || !palette)
        return;
    object *array = nullptr;
    auto *p = reinterpret_cast<dictionary *>(palette);
    if (!dictionary_entryisatomarray(p, sym("category")) ||
        dictionary_getatomarray(p, sym("category"), &array) != QERR_NONE || !array)
        return;
    atom a{};
    atom_setobj(&a, string_new(category->name));
    atomarray_appendatom(reinterpret_cast<atomarray *>(array), &a);
    e->listed.push_back(category);
}

void objdata_setcategorybadge(symbol *category, symbol *badge) {
    if (category && badge)
        catalogue().badges[category] = badge;
}

symbol *objdata_getcategorybadge(symbol *category) {
    const Catalogue &c = catalogue();
    auto found = c.badges.find(category);
    return found == c.badges.end() ? nullptr : found->second;
}

std::vector<symbol *> objdata_categorymembers(symbol *category) {
    std::vector<symbol *> names;
    Catalogue &c = catalogue();
    auto found = c.categories.find(category);
    if (found == c.categories.end())
        return names;
    for (dictionary *d : found->second) {
        symbol *name = nullptr;
        if (dictionary_getsym(d, sym("name"), &name) == QERR_NONE && name)
            names.push_back(name);
    }
    return names;
}

std::vector<symbol *> objdata_palettecategories() {
    objdata_table table;
    for (const Entry &e : catalogue().entries)
        if (e.flags & OBJDATA_PALETTE)
            for (symbol *category : e.categories())
                table.record(category);
    std::vector<symbol *> names;
    for (objdata_record *r : table.sorted())
        names.push_back(r->name);
    return names;
}

namespace {

// Asks each query kind for its rows; a record enters the table with its
// first admitted row, and one that admitted none goes with its scope.
void filter_querykinds(objdata_table &table, objdata_filterfn fn, void *data, qlong count,
                       object **items) {
    for (qlong i = 0; i < count; i++) {
        if (!items || !items[i])
            continue;
        qlong rows = 0;
        symbol **names = nullptr, **labels = nullptr, *label = nullptr;
        object_method(items[i], sym("execute"), &rows, &names, &labels);
        object_method(items[i], sym("getlabel"), &label);
        objdata_record r;
        r.name = label ? label : sym("");
        r.owns_entries = true;
        for (qlong row = 0; row < rows && names; row++) {
            symbol *second = labels ? labels[row] : nullptr;
            if (!names[row] || !fn(data, names[row], nullptr, OBJDATA_QUERYKIND, second))
                continue;
            dictionary *d = dictionary_new();
            dictionary_appendsym(d, sym("name"), names[row]);
            dictionary_appendlong(d, sym("flags"), OBJDATA_QUERYKIND);
            dictionary_appendsym(d, sym("rolename"), second ? second : sym(""));
            r.entries.push_back(d);
        }
        if (names)
            sysmem_freeptr(names);
        if (labels)
            sysmem_freeptr(labels);
        if (r.entries.empty())
            continue;
        std::stable_sort(r.entries.begin(), r.entries.end(), by_name);
        table.add(std::move(r));
    }
}

} // namespace

objdata_table *objdata_performfilter(objdata_filterfn fn, void *data, qlong flags, qlong count,
                                     object **items) {
    Catalogue &c = catalogue();
    if (!c.objects || !fn)
        return nullptr;
    auto *table = new objdata_table;
    static symbol *const role = sym("object");
    static symbol *const unlisted = sym("Unlisted");
    std::unordered_map<symbol *, std::vector<size_t>> admitted;
    for (size_t i = 0; i < c.entries.size(); i++) {
        const Entry &e = c.entries[i];
        if (!fn(data, e.name, digest_of(c.entries[i]), e.flags, role))
            continue;
        for (symbol *category : e.listed)
            if (category != unlisted)
                admitted[category].push_back(i);
    }
    for (auto &[name, places] : admitted)
        table->record(name).entries = in_name_order(c.entries, places);
    if (flags & OBJDATA_QUERYKIND)
        filter_querykinds(*table, fn, data, count, items);
    return table;
}
