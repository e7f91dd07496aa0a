/*
** qor/nametab.h
** The object-name table: which file defines each object class name, its
** help file and tab, the names a file defines, name completion; and the
** help categories that offer general topics for a box.
*/
#ifndef QOR_NAMETAB_H
#define QOR_NAMETAB_H

#include "qor/types.h"

QOR_BEGIN_DECLS

struct _linklist;
struct _hashtab;

/* One "objectfile" line. */
typedef struct _nametab_entry {
    symbol *objname;  /* the object class name */
    symbol *filename; /* the defining file, without its suffix as given */
    symbol *helpname; /* the help file: the file name when none was given */
    symbol *helptab;  /* the help tab, may be the empty symbol */
} nametab_entry;

QOR_API void nametab_init(void);
/* The empty symbol (or null) as help name means "none given". */
QOR_API void nametab_add(symbol *objname, symbol *filename, symbol *helpname, symbol *helptab);
/* 1 with the file name (512 bytes) of a known name; 0 with the name's own
   text. Null arguments answer 0 and write nothing. */
QOR_API qlong nametab_filename(char *filename, symbol *objname);
/* 1 with the help name (256 bytes); 0 with an empty text. */
QOR_API qlong nametab_helpname(char *helpname, symbol *objname);
QOR_API symbol *nametab_helptab(symbol *objname);
QOR_API symbol *nametab_filename_for_helpname(symbol *helpname);
/* The entries of the file (a list of nametab_entry the table owns), or
   null; *stripped (may be null) gets the name without its class-file
   suffix. */
QOR_API struct _linklist *nametab_oblist(const char *filename, symbol **stripped);
/* The number of the file's entries plus one; 1 when it has none. */
QOR_API qlong nametab_objectcount(const char *filename);
/* 1 with the first object name of the file; 0 with the stripped name. */
QOR_API qlong nametab_objectname(const char *filename, symbol **objname);
/* Adds the file's other names as aliases of the class being installed. */
QOR_API qerr nametab_makealiases(symbol *filename);
QOR_API void nametab_makealias(nametab_entry *entry);
/* Names beginning with (prefix set) or containing the text, in a new array
   the caller frees; count 0 and no array for none or a text under two
   characters. */
QOR_API void nametab_getmatches(const char *text, qlong *count, symbol ***names, qlong prefix);

/* Help categories. */
QOR_API void nametab_defineclassnamehelpcategory(symbol *classname, symbol *category);
QOR_API void nametab_definetexthelpcategory(symbol *word, symbol *category);
QOR_API void nametab_definetaghelpcategory(symbol *tag, symbol *category);
QOR_API void nametab_definegeneralhelpcategory(symbol *helpname, symbol *category);
QOR_API void nametab_definehelpnameforcategory(symbol *category, symbol *helpfile,
                                               symbol *helpitem);
/* Appends the symbol to the key's array in the table, making the array
   when the key has none; null arguments change nothing. */
QOR_API void nametab_appendsym(struct _hashtab *table, symbol *key, symbol *value);
/* Appends the category's help files to a and its help items to b. */
QOR_API void nametab_entriesforcategory(symbol *category, struct _linklist *a,
                                        struct _linklist *b);
/* The general help topics of a box, chosen by its object's class, the
   object's general help name, the first word of its text and its
   patcher's tags: their count, and (for the outputs given) new arrays of
   the help file names and help item names, in step, that the caller frees
   with sysmem_freeptr. None: count 0 and null arrays. */
QOR_API void nametab_generalhelpforbox(object *box, qlong *count, symbol ***files,
                                       symbol ***items);
QOR_END_DECLS

#endif
