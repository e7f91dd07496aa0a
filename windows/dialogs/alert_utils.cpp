/*
** windows/dialogs/alert_utils.cpp
** The modal alert and the system-log writer, in their least form: no alert
** window exists yet, so alerts go to a responder (tests) or to the
** standard error stream; log entries go to syslog.
*/
#include "windows/dialogs/alert_utils.h"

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
AlertResponderSlot g_responder{stream_responder, nullptr};

bool usable(const AlertRequest &request, int button) {
    return button >= 0 && button < 3 && request.buttons[button] && request.enabled[button];
}

// The answer codes count the third button before the second.
constexpr qlong kAnswerOf[3] = {1, 3, 2};

} // namespace

AlertResponderSlot alert_setresponder(AlertResponder responder, void *context) {
    std::lock_guard<std::mutex> hold(g_responder_lock);
    AlertResponderSlot old = g_responder;
    g_responder = {responder ? responder : stream_responder, responder ? context : nullptr};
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
    int chosen = slot.responder(slot.context, request);
    if (!qor::usable(request, chosen))
        chosen = qor::alert_defaultbutton(request);
    return qor::kAnswerOf[chosen];
}

void cocoa_utils_outputdebugstring(const char *text) {
    if (text)
        syslog(LOG_NOTICE, "%s", text);
}

} // extern "C"
