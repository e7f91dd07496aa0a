/*
** docs/editor/vov_frame_component.cpp
** The frame's layout and children. The status line hears the code
** editor's pointer and caret, so it stops listening before either goes.
*/
#include "docs/editor/vov_frame_component.h"

#include "docs/editor/vov_line_component.h"
#include "docs/editor/vov_text_editor.h"
#include "windows/frame/bars/find_component.h"

#include "qor/atom.h"
#include "qor/message.h"
#include "qor/symbol.h"

// Builds the find bar, text editor and status line as one set, lays them out from top to bottom,
// and deletes them together. Construction and later rebuilds both go through
// makeEditorComponents(), which releases the old set first. The status line keeps a reference to
// the editor, so it is created after the editor and deleted before it.
VovFrameComponent::VovFrameComponent(object *owner) : owner_(owner) {
    makeEditorComponents();
    resized();
}

VovFrameComponent::~VovFrameComponent() { releaseEditorComponents(); }

void VovFrameComponent::releaseEditorComponents() {
    if (editor_) {
        editor_->getCodeEditor().removeAllChangeListeners();
        if (status_)
            editor_->getCodeEditor().removeMouseListener(status_.get());
    }
    status_.reset();
    find_.reset();
    editor_.reset();
}

void VovFrameComponent::makeEditorComponents() {
    releaseEditorComponents();
    editor_ = std::make_unique<VovTextEditor>(owner_);
    find_ = std::make_unique<FindComponent>(false);
    find_->setFindMaster(owner_);
    addAndMakeVisible(editor_->getAnnotationComponent());
    addChildComponent(*find_);
    status_ = std::make_unique<VovLineComponent>(owner_, *editor_);
    addAndMakeVisible(*status_);
    editor_->getCodeEditor().addMouseListener(status_.get(), false);
    editor_->getCodeEditor().addChangeListener(status_.get());
}

bool VovFrameComponent::keyPressed(const juce::KeyPress &key) {
    const auto mods = key.getModifiers();
    // Returning false leaves the key unconsumed, so JUCE goes on offering it to other components.
    if (!owner_ || (key.getKeyCode() != 'G' && key.getKeyCode() != 'g') || !mods.isCommandDown() ||
        mods.isAltDown())
        return false;
    atom a, result;
    atom_setlong(&a, 0);
    atom_setlong(&result, 0);
    object_method_typed(owner_, gensym(mods.isShiftDown() ? "findprev" : "findnext"), 1, &a, &result);
    return true;
}

void VovFrameComponent::resized() {
    const int w = getWidth(), h = getHeight();
    // A hidden find bar gets no height and the editor takes its room. At height 300 with a
    // 26-pixel bar, the editor starts at 26 and is 300 - 26 - 20 = 254 high, and the status line
    // starts at 280.
    const int f = find_->isVisible() ? FindComponent::barHeight : 0;
    find_->setBounds(0, 0, w, f);
    editor_->getAnnotationComponent().setBounds(0, f, w, std::max(0, h - f - statusHeight));
    status_->setBounds(0, h - statusHeight, w, statusHeight);
}
