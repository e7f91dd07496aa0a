/*
** files/loading/external_redirect.cpp
** install_openredirect, install_closeredirect, install_postredirect:
** standard error captured while an external's executable loads, and the
** captured lines posted when the load failed.
*/
#include "platform/processes/stderr_capture.h"
#include "qor/loader.h"
#include "qor/post.h"

namespace {

qor::platform::StderrCapture &capture() {
    static auto *c = new qor::platform::StderrCapture;
    return *c;
}

} // namespace

extern "C" {

void install_openredirect(void) { capture().open(); }

void install_closeredirect(void) { capture().close(); }

void install_postredirect(void) {
    for (const std::string &line : capture().take_lines())
        post(" %s", line.c_str());
}

} // extern "C"
