/*
** objects/dictionary/dictionary_view_component.h
** The tree a "dict.view" box shows in one patcher view: a tree view over a
** hidden root branch, rows made from the dictionary in insertion order, and
** what both kinds of row share (height, nesting level, colours, font).
*/
#pragma once

#include "objects/dictionary/dictview.h"

#include "qor/atom.h"
#include "qor/dictionary.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class BranchItem;

class DictionaryViewComponent : public juce::Component {
public:
    explicit DictionaryViewComponent(qor::dictview::DictView *box);
    ~DictionaryViewComponent() override;

    // Every row made again from the box's dictionary; the view scrolls
    // back to its top left.
    void regenerateTree();

    void paint(juce::Graphics &g) override;
    void resized() override;

    qor::dictview::DictView *getBox() const { return box_; }
    juce::TreeView &getTreeView() { return tree_; }
    BranchItem &getRoot() { return *root_; }
    // How many times the rows were made, for those who count rebuilds.
    int getRebuildCount() const { return rebuilds_; }

private:
    void addDictionary(BranchItem &under, dictionary *d);
    void addArray(BranchItem &under, const juce::String &label, const atom &array);
    void addElement(BranchItem &under, const juce::String &label, const atom &element);

    qor::dictview::DictView *box_;
    std::unique_ptr<BranchItem> root_; // outlives the tree that shows it
    juce::TreeView tree_;
    int rebuilds_ = 0;

    JUCE_DECLARE_NON_COPYABLE(DictionaryViewComponent)
};

namespace qor::dictview {

constexpr int kRowHeight = 20;

// 1 for the rows right under the hidden root.
int level_of(const juce::TreeViewItem &item);
// The row's background across the whole tree: "stripecolor" on even rows,
// "bgcolor" on odd ones.
void paint_row_background(const juce::TreeViewItem &item, juce::Graphics &g, int width, int height);
juce::Colour text_colour_of(const juce::TreeViewItem &item);
// The interface's system font at 13.
juce::Font row_font(bool bold);

} // namespace qor::dictview
