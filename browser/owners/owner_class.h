/*
** browser/owners/owner_class.h
** How an owner class is made: one C++ object behind each owner answers
** the method table, and one set of direct-call entries in front serves
** every owner class, each registering the messages its category answers.
*/
#pragma once

#include "browser/owners/category_owner.h"

#include "qor/dictionary.h"
#include "qor/geometry.h"
#include "qor/types.h"

#include <string>

namespace qor::owners {

class Owner;

// The object every owner is: the shared attributes, then its behaviour.
struct OwnerObject {
    object ob;
    categoryowner_attributes attrs;
    Owner *impl;
};

// The messages beyond the nine every owner answers.
enum Messages : unsigned {
    kResults = 1,      // "results", "nthresult"
    kNotify = 2,       // "notify"
    kClose = 4,        // "close"
    kViewControl = 8,  // "viewcontrol"
    kOptionLayout = 16, // "option_layout"
    kResultsCustomize = 32, // "results_customize"
    kGetName = 64,          // "getname"
    kGetResultInfo = 128,   // "getresultinfo"
    kContextMenu = 256      // "getcontextmenu", "contextmenu"
};

class Owner {
public:
    virtual ~Owner() = default;

    OwnerObject *self = nullptr;
    categoryowner_attributes &attrs() { return self->attrs; }

    virtual void createpreviewcomponent(object *, void **component) { *component = nullptr; }
    virtual void makedetails(dictionary *result, const char **text, char *mustfree);
    virtual void filtertab(dictionary **tabs);
    virtual void ouc_dictionary(qlong tab, qlong subitem, dictionary **extra);
    virtual void basequery(qlong, const categoryowner_statement **sql) { *sql = nullptr; }
    virtual void baseresult(qlong, qlong, qlong, char **) {}
    virtual void finalize() {}
    virtual void query(symbol *text, dictionary *extra, const categoryowner_statement **sql) = 0;
    virtual void filter(qlong row, qlong fields, char **record, dictionary *extra,
                        const char **displayname, char *skip, dictionary **metadata,
                        symbol **kind) = 0;
    virtual void results(qlong *count, qlong *fields) { *count = *fields = 0; }
    virtual void nthresult(qlong, char ***record) { *record = nullptr; }
    virtual void notify(symbol *, symbol *, object *, void *) {}
    virtual void close() {}
    virtual void viewcontrol(symbol **first, symbol **second) { *first = *second = nullptr; }
    virtual void option_layout(object *, object *, object *, qrect *) {}
    virtual void results_customize(object *) {}
    virtual void getname(object *, qlong, symbol *fallback, symbol **name) { *name = fallback; }
    virtual void getresultinfo(qlong, dictionary *, const char **text) { *text = nullptr; }
    virtual void getcontextmenu(object *, qlong, qlong *count, symbol ***items) {
        *count = 0;
        *items = nullptr;
    }
    virtual void contextmenu(object *, qlong, qlong) {}

protected:
    // Storage the answered texts point into, one a message.
    categoryowner_statement base_sql_, query_sql_;
    std::string details_, display_;
};

// What makes one owner class.
struct OwnerClassKind {
    const char *classname;
    unsigned attributes; // AttributeSet
    unsigned messages;   // Messages
    // The behaviour of a new owner; the object and its attributes are set.
    Owner *(*make)(OwnerObject *self, symbol *key, symbol *name_space);
    // Attribute values a new owner starts with (texts translated where
    // the category's labels are).
    qlong rowheight, detailsheight;
    const char *label, *description, *omnistring, *kind, *prefix;
    char multiselect;
};

// Builds and registers the class in "nobox" (once per kind); null when it
// could not be made.
qorclass *owner_class_make(const OwnerClassKind &kind);

// An owner of that class for (key, name space), as the registry makes
// one: object_new in "nobox". Null when the class is missing.
object *owner_new(const char *classname, symbol *key, symbol *name_space);

// The owner object of an owner's behaviour, and the reverse.
inline Owner *owner_of(object *x) { return reinterpret_cast<OwnerObject *>(x)->impl; }

// Filter tabs as the family builds them: "All" (translated) unless
// `with_all` is false, then one tab a name, "defaultvalue" 0.
dictionary *tabs_dictionary(symbol *const *names, size_t count, bool with_all);
// {"category": name} entry by entry; an empty dictionary for none.
dictionary *category_dictionary(symbol *name);
// The extra dictionary's non-empty "category", or null.
symbol *extra_category(dictionary *extra);
// The file name without its last "." and what follows.
std::string without_extension(const char *name);

// The browser window's result dictionary at a row (not owned), or null.
dictionary *result_at(object *window, qlong row);
// A result's "filename" text ("" when missing) and its "metadata"
// dictionary (not owned, null when missing).
const char *result_filename(dictionary *result);
dictionary *result_metadata(dictionary *result);
// A text entry of a dictionary, symbol or string alike; null when missing.
const char *entry_text(dictionary *d, const char *key);

} // namespace qor::owners
