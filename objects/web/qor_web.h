/*
** objects/web/qor_web.h
** The bridge between a web-view box and its page: a `QorWeb` drives one
** web-view helper through the client and hands the page's events to the
** box through C callbacks, on the main thread. Once freeing has begun no
** callback reaches the box.
*/
#pragma once

#include "platform/webview/webview_client.h"

#include <string>

typedef void (*QorWebTextCallback)(void *context, const char *text);
typedef void (*QorWebResourceCallback)(void *context, int count, int completed, int failed);
// kind 0 "qor:", 1 "qormessage:"; from_file: the page that asked is a
// file: page; text: the rest of the URL, unescaped but for "%2F".
typedef void (*QorWebUrlCallback)(void *context, int kind, const char *text, int from_file);
typedef void (*QorWebFinishCallback)(void *context);

class QorWeb : public qor::platform::WebviewClient::Listener {
public:
    QorWeb(unsigned long host, void *context);

    int freeing = 0;
    QorWebTextCallback titleCallback = nullptr;
    QorWebResourceCallback resourceCallback = nullptr;
    QorWebTextCallback historyCallback = nullptr;
    QorWebTextCallback errorCallback = nullptr;
    QorWebUrlCallback qorUrlCallback = nullptr;
    QorWebFinishCallback finishLoadCallback = nullptr;
    // The helper went (ended or refused): the text for the console.
    QorWebTextCallback endedCallback = nullptr;
    void *callbackContext;

    // Starts the helper when none runs; false (the callbacks told) when it
    // cannot be started.
    bool ensureRunning();
    bool running() const { return client.running(); }
    // The host window the next helper embeds into.
    void setHost(unsigned long host) { host_ = host; }
    void navigate(const char *url);
    void reload();
    void edit(qor::platform::WebviewEdit command);
    // One match on from the page's selection: direction 1 forward, -1 back.
    void find(const char *text, int direction, bool wrap);
    void setPort(int port);

    // Selection state the page reported last.
    int canCopy = 0, canCut = 0, canPaste = 0;
    // The matches of the text searched for last, once the page counted them.
    int matches = 0;

    void webviewMessage(const qor::platform::WebviewFrame &m) override;
    void webviewEnded(const std::string &why) override;

    qor::platform::WebviewClient client{*this};

private:
    bool sendMessage(qor::platform::WebviewKind kind, const std::string &text = {}, int a = 0, int b = 0);
    unsigned long host_;
    int port_ = 0;
};

// A new bridge for the box `context`, embedding into X11 window `host`; the
// helper starts at once. Null when it cannot be made.
QorWeb *NewQorWebInstance(unsigned long host, void *context);
void FreeQorWebInstance(QorWeb *instance);
void SetTitleCallback(QorWeb *instance, QorWebTextCallback fn);
void SetResourceCallback(QorWeb *instance, QorWebResourceCallback fn);
void SetHistoryCallback(QorWeb *instance, QorWebTextCallback fn);
void SetErrorCallback(QorWeb *instance, QorWebTextCallback fn);
void SetQorUrlCallback(QorWeb *instance, QorWebUrlCallback fn);
void SetEndedCallback(QorWeb *instance, QorWebTextCallback fn);
// Find, case-insensitive and forward, by one counter all bridges share.
void SearchForward(QorWeb *instance, const char *text, int isnew);
void SearchBackward(QorWeb *instance, const char *text, int isnew);
void CopySelected(QorWeb *instance);
void CutSelected(QorWeb *instance);
void PasteSelected(QorWeb *instance);
void SelectAll(QorWeb *instance);
int CanCopy(QorWeb *instance);
int CanCut(QorWeb *instance);
int CanPaste(QorWeb *instance);
int CanSelectAll(QorWeb *instance);
