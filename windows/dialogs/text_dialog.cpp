/*
** windows/dialogs/text_dialog.cpp
** cocoa_utils_textdialog: an alert window whose accessory is a 200 x 24
** text field, its text selected when it shows so that typing replaces it.
*/
#include "windows/dialogs/text_dialog.h"

#include "core/utilities/c_edge.h"
#include "platform/system/juce_text.h"
#include "qor/sysmem.h"
#include "qor/translation.h"
#include "windows/dialogs/dialog_modal.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstring>

namespace {

// Bullets for a field that hides what is typed.
constexpr juce::juce_wchar kBullet = 0x2022;

// The field: selects its whole text the first time it is shown.
struct TextDialogField : juce::TextEditor {
    TextDialogField() : juce::TextEditor("text") { setSize(200, 24); }
    void visibilityChanged() override {
        if (isShowing() && !selected) {
            selected = true;
            grabKeyboardFocus();
            selectAll();
        }
    }
    bool selected = false;
};

qlong run_text_dialog(const char *prompt, const char *initial, qlong flags, char **text) {
    if (!qor::dialog_toolkitready())
        return 0;
    juce::AlertWindow alert(qor::juce_text(prompt ? prompt : ""), "",
                            juce::MessageBoxIconType::NoIcon);
    TextDialogField field;
    if (flags & 2)
        field.setPasswordCharacter(kBullet);
    field.setText(qor::juce_text(initial ? initial : ""), false);
    field.setReturnKeyStartsNewLine(false);
    alert.addCustomComponent(&field);
    alert.addButton(qor::juce_text(str_tr("OK")), 1, juce::KeyPress(juce::KeyPress::returnKey));
    alert.addButton(qor::juce_text(str_tr("Cancel")), 0, juce::KeyPress(juce::KeyPress::escapeKey));
    field.onReturnKey = [&alert] { alert.exitModalState(1); };
    int result = 0;
    if (!qor::dialog_respond("text", alert, result) && qor::dialog_canshow()) {
        alert.setVisible(true);
        field.selectAll();
        result = qor::dialog_runmodal(alert);
    }
    // The field is ours, not the alert's: take it back before either goes.
    alert.removeCustomComponent(0);
    if (result != 1)
        return 0;
    if (text)
        cocoa_utils_nstoc(field.getText().toRawUTF8(), text);
    return 1;
}

} // namespace

extern "C" {

void cocoa_utils_nstoc(const char *text, char **out) {
    if (!out)
        return;
    const size_t n = text ? std::strlen(text) : 0;
    char *block = static_cast<char *>(sysmem_newptrclear(qlong(n + 1)));
    if (block && n)
        std::memcpy(block, text, n);
    *out = block;
}

qlong cocoa_utils_textdialog(const char *prompt, const char *initial, qlong flags, char **text) {
    return qor::edge(qlong(0), [&] { return run_text_dialog(prompt, initial, flags, text); });
}

} // extern "C"
