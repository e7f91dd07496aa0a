/*
** windows/toolbars/patcher_toolbar_item_component.cpp
** The toolbar button: what it is made of, its sizes, its caption text and
** bubble, and its refresh. Painting, clicks, menus and dragging out are in
** patcher_toolbar_item_input.cpp.
*/
#include "windows/toolbars/patcher_toolbar_item_component.h"

#include "windows/frame/patcher_frame_component.h"
#include "windows/menus/jmenu.h"
#include "windows/toolbars/jtoolbar.h"
#include "windows/toolbars/toolbar_control_component.h"
#include "windows/toolbars/patcher_toolbar_component.h"
#include "windows/wind/qor_top_level_window.h"

#include "graphics/images/images.h"
#include "graphics/svg/svg_record.h"
#include "runtime/application/interface/interface.h"
#include "styles/colors/jcolor_juce.h"

#include "qor/attr.h"
#include "qor/locatefile.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/path.h"
#include "qor/post.h"
#include "qor/symbol.h"

#include <cstring>

namespace {

// Turns one item record into a button by looking its name up as a command, then as a menu, then as
// a control; the first match decides which icons, caption source and sizes apply from then on.
// Refreshes push the toggle state in, and caption text and colours are worked out from that state
// and the records when they are needed. The caption bubble is made when the pointer enters and
// taken down on exit, on a visibility change and in the destructor. Questions for the patcher go
// through the toolbar's frame, and a missing toolbar, frame or view is allowed for there.
bool has_text(symbol *s) { return s && s->name[0]; }

juce::String text_of(symbol *s) { return juce::String::fromUTF8(s->name); }

} // namespace

// The final true tells JUCE that this item acts as a button; the spacer and margin items pass
// false. The record is kept by pointer, so it must outlive the button.
PatcherToolbarItemComponent::PatcherToolbarItemComponent(PatcherToolbarComponent *toolbar, int id,
                                                         _jtoolbaritem *item)
    : juce::ToolbarItemComponent(id, {}, true), item_(item), toolbar_(toolbar) {
    symbol *name = item ? item->ti_name : gensym("");
    // The order matters for a name known to more than one table: a command hides a menu of the
    // same name, and a menu hides a control. At most one of the three branches runs.
    command_ = reinterpret_cast<t_jcommand *>(jcommand_lookup(name));
    if (command_) {
        icon_ = createDrawableForIcon(command_->c_icon);
        downIcon_ = createDrawableForIcon(command_->c_downicon);
        hideCaptionOnClick_ = (command_->c_flags & hideCaptionOnClickFlag) ? 1 : 0;
        if (command_->c_flags & glowFlag)
            glow_ = std::make_unique<juce::GlowEffect>();
    } else if (auto *menu = reinterpret_cast<t_jmenu *>(jmenu_lookup(name))) {
        icon_ = createDrawableForIcon(menu->m_icon);
        downIcon_ = createDrawableForIcon(menu->m_downicon);
        hideCaptionOnClick_ = 1;
        // A plain menu pops up on the press itself. One with the hold flag keeps JUCE's trigger on
        // release, so a short click can still be told from a long press.
        if (!item->ti_menu || !(item->ti_menu->m_flags & JMENU_TOOLBARHOLD))
            setTriggeredOnMouseDown(true);
    } else if ((control_ = jcontrol_lookup(name)) != nullptr) {
        controlObject_ = static_cast<object *>(
            object_new(gensym("nobox"), control_->c_classname, this, control_));
        // Starts null because the object answers through the out-argument: a class that delivers
        // nothing leaves the button without a child component.
        juce::Component *made = nullptr;
        if (controlObject_)
            object_method(controlObject_, gensym("createcomponent"), &made);
        if (made) {
            // The button owns the delivered component from here on, so the control object must not
            // delete it too.
            controlComponent_.reset(made);
            addAndMakeVisible(made);
        }
    }
}

PatcherToolbarItemComponent::~PatcherToolbarItemComponent() {
    stopTimer();
    hideCaption();
    // The component goes before the object that made it, so it never outlives what it may refer
    // to. The pointer is reset by hand because members would otherwise be destroyed only after
    // this body, when the object is already freed.
    controlComponent_.reset();
    if (controlObject_)
        object_free(controlObject_);
}

object *PatcherToolbarItemComponent::getActivePatcherview() const {
    PatcherFrameComponent *frame = toolbar_ ? toolbar_->getFrame() : nullptr;
    return frame ? frame->getActivePatcherview() : nullptr;
}

