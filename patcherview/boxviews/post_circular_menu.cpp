/*
** patcherview/boxviews/post_circular_menu.cpp
** A box's action menu and inlet menu: building them from the interface
** file's menus and the view's listings, showing them, following the
** highlighted item, and answering the choice. Also the round button's
** strip on a box and its drawing.
*/
#include "patcherview/boxviews/post_circular_menu.h"

#include "patcherview/canvas/patcher_component.h"
#include "patcherview/components/box_component.h"

#include "graphics/popupmenu/jpopupmenu_record.h"
#include "styles/colors/jcolor_juce.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/colors.h"
#include "qor/jbox.h"
#include "qor/message.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/post.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

// Builds, shows and answers a box's action menu and inlet menu. The items come from the commands
// of a named menu: a plain command gives one item, while an enumerating one has the view list its
// items or add them itself. An item's id packs the command's slot and its position, and Tables
// turns the chosen id back into a command. The answer goes out as a message named after that
// command. For the action menu, show selects the box, builds and then pops up, and highlighted
// items are reported to the view meanwhile. Tables must outlive the answer, because it owns the
// data arrays sent along.
constexpr double kStripWidth = 6;
constexpr double kLowest = 8;
// The toolkit reports this id for an item that is no item of ours.
constexpr int kNoItem = 0x4734a34f;
constexpr qlong kSubmenuFlag = 8;
constexpr qlong kSectionFlag = 0x200;
constexpr qlong kSelfFillingFlag = 0x2000;

symbol *s(const char *name) { return gensym(name); }

// Items a user can choose: headers and separators do not count.
bool has_items(t_jpopupmenu *menu) {
    juce::PopupMenu::MenuItemIterator it(*jpopupmenu_getjucemenu(menu));
    while (it.next())
        if (it.getItem().itemID != 0 || it.getItem().subMenu)
            return true;
    return false;
}

// The caller owns the menu and must pass it to jpopupmenu_destroy.
t_jpopupmenu *new_menu() {
    t_jpopupmenu *m = jpopupmenu_create();
    jpopupmenu_setstandardstyle(m, 1, 0, 0);
    return m;
}

// When no colour of that name is found, the menu's header colour is left alone.
void set_header_color(t_jpopupmenu *menu, const std::string &name) {
    jrgba color{0, 0, 0, 0};
    if (jcolor_getcolor(gensym(name.c_str()), &color, nullptr) == 0)
        jpopupmenu_setheadercolor(menu, &color);
}

// What a listing command's view answered; the arrays belong to us unless
// the view keeps them.
struct Listing {
    long count = 0;
    symbol **names = nullptr;
    t_jsurface **icons = nullptr;
    symbol **shortcuts = nullptr;
    void **data = nullptr;
    char keep = 0;

    // The message is passed twice, as the selector and as the first argument. A view without the
    // method gives an empty listing.
    Listing(object *view, t_jcommand *command, object *box) {
        symbol *message = jcommand_getenummsg(command);
        if (view && zgetfn(view, message))
            object_method(view, message, message, box, &count, &names, &icons, &shortcuts, &data,
                          &keep);
        // Without names the count is forced to 0, so loops over the listing never index a null
        // array.
        if (!names || count < 0)
            count = 0;
    }
    ~Listing() {
        if (keep)
            return;
        sysmem_freeptr(names);
        sysmem_freeptr(icons);
        sysmem_freeptr(shortcuts);
    }
    // The data array goes to the tables, which free it.
    void **take_data() { return std::exchange(data, nullptr); }
    const char *shortcut(long i) const {
        return shortcuts && shortcuts[i] ? shortcuts[i]->name : nullptr;
    }
    void *icon(long i) const { return icons ? icons[i] : nullptr; }
};

void store_data(PostCircularMenu::Tables &tables, t_jcommand *command, void **data) {
    if (!data)
        return;
    // One array is kept per command name. If a command is listed a second time its older array is
    // freed, unless the view handed back the same one.
    void **&slot = tables.data[jcommand_getname(command)];
    if (slot && slot != data)
        sysmem_freeptr(slot);
    slot = data;
}

