/*
** qor/dictionary.h
** The dictionary: an ordered map from symbol keys to atom values, where a
** value may be a nested dictionary, an atom array or a string object. It
** owns the objects it holds unless they were stored by reference. Typed
** appends and getters, key paths, copying, and its text and dump forms.
*/
#ifndef QOR_DICTIONARY_H
#define QOR_DICTIONARY_H

#include "qor/class.h"
#include "qor/hashtab.h"
#include "qor/systhread.h"

QOR_BEGIN_DECLS

/* Entry flags. 1 and 2 hold an object value by reference (never freed), 4
   holds raw memory (sysmem_freeptr); with none of these an object value is
   freed with object_free when it leaves the entry. */
enum dictionary_entry_flag {
    DICTIONARY_ENTRY_REFERENCE = 1,
    DICTIONARY_ENTRY_DATA = 2,
    DICTIONARY_ENTRY_RAWMEMORY = 4,
    DICTIONARY_ENTRY_CLONED = 0x2000 /* as a store flag: clone the object first */
};

struct _dictionary {
    object d_ob;
    hashtab *d_table;       /* key symbol -> entry, never frees the entries */
    linklist *d_order;      /* the same entries in insertion order; owns them */
    systhread_mutex d_lock; /* the transaction lock (recursive); null until first taken */
    systhread_mutex d_edit; /* keeps table and order in step while keys come and go;
                               null until the first edit outside read-only mode */
};
typedef struct _dictionary dictionary;

struct _dictionary_entry {
    object e_ob;
    symbol *e_key;
    atom e_value;
    qlong e_flags; /* dictionary_entry_flag bits */
};
typedef struct _dictionary_entry dictionary_entry;

/* Called on each entry, in insertion order. */
typedef qlong (*dictionary_fun)(dictionary_entry *entry, void *data);

/* dictionary_get_ex writes its error texts into a buffer of this many
   bytes (the longest text with the longest key component fits). */
#define DICTIONARY_GET_EX_ERROR_MAX 2304

/* Creation and destruction */

QOR_API dictionary *dictionary_new(void);
/* 0 slots means the default of 59. */
QOR_API dictionary *dictionary_new_hashsize(qlong slotcount);
QOR_API void dictionary_free(dictionary *d);
/* Frees every entry and starts again with 59 slots, read-only mode off. */
QOR_API qerr dictionary_clear(dictionary *d);
/* The class's prototype dictionary (its extra "prototype"), made read-only
   on first use; null for a null class. */
QOR_API dictionary *dictionary_prototypefromclass(qorclass *c);

/* Storing: 0, or -1. Every store tells the table's clients
   "hashtab_entry_new" with the key. An existing key keeps its place. */

QOR_API qerr dictionary_appendatom_flags(dictionary *d, symbol *key, const atom *value,
                                         qlong flags);
QOR_API qerr dictionary_appendatom(dictionary *d, symbol *key, const atom *value);
QOR_API qerr dictionary_appendlong(dictionary *d, symbol *key, qlong value);
QOR_API qerr dictionary_appendfloat(dictionary *d, symbol *key, double value);
QOR_API qerr dictionary_appendsym(dictionary *d, symbol *key, symbol *value);
/* The object is the dictionary's from then on (unless flags say otherwise). */
QOR_API qerr dictionary_appendobject(dictionary *d, symbol *key, object *value);
QOR_API qerr dictionary_appendobject_flags(dictionary *d, symbol *key, object *value, qlong flags);
/* A new "string" object holding a copy of the text. */
QOR_API qerr dictionary_appendstring(dictionary *d, symbol *key, const char *text);
/* -1 when the object is null or not of that class. */
QOR_API qerr dictionary_appendatomarray(dictionary *d, symbol *key, object *array);
QOR_API qerr dictionary_appenddictionary(dictionary *d, symbol *key, object *dict);
/* Always an atom array, even for one atom; it owns the objects it holds
   unless flags have bit 1 or 2. Flags 0x2000 clone the objects. */
QOR_API qerr dictionary_appendatoms(dictionary *d, symbol *key, qlong count, const atom *atoms);
QOR_API qerr dictionary_appendatoms_flags(dictionary *d, symbol *key, qlong count,
                                          const atom *atoms, qlong flags);
