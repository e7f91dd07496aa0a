/*
** windows/dialogs/alert_utils.cpp
** The modal alert and the system-log writer. An alert is a modal alert
** window, centred on the window it is about (X11 has no sheets), unless a
** responder answers it (tests) or nothing can be shown (no display, not
** the message thread), when it goes to the standard error stream and the
** default button answers. Log entries go to syslog.
*/
#include "windows/dialogs/alert_utils.h"

#include "platform/system/juce_text.h"
#include "windows/dialogs/dialog_modal.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdio>
#include <mutex>
#include <syslog.h>

namespace qor {
namespace {

int stream_responder(void *, const AlertRequest &request) {
    std::fprintf(stderr, "alert: %s%s%s\n", request.message, request.explanation ? " -- " : "",
                 request.explanation ? request.explanation : "");
    return alert_defaultbutton(request);
}

std::mutex g_responder_lock;
AlertResponderSlot g_responder{nullptr, nullptr};

bool usable(const AlertRequest &request, int button) {
    return button >= 0 && button < 3 && request.buttons[button] && request.enabled[button];
}

// The answer codes count the third button before the second.
constexpr qlong kAnswerOf[3] = {1, 3, 2};

// The window the alert is about: a desktop window that is the view, or
// whose peer's native window it is.
juce::Component *window_of(void *view) {
    if (!view)
        return nullptr;
    auto &desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); i++) {
        juce::Component *c = desktop.getComponent(i);
        if (c == view || (c->getPeer() && c->getPeer()->getNativeHandle() == view))
            return c;
    }
    return nullptr;
}

// The alert's buttons answer 1, 2 and 3 in the order they were added.
// Without a display the toolkit cannot even measure the window it would
// make (it asks for the monitors in the constructor), so that is asked
// before anything is built.
int show_alert_window(const AlertRequest &request) {
    if (!dialog_canshow())
        return stream_responder(nullptr, request);
    juce::AlertWindow alert(juce_text(request.message),
                            juce_text(request.explanation ? request.explanation : ""),
                            juce::MessageBoxIconType::NoIcon, window_of(request.view));
    for (int b = 0; b < 3; b++)
        if (request.buttons[b])
            alert.addButton(juce_text(request.buttons[b]), b + 1,
                            b == 0 ? juce::KeyPress(juce::KeyPress::returnKey) : juce::KeyPress());
    int index = 0;
    for (juce::Component *child : alert.getChildren())
        if (auto *button = dynamic_cast<juce::TextButton *>(child)) {
            while (index < 3 && !request.buttons[index])
                index++;
            if (index < 3)
                button->setEnabled(request.enabled[index++]);
        }
    int result = 0;
    if (!dialog_respond("alert", alert, result)) {
        alert.setVisible(true);
        result = dialog_runmodal(alert);
    }
    if (result >= 1 && result <= 3 && usable(request, result - 1))
        return result - 1;
    // Closed without a button: the third when there is one, else the second.
    return request.buttons[2] && *request.buttons[2] ? 2 : 1;
}

int answer(const AlertRequest &request, const AlertResponderSlot &slot) {
    if (slot.responder)
        return slot.responder(slot.context, request);
    if (dialog_toolkitready())
        return show_alert_window(request);
    return stream_responder(nullptr, request);
}

} // namespace

AlertResponderSlot alert_setresponder(AlertResponder responder, void *context) {
    std::lock_guard<std::mutex> hold(g_responder_lock);
    AlertResponderSlot old = g_responder;
    g_responder = {responder, responder ? context : nullptr};
    return old;
}

int alert_defaultbutton(const AlertRequest &request) {
    for (int b = 0; b < 3; b++)
        if (usable(request, b))
            return b;
    return 0;
}

} // namespace qor

extern "C" {

qlong cocoa_utils_advise(void *view, const char *message, const char *explanation,
                         const char *first, const char *second, const char *third,
                         qlong first_enabled, qlong second_enabled, qlong third_enabled) {
    qor::AlertRequest request{view,
                              message ? message : "",
                              explanation,
                              {first, second, third},
                              {first_enabled != 0, second_enabled != 0, third_enabled != 0}};
    qor::AlertResponderSlot slot;
    {
        std::lock_guard<std::mutex> hold(qor::g_responder_lock);
        slot = qor::g_responder;
    }
    int chosen = qor::answer(request, slot);
    if (!qor::usable(request, chosen))
        chosen = qor::alert_defaultbutton(request);
    return qor::kAnswerOf[chosen];
}

void cocoa_utils_outputdebugstring(const char *text) {
    if (text)
        syslog(LOG_NOTICE, "%s", text);
}

} // extern "C"
