/*
** windows/dialogs/native_dialog_window.cpp
** NativeDialogWindow: a toolkit dialog window with the platform's title
** bar, shown and waited for modally.
*/
#include "windows/dialogs/native_dialog_window.h"

#include "windows/dialogs/dialog_modal.h"

namespace qor {

// Builds a dialog window around a component the caller owns, runs it modally and returns the modal
// result. An installed responder is asked first and can settle the answer with no window made.
// When nothing may be shown the answer is 0, the same as for a window that was closed.
NativeDialogWindow::NativeDialogWindow(const juce::String &title, juce::Colour background,
                                       bool escapeCloses)
    : juce::DialogWindow(title, background, escapeCloses, true) {
    setUsingNativeTitleBar(true);
}

void NativeDialogWindow::closeButtonPressed() { setVisible(false); }

int NativeDialogWindow::showModalDialog(const juce::String &title, juce::Component *content,
                                        juce::Component *centreAround, juce::Colour background,
                                        bool escapeCloses, bool resizable, bool cornerResizer,
                                        const char *kind) {
    jassert(content != nullptr);
    int result = 0;
    if (dialog_respond(kind, *content, result))
        return result;
    if (!dialog_canshow())
        return 0;
    NativeDialogWindow window(title, background, escapeCloses);
    // True sizes the window to its content, so this must precede the centring, which reads the
    // window's width and height.
    window.setContentNonOwned(content, true);
    window.centreAroundComponent(centreAround, window.getWidth(), window.getHeight());
    window.setResizable(resizable, cornerResizer);
    window.setVisible(true);
    result = dialog_runmodal(window);
    window.clearContentComponent();
    return result;
}

} // namespace qor