// One enumerated item; a position or slot that would not fit the id is
// never packed, and such an item is left out.
bool add_enumerated(PostCircularMenu::Tables &tables, t_jpopupmenu *menu, t_jcommand *command,
                    int slot, long position, const char *name, void *icon, const char *shortcut) {
    if (slot <= 0 || slot >= PostCircularMenu::kSlotLimit || position < 0 ||
        position >= PostCircularMenu::kPositionLimit) {
        cpost("menu item out of range %d %ld\n", slot, position);
        return false;
    }
    // A leading "!" marks a ticked item and is not shown: "!Mono" appears as "Mono" with a tick.
    const bool ticked = name[0] == '!';
    // The slot sits above the low 16 bits and the position in them: slot 3, position 5 gives
    // 0x30005 plus the kEnumerated bit.
    const int id = (slot << 16) | int(position) | PostCircularMenu::kEnumerated;
    jpopupmenu_additemwithshortcut(menu, id, ticked ? name + 1 : name, nullptr, ticked, 0, icon,
                                   nullptr, shortcut);
    tables.ids[id] = {command, position};
    return true;
}

// The menu's distinct commands in order, each with the position of its
// first item; the menu bar lists an enumerating command's items in the
// menu itself, and here the command stands once for all of them.
struct Entry {
    t_jmenuitem *item;
    t_jcommand *command;
    long index;
};

std::vector<Entry> entries_of(t_jmenu *menu) {
    std::vector<Entry> entries;
    std::vector<t_jcommand *> seen;
    for (long i = 0;; ++i) {
        t_jmenuitem *item = jmenu_getitem(menu, i);
        if (!item)
            break;
        // Entries without a command are kept, because separators come through here too. Only
        // enumerating commands are merged; a plain command that stands twice stays twice.
        t_jcommand *command = jmenuitem_getcommand(item);
        if (command && jcommand_getenummsg(command) != gensym("")) {
            if (std::find(seen.begin(), seen.end(), command) != seen.end())
                continue;
            seen.push_back(command);
        }
        entries.push_back({item, command, i});
    }
    return entries;
}

bool decode(const PostCircularMenu::Tables &tables, int id, PostCircularMenu::Choice &choice) {
    if (auto found = tables.ids.find(id); found != tables.ids.end()) {
        choice = found->second;
        return true;
    }
    // Items that the view added itself are not in ids, so the id is unpacked: 0x40007 plus the
    // flag gives slot 4, position 7. The mask works only while kSlotLimit is a power of two.
    if (id & PostCircularMenu::kEnumerated) {
        const int slot = (id >> 16) & (PostCircularMenu::kSlotLimit - 1);
        if (auto found = tables.fillers.find(slot); found != tables.fillers.end()) {
            choice = {found->second, long(id & 0xffff)};
            return true;
        }
    }
    return false;
}

// Searches submenus as well and takes the first match. On success *text is a new block that the
// caller must free with sysmem_freeptr.
bool find_text(int id, const juce::PopupMenu &menu, char **text) {
    juce::PopupMenu::MenuItemIterator it(menu, true);
    while (it.next()) {
        const juce::PopupMenu::Item &item = it.getItem();
        if (item.itemID == id && !item.isSectionHeader && !item.isSeparator) {
            const std::string copy = item.text.toStdString();
            *text = static_cast<char *>(sysmem_newptr(qlong(copy.size() + 1)));
            if (*text)
                std::memcpy(*text, copy.c_str(), copy.size() + 1);
            return *text != nullptr;
        }
    }
    return false;
}

} // namespace

PostCircularMenu::Tables::~Tables() {
    for (auto &[name, data] : this->data)
        sysmem_freeptr(data);
}

// ---- the button ----

void PostCircularMenu::paintLogoCircle(juce::Graphics &g, int origin, int diameter,
                                       bool highlighted, bool pressed) {
    juce::Colour fill = juce::Colour(0xffd8d8d8), ink = juce::Colour(0xff4a4a4a);
    jcolor_getjucecolor(gensym("patcher_circle_fill"), fill);
    jcolor_getjucecolor(gensym("patcher_circle_outline"), ink);
    const float o = float(origin), d = float(diameter);
    g.setColour(fill);
    g.fillEllipse(o, o, d, d);
    juce::Path triangle;
    // The points are fractions of the diameter. With origin 2 and diameter 20 they are (9, 7),
    // (17, 12) and (9, 17), a triangle pointing right.
    triangle.addTriangle(o + 0.35f * d, o + 0.25f * d, o + 0.75f * d, o + 0.5f * d,
                         o + 0.35f * d, o + 0.75f * d);
    g.setColour(highlighted || pressed ? ink.darker(0.7f) : ink);
    g.fillPath(triangle);
}

