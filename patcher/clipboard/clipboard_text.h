/*
** patcher/clipboard/clipboard_text.h
** What clipboard text holds, read from the text alone: its data kinds,
** the number of boxes it carries, the copied text of the legacy form, and
** the legacy form wrapped into a whole document. Every scan stays inside
** the length it is given.
*/
#pragma once

#include "qor/types.h"

#include <string>
#include <string_view>

namespace qor {

/* The data kinds, as bits of the "datatypes" answer. */
enum ClipboardKind : qlong {
    CLIPBOARD_TEXT = 1,
    CLIPBOARD_LEGACY = 2,
    CLIPBOARD_PATCHER = 4,
    CLIPBOARD_IMAGE = 8,
    CLIPBOARD_ATTRIBUTES = 16,
};

/* The kinds of the text (1, 3, 5 or 17); the image bit is not the text's. */
qlong clipboard_textkinds(std::string_view text);
/* 0, 1 or 2 (two or more) boxes carried by the text. */
qlong clipboard_textobjectcount(std::string_view text);
/* The text copied into a legacy clipboard; false when there is none. */
bool clipboard_textcopytext(std::string_view text, std::string &out);
/* True when the text holds the legacy document's first line. */
bool clipboard_textislegacydocument(std::string_view text);
/* The legacy text inside a whole document: the window line before, the
   closing "pop" after. */
std::string clipboard_textwraplegacy(std::string_view text);

} // namespace qor
