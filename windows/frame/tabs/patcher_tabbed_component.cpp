/*
** windows/frame/tabs/patcher_tabbed_component.cpp
** The tabs of a patcher window. Each rebuild keeps what the user sees:
** the records of entries still listed keep their views (and canvases), and
** the view that was in front stays in front. Choosing a tab makes its view
** the window's active one.
*/
#include "windows/frame/tabs/patcher_tabbed_component.h"

#include "windows/frame/tabs/patcher_tab_bar_button.h"
#include "windows/frame/tabs/tab_data.h"
#include "windows/frame/tabs/tabbed_button_bar_mouse_listener.h"
#include "windows/menus/jmenu_popup.h"

#include "graphics/lookandfeel/qor_look_and_feel.h"
#include "patcher/tabs/patcher_tabs.h"
#include "qor/attr.h"
#include "qor/linklist.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/patcher.h"
#include "qor/symbol.h"
#include "qor/translation.h"

#include <string>
#include <vector>

namespace {

// Carries an integer in a pointer argument of object_method().
void *word(qlong value) { return reinterpret_cast<void *>(value); }

// Where a tab menu opens: under the component, at its left edge.
qor::PopupRequest request_below(object *window, const juce::Component &c,
                                std::vector<qor::PopupItem> items) {
    const juce::Rectangle<int> r = c.getScreenBounds();
    return {window, r.getX(), r.getBottom(), std::move(items)};
}

} // namespace

// ---- the tab bar ----

PatcherTabbedComponent::ButtonBar::ButtonBar(PatcherTabbedComponent &tabs)
    : juce::TabbedButtonBar(juce::TabbedButtonBar::TabsAtTop), owner(tabs) {}

// The toolkit's own bar is what swaps the page shown by the tabbed component, so the change is
// passed on to it. Without this the tab would change and the page would not.
void PatcherTabbedComponent::ButtonBar::currentTabChanged(int index, const juce::String &name) {
    if (!owner.ending_ && owner.toolkitbar_)
        owner.toolkitbar_->currentTabChanged(index, name);
}

void PatcherTabbedComponent::ButtonBar::popupMenuClickOnTab(int index, const juce::String &name) {
    owner.popupMenuClickOnTab(index, name);
}

juce::TabBarButton *PatcherTabbedComponent::ButtonBar::createTabButton(const juce::String &name,
                                                                       int index) {
    return owner.createTabButton(name, index);
}

// The toolkit adds this button when the tabs do not fit. It is found as the child that is a button
// but not a tab, and is null until it exists.
juce::Button *PatcherTabbedComponent::ButtonBar::getExtrasButton() const {
    for (juce::Component *child : getChildren())
        if (!dynamic_cast<juce::TabBarButton *>(child))
            if (auto *button = dynamic_cast<juce::Button *>(child))
                return button;
    return nullptr;
}

void PatcherTabbedComponent::ButtonBar::resized() {
    // The toolkit's layout goes first, as it may create the extras button; the button's click is
    // then pointed at this bar's menu instead of the toolkit's.
    juce::TabbedButtonBar::resized();
    if (juce::Button *extras = getExtrasButton())
        extras->onClick = [this] { showExtraItemsMenu(); };
}

// Lists the tabs whose buttons are hidden for lack of room. Tab i gets the id 1000 + i, so an
// answer of 1003 selects tab 3, while a smaller positive answer goes to the documentation submenu.
void PatcherTabbedComponent::ButtonBar::showExtraItemsMenu() {
    if (owner.menushowing)
        return;
    std::vector<qor::PopupItem> items;
    int documentation = -1;
    const juce::StringArray names = getTabNames();
    for (int i = 0; i < getNumTabs(); ++i) {
        juce::TabBarButton *button = getTabButton(i);
        if (!button || button->isVisible())
            continue;
        qor::PopupItem item;
        if (names[i] == "?") {
            // A second hidden "?" tab adds nothing; the menu has one documentation entry.
            if (documentation >= 0)
                continue;
            qor::PopupItem separator;
            separator.separator = true;
            items.push_back(separator);
            item.text = str_tr("Documentation");
            // The index the entry is about to take, counted after the separator: with two hidden
            // tabs before it, the separator is at 2 and the entry at 3.
            documentation = int(items.size());
        } else {
            item.text = names[i].toStdString();
            item.id = 1000 + i;
            item.enabled = true;
            item.checked = i == getCurrentTabIndex();
        }
        items.push_back(std::move(item));
    }
    object *list = nullptr;
    if (documentation >= 0)
        object_method(owner.ownerview, gensym("tabmenu"), const_cast<char *>("?"),
                      &items[size_t(documentation)].submenu, &list);
    juce::Component *under = getExtrasButton();
    // The request gets a copy of the items, so the submenu is still here to go with
    // tabmenu_result.
    qor::PopupRequest request = request_below(owner.windowholder, under ? *under : *this, items);
    // The tabbed component, and this bar with it, may be deleted while the menu is open, so
    // neither is touched afterwards unless this pointer still holds.
    juce::Component::SafePointer<PatcherTabbedComponent> alive(&owner);
    owner.menushowing = true;
    const qlong chosen = qor::popup_items(request);
    if (alive) {
        owner.menushowing = false;
        if (chosen >= 1000)
            setCurrentTabIndex(int(chosen - 1000));
        else if (chosen > 0 && documentation >= 0)
            object_method(owner.ownerview, gensym("tabmenu_result"), const_cast<char *>("?"),
                          &items[size_t(documentation)].submenu, word(chosen));
    }
    // The items are dropped before the list that tabmenu returned with them. Both are locals, so
    // this is done even if the component has gone.
    items.clear();
    if (list)
        object_free(list);
}