bool PostCircularMenu::isPointOverButton(BoxComponent *box, const juce::MouseEvent &e) {
    PatcherComponent *canvas = box->getPatcherComponent();
    if (!canvas)
        return false;
    // The event is first made relative to the canvas component and then converted, so that it
    // compares with the box's bounds in canvas units.
    const juce::MouseEvent local = e.getEventRelativeTo(canvas);
    double px = 0, py = 0;
    canvas->componentPositionToCanvas(canvas, local.x, local.y, px, py);
    double x = 0, y = 0, w = 0, h = 0;
    box->getBoundsCanvasRelative(x, y, w, h);
    if (h < kLowest)
        return false;
    const double m = BoxComponent::getMargin();
    const double left = x + m, top = y + m, bottom = y + h - m;
    // The strip leaves out a tenth of the height at each end. For a box at 100, 50 with height 20
    // and a margin of 2, it covers x from 102 up to 108 and y from 54 up to 66.
    return px >= left && px < left + kStripWidth && py >= top + h / 10 && py < bottom - h / 10;
}

// ---- the action menu ----

void PostCircularMenu::show(BoxComponent *box, PatcherComponent *canvas) {
    // The menu object lives on the stack until popup returns, which keeps the callback's owner
    // pointer valid. Selecting comes first, so the box is the view's selection when the commands
    // are asked whether they are enabled.
    if (!box || !canvas)
        return;
    PostCircularMenu menu(box, canvas);
    menu.selectBox();
    menu.makePopup();
    menu.popup();
}

PostCircularMenu::PostCircularMenu(BoxComponent *box, PatcherComponent *canvas)
    : box_(box), canvas_(canvas),
      menu_(reinterpret_cast<t_jmenu *>(jmenu_lookup(gensym("modifymenu")))) {}

// The view's "menu" reference to the box is removed here. After popup finds the box or canvas
// gone, canvas_ is null, so view() answers null and the old view is not touched.
PostCircularMenu::~PostCircularMenu() {
    if (popup_)
        jpopupmenu_setitemcallback(nullptr, nullptr);
    jpopupmenu_destroy(popup_);
    if (object *v = view())
        object_obex_storeflags(v, s("menu"), nullptr, OBEX_STORE_REF);
}

object *PostCircularMenu::view() const { return canvas_ ? canvas_->getPatcherView() : nullptr; }

object *PostCircularMenu::box() const { return box_ ? box_->getBox() : nullptr; }

// An edit in progress is ended before the box becomes the view's selection.
void PostCircularMenu::selectBox() {
    if (box_->isEditing())
        box_->endEdit();
    atom a;
    atom_setobj(&a, box());
    if (object *v = view())
        object_attr_setvalueof(v, s("selectedboxes"), 1, &a);
}

