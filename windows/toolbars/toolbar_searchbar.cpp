/*
** windows/toolbars/toolbar_searchbar.cpp
** The toolbar's search field ("toolbarsearchbar") and autosave-snapshot
** check box ("toolbarautosavesnapshot"). A window whose view's
** owner answers "performsearch" searches live as the user types; any
** other window searches on Return, in the file browser.
*/
#include "windows/toolbars/toolbar_searchbar.h"

#include "windows/frame/bars/check_box_toggle_button.h"
#include "windows/frame/bars/clearable_text_editor.h"
#include "windows/toolbars/patcher_toolbar_item_component.h"
#include "windows/toolbars/jtoolbar.h"

#include "core/classes/class_record.h"
#include "graphics/lookandfeel/system_font.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/charset.h"
#include "qor/class.h"
#include "qor/colors.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/registry.h"
#include "qor/symbol.h"

#include <string>
#include <vector>

namespace {

// Turns typing in a toolbar text field into searches, and keeps a check box in step with a state
// held by the owner of the active view. The search component sends performsearch to its own item
// object, and that method asks wantslivesearch for a receiver, so typing and Return end in the
// same place. The check box goes the other way round as well: a click passes through setstate to
// the owner, and a notification from the owner reads the state back. Each init function has to run
// before objects of its class are made, since the new methods allocate from the class pointer it
// sets.
symbol *sym(const char *s) { return gensym(s); }

qorclass *s_search = nullptr;

// The common part has to stay first, because the pointer from toolbaritem_alloc is cast straight
// to this struct.
struct t_toolbarsearchbar {
    t_toolbaritemobject common;
    double dummycolor[4];
};

class ToolbarSearchBarComponent : public ToolbarControlComponent, private juce::TextEditor::Listener {
public:
    ToolbarSearchBarComponent(t_toolbarsearchbar *x)
        : ToolbarControlComponent(x->common.button, &x->common.ob, x->common.control), field_(true) {
        addAndMakeVisible(field_);
        field_.setHasClearButton(true);
        field_.setHasMagnifyingGlass(true);
        // The placeholder text comes from the control's extra symbol; a null control, a null extra
        // and an empty name each leave the field without one.
        if (_jcontrol *c = x->common.control; c && c->c_extra && c->c_extra->name[0])
            field_.setEmptyText(juce::String::fromUTF8(c->c_extra->name));
        field_.getEditor()->addListener(this);
        updateColours();
    }
    // The body runs before the members are destroyed, so field_ and its editor still exist when
    // the listener is taken off.
    ~ToolbarSearchBarComponent() override { field_.getEditor()->removeListener(this); }

    ClearableTextEditor &getField() { return field_; }
    void updateColours() {
        field_.setBackgroundColour(qor::toolbar_theme_colour("toolbar_searchbar_background"));
        const juce::Colour text = qor::toolbar_theme_colour("toolbar_searchbar_text");
        field_.setTextColour(text);
        field_.setMagnifyingGlassColour(text);
        field_.setHighlightBackgroundColour(qor::toolbar_theme_colour("toolbar_searchbar_hilite"));
        field_.setEmptyTextColour(qor::toolbar_theme_colour("toolbar_searchbar_emptytext"));
        repaint();
    }
    void enablementChanged() override { updateColours(); }
    // The field is 22 pixels high and centred: a height of 40 puts it at y = 9, while a height of
    // 18 gives y = -2 and cuts two pixels off at both edges.
    void resized() override { field_.setBounds(0, (getHeight() - 22) / 2, getWidth(), 22); }

private:
    // The pointer handed over belongs to the string and is good only while that string lives, so a
    // receiver that wants the text later has to copy it.
    void search(const juce::String &text) {
        object_method(getItemObject(), sym("performsearch"), const_cast<char *>(text.toRawUTF8()));
    }
    // The receiver is looked up again at each change, because the view's owner may have changed
    // since the last one. With no receiver nothing is sent, and the search waits for Return.
    void textEditorTextChanged(juce::TextEditor &e) override {
        object *receiver = nullptr;
        method fn = nullptr;
        object_method(getItemObject(), sym("wantslivesearch"), &receiver, &fn);
        if (receiver)
            search(e.getText());
    }
    // Return searches in both kinds of window; in a live one it repeats the search for the text
    // already there.
    void textEditorReturnKeyPressed(juce::TextEditor &e) override { search(e.getText()); }

