/*
** patcherview/boxviews/post_circular_menu.h
** A box's action menu and its inlet menu: pop-up menus built from the
** interface file's menus "modifymenu" and "boxinletmenu", whose commands
** show as plain items or ask the view to list items for the box, and
** whose choice goes back to the view (or the application object for
** commands aimed at "qor") as the command's name with (position, text,
** box, data). Also the round button that opens the action menu: where on
** a box it is offered and how it is drawn.
**
** The exchange with the view, all through object_method:
** - listing: <enummsg>(symbol *enummsg, object *box, long *count,
**   symbol ***names, t_jsurface ***icons, symbol ***shortcuts,
**   void ***data, char *keep). The arrays come from sysmem_newptr and are
**   freed here unless *keep is set; a data entry at a "##pushsubmenu##"
**   is the submenu's title (a symbol *). "-" is a separator, a leading
**   "!" a tick.
** - self-filling (command flag 0x2000): <enummsg>(object *box, long base,
**   t_jpopupmenu **menu): the view adds items with ids from base (the
**   position in the low 16 bits); for a submenu command (flag 8) it puts
**   a new menu into *menu.
** - "enumitemtrack"(symbol *command, object *box, const char *text,
**   long position, long enabled, long ticked, void *component) while an
**   enumerated item is highlighted, with a null text when it no longer is.
** - the view's extension: "menu" holds the box while the menu is up;
**   "getname" (a symbol, object_obex_storesym) is emptied before each
**   plain command's enable question, and a symbol the view leaves there
**   replaces the item's text.
**
** Ids handed to the pop-up menu are remembered with what they stand for
** and choices are decoded through that table: the ids the menu bar gives
** interface items can be any size and are never packed into these.
** Main thread only; the menus are modal.
*/
#pragma once

#include "qor/jpopupmenu.h"
#include "qor/menu.h"
#include "qor/types.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>

class BoxComponent;
class PatcherComponent;

class PostCircularMenu {
public:
    // What one showing hands out: the data arrays by command name, each
    // menu id with its command and position, and the bases given to
    // self-filling commands by their 14-bit slot.
    struct Choice {
        t_jcommand *command;
        long position;
    };
    struct Tables {
        std::map<symbol *, void **> data;
        std::map<int, Choice> ids;
        std::map<int, t_jcommand *> fillers;
        ~Tables();
    };

    // Ids: a plain item slot << 16; an enumerated one
    // (slot << 16) | position | kEnumerated. Slots below kSlotLimit and
    // positions below kPositionLimit fit; anything else is not shown.
    static constexpr int kEnumerated = 0x40000000;
    static constexpr int kSlotLimit = 0x4000;
    static constexpr long kPositionLimit = 0x10000;
    static constexpr int kFirstActionSlot = 100;
    static constexpr int kFirstInletSlot = 500;

    // Selects the box alone and shows its action menu centred at the
    // middle of its left edge; nothing more without "modifymenu".
    static void show(BoxComponent *box, PatcherComponent *canvas);
    // A circle at (origin, origin) of the diameter with a play triangle,
    // the triangle darker while highlighted or pressed.
    static void paintLogoCircle(juce::Graphics &g, int origin, int diameter, bool highlighted,
                                bool pressed);
    // Whether the pointer lies on the strip inside the box's left edge
    // where the button is offered; never on a box lower than 8.
    static bool isPointOverButton(BoxComponent *box, const juce::MouseEvent &e);
    // The inlet menu from "boxinletmenu", above the box.
    static void showInletMenu(BoxComponent *box, object *view, int, int);
    // The pop-up menus' hover callback while the action menu is up.
    static void itemCallback(void *owner, const char *text, int id, int flag1, int flag2,
                             int flag3, void *component);
    // Answers a choice: the command and position behind the id, its text
    // from the menu (only inside submenus for a submenu command when
    // searchSubmenus), sent on. An id the tables do not know runs nothing.
    static void popupAction(t_jmenu *menu, object *box, t_jpopupmenu *popup, int chosen,
                            Tables *tables, object *view, bool searchSubmenus);
    // A copy (sysmem) of the text of the item with that id, anywhere in
    // the menu or only in its submenus; false when there is none.
    static bool getItemText(int id, const juce::PopupMenu &menu, char **text);
    static bool getSubmenuItemText(int id, const juce::PopupMenu &menu, char **text);
    static void sendPopupResultMesssage(object *box, object *view, long position, Tables *tables,
                                       const char *text, t_jcommand *command);

    PostCircularMenu(BoxComponent *box, PatcherComponent *canvas);
    ~PostCircularMenu();

    void selectBox();
    void makePopup();
    // Answers the id chosen, 0 when none.
    int popup();
    void doItemCallback(const char *text, int id, int flag1, int flag2, int flag3,
                        void *component);

    t_jpopupmenu *getPopupMenu() const { return popup_; }
    Tables &getTables() { return tables_; }

private:
    object *view() const;
    object *box() const;
    void endTracking(void *component);
    void addListing(t_jcommand *command, int slot, long *counted);
    void addSelfFilled(t_jcommand *command, int slot);

    BoxComponent *box_;
    PatcherComponent *canvas_;
    t_jmenu *menu_;
    t_jpopupmenu *popup_ = nullptr;
    t_jcommand *tracked_command_ = nullptr;
    int tracked_id_ = 0;
    Tables tables_;
};
