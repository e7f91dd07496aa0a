/*
** patcher/clipboard/clipboard_newfrom.cpp
** "New From Clipboard": patcher text on the clipboard opens as a new
** untitled, unlocked and dirty patcher that got its load bang; any other
** text opens in an untitled text window.
*/
#include "patcher/clipboard/patcher_clipboard.h"

#include "files/loading/loading_hooks.h"
#include "patcher/clipboard/clipboard_hooks.h"
#include "patcher/clipboard/clipboard_text.h"
#include "patcher/controller/controller_record.h"
#include "patcher/document/patcher_document.h"
#include "patcher/document/patcher_vis.h"
#include "patcher/patchers/patcher_internal.h"
#include "patcher/patchers/patcher_object.h"
#include "patcher/prototypes/patcher_templates.h"

#include "qor/attr.h"
#include "qor/binbuf.h"
#include "qor/clipboard.h"
#include "qor/dictionary.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/patcher.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

namespace {

void clear_loadbang_queue() {
    if (auto clear = qor::loading_hooks().loadbang_clearqueue)
        clear();
}

symbol *next_untitled() {
    auto next = qor::clipboard_hooks().nextuntitled;
    symbol *name = next ? next() : nullptr;
    return name ? name : gensym("Untitled");
}

// The controller's paste when it has one; else the clipboard's patcher
// data goes to the patcher directly.
void paste_into(object *patcher, object *clip, qlong kinds) {
    object *controller = jpatcher_get_controller(patcher);
    if (controller && zgetfn(controller, gensym("paste"))) {
        object_method_typed(controller, gensym("paste"), 0, nullptr, nullptr);
        return;
    }
    if (kinds & qor::CLIPBOARD_PATCHER) {
        dictionary *d = nullptr;
        if (clipboard_todictionary(clip, &d) == QERR_NONE && d) {
            jpatcher_pastefromdictionary(patcher, d);
            object_free(d);
        }
    } else if (binbuf *b = binbuf_new()) {
        short wrap = 0;
        clipboard_tobinbuf(clip, b, &wrap);
        jpatcher_pastefrombinbuf(patcher, b, 0);
        freeobject(reinterpret_cast<object *>(b));
    }
}

void open_patcher(object *clip, qlong kinds) {
    jpatcher_initclass();
    object *patcher = templates_loaddefault(gensym("box"));
    if (!patcher)
        patcher = static_cast<object *>(object_new_typed(gensym("nobox"), gensym("jpatcher"), 0, nullptr));
    if (!patcher)
        return;
    object *controller = jpatcher_get_controller(patcher);
    if (controller)
        jpatchercontroller_begintransaction(controller, "New From Clipboard");
    paste_into(patcher, clip, kinds);
    if (controller)
        jpatchercontroller_endtransaction(controller);
    if (!jpatcher_is_patcher(patcher))
        return;
    object_attr_setsym(patcher, gensym("name"), next_untitled());
    jpatcher_set_locked(patcher, 0);
    jpatcher_vis(patcher);
    if (auto bang = qor::loading_hooks().loadbang_patcher)
        bang(patcher);
    clear_loadbang_queue();
    // Dirtiness follows the undo serials: a saved serial no command has
    // keeps the new document unsaved until it is saved.
    if (jpatcher *x = qor::patcher_record(patcher))
        x->p_savedserial = -1;
    jpatcher_set_dirty(patcher, 1);
}

void open_text(void) {
    auto make = qor::clipboard_hooks().texteditor_new;
    object *editor = make ? make(nullptr, 0) : nullptr;
    if (!editor)
        return;
    object_attr_setsym(editor, gensym("title"), next_untitled());
    // A menu command of the editor: typed, with a result atom.
    atom result;
    atom_setlong(&result, 0);
    object_method_typed(editor, gensym("paste"), 0, nullptr, &result);
}

} // namespace

extern "C" {

void clipboard_newfrom(object *x) {
    clear_loadbang_queue();
    const qlong kinds = clipboard_datatypes(x);
    if (kinds & (qor::CLIPBOARD_LEGACY | qor::CLIPBOARD_PATCHER))
        open_patcher(x, kinds);
    else if (kinds & qor::CLIPBOARD_TEXT)
        open_text();
}

} // extern "C"
