/*
** boxes/objectbox/jnewobj_refinfo.cpp
** What the class reference knows of a class typed into an object box, as
** the completion editor shows it: its digest and icon, its description,
** and its arguments and attributes as record tables.
*/
#include "boxes/base/boxes_hooks.h"
#include "boxes/objectbox/jnewobj_completion.h"

#include "core/classes/class_record.h"

#include "qor/atom.h"
#include "qor/class.h"
#include "qor/dictionary.h"
#include "qor/filekind.h"
#include "qor/nametab.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <cstring>
#include <string>

namespace {

// Reads the reference dictionary of a class and copies parts of it out for the completion editor.
// Each entry point finds the dictionary through the class_refinfo hook, using the box's class
// namespace, and copies the texts it needs, so the results do not point into the reference data.
// Arguments and attributes go through for_each_entry twice, once to count and once to fill a
// zeroed record array of that size. The reference dictionaries are only borrowed and are not freed
// here.
symbol *sym(const char *text) { return gensym(text); }

// Null when the hook is not installed, the name is null or the lookup finds nothing. The helpers
// below accept that null, so callers can pass the result straight on.
dictionary *refinfo(jnewobj *x, symbol *name) {
    auto find = qor::boxes_hooks().class_refinfo;
    return find && name ? find(jnewobj_classnamespace(x), name) : nullptr;
}

char *copy_text(const char *text) {
    return text ? qor::completion_text(text, std::strlen(text)) : nullptr;
}

// The entry's text: a string or symbol as it stands, other values as
// message text; null when missing.
char *entry_text(dictionary *d, const char *key) {
    // The caller owns the returned copy. A missing key gives null, while a string entry that is
    // present but empty goes on as an empty text.
    symbol *k = sym(key);
    if (!dictionary_hasentry(d, k))
        return nullptr;
    if (dictionary_entryisstring(d, k)) {
        const char *text = nullptr;
        dictionary_getstring(d, k, &text);
        return copy_text(text ? text : "");
    }
    qlong argc = 0;
    atom *argv = nullptr;
    if (dictionary_getatoms(d, k, &argc, &argv) != QERR_NONE || !argv)
        return nullptr;
    // A lone symbol is copied by its name, without passing through the message-text conversion
    // below.
    if (argc == 1 && atom_gettype(argv) == ATOM_SYM)
        return copy_text(atom_getsym(argv)->name);
    char *text = nullptr;
    qlong size = 0;
    // Several values become one text, so the numbers 1 and 2 read "1 2". The converted text is a
    // temporary of this function and is freed once copied.
    atom_gettext(argc, argv, &size, &text, 0);
    char *out = copy_text(text ? text : "");
    sysmem_freeptr(text);
    return out;
}

// A null dictionary, a missing key and an empty string all come back as "", so callers need only
// test for empty.
std::string string_of(dictionary *d, const char *key) {
    const char *text = nullptr;
    return d && dictionary_getstring(d, sym(key), &text) == QERR_NONE && text ? text : "";
}

// The entries of a sub-dictionary of the reference data in stored order,
// each with its own dictionary (null when the entry is not one).
template <typename Each> qlong for_each_entry(dictionary *info, const char *key, Each each) {
    // Returns the number of entries visited, including those that are not dictionaries. Callers
    // run it with an empty callback to learn how many records to allocate.
    object *sub = nullptr;
    if (!info || dictionary_getdictionary(info, sym(key), &sub) != QERR_NONE || !sub)
        return 0;
    auto *table = reinterpret_cast<dictionary *>(sub);
    qlong count = 0;
    symbol **keys = nullptr;
    if (dictionary_getkeys_ordered(table, &count, &keys) != QERR_NONE || !keys)
        return 0;
    for (qlong i = 0; i < count; i++) {
        object *entry = nullptr;
        const bool is_dict = dictionary_entryisdictionary(table, keys[i]) &&
                             dictionary_getdictionary(table, keys[i], &entry) == QERR_NONE;
        each(keys[i], is_dict ? reinterpret_cast<dictionary *>(entry) : nullptr);
    }
    // The keys array is released only after the last callback; the symbols passed to the callbacks
    // outlive it.
    dictionary_freekeys(table, count, keys);
    return count;
}

// The class name is matched without regard to case, and an unknown class counts as not UI.
bool is_ui_class(jnewobj *x, symbol *name) {
    qorclass *c = class_findbyname_casefree(jnewobj_classnamespace(x), name);
    return c && (c->c_flags & CLASS_FLAG_UI);
}

// The memory is cleared, so fields a callback does not fill stay null or zero. Callers make sure n
// is positive.
template <typename T> T *new_records(qlong n) {
    return static_cast<T *>(sysmem_newptrclear(qlong(size_t(n) * sizeof(T))));
}

} // namespace