// ---- the tabbed component ----

PatcherTabbedComponent::PatcherTabbedComponent(object *view)
    : juce::TabbedComponent(juce::TabbedButtonBar::TabsAtTop), windowholder(nullptr),
      ownerview(view) {
    // The toolkit's bar leaves the screen but is kept, because ButtonBar still sends it the tab
    // changes. The replacement has to be in place before the mouse listener is made, since the
    // listener is given that bar.
    removeChildComponent(tabs.get());
    toolkitbar_ = std::move(tabs);
    tabs = std::make_unique<ButtonBar>(*this);
    addAndMakeVisible(tabs.get());
    setOutline(0);
    if (ownerview)
        object_method(ownerview, gensym("getholder"), &windowholder);
    mouselistener = std::make_unique<TabbedButtonBarMouseListener>(*this, *tabs);
    juce::Desktop::getInstance().addFocusChangeListener(this);
}

PatcherTabbedComponent::~PatcherTabbedComponent() {
    // The listeners go first, while the bar still exists. ending_ is set before the tabs are
    // cleared, so that the clearing activates no view and sends nothing to the toolkit's bar. The
    // tabs go before the records whose components they show.
    juce::Desktop::getInstance().removeFocusChangeListener(this);
    mouselistener.reset();
    ending_ = true;
    clearTabs();
    tabdata.clear();
}

PatcherTabbedComponent::ButtonBar &PatcherTabbedComponent::getButtonBar() const {
    // The cast holds because the constructor puts a ButtonBar in tabs.
    return static_cast<ButtonBar &>(*tabs);
}

juce::TabBarButton *PatcherTabbedComponent::createTabButton(const juce::String &name, int) {
    return new PatcherTabBarButton(name, *tabs, *this);
}

// Rebuilds the tabs from the patcher's entries. The records are all marked, those still listed are
// unmarked as their tabs are added again, and the rest are deleted. rebuilding_ holds back the
// activations that the clearing and adding would cause.
void PatcherTabbedComponent::updateTabs() {
    object *patcher = ownerview
                          ? static_cast<object *>(object_attr_getobj(ownerview, gensym("patcher")))
                          : nullptr;
    if (!patcher)
        return;
    // Noted before the tabs are cleared. Its record may be deleted below, so afterwards it is only
    // compared and not used as an object.
    object *front = getCurrentTabPatcherview();
    rebuilding_ = true;
    for (TabData *record : tabdata)
        record->pendingfree = true;
    clearTabs();
    if (linklist *entries = jpatcher_gettabs(patcher))
        for (qlong i = 0, n = linklist_getsize(entries); i < n; ++i)
            if (auto *entry = static_cast<object *>(linklist_getindex(entries, i)))
                addPatchertabIfNeededElseUpdateName(entry);
    deletePendingFreeOnAllTabData();
    // The view is looked up again because its index may have moved: if the first of three tabs
    // goes while the third is in front, index 2 becomes 1. A front view that has gone gives -1,
    // and the first tab is chosen.
    const int index = getIndexForPatcherview(front);
    setCurrentTabIndex(index < 0 ? 0 : index, true);
    rebuilding_ = false;
    // One activation per rebuild, whether or not the front tab moved.
    if (getNumTabs() > 0)
        activateCurrentTabPatcherview();
}

