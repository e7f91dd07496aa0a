/*
** objects/web/qor_web.cpp
** The bridge over the web-view helper. Find keeps one counter for all
** bridges: a forward step searches counter times from the top with
** wrapping, then counts on; a backward step searches one fewer, and from
** the first match goes to the last (the helper counts the matches).
*/
#include "objects/web/qor_web.h"

#include <new>

namespace {

using qor::platform::WebviewKind;
using qor::platform::WebviewMessage;

} // namespace

// Carries commands from a web-view box to its helper process and the helper's reports back to the
// box. Commands become WebviewMessage records sent through the client; reports arrive in
// webviewMessage and webviewEnded, which update the cached selection and match state or call the
// callback set for them. Navigating and reloading start a helper when none runs, while the other
// commands do not. The callbacks should be set before the first start, since a failed start is
// reported through one of them.
QorWeb::QorWeb(unsigned long host, void *context) : callbackContext(context), host_(host) {}

bool QorWeb::ensureRunning() {
    if (client.running())
        return true;
    std::string why;
    if (!client.start(qor::platform::WebviewClient::helper_path(), host_, &why)) {
        if (!freeing && endedCallback)
            endedCallback(callbackContext, why.c_str());
        return false;
    }
    // A fresh helper has neither a selection nor the port, so the old flags are cleared and the
    // remembered port is sent again. Port 0 counts as unset.
    canCopy = canCut = canPaste = 0;
    if (port_)
        sendMessage(WebviewKind::set_port, {}, port_);
    return true;
}

// The meaning of the two integers depends on the kind: direction and wrap for find, the port for
// set_port, the command for edit.
bool QorWeb::sendMessage(WebviewKind kind, const std::string &text, int a, int b) {
    WebviewMessage m;
    m.kind = kind;
    m.text = text;
    m.ints[0] = a, m.ints[1] = b;
    return client.send(m);
}

void QorWeb::navigate(const char *url) {
    if (ensureRunning())
        sendMessage(WebviewKind::navigate, url ? url : "");
}

void QorWeb::reload() {
    if (ensureRunning())
        sendMessage(WebviewKind::reload);
}

void QorWeb::edit(qor::platform::WebviewEdit command) { sendMessage(WebviewKind::edit, {}, int(command)); }

void QorWeb::find(const char *text, int direction, bool wrap) {
    sendMessage(WebviewKind::find, text ? text : "", direction, wrap ? 1 : 0);
}

// Stored as well as sent, so that ensureRunning can give it to a helper started later.
void QorWeb::setPort(int port) {
    port_ = port;
    sendMessage(WebviewKind::set_port, {}, port);
}

// Reports without a callback are dropped.
void QorWeb::webviewMessage(const qor::platform::WebviewFrame &m) {
    if (freeing)
        return;
    void *c = callbackContext;
    switch (m.kind) {
    case WebviewKind::title:
        if (titleCallback)
            titleCallback(c, m.text.data());
        break;
    case WebviewKind::history:
        if (historyCallback)
            historyCallback(c, m.text.data());
        break;
    case WebviewKind::error:
        if (errorCallback)
            errorCallback(c, m.text.data());
        break;
    case WebviewKind::resource:
        if (resourceCallback)
            resourceCallback(c, m.ints[0], m.ints[1], m.ints[2]);
        break;
    case WebviewKind::program_url:
        // Kinds other than 0 and 1 are ignored; the second integer tells whether a file page
        // asked.
        if (qorUrlCallback && (m.ints[0] == 0 || m.ints[0] == 1))
            qorUrlCallback(c, m.ints[0], m.text.data(), m.ints[1] != 0);
        break;
    case WebviewKind::finish_load:
        if (finishLoadCallback)
            finishLoadCallback(c);
        break;
    case WebviewKind::selection:
        canCopy = m.ints[0] != 0, canCut = m.ints[1] != 0, canPaste = m.ints[2] != 0;
        break;
    case WebviewKind::found:
        matches = m.ints[0];
        break;
    default: break;
    }
}

// Without a helper there is no selection to act on, so the edit flags go back to 0 even while
// freeing.
void QorWeb::webviewEnded(const std::string &why) {
    canCopy = canCut = canPaste = 0;
    if (!freeing && endedCallback)
        endedCallback(callbackContext, why.c_str());
}

QorWeb *NewQorWebInstance(unsigned long host, void *context) {
    auto *instance = new (std::nothrow) QorWeb(host, context);
    // No callback is set yet, so a failed start here shows only through running().
    if (instance)
        instance->ensureRunning();
    return instance;
}

// Accepts null, which MyWebComponent relies on when forgetBox has already freed the bridge before
// the destructor runs.
void FreeQorWebInstance(QorWeb *instance) {
    if (!instance)
        return;
    // Set before the delete, so that whatever the client reports while it is destroyed does not
    // reach the box.
    instance->freeing = 1;
    delete instance;
}

// The setters need a non-null bridge; a null function switches that report off.
void SetTitleCallback(QorWeb *w, QorWebTextCallback fn) { w->titleCallback = fn; }
void SetResourceCallback(QorWeb *w, QorWebResourceCallback fn) { w->resourceCallback = fn; }
void SetHistoryCallback(QorWeb *w, QorWebTextCallback fn) { w->historyCallback = fn; }
void SetErrorCallback(QorWeb *w, QorWebTextCallback fn) { w->errorCallback = fn; }
void SetQorUrlCallback(QorWeb *w, QorWebUrlCallback fn) { w->qorUrlCallback = fn; }
void SetEndedCallback(QorWeb *w, QorWebTextCallback fn) { w->endedCallback = fn; }

// A step counter that repeats searches would skip matches here: the page
// searches on from the match it selected last, so each step is one search,
// and a step back searches backward.
void SearchForward(QorWeb *w, const char *text, int) { w->find(text, 1, true); }

void SearchBackward(QorWeb *w, const char *text, int) { w->find(text, -1, true); }

void CopySelected(QorWeb *w) { w->edit(qor::platform::WebviewEdit::copy); }
void CutSelected(QorWeb *w) { w->edit(qor::platform::WebviewEdit::cut); }
void PasteSelected(QorWeb *w) { w->edit(qor::platform::WebviewEdit::paste); }
void SelectAll(QorWeb *w) { w->edit(qor::platform::WebviewEdit::select_all); }
// These three answer from the last selection report, and are 0 until one arrives.
int CanCopy(QorWeb *w) { return w->canCopy; }
int CanCut(QorWeb *w) { return w->canCut; }
int CanPaste(QorWeb *w) { return w->canPaste; }
int CanSelectAll(QorWeb *) { return 1; }
