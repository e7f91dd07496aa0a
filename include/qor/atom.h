/*
** qor/atom.h
** Atoms: setting and reading them with conversion, reading optional
** constructor arguments, scratch lists, comparison, copying and argument
** replacement; message text (the lexer that cuts text into atoms and the
** writers that turn atoms back into text); conversion between atoms and
** C values by arrays and format letters; and typed messages sent from
** C values.
*/
#ifndef QOR_ATOM_H
#define QOR_ATOM_H

#include "qor/types.h"

#include <stdarg.h>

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
   empty. Escaped are ";" and "," (unless the flags make them plain),
   double quotes and backslashes; a text that begins with "$" and a digit
   gets one backslash in front. slash is slash_flags with no flags. */
QOR_API qlong slash(char *out, const char *text);
QOR_API qlong slash_flags(char *out, const char *text, qlong flags);
/* Wraps an escaped symbol text in double quotes, in place, when it holds
   white space, is empty, or would read back as a number. The buffer needs
   room for two more characters than the text holds (at most
   ATOMTEXT_WRITE_MAX + 2). */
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

/* ---- Comparison, copying and argument replacement ---- */

/* Longs as they are, floats truncated toward zero; 0 for other types. */
QOR_API qlong atom_toint(const atom *a);
/* Floats as they are, longs converted; 0 for other types. */
QOR_API double atom_tofloat(const atom *a);
/* 1 when equal: longs and floats by value (a float equals a long when it
   truncates to it with a fractional part below 0.001; a NaN equals
   nothing), symbols by identity; other pairs are unequal. */
QOR_API qlong atom_equal(const atom *a, const atom *b);

/* Result arrays of getters. The caller passes a count and an array: when
   both are non-zero the caller's array is used, else the getter allocates
   one (sysmem_newptr) that the caller frees.
   atom_alloc: room for one atom; *allocated (optional) tells whether it
   was allocated. 0, or QERR_OUTOFMEM. */
QOR_API qerr atom_alloc(qlong *count, atom **atoms, char *allocated);
/* Room for n atoms: 0 with *count = n; QERR_GENERIC when the caller's
   array holds fewer than n atoms (or n is negative); QERR_OUTOFMEM. With
   n = 0 and no caller's array nothing is allocated. */
QOR_API qerr atom_alloc_array(qlong n, qlong *count, atom **atoms, char *allocated);
/* Copies n atoms into the caller's array (at most *count of them, and
   *count becomes the number copied) or into a new array of n atoms.
   0, or QERR_GENERIC for null pointers or when allocation fails. */
QOR_API qerr copyatoms(qlong n, const atom *src, qlong *count, atom **dst);
/* copyatoms, then every object atom of the copy holds a clone of its
   object; an object that cannot be cloned stays shared (system log). */
QOR_API qerr cloneatoms(qlong n, const atom *src, qlong *count, atom **dst);

/* Replaces an argument placeholder: a symbol (or string object) whose
   text is `marker` ('#' or '$') and a digit n, optionally followed by more
   text, and with the marker '$' also dollar and dollar-symbol atoms.
   Argument n is argv[n] (counted from 0); a missing one gives the long 0,
   or with `keep` the symbol "#n". A replaced string object is freed unless
   `keepstring`. 1 when the atom was replaced, else 0. */
QOR_API qlong atom_replacearg(atom *a, qlong argc, const atom *argv, char marker, qlong keep,
                              qlong keepstring);
/* 1 when the atom is a symbol whose text is "#" and one digit. */
QOR_API qlong ispound(const atom *a);

/* ---- Message text: the lexer ---- */

/* The token scratch that readatom needs, in bytes: tokens hold at most
   ATOMTEXT_TOKEN_SIZE - 1 characters; longer ones are cut. */
#define ATOMTEXT_TOKEN_SIZE 32768

/* Reads the next atom of `len` bytes of text (*text, not necessarily
   terminated) from the offset *pos: 1 with the atom and *pos moved past
   it, or 0 when only blanks remained (*pos at the end). `buf` is the
   caller's scratch of ATOMTEXT_TOKEN_SIZE bytes. The flags are the
   escaping flags above: ATOMTEXT_COMMA_PLAIN and ATOMTEXT_SEMI_PLAIN make
   "," and ";" ordinary characters. Uses the legacy lexer while it is
   selected. readatom is readatom_flags with no flags. */