void PatcherTabbedComponent::addPatchertabIfNeededElseUpdateName(object *entry) {
    TabData *record = nullptr;
    for (TabData *r : tabdata)
        if (r->tabentry == entry)
            record = r;
    // A record is matched by its entry, so a renamed tab keeps its view and just gets the new
    // title.
    if (record)
        record->pendingfree = false;
    else
        record = tabdata.add(new TabData(ownerview, entry));
    symbol *name = object_attr_getsym(entry, gensym("tabname"));
    // The last argument keeps the tabbed component from deleting the page when its tab is cleared,
    // which lets a kept record show the same component again.
    addTab(juce::String::fromUTF8(name ? name->name : ""), juce::Colours::white, record->component,
           false);
    resized();
}

void PatcherTabbedComponent::deletePendingFreeOnAllTabData() {
    // Runs backwards so that a removal does not shift the records still to be checked.
    for (int i = tabdata.size(); --i >= 0;)
        if (tabdata[i]->pendingfree)
            tabdata.remove(i);
}

// Matches by component and not by index: new records are added at the end while the tabs follow
// the entry list, so the two orders can differ.
TabData *PatcherTabbedComponent::recordForTab(int index) const {
    juce::Component *content = getTabContentComponent(index);
    if (!content)
        return nullptr;
    for (TabData *record : tabdata)
        if (record->component == content)
            return record;
    return nullptr;
}

object *PatcherTabbedComponent::getPatcherviewForTab(int index) const {
    TabData *record = recordForTab(index);
    return record ? record->view : nullptr;
}

int PatcherTabbedComponent::getIndexForPatcherview(object *view) const {
    // A null view ends the loop at once and gives -1, so it cannot match a tab that has no record.
    for (int i = 0; view && i < getNumTabs(); ++i)
        if (getPatcherviewForTab(i) == view)
            return i;
    return -1;
}

object *PatcherTabbedComponent::getCurrentTabPatcherview() const {
    return getPatcherviewForTab(getCurrentTabIndex());
}

void PatcherTabbedComponent::currentTabChanged(int, const juce::String &) {
    // updateTabs() makes its own single activation once the rebuild is done.
    if (!rebuilding_ && !ending_)
        activateCurrentTabPatcherview();
}

void PatcherTabbedComponent::activateCurrentTabPatcherview() {
    TabData *record = recordForTab(getCurrentTabIndex());
    // A tab without a record falls back to the view that owns the tabs.
    object *view = record ? record->view : ownerview;
    if (view) {
        object_method(view, gensym("activate"), word(1));
        if (object *application = gensym("qor")->thing)
            object_attr_setobj(application, gensym("activewindow"), windowholder);
        object_method(view, gensym("refreshtoolbars"));
        if (ownerview)
            object_notify(ownerview, gensym("activeviewchanged"), view);
    }
    // The focus goes back to what last had it on this page, but only if that is on screen and can
    // take it.
    if (record && record->lastfocused && record->lastfocused->isShowing())
        record->lastfocused->grabKeyboardFocus();
}

void PatcherTabbedComponent::globalFocusChanged(juce::Component *focused) {
    juce::Component *content = getCurrentContentComponent();
    TabData *record = recordForTab(getCurrentTabIndex());
    // Only a focus inside the current page is noted. When it moves to the tab bar or elsewhere,
    // the record keeps its last component for the next activation.
    if (focused && content && record && (content == focused || content->isParentOf(focused)))
        record->lastfocused = focused;
}

void PatcherTabbedComponent::paint(juce::Graphics &g) {
    if (!dynamic_cast<QorLookAndFeel *>(&getLookAndFeel()))
        return;
    juce::Graphics::ScopedSaveState state(g);
    g.reduceClipRegion(tabs->getBounds());
    QorLookAndFeel::paintBarBackground(g, tabs->getWidth(), tabs->getHeight());
}

void PatcherTabbedComponent::showSeeAlsoMenu(juce::Component *button, const juce::String &name) {
    if (menushowing || !button)
        return;
    menushowing = true;
    // Kept in a local because both messages take a pointer to its characters, the second one after
    // the menu has closed.
    const std::string text = name.toStdString();
    std::vector<qor::PopupItem> menu;
    object *list = nullptr;
    object_method(ownerview, gensym("tabmenu"), const_cast<char *>(text.c_str()), &menu, &list);
    juce::Component::SafePointer<PatcherTabbedComponent> alive(this);
    const qlong chosen = qor::popup_items(request_below(windowholder, *button, menu));
    // An answer of 0 means nothing was chosen. The component may also have been deleted while the
    // menu was open, in which case its members must not be read.
    if (alive && chosen)
        object_method(ownerview, gensym("tabmenu_result"), const_cast<char *>(text.c_str()), &menu,
                      word(chosen));
    // The menu goes before the list that came with it, and the list is freed whether or not the
    // component is still there.
    menu.clear();
    if (alive)
        menushowing = false;
    if (list)
        object_free(list);
}
