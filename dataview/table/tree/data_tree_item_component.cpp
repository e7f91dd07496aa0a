/*
** dataview/table/tree/data_tree_item_component.cpp
** A tree item: its callbacks, its paint with the alternate-row stripe,
** and its object freed with it.
*/
#include "dataview/table/tree/data_tree_item_component.h"
#include "dataview/table/tree/data_tree_component.h"
#include "graphics/color/color_convert.h"

#include "qor/help.h"
#include "qor/message.h"
#include "qor/sysmem.h"

namespace {
// Connects one toolkit tree item to its tree object. User actions and paint requests go through
// view(), which finds the owning view, and then to the callback held there, with the tree and item
// as arguments; a callback that is not set is passed over. The component and its object point at
// each other, so whichever goes first clears the other's pointer.
constexpr float kFontSize = 14.0f;
constexpr int kTextHeight = 20;
} // namespace

DataTreeItemComponent::DataTreeItemComponent(t_jdatatreeitem *i, symbol *n, void *d) : item(i), name(n), data(d) {
    setLinesDrawnForSubItems(true);
}

DataTreeItemComponent::~DataTreeItemComponent() {
    clearSubItems(); // children first, each freeing its own object
    if (item) {
        t_jdatatreeitem *gone = item;
        item = nullptr;
        // Both links are cut before the object is told to free itself, so that its free method
        // finds no component and does not reach back into this one.
        gone->component = nullptr;
        object_method(gone, gensym("free_cb"));
    }
}

// An item whose object was freed first has nothing left to call back.
DataTreeComponent *DataTreeItemComponent::view() const {
    return item ? dynamic_cast<DataTreeComponent *>(getOwnerView()) : nullptr;
}

bool DataTreeItemComponent::mightContainSubItems() {
    DataTreeComponent *v = view();
    if (v && v->subitems) {
        // Starts at 0, so a callback that writes nothing means no sub-items. Without a callback
        // the count of actual children decides.
        char has = 0;
        v->subitems(v->tree, item, &has);
        return has != 0;
    }
    return getNumSubItems() > 0;
}

void DataTreeItemComponent::itemOpennessChanged(bool isNowOpen) {
    if (DataTreeComponent *v = view(); v && v->openclose)
        v->openclose(v->tree, item, isNowOpen ? 1 : 0);
}

juce::Point<qlong> DataTreeItemComponent::positionOf(const juce::MouseEvent &e) const {
    return {qlong(e.x), qlong(e.y)};
}

void DataTreeItemComponent::itemClicked(const juce::MouseEvent &e) {
    if (DataTreeComponent *v = view(); v && v->click) {
        const auto p = positionOf(e);
        v->click(v->tree, item, p.x, p.y);
    }
}

void DataTreeItemComponent::itemDoubleClicked(const juce::MouseEvent &e) {
    if (DataTreeComponent *v = view(); v && v->dblclick) {
        const auto p = positionOf(e);
        v->dblclick(v->tree, item, p.x, p.y);
    }
}

void DataTreeItemComponent::itemSelectionChanged(bool isNowSelected) {
    if (DataTreeComponent *v = view(); v && v->select)
        v->select(v->tree, item, isNowSelected ? 1 : 0);
}

void DataTreeItemComponent::paintItem(juce::Graphics &g, int width, int) {
    DataTreeComponent *v = view();
    // With a reserved callback set, nothing is drawn here.
    if (!v || v->reserved)
        return;
    jrgba colour = {0, 0, 0, 1};
    DATATREEITEM_STYLE style = 0;
    DATATREEITEM_ALIGN align = juce::Justification::left;
    char *text = nullptr;
    qlong length = 0;
    if (v->gettextcolor)
        v->gettextcolor(v->tree, item, &colour);
    if (v->gettextstyle)
        v->gettextstyle(v->tree, item, &style, &align);
    if (v->gettext)
        v->gettext(v->tree, item, &text, &length);
    symbol *font = systemfontsym();
    g.setFont(juce::Font(juce::String::fromUTF8(font ? font->name : ""), kFontSize, int(style)));
    const juce::Rectangle<int> area(0, 0, width, kTextHeight);
    // Stripe, selection and text go on in this order. Both tints are half transparent, so a
    // selected odd row shows the two together.
    if (getRowNumberInTree() % 2 != 0) {
        g.setColour(juce::Colours::honeydew.withAlpha(0.5f));
        g.fillRect(area);
    }
    if (isSelected()) {
        g.setColour(juce::Colours::powderblue.withAlpha(0.5f));
        g.fillRect(area);
    }
    // A length of 0 or less reads up to the ending zero; null text falls back to the item's name.
    const juce::String shown =
        text ? juce::String::fromUTF8(text, int(length > 0 ? length : -1)) : juce::String::fromUTF8(name ? name->name : "");
    g.setColour(juce_color_from_jrgba(&colour));
    g.drawText(shown, area, juce::Justification(int(align)), true);
    // The text callback hands over its buffer, so it must come from the sysmem allocator and must
    // not be used by the callback afterwards.
    if (text)
        sysmem_freeptr(text);
}
