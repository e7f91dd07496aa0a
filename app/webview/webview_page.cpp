/*
** app/webview/webview_page.cpp
** The helper's page view over WebKitGTK. What the program hears, and when:
** a navigation to a program URL is handed over and never loaded; a title
** with the URL as history; after a load without a title, the URL (or
** "Untitled") as title; a jump within the page; load errors but a
** cancelled one; resource counts; selection state after every change.
** New windows open in place; the view's own back and forward are never
** used (the box keeps the history).
*/
#include "app/webview/webview_page.h"
#include "platform/webview/program_url_text.h"

#include <gtk/gtk.h>
#include <gtk/gtkx.h>
#include <webkit2/webkit2.h>

#include <string>

namespace qor::webview {

namespace {

using qor::platform::WebviewEdit;
using qor::platform::WebviewKind;
using qor::platform::WebviewMessage;

struct Page {
    Send send;
    WebKitWebView *view = nullptr;
    WebKitUserContentManager *content = nullptr;
    std::string reported;  // the URL last reported as history
    std::string committed; // the URL of the document shown
    bool got_title = false;
    bool failed = false; // the current load failed: its end is no finished load
    int resources = 0, completed = 0, resources_failed = 0;
    int port = 0;
};

Page g_page;

void send(WebviewKind kind, std::string text = {}, int a = 0, int b = 0, int c = 0) {
    WebviewMessage m;
    m.kind = kind;
    m.text = std::move(text);
    m.ints[0] = a, m.ints[1] = b, m.ints[2] = c;
    g_page.send(m);
}

std::string view_uri() {
    const char *uri = webkit_web_view_get_uri(g_page.view);
    return uri ? uri : "";
}

// The page script: the program's object pages see, and the selection
// state reported on every change by the rules of the Edit menu's items.
std::string page_script(int port) {
    return "window.QorScript = { exec: function () { return 'A String\\n'; }, port: " +
           std::to_string(port) +
           " };\n"
           "(function () {\n"
           "  function editable(n) { return !!n && n.nodeType === 1 && n.isContentEditable; }\n"
           "  function report() {\n"
           "    var copy = 0, cut = 0, paste = 0, s = window.getSelection();\n"
           "    if (s && s.rangeCount > 0) {\n"
           "      var r = s.getRangeAt(0), n = r.startContainer;\n"
           "      var text = n.nodeType === 1 ? n.textContent : n.nodeType === 3 ? r.toString() : '';\n"
           "      copy = !r.collapsed && !!text ? 1 : 0;\n"
           "      cut = n.nodeType === 3 && r.toString() !== '' && editable(n.parentNode) ? 1 : 0;\n"
           "      paste = editable(n) || (n.nodeType === 3 && editable(n.parentNode)) ? 1 : 0;\n"
           "    }\n"
           "    window.webkit.messageHandlers.qorSelection.postMessage([copy, cut, paste]);\n"
           "  }\n"
           "  document.addEventListener('selectionchange', report);\n"
           "})();\n";
}

void install_script() {
    webkit_user_content_manager_remove_all_scripts(g_page.content);
    WebKitUserScript *script = webkit_user_script_new(
        page_script(g_page.port).c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
        WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(g_page.content, script);
    webkit_user_script_unref(script);
}

void on_selection(WebKitUserContentManager *, WebKitJavascriptResult *result, gpointer) {
    JSCValue *v = webkit_javascript_result_get_js_value(result);
    if (!jsc_value_is_array(v))
        return;
    int state[3] = {0, 0, 0};
    for (unsigned i = 0; i < 3; i++) {
        JSCValue *item = jsc_value_object_get_property_at_index(v, i);
        state[i] = jsc_value_to_int32(item) != 0;
        g_object_unref(item);
    }
    send(WebviewKind::selection, {}, state[0], state[1], state[2]);
}

// A program URL is handed over and never loaded, whoever asked for it.
bool hand_over_program_url(WebKitURIRequest *request) {
    const char *uri = webkit_uri_request_get_uri(request);
    std::string_view rest;
    const int kind = uri ? qor::platform::program_url_kind(uri, &rest) : -1;
    if (kind < 0)
        return false;
    // The view's URI already names the request; the page that asked is the
    // document committed last.
    const bool from_file = g_page.committed.rfind("file:", 0) == 0;
    send(WebviewKind::program_url, qor::platform::program_url_unescape(rest), kind, from_file ? 1 : 0);
    return true;
}

gboolean on_decide_policy(WebKitWebView *view, WebKitPolicyDecision *decision, WebKitPolicyDecisionType type,
                          gpointer) {
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
        type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
        return FALSE;
    auto *navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
    WebKitNavigationAction *action = webkit_navigation_policy_decision_get_navigation_action(navigation);
    WebKitURIRequest *request = webkit_navigation_action_get_request(action);
    if (hand_over_program_url(request)) {
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
        // Such links open in place.
        webkit_web_view_load_request(view, request);
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }
    webkit_policy_decision_use(decision);
    return TRUE;
}

void report_title_and_history(const std::string &title, const std::string &uri) {
    send(WebviewKind::title, title.empty() ? "Untitled" : title);
    if (!uri.empty())
        send(WebviewKind::history, uri);
    g_page.reported = uri;
}

void on_load_changed(WebKitWebView *, WebKitLoadEvent event, gpointer) {
    if (event == WEBKIT_LOAD_STARTED) {
        g_page.got_title = false;
        g_page.failed = false;
        g_page.resources = g_page.completed = g_page.resources_failed = 0;
        return;
    }
    if (event == WEBKIT_LOAD_COMMITTED)
        g_page.committed = view_uri();
    if (event != WEBKIT_LOAD_FINISHED || g_page.failed)
        return;
    if (!g_page.got_title)
        report_title_and_history(view_uri(), view_uri());
    send(WebviewKind::finish_load);
}

void on_title(WebKitWebView *view, GParamSpec *, gpointer) {
    const char *title = webkit_web_view_get_title(view);
    // The title is cleared as each load starts; only a page's own counts.
    if (!title || !*title)
        return;
    report_title_and_history(title, view_uri());
    g_page.got_title = true;
}

void on_uri(WebKitWebView *view, GParamSpec *, gpointer) {
    // A URI change with no load under way is a jump within the page. A
    // program URL the view was asked for shows in the URI until the view
    // refuses it, and then the page's own URI comes back.
    const std::string uri = view_uri();
    std::string_view rest;
    if (webkit_web_view_is_loading(view) || uri == g_page.reported || qor::platform::program_url_kind(uri, &rest) >= 0)
        return;
    const char *title = webkit_web_view_get_title(view);
    report_title_and_history(title && *title ? title : uri, uri);
    send(WebviewKind::finish_load);
}

gboolean on_load_failed(WebKitWebView *, WebKitLoadEvent, gchar *, GError *error, gpointer) {
    g_page.failed = true;
    if (g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) ||
        g_error_matches(error, WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE))
        return TRUE;
    if (g_error_matches(error, WEBKIT_PLUGIN_ERROR, WEBKIT_PLUGIN_ERROR_WILL_HANDLE_LOAD)) {
        if (!g_page.got_title)
            report_title_and_history(view_uri(), view_uri());
        send(WebviewKind::finish_load);
        return TRUE;
    }
    send(WebviewKind::error, error && error->message ? error->message : "load failed");
    return TRUE;
}

void report_resources() {
    send(WebviewKind::resource, {}, g_page.resources, g_page.completed, g_page.resources_failed);
}

void on_resource_failed(WebKitWebResource *resource, GError *, gpointer) {
    g_object_set_data(G_OBJECT(resource), "qor-failed", GINT_TO_POINTER(1));
    g_page.resources_failed++;
    report_resources();
}

void on_resource_finished(WebKitWebResource *resource, gpointer) {
    // A failed resource finishes too, after its failure was counted.
    if (g_object_get_data(G_OBJECT(resource), "qor-failed"))
        return;
    g_page.completed++;
    report_resources();
}

void on_resource_started(WebKitWebView *, WebKitWebResource *resource, WebKitURIRequest *, gpointer) {
    g_page.resources++;
    g_signal_connect(resource, "failed", G_CALLBACK(on_resource_failed), nullptr);
    g_signal_connect(resource, "finished", G_CALLBACK(on_resource_finished), nullptr);
}

// Items that would open another window, download, or step the view's own
// history have no place here.
bool removed_item(WebKitContextMenuAction action) {
    switch (action) {
    case WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK_IN_NEW_WINDOW:
    case WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_LINK_TO_DISK:
    case WEBKIT_CONTEXT_MENU_ACTION_OPEN_IMAGE_IN_NEW_WINDOW:
    case WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_IMAGE_TO_DISK:
    case WEBKIT_CONTEXT_MENU_ACTION_OPEN_FRAME_IN_NEW_WINDOW:
    case WEBKIT_CONTEXT_MENU_ACTION_GO_BACK:
    case WEBKIT_CONTEXT_MENU_ACTION_GO_FORWARD:
    case WEBKIT_CONTEXT_MENU_ACTION_CUSTOM: return true;
    default: return false;
    }
}

gboolean on_context_menu(WebKitWebView *, WebKitContextMenu *menu, GdkEvent *, WebKitHitTestResult *, gpointer) {
    GList *items = g_list_copy(webkit_context_menu_get_items(menu));
    for (GList *i = items; i; i = i->next) {
        auto *item = WEBKIT_CONTEXT_MENU_ITEM(i->data);
        if (removed_item(webkit_context_menu_item_get_stock_action(item)))
            webkit_context_menu_remove(menu, item);
    }
    g_list_free(items);
    // Nothing left: no menu at all.
    return webkit_context_menu_get_n_items(menu) == 0;
}

// A page's request for a new window (a script's, which asks no policy
// first) opens in place.
GtkWidget *on_create(WebKitWebView *view, WebKitNavigationAction *action, gpointer) {
    WebKitURIRequest *request = webkit_navigation_action_get_request(action);
    if (!hand_over_program_url(request))
        webkit_web_view_load_request(view, request);
    return nullptr;
}

// Find: one match on from the selection, forward or backward, and the
// number of matches reported whenever the text is new. The page's view
// searches on from what it selected last, so a step is one search.
std::string g_find_text;

void on_counted(WebKitFindController *, guint count, gpointer) { send(WebviewKind::found, {}, int(count)); }

void find(const std::string &text, int direction, bool wrap) {
    WebKitFindController *find = webkit_web_view_get_find_controller(g_page.view);
    const bool fresh = text != g_find_text;
    g_find_text = text;
    if (text.empty()) {
        webkit_find_controller_search_finish(find);
        return;
    }
    if (fresh)
        webkit_find_controller_count_matches(find, text.c_str(), WEBKIT_FIND_OPTIONS_CASE_INSENSITIVE, G_MAXUINT);
    const guint options = WEBKIT_FIND_OPTIONS_CASE_INSENSITIVE | (wrap ? WEBKIT_FIND_OPTIONS_WRAP_AROUND : 0) |
                          (direction < 0 ? WEBKIT_FIND_OPTIONS_BACKWARDS : 0);
    webkit_find_controller_search(find, text.c_str(), options, G_MAXUINT);
}

void edit(int command) {
    const char *name = nullptr;
    switch (WebviewEdit(command)) {
    case WebviewEdit::cut: name = WEBKIT_EDITING_COMMAND_CUT; break;
    case WebviewEdit::copy: name = WEBKIT_EDITING_COMMAND_COPY; break;
    case WebviewEdit::paste: name = WEBKIT_EDITING_COMMAND_PASTE; break;
    case WebviewEdit::select_all: name = WEBKIT_EDITING_COMMAND_SELECT_ALL; break;
    }
    if (name)
        webkit_web_view_execute_editing_command(g_page.view, name);
}

} // namespace

bool page_open(unsigned long host, Send send_to_program) {
    g_page.send = std::move(send_to_program);
    g_page.content = webkit_user_content_manager_new();
    g_signal_connect(g_page.content, "script-message-received::qorSelection", G_CALLBACK(on_selection), nullptr);
    webkit_user_content_manager_register_script_message_handler(g_page.content, "qorSelection");
    install_script();
    g_page.view = WEBKIT_WEB_VIEW(webkit_web_view_new_with_user_content_manager(g_page.content));
    if (!g_page.view)
        return false;
    WebKitSettings *settings = webkit_web_view_get_settings(g_page.view);
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    webkit_settings_set_user_agent_with_application_details(settings, "Safari", nullptr);
    webkit_settings_set_javascript_can_open_windows_automatically(settings, TRUE);
    g_signal_connect(g_page.view, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
    g_signal_connect(g_page.view, "load-changed", G_CALLBACK(on_load_changed), nullptr);
    g_signal_connect(g_page.view, "load-failed", G_CALLBACK(on_load_failed), nullptr);
    g_signal_connect(g_page.view, "notify::title", G_CALLBACK(on_title), nullptr);
    g_signal_connect(g_page.view, "notify::uri", G_CALLBACK(on_uri), nullptr);
    g_signal_connect(g_page.view, "resource-load-started", G_CALLBACK(on_resource_started), nullptr);
    g_signal_connect(g_page.view, "context-menu", G_CALLBACK(on_context_menu), nullptr);
    g_signal_connect(g_page.view, "create", G_CALLBACK(on_create), nullptr);
    WebKitFindController *finder = webkit_web_view_get_find_controller(g_page.view);
    g_signal_connect(finder, "counted-matches", G_CALLBACK(on_counted), nullptr);

    GtkWidget *window = host ? gtk_plug_new(Window(host)) : gtk_window_new(GTK_WINDOW_TOPLEVEL);
    if (!window)
        return false;
    if (!host)
        gtk_window_set_default_size(GTK_WINDOW(window), 320, 240);
    // The host window going (its box left the view) ends the helper.
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(g_page.view));
    gtk_widget_show_all(window);
    send(WebviewKind::ready);
    return true;
}

void page_handle(const WebviewMessage &m) {
    switch (m.kind) {
    case WebviewKind::navigate: webkit_web_view_load_uri(g_page.view, m.text.c_str()); break;
    case WebviewKind::reload: webkit_web_view_reload(g_page.view); break;
    case WebviewKind::edit: edit(m.ints[0]); break;
    case WebviewKind::find: find(m.text, m.ints[0], m.ints[1] != 0); break;
    case WebviewKind::set_port: {
        g_page.port = m.ints[0];
        install_script();
        const std::string now = "if (window.QorScript) window.QorScript.port = " + std::to_string(g_page.port) + ";";
        webkit_web_view_evaluate_javascript(g_page.view, now.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
                                            nullptr);
        break;
    }
    default: break; // the helper's own kinds are never sent to it
    }
}

} // namespace qor::webview
