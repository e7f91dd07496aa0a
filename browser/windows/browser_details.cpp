/*
** browser/windows/browser_details.cpp
** The details box: the markup read into runs once a change, drawn by every
** view of the box as one attributed text.
*/
#include "browser/windows/browser_details.h"

#include "boxes/base/box_from_dictionary.h"
#include "core/classes/class_record.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/attrprops.h"
#include "qor/class.h"
#include "qor/colors.h"
#include "qor/help.h"
#include "qor/jbox.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/symbol.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstddef>
#include <cstring>
#include <mutex>
#include <new>

namespace {

constexpr qlong kBoxFlags = JBOX_DRAWFIRSTIN | JBOX_NODRAWBOX | JBOX_GROWBOTH;

class DetailsComponent;

struct t_details {
    jbox b;
    symbol *text;
    std::vector<juce::Component::SafePointer<DetailsComponent>> *views;
};

qorclass *g_class = nullptr;

symbol *sym(const char *text) { return gensym(text); }

juce::Colour theme(const char *name, juce::Colour fallback) {
    jrgba c{};
    if (jcolor_getcolor(sym(name), &c, nullptr) != QERR_NONE)
        return fallback;
    return juce::Colour::fromFloatRGBA(float(c.red), float(c.green), float(c.blue), float(c.alpha));
}

class DetailsComponent : public juce::Component {
public:
    explicit DetailsComponent(t_details *owner) : owner_(owner) { setInterceptsMouseClicks(false, false); }

    void paint(juce::Graphics &g) override {
        if (!owner_)
            return;
        juce::AttributedString s;
        s.setWordWrap(juce::AttributedString::byWord);
        const juce::Colour colour = theme("patcherbrowser_results_textcolor", juce::Colours::black);
        for (const auto &run : qor::browserwindow::details_runs(owner_->text->name)) {
            const juce::Font font(systemfontname(), 11.0f, run.bold ? juce::Font::bold : juce::Font::plain);
            if (run.linebreak)
                s.append("\n", font, colour);
            s.append(juce::String::fromUTF8(run.text.c_str()), font, colour);
        }
        s.draw(g, getLocalBounds().toFloat().reduced(2, 1));
    }

private:
    t_details *owner_;
};

void repaint_all(t_details *x) {
    for (auto &v : *x->views)
        if (DetailsComponent *c = v.getComponent())
            c->repaint();
}

void init(jbox *b) {
    auto *x = reinterpret_cast<t_details *>(b);
    x->text = sym("");
    x->views = new (std::nothrow) std::vector<juce::Component::SafePointer<DetailsComponent>>;
}

void *details_new(symbol *, qlong argc, atom *argv) {
    auto *x = reinterpret_cast<t_details *>(qor::box_from_dictionary(g_class, kBoxFlags, argc, argv, init));
    if (x && !x->views) {
        object_free(x);
        return nullptr;
    }
    return x;
}

void details_free(t_details *x) {
    delete x->views;
    x->views = nullptr;
    jbox_free(&x->b);
}

void details_newpatcherview(t_details *x, object *view) {
    auto *c = new (std::nothrow) DetailsComponent(x);
    if (!c)
        return;
    c->setVisible(true);
    if (object_method(view, sym("setcontainedcomponent"), x, c)) {
        delete c;
        return;
    }
    std::erase_if(*x->views, [](auto &v) { return v == nullptr; });
    x->views->emplace_back(c);
}

void details_nothing(t_details *, object *) {}

void details_prepend2(t_details *x, symbol *text) {
    if (!text)
        return;
    x->text = sym((std::string(text->name) + x->text->name).c_str());
    repaint_all(x);
}

qerr text_set(t_details *x, object *, qlong argc, atom *argv) {
    x->text = argc > 0 && atom_gettype(argv) == ATOM_SYM ? atom_getsym(argv) : sym("");
    repaint_all(x);
    return QERR_NONE;
}

void *details_notify(t_details *x, symbol *s, symbol *msg, void *sender, void *data) {
    return jbox_notify(&x->b, s, msg, sender, data);
}

void make_class() {
    qorclass *c = class_new("browserdetails", qor::as_method(details_new), qor::as_method(details_free),
                            sizeof(t_details), nullptr, ATOM_GIMME, 0);
    if (!c)
        return;
    c->c_flags |= CLASS_FLAG_DICTIONARY_CONSTRUCTOR;
    jbox_initclass(c, 0);
    const struct {
        const char *name;
        method m;
    } internal[] = {
        {"newpatcherview", qor::as_method(details_newpatcherview)},
        {"patcherview_vis", qor::as_method(details_nothing)},
        {"patcherview_invis", qor::as_method(details_nothing)},
        {"freepatcherview", qor::as_method(details_nothing)},
        {"notify", qor::as_method(details_notify)},
    };
    for (const auto &m : internal)
        class_addmethod(c, m.m, m.name, ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(details_prepend2), "prepend2", ATOM_DEFSYM, 0);
    class_addattr(c, attr_offset_new(sym("text"), sym("symbol"), 0, nullptr, qor::as_method(text_set),
                                     qlong(offsetof(t_details, text))));
    class_attr_addattr_parse(c, sym("patching_rect"), sym("default"), sym("float64"), 0, "0 0 200 60");
    class_register(sym("box"), c);
    g_class = c;
}

// The entity at `p` (after its "&"), and how many bytes it took.
const char *entity(const char *p, size_t *used) {
    static const struct {
        const char *name, *stands;
    } known[] = {{"amp;", "&"}, {"lt;", "<"}, {"gt;", ">"}, {"quot;", "\""}, {"#39;", "'"}};
    for (const auto &e : known)
        if (std::strncmp(p, e.name, std::strlen(e.name)) == 0) {
            *used = std::strlen(e.name);
            return e.stands;
        }
    *used = 0;
    return "&";
}

} // namespace

extern "C" void browserdetails_initclass(void) {
    static std::once_flag once;
    std::call_once(once, make_class);
}

namespace qor::browserwindow {

std::vector<DetailsRun> details_runs(const char *markup) {
    std::vector<DetailsRun> runs;
    bool bold = false, pending_break = false;
    std::string text;
    auto flush = [&] {
        if (!text.empty() || pending_break)
            runs.push_back({text, bold, pending_break});
        text.clear();
        pending_break = false;
    };
    for (const char *p = markup ? markup : ""; *p;) {
        if (*p == '<') {
            const char *end = std::strchr(p, '>');
            if (!end) { // a lone "<" is text
                text += *p++;
                continue;
            }
            std::string tag(p + 1, end);
            tag.erase(std::remove(tag.begin(), tag.end(), ' '), tag.end());
            p = end + 1;
            if (tag == "b" || tag == "/b") {
                flush();
                bold = tag == "b";
            } else if (tag == "br/" || tag == "br") {
                flush();
                pending_break = true;
            }
            continue;
        }
        if (*p == '&') {
            size_t used = 0;
            text += entity(p + 1, &used);
            p += 1 + used;
            continue;
        }
        text += *p++;
    }
    flush();
    return runs;
}

} // namespace qor::browserwindow
