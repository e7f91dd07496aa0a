/*
** boxes/base/jbox_firstview.cpp
** Text layout put off while no view showed the patcher: when its first
** view is about to appear, each box takes up the size rules again, fixes
** its width and fits its text to the line counts it was saved with.
*/
#include "boxes/base/box_record.h"
#include "boxes/boxes_entries.h"

#include "qor/obex.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <cstdint>

namespace qor {

void box_update_before_vis(object *box) {
    auto *b = reinterpret_cast<jbox *>(box);
    if (!b || !(b->b_boxstate & JBOX_STATE_DEFERRED))
        return;
    b->b_boxstate &= uint8_t(~JBOX_STATE_DEFERRED);
    void *kept = nullptr;
    object_obex_lookup(b, gensym("boxtextinfo"), &kept);
    auto *info = static_cast<int64_t *>(kept); // fixwidth, linecount, presentation_linecount
    if (info)
        object_obex_chuck(b, gensym("boxtextinfo"));
    if (b->b_textfield && info) {
        if (info[0])
            jbox_bfixwidth(b, gensym("bfixwidth"), 0, nullptr);
        if (!b->b_growboth)
            jbox_reline(b, gensym("patching_rect"), info[1]);
        if (b->b_presentation)
            jbox_reline(b, gensym("presentation_rect"), info[2]);
    }
    sysmem_freeptr(info);
    jbox_validaterects(b);
}

} // namespace qor