std::unique_ptr<juce::Drawable> PatcherToolbarItemComponent::createDrawableForIcon(symbol *name) {
    if (!has_text(name))
        return nullptr;
    char file[PATH_CHARS_MAX];
    std::strncpy(file, name->name, sizeof file - 1);
    // strncpy writes no terminator when the name fills the buffer, so the last byte is set here; a
    // longer name is cut short.
    file[sizeof file - 1] = 0;
    int16_t path = 0;
    uint32_t type = 0;
    // A name that is not found returns here without a word from this method. The warning at the
    // end is reached only for a file that was found but could not be read.
    if (locatefile_extended(file, &path, &type, nullptr, 0) != QERR_NONE)
        return nullptr;
    // A bitmap through the image readers, else a vector drawing: both
    // refuse what they cannot read.
    juce::Image image = qor::image_file_read(file, path, nullptr);
    if (image.isValid()) {
        auto d = std::make_unique<juce::DrawableImage>();
        d->setImage(image);
        return d;
    }
    if (t_jsvg *svg = jsvg_create_from_file(file, path)) {
        // The drawing belongs to the svg record, which is destroyed on the next line, so the copy
        // has to be taken first.
        std::unique_ptr<juce::Drawable> copy = svg->drawable ? svg->drawable->createCopy() : nullptr;
        jsvg_destroy(svg);
        if (copy)
            return copy;
    }
    object_warn(nullptr, "toolbar icon %s is no image or drawing that can be read", name->name);
    return nullptr;
}

bool PatcherToolbarItemComponent::getToolbarItemSizes(int, bool, int &preferred, int &least, int &most) {
    if (control_) {
        preferred = most = int(control_->c_length);
        least = int(control_->c_minlength);
    } else {
        // Id 1 is the record in first place, which gets a slightly longer button. Three command
        // buttons with ids 1 to 3 ask for 34 + 29 + 29 = 92 pixels and can be squeezed to 81.
        preferred = getItemId() == 1 ? 34 : 29;
        least = 27;
        most = 37;
    }
    object *view = getActivePatcherview();
    if (!view || !item_)
        return true;
    // JUCE leaves an item out of the layout when this method returns false, so a null answer from
    // the view hides the button. With no view or no record there is nothing to ask and the button
    // stays.
    return object_method(view, gensym("toolbarcommandvisible"), item_->ti_name,
                         reinterpret_cast<void *>(qlong(1))) != nullptr;
}

void PatcherToolbarItemComponent::resized() {
    juce::ToolbarItemComponent::resized();
    // The control fills the whole button rather than JUCE's content area, whose change callback
    // does nothing in this class.
    if (controlComponent_)
        controlComponent_->setBounds(getLocalBounds());
}

void PatcherToolbarItemComponent::enablementChanged() {
    if (controlComponent_)
        controlComponent_->setEnabled(isEnabled());
    repaint();
}

void PatcherToolbarItemComponent::visibilityChanged() { hideCaption(); }

void PatcherToolbarItemComponent::setState(qlong state) {
    // Sending a notification would make JUCE treat the change as a click and carry the command
    // out, while this only mirrors the model's state.
    setToggleState(state != 0, juce::dontSendNotification);
}

bool PatcherToolbarItemComponent::commandRepaintsOnRefresh() const {
    return item_ && item_->ti_command && (item_->ti_command->c_flags & paintOverIconFlag);
}

juce::Colour PatcherToolbarItemComponent::getTransformColor(juce::Colour colour, bool on) const {
    juce::Colour result = qor::toolbar_theme_colour(on ? "toolbar_enabled_on" : "toolbar_enabled_off");
    symbol *named = item_ && item_->ti_command ? item_->ti_command->c_color : nullptr;
    if (has_text(named)) {
        // Both start as the theme colour, so a lookup that writes nothing leaves that colour in
        // force. The on state uses the single colour of the name, the off state the second of its
        // pair.
        juce::Colour a = result, b = result;
        if (on)
            jcolor_getjucecolor(named, a);
        else
            jcolor_getjucecolors(named, a, b);
        result = on ? a : b;
    }
    (void)colour;
    return result;
}

juce::Rectangle<float> PatcherToolbarItemComponent::getContentCenterArea(int w, int h) const {
    // A width or height of 0 stands for the button's own. With an icon size of 16, an area of 34
    // by 34 gives a square at 9, 9, since 17 - 8 = 9.
    const float fw = float(w ? w : getWidth()), fh = float(h ? h : getHeight()), s = iconSize_;
    return {fw / 2 - s / 2, fh / 2 - s / 2, s, s};
}