void PostCircularMenu::makePopup() {
    object *v = view();
    if (!menu_ || !v || !box())
        return;
    jpopupmenu_setitemcallback(itemCallback, this);
    popup_ = new_menu();
    set_header_color(popup_, "patcher_circle_fill");

    // The title comes from the box's own "getmenuclassname" if it has one, then from its object's,
    // and otherwise from the class name.
    symbol *classname = nullptr;
    object *o = jbox_get_object(box());
    if (zgetfn(box(), s("getmenuclassname")))
        object_method(box(), s("getmenuclassname"), &classname);
    else if (o && zgetfn(o, s("getmenuclassname")))
        object_method(o, s("getmenuclassname"), &classname);
    if (!classname)
        classname = object_classname(o ? o : box());
    jpopupmenu_addheader(popup_, classname ? classname->name : "");

    object_obex_storeflags(v, s("menu"), box(), OBEX_STORE_REF);
    long counted = 0;
    // Each listing, self-filled or plain command takes a slot of its own, even if its listing
    // turns out empty. Separators and section headers take none.
    int slot = kFirstActionSlot;
    for (const Entry &entry : entries_of(menu_)) {
        if (jmenuitem_getkind(entry.item) == 3) {
            jpopupmenu_addseparator(popup_);
            continue;
        }
        t_jcommand *command = entry.command;
        if (!command) {
            cpost("item without a command index %d\n", int(entry.index));
            continue;
        }
        if (jcommand_getenummsg(command) != gensym("")) {
            if (jcommand_getflags(command) & kSelfFillingFlag)
                addSelfFilled(command, slot++);
            else
                addListing(command, slot++, &counted);
            continue;
        }
        // A plain command: its enabler may rename it for this view.
        object_obex_storesym(v, s("getname"), gensym(""));
        const qlong enabled = jcommand_getenable(command, v);
        qlong checked = 0;
        jmenuitem_getcheck(entry.item, &checked);
        symbol *name = nullptr;
        object_obex_lookupsym(v, s("getname"), &name);
        const char *text =
            name && name->name[0] ? name->name : jcommand_getlabel(command)->name;
        if (jcommand_getflags(command) & kSectionFlag) {
            jpopupmenu_addheader(popup_, text);
            continue;
        }
        // A command beyond the last slot is left out, since its id could not be packed.
        if (slot >= kSlotLimit)
            continue;
        // The kEnumerated bit is left off, which is why highlighting a plain item is not reported
        // to the view.
        const int id = slot++ << 16;
        jpopupmenu_additem(popup_, id, text, nullptr, checked != 0, enabled == 0, nullptr);
        tables_.ids[id] = {command, 0};
        counted++;
    }
    // With nothing to choose no menu is shown. The callback is cleared here because the destructor
    // does so only while popup_ is set.
    if (!counted) {
        jpopupmenu_setitemcallback(nullptr, nullptr);
        jpopupmenu_destroy(popup_);
        popup_ = nullptr;
    }
}

void PostCircularMenu::addSelfFilled(t_jcommand *command, int slot) {
    if (slot >= kSlotLimit)
        return;
    tables_.fillers[slot] = command;
    // The view adds positions to this base to form its item ids; fillers lets decode trace them
    // back to the command.
    const long base = long((slot << 16) | kEnumerated);
    t_jpopupmenu *place = popup_;
    symbol *message = jcommand_getenummsg(command);
    if (zgetfn(view(), message))
        object_method(view(), message, box(), reinterpret_cast<void *>(base), &place);
    // The view may point place at a menu of its own. The comparison with popup_ keeps the main
    // menu from being added to itself and destroyed.
    if ((jcommand_getflags(command) & kSubmenuFlag) && place && place != popup_) {
        jpopupmenu_addsubmenu(popup_, jcommand_getlabel(command)->name, place, 0);
        jpopupmenu_destroy(place);
    }
}

void PostCircularMenu::addListing(t_jcommand *command, int slot, long *counted) {
    Listing listing(view(), command, box());
    const bool own_submenu = jcommand_getflags(command) & kSubmenuFlag;
    t_jpopupmenu *parent = popup_;
    t_jpopupmenu *current = own_submenu ? new_menu() : popup_;
    const std::string header = std::string(jcommand_getname(command)->name) + "_header";
    // Open submenus with the title each was opened under.
    std::vector<std::pair<t_jpopupmenu *, std::string>> stack;
    std::string title;
    // Closes the innermost submenu and returns to its parent and the parent's title. A submenu
    // with nothing to choose is destroyed without being added.
    auto close_one = [&] {
        auto [outer, outer_title] = stack.back();
        stack.pop_back();
        if (has_items(current))
            jpopupmenu_addsubmenu(outer, title.c_str(), current, 0);
        jpopupmenu_destroy(current);
        current = outer;
        title = outer_title;
    };
    // The index i also counts separators and submenu marks, so a position matches the view's own
    // arrays: in "A", "-", "B" the items have positions 0 and 2.
    for (long i = 0; i < listing.count; ++i) {
        symbol *name = listing.names[i];
        if (!name)
            continue;
        if (!std::strcmp(name->name, "-")) {
            jpopupmenu_addseparator(current);
        } else if (!std::strcmp(name->name, "##pushsubmenu##")) {
            stack.emplace_back(current, title);
            current = new_menu();
            // At a submenu's opening mark the data entry is read as a symbol that holds the title.
            auto *entry = listing.data ? static_cast<symbol *>(listing.data[i]) : nullptr;
            title = entry ? entry->name : "";
            jpopupmenu_addheader(current, title.c_str());
            set_header_color(current, header);
        } else if (!std::strcmp(name->name, "##popsubmenu##")) {
            // A closing mark with no submenu open is ignored.
            if (!stack.empty())
                close_one();
        } else if (add_enumerated(tables_, current, command, slot, i, name->name, listing.icon(i),
                                  listing.shortcut(i))) {
            ++*counted;
        }
    }
    // A listing that leaves submenus open still shows them.
    while (!stack.empty())
        close_one();
    if (own_submenu) {
        if (has_items(current))
            jpopupmenu_addsubmenu(parent, jcommand_getlabel(command)->name, current, 0);
        jpopupmenu_destroy(current);
    }
    // Done last, because the loop above still reads titles from listing.data, which take_data sets
    // to null.
    store_data(tables_, command, listing.take_data());
}

