/*
** windows/menus/jmenu_popup.cpp
** Menus popped up over a window. A model menu is updated for the
** window's owner, its native menu shown as a context menu and its chosen
** item carried out for the window; menus built on the spot show through
** the responder. The temporary menu of texts is a model menu too:
** an enumerating command lists the texts from a proxy object, and the
** proxy hears which one was chosen.
*/
#include "windows/menus/jmenu_popup.h"
#include "graphics/popupmenu/jpopupmenu_record.h"
#include "platform/system/juce_text.h"

#include "windows/menus/jmenu.h"
#include "windows/menus/jmenu_tables.h"
#include "windows/menubar/popup_menus.h"
#include "windows/wind/jwind.h"

#include "core/classes/class_record.h"
#include "core/utilities/c_edge.h"
#include "qor/atom.h"
#include "qor/class.h"
#include "qor/linklist.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/symbol.h"
#include "qor/sysmenu.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstring>
#include <memory>

namespace {

// Submenus may name each other; a chain this deep is a cycle.
constexpr int kMaxDepth = 16;

// The items into the menu; submenus show in their parent's look.
void fill(juce::PopupMenu &menu, const std::vector<qor::PopupItem> &items, std::vector<qlong> &ids) {
    for (const qor::PopupItem &item : items) {
        const juce::String text = qor::juce_text(item.text.c_str());
        if (item.separator) {
            menu.addSeparator();
        } else if (item.header) {
            menu.addSectionHeader(text);
        } else if (item.id == 0) {
            juce::PopupMenu sub;
            fill(sub, item.submenu, ids);
            menu.addSubMenu(text, sub, !item.submenu.empty());
        } else {
            ids.push_back(item.id); // the UI library's ids count from 1
            juce::PopupMenu::Item shown(text);
            shown.itemID = static_cast<int>(ids.size());
            shown.isEnabled = item.enabled;
            shown.isTicked = item.checked;
            if (item.icon && item.icon->isValid()) {
                auto drawable = std::make_unique<juce::DrawableImage>();
                drawable->setImage(*item.icon);
                shown.image = std::move(drawable);
            }
            menu.addItem(std::move(shown));
        }
    }
}

// The program's own pop-up menu in the first standard style, waited for
// in the nested run loop.
qlong native_responder(void *, const qor::PopupRequest &request) {
    return qor::edge(qlong(0), [&] {
        std::vector<qlong> ids;
        const std::unique_ptr<t_jpopupmenu, void (*)(t_jpopupmenu *)> menu(jpopupmenu_create(),
                                                                           jpopupmenu_destroy);
        if (!menu)
            return qlong(0);
        jpopupmenu_setstandardstyle(menu.get(), 1, 0, 0);
        fill(*menu, request.items, ids);
        const auto at =
            juce::Rectangle<int>(static_cast<int>(request.x), static_cast<int>(request.y), 1, 1);
        const int result = qor::popupmenu_track(
            *menu, qor::popupmenu_options(at, juce::PopupMenu::Options::PopupDirection::downwards, 0));
        return result > 0 && static_cast<size_t>(result) <= ids.size() ? ids[size_t(result) - 1]
                                                                       : qlong(0);
    });
}

qor::PopupResponderSlot g_responder{native_responder, nullptr};

void describe(t_jmenu *menu, qlong checked, std::vector<qor::PopupItem> &out, int depth) {
    if (!menu || !menu->m_items || depth > kMaxDepth)
        return;
    for (qlong i = 0, n = linklist_getsize(menu->m_items); i < n; ++i) {
        auto *item = static_cast<t_jmenuitem *>(linklist_getindex(menu->m_items, i));
        qor::PopupItem shown;
        shown.text = item->i_text ? item->i_text->name : "";
        shown.enabled = item->i_enabled != 0;
        if (item->i_kind == JMENUITEM_SEPARATOR) {
            shown.separator = true;
        } else if (item->i_kind == JMENUITEM_SUBMENU) {
            describe(item->i_submenu, 0, shown.submenu, depth + 1);
        } else {
            shown.id = item->i_id;
            shown.checked = item->i_checked || (depth == 0 && item->i_index == checked);
        }
        out.push_back(std::move(shown));
    }
}

bool offers(const std::vector<qor::PopupItem> &items, qlong id) {
    for (const qor::PopupItem &item : items)
        if ((item.id == id && item.enabled && !item.separator) || offers(item.submenu, id))
            return true;
    return false;
}

qlong checked_index(t_jmenu *menu, symbol *name) {
    if (!name || !menu->m_items)
        return 0;
    for (qlong i = 0, n = linklist_getsize(menu->m_items); i < n; ++i) {
        auto *item = static_cast<t_jmenuitem *>(linklist_getindex(menu->m_items, i));
        if (item->i_kind == JMENUITEM_COMMAND && item->i_command && item->i_command->c_name == name)
            return item->i_index;
    }
    return 0;
}

// ---- the temporary menu of texts ----

struct MenuProxy {
    object ob;
    qlong count;
    symbol **texts;
    qlong chosen;
};

qorclass *g_proxyclass = nullptr;

const char *shown_text(symbol *text) { return text->name[0] == '(' ? text->name + 1 : text->name; }

void proxy_enumerate(MenuProxy *x, t_jmenu *menu, t_jcommand *command) {
    for (qlong i = 0; i < x->count; ++i) {
        symbol *text = x->texts[i] ? x->texts[i] : gensym("");
        if (text == gensym("-"))
            jmenu_addseparator(menu);
        else
            jmenu_addenum3(menu, command, shown_text(text), nullptr, text->name[0] != '(');
    }
}

void proxy_invoke(MenuProxy *x, symbol *, qlong argc, atom *argv) {
    if (argc < 1 || atom_gettype(argv) != ATOM_SYM)
        return;
    const char *chosen = atom_getsym(argv)->name;
    for (qlong i = 0; i < x->count; ++i) {
        symbol *text = x->texts[i];
        if (text && text != gensym("-") && std::strcmp(shown_text(text), chosen) == 0) {
            x->chosen = i;
            return;
        }
    }
}

qorclass *proxy_class() {
    if (!g_proxyclass) {
        qorclass *c = class_new("menu_proxy", nullptr, nullptr, sizeof(MenuProxy), nullptr, 0);
        if (!c)
            return nullptr;
        class_addmethod(c, qor::as_method(proxy_enumerate), "enumerate", ATOM_CANT, 0);
        class_addmethod(c, qor::as_method(proxy_invoke), "invoke", ATOM_GIMME, 0);
        class_register(gensym("nobox"), c);
        g_proxyclass = c;
    }
    return g_proxyclass;
}

// The enumerating command "invoke" of the temporary menu. It is not
// entered in the command table: a command of that name stays as it is.
t_jcommand *invoke_command(symbol *target) {
    auto *x = static_cast<t_jcommand *>(object_alloc(qor::menu_commandclass()));
    if (!x)
        return nullptr;
    symbol *empty = gensym("");
    x->c_name = gensym("invoke");
    x->c_label = gensym("Inv");
    x->c_target = x->c_enumtarget = target;
    x->c_enummsg = gensym("enumerate");
    x->c_invmsg = x->c_invlabel = x->c_icon = x->c_downicon = x->c_caption = empty;
    x->c_downcaption = x->c_cluename = x->c_color = empty;
    x->c_enabled = 1;
    x->c_references = linklist_new();
    x->c_enummenus = linklist_new();
    if (!x->c_references || !x->c_enummenus) {
        object_free(&x->c_ob);
        return nullptr;
    }
    linklist_flags(x->c_references, LINKLIST_REFERENCE);
    linklist_flags(x->c_enummenus, LINKLIST_REFERENCE);
    return x;
}

bool is_window_record(object *window) {
    for (qlong i = 0, n = jwind_getcount(); i < n; ++i)
        if (jwind_getat(i) == window)
            return true;
    return false;
}

object *window_of(object *x) {
    // A view writes its window through an out-argument, a window answers
    // itself: give both what they may write to.
    if (zgetfn(x, gensym("getwind"))) {
        object *out = nullptr;
        auto *window = static_cast<object *>(object_method(x, gensym("getwind"), &out));
        if (out)
            return out;
        if (window)
            return window;
    }
    return jwind_findassoc(x);
}

// The menu, its items and the command go; a menu of that name made
// before is the one the name finds again.
void free_temporary(t_jmenu *menu, t_jcommand *command, t_jmenu *earlier) {
    auto &tables = qor::menu_tables();
    if (menu) {
        jmenu_clearenums(menu, command);
        object_free(&menu->m_ob);
    }
    if (earlier) {
        tables.menus[earlier->m_name] = earlier;
        if (!tables.replaced.empty() && tables.replaced.back() == &earlier->m_ob)
            tables.replaced.pop_back();
    }
    object_free(&command->c_ob);
}

} // namespace

