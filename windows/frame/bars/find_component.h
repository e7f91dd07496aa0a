/*
** windows/frame/bars/find_component.h
** The find bar at the top of patcher and code-editor windows: a search
** field, "Select All", "Prev", "Next", "Done" and two result labels. It
** searches nothing itself: every action becomes a message to its find
** master, the object that owns the search, which fills the labels and
** enables the buttons in turn. The messages, none while there is no
** master:
**   "findtextchanged", "findreturnkeypressed", "finddoneclicked" (Escape
**   or "Done"), "findselectallclicked", "findnextclicked",
**   "findprevclicked": plain messages without arguments;
**   "findresults1clicked", "findresults2clicked": the master's method of
**   that name called directly as void f(object *master, double x,
**   double y), with the screen x of the label's left edge and the screen
**   y just below it, so it can open a menu there.
** Main thread only.
*/
#pragma once

#include "qor/types.h"
#include "windows/frame/bars/clearable_text_editor.h"
#include "windows/frame/bars/close_button.h"
#include "windows/frame/bars/find_component_label.h"
#include "windows/frame/bars/underlined_button.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <memory>

class FindComponent : public juce::Component,
                      public juce::TextEditor::Listener,
                      public juce::Button::Listener,
                      public ClearableTextEditorListener {
public:
    static constexpr int barHeight = 26;

    explicit FindComponent(bool showSelectAll);
    ~FindComponent() override;

    virtual void textEditorTextChanged(juce::TextEditor &) override;
    virtual void textEditorReturnKeyPressed(juce::TextEditor &) override;
    virtual void textEditorEscapeKeyPressed(juce::TextEditor &) override;
    virtual void textEditorFocusLost(juce::TextEditor &) override;
    virtual void buttonClicked(juce::Button *) override;

    void resized() override;
    void paint(juce::Graphics &) override;

    void setFindMaster(object *master) { master_ = master; }
    object *getFindMaster() const { return master_; }
    void setSelectAllVisible(bool visible);
    void activateFind(bool activate);
    juce::String getFindText() const;
    // Tells the master nothing.
    void setFindText(const juce::String &text);
    uint64_t getFindFlags() const { return flags_; }
    void setFindFlags(uint64_t flags) { flags_ = flags; }
    void setFindResult1Text(const juce::String &text);
    void setFindResult2Text(const juce::String &text);
    void setFindEnablement(bool enabled);

    // A press on a result label.
    void resultLabelClicked(FindComponentLabel *label);

    ClearableTextEditor &getSearchField() const { return *field_; }
    UnderlinedButton &getSelectAllButton() const { return *select_all_; }
    UnderlinedButton &getPrevButton() const { return *prev_; }
    UnderlinedButton &getNextButton() const { return *next_; }
    CloseButton &getDoneButton() const { return *done_; }
    FindComponentLabel &getResult1Label() const { return *result1_; }
    FindComponentLabel &getResult2Label() const { return *result2_; }

private:
    void send(const char *message) const;
    void layoutButtons(int height);
    int searchFieldWidth() const;

    std::unique_ptr<ClearableTextEditor> field_;
    std::unique_ptr<UnderlinedButton> select_all_;
    std::unique_ptr<UnderlinedButton> prev_;
    std::unique_ptr<UnderlinedButton> next_;
    std::unique_ptr<CloseButton> done_;
    std::unique_ptr<FindComponentLabel> result1_;
    std::unique_ptr<FindComponentLabel> result2_;
    object *master_ = nullptr;
    uint64_t flags_ = 0xffff;
    bool select_all_shown_;
};
