/*
** patcherview/canvas/canvas_clue.h
** The clue window as the canvas's feedback reaches it: through the
** document hooks, since the window lives above this folder. Without a
** window (a library host) nothing is shown.
*/
#pragma once

#include "runtime/application/documents/document_hooks.h"

inline void canvas_clue_write(const char *headline, const char *text) {
    if (auto f = qor::document_hooks().clue_writetext)
        f(headline, text);
}

inline void canvas_clue_message(const char *section, const char *entry) {
    if (auto f = qor::document_hooks().clue_writemessage)
        f(section, entry);
}

inline void canvas_clue_clear() {
    if (auto f = qor::document_hooks().clue_clear)
        f();
}
