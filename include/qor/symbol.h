/*
** qor/symbol.h
** Symbols: interned text compared by identity, the process-wide symbol
** table, "---" context numbering and a few symbol utilities.
*/
#ifndef QOR_SYMBOL_H
#define QOR_SYMBOL_H

#include "qor/types.h"

QOR_BEGIN_DECLS

/* A symbol's text holds at most this many bytes; longer texts are cut. */
#define SYMBOL_TEXT_MAX 32767

/* The unique symbol for the text, made when new; null only when memory
   for a new symbol cannot be had. */
QOR_API symbol *gensym(const char *text);
/* The existing symbol or null, never creating one; on null, *bucket (when
   given) receives the text's bucket in the run-time hash. */
QOR_API symbol *lookupsym(const char *text, qlong *bucket);
/* The hash the table files texts under. */
QOR_API uint64_t rawhash(const char *text);

/* Builds the symbol table and the common-symbols table; early start-up
   calls it once, before any other use of symbols. */
QOR_API void mess_init(void);
/* Posts the number of built-in symbols and returns the number of all. */
QOR_API qlong symtab_total(void);

/* Context numbering: while on, a text beginning with exactly three hyphens
   is interned with the three digits of the context number in their place. */
QOR_API void utils_setcontext(void *unused, qlong number);
QOR_API qlong utils_usecontext(qlong on);
QOR_API qlong utils_contextinuse(void);
QOR_API qlong utils_getcontextnumber(void);

/* A dollar-symbol's text ("1-name") with its digit replaced by the display
   text of that argument; argv[1] is the first argument. Null when the
   digit is out of range. */
QOR_API symbol *getdollsym(symbol *s, qlong argc, atom *argv);
/* 1 when a's text sorts before or equals b's in byte order, else 0. */
QOR_API qlong symbol_compare(symbol *a, symbol *b);
/* Sorts the array in place into byte order of the texts; 0, or -1 when the
   array cannot be sorted. */
QOR_API qerr symbolarray_sort(qlong count, symbol **array);
/* The symbol of the text between a pair of enclosing double quotes, else s. */
QOR_API symbol *symbol_stripquotes(symbol *s);

/* Post the symbol's text, taken literally, attributed to the object; the
   line is handed to the main thread. */
QOR_API void post_sym(void *x, symbol *s);
QOR_API void error_sym(void *x, symbol *s);

/* Kept for external objects that still call it; does nothing. */
QOR_API void helpstring(void);

QOR_END_DECLS

#endif
