/*
** browser/collections/collections.h
** Collections: a named list of files ("filelist"), a stored search
** ("query"), or a container of nested collections. User collections are
** one file "<name>.qorcoll" each in the "collections" folder of the user's
** product folder; factory collections are the list file
** "factory_content.json" in the "interfaces" folder; packages bring
** theirs in their own "collections" folders. This is the header the rest
** of the browser reads collections through.
**
** Names seen from outside are full names: a member of a container is
** "<container>/<member>" at any depth ("Drums/Kicks"); containers
** themselves are never answered by a look-up.
**
** Results are 0 for success and -1 for failure unless said otherwise.
** The exported calls (deleting, renaming, all names, updating from a
** dictionary, reading a list file) are declared in qor/db.h.
** Main thread only.
*/
#pragma once

#include "qor/atomarray.h"
#include "qor/db.h"
#include "qor/dictionary.h"
#include "qor/types.h"

#include <string>
#include <vector>

extern "C" {

/* Kinds; any other code, 3 included, reads as "unknown". */
enum {
    COLLECTION_KIND_UNKNOWN = 0,
    COLLECTION_KIND_CONTAINER = 1,
    COLLECTION_KIND_FILELIST = 2,
    COLLECTION_KIND_NONE = 3,
    COLLECTION_KIND_QUERY = 4
};

/* Sources, a flag word, always gathered in this order. */
enum {
    COLLECTION_SOURCE_USER = 1,
    COLLECTION_SOURCE_FACTORY = 2,
    COLLECTION_SOURCE_PACKAGES = 4,
    COLLECTION_SOURCE_ALL = 7
};

typedef struct _collection collection;
typedef struct _collectionlist collectionlist;

/* The classes "collection", "collectionlist" and "collectionmanager", and
   the manager bound to "##collectionmanager##". Once. */
void collection_initclass(void);

/* A new collection; null for a missing or empty name. Atoms are copied:
   numbers and symbols by value, text objects as clones; a dictionary
   becomes a nested collection only in a container; other objects are
   dropped. Freed with object_free, which frees what it holds. */
collection *collection_new(symbol *name, qlong kind, qlong argc, const atom *argv);
/* A copy; only file lists and queries, else null. */
collection *collection_clone(collection *x);
/* A new dictionary "name", "type", "contents" (nested collections as
   dictionaries of the same form). */
dictionary *collection_todictionary(collection *x);
/* Null unless "name" and "contents" are there; a missing "type" is 0. */
collection *collection_fromdictionary(dictionary *d);

symbol *collection_getname(collection *x);
qlong collection_getkind(collection *x);
/* "container", "filelist", "query" or "unknown". */
symbol *collection_gettype(collection *x);
/* A new atom array of the contents that owns what it holds: nested
   collections as dictionaries, text objects cloned. */
atomarray *collection_getcontents(collection *x);
/* The contents as texts: symbols, text objects and numbers. */
std::vector<std::string> collection_texts(collection *x);
/* The nested collections of a container, in order (not owned). */
std::vector<collection *> collection_members(collection *x);

/* Writes "<name>.qorcoll" into the folder (0: the user folder, made when
   missing) and tells the manager's clients "modified". A container
   writes nothing and answers 0; a name that cannot be a file name, or a
   failed write, answers -1. */
qerr collection_write(collection *x, int16_t path);
/* True when the name can be one file of a folder with the suffix: no
   "/" or "\", no leading ".", no control character, and short enough
   with the suffix. The collection form takes ".qorcoll". */
bool name_isfilename(const char *name, const char *suffix);
bool collection_name_isfilename(const char *name);

/* The user "collections" folder; made when missing if asked. 0 when
   there is none. */
int16_t collection_userfolder(bool make);
/* The folder holding "factory_content.json": the "interfaces" folder. */
int16_t collection_factoryfolder(void);

/* With a list file, a copy of the collection of that full name in it;
   otherwise "<name>.qorcoll" read from the folder (0: the user folder).
   Null when nothing is found. */
collection *collection_getnamedinvol(const char *listfile, int16_t path, symbol *name);
/* The first source, in the order user, factory, packages, whose names
   hold the name, read from there; null when none has it. */
collection *collection_findnamed(symbol *name, qlong sources);
/* The full names of a list file, or the names of a folder's files of
   type "qQur" cut before their first ".qorcoll". A new block the caller
   frees (sysmem_freeptr); -1 when the folder or file cannot be read. */
qerr collection_getnamesinvol(const char *listfile, int16_t path, qlong *count, symbol ***names);
/* The collection dictionaries of a list file (clones of its array) or of
   a folder's "qQur" files; null when nothing can be read. */
atomarray *collection_getatomarrayforvol(const char *listfile, int16_t path);
/* The collection dictionaries of the chosen sources: always a new array
   (maybe empty). 0. */
qerr collection_getall(atomarray **all, qlong sources);
/* The package "collections" folders that count (the folder and its
   parent both have names), in the package list's order, with the package
   name (the parent folder's name). */
struct collection_packagefolder {
    int16_t path;
    std::string package;
};
std::vector<collection_packagefolder> collection_packagefolders(void);

/* A new dictionary of the file names the collection stands for, each 1:
   a file list's texts, a query's rows of the full search. */
qerr collection_maketestdictionary(collection *x, dictionary **out);

/* Collection lists: the top level of a list file. */
collectionlist *collectionlist_new(void);
qlong collectionlist_getsize(collectionlist *x);
/* Null outside 0 .. size - 1. */
collection *collectionlist_getindex(collectionlist *x, qlong index);
/* Takes the collection over. */
void collectionlist_append(collectionlist *x, collection *c);
/* The collection of that full name (not a container), or null. */
collection *collectionlist_getnamed(collectionlist *x, symbol *name);
/* From a dictionary's "collections" array (entries that make no
   collection are skipped); null when there is none. */
collectionlist *collectionlist_fromdictionary(dictionary *d);
/* {"collections": [...]}, null for an empty list. */
dictionary *collectionlist_todictionary(collectionlist *x);
/* -1 for an empty list. */
qerr collectionlist_write(collectionlist *x, const char *name, int16_t path);
/* All full names, depth first, containers replaced by their members (a
   new block of symbols the caller frees). 0. */
qerr collectionlist_getnames(collectionlist *x, qlong *count, symbol ***names);
/* Depth-first search by full name; only non-containers match. */
bool collectionlist_findbyname(collectionlist *x, collection **found, symbol *name);
bool collection_findbyname(collection *container, collection **found, symbol *name,
                           const char *prefix);
/* Writes each collection into the folder (0: the user "collections"
   folder, made when missing). 0 when every one that can be written was,
   else -1. */
qerr collectionlist_writeindividual(collectionlist *x, int16_t path);

/* The object bound to "##collectionmanager##"; its clients hear
   "modified" and "delete" with the collection's name. */
object *collection_manager(void);
void collection_manager_notify(symbol *message, symbol *name);

} // extern "C"