/* Every atom of a message buffer, as dictionary_appendatoms. */
QOR_API qerr dictionary_appendbinbuf(dictionary *d, symbol *key, void *binbuf);
/* The object's attribute value, cloned; the read's result. With frozen
   set, an attribute frozen on x gives the value it was frozen at. */
QOR_API qerr dictionary_appendattribute(dictionary *d, symbol *key, symbol *attrname, object *x);
QOR_API qerr dictionary_appendattribute_frozen(dictionary *d, symbol *key, symbol *attrname,
                                               object *x, qlong frozen);

/* Reading: 0 when found, else non-zero. Every getter but getstring,
   hasentry and entryisstring turns a "string" value (also inside an atom
   array) into a symbol of its text, in place. */

QOR_API qerr dictionary_getatom(dictionary *d, symbol *key, atom *value);
QOR_API qerr dictionary_getlong(dictionary *d, symbol *key, qlong *value);
QOR_API qerr dictionary_getfloat(dictionary *d, symbol *key, double *value);
/* A value that is not a symbol gives the empty symbol and -1. */
QOR_API qerr dictionary_getsym(dictionary *d, symbol *key, symbol **value);
QOR_API qerr dictionary_getobject(dictionary *d, symbol *key, object **value);
/* -1 with *value set anyway when the object is of another class. */
QOR_API qerr dictionary_getdictionary(dictionary *d, symbol *key, object **value);
QOR_API qerr dictionary_getatomarray(dictionary *d, symbol *key, object **value);
/* The dictionary's own atoms (no copy): an atom array's storage, else the
   entry's one atom. Absent keys leave count and atoms as they were. */
QOR_API qerr dictionary_getatoms(dictionary *d, symbol *key, qlong *count, atom **atoms);
QOR_API qerr dictionary_getatoms_ext(dictionary *d, symbol *key, qlong stringstosymbols,
                                     qlong *count, atom **atoms);
/* A copy, into the caller's array when count and array are given, else a
   new one the caller frees. */
QOR_API qerr dictionary_copyatoms(dictionary *d, symbol *key, qlong *count, atom **atoms);
/* The text of a "string" or symbol value without converting anything (also
   ";", ",", "$n", "$name"); "" for other values. The dictionary's text. */
QOR_API qerr dictionary_getstring(dictionary *d, symbol *key, const char **value);

/* The plain getter, writing the default when it fails. */
QOR_API qerr dictionary_getdeflong(dictionary *d, symbol *key, qlong *value, qlong def);
QOR_API qerr dictionary_getdeffloat(dictionary *d, symbol *key, double *value, double def);
QOR_API qerr dictionary_getdefsym(dictionary *d, symbol *key, symbol **value, symbol *def);
QOR_API qerr dictionary_getdefstring(dictionary *d, symbol *key, const char **value,
                                     const char *def);
QOR_API qerr dictionary_getdefatom(dictionary *d, symbol *key, atom *value, const atom *def);
QOR_API qerr dictionary_getdefatoms(dictionary *d, symbol *key, qlong *count, atom **atoms,
                                    atom *def);
/* The dictionary's own atoms, like dictionary_getdefatoms (no copy). */
QOR_API qerr dictionary_copydefatoms(dictionary *d, symbol *key, qlong *count, atom **atoms,
                                     atom *def);

/* 1 or 0; none of these converts anything. */
QOR_API qlong dictionary_hasentry(dictionary *d, symbol *key);
QOR_API qlong dictionary_entryisatomarray(dictionary *d, symbol *key);
QOR_API qlong dictionary_entryisdictionary(dictionary *d, symbol *key);
QOR_API qlong dictionary_entryisstring(dictionary *d, symbol *key);

QOR_API qlong dictionary_getentrycount(dictionary *d);
/* Keys in table order, or in insertion order, in a new array freed with
   dictionary_freekeys; count 0 and null for an empty dictionary. */
QOR_API qerr dictionary_getkeys(dictionary *d, qlong *count, symbol ***keys);
QOR_API qerr dictionary_getkeys_ordered(dictionary *d, qlong *count, symbol ***keys);
QOR_API void dictionary_freekeys(dictionary *d, qlong count, symbol **keys);
/* The key of the index-th entry in insertion order, or null. */
QOR_API symbol *dictionary_getorderedkey(dictionary *d, qlong index);

/* Sets the object's attribute from the key's atoms, falling back to the
   class prototype when d is null or lacks the key. */
