/*
** windows/menubar/jm.cpp
** The native menu records: the "_jm" class, making and freeing records,
** their items by 1-based index, texts, flags, command ids, submenu links
** and the owner reference.
*/
#include "windows/menubar/jm.h"
#include "windows/menubar/qor_menu_model.h"

#include "core/classes/class_record.h"
#include "qor/class.h"
#include "qor/linklist.h"
#include "qor/object.h"
#include "qor/registry.h"
#include "qor/symbol.h"

#include <cstring>

extern "C" {
// Makes, changes and frees the records that stand both for menus and for their items. The
// functions that take an index go through qor::jm_item, which holds the range check, so a bad
// index changes nothing. A menu owns its items through m_items, while a submenu is only attached
// to, so that jm_notify can drop the link when the submenu is freed. The class is registered on
// the first jm_new, which also makes sure there is a current model; jm_free tells that model to
// forget the record.
qorclass *s_jm_class = nullptr;
}

namespace {

// Null text becomes the empty symbol, so a record's text is set even without a title.
symbol *text_symbol(const char *text) { return gensym(text ? text : ""); }

// A cut never splits a UTF-8 sequence: continuation bytes before the end
// go with the character they belong to.
size_t utf8_fit(const char *text, size_t length, size_t room) {
    if (length <= room)
        return length;
    // With "aé", the bytes 61 C3 A9, and room for 2, text[2] is a continuation byte, so n steps
    // back to 1 and only "a" is kept.
    size_t n = room;
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
        --n;
    return n;
}

} // namespace

namespace qor {

// Indexes run from 1 to the list's size, while the list itself counts from 0: index 1 reads
// element 0.
t_jm *jm_item(t_jm *menu, int64_t index) {
    if (!menu || !menu->m_items || index < 1 || index > linklist_getsize(menu->m_items))
        return nullptr;
    return static_cast<t_jm *>(linklist_getindex(menu->m_items, index - 1));
}

// The result is the full length even when nothing or only part was copied, so a result of size or
// more means the text was cut. Without a buffer the call just measures.
size_t jm_copytext(const t_jm *x, char *buffer, size_t size) {
    const char *text = x && x->m_text ? x->m_text->name : "";
    const size_t length = std::strlen(text);
    if (!buffer || size == 0)
        return length;
    // One byte is kept for the terminator; the test for size 0 above keeps this subtraction from
    // wrapping round.
    const size_t n = utf8_fit(text, length, size - 1);
    std::memcpy(buffer, text, n);
    buffer[n] = '\0';
    return length;
}

} // namespace qor