QOR_API qlong readatom(char *buf, char *const *text, qlong *pos, qlong len, atom *a);
QOR_API qlong readatom_flags(char *buf, char *const *text, qlong *pos, qlong len, atom *a,
                             qlong flags);
/* Selects the legacy lexer (for legacy patcher and clipboard text) for
   the whole process; returns the previous setting. */
QOR_API qlong cmdlex_setoldreadatom(qlong on);

/* Parses a zero-terminated text (no flags) into the caller's array:
   *count holds the array's capacity on entry and the number of atoms on
   return; atoms beyond the capacity are dropped. 0, or QERR_BADARG for
   null pointers. textToAtoms is the same function. */
QOR_API qerr text_toatoms(const char *text, int16_t *count, atom *atoms);
QOR_API qerr textToAtoms(const char *text, int16_t *count, atom *atoms);

/* Parses text into atoms. With a caller's array (*count and *atoms both
   non-zero) at most *count atoms are parsed into it; otherwise a new array
   of exactly the atoms found (at most 1,048,576) is allocated, or none for
   text without atoms. *count receives the number parsed. 0, or
   QERR_OUTOFMEM. */
QOR_API qerr atom_setparse(qlong *count, atom **atoms, const char *text);

/* ---- Message text: writers ---- */

/* Replaces the symbol by the symbol of its text with escaping backslashes
   removed (an escaped backslash stays). */
QOR_API void unslash(symbol **s);

/* One line of display text in `out` (`size` bytes, always terminated):
   every atom but semicolons and commas, separated by blanks; floats with
   six decimals. Returns the length including the separating blank after
   the last atom (0 for an empty line); when the line does not fit it is
   cut and the length written is returned. */
QOR_API qlong atoms_totext(char *out, qlong size, qlong count, const atom *atoms);

/* atom_gettext flags. */
enum {
    GETTEXT_NO_QUOTES = 0x02,     /* symbols written as they are */
    GETTEXT_ALWAYS_QUOTE = 0x04,  /* every symbol between double quotes */
    GETTEXT_COMMA_SEP = 0x08,     /* atoms separated by ", " */
    GETTEXT_KEEP_ZEROS = 0x10,    /* float decimals not trimmed */
    GETTEXT_PRECISION_HI = 0x20,  /* default precision 12 */
    GETTEXT_PRECISION_LO = 0x40,  /* default precision 2 */
    GETTEXT_NO_BACKSLASHES = 0x80 /* no escaping backslashes */
};

/* The atoms as one text. With a caller's buffer (*size and *text both
   non-zero) at most *size - 1 characters and a terminator are written;
   otherwise a new block (sysmem_newptr, the caller frees it) holds the
   text and *size becomes its length plus one (0 for no atoms). Floats have
   `precision` decimals (-1: 6, or 12 with GETTEXT_PRECISION_HI, or 2 with
   GETTEXT_PRECISION_LO; at most 256). 0, or QERR_GENERIC for a negative
   count, null pointers or no memory. */
QOR_API qerr atom_gettext(qlong argc, const atom *argv, qlong *size, char **text, qlong flags);
QOR_API qerr atom_gettext_precision(qlong argc, const atom *argv, qlong *size, char **text,
                                    qlong flags, qlong precision);

/* ---- Atoms from other sources (result-array convention above) ---- */

struct binbuf;

/* The atoms of a message buffer in order; a caller's array is filled up to
   its count. 0, or QERR_GENERIC when no memory. */
QOR_API qerr atom_setbinbuf(qlong *count, atom **atoms, struct binbuf *b);
/* object_attr_getvalueof(obj, attrname, count, atoms). */
QOR_API qerr atom_setattrval(qlong *count, atom **atoms, symbol *attrname, object *obj);
/* object_getvalueof(obj, count, atoms). */
QOR_API qerr atom_setobjval(qlong *count, atom **atoms, object *obj);

/* ---- Arrays of C values ---- */

/* Setters convert min(capacity, n) values into atoms: characters as
   0..255, integers as longs, floats, symbols, objects, whole atoms.
   Getters convert min(capacity, n) atoms into values with the accessors
   above. Both do nothing for null pointers or counts below 1, and return
   QERR_GENERIC when capacity < n (after converting what fits), else 0. */
