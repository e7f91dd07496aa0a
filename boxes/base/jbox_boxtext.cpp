/*
** boxes/base/jbox_boxtext.cpp
** A text box's text: parsed into atoms for the box text buffer, set on
** its text field, printed from the buffer (under the lock of whichever
** thread changes the buffer), and the legacy "bfont" message.
*/
#include "boxes/base/box_record.h"
#include "boxes/base/jbox_rects.h"

#include "core/text/atom_format.h"
#include "patcher/patchers/patchers_hooks.h"

#include "qor/atom.h"
#include "qor/binbuf.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/scheduler.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"
#include "qor/systhread.h"

#include <vector>

namespace {

// The buffer's atoms copied out, so printing holds no lock.
std::vector<atom> copy_buffer(jbox *b) {
    std::vector<atom> atoms;
    if (b->b_boxatoms)
        atoms.assign(b->b_boxatoms->a_argv, b->b_boxatoms->a_argv + b->b_boxatoms->a_argc);
    return atoms;
}

// Under the mutex given, or else the timer region of the box's scheduler,
// whose thread may change the buffer.
std::vector<atom> copy_locked(jbox *b, systhread_mutex mutex) {
    if (mutex) {
        systhread_mutex_lock(mutex);
        std::vector<atom> atoms = copy_buffer(b);
        systhread_mutex_unlock(mutex);
        return atoms;
    }
    critical region = scheduler_get_timer_critical(scheduler_fromobject(b));
    critical_enter(region);
    std::vector<atom> atoms = copy_buffer(b);
    critical_exit(region);
    return atoms;
}

} // namespace

namespace qor {

atombuf *box_textatoms(const char *text) {
    qlong n = 0;
    atom *v = nullptr;
    if (!text || atom_setparse(&n, &v, text) != QERR_NONE)
        return nullptr;
    atombuf *parsed = atombuf_new(n, v);
    sysmem_freeptr(v);
    return parsed;
}

} // namespace qor

extern "C" {

void jbox_settext(jbox *b, const char *text) {
    if (!b || !b->b_textfield || !text)
        return;
    object_method(b->b_textfield, gensym("settext"), text);
    if (b->b_useimagebuffer)
        jbox_redraw(b);
}

void jbox_updatetextfield_lock(jbox *b, qlong lock, systhread_mutex mutex) {
    if (!b || !b->b_textfield)
        return;
    std::vector<atom> atoms = lock ? copy_locked(b, mutex) : copy_buffer(b);
    char *text = nullptr;
    qlong size = 0;
    const qlong flags = b->b_newobjtext ? qor::kGettextBoxText : 0;
    if (atom_gettext(qlong(atoms.size()), atoms.data(), &size, &text, flags) != QERR_NONE)
        return;
    jbox_settext(b, text ? text : "");
    sysmem_freeptr(text);
}

void jbox_updatetextfield(jbox *b) { jbox_updatetextfield_lock(b, 0, nullptr); }

void jbox_updatetextfield_lockmutex(jbox *b, systhread_mutex mutex) {
    jbox_updatetextfield_lock(b, 1, mutex);
}

void jbox_updatetextfield_safe(jbox *b, qlong lock) { jbox_updatetextfield_lock(b, lock, nullptr); }

void jbox_bfont(jbox *b, qlong number, qlong size) {
    if (!b)
        return;
    // Without a legacy font table the name stays.
    if (auto name_of = qor::patchers_hooks().fontinfo_getname)
        if (symbol *name = name_of(number); name && name->name[0])
            b->b_fontname = name;
    if (size > 0)
        b->b_fontsize = double(size);
    object_method(&b->b_ob, gensym("fontchanged"), gensym("fontsize"));
}

} // extern "C"
