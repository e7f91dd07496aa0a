/*
** projects/view/project_view_component.h
** The toolkit side of the project view: the component a patcher view
** holds for the box, its tree, the header and item rows, and the order
** rows are sorted in. Every row asks the model through the box.
*/
#pragma once

#include "projects/view/project_view.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <string>
#include <vector>

class ProjectViewComponent;

// The tree, which also takes drops of files and of the program's drags.
class ProjectViewTreeView : public juce::TreeView {
public:
    explicit ProjectViewTreeView(ProjectViewComponent &owner);
    void paint(juce::Graphics &g) override;
    bool keyPressed(const juce::KeyPress &key) override;
    // The drop marker's colour.
    static constexpr int kIndicatorColourId = 0x1000502;

private:
    ProjectViewComponent &owner_;
};

// A category's header; the hidden root is one too, without a category.
class ProjectCategoryHeaderItem : public juce::TreeViewItem {
public:
    ProjectCategoryHeaderItem(ProjectViewComponent &component, void *category, bool root);
    bool mightContainSubItems() override;
    int getItemHeight() const override { return 24; }
    void paintItem(juce::Graphics &g, int width, int height) override;
    void paintHorizontalConnectingLine(juce::Graphics &, const juce::Line<float> &) override {}
    void paintVerticalConnectingLine(juce::Graphics &, const juce::Line<float> &) override {}
    void itemClicked(const juce::MouseEvent &e) override;
    void itemSelectionChanged(bool selected) override;
    juce::var getDragSourceDescription() override;
    bool isInterestedInFileDrag(const juce::StringArray &files) override;
    void filesDropped(const juce::StringArray &files, int insertIndex) override;
    bool isInterestedInDragSource(const juce::DragAndDropTarget::SourceDetails &source) override;
    void itemDropped(const juce::DragAndDropTarget::SourceDetails &source, int insertIndex) override;
    juce::String getUniqueName() const override;
    void *category() const { return category_; }
    bool is_root() const { return root_; }

private:
    symbol *name_at(int index);
    ProjectViewComponent &component_;
    void *category_;
    bool root_;
};

// An item, with its dependencies beneath it in the explicit view.
class ProjectItem : public juce::TreeViewItem {
public:
    ProjectItem(ProjectViewComponent &component, void *category, symbol *name);
    bool mightContainSubItems() override { return getNumSubItems() > 0; }
    int getItemHeight() const override;
    void paintItem(juce::Graphics &g, int width, int height) override;
    void paintHorizontalConnectingLine(juce::Graphics &, const juce::Line<float> &) override {}
    void paintVerticalConnectingLine(juce::Graphics &, const juce::Line<float> &) override {}
    void itemClicked(const juce::MouseEvent &e) override;
    void itemDoubleClicked(const juce::MouseEvent &e) override;
    void itemSelectionChanged(bool selected) override;
    juce::String getTooltip() override;
    juce::var getDragSourceDescription() override;
    bool isInterestedInFileDrag(const juce::StringArray &) override { return false; }
    bool isInterestedInDragSource(const juce::DragAndDropTarget::SourceDetails &) override {
        return false;
    }
    juce::String getUniqueName() const override;
    void *category() const { return category_; }
    symbol *name() const { return name_; }
    // The name in lower case, made once: sorting compares it often.
    const std::string &key() const { return key_; }

private:
    ProjectViewComponent &component_;
    void *category_;
    symbol *name_;
    std::string key_;
};

// Names without regard to case, ascending (+1) or descending (-1).
struct ProjectItemComparator {
    int direction = 1;
    int compareElements(juce::TreeViewItem *a, juce::TreeViewItem *b) const;
    // Rows known to be items, compared without asking what they are.
    bool before(const ProjectItem *a, const ProjectItem *b) const {
        const int c = a->key().compare(b->key());
        return direction > 0 ? c < 0 : c > 0;
    }
};

class ProjectViewComponent : public juce::Component, private juce::AsyncUpdater {
public:
    ProjectViewComponent(qor::projectview::ProjectViewBox *box, object *view);
    ~ProjectViewComponent() override;
    void resized() override;
    // Rebuilds the rows from the model's answers.
    void regenerateTree();
    // After a drop: the rows that took it must not be deleted under it.
    void regenerateLater() { triggerAsyncUpdate(); }
    void forget_box() { box_ = nullptr; }
    object *model() const;
    qor::projectview::ProjectViewBox *box() const { return box_; }
    object *view() const { return view_; }
    ProjectViewTreeView &tree() { return tree_; }
    ProjectCategoryHeaderItem &root() { return *root_; }
    char viewmode() const;
    // The model's entries popped up at the click; the chosen index or -1.
    int popup(symbol **entries, qlong count, const juce::MouseEvent &e);
    // The empty area's menu.
    void popup_add_menu(const juce::MouseEvent &e);
    // The program's drag named by a drop's description, or null.
    static struct _jdrag *drag_of(const juce::DragAndDropTarget::SourceDetails &source);
    // Dropped file names as symbols, composed when they are not ASCII.
    static std::vector<atom> file_atoms(const juce::StringArray &files);

private:
    void handleAsyncUpdate() override { regenerateTree(); }
    juce::Point<int> screen_point(const juce::MouseEvent &e) const;

    struct EmptyArea : juce::MouseListener {
        explicit EmptyArea(ProjectViewComponent &o) : owner(o) {}
        void mouseDown(const juce::MouseEvent &e) override;
        ProjectViewComponent &owner;
    };

    qor::projectview::ProjectViewBox *box_;
    object *view_;
    ProjectViewTreeView tree_;
    std::unique_ptr<ProjectCategoryHeaderItem> root_;
    EmptyArea empty_area_{*this};
};
