/*
** browser/windows/browser_searchfield.cpp
** The search field box: the text lives in the box, each view shows it in
** a text editor of its own, and a change typed in one view is told once
** to the box's clients and shown in the others.
*/
#include "browser/windows/browser_searchfield.h"
#include "browser/windows/patcherbrowser_boxes.h"

#include "boxes/base/box_from_dictionary.h"
#include "core/classes/class_record.h"

#include "qor/atom.h"
#include "qor/class.h"
#include "qor/help.h"
#include "qor/jbox.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/symbol.h"

#include <mutex>
#include <new>

namespace {

using qor::browserwindow::theme_colour;

// Keeps one search text in the box and mirrors it in a text editor for each patcher view. Typing
// in an editor runs typed(), which stores the text, updates the other editors and then notifies
// the box's clients with "searchtext". The "set" message takes the other way in: field_set stores
// and shows the text but notifies nobody, so a caller can restore a text without starting a query.
constexpr qlong kBoxFlags = JBOX_DRAWFIRSTIN | JBOX_NODRAWBOX | JBOX_GROWBOTH;

class SearchFieldComponent;

// text is the one copy that counts; init and both writers store a symbol in it, since show() reads
// its name without a test.
struct t_searchfield {
    jbox b;
    symbol *text;
    qor::browserwindow::ViewComponents<SearchFieldComponent> *views;
};

qorclass *g_class = nullptr;

symbol *sym(const char *text) { return gensym(text); }

void show_everywhere(t_searchfield *x, SearchFieldComponent *except);

class SearchFieldComponent : public juce::TextEditor {
public:
    // Shows the box's present text, so a view opened later starts out equal to the others.
    // onTextChange is set last, after that first text is in place.
    explicit SearchFieldComponent(t_searchfield *owner) : owner_(owner) {
        setMultiLine(false);
        setReturnKeyStartsNewLine(false);
        setFont(juce::Font(systemfontname(), 12.0f, juce::Font::plain));
        setIndents(6, 3);
        setTextToShowWhenEmpty(juce::String::fromUTF8("Search"), theme_colour("qorwindow_posttext", juce::Colours::grey));
        setColour(backgroundColourId, theme_colour("toolbar_background_active", juce::Colours::white));
        setColour(textColourId, theme_colour("patcherbrowser_results_textcolor", juce::Colours::black));
        setColour(outlineColourId, theme_colour("qorwindow_posttext", juce::Colours::grey));
        show(owner->text);
        onTextChange = [this] { typed(); };
    }

    // dontSendNotification keeps a text set by code from coming back through typed(), which would
    // notify the clients again.
    void show(symbol *text) { setText(juce::String::fromUTF8(text->name), juce::dontSendNotification); }

private:
    // The box's text is stored first, because show_everywhere and the notification both read it
    // from there. The patcher browser's notify method takes the symbol as its data and sends a new
    // query.
    void typed() {
        owner_->text = sym(getText().toRawUTF8());
        show_everywhere(owner_, this);
        object_notify(owner_, sym("searchtext"), owner_->text);
    }

    t_searchfield *owner_;
};

// except is the editor that already holds the text, the one being typed in; null updates every
// view.
void show_everywhere(t_searchfield *x, SearchFieldComponent *except) {
    x->views->each([&](SearchFieldComponent &c) {
        if (&c != except)
            c.show(x->text);
    });
}

void init(jbox *b) {
    auto *x = reinterpret_cast<t_searchfield *>(b);
    x->text = sym("");
    x->views = new (std::nothrow) qor::browserwindow::ViewComponents<SearchFieldComponent>;
}

void *field_new(symbol *, qlong argc, atom *argv) {
    auto *x = reinterpret_cast<t_searchfield *>(qor::box_from_dictionary(g_class, kBoxFlags, argc, argv, init));
    // init leaves views null when its allocation fails; such a box is freed here before a view can
    // ask it for an editor.
    if (x && !x->views) {
        object_free(x);
        return nullptr;
    }
    return x;
}

// The editors point back at the box, so their holder is deleted before jbox_free. A null views,
// from a failed field_new, is accepted.
void field_free(t_searchfield *x) {
    delete x->views;
    x->views = nullptr;
    jbox_free(&x->b);
}

void field_newpatcherview(t_searchfield *x, object *view) {
    x->views->show(new (std::nothrow) SearchFieldComponent(x), &x->b.b_ob, view);
}

// A null text counts as the empty one.
void field_set(t_searchfield *x, symbol *text) {
    x->text = text ? text : sym("");
    show_everywhere(x, nullptr);
}

void make_class() {
    qorclass *c = qor::browserwindow::view_box_class("browsersearchfield", qor::as_method(field_new),
                                                     qor::as_method(field_free), sizeof(t_searchfield),
                                                     qor::as_method(field_newpatcherview), "0 0 200 22");
    if (!c)
        return;
    class_addmethod(c, qor::as_method(field_set), "set", ATOM_DEFSYM, 0);
    class_register(sym("box"), c);
    g_class = c;
}

} // namespace

extern "C" {

void browsersearchfield_initclass(void) {
    static std::once_flag once;
    std::call_once(once, make_class);
}

// The class name is compared before the cast, as the box may hold some other object; that case,
// like a null box, answers the empty symbol.
symbol *browsersearchfield_text(object *box) {
    object *o = box ? jbox_get_object(box) : nullptr;
    return o && object_classname(o) == sym("browsersearchfield") ? reinterpret_cast<t_searchfield *>(o)->text
                                                                 : sym("");
}

} // extern "C"
