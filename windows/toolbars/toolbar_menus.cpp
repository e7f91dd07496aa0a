/*
** windows/toolbars/toolbar_menus.cpp
** The menu mix-in, the toolbar's menu component, the zoom menu
** ("viewzoommenu") and the export-target menu ("welktargetmenu").
*/
#include "windows/toolbars/toolbar_menus.h"

#include "windows/toolbars/patcher_toolbar_item_component.h"

#include "core/classes/class_record.h"
#include "files/translation/translation_string.h"
#include "graphics/lookandfeel/system_font.h"
#include "patcherview/view/patcherview_object.h"

#include "qor/attr.h"
#include "qor/class.h"
#include "qor/jpopupmenu.h"
#include "qor/linklist.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/patcherview.h"
#include "qor/registry.h"
#include "qor/stringobj.h"
#include "qor/symbol.h"

#include <cstdio>

namespace {

// Runs the toolbar's drop-down menus and keeps two of them in step with the patcher view in front.
// BasicMenu holds the entries, paints the current one and runs the pop-up, then calls
// itemSelected, which the zoom and export-target components override to act on the choice. Changes
// travel the other way through the notify functions, which update the record and then its
// component. Each record watches one view at a time and moves to another when the application's
// active window changes.
symbol *sym(const char *s) { return gensym(s); }

object *application() { return gensym("qor")->thing; }

} // namespace

BasicMenu::BasicMenu(juce::Component *owner, object *itemObject, object *view)
    : owner_(owner), itemObject_(itemObject), view_(view) {}

void BasicMenu::addMenuItem(const juce::String &text, double value) { items_.push_back({text, value, false}); }

void BasicMenu::setSelectedItem(int index) {
    selected_ = index;
    if (owner_)
        owner_->repaint();
}

// Compares doubles exactly and takes the first match, so a caller must compute its value just as
// the entry's was computed. Without a match the old selection stays and nothing is repainted.
bool BasicMenu::setSelectedItemByValue(double value) {
    for (size_t i = 0; i < items_.size(); i++)
        if (items_[i].value == value) {
            setSelectedItem(int(i));
            return true;
        }
    return false;
}

// Shows a value that has no entry of its own. Index -1 makes getShownText return the given text
// and leaves no entry ticked in the pop-up.
void BasicMenu::setSelectedItemByValueWithText(double value, const juce::String &text) {
    if (setSelectedItemByValue(value))
        return;
    selected_ = -1;
    fallback_ = text;
    if (owner_)
        owner_->repaint();
}

// An index outside the list yields 0.0, so a caller cannot tell that case from an entry whose
// value is 0.
double BasicMenu::getSelectedValue() const {
    return selected_ >= 0 && size_t(selected_) < items_.size() ? items_[size_t(selected_)].value : 0.0;
}

// The fallback text is kept, so an emptied menu shows the last one that was set.
void BasicMenu::clearMenu() {
    items_.clear();
    selected_ = -1;
}

juce::String BasicMenu::getShownText() const {
    return selected_ >= 0 && size_t(selected_) < items_.size() ? items_[size_t(selected_)].text : fallback_;
}

void BasicMenu::paintMenu(juce::Graphics &g, juce::Colour colour) {
    if (!owner_)
        return;
    const juce::Font font = qor::system_font(13.0f, true);
    const int w = owner_->getWidth(), h = owner_->getHeight();
    const juce::String text = getShownText();
    g.setColour(colour);
    g.setFont(font);
    g.drawText(text, textX_, 0, w - 12, h, juce::Justification::centredLeft, ellipsis_);
    // Kept for mouseDownMenu, which uses it to place the pop-up level with the text.
    textHeight_ = font.getHeight();
    // In mode 1 the triangle follows the text at a gap of 8 pixels; in other modes it sits 8
    // pixels from the right edge.
    const float x = triangleMode_ == 1 ? float(textX_) + font.getStringWidthFloat(text) + 8 : float(w) - 8;
    // This is the y of the triangle's lower tip, 0.7 of the way down the centred text. With a text
    // height of 13 and h of 20 it is 9.1 + 3.5 = 12.6.
    const float y = 0.7f * textHeight_ + (float(h) * 0.5f - 0.5f * textHeight_);
    juce::Path t;
    t.addTriangle(x, y, x - 3, y - 5, x + 3, y - 5);
    g.fillPath(t);
}

