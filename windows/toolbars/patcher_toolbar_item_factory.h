/*
** windows/toolbars/patcher_toolbar_item_factory.h
** What a patcher toolbar is built of: the items of one toolbar definition
** of the interface file, numbered by place from 1, the special names
** turned into separators, spacers and quarter spacers, and margins at both
** ends of a vertical toolbar. The records belong to the command model.
*/
#pragma once

#include "qor/types.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

class PatcherToolbarComponent;
struct _jtoolbaritem;

class PatcherToolbarItemFactory : public juce::ToolbarItemFactory {
public:
    // The ids of the items made from no record.
    enum SpecialIds : int {
        separatorId = -1,     // "-"
        fixedSpacerId = -2,   // " "
        flexSpacerId = -3,    // "--"
        quarterSpacerId = -100, // ":"
        marginId = -101       // both ends of a vertical toolbar
    };

    // A spacer a quarter of the toolbar's thickness.
    class Spacer : public juce::ToolbarItemComponent {
    public:
        Spacer();
        bool getToolbarItemSizes(int thickness, bool vertical, int &preferred, int &least,
                                 int &most) override;
        void paintButtonArea(juce::Graphics &, int, int, bool, bool) override {}
        void contentAreaChanged(const juce::Rectangle<int> &) override {}
    };

    // Room as long as the toolbar is thick at each end of a vertical one.
    class MarginComponent : public juce::ToolbarItemComponent {
    public:
        explicit MarginComponent(PatcherToolbarComponent *toolbar);
        bool getToolbarItemSizes(int thickness, bool vertical, int &preferred, int &least,
                                 int &most) override;
        void paintButtonArea(juce::Graphics &, int, int, bool, bool) override {}
        void contentAreaChanged(const juce::Rectangle<int> &) override {}

    private:
        PatcherToolbarComponent *toolbar_;
    };

    // Reads the definition of the name for the toolbar's side.
    PatcherToolbarItemFactory(PatcherToolbarComponent *toolbar, symbol *name, int position);

    void getAllToolbarItemIds(juce::Array<int> &ids) override;
    void getDefaultItemSet(juce::Array<int> &ids) override;
    juce::ToolbarItemComponent *createItem(int itemId) override;

    // Appends a record the caller keeps alive.
    void appendItem(_jtoolbaritem *item) { items_.push_back(item); }
    const std::vector<_jtoolbaritem *> &getItems() const { return items_; }
    symbol *getDefinitionName() const { return definition_; }
    // Refreshes every item from the command model's states.
    void updateToolbar();
    // Whether the command model has replaced or forgotten the definition
    // since the items were read: they must not be touched, only rebuilt.
    bool isStale() const;

    // The id of the item at 0-based place i with this name.
    static int idForName(symbol *name, int place);
    // The quarter spacer's preferred and largest size for a thickness.
    static int quarterSpacerSize(int thickness, bool onPalette);
    // The definition a toolbar name gives a side: the group's entry, else
    // the name itself for the bottom; null for none.
    static symbol *definitionFor(symbol *name, int position);

private:
    bool isVertical() const;

    PatcherToolbarComponent *toolbar_;
    symbol *definition_ = nullptr;
    void *record_ = nullptr; // the definition as read, compared only
    int position_;
    std::vector<_jtoolbaritem *> items_;
    // The window's activity at the last refresh: -1 before the first.
    int lastActive_ = -1;
};
