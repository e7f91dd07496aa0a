/*
** patcherview/text/completion_protocol.cpp
** Freeing the tables a completion object hands over.
*/
#include "patcherview/text/completion_protocol.h"

#include "qor/sysmem.h"

#include <initializer_list>

namespace qor {
namespace {

// Releases the argument and attribute tables: first the texts of each record, then the array
// itself, with null tables and null texts passed over.
void free_text(char *text) {
    if (text)
        sysmem_freeptr(text);
}

} // namespace

void completion_free_arguments(CompletionArgument *table, qlong count) {
    if (!table)
        return;
    // The record's name is a symbol, which belongs to the symbol table, so it is not freed. A
    // count of zero frees the array alone.
    for (qlong i = 0; i < count; i++)
        for (char *t : {table[i].fullname, table[i].type, table[i].digest, table[i].description})
            free_text(t);
    sysmem_freeptr(table);
}

void completion_free_attributes(CompletionAttribute *table, qlong count) {
    if (!table)
        return;
    for (qlong i = 0; i < count; i++)
        for (char *t : {table[i].type, table[i].description, table[i].digest, table[i].defaultvalue})
            free_text(t);
    // Comes last, because the loop reads the text pointers out of this array.
    sysmem_freeptr(table);
}

} // namespace qor