namespace qor {

PopupResponderSlot popup_setresponder(PopupResponder responder, void *context) {
    PopupResponderSlot old = g_responder;
    g_responder = {responder ? responder : native_responder, responder ? context : nullptr};
    return old;
}

qlong popup_items(const PopupRequest &request) {
    const PopupResponderSlot slot = g_responder;
    const qlong id = slot.responder(slot.context, request);
    return id && offers(request.items, id) ? id : 0;
}

} // namespace qor

extern "C" {

void jmenu_popup(t_jmenu *menu, object *window, qlong x, qlong y, symbol *checked) {
    if (!menu || !menu->m_native)
        return;
    auto &tables = qor::menu_tables();
    const qlong checkedindex = checked_index(menu, checked);
    object *owner = nullptr;
    if (window) {
        jmenu_settargetwind(window);
        if (zgetfn(window, gensym("getassoc")))
            owner = static_cast<object *>(object_method(window, gensym("getassoc")));
        tables.popup_target = owner;
    }
    jmenu_update(menu, owner);
    // The menu's loop runs the message queue: a window closed meanwhile
    // gets no command, and an item disabled meanwhile is not carried out.
    const bool record = window && is_window_record(window);
    const qlong id = sysmenu_cmdid_popup(menu->m_native, y, x, checkedindex);
    std::vector<qor::PopupItem> shown;
    describe(menu, 0, shown, 0);
    if (id && offers(shown, id) && (!record || is_window_record(window)))
        jmenu_process(id, window);
    jmenu_settargetwind(nullptr);
    tables.popup_target = nullptr;
}

qlong jmenu_proxy_popup(qlong count, symbol **texts, object *x, qlong sx, qlong sy) {
    if (!x || count < 0 || (count > 0 && !texts))
        return -1;
    object *window = window_of(x);
    if (!window || !proxy_class())
        return -1;
    auto *proxy = static_cast<MenuProxy *>(object_alloc(proxy_class()));
    if (!proxy)
        return -1;
    proxy->count = count;
    proxy->texts = texts;
    proxy->chosen = -1;
    symbol *bound = gensym("__jmenu_proxy__");
    object *before = bound->thing;
    bound->thing = &proxy->ob;
    t_jcommand *command = invoke_command(bound);
    auto &tables = qor::menu_tables();
    symbol *name = gensym("proxypop");
    auto found = tables.menus.find(name);
    t_jmenu *earlier = found == tables.menus.end() ? nullptr : found->second;
    t_jmenu *menu = command ? jmenu_new(name, name, gensym(""), nullptr, 0, 0, nullptr) : nullptr;
    if (menu) {
        jmenu_add(menu, command);
        jmenu_popup(menu, window, sx, sy, nullptr);
    }
    if (command)
        free_temporary(menu, command, earlier);
    bound->thing = before;
    const qlong chosen = proxy->chosen;
    object_free(&proxy->ob);
    return chosen;
}

} // extern "C"