int PostCircularMenu::popup() {
    if (!popup_)
        return 0;
    // The popup call returns only when the menu closes, and either component may be deleted by
    // then; these pointers turn null if so.
    juce::Component::SafePointer<BoxComponent> box_alive(box_);
    juce::Component::SafePointer<PatcherComponent> canvas_alive(canvas_);
    double x = 0, y = 0, w = 0, h = 0;
    box_->getBoundsCanvasRelative(x, y, w, h);
    int sx = 0, sy = 0;
    // The anchor is the middle of the box's left edge, in screen coordinates.
    canvas_->canvasToScreen(x, y + h / 2, sx, sy);
    object *b = box(), *v = view();
    const int chosen = jpopupmenu_popup_centered(popup_, {double(sx), double(sy)}, 0);
    jpopupmenu_setitemcallback(nullptr, nullptr);
    // The box or its view may have gone while the menu was up.
    if (!box_alive || !canvas_alive) {
        box_ = nullptr;
        canvas_ = nullptr;
        tracked_command_ = nullptr;
        return 0;
    }
    // The view hears that tracking has ended before it receives the choice.
    endTracking(nullptr);
    if (chosen)
        popupAction(menu_, b, popup_, chosen, &tables_, v, true);
    return chosen;
}

// ---- following the highlighted item ----

void PostCircularMenu::itemCallback(void *owner, const char *text, int id, int flag1, int flag2,
                                    int flag3, void *component) {
    if (owner)
        static_cast<PostCircularMenu *>(owner)->doItemCallback(text, id, flag1, flag2, flag3,
                                                               component);
}

void PostCircularMenu::doItemCallback(const char *text, int id, int flag1, int flag2, int flag3,
                                      void *component) {
    Choice choice{};
    // Moving from one enumerated item to another sends the new one without an end message between.
    // Anything else, such as a plain item or a set flag3, ends the tracking.
    if (text && id != 0 && id != kNoItem && !flag3 && (id & kEnumerated) &&
        decode(tables_, id, choice) && view()) {
        object_method(view(), s("enumitemtrack"), jcommand_getname(choice.command), box(), text,
                      reinterpret_cast<void *>(choice.position),
                      reinterpret_cast<void *>(long(flag1)), reinterpret_cast<void *>(long(flag2)),
                      component);
        tracked_command_ = choice.command;
        tracked_id_ = id;
        return;
    }
    endTracking(component);
}

void PostCircularMenu::endTracking(void *component) {
    if (!tracked_command_)
        return;
    // Cleared before the message goes out, so the end is reported once even if the call leads back
    // here.
    t_jcommand *command = std::exchange(tracked_command_, nullptr);
    tracked_id_ = 0;
    if (object *v = view())
        object_method(v, s("enumitemtrack"), jcommand_getname(command), box(), nullptr, nullptr,
                      nullptr, nullptr, component);
}

// ---- answering the choice ----

bool PostCircularMenu::getItemText(int id, const juce::PopupMenu &menu, char **text) {
    return find_text(id, menu, text);
}

