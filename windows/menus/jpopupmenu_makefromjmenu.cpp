/*
** windows/menus/jpopupmenu_makefromjmenu.cpp
** A pop-up menu made from a menu of the command model: its items read
** from the native menu (text and check mark), a header where the item's
** command is flagged as a section, ids the items' native positions.
*/
#include "windows/menus/jmenu_record.h"

#include "qor/jpopupmenu.h"
#include "qor/linklist.h"
#include "qor/sysmenu.h"

namespace {

// The text colour of the menu being made; alpha 0: none.
jrgba s_jpopupmenu_ctextcolor = {0, 0, 0, 0};

bool is_header(const t_jmenuitem *item) {
    return item->i_command && (item->i_command->c_flags & JCOMMAND_SECTION);
}

void add_item(t_jpopupmenu *popup, t_jm *native, const t_jmenuitem *item) {
    if (item->i_kind == JMENUITEM_SEPARATOR) {
        jpopupmenu_addseparator(popup);
        return;
    }
    char text[512] = {0};
    int16_t checked = 0;
    if (native) {
        sysmenu_gettext(native, item->i_index, text);
        sysmenu_getcheck(native, item->i_index, &checked);
    }
    text[sizeof text - 1] = 0;
    if (is_header(item)) {
        jpopupmenu_addheader(popup, text);
        return;
    }
    jrgba *colour = s_jpopupmenu_ctextcolor.alpha != 0 ? &s_jpopupmenu_ctextcolor : nullptr;
    jpopupmenu_additem(popup, item->i_index, text, colour, checked, item->i_enabled == 0, nullptr);
}

} // namespace

extern "C" t_jpopupmenu *jpopupmenu_makefromjmenu(t_jmenu *menu, jrgba *textcolor,
                                                  jrgba *headercolor) {
    t_jpopupmenu *popup = jpopupmenu_create();
    if (!popup)
        return nullptr;
    s_jpopupmenu_ctextcolor = textcolor ? *textcolor : jrgba{0, 0, 0, 0};
    if (headercolor)
        jpopupmenu_setheadercolor(popup, headercolor);
    if (!menu || !menu->m_items)
        return popup;
    for (qlong i = 0, n = linklist_getsize(menu->m_items); i < n; ++i)
        add_item(popup, menu->m_native,
                 static_cast<const t_jmenuitem *>(linklist_getindex(menu->m_items, i)));
    return popup;
}
