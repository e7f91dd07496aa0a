/*
** qor/dictobj.h
** Dictionaries shared by name: a dictionary registered in the
** "dictionary" namespace is reached by every object that knows the name.
** Registering adds no reference; whoever made the dictionary holds the
** first, each retaining look-up adds one, and the last release frees the
** dictionary and ends its name.
*/
#ifndef QOR_DICTOBJ_H
#define QOR_DICTOBJ_H

#include "qor/dictionary.h"
#include "qor/json.h"

QOR_BEGIN_DECLS

/* Registers d under *name; a null *name or the empty symbol gets a fresh
   unique name ("u" then nine digits), written back to *name. Answers the
   dictionary now registered under the name: d, or the dictionary that
   held the name already, in which case d is FREED, so go on with the
   result. Null when an object of another class holds the name (d is then
   freed too) or an argument is null. */
QOR_API dictionary *dictobj_register(dictionary *d, symbol **name);
/* Ends d's registration: QERR_NONE, or QERR_GENERIC while another
   registration still holds it. */
QOR_API qerr dictobj_unregister(dictionary *d);
/* The dictionary registered under name with one more reference for the
   caller (give it back with dictobj_release), or null. */
QOR_API dictionary *dictobj_findregistered_retain(symbol *name);
/* A new, unregistered deep copy of the dictionary registered under name,
   owned by the caller, or null. */
QOR_API dictionary *dictobj_findregistered_clone(symbol *name);
/* Drops one reference; the last frees the dictionary. */
QOR_API qerr dictobj_release(dictionary *d);
/* The name d is registered under, or null. */
QOR_API symbol *dictobj_namefromptr(dictionary *d);

/* Key paths. Resolves a path such as a::b[2]::c (a symbol, a long read
   as "%lld" or a "string") down to the dictionary holding the last key:
   0 with *target and *key set, else -1. With create, a missing step is
   made as a new dictionary; without, the owner posts "no dictionary named
   %s, cannot access values". When index is given (preset it to -1) a
   final "[i]" is read as a C integer literal into it and cut off the
   key. */
QOR_API qerr dictobj_key_parse(object *owner, dictionary *d, const atom *key, qlong create,
                               dictionary **target, symbol **targetkey, qlong *index);

/* Atoms that carry dictionaries. */
/* Copies count atoms into out for storing: dictionaries, wrapped
   dictionaries, "string" objects and the names "obj:dictionary:<name>"
   become deep copies the caller owns. The third argument is not used. */
QOR_API qerr dictobj_convertatoms(qlong count, const atom *in, qlong unused, atom *out);
/* The type name of an atom: "null", "int", "float", "symbol", "array" or
   the class name of its object; the empty symbol for no atom. */
QOR_API symbol *dictobj_atomtotype(const atom *a);
/* Replaces an object atom by a symbol that can travel: a registered
   dictionary by its one-symbol name (retained once with flags 1), an
   unregistered one by "<dictionary-object>" (flags 0) or by the name it is
   then registered under (flags 1), other objects by "<atomarray-object>",
   "<string-object>" or "<other-object>". 1 when it replaced the atom. */
QOR_API qlong dictobj_atom_safety(atom *a);
QOR_API qlong dictobj_atom_safety_flags(atom *a, qlong flags);
/* Releases the dictionary an atom holds; other atoms are left alone. */
QOR_API qerr dictobj_atom_release(atom *a);

/* Sends atoms that may hold objects out of an outlet: one dictionary as
   "dictionary <name>" (registered under a unique name when it has none),
   other objects as placeholder or registered names. A prefix other than
   null or the empty symbol is the selector. */
QOR_API qerr dictobj_outlet_atoms(void *out, qlong count, atom *atoms);
QOR_API qerr dictobj_outlet_atoms_prefix(void *out, symbol *prefix, qlong count, atom *atoms);

/* Tells everyone who holds the dict object's name that its dictionary
   changed ("modified"); changed null means the object's own. */
QOR_API qerr dictobj_modify(object *dictobj, dictionary *changed);
/* 1 when every key of the template is in the candidate with a first atom
   equal to the template's (the symbol "*" accepts any value), else 0. */
QOR_API qlong dictobj_validate(dictionary *templ, dictionary *candidate);

/* Text. Key-colon text is keys each followed by ":" and their values,
   with "{" and "}" around nested dictionaries: name : Jo age : 42. */
/* The JSON text of key-colon text, in a new block (sysmem_freeptr) with
   its length; 0. */
QOR_API qerr dictobj_jsonfromstring(qlong *length, char **json, const char *text);
/* Reads JSON (isjson non-zero) or key-colon text into a new dictionary in
   *d (one already there is freed first): 0; -1 when the text is no
   dictionary; -2 for a null d; else the reader's code, with its message
   in errorstring (JSONREADER_ERRORSTRING_MAX bytes) when one is given. */
QOR_API qerr dictobj_dictionaryfromstring(dictionary **d, const char *text, qlong isjson,
                                          char *errorstring);
/* The atoms joined into text and read as key-colon text. */
QOR_API qerr dictobj_dictionaryfromatoms(dictionary **d, qlong count, const atom *atoms);
/* What "parse" reads: compressed JSON, JSON, one atom of key-colon text,
   or key-colon atoms. -1 when the first atom is neither a symbol nor a
   "string"; else 0, with a new dictionary in *d when the text read. */
QOR_API qerr dictobj_dictionaryfromatoms_extended(dictionary **d, symbol *selector, qlong count,
                                                  const atom *atoms);
/* The dictionary as key-colon atoms into *atoms (a block of *count atoms
   to reuse and grow, or a new one when *count is 0), *count set to the
   number written: 0, or -1 when nothing was written. */
QOR_API qerr dictobj_dictionarytoatoms(dictionary *d, qlong *count, atom **atoms);

/* The exchange with "coll" objects. A coll binds to its name (the
   symbol's thing) an object of class "coll" that begins like this, its
   rows a list in order. */
typedef struct _dictobj_collrow {
    struct _dictobj_collrow *next;
    qlong count;    /* atoms in the row */
    int16_t flags;  /* 1: the row has an integer key, 2: a symbol key */
    qlong intkey;
    symbol *symkey;
    atom atoms[];   /* count atoms */
} dictobj_collrow;

typedef struct _dictobj_coll {
    object ob;
    symbol *name;   /* the name it is bound to */
    dictobj_collrow *rows;
} dictobj_coll;

QOR_END_DECLS

#endif