// Opens the menu and waits for the choice, so everything after the pop-up call has to allow for
// changes made in the meantime.
void BasicMenu::mouseDownMenu(const juce::MouseEvent &e) {
    if (e.mods.isPopupMenu() || e.mods.isCtrlDown() || !owner_)
        return;
    object *window = toolbar_view_window(view_);
    object *assoc = window ? static_cast<object *>(object_method(window, sym("getassoc"))) : nullptr;
    t_jpopupmenu *menu = jpopupmenu_create();
    jpopupmenu_setstandardstyle(menu, 1, 0, 0);
    for (size_t i = 0; i < items_.size(); i++) {
        if (items_[i].separator)
            jpopupmenu_addseparator(menu);
        else
            jpopupmenu_additem(menu, int(i) + 1, items_[i].text.toRawUTF8(), nullptr, int(i) == selected_, 0,
                               nullptr);
    }
    const juce::Rectangle<int> b = owner_->getScreenBounds();
    const qrect below{double(b.getX() + 10), double(b.getY()) + b.getHeight() / 2.0 - textHeight_ / 2.0,
                      double(b.getWidth() - 10), double(textHeight_)};
    // The component may be deleted while the pop-up is open. Where the owner is also this menu, as
    // in ToolbarMenuComponent, the members go with it, so alive must be tested before items_ is
    // read again.
    juce::Component::SafePointer<juce::Component> alive(owner_);
    const int chosen = jpopupmenu_popup_belowrect(menu, below, 0);
    jpopupmenu_destroy(menu);
    if (!alive || chosen < 1 || size_t(chosen) > items_.size())
        return;
    // Attaching comes before itemSelected so that the item object is already listening when the
    // choice changes something in that object.
    if (itemObject_ && assoc)
        object_attach_byptr(itemObject_, assoc);
    // The selection must be set first, because the itemSelected overrides read it back through
    // getSelectedValue or getShownText.
    setSelectedItem(chosen - 1);
    itemSelected();
    owner_->repaint();
}

// The control base is declared first and so is built first; BasicMenu then receives this same
// component as the owner it measures and repaints.
ToolbarMenuComponent::ToolbarMenuComponent(PatcherToolbarItemComponent *button, object *item, _jcontrol *control)
    : ToolbarControlComponent(button, item, control),
      BasicMenu(this, item, button ? button->getActivePatcherview() : nullptr) {}

void ToolbarMenuComponent::paint(juce::Graphics &g) {
    juce::Colour on, off;
    getEnabledColors(on, off);
    paintMenu(g, off);
}

void ToolbarMenuComponent::mouseDown(const juce::MouseEvent &e) {
    if (checkEditClick(e))
        return;
    // Hover is taken off the button beforehand, since mouseDownMenu returns only when the pop-up
    // has closed.
    mouseExit(e);
    mouseDownMenu(e);
}

// Adding 0.5 before the cut to int rounds a positive factor to the nearest percent: 0.666 gives
// 66.6 + 0.5 = 67.1, shown as "67%".
juce::String toolbar_zoom_text(double zoom) {
    char text[32];
    std::snprintf(text, sizeof text, "%d%%", int(100 * zoom + 0.5));
    return text;
}

