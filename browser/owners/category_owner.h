/*
** browser/owners/category_owner.h
** The method table every category owner answers, so that the browser
** model and window know no category. Each message is a direct call
** ("cant"); texts and statements an owner answers live in its own storage
** until its next call of the same message, and the caller never frees
** them (but for "makedetails" with the free flag set).
**
**   "createpreviewcomponent" (object *window, void **component)
**   "makedetails"   (dictionary *result, const char **text, char *mustfree)
**   "filtertab"     (dictionary **tabs)        new: "tabs", "defaultvalue"
**   "ouc_dictionary" (qlong tab, qlong subitem, dictionary **extra)   new
**   "basequery"     (qlong index, const categoryowner_statement **sql)
**   "baseresult"    (qlong index, qlong row, qlong fields, char **record)
**   "finalize"      ()
**   "query"         (symbol *text, dictionary *extra,
**                    const categoryowner_statement **sql)   null: own rows
**   "filter"        (qlong row, qlong fields, char **record,
**                    dictionary *extra, const char **displayname,
**                    char *skip, dictionary **metadata, symbol **kind)
**   "results"       (qlong *count, qlong *fields)
**   "nthresult"     (qlong row, char ***record)
**   "notify"        (symbol *sendername, symbol *msg, object *sender,
**                    void *data)
**   "close"         ()
**   "viewcontrol"   (symbol **first, symbol **second)
**   "option_layout" (object *window, object *patcher, object *view,
**                    qrect *area)
**   "results_customize" (object *resultsview)
**   "getname"       (object *window, qlong row, symbol *fallback,
**                    symbol **name)     the name a dragged result goes by
**   "getresultinfo" (qlong row, dictionary *result, const char **text)
**   "getcontextmenu" (object *window, qlong row, qlong *count,
**                    symbol ***items)   items new, the caller frees them
**   "contextmenu"   (object *window, qlong row, qlong item)
**
** The window answers "getnthresult" (row) with the result dictionary an
** owner reads back.
**
** A statement is text with a "?" for every value that came from outside
** and those values in order; nothing outside reaches the SQL text itself.
*/
#pragma once

#include "browser/db/sqlite_internal.h"

#include "qor/class.h"
#include "qor/types.h"

#include <string>

struct categoryowner_statement {
    std::string text;
    qor::db::BoundValues values;

    void clear() {
        text.clear();
        values.clear();
    }
    // Appends a fragment with its own values.
    categoryowner_statement &operator+=(const categoryowner_statement &part) {
        text += part.text;
        values.insert(values.end(), part.values.begin(), part.values.end());
        return *this;
    }
    categoryowner_statement &operator+=(const std::string &plain) {
        text += plain;
        return *this;
    }
};

// The attributes the owner classes share, at the head of every owner
// after its object header. A class declares those its category has.
struct categoryowner_attributes {
    qlong rowheight;
    qlong detailsheight;
    symbol *label;
    symbol *prefix;
    symbol *description;
    symbol *omnistring;
    symbol *kind;
    symbol *results_classname;
    char multiselect;
};

// What an owner class's constructor is handed: its registration key and
// the class name space it serves; it answers a new owner or null.
typedef object *(*categoryowner_constructor)(symbol *key, symbol *name_space);

namespace qor::owners {

// Which of the shared attributes a class declares.
enum AttributeSet : unsigned {
    kRowHeight = 1,
    kDetailsHeight = 2,
    kLabel = 4,
    kPrefix = 8,
    kDescription = 16,
    kOmnistring = 32,
    kKind = 64,
    kResultsClassname = 128,
    kMultiselect = 256,
    kAllButResultsClass = 511 & ~128u,
};

// Declares the chosen shared attributes on a class whose instances hold
// `categoryowner_attributes` at `offset`.
void add_owner_attributes(qorclass *c, size_t offset, unsigned set);

} // namespace qor::owners