QOR_API qerr dictionary_getattribute(dictionary *d, symbol *key, symbol *attrname, object *x);

/* Reads by key path: components joined by "::", each but the last naming
   a dictionary value, "name[i]" taking the i-th atom of name. Returns 0
   once the path leads to a dictionary, also when the last key is absent
   (count and atoms then stay as they were); -1 with the reason written
   into errortext (DICTIONARY_GET_EX_ERROR_MAX bytes) when not. */
QOR_API qerr dictionary_get_ex(dictionary *d, symbol *keypath, qlong *count, atom **atoms,
                               char *errortext);
/* The same with the error buffer's size given (0 or a null buffer: no text). */
QOR_API qerr dictionary_get_ex_sized(dictionary *d, symbol *keypath, qlong *count, atom **atoms,
                                     char *errortext, qlong errorsize);

/* Entries */

QOR_API dictionary_entry *dictionary_entry_new(symbol *key, const atom *value);
QOR_API void dictionary_entry_free(dictionary_entry *x);
QOR_API symbol *dictionary_entry_getkey(dictionary_entry *x);
QOR_API void dictionary_entry_getvalue(dictionary_entry *x, atom *value);
QOR_API void dictionary_entry_getvalues(dictionary_entry *x, qlong *count, atom **atoms);

/* Removing: non-zero when the key is absent. chuck leaves the value alive. */

QOR_API qerr dictionary_deleteentry(dictionary *d, symbol *key);
QOR_API qerr dictionary_chuckentry(dictionary *d, symbol *key);

/* Walking and copying. Objects are cloned unless held by reference; one
   that cannot be cloned is logged and stored as a null object. */

QOR_API void dictionary_funall(dictionary *d, dictionary_fun fn, void *data);
QOR_API dictionary *dictionary_clone(dictionary *d);
/* Clears dst and copies every entry of src; -1 for null or the same. */
QOR_API qerr dictionary_clone_to_existing(dictionary *src, dictionary *dst);
/* Copies every entry of src into dst, replacing equal keys. */
QOR_API qerr dictionary_copy_to_existing(dictionary *src, dictionary *dst);
QOR_API qerr dictionary_merge_to_existing(dictionary *src, dictionary *dst);
/* Copies the entries of src whose keys dst does not have (note the order). */
QOR_API qerr dictionary_copyunique(dictionary *dst, dictionary *src);
/* Copies the entries of src whose keys are in the null-terminated array. */
QOR_API qerr dictionary_copyentries(dictionary *src, dictionary *dst, symbol **keys);

/* Text forms */

/* "@name values @name values ...": one value as an atom, several as an
   atom array, a name without values skipped. */
QOR_API dictionary *dictionary_fromtext(const char *text);
/* Formats into at most 4,096 bytes, then dictionary_fromtext. */
QOR_API dictionary *dictionary_sprintf(const char *fmt, ...) QOR_PRINTF(1, 2);
/* The dictionary of a JSON object text, else null. */
QOR_API dictionary *dictionary_fromjson(const char *text);
/* The dictionary as JSON text in a new handle the caller frees. */
QOR_API qerr dictionary_serializeblob(dictionary *d, handle *out);
/* Replaces d's contents with those of the JSON object in exactly `size`
   bytes of text (no terminator needed; trailing zero bytes are allowed).
   Text that holds no complete dictionary is refused (non-zero) and d is
   left as it was. */
QOR_API qerr dictionary_deserializeblob(dictionary *d, qlong size, const char *text);
/* Posts "key: %s, type %ld, value %s" per entry, to the console or (with
   tosystemlog) through cpost; recurse descends into dictionaries and atom
   arrays. */
QOR_API void dictionary_dump(dictionary *d, qlong recurse, qlong tosystemlog);

/* Locks and modes */

/* A recursive lock for callers that group several operations. */
QOR_API void dictionary_transaction_lock(dictionary *d);
QOR_API void dictionary_transaction_unlock(dictionary *d);
/* Non-zero: the dictionary is used by one thread and takes no locks. */
QOR_API void dictionary_readonly(dictionary *d, qlong readonly);

/* Makes the classes "dictionary" and "dictionary_entry" and registers them
   in "nobox" (once). */
QOR_API void dictionary_initclass(void);

QOR_END_DECLS

#endif
