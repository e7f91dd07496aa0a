/*
** windows/dialogs/file_panel_component.h
** FilePanelComponent: the content of the open, choose-folder and save
** panels: the toolkit's file browser, a choice of type when a save panel
** offers several, and the confirm and Cancel buttons. Confirming records
** what the browser holds and ends the modal wait with 1; Cancel with 0.
** The name field has the keys when the panel shows, and Return in it
** confirms, a whole path typed there too.
*/
#pragma once

#include "windows/dialogs/file_panel_patterns.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace qor {

class FilePanelComponent : public juce::Component,
                           private juce::FocusChangeListener,
                           private juce::FileBrowserListener,
                           private juce::Button::Listener {
public:
    /* flags: the toolkit browser's mode flags; typeNames: the save
       panel's choice (none: no choice shown). */
    FilePanelComponent(int flags, const juce::File &start, const juce::StringArray &filters,
                       const juce::StringArray &typeNames);
    ~FilePanelComponent() override;

    juce::FileBrowserComponent &browser() { return *fileBrowser; }
    juce::TextButton &confirmButton() { return confirm; }
    juce::TextButton &cancelButton() { return cancel; }
    juce::ComboBox *typeChoice() { return types.getNumItems() ? &types : nullptr; }
    /* The browser's name field; null when it has none that can be typed in. */
    juce::TextEditor *nameField() const { return nameBox; }

    /* Records the items as the user's choice and ends the modal wait with
       1, as confirming does. */
    void choose(const juce::Array<juce::File> &items);
    const juce::Array<juce::File> &chosen() const { return chosenItems; }
    /* The offered type name chosen; empty without a choice. */
    juce::String chosenTypeName() const;

    void resized() override;
    void paint(juce::Graphics &g) override;
    void visibilityChanged() override;

private:
    void selectionChanged() override {}
    void fileClicked(const juce::File &, const juce::MouseEvent &) override {}
    void fileDoubleClicked(const juce::File &file) override;
    void browserRootChanged(const juce::File &) override {}
    void buttonClicked(juce::Button *button) override;
    void confirmFromBrowser();
    void exitModalStateOfWindow(int result);
    void takeNameField();
    void globalFocusChanged(juce::Component *focused) override;
    void focusNameField();

    PatternFileFilter filter;
    std::unique_ptr<juce::FileBrowserComponent> fileBrowser;
    juce::ComboBox types;
    juce::TextButton confirm;
    juce::TextButton cancel;
    juce::Array<juce::File> chosenItems;
    juce::TextEditor *nameBox = nullptr;
};

/* The folder a panel opens in: the folder id's when it names one, else
   the user's documents folder, else the home folder; never the working
   folder the program happened to start in. */
juce::File file_panel_start_folder(int16_t folder);

} // namespace qor