QOR_API qerr atom_setchar_array(qlong capacity, atom *atoms, qlong n, const char *values);
QOR_API qerr atom_setlong_array(qlong capacity, atom *atoms, qlong n, const qlong *values);
QOR_API qerr atom_setplatformlong_array(qlong capacity, atom *atoms, qlong n, const long *values);
QOR_API qerr atom_setfloat_array(qlong capacity, atom *atoms, qlong n, const float *values);
QOR_API qerr atom_setdouble_array(qlong capacity, atom *atoms, qlong n, const double *values);
QOR_API qerr atom_setsym_array(qlong capacity, atom *atoms, qlong n, symbol *const *values);
QOR_API qerr atom_setobj_array(qlong capacity, atom *atoms, qlong n, object *const *values);
QOR_API qerr atom_setatom_array(qlong capacity, atom *atoms, qlong n, const atom *values);

QOR_API qerr atom_getchar_array(qlong n, const atom *atoms, qlong capacity, char *values);
QOR_API qerr atom_getlong_array(qlong n, const atom *atoms, qlong capacity, qlong *values);
QOR_API qerr atom_getplatformlong_array(qlong n, const atom *atoms, qlong capacity, long *values);
QOR_API qerr atom_getfloat_array(qlong n, const atom *atoms, qlong capacity, float *values);
QOR_API qerr atom_getdouble_array(qlong n, const atom *atoms, qlong capacity, double *values);
QOR_API qerr atom_getsym_array(qlong n, const atom *atoms, qlong capacity, symbol **values);
QOR_API qerr atom_getobj_array(qlong n, const atom *atoms, qlong capacity, object **values);
QOR_API qerr atom_getatom_array(qlong n, const atom *atoms, qlong capacity, atom *values);

/* ---- Format letters ----
   atom_setformat appends atoms for each letter, taking its arguments:
     c l   int                  one long
     x     qlong                one long
     d f   double               one float
     s     symbol *             one symbol
     z     const char *         one symbol (null: "<NULL>")
     o     object *             one object
     a     const atom *         a copy (null: the long 0)
     b     struct binbuf *      its atoms (at most 2,048)
     p     const char *         the atoms parsed from it (at most 2,048)
     v     object *             its value (at most 2,048 atoms)
     @     symbol *, object *   the attribute's value (at most 2,048 atoms)
     A C X L F D S Z O   int n, then an array of n atoms, chars, qlongs,
                         longs, floats, doubles, symbols, C strings or
                         objects
   Other characters are skipped. With a caller's array (*count and *atoms
   both non-zero) at most *count atoms are made; otherwise at most 2,048,
   in a new array. *count receives the number made. 0, QERR_BADARG for
   null pointers, or QERR_OUTOFMEM.
   atom_getformat stores the atoms through pointers, letter by letter:
     c char *; l x qlong *; d double *; f float *; s symbol **;
     z const char ** (the symbol's text); o object **; a atom *;
     A C X L F D S O   int n, then an array of that type;
     Z                 int n, then an array of const char *.
   Null pointers consume their atoms without storing; counts are cut to
   the atoms left; it stops at the end of the format or of the atoms. */
QOR_API qerr atom_setformat(qlong *count, atom **atoms, const char *format, ...);
QOR_API qerr atom_setformat_va(qlong *count, atom **atoms, const char *format, va_list args);
QOR_API qerr atom_getformat(qlong n, const atom *atoms, const char *format, ...);
QOR_API qerr atom_getformat_va(qlong n, const atom *atoms, const char *format, va_list args);

/* ---- Typed messages from C values ----
   Each sender makes atoms from its values and sends them in one typed
   message (object_method_typed); `rv` (optional) receives the result of
   a method that returns one. They return the method's error code, or
   QERR_OUTOFMEM when the atoms cannot be made. */
QOR_API qerr object_method_char(void *x, symbol *s, char value, atom *rv);
QOR_API qerr object_method_long(void *x, symbol *s, qlong value, atom *rv);
QOR_API qerr object_method_float(void *x, symbol *s, float value, atom *rv);
QOR_API qerr object_method_double(void *x, symbol *s, double value, atom *rv);
QOR_API qerr object_method_sym(void *x, symbol *s, symbol *value, atom *rv);
QOR_API qerr object_method_obj(void *x, symbol *s, object *value, atom *rv);

