/*
** windows/menus/sysmenu.cpp
** The native menus as plug-ins and the command model reach them: thin
** forwards to the menu-bar layer's records, with the text rules that
** keep an item's text from being read as a separator, and the calls
** older plug-ins still make, which do nothing now.
*/
#include "qor/sysmenu.h"

#include "windows/menubar/jm.h"

#include "qor/post.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cctype>
#include <cstring>
#include <string>

namespace {

// The cast checks nothing: the pointer must really be a QorMenuModel, such as the bar in use. Null
// stays null, which clearing the bar relies on.
QorMenuModel *as_bar(void *bar) { return static_cast<QorMenuModel *>(bar); }

// The pop-up is placed at the pointer; the front window only owns it.
juce::Component *front_window() {
    // Null when no toolkit window is active; the pop-up calls pass that on as it is.
    return juce::TopLevelWindow::getActiveTopLevelWindow();
}

} // namespace

extern "C" {

t_jm *sysmenu_new(qlong id, const char *title) { return jm_new(id, title); }

void sysmenu_dispose(t_jm *menu) { jm_delete(menu); }

void sysmenu_appendseparator(t_jm *menu) { jm_appendseparator(menu); }

void sysmenu_appendrawitem(t_jm *menu, const char *text) { jm_appenditem(menu, text); }

// Text whose last character but one is a slash goes to jm_appenditem whole: "Open/O" does. "1/2"
// does not, because it starts with a digit. All other text is set on an item appended empty, so
// jm_appenditem never interprets it.
void sysmenu_appenditem(t_jm *menu, const char *text) {
    if (!menu)
        return;
    const char *t = text ? text : "";
    const size_t n = std::strlen(t);
    // The length test comes first, since n - 2 would wrap for shorter text; the cast keeps bytes
    // above 127 valid for isdigit.
    if (n >= 2 && t[n - 2] == '/' && !std::isdigit(static_cast<unsigned char>(t[0]))) {
        jm_appenditem(menu, t);
        return;
    }
    jm_appenditem(menu, "");
    // Items count from 1, so the count after appending is the new item's index.
    sysmenu_processitemtext(menu, jm_itemcount(menu), t);
}

// A leading dash gets a blank before it, so "-12 dB" becomes " -12 dB", and empty or null text
// becomes one blank. A lone "-" passes unchanged.
void sysmenu_processitemtext(t_jm *menu, qlong index, const char *text) {
    const char *t = text ? text : "";
    if (t[0] == '-' && t[1]) {
        jm_settext(menu, index, (std::string(" ") + t).c_str());
        return;
    }
    jm_settext(menu, index, t[0] ? t : " ");
}

qlong sysmenu_itemcount(t_jm *menu) { return jm_itemcount(menu); }

void sysmenu_settext(t_jm *menu, qlong index, const char *text) { jm_settext(menu, index, text); }

// Cleared first, so the caller reads an empty text if nothing is written. No size is passed on:
// the buffer must hold the whole text, and jpopupmenu_makefromjmenu brings 512 bytes.
void sysmenu_gettext(t_jm *menu, qlong index, char *text) {
    if (!text)
        return;
    text[0] = '\0';
    jm_gettext(menu, index, text);
}

void sysmenu_gettitle(t_jm *menu, char *buffer) {
    if (!buffer)
        return;
    buffer[0] = '\0';
    jm_gettitle(menu, buffer);
}

void sysmenu_deleteitem(t_jm *menu, qlong index) { jm_deleteitem(menu, index); }

void sysmenu_deleteallitems(t_jm *menu) { jm_deleteallitems(menu); }

void sysmenu_setitem(t_jm *menu, qlong index, qlong enabled) { jm_setitem(menu, index, enabled); }

void sysmenu_checkitem(t_jm *menu, qlong index, qlong checked) {
    jm_checkitem(menu, index, checked);
}

int16_t sysmenu_getcheck(t_jm *menu, qlong index, int16_t *checked) {
    return jm_getcheck(menu, index, checked);
}

void sysmenu_setheader(t_jm *menu, qlong index, qlong on) { jm_setheader(menu, index, on); }

void sysmenu_cmdid_set(t_jm *menu, qlong index, qlong id) { jm_setcmdid(menu, index, id); }

void sysmenu_setshortcut(t_jm *menu, qlong id, qlong, qlong kind, qlong key, qlong modifiers,
                         qlong fkey, qlong) {
    // Other kinds are dropped here and leave the item's shortcut as it was.
    if (kind == 1 || kind == 2)
        jm_setshortcut(menu, id, kind, key, modifiers, fkey);
}

void sysmenu_assignsubmenu(t_jm *menu, qlong index, t_jm *submenu) {
    jm_assignsubmenu(menu, index, submenu);
}

void sysmenu_insert(t_jm *menu, qlong position) { jm_insertmenu(menu, position); }

// Takes the same path as sysmenu_insert, with -1 in place of a position in the bar.
void sysmenu_insertsubmenu(t_jm *menu) { jm_insertmenu(menu, -1); }

// The reference belongs to the whole menu; the item number is ignored here and in
// sysmenu_getreference.
void sysmenu_setreference(t_jm *menu, qlong, object *reference) {
    jm_setreference(menu, reference);
}

object *sysmenu_getreference(t_jm *menu, qlong) { return jm_getreference(menu); }

void sysmenu_setbar(void *bar) { jm_setbar(as_bar(bar)); }

void *sysmenu_getbar() { return jm_getbar(); }

void sysmenu_clearbar() { jm_setbar(nullptr); }

void sysmenu_destroybar(void *bar) { jm_destroybar(as_bar(bar)); }

// Differs from sysmenu_cmdid_popup only in the 0 or 1 before the last argument.
qlong sysmenu_popup(t_jm *menu, qlong a, qlong b, qlong checked) {
    return jm_popup(menu, front_window(), a, b, 0, checked);
}

qlong sysmenu_cmdid_popup(t_jm *menu, qlong a, qlong b, qlong checked) {
    return jm_popup(menu, front_window(), a, b, 1, checked);
}

int16_t sysmenu_gethelp() { return static_cast<int16_t>(jm_gethelp()); }

// Narrowed to 16 bits: an id of 40000 would come back as -25536.
int16_t sysmenu_getid(t_jm *menu) { return static_cast<int16_t>(jm_getid(menu)); }

void sysmenu_copyitems(t_jm *from, t_jm *to) { jm_copyitems(from, to); }

// Unlike the silent calls below, this one reports each use.
void sysmenu_setfont(t_jm *, qlong, qlong) { bug("sysmenu_setfont: no longer supported"); }

void sysmenu_init() {}
void sysmenu_setcmd(t_jm *, qlong, qlong) {}
void sysmenu_delete(qlong) {}
void sysmenu_deletemh(t_jm *) {}
void sysmenu_cmdid_settext(qlong, const char *) {}
void sysmenu_cmdid_check(qlong, qlong) {}
qlong sysmenu_cmdid_getcheck(qlong) { return 0; }
void sysmenu_cmdid_seticonindex(qlong, qlong) {}
// Answers null for every id, so callers must be ready for no menu.
t_jm *sysmenu_menufromid(qlong) { return nullptr; }

} // extern "C"
