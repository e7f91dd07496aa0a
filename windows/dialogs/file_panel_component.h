/*
** windows/dialogs/file_panel_component.h
** FilePanelComponent: the content of the open, choose-folder and save
** panels: the toolkit's file browser, a choice of type when a save panel
** offers several, and the confirm and Cancel buttons. Confirming records
** what the browser holds and ends the modal wait with 1; Cancel with 0.
*/
#pragma once

#include "windows/dialogs/file_panel_patterns.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace qor {

class FilePanelComponent : public juce::Component,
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

    /* Records the items as the user's choice and ends the modal wait with
       1, as confirming does. */
    void choose(const juce::Array<juce::File> &items);
    const juce::Array<juce::File> &chosen() const { return chosenItems; }
    /* The offered type name chosen; empty without a choice. */
    juce::String chosenTypeName() const;

    void resized() override;
    void paint(juce::Graphics &g) override;

private:
    void selectionChanged() override {}
    void fileClicked(const juce::File &, const juce::MouseEvent &) override {}
    void fileDoubleClicked(const juce::File &file) override;
    void browserRootChanged(const juce::File &) override {}
    void buttonClicked(juce::Button *button) override;
    void confirmFromBrowser();
    void exitModalStateOfWindow(int result);

    PatternFileFilter filter;
    std::unique_ptr<juce::FileBrowserComponent> fileBrowser;
    juce::ComboBox types;
    juce::TextButton confirm;
    juce::TextButton cancel;
    juce::Array<juce::File> chosenItems;
};

} // namespace qor
