/*
** browser/snippets/favoritesave.cpp
** "favoritesave": the owner that the save-by-name strip speaks to when the
** selected boxes are saved as a snippet. It proposes "snippet-<class>NNN"
** from the first box's class and a serial shared by every owner, saves on
** Return, answers the strip's captions (the failure's when the save
** failed) and, once the strip is done, clears its command's check state
** and frees itself. An owner is refused within a second of the last strip
** leaving editing, so the click that ended one edit on the toolbar
** button does not open the next at once.
*/
#include "browser/snippets/snippets.h"

#include "windows/frame/patcher_frame_component.h"

#include "files/translation/translation_string.h"

#include "core/classes/class_record.h"

#include "qor/atom.h"
#include "qor/class.h"
#include "qor/jbox.h"
#include "qor/menu.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/post.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"
#include "qor/systime.h"
#include "qor/translation.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace {

struct t_favoritesave {
    object ob;
    object *view;
    symbol *command;
    qlong count;
    std::vector<atom> *boxes;
    qlong id;
    std::string *saved; // the file of the last save
    bool failed;
};

qorclass *s_class = nullptr;
// Shared by every owner: when a strip last left editing, the next serial,
// and the proposed name.
uint32_t s_disappeared = 0;
bool s_ever_disappeared = false;
qlong s_serial = 1;
char s_text[1024];

constexpr uint32_t kRefuseMs = 1000;

void *favoritesave_new(object *view, void *frame, symbol *command, qlong count, atom *boxes) {
    if (s_ever_disappeared && systime_ms() - s_disappeared < kRefuseMs)
        return nullptr;
    auto *x = static_cast<t_favoritesave *>(object_alloc(s_class));
    if (!x)
        return nullptr;
    x->view = view;
    x->command = command ? command : gensym("");
    x->count = count;
    x->boxes = new std::vector<atom>(boxes ? boxes : nullptr, boxes ? boxes + count : nullptr);
    x->id = -1;
    x->saved = new std::string;
    if (command && command->name[0])
        jmenu_command_setstate(command, 1);
    if (auto *f = static_cast<PatcherFrameComponent *>(frame))
        f->showSaveByName(&x->ob);
    return x;
}

void favoritesave_free(t_favoritesave *x) {
    delete x->boxes;
    delete x->saved;
}

void fs_gettext(t_favoritesave *x, const char **out) {
    const char *name = "";
    if (!x->boxes->empty()) {
        auto *box = static_cast<object *>(atom_getobj(x->boxes->data()));
        object *o = box ? jbox_get_object(box) : nullptr;
        if (symbol *c = object_classname(o ? o : box))
            name = c->name;
    }
    std::snprintf(s_text, sizeof s_text, "snippet-%s%.3ld", name, long(s_serial));
    if (out)
        *out = s_text;
}

void getcmd(t_favoritesave *x, symbol **out) {
    if (out)
        *out = x->command;
}

void getcount(t_favoritesave *x, qlong *out) {
    if (out)
        *out = x->count;
}

void returnkey(t_favoritesave *x, const char *text) {
    qlong id = -1;
    x->failed = patcherview_savesnippetwithname(x->view, text, 0, &id) != QERR_NONE;
    x->id = id;
    *x->saved = x->failed || !text ? std::string() : std::string(text) + ".qorsnip";
    s_serial++;
}

void focuslost(t_favoritesave *, const char *) {}

const char *description(t_favoritesave *) {
    static std::string text;
    text = str_tr("Save Snippet");
    return text.c_str();
}

const char *success(t_favoritesave *x) {
    static std::string text;
    text = str_tr(x->failed ? "Snippet Not Saved" : "Snippet Saved!");
    return text.c_str();
}

void editclicked(t_favoritesave *x) {
    if (x->id > 0)
        snippet_showbrowserforid(x->id);
    else if (x->id == 0 && !x->saved->empty())
        snippet_showbrowserforname(x->saved->c_str()); // saved, not indexed yet
}

void disappeartime(t_favoritesave *, qlong ms) {
    s_disappeared = uint32_t(ms);
    s_ever_disappeared = true;
}

void fs_cleanup(t_favoritesave *x) {
    if (x->command->name[0])
        jmenu_command_setstate(x->command, 0);
    if (x->view)
        object_method(x->view, gensym("commandupdate"));
    object_free(x);
}

void fs_notify(t_favoritesave *, symbol *, symbol *, void *, void *) {}

} // namespace

extern "C" void favoritesave_initclass(void) {
    static std::once_flag once;
    std::call_once(once, [] {
        using qor::as_method;
        qorclass *c = class_new("favoritesave", as_method(favoritesave_new),
                                as_method(favoritesave_free), sizeof(t_favoritesave), nullptr,
                                ATOM_CANT, 0);
        if (!c)
            return;
        class_addmethod(c, as_method(fs_gettext), "gettext", ATOM_CANT, 0);
        class_addmethod(c, as_method(getcmd), "getcmd", ATOM_CANT, 0);
        class_addmethod(c, as_method(getcount), "getcount", ATOM_CANT, 0);
        class_addmethod(c, as_method(returnkey), "savebynamereturnkey", ATOM_CANT, 0);
        class_addmethod(c, as_method(focuslost), "savebynamefocuslost", ATOM_CANT, 0);
        class_addmethod(c, as_method(description), "savebynamedescriptionstring", ATOM_CANT, 0);
        class_addmethod(c, as_method(success), "savebynamesuccessstring", ATOM_CANT, 0);
        class_addmethod(c, as_method(editclicked), "editclicked", ATOM_CANT, 0);
        class_addmethod(c, as_method(disappeartime), "disappeartime", ATOM_CANT, 0);
        class_addmethod(c, as_method(fs_cleanup), "cleanup", ATOM_CANT, 0);
        class_addmethod(c, as_method(fs_notify), "notify", ATOM_CANT, 0);
        class_register(gensym("nobox"), c);
        s_class = c;
    });
}
