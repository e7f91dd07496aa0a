/*
** docs/lessons/lesson_list.h
** The lesson list "lessonlist": the box that lists a lesson browser's
** lessons one tall row each, its component `LessonListComponent` hosted by
** the box's view, and the list model `LessonList` that paints the rows and
** follows the pointer for the play button of the row under it.
*/
#pragma once

#include "qor/jbox.h"
#include "qor/object.h"

#include <juce_gui_basics/juce_gui_basics.h>

class LessonListComponent;

struct _lessonlist {
    jbox b;
    LessonListComponent *component; // the last view's, which deletes it
    object *browser;
};

class LessonList : public juce::ListBoxModel {
public:
    explicit LessonList(object *owner) : owner_(owner) {}
    ~LessonList() override = default;

    int getNumRows() override;
    void paintListBoxItem(int row, juce::Graphics &g, int w, int h, bool selected) override;
    void selectedRowsChanged(int) override {}

    // What the pointer does over the list box, at a point of the list box.
    void handleMouse(juce::ListBox &list, juce::Point<int> at, bool pressed);

    int hoverRow() const { return hover_; }
    bool pressed() const { return pressed_ != 0; }
    bool overButton() const { return overbutton_ != 0; }

private:
    object *owner_;
    int hover_ = -1;
    unsigned char pressed_ = 0;
    unsigned char overbutton_ = 0;
    int rowwidth_ = 0;
};

class LessonListComponent : public juce::Component {
public:
    explicit LessonListComponent(object *box);
    ~LessonListComponent() override;

    void mouseMove(const juce::MouseEvent &e) override;
    void mouseEnter(const juce::MouseEvent &e) override;
    void mouseExit(const juce::MouseEvent &e) override;
    void mouseDown(const juce::MouseEvent &e) override;
    void mouseUp(const juce::MouseEvent &e) override;
    void resized() override;

    // Deselects every row, reloads the rows and shows the first.
    void updateList();

    juce::ListBox &getListBox() { return list_; }
    LessonList &getModel() { return model_; }

private:
    juce::Point<int> inList(const juce::MouseEvent &e) const;

    LessonList model_;
    juce::ListBox list_;
    object *box_;
};
