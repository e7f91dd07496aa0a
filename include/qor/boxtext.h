/*
** qor/boxtext.h
** Services on top of the dictionary: box-creation dictionaries from
** object-box text and new boxes made from them, a class's defaults added
** to a box dictionary, dictionary entries applied to one attribute,
** argument placeholders replaced in a stored value, and raw bytes packed
** into a dictionary entry as text and back.
*/
#ifndef QOR_BOXTEXT_H
#define QOR_BOXTEXT_H

#include "qor/atomarray.h"
#include "qor/dictionary.h"

QOR_BEGIN_DECLS

/* Boxes from text */

/* The box-creation dictionary of object-box text: "@qorclass newobj
   @text" with the text quoted, or "@qorclass" and the text itself when it
   begins with "newobj". Null, with an error posted, for text longer than
   one symbol can hold. */
QOR_API dictionary *dictionary_fromboxtext(const char *text);
/* Sends "newobject" with the dictionary to the patcher; the new box, or
   null when the patcher refuses. */
QOR_API object *newobject_fromdictionary(object *patcher, dictionary *d);
/* The box of dictionary_fromboxtext, made in the patcher; null on error. */
QOR_API object *newobject_fromboxtext(object *patcher, const char *text);
/* The same with "@name value" text formatted into at most 4,096 bytes;
   null, with an error posted, when the text does not fit. */
QOR_API object *newobject_sprintf(object *patcher, const char *fmt, ...) QOR_PRINTF(2, 3);

/* Adds to a box dictionary the class's defaults that it lacks (from the
   patcher being loaded, else the class prototype; legacy defaults for
   documents not made with the modern interface). 0. */
QOR_API qerr dictionary_copyunique_defaults(dictionary *d, qorclass *c);

/* Sets the object's attribute from the entry of its name, else from the
   first entry whose value fits the attribute's current value (count,
   types, and the "onoff" and "rgba" styles). The setter's result; -1
   when nothing fits. */
QOR_API qerr dictionary_applyattributes(dictionary *d, object *x, symbol *attrname);
/* Replaces argument placeholders in the key's stored atoms, in place. 1
   with a copy of the atoms as they were (the caller frees it) when any
   changed; 0 with *count 0 and *atoms null when none did; 0 with the out
   arguments untouched when the key is absent. */
QOR_API qerr dictionary_replaceargs(dictionary *d, symbol *key, qlong argc, atom *argv,
                                    char placeholder, qlong keepmissing, qlong *count,
                                    atom **atoms);

/* Binary data. The bytes are stored under the key as an atom array of
   three atoms: the byte count, the name and a "string" object holding
   the bytes packed six bits to a character, least significant bits
   first, in the alphabet A-Z a-z 0-9 + / (values 0 to 63 in that order). */

/* 0; -1 for null arguments, a negative size or no memory. */
QOR_API qerr binarydata_appendtodictionary(const void *data, qlong size, symbol *key, symbol *name,
                                           dictionary *d);
/* Unpacks an array made by binarydata_appendtodictionary (its text may be
   a string object or, once a dictionary getter has converted it, a
   symbol). 0 with the bytes (the caller frees them), size and name; -1
   for null arguments, a malformed array, characters outside the alphabet
   or no memory, with every out argument cleared. */
QOR_API qerr atomarray_decodebinarydata(atomarray *array, void **data, qlong *size, symbol **name);

QOR_END_DECLS

#endif
