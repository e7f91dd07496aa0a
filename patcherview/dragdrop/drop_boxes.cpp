/*
** patcherview/dragdrop/drop_boxes.cpp
** Boxes made by drops: at the drop location (25 further right and down
** per item, so several stand in a diagonal row) or next to a remembered
** box, each as one "insertobject" transaction of the patcher's editing
** controller working for the view the drop came through.
*/
#include "patcherview/dragdrop/jdrag_record.h"

#include "patcher/controller/controller_record.h"

#include "qor/atom.h"
#include "qor/dictionary.h"
#include "qor/jbox.h"
#include "qor/jpatchercontroller.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/patcher.h"
#include "qor/patcherview.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <string>

namespace {

// Creation flags of the editing controller.
enum : qlong {
    // Turns dropped items into boxes in the patcher of the given view. The text-based entry points
    // compose the box text, put it into a temporary dictionary and join jdrag_createobject, which
    // leads to made_from for position, flags and the transaction. It relies on state the drop left
    // in the descriptor: the drop point, the placement box and the selection flag.
    kToFront = 0x1,
    kSelect = 0x10,
    kClearOfOthers = 0x20,
    kRecentlyUsed = 0x800,
};

object *made_from(_jdrag *drag, object *view, dictionary *box, qlong index) {
    // With a drop at (100, 80), the item of index 2 lands at (150, 130).
    const double offset = 25.0 * double(index);
    double x = drag->dropx + offset, y = drag->dropy + offset;
    qlong flags = kToFront;
    // A placement box at (200, 300) puts item 0 at (200, 260). The reference is cleared after one
    // use, so later items fall back to the drop point.
    if (drag->placementbox) {
        qrect r = {0, 0, 0, 0};
        jbox_get_rect_for_view(drag->placementbox, view, &r);
        x = r.x + offset;
        y = r.y + offset - 40;
        drag->placementbox = nullptr;
        flags = kToFront | kClearOfOthers;
    }
    // A dictionary with its own rectangle keeps it, and the position worked out above is not used.
    if (!dictionary_hasentry(box, gensym("patching_rect"))) {
        atom position[2];
        atom_setfloat(position, x);
        atom_setfloat(position + 1, y);
        dictionary_appendatoms(box, gensym("patching_position"), 2, position);
    }
    object *patcher = view ? patcherview_get_patcher(view) : nullptr;
    object *c = patcher ? jpatcher_get_controller(patcher) : nullptr;
    if (!c)
        return nullptr;
    // The view is set only around the creation and taken back before the transaction ends.
    jpatchercontroller_setpatcherview(c, view);
    jpatchercontroller_begintransaction_localized(c, gensym("insertobject"));
    if (drag->selectdropped)
        flags += kSelect | kRecentlyUsed;
    object *made = jpatchercontroller_createobject(c, box, flags);
    jpatchercontroller_setpatcherview(c, nullptr);
    // The dragged object hears of its new box while the transaction is still open; a failed
    // creation skips this but still ends the transaction.
    if (made)
        if (object *o = jdrag_getobject(drag, index))
            object_method(o, gensym("dragobjectcreated"), made);
    jpatchercontroller_endtransaction(c);
    return made;
}

object *made_with_text(_jdrag *drag, object *view, const char *creation, const std::string &text,
                       qlong index) {
    dictionary *box = dictionary_sprintf("%s", creation);
    if (!box)
        return nullptr;
    // Added as a separate entry, so the text is not parsed as part of the creation string.
    dictionary_appendstring(box, gensym("text"), text.c_str());
    object *made = jdrag_createobject(drag, view, box, index);
    object_free(box);
    return made;
}

} // namespace

extern "C" {

object *jdrag_createobject(_jdrag *drag, object *view, dictionary *box, qlong index) {
    return drag && box ? made_from(drag, view, box, index) : nullptr;
}

object *jdrag_createnewobj(_jdrag *drag, object *view, const char *classname,
                           const char *arguments, qlong index) {
    std::string text = classname ? classname : "";
    text += ' ';
    text += arguments ? arguments : "";
    return made_with_text(drag, view, "@qorclass newobj", text, index);
}

object *jdrag_createmessage(_jdrag *drag, object *view, symbol *selector, qlong argc, atom *argv,
                            qlong index) {
    std::string text = selector ? selector->name : "";
    text += ' ';
    if (argc > 0 && argv) {
        qlong size = 0;
        char *atoms = nullptr;
        // Given a null buffer, atom_gettext allocates the text itself, so it is released here.
        if (atom_gettext(argc, argv, &size, &atoms, 0) == QERR_NONE && atoms)
            text += atoms;
        sysmem_freeptr(atoms);
    }
    return made_with_text(drag, view, "@qorclass message", text, index);
}

} // extern "C"
