/*
** qor/atom.h
** Atoms: setting and reading them with conversion, reading optional
** constructor arguments, scratch lists, and the short text forms of one
** atom (display strings, escaping, quoting and the float format).
*/
#ifndef QOR_ATOM_H
#define QOR_ATOM_H

#include "qor/types.h"

QOR_BEGIN_DECLS

/* Setters: 0, or QERR_BADARG for a null atom. */
QOR_API qerr atom_setlong(atom *a, qlong value);
QOR_API qerr atom_setfloat(atom *a, double value);
QOR_API qerr atom_setsym(atom *a, symbol *value);
QOR_API qerr atom_setobj(atom *a, void *value);

/* Getters convert between long and float (floats truncate toward zero);
   a symbol's text is parsed as a number, posting "%s: bad number" when
   nothing can be read. A null atom gives 0, 0.0, the empty symbol or null. */
QOR_API qlong atom_getlong(const atom *a);
QOR_API double atom_getfloat(const atom *a);
QOR_API symbol *atom_getsym(const atom *a);
QOR_API void *atom_getobj(const atom *a);
/* 0..255: longs clamped, floats taken as 0..1 and scaled. */
QOR_API qlong atom_getcharfix(const atom *a);
/* The stored type code (enum atomtype); ATOM_NONE for null. */
QOR_API qlong atom_gettype(const atom *a);

/* Optional arguments: when 0 <= index < count and everything is given,
   store argv[index] converted and return 0; else leave *value alone and
   return -1. */
QOR_API qerr atom_arg_getlong(qlong *value, qlong index, qlong count, const atom *argv);
QOR_API qerr atom_arg_getfloat(float *value, qlong index, qlong count, const atom *argv);
QOR_API qerr atom_arg_getdouble(double *value, qlong index, qlong count, const atom *argv);
QOR_API qerr atom_arg_getsym(symbol **value, qlong index, qlong count, const atom *argv);

/* Scratch lists: the caller's buffer when `needed` fits its capacity
   (or is 0 or less), else a new memory block of `needed` atoms (null when
   that fails). Pair every start with atom_dynamic_end. */
QOR_API atom *atom_dynamic_start(atom *local, qlong capacity, qlong needed);
QOR_API void atom_dynamic_end(atom *local, atom *list);

/* Copies count atoms; the areas may overlap. */
QOR_API void atom_copy(qlong count, const atom *src, atom *dst);

/* Display text of one atom in a buffer that the next call overwrites:
   "(end)" for none, "%lld" for longs, "%.2f" for floats, a symbol's text,
   an object's class name ("NULL" for a null object), ";", ",", "$n",
   "$text", or "?". For main-thread messages only. */
QOR_API const char *atom_string(const atom *a);
/* The same from a type code and a value word, in a buffer of its own;
   floats and unknown types give "?". */
QOR_API const char *attostr(qlong type, const atomword *value);

/* Escaping flag bits for written text. */
enum {
    ATOMTEXT_COMMA_PLAIN = 1, /* the comma is an ordinary character */
    ATOMTEXT_SEMI_PLAIN = 2   /* the semicolon is an ordinary character */
};

/* The largest escaped or quoted text, in characters. */
#define ATOMTEXT_WRITE_MAX 32766

/* 1 when the text needs escaping, with `out` (room for ATOMTEXT_WRITE_MAX
   characters and a terminator) holding the escaped text; else 0 and `out`
   empty. slash is slash_flags with no flags. */
QOR_API qlong slash(char *out, const char *text);
QOR_API qlong slash_flags(char *out, const char *text, qlong flags);
/* Wraps an escaped symbol text in double quotes, in place, when it holds
   white space or reads as a decimal number. The buffer needs room for two
   more characters than the text holds (at most ATOMTEXT_WRITE_MAX + 2). */
QOR_API void requote(char *text);

/* The float format: `text` is "%f" output of a value whose integer part
   is `intpart`; trailing zeros go, then near-misses such as 2.999999 are
   tidied ("3."). */
QOR_API void eatzeros(char *text, qlong intpart);
/* Tidies the decimals (the digits after the point) in place; 1 when the
   tidying carries into the integer part. */
QOR_API qlong correctfloat(char *decimals);
/* Rewrites the text as its integer part plus delta, followed by "."; the
   text is left alone when its integer part does not fit 64 bits. The
   buffer needs room for two more characters than the text holds. */
QOR_API void incrementintegerpart(char *text, qlong delta);

QOR_END_DECLS

#endif
