/*
** browser/owners/owner_class.cpp
** The owner classes' common entries: one direct-call function a message,
** handing the call to the owner's behaviour, and the construction that
** each class's kind drives.
*/
#include "browser/owners/owner_class.h"

#include "core/classes/class_record.h"

#include "qor/atom.h"
#include "qor/atomarray.h"
#include "qor/attr.h"
#include "qor/class.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/symbol.h"
#include "qor/translation.h"

#include <array>
#include <cstddef>
#include <cstring>
#include <mutex>
#include <utility>

namespace qor::owners {

namespace {

// Bounds both the slots and the constructors generated for them. When all 32 are taken,
// owner_class_make returns null for a new kind.
constexpr size_t kMaxClasses = 32;

// The kind marks a slot as taken, while c is filled only after the class is registered. A kind
// with a null c is a class that is not ready or could not be made.
struct ClassSlot {
    const OwnerClassKind *kind = nullptr;
    qorclass *c = nullptr;
};
// Slots fill from index 0 without gaps and are not given back, because slot n stays tied to
// construct<n>.
std::array<ClassSlot, kMaxClasses> g_slots;
// Held through the whole of owner_class_make, so two calls with the same kind cannot each take a
// slot.
std::mutex g_slots_lock;

symbol *plain(const char *text) { return gensym(text ? text : ""); }
// Empty or null text gives the empty symbol without going to gensym_tr.
symbol *translated(const char *text) { return text && *text ? gensym_tr(text) : gensym(""); }

// A constructor receives the key and name space but not the class being made. Each class therefore
// gets its own instance of this function, and N leads it to the right slot.
template <size_t N> void *construct(symbol *key, symbol *name_space) {
    const ClassSlot &slot = g_slots[N];
    auto *x = static_cast<OwnerObject *>(slot.c ? object_alloc(slot.c) : nullptr);
    if (!x)
        return nullptr;
    // The attributes are filled before make runs, so the behaviour's constructor can read them or
    // put its own values in their place.
    const OwnerClassKind &s = *slot.kind;
    x->attrs.rowheight = s.rowheight;
    x->attrs.detailsheight = s.detailsheight;
    x->attrs.label = translated(s.label);
    x->attrs.description = translated(s.description);
    x->attrs.omnistring = plain(s.omnistring);
    x->attrs.kind = plain(s.kind);
    x->attrs.prefix = plain(s.prefix);
    x->attrs.results_classname = gensym("");
    x->attrs.multiselect = s.multiselect;
    // Set before make, because a failed make leads to object_free, and owner_free may then meet a
    // null impl, which delete ignores.
    x->impl = nullptr;
    // A null name space is passed on as the empty symbol, but the key goes through as it came and
    // may be null.
    Owner *impl = s.make(x, key, name_space ? name_space : gensym(""));
    if (!impl) {
        object_free(x);
        return nullptr;
    }
    // Owner::attrs() goes through self, so it works only from here on. A behaviour's constructor
    // has to use the x it was given.
    impl->self = x;
    x->impl = impl;
    // The behaviour may now act as the object (attach, read preferences).
    return x;
}

// Expands to construct<0>, construct<1> and so on up to construct<31>, so that position n in the
// array matches slot n.
template <size_t... I> constexpr std::array<method, kMaxClasses> constructors(std::index_sequence<I...>) {
    return {as_method(&construct<I>)...};
}
const std::array<method, kMaxClasses> g_constructors = constructors(std::make_index_sequence<kMaxClasses>());

// Owner has a virtual destructor, so this destroys the whole behaviour along with the texts and
// statements it handed out pointers to.
void owner_free(OwnerObject *x) {
    delete x->impl;
    x->impl = nullptr;
}

// Each entry below relies on impl being set, which holds for every object that construct has
// returned.
Owner *I(OwnerObject *x) { return x->impl; }

void m_preview(OwnerObject *x, object *w, void **c) { I(x)->createpreviewcomponent(w, c); }
void m_details(OwnerObject *x, dictionary *r, const char **t, char *f) { I(x)->makedetails(r, t, f); }
void m_filtertab(OwnerObject *x, dictionary **d) { I(x)->filtertab(d); }
void m_ouc(OwnerObject *x, qlong t, qlong s, dictionary **d) { I(x)->ouc_dictionary(t, s, d); }
void m_basequery(OwnerObject *x, qlong i, const categoryowner_statement **q) { I(x)->basequery(i, q); }
void m_baseresult(OwnerObject *x, qlong i, qlong r, qlong n, char **rec) { I(x)->baseresult(i, r, n, rec); }
void m_finalize(OwnerObject *x) { I(x)->finalize(); }
// A null search text becomes the empty symbol, so behaviours can read text->name directly. For
// them the empty symbol means no search condition.
void m_query(OwnerObject *x, symbol *t, dictionary *e, const categoryowner_statement **q) {
    I(x)->query(t ? t : gensym(""), e, q);
}
void m_filter(OwnerObject *x, qlong row, qlong n, char **rec, dictionary *e, const char **name,
              char *skip, dictionary **meta, symbol **kind) {
    I(x)->filter(row, n, rec, e, name, skip, meta, kind);
}
void m_results(OwnerObject *x, qlong *c, qlong *f) { I(x)->results(c, f); }
void m_nthresult(OwnerObject *x, qlong i, char ***rec) { I(x)->nthresult(i, rec); }
void m_notify(OwnerObject *x, symbol *s, symbol *msg, object *sender, void *data) {
    I(x)->notify(s, msg, sender, data);
}
void m_close(OwnerObject *x) { I(x)->close(); }
void m_viewcontrol(OwnerObject *x, symbol **a, symbol **b) { I(x)->viewcontrol(a, b); }
void m_option_layout(OwnerObject *x, object *w, object *p, object *v, qrect *r) {
    I(x)->option_layout(w, p, v, r);
}

void m_results_customize(OwnerObject *x, object *view) { I(x)->results_customize(view); }
void m_getname(OwnerObject *x, object *w, qlong row, symbol *fallback, symbol **name) {
    I(x)->getname(w, row, fallback, name);
}
void m_getresultinfo(OwnerObject *x, qlong row, dictionary *r, const char **text) {
    I(x)->getresultinfo(row, r, text);
}
void m_getcontextmenu(OwnerObject *x, object *w, qlong row, qlong *count, symbol ***items) {
    I(x)->getcontextmenu(w, row, count, items);
}
void m_contextmenu(OwnerObject *x, object *w, qlong row, qlong item) { I(x)->contextmenu(w, row, item); }

// The method arrives here with its signature already cast away, so the compiler cannot check it
// against the message. Changing an entry's parameters means changing its callers too.
void add(qorclass *c, method m, const char *name) { class_addmethod(c, m, name, ATOM_CANT, 0); }

} // namespace

// The offset is where the attribute block starts in the object, so a class with another layout can
// use the same table. Each bit in set picks one attribute.
void add_owner_attributes(qorclass *c, size_t offset, unsigned set) {
    struct Entry {
        unsigned bit;
        const char *name, *type;
        size_t at;
    };
    // The type names must agree with the fields' C types, since the attribute reads and writes the
    // object's memory at this offset.
    const Entry entries[] = {
        {kRowHeight, "rowheight", "long", offsetof(categoryowner_attributes, rowheight)},
        {kDetailsHeight, "detailsheight", "long", offsetof(categoryowner_attributes, detailsheight)},
        {kLabel, "label", "symbol", offsetof(categoryowner_attributes, label)},
        {kPrefix, "prefix", "symbol", offsetof(categoryowner_attributes, prefix)},
        {kDescription, "description", "symbol", offsetof(categoryowner_attributes, description)},
        {kOmnistring, "omnistring", "symbol", offsetof(categoryowner_attributes, omnistring)},
        {kKind, "kind", "symbol", offsetof(categoryowner_attributes, kind)},
        {kResultsClassname, "results_classname", "symbol",
         offsetof(categoryowner_attributes, results_classname)},
        {kMultiselect, "multiselect", "char", offsetof(categoryowner_attributes, multiselect)},
    };
    // For an owner object, "label" lands at the offset of attrs plus that of label within the
    // block.
    for (const Entry &e : entries)
        if (set & e.bit)
            class_addattr(c, attr_offset_new(gensym(e.name), gensym(e.type), 0, nullptr, nullptr,
                                             qlong(offset + e.at)));
}

// Finds or takes a slot, makes the class with that slot's constructor, adds the messages and
// attributes, and registers it. The kind must stay alive, because construct reads it again for
// every new object.
qorclass *owner_class_make(const OwnerClassKind &kind) {
    std::lock_guard<std::mutex> hold(g_slots_lock);
    size_t n = 0;
    // Kinds are compared by address and not by class name. The walk ends at the first free slot,
    // which is the one used.
    for (; n < kMaxClasses && g_slots[n].kind; n++)
        if (g_slots[n].kind == &kind)
            return g_slots[n].c;
    if (n == kMaxClasses)
        return nullptr;
    qorclass *c = class_new(kind.classname, g_constructors[n], as_method(owner_free),
                            sizeof(OwnerObject), nullptr, 0);
    // Recorded even when class_new failed, so a later call with this kind finds the slot and
    // returns its null class without trying again.
    g_slots[n].kind = &kind;
    if (!c)
        return nullptr;
    add(c, as_method(m_preview), "createpreviewcomponent");
    add(c, as_method(m_details), "makedetails");
    add(c, as_method(m_filtertab), "filtertab");
    add(c, as_method(m_ouc), "ouc_dictionary");
    add(c, as_method(m_basequery), "basequery");
    add(c, as_method(m_baseresult), "baseresult");
    add(c, as_method(m_finalize), "finalize");
    add(c, as_method(m_query), "query");
    add(c, as_method(m_filter), "filter");
    // The messages an owner class answers only when its kind asks for them.
    const struct {
        // One bit can bring two messages: kResults and kContextMenu each have two rows.
        unsigned bit;
        method m;
        const char *name;
    } optional[] = {
        {kResults, as_method(m_results), "results"},
        {kResults, as_method(m_nthresult), "nthresult"},
        {kNotify, as_method(m_notify), "notify"},
        {kClose, as_method(m_close), "close"},
        {kViewControl, as_method(m_viewcontrol), "viewcontrol"},
        {kOptionLayout, as_method(m_option_layout), "option_layout"},
        {kResultsCustomize, as_method(m_results_customize), "results_customize"},
        {kGetName, as_method(m_getname), "getname"},
        {kGetResultInfo, as_method(m_getresultinfo), "getresultinfo"},
        {kContextMenu, as_method(m_getcontextmenu), "getcontextmenu"},
        {kContextMenu, as_method(m_contextmenu), "contextmenu"},
    };
    // The image kind sets 2 + 4 + 8 + 16 = 30 and gets four messages here. A message that is not
    // asked for is not added at all, rather than added with an empty answer.
    for (const auto &o : optional)
        if (kind.messages & o.bit)
            add(c, o.m, o.name);
    add_owner_attributes(c, offsetof(OwnerObject, attrs), kind.attributes);
    class_register(gensym("nobox"), c);
    // Stored last, so construct returns null for this slot until the class is complete.
    g_slots[n].c = c;
    return c;
}

// The class is found by name in "nobox", so owner_class_make must have run for it. The key and
// name space end up as the arguments of construct.
object *owner_new(const char *classname, symbol *key, symbol *name_space) {
    return static_cast<object *>(object_new(gensym("nobox"), gensym(classname), key, name_space));
}

// The default answer is an empty text and not a null one. With mustfree 0 the text stays the
// owner's.
void Owner::makedetails(dictionary *, const char **text, char *mustfree) {
    details_.clear();
    *text = details_.c_str();
    *mustfree = 0;
}

void Owner::filtertab(dictionary **tabs) { *tabs = tabs_dictionary(nullptr, 0, true); }

void Owner::ouc_dictionary(qlong, qlong, dictionary **extra) { *extra = dictionary_new(); }

// Builds one small dictionary per tab and puts them in an array under "tabs". With a count of 0,
// names may be null because it is never read.
dictionary *tabs_dictionary(symbol *const *names, size_t count, bool with_all) {
    atomarray *tabs = atomarray_new(0, nullptr);
    // The tab dictionaries are freed with the array, so nothing here frees them one by one.
    atomarray_flags(tabs, ATOMARRAY_OWNS_OBJECTS);
    auto tab = [tabs](symbol *label) {
        dictionary *t = dictionary_new();
        dictionary_appendsym(t, gensym("label"), label);
        atom a;
        atom_setobj(&a, t);
        atomarray_appendatom(tabs, &a);
    };
    // "All" has to come first, since "defaultvalue" 0 selects the first tab. The names then start
    // at tab 1, or at tab 0 without it.
    if (with_all)
        tab(gensym_tr("All"));
    for (size_t i = 0; i < count; i++)
        tab(names[i]);
    dictionary *d = dictionary_new();
    // The array is handed over to the dictionary and is not freed here.
    dictionary_appendatomarray(d, gensym("tabs"), reinterpret_cast<object *>(tabs));
    dictionary_appendlong(d, gensym("defaultvalue"), 0);
    return d;
}

// For a null name the result is an empty dictionary, which extra_category reads back as null.
dictionary *category_dictionary(symbol *name) {
    dictionary *d = dictionary_new();
    if (name)
        dictionary_appendsym(d, gensym("category"), name);
    return d;
}

// A missing dictionary, a missing entry and an empty name all come back as null, so callers need a
// single test for no category.
symbol *extra_category(dictionary *extra) {
    symbol *category = nullptr;
    if (!extra || dictionary_getsym(extra, gensym("category"), &category) != QERR_NONE || !category ||
        !category->name[0])
        return nullptr;
    return category;
}

// Only the last dot counts: "a.b.txt" gives "a.b" and ".txt" gives an empty string. A dot in a
// folder name would count too, so pass a file name and not a path.
std::string without_extension(const char *name) {
    std::string s = name ? name : "";
    const size_t dot = s.rfind('.');
    return dot == std::string::npos ? s : s.substr(0, dot);
}

dictionary *result_at(object *window, qlong row) {
    // The window is first asked whether it has "getnthresult", so one without that message gives
    // null and is never called.
    if (!window || row < 0 || !object_getmethod(window, gensym("getnthresult")))
        return nullptr;
    // The row travels as an integer in a pointer-sized argument and is not an address.
    return static_cast<dictionary *>(object_method(window, gensym("getnthresult"), reinterpret_cast<void *>(row)));
}

// Never returns null, unlike entry_text, so the result can go straight into string functions.
const char *result_filename(dictionary *result) {
    atom a;
    if (!result || dictionary_getatom(result, gensym("filename"), &a) != QERR_NONE)
        return "";
    symbol *s = atom_getsym(&a);
    return s ? s->name : "";
}

dictionary *result_metadata(dictionary *result) {
    object *meta = nullptr;
    if (!result || dictionary_getdictionary(result, gensym("metadata"), &meta) != QERR_NONE)
        return nullptr;
    return reinterpret_cast<dictionary *>(meta);
}

// Null stands for a missing dictionary as well as a missing key, so the result of result_metadata
// can be passed in untested.
const char *entry_text(dictionary *d, const char *key) {
    const char *text = nullptr;
    if (!d || dictionary_getstring(d, gensym(key), &text) != QERR_NONE)
        return nullptr;
    return text;
}

} // namespace qor::owners
