/*
** windows/toolbars/patcher_toolbar_item_factory.cpp
** The toolbar's items by id, the quarter spacer and the margins, and the
** refresh of every item's state from the command model.
*/
#include "windows/toolbars/patcher_toolbar_item_factory.h"

#include "windows/toolbars/jtoolbar.h"
#include "windows/toolbars/patcher_toolbar_component.h"
#include "windows/toolbars/patcher_toolbar_item_component.h"

#include "core/classes/class_record.h"

#include "qor/symbol.h"

#include <cmath>
#include <cstring>

namespace {

// Translates between the records of one toolbar definition and JUCE's item ids: a record's id is
// its place in the list plus one, while four reserved names stand for separators and spacers.
// Construction finds the definition for the toolbar's side and collects its records in order; JUCE
// then asks for lists of ids and has components made from them. A refresh goes the other way, from
// each shown component's id back to its record. Since ids are places, the record list must not be
// reordered while components made from it are in use.
struct Special {
    const char *name;
    int id;
};
constexpr Special specials[] = {{"-", PatcherToolbarItemFactory::separatorId},
                                {" ", PatcherToolbarItemFactory::fixedSpacerId},
                                {"--", PatcherToolbarItemFactory::flexSpacerId},
                                {":", PatcherToolbarItemFactory::quarterSpacerId}};

void append_record(void *item, void *factory) {
    // Both pointers arrive untyped from jtoolbar_funall, so the casts must match what the
    // constructor hands over: the records and the factory itself.
    static_cast<PatcherToolbarItemFactory *>(factory)->appendItem(static_cast<_jtoolbaritem *>(item));
}

} // namespace

PatcherToolbarItemFactory::Spacer::Spacer() : juce::ToolbarItemComponent(quarterSpacerId, {}, false) {}

int PatcherToolbarItemFactory::quarterSpacerSize(int thickness, bool onPalette) {
    // A thickness of 34 gives 17 here, and 8 in the toolbar.
    if (onPalette)
        return thickness / 2;
    // Ties go to even, so a thickness of 34 gives 8.
    return int(std::nearbyint(thickness * 0.25));
}

bool PatcherToolbarItemFactory::Spacer::getToolbarItemSizes(int thickness, bool, int &preferred,
                                                            int &least, int &most) {
    const bool palette = getEditingMode() == editableOnPalette;
    preferred = most = quarterSpacerSize(thickness, palette);
    // On a crowded toolbar the spacer may shrink to 4 pixels. Taking the smaller value keeps the
    // least from exceeding the preferred size: a thickness of 10 prefers 2, so the least is 2 as
    // well.
    least = palette ? preferred : std::min(preferred, 4);
    return true;
}

PatcherToolbarItemFactory::MarginComponent::MarginComponent(PatcherToolbarComponent *toolbar)
    : juce::ToolbarItemComponent(marginId, "margin", false), toolbar_(toolbar) {}

bool PatcherToolbarItemFactory::MarginComponent::getToolbarItemSizes(int thickness, bool, int &preferred,
                                                                     int &least, int &most) {
    // As long as the toolbar is thick and unable to shrink, so the margin keeps a square free.
    preferred = least = most = thickness;
    return true;
}

symbol *PatcherToolbarItemFactory::definitionFor(symbol *name, int position) {
    // The range test also protects the index into the group's four sides below.
    if (!name || !name->name[0] || position < 0 || position > 3)
        return nullptr;
    // A group wins over a plain toolbar of the same name, and its entry for a side may be null,
    // which leaves that side without items.
    if (t_jtoolbargroup *group = jtoolbargroup_lookup(name))
        return group->g_sides[position];
    return position == PatcherToolbarComponent::bottom ? name : nullptr;
}

PatcherToolbarItemFactory::PatcherToolbarItemFactory(PatcherToolbarComponent *toolbar, symbol *name,
                                                     int position)
    : toolbar_(toolbar), position_(position) {
    definition_ = definitionFor(name, position);
    if (definition_) {
        t_jtoolbar *record = jtoolbar_lookup(definition_);
        record_ = record;
        jtoolbar_funall(record, qor::as_method(append_record), this);
    }
}

