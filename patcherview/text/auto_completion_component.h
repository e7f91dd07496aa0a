/*
** patcherview/text/auto_completion_component.h
** The completion pop-up of a box's text editor: while a class name is
** typed it lists ranked class names and fills the best one in, with the
** added characters selected; after the name and a space it lists the
** class's arguments and attributes. It is a window of its own under the
** editor that never takes the keyboard focus: every key comes from the
** editor. It is the model of its own sectioned list.
*/
#pragma once

#include "patcherview/text/completion_protocol.h"
#include "patcherview/text/hierarchical_list_box_model.h"

#include "qor/types.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

class AutoCompletionContentComp;
class BoxComponent;
class HierarchicalListBox;

class AutoCompletionComponent : public juce::ResizableWindow,
                                public HierarchicalListBoxModel,
                                public juce::TextEditor::Listener,
                                public juce::ComponentMovementWatcher,
                                public juce::Button::Listener {
public:
    // completion: the box's completion object; marginBelow: the text
    // field's bottom margin, between the editor and the pop-up.
    AutoCompletionComponent(BoxComponent *box, juce::TextEditor *editor, object *completion,
                            int marginBelow);
    ~AutoCompletionComponent() override;

    // From the editor.
    void notifyKeyPressed(const juce::KeyPress &key);
    void notifyMouseDown();
    void notifyTextChanged();
    bool handleSpaceBar();
    bool listBoxVisible() const { return list_ != nullptr; }
    void tryToComplete(bool autofill);

    // The list model.
    int getNumSections() override;
    void *getSectionAtIndex(int index) override;
    int getNumRowsForSection(void *section) override;
    bool isSectionOpen(void *section) override;
    void sectionSetOpen(void *section, bool open) override;
    bool isSectionHeaderVisible(void *section) override;
    bool getSectionHeaderShowItemCount(void *section) override;
    int getSectionDefaultShowingItemCount(void *section) override;
    bool sectionShowsAll(void *section) override;
    void sectionSetShowsAll(void *section, bool all) override;
    bool getSelectionIsCircular() override;
    bool getTopIsSelectable() override;
    void topWasSelected() override;
    int getRowHeight() override;
    juce::String getSectionHeaderName(void *section) override;
    void getSectionItem(void *section, int row, juce::Image &image, juce::Image *second,
                        juce::String &name, juce::String &description) override;
    juce::Colour getSectionItemTextColour(void *section, int row, bool selected) override;
    juce::Colour getSectionItemBackgroundColour(void *section, int row, bool selected) override;
    bool paintSectionHeader(void *section, juce::Graphics &g, int width, int height,
                            bool selected) override;
    void paintBackground(juce::Graphics &g, int x, int y, int width, int height) override;
    void sectionItemClicked(void *section, int row, const juce::MouseEvent &e) override;
    void sectionItemDoubleClicked(void *section, int row, const juce::MouseEvent &e) override;
    void selectedRowsChangedInSection(void *section, int row) override;
    bool otherKeyPressed(const juce::KeyPress &key, int lastRow) override;

    // The window.
    int getDesktopWindowStyleFlags() const override;
    juce::BorderSize<int> getBorderThickness() override;
    void paint(juce::Graphics &g) override;
    void resized() override;
    void textEditorTextChanged(juce::TextEditor &) override;
    void buttonClicked(juce::Button *) override;
    using juce::ComponentMovementWatcher::componentMovedOrResized;
    void componentMovedOrResized(bool wasMoved, bool wasResized) override;
    void componentPeerChanged() override;
    using juce::ComponentMovementWatcher::componentVisibilityChanged;
    void componentVisibilityChanged() override;

    // What tests and the list read.
    HierarchicalListBox *getListBox() const { return list_.get(); }
    AutoCompletionContentComp *getContentComp() const { return content_.get(); }
    juce::Button *getDoneButton() const { return done_.get(); }
    int getTokenMode() const { return tokenMode_; }
    // The size every later pop-up of the process opens at, once a user
    // resized one; (0, 0) before. Tests forget it.
    static juce::Point<int> rememberedSize();
    static void forgetRememberedSize();

private:
    struct Results {
        std::vector<symbol *> names, roles;
    };

    juce::String editorText() const;
    void nameCompletion(const juce::String &text);
    void argumentCompletion(const juce::String &text, int previous);
    void attributeCompletion(const juce::String &text, int previous);
    void fetchClassInfo(const juce::String &text);
    int autoFill();
    int nameAutocomplete(symbol *name);
    void argumentsAttributesAutocomplete(const juce::String &text);
    void insertSelectedRow();
    void insertRow(void *section, int row);
    void acceptInline();
    void updateListBox(const juce::String &text, bool show);
    void showListBox();
    void removeListBox();
    void position();
    void updateComponentBounds();
    void setDescriptionText(const juce::String &text);
    void showDescription(bool show);
    void freeTables();
    const qor::CompletionAttribute *matchedAttribute(int row) const;
    Results query(const juce::String &word, long mode);

    BoxComponent *box_;
    std::unique_ptr<HierarchicalListBox> list_;
    juce::Component::SafePointer<juce::TextEditor> editor_;
    object *completion_;
    juce::String listText_;
    Results nameResults_, descriptionResults_;
    int bestRow_ = -1;
    bool deleting_ = false;
    bool undoing_ = false;
    std::unique_ptr<AutoCompletionContentComp> content_;
    std::unique_ptr<juce::TextButton> done_;
    int tokenMode_ = 0;
    bool hasNameInfo_ = false;
    symbol *infoName_ = nullptr;
    qor::CompletionAttribute *attributes_ = nullptr;
    qlong attributeCount_ = 0;
    qor::CompletionArgument *arguments_ = nullptr;
    qlong argumentCount_ = 0;
    int matchedAttributes_ = 0;
    int editorHeight_ = 0;
    juce::String attributePrefix_;
    bool ignoreNextChange_ = false;
    bool inlineShown_ = false;
    bool spaceAccepts_ = false;
    int marginBelow_ = 0;
    bool replaced_ = false;
    // Set while this code sizes the window, which is not the user's size.
    bool sizing_ = false;
};
