/*
** browser/catalog/objectinfo.h
** One row of the category lists: the object-info record that a row shows
** and a drag carries, answering "getname", "getmsgname" and
** "refpagename". Made as "obc_objectinfo" by the object lists and as
** "objectinfo_" by the query list, both in "nobox".
*/
#pragma once

#include "qor/class.h"
#include "qor/dictionary.h"
#include "qor/types.h"

struct _objectinfo {
    object ob;
    symbol *name;
    symbol *classnamespace;
    symbol *dragrole; // attribute "dragrole"
    symbol *digest;
    char visible;
    symbol *displayname;
    dictionary *entry; // the catalogue's entry, not owned
    symbol *kind;      // the query list's kind of thing
    char digest_known; // the digest was looked up once
};

void objectinfo_initclasses();
// A new record of that class ("obc_objectinfo" or "objectinfo_") named so,
// with the drag role "object".
_objectinfo *objectinfo_new(const char *classname, symbol *name);
// The digest: the entry's, else the class's reference information's,
// looked up once; null when there is none.
symbol *objectinfo_digest(_objectinfo *x);