bool PatcherToolbarItemFactory::isStale() const {
    // Compares addresses, not contents: a definition that now resolves to another record, or to
    // none, is stale. A factory without a definition never is.
    return definition_ && static_cast<void *>(jtoolbar_lookup(definition_)) != record_;
}

bool PatcherToolbarItemFactory::isVertical() const {
    return position_ == PatcherToolbarComponent::left || position_ == PatcherToolbarComponent::right;
}

int PatcherToolbarItemFactory::idForName(symbol *name, int place) {
    for (const Special &s : specials)
        if (name && std::strcmp(name->name, s.name) == 0)
            return s.id;
    // The place counts reserved names too, so a record behind one separator in place 2 has id 3
    // and createItem can index the list directly.
    return place + 1;
}

void PatcherToolbarItemFactory::getAllToolbarItemIds(juce::Array<int> &ids) {
    // Notes each reserved name once, however often it occurs. The records A, "-", B, "-" give 1, 3
    // and one separator here, but 1, separator, 3, separator in the default set.
    bool seen[4] = {};
    for (size_t i = 0; i < items_.size(); i++) {
        const int id = idForName(items_[i]->ti_name, int(i));
        if (id > 0) {
            ids.add(id);
            continue;
        }
        for (int s = 0; s < 4; s++)
            seen[s] = seen[s] || specials[s].id == id;
    }
    for (int s = 0; s < 4; s++)
        if (seen[s])
            ids.add(specials[s].id);
    if (isVertical())
        ids.add(marginId);
}

void PatcherToolbarItemFactory::getDefaultItemSet(juce::Array<int> &ids) {
    // Without this return, a vertical toolbar with no records would still receive its two margins
    // and not count as empty.
    if (items_.empty())
        return;
    if (isVertical())
        ids.add(marginId);
    for (size_t i = 0; i < items_.size(); i++)
        ids.add(idForName(items_[i]->ti_name, int(i)));
    if (isVertical())
        ids.add(marginId);
}

juce::ToolbarItemComponent *PatcherToolbarItemFactory::createItem(int itemId) {
    // JUCE's toolbar takes ownership of what is returned, so each call has to make a new
    // component.
    if (itemId >= 1 && size_t(itemId) <= items_.size())
        return new PatcherToolbarItemComponent(toolbar_, itemId, items_[size_t(itemId) - 1]);
    if (itemId == quarterSpacerId)
        return new Spacer();
    if (itemId == marginId)
        return new MarginComponent(toolbar_);
    return nullptr;
}

void PatcherToolbarItemFactory::updateToolbar() {
    object *view = toolbar_->getActivePatcherview();
    const bool active = toolbar_->isWindowActive();
    // Every item's colours follow the window's activity, a disabled item's
    // too: one whose enabled state stays has to be drawn again all the same.
    const bool activityChanged = lastActive_ != int(active);
    lastActive_ = int(active);
    for (int i = 0; i < toolbar_->getNumItems(); i++) {
        juce::ToolbarItemComponent *c = toolbar_->getItemComponent(i);
        // A missing component gets id 0, which the range test below skips along with separators,
        // spacers and margins.
        const int id = c ? c->getItemId() : 0;
        if (id < 1 || size_t(id) > items_.size())
            continue;
        _jtoolbaritem *item = items_[size_t(id) - 1];
        // These defaults, enabled and off, stand if the status call writes nothing.
        qlong enabled = 1, state = 0;
        jtoolbaritem_getstatus(item, view, &state, &enabled);
        // An inactive window disables every record's item, whatever the model answers.
        c->setEnabled(enabled && active);
        if (activityChanged)
            c->repaint();
        if (auto *button = dynamic_cast<PatcherToolbarItemComponent *>(c)) {
            // State goes first because the caption text depends on whether the button is toggled
            // on.
            button->setState(state);
            button->updateCaption(item, view);
            if (button->commandRepaintsOnRefresh())
                button->repaint();
        }
    }
}
