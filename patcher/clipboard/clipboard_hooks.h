/*
** patcher/clipboard/clipboard_hooks.h
** What the clipboard asks of the folders above it: a drawing surface for
** a pasted image (graphics/), the next untitled window name (windows/) and
** a text editor window (docs/). Those folders fill the table when the
** library is loaded; an empty slot does what its comment says.
*/
#pragma once

#include "qor/jgraphics.h"
#include "qor/types.h"

#include <cstddef>
#include <cstdint>

namespace qor {

struct ClipboardHooks {
    // A new surface with one reference, made from encoded image bytes
    // (PNG); null when they do not decode. Null: images cannot be taken.
    t_jsurface *(*surface_from_encoded)(const uint8_t *bytes, size_t size);
    // The next untitled window name. Null: "Untitled".
    symbol *(*nextuntitled)();
    // A new text editor object with its window, answering the attribute
    // "title" and the message "paste". Null: no text window opens.
    object *(*texteditor_new)(object *owner, qlong flags);
};

ClipboardHooks &clipboard_hooks();

} // namespace qor