extern "C" {

void jnewobj_getdescription(jnewobj *x, symbol *name, symbol *, char **text) {
    dictionary *info = text ? refinfo(x, name) : nullptr;
    if (!info)
        return;
    // The XML form is preferred, and the plain description serves when it is missing or empty.
    // Without reference data the function returns earlier and leaves *text alone.
    std::string description = string_of(info, "description_xml");
    if (description.empty())
        description = string_of(info, "description");
    *text = copy_text(description.c_str());
}

void jnewobj_getnametextandicon(jnewobj *x, symbol *name, symbol *kind, char **digest,
                                struct _jsurface **icon) {
    if (digest) {
        std::string found = string_of(refinfo(x, name), "digest");
        char file[512] = {};
        // When the typed name has no digest, the name table may map it to a file name, whose
        // digest is tried instead. The strcmp skips a second lookup when both names are the same.
        if (found.empty() && name && nametab_filename(file, name) && std::strcmp(file, name->name))
            found = string_of(refinfo(x, sym(file)), "digest");
        // Without a digest *digest is not written, so it keeps what the caller put there.
        if (!found.empty())
            *digest = copy_text(found.c_str());
    }
    if (icon && kind)
        *icon = filekind_nametoicon(kind);
}

void jnewobj_getargumentinfo(jnewobj *x, symbol *name, qlong *count,
                             qor::CompletionArgument **records) {
    if (!count || !records)
        return;
    *count = 0;
    *records = nullptr;
    // A UI class reports no arguments, even if its reference data lists some.
    if (!name || is_ui_class(x, name))
        return;
    dictionary *info = refinfo(x, name);
    // This pass only counts. The filling pass walks the same table and advances one record per
    // entry, so it ends exactly at n.
    qlong n = for_each_entry(info, "objargs", [](symbol *, dictionary *) {});
    if (n <= 0 || !(*records = new_records<qor::CompletionArgument>(n)))
        return;
    qor::CompletionArgument *r = *records;
    for_each_entry(info, "objargs", [&r](symbol *key, dictionary *d) {
        r->name = key;
        // An entry that is no dictionary keeps only its name and stays optional. For a dictionary
        // this is overwritten below, and it counts as optional only when its "optional" value is
        // nonzero.
        r->optional = 1;
        if (d) {
            r->fullname = entry_text(d, "fullname");
            r->digest = entry_text(d, "digest");
            r->description = entry_text(d, "description");
            r->type = entry_text(d, "type");
            qlong optional = 0;
            dictionary_getlong(d, sym("optional"), &optional);
            r->optional = optional != 0;
        }
        r++;
    });
    *count = n;
}

void jnewobj_getattributeinfo(jnewobj *x, symbol *name, qlong *count,
                              qor::CompletionAttribute **records) {
    if (!count || !records)
        return;
    *count = 0;
    *records = nullptr;
    dictionary *info = name ? refinfo(x, name) : nullptr;
    qlong n = for_each_entry(info, "attributes", [](symbol *, dictionary *) {});
    if (n <= 0 || !(*records = new_records<qor::CompletionAttribute>(n)))
        return;
    qor::CompletionAttribute *r = *records;
    for_each_entry(info, "attributes", [&r](symbol *key, dictionary *d) {
        // Starting from 1 keeps attributes that have no "set" entry.
        qlong settable = 1;
        // Read-only attributes cannot be typed in.
        if (d && dictionary_getlong(d, sym("set"), &settable) == QERR_NONE && !settable)
            return;
        r->name = key;
        if (d) {
            r->digest = entry_text(d, "digest");
            r->description = entry_text(d, "description");
            r->type = entry_text(d, "type");
            r->defaultvalue = entry_text(d, "default_value");
            dictionary_getlong(d, sym("size"), &r->size);
        }
        // Skipped attributes return before this step, so the records stay packed. With five
        // attributes of which two are read-only, five records are allocated, the first three are
        // filled and *count becomes 3.
        r++;
    });
    *count = qlong(r - *records);
    // When every attribute was read-only the array is released, so a zero count comes with a null
    // pointer.
    if (*count == 0) {
        sysmem_freeptr(*records);
        *records = nullptr;
    }
}

} // extern "C"
