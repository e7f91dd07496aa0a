/*
** styles/inheritance/style_tables.cpp
** Where styles are found by name: a patcher's own table (keys carry the
** patcher's address), the user's library and the two factory tables, and
** the global style every search falls back to.
*/
#include "styles/inheritance/style_record.h"
#include "styles/boxes/style_boxes.h"

#include "qor/symbol.h"

#include "qor/jbox.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/post.h"
#include "qor/registry.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"
#include "styles/inheritance/default_style.h"
#include "styles/library/style_library.h"

#include <cstdio>
#include <cstring>
#include <mutex>

namespace qor {
namespace {

// Keeps styles in tables keyed by symbol and finds them again by name. style_hash joins a
// patcher's address and a style's name into one key, style_unhash takes it apart, and a name
// without a context is its own key. style_lookup tries the table chosen for the context and then
// the two factory tables. style_initclass sets up the shared state, in order: the symbols, the
// class, the tables, then the global style.
constexpr size_t kKeySize = 256;
// style_unhash splits a key at the first of these, which is why style_name_ok keeps them out of
// names.
constexpr const char *kBars = "|||";

hashtab *g_library = nullptr;
hashtab *g_factory = nullptr;
hashtab *g_factory2 = nullptr;
t_style *g_global = nullptr;

StyleSymbols make_syms() {
    StyleSymbols s;
    s.style = gensym("style");
    s.parentstyle = gensym("parentstyle");
    s.inheritab = gensym("inheritab");
    s.dflt = gensym("default");
    s.global = gensym("global");
    s.nobox = gensym("nobox");
    s.empty = gensym("");
    s.jpatcher = gensym("jpatcher");
    s.style_getparent = gensym("style_getparent");
    s.style_attrlookup = gensym("style_attrlookup");
    s.stylemap = gensym("stylemap");
    s.stylenames = gensym("stylenames");
    s.get = gensym("get");
    s.set = gensym("set");
    s.get_default = gensym("get_default");
    s.set_default = gensym("set_default");
    s.fill = gensym("fill");
    s.attr_modified = gensym("attr_modified");
    s.patcher_key = gensym("#P");
    s.styletab = gensym("__styletab__");
    s.multi = gensym("multi");
    s.name = gensym("name");
    s.classname = gensym("classname");
    s.color = gensym("color");
    return s;
}

// The key for a name in a context, or false when it cannot be one.
bool make_key(object *context, symbol *name, char (&key)[kKeySize]) {
    // snprintf returns the length the whole text needs, so 256 or more means the key was cut. It
    // is refused, since two long names could otherwise shrink to the same key.
    int n = context ? std::snprintf(key, kKeySize, "%p|||%s", static_cast<void *>(context),
                                    name->name)
                    : std::snprintf(key, kKeySize, "%s", name->name);
    return n >= 0 && static_cast<size_t>(n) < kKeySize;
}

} // namespace

const StyleSymbols &style_syms() {
    // Made on the first call, whichever code makes it, so no start-up order is needed for the
    // symbols.
    static const StyleSymbols syms = make_syms();
    return syms;
}

bool style_name_ok(symbol *name, const char *where, object *owner) {
    if (!name)
        return false;
    // Two characters for each address byte, plus 8 for a "0x", the bars and the closing zero, are
    // set aside. With 8-byte pointers a name may have 231 characters: 231 + 16 + 8 is 255, while
    // 232 reaches 256 and is refused.
    if (std::strstr(name->name, kBars) ||
        std::strlen(name->name) + 2 * sizeof(void *) + 8 >= kKeySize) {
#define STYLE_NAME_REFUSED "%s: style name \"%.64s\" refused: it holds \"|||\" or is too long"
        if (owner)
            object_error(owner, STYLE_NAME_REFUSED, where, name->name);
        else
            error(STYLE_NAME_REFUSED, where, name->name);
#undef STYLE_NAME_REFUSED
        return false;
    }
    return true;
}

bool global_style_value(symbol *attrname, qlong *argc, atom **argv) {
    dictionary *d = style_defaults_dictionary();
    return d && dictionary_getatoms(d, attrname, argc, argv) == QERR_NONE;
}

// Makes only the tables that are missing, so calling it again keeps the styles already stored.
void style_tables_init() {
    if (!g_library)
        g_library = hashtab_new(59);
    if (!g_factory)
        g_factory = hashtab_new(59);
    if (!g_factory2)
        g_factory2 = hashtab_new(59);
}

void style_class_make();

hashtab *style_factory_table(qlong second) { return second ? g_factory2 : g_factory; }

} // namespace qor