juce::String PatcherToolbarItemComponent::getCaption() const {
    if (!item_)
        return {};
    symbol *down = nullptr, *caption = nullptr, *label = nullptr, *key = nullptr;
    juce::String base;
    if (command_) {
        down = command_->c_downcaption;
        caption = command_->c_caption;
        label = command_->c_label;
        key = interface_lookupinsertobj(command_->c_name);
    } else if (auto *menu = reinterpret_cast<t_jmenu *>(jmenu_lookup(item_->ti_name))) {
        down = menu->m_downcaption;
        caption = menu->m_caption;
        label = menu->m_label;
        key = has_text(menu->m_defaultcommand) ? interface_lookupinsertobj(menu->m_defaultcommand) : nullptr;
    } else if (control_) {
        // A control shows its label alone, with no down caption and no key.
        return has_text(control_->c_label) ? text_of(control_->c_label) : juce::String();
    } else {
        return {};
    }
    // The down caption counts only while the button is toggled on and the text is not empty;
    // otherwise the caption is used, then the label, then nothing.
    symbol *chosen = getToggleState() && has_text(down) ? down : caption;
    if (!has_text(chosen))
        chosen = label;
    base = has_text(chosen) ? text_of(chosen) : juce::String();
    if (!has_text(key))
        return base;
    // Thin spaces keep the key off the brackets: a caption "Save" with key "S" becomes "Save  (S)"
    // with a thin space on each side of the S.
    const juce::String thin = juce::String::charToString(juce::juce_wchar(0x2009));
    return base + "  (" + thin + text_of(key) + thin + ")";
}

bool PatcherToolbarItemComponent::hasCaption() const { return item_ && getCaption().isNotEmpty(); }

void PatcherToolbarItemComponent::updateCaption(_jtoolbaritem *item, object *view) {
    ToolbarCaptionComponent *shown = getCaptionComponent();
    if (!shown)
        return;
    juce::String text;
    object *owner = view ? static_cast<object *>(object_attr_getobj(view, gensym("captionowner"))) : nullptr;
    // An owner named by the view replaces the button's own caption altogether: if it leaves the
    // answer null, the text becomes empty. It is told the toggle state, so setState must run
    // before this method in a refresh.
    if (owner && item) {
        symbol *answer = nullptr;
        object_method(owner, gensym("caption"), item->ti_name,
                      reinterpret_cast<void *>(qlong(getToggleState())), &answer);
        if (answer)
            text = text_of(answer);
    } else {
        text = getCaption();
    }
    shown->setText(text);
}

void PatcherToolbarItemComponent::showCaption() {
    juce::Colour text = qor::toolbar_theme_colour("qorwindow_posttext");
    t_jcommand *command = item_ ? item_->ti_command : nullptr;
    if (command)
        text = getTransformColor(text, command->c_state != 0 && !downIcon_);
    else if (control_ && has_text(control_->c_color))
        jcolor_getjucecolor(control_->c_color, text);
    PatcherFrameComponent *frame = toolbar_->getFrame();
    const juce::Rectangle<int> bounds = frame ? frame->getScreenBounds() : getScreenBounds();
    auto *bubble = new ToolbarCaptionComponent(this, getCaption(), getScreenBounds(), toolbar_->getPosition(),
                                               bounds, text, qor::toolbar_theme_colour("toolbar_background_active"),
                                               toolbar_->captionWouldBeOverTabs());
    setCaption(bubble);
    const juce::int64 now = juce::Time::currentTimeMillis();
    // An item left at 1000 ms makes a bubble at 1200 ms count as quick, as 200 is below 250; at
    // 1250 ms it no longer does.
    bubble->show(now - toolbar_->getLastItemExit() < quickCaptionMs);
}

void PatcherToolbarItemComponent::mouseEnter(const juce::MouseEvent &e) {
    juce::ToolbarItemComponent::mouseEnter(e);
    auto *window = dynamic_cast<QorTopLevelWindow *>(getTopLevelComponent());
    // The window is null when the top-level component is of another class, and then the sizing
    // test is skipped.
    if (!hasCaption() || !isEnabled() || !toolbar_->isWindowActive() || toolbar_->isAnimating() ||
        (window && window->isUserSizing()))
        return;
    showCaption();
}

void PatcherToolbarItemComponent::mouseExit(const juce::MouseEvent &e) {
    juce::ToolbarItemComponent::mouseExit(e);
    hideCaption();
    toolbar_->setLastItemExit(juce::Time::currentTimeMillis());
}
