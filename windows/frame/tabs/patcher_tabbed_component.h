/*
** windows/frame/tabs/patcher_tabbed_component.h
** The tabs of a patcher window: while the patcher's tab list is not
** empty, this takes the canvas's place in the window's frame and shows
** one page per entry, each the canvas of a view of the entry's patcher.
** The tab bar adds the documentation tab's menu, a context menu, and a
** menu of its own for the tabs that do not fit. Main thread only.
*/
#pragma once

#include "qor/types.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

struct TabData;
class TabbedButtonBarMouseListener;

class PatcherTabbedComponent : public juce::TabbedComponent, public juce::FocusChangeListener {
public:
    // The tab bar: the toolkit's, except that its own menu of the tabs
    // that do not fit is replaced by ours.
    class ButtonBar : public juce::TabbedButtonBar {
    public:
        explicit ButtonBar(PatcherTabbedComponent &owner);

        void currentTabChanged(int index, const juce::String &name) override;
        void popupMenuClickOnTab(int index, const juce::String &name) override;
        juce::TabBarButton *createTabButton(const juce::String &name, int index) override;
        // Hidden tabs by title, with ids 1000 + the tab's index; a hidden
        // "?" tab brings the documentation menu as a submenu.
        virtual void showExtraItemsMenu();

        // The toolkit's layout, after which its button for the hidden
        // tabs (while there is one) opens our menu.
        void resized() override;
        // That button, or null while every tab fits.
        juce::Button *getExtrasButton() const;

        PatcherTabbedComponent &owner;
    };

    // The view is the window's own; its holder is asked once, here.
    explicit PatcherTabbedComponent(object *view);
    ~PatcherTabbedComponent() override;

    void currentTabChanged(int index, const juce::String &name) override;
    juce::TabBarButton *createTabButton(const juce::String &name, int index) override;
    void globalFocusChanged(juce::Component *focused) override;
    void paint(juce::Graphics &g) override;

    // Rebuilds the tabs from the patcher's tab list, keeping the records
    // (and views) of entries still there and the current tab's view.
    void updateTabs();
    void addPatchertabIfNeededElseUpdateName(object *entry);
    object *getPatcherviewForTab(int index) const;
    int getIndexForPatcherview(object *view) const;
    object *getCurrentTabPatcherview() const;
    void activateCurrentTabPatcherview();
    void deletePendingFreeOnAllTabData();
    void showSeeAlsoMenu(juce::Component *button, const juce::String &name);

    ButtonBar &getButtonBar() const;

    object *windowholder;
    object *ownerview;
    juce::OwnedArray<TabData> tabdata;
    bool menushowing = false;
    std::unique_ptr<TabbedButtonBarMouseListener> mouselistener;

private:
    TabData *recordForTab(int index) const;

    // The toolkit's own bar, never shown: its change message is the one
    // way to run the toolkit's page switching for a bar of our own.
    std::unique_ptr<juce::TabbedButtonBar> toolkitbar_;
    bool rebuilding_ = false;
    bool ending_ = false;
};