extern "C" {

// Safe to repeat. If class_new fails, s_jm_class stays null and the next jm_new tries again.
void jm_initclass() {
    if (s_jm_class)
        return;
    qorclass *c = class_new("_jm", qor::as_method(jm_new), qor::as_method(jm_free), sizeof(t_jm),
                            nullptr, ATOM_CANT, 0);
    if (!c)
        return;
    class_addmethod(c, qor::as_method(jm_notify), "notify", ATOM_CANT, 0);
    class_register(gensym("nobox"), c);
    s_jm_class = c;
}

t_jm *jm_new(int64_t, const char *title) {
    jm_initclass();
    if (!s_jm_class)
        return nullptr;
    qor::jm_currentmodel();
    auto *x = static_cast<t_jm *>(object_alloc(s_jm_class));
    if (!x)
        return nullptr;
    // Items get a list of their own as well, since menu and item are the same kind of record.
    x->m_items = linklist_new();
    x->m_text = text_symbol(title);
    x->m_separator = 0;
    x->m_enabled = 1;
    x->m_checked = 0;
    x->m_header = 0;
    x->m_cmdid = 0;
    x->m_submenu = nullptr;
    x->m_reference = nullptr;
    return x;
}

// The items go with the list; the submenus they link to stay.
void jm_free(t_jm *x) {
    // The model lets go of the record while it is still whole, so that no bar slot keeps a pointer
    // to it.
    if (s_jm_current)
        s_jm_current->forgetMenu(x);
    if (x->m_submenu) {
        object_detach_byptr(x, x->m_submenu);
        x->m_submenu = nullptr;
    }
    if (x->m_items) {
        object_free(x->m_items);
        x->m_items = nullptr;
    }
}

// Reached through the attachment made in jm_assignsubmenu. The sender is compared with the present
// submenu, so a "free" from any other object leaves the link alone.
void jm_notify(t_jm *x, symbol *, symbol *msg, void *sender, void *) {
    if (msg == gensym("free") && sender && sender == x->m_submenu)
        x->m_submenu = nullptr;
}

void jm_appenditem(t_jm *menu, const char *text) {
    if (!menu || !menu->m_items)
        return;
    if (t_jm *item = jm_new(0, text))
        linklist_append(menu->m_items, item);
}

// A separator is a full item with its own index: after one item and one separator, the next item
// appended is number 3.
void jm_appendseparator(t_jm *menu) {
    if (!menu || !menu->m_items)
        return;
    if (t_jm *item = jm_new(0, "")) {
        item->m_separator = 1;
        linklist_append(menu->m_items, item);
    }
}

int64_t jm_itemcount(t_jm *menu) {
    return menu && menu->m_items ? linklist_getsize(menu->m_items) : 0;
}

// The list itself stays, so the menu can be filled again.
void jm_deleteallitems(t_jm *menu) {
    if (menu && menu->m_items)
        linklist_clear(menu->m_items);
}

// Later items move down by one: once item 2 of 4 is deleted, the former item 3 answers to index 2.
// To delete several, go from the highest index down.
void jm_deleteitem(t_jm *menu, int64_t index) {
    if (qor::jm_item(menu, index))
        linklist_deleteindex(menu->m_items, index - 1);
}

// Sets the enabled state; any non-zero flag is stored as 1.
t_jm *jm_setitem(t_jm *menu, int64_t index, int64_t flag) {
    t_jm *item = qor::jm_item(menu, index);
    if (item)
        item->m_enabled = flag != 0;
    return item;
}

t_jm *jm_checkitem(t_jm *menu, int64_t index, int64_t flag) {
    t_jm *item = qor::jm_item(menu, index);
    if (item)
        item->m_checked = flag != 0;
    return item;
}

// jm_jucemenu tests for a submenu and a separator first, so the flag shows only on an item that is
// neither.
void jm_setheader(t_jm *menu, int64_t index, int64_t flag) {
    if (t_jm *item = qor::jm_item(menu, index))
        item->m_header = flag != 0;
}

void jm_settext(t_jm *menu, int64_t index, const char *text) {
    if (t_jm *item = qor::jm_item(menu, index))
        item->m_text = text_symbol(text);
}

// Without such an item the buffer is left untouched, not emptied, so the caller should set it
// beforehand.
void jm_gettext(t_jm *menu, int64_t index, char *buffer) {
    if (t_jm *item = qor::jm_item(menu, index))
        qor::jm_copytext(item, buffer, JM_TEXT_MAX);
}

void jm_gettitle(t_jm *x, char *buffer) {
    if (x)
        qor::jm_copytext(x, buffer, JM_TEXT_MAX);
}

// An id of 0 takes the command away; the item then gets a number from s_jm_bogusid whenever a
// toolkit menu is built.
t_jm *jm_setcmdid(t_jm *menu, int64_t index, int64_t id) {
    t_jm *item = qor::jm_item(menu, index);
    if (item)
        item->m_cmdid = id;
    return item;
}

int64_t jm_getid(t_jm *x) { return x ? x->m_cmdid : 0; }

// The state is both returned and, when flag is given, written there; a missing item writes 0.
int16_t jm_getcheck(t_jm *menu, int64_t index, int16_t *flag) {
    t_jm *item = qor::jm_item(menu, index);
    const int16_t checked = item && item->m_checked ? 1 : 0;
    if (flag)
        *flag = checked;
    return checked;
}

void jm_assignsubmenu(t_jm *menu, int64_t index, t_jm *submenu) {
    t_jm *item = qor::jm_item(menu, index);
    // Assigning the same submenu again stops here, so it is not attached twice.
    if (!item || item->m_submenu == submenu)
        return;
    // The old submenu is detached first, so its later "free" no longer reaches this item. A null
    // submenu ends with the link simply removed.
    if (item->m_submenu)
        object_detach_byptr(item, item->m_submenu);
    item->m_submenu = submenu;
    if (submenu)
        object_attach_byptr_register(item, submenu, gensym("nobox"));
}

// The owner is only stored, neither attached to nor freed, and jm_notify does not clear it.
void jm_setreference(t_jm *x, object *owner) {
    if (x)
        x->m_reference = owner;
}

object *jm_getreference(t_jm *x) { return x ? x->m_reference : nullptr; }

void jm_delete(t_jm *x) {
    if (x)
        freeobject(x);
}

int64_t jm_gethelp() { return -1; }

void jm_copyitems(void *, ...) {}

} // extern "C"
