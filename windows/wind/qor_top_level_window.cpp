/*
** windows/wind/qor_top_level_window.cpp
** A document window's life and what it shows: construction on the
** desktop at its cascade place, showing and hiding the owner's content,
** the title and dirty state the native window carries, and a close from
** the desktop, which becomes the window object's own close.
*/
#include "windows/wind/qor_top_level_window.h"

#include "windows/wind/jwind.h"
#include "windows/menubar/main_menu.h"

#include "qor/attr.h"
#include "qor/object.h"
#include "qor/message.h"
#include "qor/path.h"
#include "qor/symbol.h"

#include <cstring>

extern "C" {
qlong g_qor_activelock = 0;
qlong g_qor_inside_titleset = 0;
}

namespace {

// The owner's content component; null when it has none.
juce::Component *owner_component(object *owner) {
    juce::Component *content = nullptr;
    if (owner && my_object_getmethod(owner, gensym("getcomponent")))
        object_method(owner, gensym("getcomponent"), &content);
    return content;
}

symbol *owner_symbol(object *owner, const char *name) {
    symbol *value = owner ? object_attr_getsym(owner, gensym(name)) : nullptr;
    return value ? value : gensym("");
}

} // namespace

QorTopLevelWindow::QorTopLevelWindow(object *windowobject, object *owner)
    : juce::DocumentWindow({}, juce::Colours::white, allButtons, false), window_(windowobject),
      owner_(owner), constrainer_(owner) {
    setWantsKeyboardFocus(false);
    setUsingNativeTitleBar(true);
    setDropShadowEnabled(false);
    setResizable(true, false);
    constrainer_.setSizeLimits(minimumSize, minimumSize, maximumSize, maximumSize);
    setConstrainer(&constrainer_);
    takeCascadePlace();
    updateMenuBar();
    updateTitle();
    updateDirty();
    updateBackgroundColor();
}

// Hidden as makeInvisible hides it, so that the slot and the
// application's active window are let go too.
QorTopLevelWindow::~QorTopLevelWindow() {
    cancelPendingUpdate();
    makeInvisible();
    removeFromDesktop();
    setConstrainer(nullptr);
    constrainer_.forgetFrame();
}

void QorTopLevelWindow::makeVisible() {
    if (!owner_)
        return;
    const juce::Rectangle<int> place = getBounds();
    setContentNonOwned(owner_component(owner_), false);
    setBounds(place);
    if (!everShown_) {
        everShown_ = true;
        placeOnScreen();
    }
    setVisible(true);
    toFront(true);
    setBroughtToFrontOnMouseClick(g_qor_activelock == 0);
}

void QorTopLevelWindow::makeInvisible() {
    setVisible(false);
    if (window_)
        jwind_checkactive(window_);
    clearContentComponent();
    releaseCascadeSlot();
}

void QorTopLevelWindow::updateComponent() { setContentNonOwned(owner_component(owner_), false); }

void QorTopLevelWindow::updateTitle() {
    setName(juce::String::fromUTF8(owner_symbol(owner_, "title")->name));
    setProxyIcon();
}

void QorTopLevelWindow::setName(const juce::String &title) {
    g_qor_inside_titleset = 1;
    juce::DocumentWindow::setName(title);
    g_qor_inside_titleset = 0;
}

void QorTopLevelWindow::updateDirty() {
    const bool dirty = owner_ && object_attr_getlong(owner_, gensym("dirty")) != 0;
    if (dirty == edited_)
        return;
    edited_ = dirty;
    if (auto *peer = getPeer())
        peer->setDocumentEditedStatus(edited_);
}

// The file shown in the title bar, where the desktop can show one.
void QorTopLevelWindow::setProxyIcon() {
    juce::ComponentPeer *peer = getPeer();
    symbol *file = owner_symbol(owner_, "filepath");
    if (!peer || !*file->name || object_attr_getlong(owner_, gensym("titleoverride")))
        return;
    int16_t folder = 0;
    char name[PATH_CHARS_MAX] = "";
    if (path_frompathname(file->name, &folder, name) != QERR_NONE || !*name)
        return;
    char native[PATH_CHARS_MAX] = "";
    if (path_nameconform(file->name, native, PATH_STYLE_SLASH, PATH_TYPE_NATIVE) != QERR_NONE)
        return;
    peer->setRepresentedFile(juce::File(juce::String::fromUTF8(native)));
    peer->setDocumentEditedStatus(edited_);
}

void QorTopLevelWindow::closeButtonPressed() {
    if (window_)
        object_method(window_, gensym("close"));
}

// The owner's content draws everything, its frame included.
juce::BorderSize<int> QorTopLevelWindow::getBorderThickness() { return {}; }

void QorTopLevelWindow::resized() {
    noteResizeOrigin();
    juce::DocumentWindow::resized();
    const juce::BorderSize<int> decoration = getDecoration();
    if (juce::Component *bar = getMenuBarComponent())
        bar->setBounds(0, 0, getWidth(), decoration.getTop());
    if (juce::Component *content = getContentComponent())
        content->setBounds(decoration.subtractedFrom(getLocalBounds()));
}

juce::BorderSize<int> QorTopLevelWindow::getDecoration() const {
    return {getMenuBarComponent() ? menuBarHeight : 0, 0, 0, 0};
}

juce::Rectangle<int> QorTopLevelWindow::getContentBounds() const {
    return getDecoration().subtractedFrom(getBounds());
}

void QorTopLevelWindow::setContentBounds(juce::Rectangle<int> content) {
    setBounds(getDecoration().addedTo(content));
}

void QorTopLevelWindow::updateMenuBar() {
    const juce::Rectangle<int> content = getContentBounds();
    const bool shown = getMenuBarComponent() != nullptr;
    const bool wanted = !window_ || object_classname(window_) != gensym("jwind") ||
                        reinterpret_cast<t_jwind *>(window_)->w_hasmenu != 0;
    qor::mainmenu_attach(*this, wanted);
    if (shown != (getMenuBarComponent() != nullptr)) {
        setContentBounds(content);
        resized();
        // A bar come after the first showing grows the window upwards,
        // which may take its top off the work area.
        if (everShown_ && isVisible())
            placeOnScreen();
    }
}

// Focus belongs to the content; the window itself takes none.
void QorTopLevelWindow::focusGained(FocusChangeType) {}
void QorTopLevelWindow::focusLost(FocusChangeType) {}