namespace {

// ---- the zoom menu ----

struct t_viewzoommenu {
    // Must stay the first field: the pointer from toolbaritem_alloc is cast to this record and
    // back.
    t_toolbaritemobject common;
    object *view;
    double zoom;
};

qorclass *s_zoom = nullptr;

class ToolbarViewZoomMenuComponent : public ToolbarMenuComponent {
public:
    ToolbarViewZoomMenuComponent(t_viewzoommenu *x)
        : ToolbarMenuComponent(x->common.button, &x->common.ob, x->common.control), x_(x) {}
    // Sets the zoom on the object the window names through getassoc and falls back to the menu's
    // own view when there is none. With neither, the choice has no effect.
    void itemSelected() override {
        object *view = getView();
        object *window = toolbar_view_window(view);
        object *assoc = window ? static_cast<object *>(object_method(window, sym("getassoc"))) : nullptr;
        if (!assoc)
            assoc = view;
        if (assoc)
            patcherview_set_zoomfactor(assoc, getSelectedValue());
    }
    // A factor missing from the table still shows: 1.1 without an entry appears as "110%".
    void showZoom(double z) { setSelectedItemByValueWithText(z, toolbar_zoom_text(z)); }

private:
    t_viewzoommenu *x_;
};

// Moves the watch from the old view to the new one; null just ends it. The last zoom is kept when
// there is no view, so the text does not jump.
void zoom_watch(t_viewzoommenu *x, object *view) {
    if (x->view)
        object_detach_byptr(x, x->view);
    x->view = view;
    if (view) {
        object_attach_byptr(x, view);
        x->zoom = patcherview_get_zoomfactor(view);
    }
}

void *zoom_new(PatcherToolbarItemComponent *button, _jcontrol *control) {
    auto *x = reinterpret_cast<t_viewzoommenu *>(qor::toolbaritem_alloc(s_zoom, button, control));
    if (!x)
        return nullptr;
    // Has to be null before zoom_watch runs, which would otherwise try to detach from an unset
    // pointer.
    x->view = nullptr;
    x->zoom = 1.0;
    zoom_watch(x, button->getActivePatcherview());
    // The application is watched as well, because its activewindow attribute tells when the view
    // in front may have changed.
    if (object *app = application())
        object_attach_byptr(x, app);
    return x;
}

void zoom_free(t_viewzoommenu *x) {
    zoom_watch(x, nullptr);
    if (object *app = application())
        object_detach_byptr(x, app);
}

// Builds the entries from the view's table of whole percentages, storing 125 as 1.25 to match the
// factors the view reports. Without a view the count stays 0 and the menu has only its fallback
// text.
void *zoom_createcomponent(t_viewzoommenu *x, juce::Component **out) {
    auto *c = new ToolbarViewZoomMenuComponent(x);
    int count = 0;
    int *values = nullptr;
    if (x->view)
        patcherview_get_zoomtable(x->view, &count, &values);
    for (int i = 0; i < count; i++) {
        char text[32];
        std::snprintf(text, sizeof text, "%d%%", values[i]);
        c->addMenuItem(text, values[i] / 100.0);
    }
    c->setSelectedItemByValue(1.0);
    c->showZoom(x->zoom);
    return qor::toolbaritem_deliver(&x->common, c, out);
}

void *zoom_notify(t_viewzoommenu *x, symbol *, symbol *msg, void *sender, void *data) {
    if (msg != sym("attr_modified") || !data)
        return nullptr;
    auto *c = dynamic_cast<ToolbarViewZoomMenuComponent *>(x->common.component);
    symbol *name = static_cast<symbol *>(object_method(data, sym("getname")));
    if (name == sym("zoomfactor") && sender) {
        // The factor is read from the sender, which may be the object attached in mouseDownMenu
        // and not the view being watched.
        x->zoom = patcherview_get_zoomfactor(static_cast<object *>(sender));
        if (c)
            c->showZoom(x->zoom);
    } else if (name == sym("activewindow") && sender == application() &&
               object_attr_getobj(sender, sym("activewindow"))) {
        // The button is asked for its view instead of taking the window from the notification, so
        // a toolbar whose view is unchanged does nothing.
        object *view = x->common.button->getActivePatcherview();
        if (view != x->view) {
            zoom_watch(x, view);
            if (c) {
                // The component keeps its own view pointer, used for the pop-up and for
                // itemSelected, so it must change together with the record's.
                c->setView(view);
                c->showZoom(x->zoom);
            }
        }
    }
    return nullptr;
}

// ---- the export-target menu ----

struct t_welktargetmenu {
    t_toolbaritemobject common;
    object *view;
    // Set only while the view's owner is a "welkpatcher"; otherwise null, even if the view has an
    // owner.
    object *owner;
    // Fetched from the owner on first request, then kept and freed by welk_free.
    linklist *targets;
};

qorclass *s_welk = nullptr;

// Switches the attachment to another owner. The early return keeps a repeated call from attaching
// twice, and an owner of another class counts as none.
void welk_follow(t_welktargetmenu *x, object *owner) {
    if (owner == x->owner)
        return;
    if (x->owner)
        object_detach_byptr(x, x->owner);
    x->owner = nullptr;
    if (owner && object_classname(owner) == sym("welkpatcher")) {
        x->owner = owner;
        object_attach_byptr_register(x, owner, sym("nobox"));
    }
}

// The view's owner is followed along with the view, as remotetarget notifications come from the
// owner.
void welk_watch(t_welktargetmenu *x, object *view) {
    if (x->view)
        object_detach_byptr(x, x->view);
    x->view = view;
    if (view)
        object_attach_byptr(x, view);
    welk_follow(x, view ? static_cast<object *>(object_attr_getobj(view, sym("owner"))) : nullptr);
}

class ToolbarWELKTargetMenuComponent : public ToolbarMenuComponent {
public:
    ToolbarWELKTargetMenuComponent(t_welktargetmenu *x)
        : ToolbarMenuComponent(x->common.button, &x->common.ob, x->common.control), x_(x) {}
    // Runs at each paint but does its work only while the menu is empty, so a list that is not yet
    // available is tried again at the next paint.
    void fill() {
        if (!getItems().empty())
            return;
        linklist *list = nullptr;
        object_method(&x_->common.ob, sym("targetlist"), &list);
        if (!list)
            return;
        addMenuItem(String_tr("no export target"), 1);
        // The fixed first entry has index 0 and value 1, so target i gets index i + 1 and value i
        // + 2: the first target is index 1, value 2.
        for (qlong i = 0, n = linklist_getsize(list); i < n; i++) {
            const char *text = string_getptr(static_cast<stringobj *>(linklist_getindex(list, i)));
            addMenuItem(juce::String::fromUTF8(text ? text : ""), double(i + 2));
        }
        setSelectedItemByValue(1);
    }
    void paint(juce::Graphics &g) override {
        // Filling comes before drawing, because the text drawn is that of the selected entry.
        fill();
        ToolbarMenuComponent::paint(g);
    }
    // Passes the entry's text on, not its number, so "no export target" is sent as text like the
    // others.
    void itemSelected() override {
        const juce::String text = getShownText();
        object_method(&x_->common.ob, sym("setitem"), const_cast<char *>(text.toRawUTF8()));
    }

private:
    t_welktargetmenu *x_;
};

// Finds the owner's remotetarget among the entries by name. The search starts at 1 to skip the
// fixed entry, and index 0 is the result when the target is null or unknown. With two targets A
// and B, a remotetarget of "B" selects index 2.
void welk_update_selection(t_welktargetmenu *x) {
    auto *c = dynamic_cast<ToolbarWELKTargetMenuComponent *>(x->common.component);
    object *owner = x->view ? static_cast<object *>(object_attr_getobj(x->view, sym("owner"))) : nullptr;
    if (!c || !owner)
        return;
    symbol *target = object_attr_getsym(owner, sym("remotetarget"));
    int selection = 0;
    const auto &items = c->getItems();
    for (size_t i = 1; target && i < items.size(); i++)
        if (items[i].text == juce::String::fromUTF8(target->name)) {
            selection = int(i);
            break;
        }
    c->setSelectedItem(selection);
}

void *welk_new(PatcherToolbarItemComponent *button, _jcontrol *control) {
    auto *x = reinterpret_cast<t_welktargetmenu *>(qor::toolbaritem_alloc(s_welk, button, control));
    if (!x)
        return nullptr;
    // Cleared before welk_watch, which detaches from whatever these fields hold.
    x->view = x->owner = nullptr;
    x->targets = nullptr;
    welk_watch(x, button->getActivePatcherview());
    if (object *app = application())
        object_attach_byptr(x, app);
    return x;
}

// Undoes the attachments to the owner, the view and the application before the list is freed, so
// no notification reaches a half-released record.
void welk_free(t_welktargetmenu *x) {
    welk_follow(x, nullptr);
    if (x->view)
        object_detach_byptr(x, x->view);
    if (object *app = application())
        object_detach_byptr(x, app);
    if (x->targets)
        object_free(x->targets);
}

void *welk_createcomponent(t_welktargetmenu *x, juce::Component **out) {
    auto *c = new ToolbarWELKTargetMenuComponent(x);
    return qor::toolbaritem_deliver(&x->common, c, out);
}

// The list stays the property of the record, so the caller must not free it. It is null when there
// is no owner to ask, and a null result is not remembered: the next call asks again.
void *welk_targetlist(t_welktargetmenu *x, linklist **out) {
    if (!x->targets) {
        object *owner = x->view ? static_cast<object *>(object_attr_getobj(x->view, sym("owner"))) : nullptr;
        if (owner)
            object_method(owner, sym("gettargets"), &x->targets);
    }
    if (out)
        *out = x->targets;
    return nullptr;
}

void *welk_setitem(t_welktargetmenu *x, const char *text) {
    object *owner = x->view ? static_cast<object *>(object_attr_getobj(x->view, sym("owner"))) : nullptr;
    if (owner && text)
        object_method(owner, sym("welkremote"), gensym(text));
    return nullptr;
}

void *welk_notify(t_welktargetmenu *x, symbol *, symbol *msg, void *sender, void *data) {
    if (msg != sym("attr_modified") || !data)
        return nullptr;
    symbol *name = static_cast<symbol *>(object_method(data, sym("getname")));
    if (name == sym("remotetarget")) {
        welk_update_selection(x);
    } else if (name == sym("owner") && sender == x->view) {
        welk_follow(x, static_cast<object *>(object_attr_getobj(x->view, sym("owner"))));
    } else if (name == sym("activewindow") && sender == application() &&
               object_attr_getobj(sender, sym("activewindow"))) {
        object *view = x->common.button->getActivePatcherview();
        if (view != x->view)
            welk_watch(x, view);
    }
    return nullptr;
}

} // namespace

namespace qor {

void toolbar_menus_initclasses() {
    // One test covers both classes, since they are made together; a second call would register
    // them again.
    if (s_zoom)
        return;
    s_zoom = toolbaritem_class("viewzoommenu", as_method(zoom_new), as_method(zoom_free), sizeof(t_viewzoommenu));
    class_addmethod(s_zoom, as_method(zoom_createcomponent), "createcomponent", ATOM_CANT, 0);
    class_addmethod(s_zoom, as_method(zoom_notify), "notify", ATOM_CANT, 0);
    s_welk = toolbaritem_class("welktargetmenu", as_method(welk_new), as_method(welk_free),
                               sizeof(t_welktargetmenu));
    class_addmethod(s_welk, as_method(welk_createcomponent), "createcomponent", ATOM_CANT, 0);
    class_addmethod(s_welk, as_method(welk_notify), "notify", ATOM_CANT, 0);
    class_addmethod(s_welk, as_method(welk_targetlist), "targetlist", ATOM_CANT, 0);
    class_addmethod(s_welk, as_method(welk_setitem), "setitem", ATOM_CANT, 0);
}

} // namespace qor
