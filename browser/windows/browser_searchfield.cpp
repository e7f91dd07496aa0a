/*
** browser/windows/browser_searchfield.cpp
** The search field box: the text lives in the box, each view shows it in
** a text editor of its own, and a change typed in one view is told once
** to the box's clients and shown in the others.
*/
#include "browser/windows/browser_searchfield.h"

#include "boxes/base/box_from_dictionary.h"
#include "core/classes/class_record.h"
#include "qor/colors.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/attrprops.h"
#include "qor/class.h"
#include "qor/help.h"
#include "qor/jbox.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/symbol.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <cstddef>
#include <mutex>
#include <new>
#include <vector>

namespace {

constexpr qlong kBoxFlags = JBOX_DRAWFIRSTIN | JBOX_NODRAWBOX | JBOX_GROWBOTH;

class SearchFieldComponent;

struct t_searchfield {
    jbox b;
    symbol *text;
    std::vector<juce::Component::SafePointer<SearchFieldComponent>> *views;
};

qorclass *g_class = nullptr;

symbol *sym(const char *text) { return gensym(text); }

juce::Colour theme(const char *name, juce::Colour fallback) {
    jrgba c{};
    if (jcolor_getcolor(sym(name), &c, nullptr) != QERR_NONE)
        return fallback;
    return juce::Colour::fromFloatRGBA(float(c.red), float(c.green), float(c.blue), float(c.alpha));
}

void show_everywhere(t_searchfield *x, SearchFieldComponent *except);

class SearchFieldComponent : public juce::TextEditor {
public:
    explicit SearchFieldComponent(t_searchfield *owner) : owner_(owner) {
        setMultiLine(false);
        setReturnKeyStartsNewLine(false);
        setFont(juce::Font(systemfontname(), 12.0f, juce::Font::plain));
        setIndents(6, 3);
        setTextToShowWhenEmpty(juce::String::fromUTF8("Search"), theme("qorwindow_posttext", juce::Colours::grey));
        setColour(juce::TextEditor::backgroundColourId, theme("toolbar_background_active", juce::Colours::white));
        setColour(juce::TextEditor::textColourId, theme("patcherbrowser_results_textcolor", juce::Colours::black));
        setColour(juce::TextEditor::outlineColourId, theme("qorwindow_posttext", juce::Colours::grey));
        setText(juce::String::fromUTF8(owner->text->name), juce::dontSendNotification);
        onTextChange = [this] { typed(); };
    }

    void show(symbol *text) { setText(juce::String::fromUTF8(text->name), juce::dontSendNotification); }

private:
    void typed() {
        if (!owner_)
            return;
        owner_->text = sym(getText().toRawUTF8());
        show_everywhere(owner_, this);
        object_notify(owner_, sym("searchtext"), owner_->text);
    }

    t_searchfield *owner_;
};

void show_everywhere(t_searchfield *x, SearchFieldComponent *except) {
    if (!x->views)
        return;
    for (auto &v : *x->views)
        if (SearchFieldComponent *c = v.getComponent(); c && c != except)
            c->show(x->text);
}

void init(jbox *b) {
    auto *x = reinterpret_cast<t_searchfield *>(b);
    x->text = sym("");
    x->views = new (std::nothrow) std::vector<juce::Component::SafePointer<SearchFieldComponent>>;
}

void *field_new(symbol *, qlong argc, atom *argv) {
    auto *x = reinterpret_cast<t_searchfield *>(qor::box_from_dictionary(g_class, kBoxFlags, argc, argv, init));
    if (x && !x->views) {
        object_free(x);
        return nullptr;
    }
    return x;
}

void field_free(t_searchfield *x) {
    delete x->views;
    x->views = nullptr;
    jbox_free(&x->b);
}

void field_newpatcherview(t_searchfield *x, object *view) {
    auto *c = new (std::nothrow) SearchFieldComponent(x);
    if (!c)
        return;
    c->setVisible(true);
    // A view that does not show the box leaves the component to nobody.
    if (object_method(view, sym("setcontainedcomponent"), x, c)) {
        delete c;
        return;
    }
    auto &views = *x->views;
    views.erase(std::remove_if(views.begin(), views.end(), [](auto &v) { return v == nullptr; }), views.end());
    views.emplace_back(c);
}

void field_nothing(t_searchfield *, object *) {}

void field_set(t_searchfield *x, symbol *text) {
    x->text = text ? text : sym("");
    show_everywhere(x, nullptr);
}

void *field_notify(t_searchfield *x, symbol *s, symbol *msg, void *sender, void *data) {
    return jbox_notify(&x->b, s, msg, sender, data);
}

void make_class() {
    qorclass *c = class_new("browsersearchfield", qor::as_method(field_new), qor::as_method(field_free),
                            sizeof(t_searchfield), nullptr, ATOM_GIMME, 0);
    if (!c)
        return;
    c->c_flags |= CLASS_FLAG_DICTIONARY_CONSTRUCTOR;
    jbox_initclass(c, 0);
    const struct {
        const char *name;
        method m;
    } internal[] = {
        {"newpatcherview", qor::as_method(field_newpatcherview)},
        {"patcherview_vis", qor::as_method(field_nothing)},
        {"patcherview_invis", qor::as_method(field_nothing)},
        {"freepatcherview", qor::as_method(field_nothing)},
        {"notify", qor::as_method(field_notify)},
    };
    for (const auto &m : internal)
        class_addmethod(c, m.m, m.name, ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(field_set), "set", ATOM_DEFSYM, 0);
    class_attr_addattr_parse(c, sym("patching_rect"), sym("default"), sym("float64"), 0, "0 0 200 22");
    class_register(sym("box"), c);
    g_class = c;
}

} // namespace

extern "C" {

void browsersearchfield_initclass(void) {
    static std::once_flag once;
    std::call_once(once, make_class);
}

symbol *browsersearchfield_text(object *box) {
    object *o = box ? jbox_get_object(box) : nullptr;
    return o && object_classname(o) == sym("browsersearchfield") ? reinterpret_cast<t_searchfield *>(o)->text
                                                                 : sym("");
}

} // extern "C"