using namespace qor;

extern "C" {

// The order matters: style_new needs the class, and the tables must exist before
// style_restorelibrary runs. call_once makes later calls return without doing it again.
void style_initclass(void) {
    static std::once_flag once;
    std::call_once(once, [] {
        style_syms();
        style_class_make();
        style_tables_init();
        inheritab_initclass();
        // Made like other styles and then given the reserved name that style_getparent compares
        // with. It is not put in a table; style_getglobal is the way to it.
        g_global = style_new(style_syms().empty);
        if (g_global) {
            g_global->multi = 0;
            g_global->name = style_syms().global;
        }
        style_resetdefault();
        filldemo_initclass();
        rectbar_initclass();
        style_restorelibrary();
        if (object *app = static_cast<object *>(gensym("qor")->thing); app && g_global)
            object_attach_byptr(g_global, app);
    });
}

t_style *style_getglobal(void) { return g_global; }

// A patcher is its own context, a style has its owner's, and other objects have that of the
// patcher they sit in. Null stands for the library, which is also the answer for a style without
// an owner.
object *style_context(object *x) {
    if (!x)
        return nullptr;
    if (object_classname(x) == style_syms().jpatcher)
        return x;
    if (is_style(x))
        return reinterpret_cast<t_style *>(x)->owner;
    return jbox_get_patcher(x);
}

// A patcher at 0x1234 and the name "blue" give a key such as "0x1234|||blue". Null comes back when
// the key would not fit, so callers have to test for it.
symbol *style_hash(object *x, symbol *name) {
    if (!name)
        return nullptr;
    object *context = style_context(x);
    if (!context)
        return name;
    char key[kKeySize];
    if (!make_key(context, name, key))
        return nullptr;
    return gensym(key);
}

// *context is written only when the key carries an address that can be read, so the caller sets it
// to null beforehand, as style_getnames does.
symbol *style_unhash(symbol *key, object **context) {
    if (!key)
        return nullptr;
    const char *bars = std::strstr(key->name, kBars);
    if (!bars)
        return key;
    char head[kKeySize];
    const size_t n = static_cast<size_t>(bars - key->name);
    if (n >= kKeySize)
        return nullptr;
    std::memcpy(head, key->name, n);
    head[n] = 0;
    void *p = nullptr;
    if (context && std::sscanf(head, "%p", &p) == 1)
        *context = static_cast<object *>(p);
    return gensym(bars + 3);
}

// With create at 0 this is for reading, and a context without a table gets the library. Otherwise
// a table is made and kept with the context; null then means there is nowhere to store, and the
// library is not offered instead.
hashtab *style_gethashtab(object *context, qlong create) {
    if (!context)
        return g_library;
    hashtab *t = nullptr;
    void *v = nullptr;
    if (object_obex_lookup(context, style_syms().styletab, &v) == QERR_NONE && v) {
        if (object_classname_compare(v, gensym("hashtab")))
            return static_cast<hashtab *>(v);
        // Whatever else holds the slot is neither read as styles nor
        // replaced by a table.
        return create ? nullptr : g_library;
    }
    if (!create)
        return g_library;
    t = hashtab_new(0);
    if (t)
        object_obex_store(context, style_syms().styletab, t);
    return t;
}

t_style *style_lookup(object *x, symbol *name) {
    if (!name || name == style_syms().empty)
        return nullptr;
    void *v = nullptr;
    hashtab *t = style_gethashtab(style_context(x), 0);
    if (symbol *key = style_hash(x, name); key && t && hashtab_lookup(t, key, &v) == QERR_NONE)
        return static_cast<t_style *>(v);
    // Factory tables are keyed by the plain name whatever the context, so a patcher's own style
    // hides a factory style of the same name.
    if (g_factory && hashtab_lookup(g_factory, name, &v) == QERR_NONE)
        return static_cast<t_style *>(v);
    if (g_factory2 && hashtab_lookup(g_factory2, name, &v) == QERR_NONE)
        return static_cast<t_style *>(v);
    return nullptr;
}

// A different style already under the key is freed, so pointers to it must not be kept across this
// call. Storing the same style again skips that step.
qerr style_store(object *context, symbol *name, t_style *s) {
    if (!name || !s || !style_name_ok(name, "style table"))
        return QERR_BADARG;
    hashtab *t = style_gethashtab(context, 1);
    symbol *key = style_hash(context, name);
    if (!t || !key)
        return QERR_GENERIC;
    void *old = nullptr;
    if (hashtab_lookup(t, key, &old) == QERR_NONE && old && old != s) {
        // Taken out before it is freed, so the table does not hold a pointer to a dead style.
        hashtab_chuckkey(t, key);
        object_free(old);
    }
    return hashtab_store(t, key, s);
}

// Unlike the replacement in style_store, this only takes the entry out; the style itself is not
// freed here.
qerr style_remove(object *context, symbol *name, qlong) {
    if (!name)
        return QERR_BADARG;
    hashtab *t = style_gethashtab(context, 0);
    symbol *key = style_hash(context, name);
    if (!t || !key)
        return QERR_GENERIC;
    return hashtab_chuckkey(t, key);
}

// Having no styles is not an error: the result is QERR_NONE with a zero count and null names. A
// list that is returned is new memory for the caller to free.
qerr style_getnames(object *x, qlong *count, symbol ***names) {
    if (!count || !names)
        return QERR_BADARG;
    *count = 0;
    *names = nullptr;
    object *context = style_context(x);
    hashtab *t = style_gethashtab(context, 0);
    qlong n = 0;
    symbol **keys = nullptr;
    if (!t || hashtab_getkeys(t, &n, &keys) != QERR_NONE || n == 0)
        return QERR_NONE;
    auto *out = static_cast<symbol **>(sysmem_newptr(n * sizeof(symbol *)));
    qlong m = 0;
    for (qlong i = 0; out && i < n; ++i) {
        object *owner = nullptr;
        symbol *name = style_unhash(keys[i], &owner);
        // For a patcher without a table, t is the library. Its plain keys leave owner null, which
        // differs from the context, so library names are not listed as the patcher's.
        if (owner == context && name)
            out[m++] = name;
    }
    sysmem_freeptr(keys);
    if (m == 0) {
        sysmem_freeptr(out);
        return QERR_NONE;
    }
    symbolarray_sort(m, out);
    *count = m;
    *names = out;
    return QERR_NONE;
}

// Adds a number even when the bare name is free: "blue" gives "blue-1", or "blue-2" if that is
// taken. The factory tables are not checked, and the name is not reserved, so store the style
// before asking again.
symbol *style_uniquename(object *x, symbol *name) {
    if (!name)
        return nullptr;
    hashtab *t = style_gethashtab(style_context(x), 0);
    char text[kKeySize];
    for (qlong i = 1;; ++i) {
        std::snprintf(text, sizeof text, "%s-%ld", name->name, static_cast<long>(i));
        symbol *key = style_hash(x, gensym(text));
        void *v = nullptr;
        // With no table, or a key too long to make, the search ends at once with the current text
        // instead of running on.
        if (!t || !key || hashtab_lookup(t, key, &v) != QERR_NONE)
            return gensym(text);
    }
}

} // extern "C"
