/*
** parameters/snapshots/snapshot_list_box_model.h
** What the snapshot list shows: one section "Snapshots" with a row per
** snapshot of the list view box's owner and a last row "New...", the
** current-snapshot and embed icons, the theme's colours, clicks by zone,
** keys, the in-place name editor and the drag that reorders.
*/
#pragma once

#include "parameters/snapshots/snapshot_label.h"
#include "patcherview/text/hierarchical_list_box_model.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

struct t_snapshotlistview;
struct _jdrag;

namespace qor {

class SnapshotListBoxModel : public HierarchicalListBoxModel {
public:
    static constexpr int kRowHeight = 24;
    static constexpr int kIconCount = 7;

    explicit SnapshotListBoxModel(t_snapshotlistview *box);
    ~SnapshotListBoxModel() override;

    int getNumSections() override;
    void *getSectionAtIndex(int index) override;
    bool sectionHeaderIsSelectable(void *section) override;
    bool isSectionOpen(void *section) override;
    void sectionSetOpen(void *section, bool open) override;
    bool sectionShowsAll(void *section) override;
    bool isSectionHeaderVisible(void *section) override;
    int getNumRowsForSection(void *section) override;
    juce::String getSectionHeaderName(void *section) override;
    int getSectionDefaultShowingItemCount(void *section) override;
    bool getSectionHeaderShowItemCount(void *section) override;
    void getSectionItem(void *section, int row, juce::Image &image, juce::Image *second,
                        juce::String &name, juce::String &description) override;
    juce::Font getSectionItemFont(void *section, int row) override;
    void sectionItemClicked(void *section, int row, const juce::MouseEvent &e) override;
    void sectionItemDoubleClicked(void *section, int row, const juce::MouseEvent &e) override;
    void selectedRowsChangedInSection(void *section, int row) override;
    bool paintSectionRowItem(void *section, int row, juce::Graphics &g, int width, int height,
                             bool selected) override;
    bool paintSectionHeader(void *section, juce::Graphics &g, int width, int height,
                            bool selected) override;
    juce::Component *refreshComponentForSectionRow(void *section, int row, bool selected,
                                                  juce::Component *existing) override;
    juce::Colour getSectionHeaderBackgroundColour(void *section, bool selected) override;
    juce::Colour getSectionHeaderTextColour(void *section, bool selected) override;
    juce::Colour getSectionItemTextColour(void *section, int row, bool selected) override;
    juce::Colour getSectionItemBackgroundColour(void *section, int row, bool selected) override;
    int getRowHeight() override;
    void deleteKeyPressed(void *section, int row) override;
    void returnKeyPressed(void *section, int row) override;
    bool getSelectionIsCircular() override;
    bool getTopIsSelectable() override;
    juce::var getSectionDragSourceDescription(void *section, const juce::SparseSet<int> &rows) override;

    // The owner's snapshot count (0 without an owner).
    int snapshotCount() const;
    bool isNewRow(int row) const { return row == snapshotCount(); }
    const juce::Image &icon(int index) const { return icons_[size_t(index)]; }
    // The icon pair of a snapshot row, as the row shows them.
    int currentIcon(int row) const;
    int embedIcon(int row) const;
    // The name editor's row while it is open, else -1.
    int editedRow() const { return editedRow_; }
    SnapshotLabel *editor() const { return editor_.getComponent(); }

private:
    void makeIcons();
    void showMenu(int row, const juce::MouseEvent &e);
    void commitName();

    t_snapshotlistview *box_;
    int editedRow_ = -1;
    juce::Component::SafePointer<SnapshotLabel> editor_;
    std::array<juce::Image, kIconCount> icons_;
    // The description names the live descriptor: it lives until the next drag.
    ::_jdrag *drag_ = nullptr;
};

} // namespace qor
