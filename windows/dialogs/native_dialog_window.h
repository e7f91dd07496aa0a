/*
** windows/dialogs/native_dialog_window.h
** NativeDialogWindow: the dialog window of this folder's dialogs, with the
** platform's own title bar. Its close button hides it, which ends its
** modal wait with 0.
*/
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace qor {

class NativeDialogWindow : public juce::DialogWindow {
public:
    NativeDialogWindow(const juce::String &title, juce::Colour background, bool escapeCloses);

    /* Shows the content (not owned; the window takes its size) centred
       around the component (the screen when null), waits modally and
       answers the modal result. A responder, when installed, answers for
       the user under the kind and nothing is shown. */
    static int showModalDialog(const juce::String &title, juce::Component *content,
                               juce::Component *centreAround, juce::Colour background,
                               bool escapeCloses, bool resizable, bool cornerResizer,
                               const char *kind = "dialog");

    void closeButtonPressed() override;

private:
    JUCE_DECLARE_NON_COPYABLE(NativeDialogWindow)
};

} // namespace qor
