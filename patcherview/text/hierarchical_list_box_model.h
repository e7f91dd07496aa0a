/*
** patcherview/text/hierarchical_list_box_model.h
** What a sectioned list asks of its owner: the sections (opaque pointers
** the model chooses), whether each is open, shows its header and all its
** rows, the rows' texts, fonts and colours, and what clicks and keys do.
** Every operation has a default, so a model answers only what it needs.
** A row within a section counts from 0; a header is row -1.
*/
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class HierarchicalListBoxModel {
public:
    virtual ~HierarchicalListBoxModel();

    virtual int getNumSections();
    virtual void *getSectionAtIndex(int index);
    virtual bool sectionHeaderIsSelectable(void *section);
    virtual bool isSectionOpen(void *section);
    virtual void sectionSetOpen(void *section, bool open);
    virtual bool sectionShowsAll(void *section);
    virtual void sectionSetShowsAll(void *section, bool all);
    virtual bool isSectionHeaderVisible(void *section);
    virtual void topWasSelected();
    virtual int getNumRowsForSection(void *section);
    virtual bool sectionShowsMoreOrLess(void *section);
    virtual juce::String getSectionHeaderName(void *section);
    virtual int getSectionDefaultShowingItemCount(void *section);
    virtual juce::String getSectionHeaderShowMoreText(void *section);
    virtual bool getSectionHeaderShowItemCount(void *section);
    virtual juce::Image getSectionHeaderIcon(void *section);
    virtual juce::Font getSectionHeaderFont(void *section);
    virtual void getSectionItem(void *section, int row, juce::Image &image, juce::Image *second,
                                juce::String &name, juce::String &description);
    virtual juce::Font getSectionItemFont(void *section, int row);
    virtual void sectionOpeningChanged(void *section);
    virtual void sectionShowingAllChanged(void *section);
    virtual void sectionItemSelected(void *section, int row);
    virtual void sectionItemClicked(void *section, int row, const juce::MouseEvent &e);
    virtual void sectionItemDoubleClicked(void *section, int row, const juce::MouseEvent &e);
    virtual void sectionHeaderSelected(void *section);
    virtual bool sectionHeaderClicked(void *section, const juce::MouseEvent &e);
    virtual bool sectionHeaderDoubleClicked(void *section, const juce::MouseEvent &e);
    virtual void selectedRowsChangedInSection(void *section, int row);
    virtual bool paintSectionRowItem(void *section, int row, juce::Graphics &g, int width,
                                     int height, bool selected);
    virtual bool paintSectionHeader(void *section, juce::Graphics &g, int width, int height,
                                    bool selected);
    virtual void drawDisclosureTriangle(void *section, juce::Graphics &g, int width, int height,
                                        bool open, bool selected, bool unused);
    virtual void drawMoreOrLess(void *section, juce::Graphics &g, int width, int height);
    // The default deletes what it is offered and gives no component.
    virtual juce::Component *refreshComponentForSectionRow(void *section, int row, bool selected,
                                                          juce::Component *existing);
    virtual juce::Colour getSectionHeaderBackgroundColour(void *section, bool selected);
    virtual juce::Colour getSectionHeaderTextColour(void *section, bool selected);
    virtual juce::Colour getSectionItemTextColour(void *section, int row, bool selected);
    virtual juce::Colour getSectionItemBackgroundColour(void *section, int row, bool selected);
    virtual int getRowHeight();
    virtual bool otherKeyPressed(const juce::KeyPress &key, int lastRow);
    virtual void deleteKeyPressed(void *section, int row);
    virtual void returnKeyPressed(void *section, int row);
    virtual bool getSelectionIsCircular();
    virtual bool getTopIsSelectable();
    virtual juce::var getSectionDragSourceDescription(void *section, const juce::SparseSet<int> &rows);
    virtual void paintBackground(juce::Graphics &g, int x, int y, int width, int height);
};
