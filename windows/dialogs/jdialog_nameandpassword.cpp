/*
** windows/dialogs/jdialog_nameandpassword.cpp
** jdialog_getnameandpasswordandremember and jdialog_getnameandpassword:
** the name-and-password dialog. The texts go back to the caller's
** 512-byte places only on "Connect", which the dialog never offers while
** a text would not fit; the "Remember Me" choice only answers the caller.
*/
#include "windows/dialogs/jdialog.h"

#include "core/utilities/c_edge.h"
#include "platform/system/juce_text.h"
#include "qor/utils.h"
#include "windows/dialogs/dialog_modal.h"
#include "windows/dialogs/name_and_password_content_component.h"
#include "windows/dialogs/native_dialog_window.h"

#include <cstring>

namespace {

constexpr size_t kPlace = 512;

void copy_out(const juce::TextEditor &field, char *place) {
    const juce::String text = field.getText();
    const size_t n = std::min(text.getNumBytesAsUTF8(), kPlace - 1);
    std::memcpy(place, text.toRawUTF8(), n);
    place[n] = 0;
}

qlong run_dialog(char *name, char *password, char *remember) {
    qor::NameAndPasswordContentComponent content(
        qor::juce_text(name, int(strnlen(name, kPlace))),
        qor::juce_text(password, int(strnlen(password, kPlace))), remember != nullptr,
        remember && *remember);
    const int result = qor::NativeDialogWindow::showModalDialog(
        "", &content, nullptr, juce::Colours::white, false, false, false, "nameandpassword");
    const bool connected = result == 1 && content.fieldsFit();
    if (connected) {
        copy_out(content.nameField(), name);
        copy_out(content.passwordField(), password);
        if (remember)
            *remember = content.rememberToggle().getToggleState() ? 1 : 0;
    }
    content.forgetPassword();
    return connected ? 1 : 0;
}

} // namespace

extern "C" {

qlong jdialog_getnameandpasswordandremember(char *name, char *password, char *remember) {
    if (!name || !password || !qor::dialog_toolkitready())
        return 0;
    return qor::edge(qlong(0), [&] { return run_dialog(name, password, remember); });
}

qlong jdialog_getnameandpassword(char *name, char *password) {
    return jdialog_getnameandpasswordandremember(name, password, nullptr);
}

} // extern "C"