QOR_API qerr object_method_char_array(void *x, symbol *s, qlong n, const char *values, atom *rv);
QOR_API qerr object_method_long_array(void *x, symbol *s, qlong n, const qlong *values, atom *rv);
QOR_API qerr object_method_float_array(void *x, symbol *s, qlong n, const float *values, atom *rv);
QOR_API qerr object_method_double_array(void *x, symbol *s, qlong n, const double *values,
                                        atom *rv);
QOR_API qerr object_method_sym_array(void *x, symbol *s, qlong n, symbol *const *values, atom *rv);
QOR_API qerr object_method_obj_array(void *x, symbol *s, qlong n, object *const *values, atom *rv);

QOR_API qerr object_method_parse(void *x, symbol *s, const char *text, atom *rv);
QOR_API qerr object_method_binbuf(void *x, symbol *s, struct binbuf *b, atom *rv);
QOR_API qerr object_method_attrval(void *x, symbol *s, symbol *attrname, object *obj, atom *rv);
QOR_API qerr object_method_objval(void *x, symbol *s, object *obj, atom *rv);
QOR_API qerr object_method_format(void *x, symbol *s, atom *rv, const char *format, ...);

/* The same with a method already looked up, called as
   fn(x, s, argc, argv, rv); QERR_BADARG when fn is null (the atoms are
   made all the same). */
QOR_API qerr call_method_typed(method fn, void *x, symbol *s, qlong argc, atom *argv, atom *rv);
QOR_API qerr call_method_char(method fn, void *x, symbol *s, char value, atom *rv);
QOR_API qerr call_method_long(method fn, void *x, symbol *s, qlong value, atom *rv);
QOR_API qerr call_method_float(method fn, void *x, symbol *s, float value, atom *rv);
QOR_API qerr call_method_double(method fn, void *x, symbol *s, double value, atom *rv);
QOR_API qerr call_method_sym(method fn, void *x, symbol *s, symbol *value, atom *rv);
QOR_API qerr call_method_obj(method fn, void *x, symbol *s, object *value, atom *rv);

QOR_API qerr call_method_char_array(method fn, void *x, symbol *s, qlong n, const char *values,
                                    atom *rv);
QOR_API qerr call_method_long_array(method fn, void *x, symbol *s, qlong n, const qlong *values,
                                    atom *rv);
QOR_API qerr call_method_float_array(method fn, void *x, symbol *s, qlong n, const float *values,
                                     atom *rv);
QOR_API qerr call_method_double_array(method fn, void *x, symbol *s, qlong n, const double *values,
                                      atom *rv);
QOR_API qerr call_method_sym_array(method fn, void *x, symbol *s, qlong n, symbol *const *values,
                                   atom *rv);
QOR_API qerr call_method_obj_array(method fn, void *x, symbol *s, qlong n, object *const *values,
                                   atom *rv);

QOR_API qerr call_method_parse(method fn, void *x, symbol *s, const char *text, atom *rv);
QOR_API qerr call_method_binbuf(method fn, void *x, symbol *s, struct binbuf *b, atom *rv);
QOR_API qerr call_method_attrval(method fn, void *x, symbol *s, symbol *attrname, object *obj,
                                 atom *rv);
QOR_API qerr call_method_objval(method fn, void *x, symbol *s, object *obj, atom *rv);
QOR_API qerr call_method_format(method fn, void *x, symbol *s, atom *rv, const char *format, ...);

/* ---- Atoms holding objects of the value classes ---- */

/* 1 when the atom holds a valid object of the class "string", "atomarray"
   or "dictionary"; 0 otherwise (also for a null atom). */
QOR_API qlong atomisstring(const atom *a);
QOR_API qlong atomisatomarray(const atom *a);
QOR_API qlong atomisdictionary(const atom *a);
/* The atom's object when it is valid and its class has that name, else
   null. */
QOR_API void *atom_getobjclass(const atom *a, symbol *classname);
/* Posts the dictionary as one line of JSON text; nothing when no JSON
   writer can be made or it gives no output. */
QOR_API void postdictionary(object *d);

QOR_END_DECLS

#endif
