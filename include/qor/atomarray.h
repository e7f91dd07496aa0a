/*
** qor/atomarray.h
** The atom array: a growable list of atoms that travels where only an
** object pointer fits (an atom of type object, a dictionary value, an
** attribute value). It holds exactly as many atoms as it counts.
*/
#ifndef QOR_ATOMARRAY_H
#define QOR_ATOMARRAY_H

#include "qor/types.h"

QOR_BEGIN_DECLS

/* Flag bit: the array owns the objects of its object atoms and frees them
   when it is freed. */
#define ATOMARRAY_OWNS_OBJECTS 1

struct _atomarray {
    object a_ob;
    qlong a_count;
    atom *a_atoms; /* exactly a_count atoms (a memory block), null when empty */
    qlong a_flags;
};
typedef struct _atomarray atomarray;

/* Called on each stored atom in order. */
typedef void (*atomarray_fun)(atom *a, void *data);

/* A copy of the atoms (objects shared, not cloned), flags 0. */
QOR_API atomarray *atomarray_new(qlong count, const atom *atoms);
QOR_API void atomarray_free(atomarray *x);

/* Replaces the contents with a copy; the objects held before are not
   freed. -1 for count 0 (the array is left empty), a null array or no
   memory; else 0. */
QOR_API qerr atomarray_setatoms(atomarray *x, qlong count, const atom *atoms);
QOR_API qerr atomarray_setatoms64(atomarray *x, qlong count, const atom *atoms);
/* The array's own storage (no copy). */
QOR_API qerr atomarray_getatoms(atomarray *x, qlong *count, atom **atoms);
QOR_API qerr atomarray_getatoms64(atomarray *x, qlong *count, atom **atoms);
/* A copy into the caller's array (truncated to its count) when count and
   array are given, else into a new one the caller frees. */
QOR_API qerr atomarray_copyatoms(atomarray *x, qlong *count, atom **atoms);
/* -1 for a null argument or an index outside 0..count-1. */
QOR_API qerr atomarray_getindex(atomarray *x, qlong index, atom *value);
QOR_API qerr atomarray_setindex(atomarray *x, qlong index, const atom *value);
QOR_API qlong atomarray_getsize(atomarray *x);
/* A new array with the same atoms, objects shared, flags 0. */
QOR_API atomarray *atomarray_duplicate(atomarray *x);
/* A new array with the same flags whose object atoms hold clones; an
   object that cannot be cloned is logged and leaves a null object. */
QOR_API atomarray *atomarray_clone(atomarray *x);

/* Adding and removing; the storage always fits the count exactly. */
QOR_API qerr atomarray_appendatom(atomarray *x, const atom *value);
QOR_API qerr atomarray_appendatoms(atomarray *x, qlong count, const atom *atoms);
/* Adds a copy at the front. */
QOR_API qerr atomarray_insertatom(atomarray *x, const atom *value);
/* Removes one atom without freeing what it holds; an index outside the
   array changes nothing (-1). */
QOR_API qerr atomarray_chuckindex(atomarray *x, qlong index);
/* Moves atoms one place without changing the count: a negative direction
   copies those after index down, a positive one copies index..count-2 up. */
QOR_API qerr atomarray_shift(atomarray *x, qlong index, qlong direction);
/* Frees the storage; the objects held are never freed here. */
QOR_API void atomarray_clear(atomarray *x);
QOR_API void atomarray_funall(atomarray *x, atomarray_fun fn, void *data);
QOR_API void atomarray_flags(atomarray *x, qlong flags);
QOR_API qlong atomarray_getflags(atomarray *x);

/* The array as one line of JSON text in a new handle the caller frees. */
QOR_API qerr atomarray_serializeblob(atomarray *x, handle *out);
/* Takes the contents of a JSON array text (size unused); "string" objects
   among them become symbols. The parser's result. */
QOR_API qerr atomarray_deserializeblob(atomarray *x, qlong size, const char *text);

/* Makes the class "atomarray" and registers it in "nobox" (once). */
QOR_API void atomarray_initclass(void);

QOR_END_DECLS

#endif
