/*
** windows/dialogs/jdialog_boxeditor.cpp
** jdialog_boxeditorwindow: the modal text editor placed over a box of a
** patcher view.
*/
#include "windows/dialogs/jdialog.h"

#include "core/utilities/c_edge.h"
#include "patcherview/canvas/patcher_component.h"
#include "patcherview/components/box_component.h"
#include "platform/system/juce_text.h"
#include "qor/jbox.h"
#include "qor/message.h"
#include "qor/patcher.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"
#include "windows/dialogs/dialog_modal.h"
#include "windows/dialogs/modal_editor_window.h"

#include <cstring>

namespace {

// Opens a modal text editor over a patcher box and hands the edited text back in a new memory
// block. The exported call turns away a missing box or an unready toolkit, then runs the work
// inside an edge call. The box is first resolved to its component on a canvas, using the patcher's
// first view when no view is given; that component anchors the window. The answer comes from
// dialog_respond or from the modal loop, and zero counts as a cancel.
juce::Component *box_component(object *box, object *view) {
    if (!view && box)
        if (object *patcher = jbox_get_patcher(box))
            view = jpatcher_get_firstview(patcher);
    if (!view)
        return nullptr;
    auto *canvas = dynamic_cast<PatcherComponent *>(
        static_cast<juce::Component *>(object_method(view, gensym("patchercomponent"))));
    return canvas ? canvas->boxComponentFromBox(box) : nullptr;
}

qlong run_box_editor(object *box, object *view, const char *title, const char *text, qlong flags,
                     char **result) {
    juce::Component *anchor = box_component(box, view);
    if (!anchor)
        return -1;
    qor::ModalEditorWindow window(anchor, qor::juce_text(text ? text : ""),
                                  qor::juce_text(title ? title : ""), (flags & 1) != 0);
    int answer = 0;
    // dialog_respond gets the first chance to answer. Only when it declines is the window shown,
    // so dialog_canshow matters on that path alone.
    if (!qor::dialog_respond("boxeditor", window.getEditorComponent(), answer)) {
        if (!qor::dialog_canshow())
            return -1;
        window.setVisible(true);
        answer = qor::dialog_runmodal(window);
    }
    if (!answer)
        return -1;
    juce::String edited;
    window.getEditorText(edited);
    // A null result still counts as success: the text is dropped and 0 is returned.
    if (result) {
        // The byte count leaves out the terminator: "é" gives n = 2, a 3-byte block and a 3-byte
        // copy that brings the zero along.
        const size_t n = edited.getNumBytesAsUTF8();
        char *block = static_cast<char *>(sysmem_newptr(qlong(n + 1)));
        if (!block)
            return -1;
        std::memcpy(block, edited.toRawUTF8(), n + 1);
        *result = block;
    }
    return 0;
}

} // namespace

extern "C" {

qlong jdialog_boxeditorwindow(object *box, object *view, const char *title, const char *text,
                              qlong flags, char **result) {
    if (qor::dialog_suppressed() || !box || !qor::dialog_toolkitready())
        return -1;
    return qor::edge(qlong(-1),
                     [&] { return run_box_editor(box, view, title, text, flags, result); });
}

} // extern "C"