    ClearableTextEditor field_;
};

void *search_new(PatcherToolbarItemComponent *button, _jcontrol *control) {
    auto *x = reinterpret_cast<t_toolbarsearchbar *>(qor::toolbaritem_alloc(s_search, button, control));
    if (x)
        jcolor_linkcolor(x, sym("toolbar_enabled_off"), sym("dummycolor"));
    return x;
}

void *search_createcomponent(t_toolbarsearchbar *x, juce::Component **out) {
    auto *c = new ToolbarSearchBarComponent(x);
    return qor::toolbaritem_deliver(&x->common, c, out);
}

// The two results agree: either the owner and its method are both set, or both are null. Either
// out pointer may be null when the caller needs only the other.
void *search_wantslivesearch(t_toolbarsearchbar *x, object **receiver, method *fn) {
    object *view = x->common.button->getActivePatcherview();
    object *owner = view ? static_cast<object *>(object_attr_getobj(view, sym("owner"))) : nullptr;
    method m = owner ? object_getmethod(owner, sym("performsearch")) : nullptr;
    if (receiver)
        *receiver = m ? owner : nullptr;
    if (fn)
        *fn = m;
    return nullptr;
}

// Null text is refused but empty text is not, so clearing the field in a live window still reaches
// the owner as a search for "".
void *search_performsearch(t_toolbarsearchbar *x, const char *text) {
    if (!text)
        return nullptr;
    object *receiver = nullptr;
    method fn = nullptr;
    search_wantslivesearch(x, &receiver, &fn);
    if (receiver && fn) {
        fn(receiver, text);
        return nullptr;
    }
    // Percent-encoding writes at most three characters for a byte, and one more holds the
    // terminator: three bytes of text get a buffer of 10.
    std::vector<char> encoded(std::string(text).size() * 3 + 1);
    charset_urlencode(text, encoded.data());
    const std::string address = std::string("#search/") + encoded.data();
    atom arg;
    atom_setsym(&arg, gensym(address.c_str()));
    if (object *browser = static_cast<object *>(object_new_typed(sym("nobox"), sym("unibrowser"), 1, &arg)))
        (void)browser; // the browser window owns itself
    return nullptr;
}

// The false argument keeps the editor from reporting a change, so setting the text from code
// starts no live search. Before the component exists the cast gives null and the text is dropped.
void *search_setsearchtext(t_toolbarsearchbar *x, const char *text) {
    if (auto *c = dynamic_cast<ToolbarSearchBarComponent *>(x->common.component); c && text)
        c->getField().getEditor()->setText(juce::String::fromUTF8(text), false);
    return nullptr;
}

// The component never reads the four numbers. What matters is the call to updateColours after they
// are stored, which fetches the theme colours by name again. With fewer than four atoms the
// remaining entries keep their values.
qerr search_setdummycolor(t_toolbarsearchbar *x, void *, qlong argc, atom *argv) {
    for (qlong i = 0; i < 4 && i < argc; i++)
        x->dummycolor[i] = atom_getfloat(argv + i);
    if (auto *c = dynamic_cast<ToolbarSearchBarComponent *>(x->common.component))
        c->updateColours();
    return QERR_NONE;
}

} // namespace

namespace qor {

void toolbar_searchbar_initclass() {
    if (s_search)
        return;
    s_search = toolbaritem_class("toolbarsearchbar", as_method(search_new), nullptr, sizeof(t_toolbarsearchbar));
    class_addmethod(s_search, as_method(search_createcomponent), "createcomponent", ATOM_CANT, 0);
    class_addmethod(s_search, as_method(search_performsearch), "performsearch", ATOM_CANT, 0);
    class_addmethod(s_search, as_method(search_wantslivesearch), "wantslivesearch", ATOM_CANT, 0);
    class_addmethod(s_search, as_method(search_setsearchtext), "setsearchtext", ATOM_CANT, 0);
    if (object *attr = attr_offset_array_new(gensym("dummycolor"), gensym("float64"), 4, 0, nullptr,
                                             as_method(search_setdummycolor), 0,
                                             offsetof(t_toolbarsearchbar, dummycolor)))
        class_addattr(s_search, attr);
}

} // namespace qor

// ---- the autosave-snapshot check box ----

