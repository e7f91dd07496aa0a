/*
** core/text/text_hooks.h
** What reading documents and box texts asks of the folders above: the
** table objects that take a table document's values, and whether the
** patcher document being loaded was saved with the modern interface.
*/
#pragma once

#include "qor/dictionary.h"

namespace qor {

struct TextHooks {
    // Receives the values (64-bit words) of a table document; the caller
    // keeps and frees the handle. The object made, or null. Null: a table
    // document makes nothing.
    void *(*table_from_values)(handle values, qlong count);
    // The "modernui" mark of a patcher document's "appversion" (0 when
    // absent); a null document means the one being loaded, and 1 when
    // none is. Null: every document counts as modern, so no legacy
    // attribute default applies.
    qlong (*document_modernui)(dictionary *document);
};

TextHooks &text_hooks();

} // namespace qor
