/*
** windows/dialogs/file_panel_component.cpp
** FilePanelComponent: the file browser with its buttons and type choice.
*/
#include "windows/dialogs/file_panel_component.h"

#include "qor/translation.h"

namespace qor {

namespace {
constexpr int kMargin = 8;
constexpr int kButtonWidth = 80;
constexpr int kButtonHeight = 24;
} // namespace

FilePanelComponent::FilePanelComponent(int flags, const juce::File &start,
                                       const juce::StringArray &filters,
                                       const juce::StringArray &typeNames)
    : filter(filters) {
    fileBrowser = std::make_unique<juce::FileBrowserComponent>(flags, start, &filter, nullptr);
    fileBrowser->addListener(this);
    addAndMakeVisible(*fileBrowser);
    if (!typeNames.isEmpty()) {
        types.addItemList(typeNames, 1);
        types.setSelectedItemIndex(0, juce::dontSendNotification);
        addAndMakeVisible(types);
    }
    confirm.setButtonText(fileBrowser->getActionVerb());
    cancel.setButtonText(juce::String::fromUTF8(str_tr("Cancel")));
    confirm.addShortcut(juce::KeyPress(juce::KeyPress::returnKey));
    cancel.addShortcut(juce::KeyPress(juce::KeyPress::escapeKey));
    for (juce::TextButton *b : {&confirm, &cancel}) {
        b->addListener(this);
        addAndMakeVisible(*b);
    }
    setSize(600, 420);
}

FilePanelComponent::~FilePanelComponent() { fileBrowser->removeListener(this); }

void FilePanelComponent::choose(const juce::Array<juce::File> &items) {
    chosenItems = items;
    exitModalStateOfWindow(1);
}

void FilePanelComponent::exitModalStateOfWindow(int result) {
    if (juce::Component *modal = juce::Component::getCurrentlyModalComponent())
        if (modal == this || modal->isParentOf(this))
            modal->exitModalState(result);
}

juce::String FilePanelComponent::chosenTypeName() const {
    return types.getNumItems() ? types.getText() : juce::String();
}

void FilePanelComponent::confirmFromBrowser() {
    juce::Array<juce::File> items;
    for (int i = 0; i < fileBrowser->getNumSelectedFiles(); i++)
        if (fileBrowser->getSelectedFile(i) != juce::File())
            items.add(fileBrowser->getSelectedFile(i));
    if (!items.isEmpty())
        choose(items);
}

void FilePanelComponent::fileDoubleClicked(const juce::File &file) {
    // The browser itself walks into a folder that is double-clicked.
    if (!file.isDirectory())
        choose({file});
}

void FilePanelComponent::buttonClicked(juce::Button *button) {
    if (button == &confirm)
        confirmFromBrowser();
    else if (button == &cancel)
        exitModalStateOfWindow(0);
}

void FilePanelComponent::resized() {
    auto area = getLocalBounds().reduced(kMargin);
    auto bottom = area.removeFromBottom(kButtonHeight);
    area.removeFromBottom(kMargin);
    confirm.setBounds(bottom.removeFromRight(kButtonWidth));
    bottom.removeFromRight(kMargin);
    cancel.setBounds(bottom.removeFromRight(kButtonWidth));
    if (types.getNumItems()) {
        bottom.removeFromRight(kMargin);
        types.setBounds(bottom.removeFromLeft(juce::jmin(bottom.getWidth(), 260)));
    }
    fileBrowser->setBounds(area);
}

void FilePanelComponent::paint(juce::Graphics &g) {
    g.fillAll(getLookAndFeel().findColour(juce::ResizableWindow::backgroundColourId));
}

} // namespace qor