namespace {

qorclass *s_autosave = nullptr;

struct t_toolbarautosavesnapshot {
    t_toolbaritemobject common;
    // The view this object is attached to, from createcomponent until it is freed; its
    // notifications tell when the owner changes.
    object *view;
    // The view's current owner, attached while it is not null; it holds the state that the box
    // shows.
    object *owner;
};

class ToolbarAutosaveSnapshotComponent : public ToolbarControlComponent {
public:
    ToolbarAutosaveSnapshotComponent(t_toolbarautosavesnapshot *x)
        : ToolbarControlComponent(x->common.button, &x->common.ob, x->common.control), box_("Autosave Snapshot") {
        box_.setColourName(gensym("qorwindow_posttext"));
        juce::Font font = qor::system_font(14.0f, false);
        font.setTypefaceStyle("Light");
        box_.setFont(font);
        box_.setWantsKeyboardFocus(false);
        box_.setClickingTogglesState(true);
        box_.setTriggeredOnMouseDown(true);
        // The button has toggled itself before onClick runs, so the state read here is the new
        // one. It travels as an integer in a pointer-sized argument, which autosave_setstate takes
        // as a qlong.
        box_.onClick = [x, this] {
            object_method(&x->common.ob, gensym("setstate"), reinterpret_cast<void *>(qlong(box_.getToggleState())));
        };
        addAndMakeVisible(box_);
    }
    CheckBoxToggleButton &getBox() { return box_; }
    void resized() override {
        // The box is as wide as its text plus 24 pixels, but no wider than the space inside the
        // margin: with text of 110 in a width of 100, 134 is cut to 96. The inner max keeps a very
        // narrow toolbar item from giving a negative width.
        const int w = juce::roundToInt(box_.getFont().getStringWidthFloat(box_.getButtonText())) + 24;
        box_.setBounds(getLocalBounds().reduced(2).withWidth(std::min(w, std::max(0, getWidth() - 4))));
    }

private:
    CheckBoxToggleButton box_;
};

void autosave_showstate(t_toolbarautosavesnapshot *x) {
    auto *c = dynamic_cast<ToolbarAutosaveSnapshotComponent *>(x->common.component);
    if (!c || !x->owner)
        return;
    const qlong on = reinterpret_cast<qlong>(object_method(x->owner, gensym("getautosavesnapshotstate")));
    // Without dontSendNotification the change would run onClick and send the state straight back
    // to the owner it came from.
    c->getBox().setToggleState(on != 0, juce::dontSendNotification);
}

// The old owner is detached before the pointer is overwritten, as afterwards nothing would be left
// to detach it by.
void autosave_follow(t_toolbarautosavesnapshot *x) {
    if (x->owner)
        object_detach_byptr(x, x->owner);
    x->owner = x->view ? static_cast<object *>(object_attr_getobj(x->view, gensym("owner"))) : nullptr;
    if (x->owner) {
        object_attach_byptr_register(x, x->owner, gensym("nobox"));
        autosave_showstate(x);
    }
}

void *autosave_new(PatcherToolbarItemComponent *button, _jcontrol *control) {
    auto *x = reinterpret_cast<t_toolbarautosavesnapshot *>(qor::toolbaritem_alloc(s_autosave, button, control));
    // Both start as null so that autosave_free can tell what was attached, even if no component
    // was ever made.
    if (x)
        x->view = x->owner = nullptr;
    return x;
}

void autosave_free(t_toolbarautosavesnapshot *x) {
    if (x->owner)
        object_detach_byptr(x, x->owner);
    if (x->view)
        object_detach_byptr(x, x->view);
}

void *autosave_createcomponent(t_toolbarautosavesnapshot *x, juce::Component **out) {
    auto *c = new ToolbarAutosaveSnapshotComponent(x);
    // Delivery comes before following the owner, because autosave_showstate looks for the box in
    // common.component.
    qor::toolbaritem_deliver(&x->common, c, out);
    if ((x->view = x->common.button->getActivePatcherview()) != nullptr) {
        object_attach_byptr(x, x->view);
        // A view without an owner is only watched; the attr_modified notification for "owner"
        // starts the following later.
        if (object_attr_getobj(x->view, gensym("owner")))
            autosave_follow(x);
    }
    return nullptr;
}

// The sender is compared as well as the message: the view reports a new owner, and the owner
// reports a new state.
void *autosave_notify(t_toolbarautosavesnapshot *x, symbol *, symbol *msg, void *sender, void *data) {
    if (msg == gensym("attr_modified") && sender == x->view && data &&
        object_method(data, gensym("getname")) == gensym("owner"))
        autosave_follow(x);
    else if (msg == gensym("updateautosavesnapshotstate") && sender == x->owner)
        autosave_showstate(x);
    return nullptr;
}

void *autosave_setstate(t_toolbarautosavesnapshot *x, qlong on) {
    if (x->owner)
        object_method(x->owner, gensym("setautosavesnapshotstate"), reinterpret_cast<void *>(on));
    return nullptr;
}

} // namespace

namespace qor {

void toolbar_autosavesnapshot_initclass() {
    if (s_autosave)
        return;
    // Unlike the search field, this class passes a free method, since its objects hold attachments
    // that must be undone.
    s_autosave = toolbaritem_class("toolbarautosavesnapshot", as_method(autosave_new), as_method(autosave_free),
                                   sizeof(t_toolbarautosavesnapshot));
    class_addmethod(s_autosave, as_method(autosave_createcomponent), "createcomponent", ATOM_CANT, 0);
    class_addmethod(s_autosave, as_method(autosave_notify), "notify", ATOM_CANT, 0);
    class_addmethod(s_autosave, as_method(autosave_setstate), "setstate", ATOM_CANT, 0);
}

} // namespace qor
