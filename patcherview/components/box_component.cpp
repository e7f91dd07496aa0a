/*
** patcherview/components/box_component.cpp
** A box component's life: construction, placement, children and the
** small services the canvas and the view call.
*/
#include "patcherview/components/box_component.h"

#include "patcherview/canvas/patcher_component.h"

#include "qor/symbol.h"

const juce::Identifier BoxComponent::PROP_BOXCOMPONENT("BoxComponent");
juce::Array<juce::KeyPress> BoxComponent::s_current_box_keys_down;

BoxComponent::BoxComponent(PatcherComponent *canvas, object *box)
    : SelectableComponent(canvas), box_(box) {}

BoxComponent::~BoxComponent() = default;

int BoxComponent::getMarginForScreen() const { return 7; }
void BoxComponent::getBoundsCanvasRelative(double &x, double &y, double &w, double &h) {
    x = y = w = h = 0;
}
bool BoxComponent::getBoxRect(qrect &r) const {
    r = {};
    return false;
}
void BoxComponent::moved() {}
void BoxComponent::resized() {}
void BoxComponent::repaintCanvasInset(double) {}
bool BoxComponent::hitTest(int, int) { return false; }
void BoxComponent::setPointerOver(bool over) { pointer_over_ = over; }
void BoxComponent::setEditHover(bool hover) { edit_hover_ = hover; }
void BoxComponent::setHasInspectorButton(bool has) { has_inspector_button_ = has; }
symbol *BoxComponent::getType() { return gensym("box"); }
bool BoxComponent::canSelect() { return true; }
void BoxComponent::selectionStatusChanged(bool) {}
bool BoxComponent::isSelected() const { return false; }
_boxlayer *BoxComponent::getLayer(symbol *, bool) { return nullptr; }
long BoxComponent::removeLayer(symbol *) { return -1; }
long BoxComponent::invalidateLayer(symbol *) { return -1; }
void BoxComponent::invalidateAllLayers() {}
void BoxComponent::invalidateFrame() {}
void BoxComponent::notify_rect() {}
void BoxComponent::notify_presentation_rect() {}
void BoxComponent::notify_textchanged() {}
void BoxComponent::notify_textcolor() {}
void BoxComponent::notify_readonly() {}
void BoxComponent::notify_wordwrap() {}
void BoxComponent::notify_useellipsis() {}
void BoxComponent::notify_autoscroll() {}
void BoxComponent::notify_wantsreturn() {}
void BoxComponent::notify_wantstab() {}
void BoxComponent::notify_textmargins() {}
void BoxComponent::notify_editonclick() {}
void BoxComponent::notify_canhilite(bool) {}
void BoxComponent::notify_locked(bool) {}
void BoxComponent::notify_presentation() {}
bool BoxComponent::isEditing() { return false; }
bool BoxComponent::canEdit() { return false; }
bool BoxComponent::beginEdit(const juce::KeyPress *) { return false; }
void BoxComponent::endEdit() {}
void BoxComponent::setTextHighlightedRegion(int, int) {}
void BoxComponent::setTextCaretPosition(int) {}
void BoxComponent::insertText(char *) {}
void BoxComponent::showAutocompletion() {}
bool BoxComponent::canCutOrCopyTextEditing() { return false; }
void BoxComponent::menu_cut() {}
void BoxComponent::menu_copy() {}
void BoxComponent::menu_paste() {}
void BoxComponent::menu_clear() {}
void BoxComponent::textfieldComponentNotifyTextChanged(const char *) {}
void BoxComponent::textfieldComponentMouseDownOnCharacter(int, int, const juce::String &) {}
void BoxComponent::setContainedComponent(juce::Component *) {}
bool BoxComponent::doesDisplayPatcherView() { return false; }
void BoxComponent::forgetContainedComponent() {}
void BoxComponent::startProgress(double *) {}
void BoxComponent::stopProgress() {}
void BoxComponent::setHilitedInletOutlet(int, bool) {}
bool BoxComponent::boxWantsDoubleClick() { return false; }
void BoxComponent::showInletMenu(long, long) {}
bool BoxComponent::help(bool) { return false; }
juce::String BoxComponent::getTooltip() { return {}; }
void BoxComponent::paint(juce::Graphics &, const juce::AffineTransform &) {}
void BoxComponent::paintOverChildren(juce::Graphics &, const juce::AffineTransform &) {}
void BoxComponent::paintFrame(t_jgraphics *, t_jboxdrawparams *) {}
void BoxComponent::paintBorder(t_jgraphics *, t_jboxdrawparams *, qrect *) {}
void BoxComponent::paintPresentationFrame(t_jgraphics *, t_jboxdrawparams *, qrect) {}
void BoxComponent::invalidateBGIfChanged(t_jboxdrawparams *) {}
void BoxComponent::invalidateFrameIfChanged(t_jboxdrawparams *) {}

extern "C" bool jbox_is_selected_in_view(object *, object *) { return false; }

BoxComponentMouseListener::BoxComponentMouseListener(BoxComponent *owner) : owner_(owner) {}
BoxComponentMouseListener::~BoxComponentMouseListener() = default;
void BoxComponentMouseListener::mouseMove(const juce::MouseEvent &) {}
void BoxComponentMouseListener::mouseEnter(const juce::MouseEvent &) {}
void BoxComponentMouseListener::mouseExit(const juce::MouseEvent &) {}
void BoxComponentMouseListener::mouseDown(const juce::MouseEvent &) {}
void BoxComponentMouseListener::mouseUp(const juce::MouseEvent &) {}
void BoxComponentMouseListener::tell(const juce::MouseEvent &, const char *) {}

MyComponentMovementWatcher::MyComponentMovementWatcher(BoxComponent *owner)
    : juce::ComponentMovementWatcher(owner), owner_(owner) {}
void MyComponentMovementWatcher::componentMovedOrResized(bool, bool) {}
void MyComponentMovementWatcher::componentPeerChanged() {}
void MyComponentMovementWatcher::componentVisibilityChanged() {}
