/*
** patcher/clipboard/systemclip.cpp
** The system clipboard layer as the patcher and its neighbours use it:
** text in handles, the image as a drawing surface, the change count.
*/
#include "patcher/clipboard/clipboard_hooks.h"

#include "core/utilities/c_edge.h"
#include "platform/x11/system_clipboard.h"

#include "qor/clipboard.h"
#include "qor/sysmem.h"

#include <cstring>

extern "C" {

// The length is stored before the handle is checked, so a caller that passes no handle still
// learns the size, although the answer is then QERR_GENERIC.
qerr systemclip_gettext(qlong *length, handle h) {
    return qor::edge(QERR_GENERIC, [&]() -> qerr {
        const std::string text = qor::platform::clipboard_text();
        if (length)
            *length = qlong(text.size());
        if (!h)
            return QERR_GENERIC;
        // One byte more than the text, for the closing zero that the length leaves out: "abc"
        // reports 3 and takes a handle of 4 bytes.
        if (sysmem_resizehandle(h, qlong(text.size()) + 1) != QERR_NONE)
            return QERR_OUTOFMEM;
        std::memcpy(*h, text.data(), text.size());
        (*h)[text.size()] = 0;
        return QERR_NONE;
    });
}

qerr systemclip_puttext(const char *text, qlong length) {
    return qor::edge(QERR_GENERIC, [&] {
        // Null text or a length of zero or less puts empty text, so a negative length is never
        // converted to size_t.
        qor::platform::clipboard_settext(text ? text : "", text && length > 0 ? size_t(length) : 0);
        return QERR_NONE;
    });
}

qerr systemclip_getimage(t_jsurface **surface) {
    return qor::edge(QERR_GENERIC, [&]() -> qerr {
        // Without a place for the surface the call only asks whether an image is there, and
        // nothing is decoded.
        if (!surface)
            return qor::platform::clipboard_hasimage() ? QERR_NONE : QERR_GENERIC;
        const auto bytes = qor::platform::clipboard_png();
        if (bytes.empty())
            return QERR_GENERIC;
        auto make = qor::clipboard_hooks().surface_from_encoded;
        t_jsurface *s = make ? make(bytes.data(), bytes.size()) : nullptr;
        // The caller's pointer is written only on success, and the surface's one reference then
        // passes to the caller.
        if (!s)
            return QERR_GENERIC;
        *surface = s;
        return QERR_NONE;
    });
}

qlong systemclip_changenumber(void) {
    return qor::edge(qlong(0), [] { return qlong(qor::platform::clipboard_changecount()); });
}

qerr systemclip_clear(void) { return QERR_GENERIC; }

} // extern "C"
