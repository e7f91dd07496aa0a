/*
** objects/web/jweb_reports.cpp
** What a web-view box does with its page's reports: the title, the URL as
** history, load errors, resource counts, program URLs, and the helper
** going. Texts are cut at the box's limits; all of it runs on the main
** thread.
*/
#include "objects/web/jweb_program_url.h"
#include "objects/web/jweb_record.h"
#include "objects/web/my_web_component.h"
#include "objects/web/qor_web.h"
#include "patcher/notify/patcher_messagebar.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/inout.h"
#include "qor/jbox.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/patcher.h"
#include "qor/post.h"
#include "qor/symbol.h"

#include <cstring>
#include <string>

namespace {

constexpr size_t kTitleMax = 1023;
constexpr size_t kUrlMax = 2047;
constexpr size_t kProgramUrlMax = 1023;

Jweb *box_of(void *context) { return static_cast<Jweb *>(context); }

std::string cut(const char *text, size_t most) {
    std::string s = text ? text : "";
    if (s.size() > most) {
        s.resize(most);
        // Not inside a character.
        while (!s.empty() && (static_cast<unsigned char>(s.back()) & 0xc0) == 0x80)
            s.pop_back();
        if (!s.empty() && static_cast<unsigned char>(s.back()) >= 0xc0)
            s.pop_back();
    }
    return s;
}

void out_symbol(Jweb *x, const char *selector, symbol *value) {
    atom a;
    atom_setsym(&a, value);
    outlet_anything(static_cast<outlet *>(x->outlet), gensym(selector), 1, &a);
}

void update_patcher_title(Jweb *x) {
    object *patcher = x->b.b_patcher;
    if (!x->patcher_title || !patcher)
        return;
    object *view = jpatcher_get_firstview(patcher);
    if (!view)
        return;
    std::string text = x->title->name;
    if (x->patcher_title_prefix && *x->patcher_title_prefix->name)
        text = std::string(x->patcher_title_prefix->name) + ": " + text;
    symbol *title = gensym(text.c_str());
    jpatcher_set_title(patcher, title);
    object_attr_setsym(view, gensym("title"), title);
}

void title_callback(void *context, const char *text) {
    Jweb *x = box_of(context);
    x->title = gensym(cut(text, kTitleMax).c_str());
    out_symbol(x, "title", x->title);
    update_patcher_title(x);
}

void history_callback(void *context, const char *text) {
    Jweb *x = box_of(context);
    if (!text || std::strlen(text) > kUrlMax)
        return;
    char url[kUrlMax + 2];
    std::strcpy(url, text);
    jweb_history_add(&x->history, url, sizeof url, x->title);
    x->url = gensym(url);
    // The page shows this URL now: painting hands it over no more.
    x->shown_url = x->url;
    out_symbol(x, "url", x->url);
    jbox_redraw(&x->b);
}

void error_callback(void *context, const char *text) {
    Jweb *x = box_of(context);
    x->url = x->prev_url;
    x->title = x->prev_title;
    jbox_redraw(&x->b);
    out_symbol(x, "error", gensym(cut(text, kTitleMax).c_str()));
}

void resource_callback(void *context, int count, int completed, int failed) {
    Jweb *x = box_of(context);
    if (!x->res_report)
        return;
    atom a[3];
    atom_setlong(a + 0, count);
    atom_setlong(a + 1, completed);
    atom_setlong(a + 2, failed);
    outlet_anything(static_cast<outlet *>(x->outlet), gensym("resource"), 3, a);
}

void refwindowsearch(Jweb *x, const std::string &text) {
    bool unresolved = false;
    const std::string url = jweb_refsearch_url(x->url->name, text, &unresolved);
    if (unresolved) {
        object_error(x, "could not rewrite URL for search");
        return;
    }
    if (url.empty())
        return;
    atom a;
    atom_setsym(&a, gensym(url.c_str()));
    jweb_read(x, gensym("read"), 1, &a);
}

void qorurl_callback(void *context, int kind, const char *raw, int from_file) {
    Jweb *x = box_of(context);
    const std::string text = cut(raw, kProgramUrlMax);
    if (kind == 0 && text.find("db.refwindowsearch") != std::string::npos) {
        refwindowsearch(x, text);
        return;
    }
    std::vector<atom> parts = jweb_parts_atoms(text);
    if (kind == 1) {
        outlet_anything(static_cast<outlet *>(x->outlet), gensym("qormessage"), qlong(parts.size()),
                        parts.data());
        return;
    }
    if (parts.empty())
        return;
    symbol *selector = atom_gettype(&parts[0]) == ATOM_SYM ? atom_getsym(&parts[0]) : gensym("");
    // Any page could otherwise make the program run any of its messages:
    // only a local page, and only what a message bar's link may send.
    if (!from_file || !qor::messagebar_linkallowed(selector)) {
        object_error(x, "link refused: %s", text.c_str());
        return;
    }
    object *application = gensym("qor")->thing;
    if (!application)
        return;
    atom rv;
    object_method_typed(application, selector, qlong(parts.size() - 1), parts.data() + 1, &rv);
}

// Pages of the search sidebar wait for this after each finished load.
void finish_callback(void *context) {
    Jweb *x = box_of(context);
    outlet_anything(static_cast<outlet *>(x->outlet), gensym("onloadend"), 0, nullptr);
}

void ended_callback(void *context, const char *why) {
    Jweb *x = box_of(context);
    object_error(x, "%s", why ? why : "the web-view helper ended");
    // The placeholder shows until a new page is read. The box's painting
    // cannot hide the page's component itself: a box covered by an opaque
    // component is not painted at all.
    x->shown_url = nullptr;
    for (MyWebComponent *c : *x->components)
        if (!c->web() || !c->web()->running())
            c->setVisible(false);
    jbox_redraw(&x->b);
}

} // namespace

void jweb_install_callbacks(MyWebComponent *c) {
    QorWeb *w = c->web();
    SetTitleCallback(w, title_callback);
    SetResourceCallback(w, resource_callback);
    SetHistoryCallback(w, history_callback);
    SetErrorCallback(w, error_callback);
    SetQorUrlCallback(w, qorurl_callback);
    SetEndedCallback(w, ended_callback);
    w->finishLoadCallback = finish_callback;
}