// Items in the top menu itself are passed over; only its submenus, at any depth, are searched.
bool PostCircularMenu::getSubmenuItemText(int id, const juce::PopupMenu &menu, char **text) {
    juce::PopupMenu::MenuItemIterator it(menu);
    while (it.next())
        if (const juce::PopupMenu *sub = it.getItem().subMenu.get())
            if (find_text(id, *sub, text))
                return true;
    return false;
}

void PostCircularMenu::popupAction(t_jmenu *, object *box, t_jpopupmenu *popup, int chosen,
                                   Tables *tables, object *view, bool searchSubmenus) {
    Choice choice{};
    if (!tables || !decode(*tables, chosen, choice) || !choice.command) {
        cpost("no menu item found %d %d\n", (chosen >> 16) & ~0x4000, chosen & 0xffff);
        return;
    }
    char *text = nullptr;
    if (popup) {
        const juce::PopupMenu &menu = *jpopupmenu_getjucemenu(popup);
        // An item of a command with its own submenu is looked for only inside submenus, and only
        // if the caller asked for that.
        if (searchSubmenus && (jcommand_getflags(choice.command) & kSubmenuFlag))
            getSubmenuItemText(chosen, menu, &text);
        else
            getItemText(chosen, menu, &text);
    }
    sendPopupResultMesssage(box, view, choice.position, tables, text, choice.command);
    // The text can go now, because the message carries it as a symbol.
    sysmem_freeptr(text);
}

void PostCircularMenu::sendPopupResultMesssage(object *box, object *view, long position,
                                               Tables *tables, const char *text,
                                               t_jcommand *command) {
    symbol *name = jcommand_getname(command);
    // Stays null for a command that stored no array. The tables keep ownership, so the receiver
    // may use the pointer only until they are destroyed.
    void **data = nullptr;
    if (tables)
        if (auto found = tables->data.find(name); found != tables->data.end())
            data = found->second;
    atom argv[4];
    atom_setlong(&argv[0], position);
    atom_setsym(&argv[1], gensym(text ? text : ""));
    atom_setobj(&argv[2], box);
    atom_setobj(&argv[3], data);
    // A command whose target is "qor" goes to the object bound to that symbol, others to the view.
    // With no receiver nothing is sent.
    object *receiver = jcommand_gettarget(command) == gensym("qor") ? gensym("qor")->thing : view;
    if (receiver)
        object_method_typed(receiver, name, 4, argv, nullptr);
}

// ---- the inlet menu ----

void PostCircularMenu::showInletMenu(BoxComponent *boxc, object *view, int, int) {
    auto *menu = reinterpret_cast<t_jmenu *>(jmenu_lookup(gensym("boxinletmenu")));
    object *box = boxc ? boxc->getBox() : nullptr;
    if (!menu || !box || !view)
        return;
    t_jpopupmenu *popup = new_menu();
    Tables tables;
    for (const Entry &entry : entries_of(menu)) {
        t_jcommand *command = entry.command;
        if (!command || jcommand_getenummsg(command) == gensym(""))
            continue;
        // The slot follows the entry's place in the menu, so skipped entries leave gaps.
        // add_enumerated refuses a slot that is too high.
        const int slot = kFirstInletSlot + int(entry.index);
        Listing listing(view, command, box);
        set_header_color(popup, std::string(jcommand_getname(command)->name) + "_header");
        jpopupmenu_addheader(popup, jcommand_getlabel(command)->name);
        for (long i = 0; i < listing.count; ++i) {
            symbol *name = listing.names[i];
            // This menu is flat: submenu marks are skipped and the items between them land
            // directly under the command's header.
            if (!name || !std::strncmp(name->name, "##", 2))
                continue;
            if (!std::strcmp(name->name, "-"))
                jpopupmenu_addseparator(popup);
            else
                add_enumerated(tables, popup, command, slot, i, name->name, listing.icon(i),
                               listing.shortcut(i));
        }
        store_data(tables, command, listing.take_data());
    }
    const int chosen = jpopupmenu_popup_abovebox(popup, box, view, 0, 0);
    if (chosen)
        popupAction(menu, box, popup, chosen, &tables, view, false);
    jpopupmenu_destroy(popup);
}
