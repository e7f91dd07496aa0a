/*
** windows/menubar/popup_menus.cpp
** Context menus: conversion to the shown form, numbering the items a user
** can choose so that the answer tells the item's id and its place in its
** own menu, and tracking the menu in the nested run loop.
*/
#include "windows/menubar/popup_menus.h"

#include "graphics/popupmenu/jpopupmenu_record.h"
#include "windows/dialogs/dialog_modal.h"
#include "windows/menus/jmenu.h"

#include "core/utilities/c_edge.h"

#include <memory>
#include <vector>

namespace {

qor::PopupMenuResponderSlot g_responder{nullptr, nullptr};

// The text before the first "<end>", case ignored.
juce::String cut_at_end(const juce::String &text) {
    const int end = text.indexOfIgnoreCase("<end>");
    return end < 0 ? text : text.substring(0, end);
}

// What a chosen result number stands for.
struct Leaf {
    int id;    // the item's id (its tag)
    int index; // 1-based, in its own menu
};

// Every item a user can choose gets the next result number.
juce::PopupMenu number_leaves(const juce::PopupMenu &menu, std::vector<Leaf> &leaves) {
    juce::PopupMenu shown;
    int index = 0;
    for (juce::PopupMenu::MenuItemIterator it(menu, false); it.next();) {
        const juce::PopupMenu::Item &item = it.getItem();
        ++index;
        juce::PopupMenu::Item copy;
        copy.text = item.text;
        copy.isEnabled = item.isEnabled;
        copy.isTicked = item.isTicked;
        copy.isSeparator = item.isSeparator;
        copy.isSectionHeader = item.isSectionHeader;
        if (item.subMenu) {
            copy.subMenu = std::make_unique<juce::PopupMenu>(number_leaves(*item.subMenu, leaves));
        } else if (!item.isSeparator && !item.isSectionHeader) {
            leaves.push_back({item.itemID, index});
            copy.itemID = static_cast<int>(leaves.size());
        }
        shown.addItem(std::move(copy));
    }
    return shown;
}

// Highlighting shows the command's clue; the table is there only while
// a menu tracks.
struct ClueCallback : juce::PopupMenu::Callback {
    const std::vector<Leaf> *leaves = nullptr;
    void mouseOverMenuItem(const juce::String &, int itemID, bool, bool, bool separator,
                           juce::Component *) override {
        if (!leaves || separator || itemID < 1 || static_cast<size_t>(itemID) > leaves->size())
            return;
        jmenu_showcmdclue((*leaves)[static_cast<size_t>(itemID) - 1].id);
    }
};

ClueCallback &clue_callback() {
    static ClueCallback callback;
    return callback;
}

// The callback knows the menu's items only while it tracks.
class ClueTable {
public:
    explicit ClueTable(const std::vector<Leaf> &leaves) : before_(clue_callback().leaves) {
        clue_callback().leaves = &leaves;
    }
    ~ClueTable() { clue_callback().leaves = before_; }
    ClueTable(const ClueTable &) = delete;
    ClueTable &operator=(const ClueTable &) = delete;

private:
    const std::vector<Leaf> *before_;
};

// The toolkit's depth, 0 while a menu tracks and back afterwards, also
// when an exception passes.
class OutermostEvents {
public:
    OutermostEvents() : manager_(juce::MessageManager::getInstanceWithoutCreating()) {
        if (manager_) {
            saved_ = manager_->getEventContextDepth();
            manager_->setEventContextDepth(0);
        }
    }
    ~OutermostEvents() {
        if (manager_)
            manager_->setEventContextDepth(saved_);
    }
    OutermostEvents(const OutermostEvents &) = delete;
    OutermostEvents &operator=(const OutermostEvents &) = delete;

private:
    juce::MessageManager *manager_;
    int saved_ = 0;
};

} // namespace

namespace qor {

PopupMenuResponderSlot popupmenu_setresponder(PopupMenuResponder responder, void *context) {
    const PopupMenuResponderSlot old = g_responder;
    g_responder = {responder, responder ? context : nullptr};
    return old;
}

int popupmenu_track(const juce::PopupMenu &menu, const juce::PopupMenu::Options &options) {
    if (!dialog_canshow() || menu.getNumItems() == 0)
        return 0;
    const OutermostEvents outermost;
    juce::PopupMenu shown(menu);
    return dialog_wait(
        [&](DialogAnswer answer) { shown.showMenuAsync(options, std::move(answer)); },
        [] { juce::PopupMenu::dismissAllActiveMenus(); });
}

} // namespace qor

extern "C" {

juce::PopupMenu *cocoa_utils_convert_juce_to_nsmenu(const juce::PopupMenu &menu) {
    return qor::edge(static_cast<juce::PopupMenu *>(nullptr), [&] {
        auto converted = std::make_unique<juce::PopupMenu>();
        for (juce::PopupMenu::MenuItemIterator it(menu, false); it.next();) {
            const juce::PopupMenu::Item &item = it.getItem();
            const juce::String text = cut_at_end(item.text);
            if (item.isSeparator) {
                converted->addSeparator();
            } else if (item.isSectionHeader) {
                converted->addSectionHeader(text);
            } else {
                juce::PopupMenu::Item plain(text);
                plain.itemID = item.itemID;
                plain.isEnabled = item.isEnabled;
                if (item.subMenu) {
                    std::unique_ptr<juce::PopupMenu> sub(cocoa_utils_convert_juce_to_nsmenu(*item.subMenu));
                    plain.subMenu = sub ? std::move(sub) : std::make_unique<juce::PopupMenu>();
                } else {
                    plain.isTicked = item.isTicked;
                }
                converted->addItem(std::move(plain));
            }
        }
        return converted.release();
    });
}

void cocoa_utils_popup(juce::PopupMenu *menu, juce::Component *view, long, long, long *index,
                       long *command) {
    long chosenIndex = 0, chosenCommand = 0;
    if (menu) {
        std::vector<Leaf> leaves;
        juce::PopupMenu shown = number_leaves(*menu, leaves);
        const int result = qor::edge(0, [&] {
            const OutermostEvents outermost;
            if (g_responder.responder)
                return g_responder.responder(g_responder.context, shown);
            const ClueTable table(leaves);
            auto options = juce::PopupMenu::Options().withCallback(&clue_callback());
            if (view)
                options = options.withTargetComponent(view);
            // The program's own pop-up menu in the first standard style,
            // so that a model menu looks as every other menu does.
            const std::unique_ptr<t_jpopupmenu, void (*)(t_jpopupmenu *)> own(jpopupmenu_create(),
                                                                              jpopupmenu_destroy);
            if (!own)
                return 0;
            jpopupmenu_setstandardstyle(own.get(), 1, 0, 0);
            static_cast<juce::PopupMenu &>(*own) = shown;
            own->setLookAndFeel(&own->look);
            return qor::popupmenu_track(*own, options.withMousePosition());
        });
        if (result > 0 && static_cast<size_t>(result) <= leaves.size()) {
            chosenIndex = leaves[static_cast<size_t>(result) - 1].index;
            chosenCommand = leaves[static_cast<size_t>(result) - 1].id;
        }
    }
    if (index)
        *index = chosenIndex;
    if (command)
        *command = chosenCommand;
}

} // extern "C"
