/*
** windows/dialogs/file_panel_component.cpp
** FilePanelComponent: the file browser with its buttons and type choice.
*/
#include "windows/dialogs/file_panel_component.h"

#include "platform/system/juce_text.h"
#include "qor/path.h"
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
    // The browser keeps a pointer to the filter. The filter member is declared before fileBrowser,
    // so it is built earlier and destroyed later; keep that order.
    fileBrowser = std::make_unique<juce::FileBrowserComponent>(flags, start, &filter, nullptr);
    fileBrowser->addListener(this);
    addAndMakeVisible(*fileBrowser);
    // Without type names the box stays empty and hidden. Its item count is what typeChoice,
    // chosenTypeName and resized test to learn whether there is a choice.
    if (!typeNames.isEmpty()) {
        // Item ids start at 1 because the combo box reserves id 0 for no selection.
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
    takeNameField();
    setSize(600, 420);
}

// The toolkit's browser keeps its name field to itself; Return there
// only walks to the folder of a path typed in it, where a person expects
// the panel to confirm.
void FilePanelComponent::takeNameField() {
    // The field is found by its class among the browser's direct children, as the browser offers
    // no accessor for it. If there is none that can be edited, nameBox stays null and the focus
    // handling is skipped.
    for (juce::Component *child : fileBrowser->getChildren())
        if (auto *box = dynamic_cast<juce::TextEditor *>(child); box && !box->isReadOnly())
            nameBox = box;
    if (!nameBox)
        return;
    // The browser's own handler is kept and called first, so its walking to folders still works.
    auto walk = nameBox->onReturnKey;
    nameBox->onReturnKey = [this, walk] {
        // This is read before walk() runs, because walking can replace the typed path with the
        // bare file name. With "/tmp/a.txt" typed, the browser moves to /tmp, a.txt is selected
        // and the panel confirms; with "/tmp", the selection is a folder and the panel stays open.
        const bool path = nameBox->getText().containsChar(juce::File::getSeparatorChar());
        if (walk)
            walk();
        if (path && fileBrowser->getNumSelectedFiles() > 0 &&
            !fileBrowser->getSelectedFile(0).isDirectory())
            confirmFromBrowser();
    };
}

// The toolkit gives the keys to the panel's window itself whenever its
// window gets the focus (and a grab before then is lost), where they
// reach nothing that takes text: keys the window would have go on to the
// name field.
void FilePanelComponent::visibilityChanged() {
    if (!nameBox)
        return;
    auto &desktop = juce::Desktop::getInstance();
    // Removing first serves both cases: a hidden panel stops listening, and one shown again is
    // registered once.
    desktop.removeFocusChangeListener(this);
    if (!isVisible())
        return;
    desktop.addFocusChangeListener(this);
    focusNameField();
}

void FilePanelComponent::globalFocusChanged(juce::Component *focused) {
    // Only focus landing on the enclosing window itself is passed on; focus on a button or the
    // file list is left where the user put it.
    if (focused && focused == getTopLevelComponent() && focused != this)
        focusNameField();
}

void FilePanelComponent::focusNameField() {
    // The grab waits for a later message, after the current focus change has finished. By then the
    // panel may be gone, hence the SafePointer, or hidden, hence the isShowing test.
    juce::MessageManager::callAsync([safe = juce::Component::SafePointer<juce::TextEditor>(nameBox)] {
        if (safe && safe->isShowing() && !safe->hasKeyboardFocus(false))
            safe->grabKeyboardFocus();
    });
}

FilePanelComponent::~FilePanelComponent() {
    // The desktop outlives the panel and would go on calling it. A panel that never registered may
    // still be removed.
    juce::Desktop::getInstance().removeFocusChangeListener(this);
    fileBrowser->removeListener(this);
}

void FilePanelComponent::choose(const juce::Array<juce::File> &items) {
    // The items are stored before the modal state ends, so chosen() is already filled when the
    // waiting caller resumes.
    chosenItems = items;
    exitModalStateOfWindow(1);
}

void FilePanelComponent::exitModalStateOfWindow(int result) {
    // The modal component may be this panel or a window around it. If something else is modal on
    // top, it is left alone and the panel stays open.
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
    // With nothing usable selected, the confirm button does nothing and the panel keeps waiting.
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
    // At the initial 600 by 420, the margins leave 584 by 404. The button row takes 24 and the gap
    // 8, so the browser gets 584 by 372.
    auto area = getLocalBounds().reduced(kMargin);
    auto bottom = area.removeFromBottom(kButtonHeight);
    area.removeFromBottom(kMargin);
    confirm.setBounds(bottom.removeFromRight(kButtonWidth));
    bottom.removeFromRight(kMargin);
    cancel.setBounds(bottom.removeFromRight(kButtonWidth));
    if (types.getNumItems()) {
        bottom.removeFromRight(kMargin);
        // At the initial size 408 pixels remain beside the buttons and the box takes 260; in a
        // narrower window it shrinks to what is left.
        types.setBounds(bottom.removeFromLeft(juce::jmin(bottom.getWidth(), 260)));
    }
    fileBrowser->setBounds(area);
}

void FilePanelComponent::paint(juce::Graphics &g) {
    g.fillAll(getLookAndFeel().findColour(juce::ResizableWindow::backgroundColourId));
}

juce::File file_panel_start_folder(int16_t folder) {
    char full[PATH_CHARS_MAX], native[PATH_CHARS_MAX];
    if (folder && path_topathname(folder, "", full) == QERR_NONE &&
        path_nameconform(full, native, PATH_STYLE_SLASH, PATH_TYPE_ROOT) == QERR_NONE)
        return juce::File(juce_text(native));
    // Reached for folder id 0 and also when the id cannot be turned into a native path.
    const juce::File documents =
        juce::File::getSpecialLocation(juce::File::userDocumentsDirectory);
    return documents.isDirectory()
               ? documents
               : juce::File::getSpecialLocation(juce::File::userHomeDirectory);
}

} // namespace qor
