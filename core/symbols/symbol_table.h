/*
** core/symbols/symbol_table.h
** Inside the symbol table: the built-in records, interning a counted text,
** the context state that gensym reads, and the hooks tests and benchmarks
** use to watch and starve the table's block allocation.
*/
#pragma once

#include "qor/symbol.h"

#include <cstddef>
#include <cstdint>

namespace qor {

/* A symbol made at run time: the public record, then its bucket link. */
struct SymbolRecord {
    symbol sym;
    SymbolRecord *link;
};
static_assert(sizeof(SymbolRecord) == 3 * sizeof(void *));

/* The built-in records in table order; the last holds the empty text. */
extern symbol builtin_symbols[];
extern const size_t builtin_symbol_count;

/* The built-in record of that text, found by a scan (start-up only), or null. */
symbol *builtin_symbol_find(const char *text);

/* Interns text[0..len), which holds no zero byte, as gensym does: context
   substitution first, then the cut to SYMBOL_TEXT_MAX bytes. */
symbol *symbol_intern(const char *text, size_t len);

/* Makes the table on first use; false when its memory could not be had. */
bool symtab_ensure();

/* The context digits gensym substitutes for "---", when numbering is on. */
bool symbol_context_digits(char digits[3]);

/* Blocks the table has taken from the allocator since the process began. */
uint64_t symtab_block_allocations();
/* And the bytes those blocks hold. */
uint64_t symtab_block_bytes();

/* Replaces the table's block allocator (null restores sysmem_newptrclear);
   returns the previous one. For starving the table in tests. */
using SymtabAllocator = void *(*)(qlong size);
SymtabAllocator symtab_set_allocator(SymtabAllocator alloc);

} // namespace qor
