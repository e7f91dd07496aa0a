/*
** patcherview/text/auto_completion_component_list.cpp
** The completion pop-up as a window and as the model of its list: where
** it stands under the editor, its size (remembered for the whole process
** once the user resizes one), its sections, rows, headers and stripes,
** and its description.
*/
#include "patcherview/text/auto_completion_component.h"

#include "graphics/lookandfeel/qor_look_and_feel.h"
#include "graphics/lookandfeel/theme_colour.h"
#include "graphics/surface/image_surface.h"
#include "patcherview/text/auto_completion_content_comp.h"
#include "patcherview/text/hierarchical_list_box.h"

#include "qor/jgraphics.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"
#include "qor/translation.h"

#include <cstring>

using qor::CompletionAttribute;

namespace {

// Runs the pop-up both as a desktop window and as the model its list reads. updateListBox leads:
// to show, it builds the list through showListBox, refreshes the rows and then sizes the window;
// to hide, it calls removeListBox, which takes everything down. The list asks the model for
// sections, and a section is known by its interned symbol pointer, so sections are compared by
// address. tokenMode_ decides which pair of sections is offered, name results for 0 and the
// argument and attribute tables otherwise. Open flags and size live in one process-wide record.
symbol *sym(const char *name) { return gensym(name); }

// Shared by every pop-up of the process.
struct Shared {
    bool textCompletionOpen = true, descriptionsTagsOpen = true, argumentsOpen = true,
         attributesOpen = true;
    // Size of the content, without the window border. Both zero means no size is remembered, and
    // updateComponentBounds then works one out from the number of rows.
    int windowHSize = 0, windowVSize = 0;
};

// The record is built on the first call and lasts as long as the process, so the pointers
// open_flag takes into it stay valid.
Shared &shared() {
    static Shared s;
    return s;
}

// Returns the address of the flag so that reading and setting share one lookup. An unknown section
// gives null, which isSectionOpen takes as closed and sectionSetOpen ignores.
bool *open_flag(void *section) {
    Shared &s = shared();
    if (section == sym("text_completion"))
        return &s.textCompletionOpen;
    if (section == sym("descriptions_tags"))
        return &s.descriptionsTagsOpen;
    if (section == sym("arguments"))
        return &s.argumentsOpen;
    if (section == sym("attributes"))
        return &s.attributesOpen;
    return nullptr;
}

bool is_table_section(void *section) { return section == sym("arguments") || section == sym("attributes"); }

// Null becomes an empty string, so optional texts can be passed unchecked. The plain juce::String
// constructor expects ASCII, hence fromUTF8.
juce::String utf8(const char *text) { return text ? juce::String::fromUTF8(text) : juce::String(); }

} // namespace

juce::Point<int> AutoCompletionComponent::rememberedSize() {
    return {shared().windowHSize, shared().windowVSize};
}

// A window already open keeps its size; the row-based default returns with the next
// updateComponentBounds.
void AutoCompletionComponent::forgetRememberedSize() {
    shared().windowHSize = shared().windowVSize = 0;
}

// ---- the window ----

// A window the window manager does not manage: one it managed would be
// handed the focus when it opens, and the box's editor losing the focus
// ends the typing with the first name filled in.
int AutoCompletionComponent::getDesktopWindowStyleFlags() const {
    // Ignoring key presses keeps them going to the editor's window while the list is up.
    return (juce::ResizableWindow::getDesktopWindowStyleFlags() & ~juce::ComponentPeer::windowAppearsOnTaskbar) |
           juce::ComponentPeer::windowIsTemporary | juce::ComponentPeer::windowIgnoresKeyPresses;
}

// The 20 pixels at the bottom are the strip for the done_ button. In a window 220 high the content
// ends at 200 and the button covers 205 to 217.
juce::BorderSize<int> AutoCompletionComponent::getBorderThickness() { return {0, 0, 20, 0}; }

void AutoCompletionComponent::paint(juce::Graphics &g) { g.fillAll(qor::theme_colour("toolbar_background_active")); }

void AutoCompletionComponent::resized() {
    // The base class lays the content out inside the border, so it has to run before the content's
    // size is read below.
    juce::ResizableWindow::resized();
    if (done_)
        done_->setBounds(7, getHeight() - 15, 12, 12);
    // Sizes set by updateComponentBounds are kept out through sizing_, otherwise the default size
    // would be remembered as if it had been chosen. A zero width or height is skipped too, because
    // zero stands for nothing remembered.
    if (!sizing_ && isOnDesktop() && content_) {
        if (content_->getWidth())
            shared().windowHSize = content_->getWidth();
        if (content_->getHeight())
            shared().windowVSize = content_->getHeight();
    }
}

void AutoCompletionComponent::buttonClicked(juce::Button *) { removeListBox(); }

// A move closes the list instead of carrying it along; a change of size alone leaves it open.
void AutoCompletionComponent::componentMovedOrResized(bool wasMoved, bool) {
    if (wasMoved)
        removeListBox();
}

void AutoCompletionComponent::componentPeerChanged() {}
void AutoCompletionComponent::componentVisibilityChanged() {}

void AutoCompletionComponent::position() {
    if (!editor_)
        return;
    editorHeight_ = editor_->getHeight();
    // A desktop window has no parent, so its position is in screen coordinates. An editor at (100,
    // 200) that is 18 high puts the pop-up at (100, 218 + marginBelow_).
    const juce::Point<int> at = editor_->getScreenPosition() + juce::Point<int>(0, editorHeight_ + marginBelow_);
    setTopLeftPosition(at);
}

void AutoCompletionComponent::showListBox() {
    // While a list exists this does nothing, so updateListBox can call it on each update and keep
    // the same window.
    if (list_)
        return;
    list_ = std::make_unique<HierarchicalListBox>(juce::String(), this);
    list_->setColour(juce::ListBox::backgroundColourId, juce::Colours::transparentBlack);
    list_->setOpaque(false);
    // Neither tabbing nor clicking may take the keyboard focus from the editor, so both ways are
    // turned off.
    list_->setWantsKeyboardFocus(false);
    list_->setMouseClickGrabsKeyboardFocus(false);
    list_->setRowHeight(20);
    list_->getViewport()->setScrollBarsShown(true, false);
    // The content keeps only a plain pointer to the list, so list_ has to outlive content_.
    content_ = std::make_unique<AutoCompletionContentComp>(list_.get());
    content_->setShowDescription(false);
    // The window does not own the content, content_ does. The window must therefore be told to let
    // go of it before content_ is reset, as removeListBox does.
    setContentNonOwned(content_.get(), false);
    if (!isOnDesktop()) {
        // Placed before the native window is created, so that it opens under the editor and does
        // not jump there afterwards.
        position();
        addToDesktop(getDesktopWindowStyleFlags());
        setAlwaysOnTop(true);
        setVisible(true);
    }
}

// Takes down in the reverse order of building: the window lets go of the content, the content goes
// while the list it points to still exists, then the list. Calling it with nothing shown does no
// harm, as each step accepts an empty state.
void AutoCompletionComponent::removeListBox() {
    hasNameInfo_ = false;
    infoName_ = nullptr;
    clearContentComponent();
    content_.reset();
    list_.reset();
    if (isOnDesktop())
        removeFromDesktop();
    setVisible(false);
}

void AutoCompletionComponent::updateComponentBounds() {
    if (!list_)
        return;
    // Marks the resize as the pop-up's own for resized(); the old value comes back on leaving the
    // function, early or not.
    const juce::ScopedValueSetter<bool> ours(sizing_, true);
    const Shared &s = shared();
    // The default shows between 7 and 10 rows of 20 pixels: 3 rows give a height of 140, 8 give
    // 160 and 25 give 200, with the list scrolling. The window border is added to that.
    if (s.windowHSize == 0 && s.windowVSize == 0)
        setContentComponentSize(350, 20 * juce::jlimit(7, 10, list_->getNumRows()));
    else
        setContentComponentSize(s.windowHSize, s.windowVSize);
}

void AutoCompletionComponent::updateListBox(const juce::String &text, bool show) {
    if (!show) {
        removeListBox();
        return;
    }
    showListBox();
    // Kept so that topWasSelected can put the same text back into the editor.
    listText_ = text;
    // The row count must be fresh before updateComponentBounds derives the default height from it.
    list_->updateContent();
    list_->repaint();
    if (tokenMode_ != 0)
        list_->scrollToSectionHeader(getSectionAtIndex(0));
    updateComponentBounds();
}

void AutoCompletionComponent::setDescriptionText(const juce::String &text) {
    if (content_)
        content_->setDescriptionText(text);
}

// ---- the list's model ----

int AutoCompletionComponent::getNumSections() {
    // In mode 0 a completion object of class "message" offers names only, so the descriptions
    // section is left out. Without a completion object both are counted.
    if (tokenMode_ != 0)
        return 2;
    return completion_ && object_classname(completion_) == sym("message") ? 1 : 2;
}

void *AutoCompletionComponent::getSectionAtIndex(int index) {
    static const char *const names[] = {"text_completion", "descriptions_tags"};
    static const char *const tables[] = {"arguments", "attributes"};
    if (index < 0 || index > 1)
        return nullptr;
    return sym(tokenMode_ == 0 ? names[index] : tables[index]);
}

int AutoCompletionComponent::getNumRowsForSection(void *section) {
    if (section == sym("text_completion"))
        return int(nameResults_.names.size());
    if (section == sym("descriptions_tags"))
        return int(descriptionResults_.names.size());
    if (section == sym("arguments"))
        return int(argumentCount_);
    // Only matching attributes get a row. This count must equal the number of set match flags,
    // because matchedAttribute finds rows by walking those flags.
    if (section == sym("attributes"))
        return matchedAttributes_;
    return 0;
}

bool AutoCompletionComponent::isSectionOpen(void *section) {
    const bool *f = open_flag(section);
    return f && *f;
}

void AutoCompletionComponent::sectionSetOpen(void *section, bool open) {
    if (bool *f = open_flag(section))
        *f = open;
}

// Only the argument and attribute tables have headers; name results are listed without them.
bool AutoCompletionComponent::isSectionHeaderVisible(void *) { return tokenMode_ != 0; }
// The table sections already carry their count in the text from getSectionHeaderName, so the list
// must not add another.
bool AutoCompletionComponent::getSectionHeaderShowItemCount(void *section) { return !is_table_section(section); }
int AutoCompletionComponent::getSectionDefaultShowingItemCount(void *section) { return is_table_section(section) ? 0 : 5; }
// The answer is fixed and the setter below stores nothing, so a section cannot be shortened
// through the model.
bool AutoCompletionComponent::sectionShowsAll(void *) { return true; }
void AutoCompletionComponent::sectionSetShowsAll(void *, bool) {}
bool AutoCompletionComponent::getSelectionIsCircular() { return true; }
bool AutoCompletionComponent::getTopIsSelectable() { return false; }
// Must agree with setRowHeight in showListBox and with the 20 in updateComponentBounds, or the
// default height would no longer fit whole rows.
int AutoCompletionComponent::getRowHeight() { return 20; }

void AutoCompletionComponent::topWasSelected() {
    if (!editor_)
        return;
    // Raised before the text is set, so it already stands if the editor reports the change during
    // the call.
    ignoreNextChange_ = true;
    editor_->setTextSynchronous(listText_);
}

juce::String AutoCompletionComponent::getSectionHeaderName(void *section) {
    if (section == sym("text_completion"))
        return utf8(str_tr("Text Completion"));
    if (section == sym("descriptions_tags"))
        return utf8(str_tr("Descriptions and Tags"));
    // From here a section that is not "arguments" is treated as attributes. With name info for
    // "metro" and two arguments the header reads "metro Arguments (2)"; a count of zero is left
    // out.
    const bool arguments = section == sym("arguments");
    juce::String text;
    if (hasNameInfo_ && infoName_)
        text << utf8(infoName_->name) << " ";
    text << utf8(str_tr(arguments ? "Arguments" : "Attributes"));
    // Attributes are counted in full here, also those the filter hides, so the number can exceed
    // the rows shown.
    const qlong n = arguments ? argumentCount_ : attributeCount_;
    if (n != 0)
        text << " (" << juce::String(n) << ")";
    return text;
}

// Turns a visible row into a table entry by counting matches. The row is only decremented on a
// match: with flags 0, 1, 1 and row 1, entry 1 lowers row to 0 and entry 2 is returned. A negative
// or too large row gives null.
const CompletionAttribute *AutoCompletionComponent::matchedAttribute(int row) const {
    for (qlong i = 0; i < attributeCount_; i++)
        if (attributes_[i].match && row-- == 0)
            return &attributes_[i];
    return nullptr;
}

void AutoCompletionComponent::getSectionItem(void *section, int row, juce::Image &image, juce::Image *second,
                                             juce::String &name, juce::String &description) {
    // Cleared first, so that each early return below leaves a blank row and not the caller's old
    // values.
    image = {};
    if (second)
        *second = {};
    name = description = {};
    if (section == sym("arguments")) {
        if (row < 0 || row >= argumentCount_)
            return;
        const qor::CompletionArgument &a = arguments_[row];
        name = utf8(a.name ? a.name->name : "");
        // An argument of type "int" reads "(int)" when optional and "(int, required)" otherwise;
        // without a type there is no description.
        if (a.type && *a.type)
            description = a.optional ? juce::String::formatted("(%s)", a.type)
                                     : juce::String::formatted("(%s, %s)", a.type, str_tr("required"));
        return;
    }
    if (section == sym("attributes")) {
        const CompletionAttribute *a = matchedAttribute(row);
        if (!a)
            return;
        name = "@" + utf8(a->name ? a->name->name : "");
        if (!a->type || !*a->type)
            return;
        description = "(";
        // Sizes below 2 show the bare type. Type "float" with size 4, default "0 0 1 1" and digest
        // "Color" gives "(4 floats): 0 0 1 1 - Color".
        description << (a->size < 2 ? utf8(a->type) : juce::String::formatted("%ld %ss", long(a->size), a->type));
        description << ")";
        if (a->defaultvalue && *a->defaultvalue)
            description << ": " << utf8(a->defaultvalue);
        // "TEXT_HERE" is a digest nobody filled in, so it is not shown.
        if (a->digest && *a->digest && std::strcmp(a->digest, "TEXT_HERE") != 0)
            description << juce::String::formatted(" - %s", a->digest);
        return;
    }
    const Results &from = section == sym("text_completion") ? nameResults_ : descriptionResults_;
    if (row < 0 || size_t(row) >= from.names.size())
        return;
    name = utf8(from.names[size_t(row)]->name);
    // Both start as null so that the tests below can tell whether the completion object answered.
    // The role is taken from the same index as the name, so the two arrays must stay parallel.
    char *digest = nullptr;
    t_jsurface *icon = nullptr;
    object_method(completion_, sym("getnametextandicon"), from.names[size_t(row)], from.roles[size_t(row)],
                  &digest, &icon);
    if (digest) {
        // An empty digest is not shown but still has to be freed.
        if (*digest)
            description = "- " + utf8(digest);
        sysmem_freeptr(digest);
    }
    if (icon) {
        image = jgraphics_image_from_surface(icon);
        jgraphics_surface_destroy(icon);
    }
}

juce::Colour AutoCompletionComponent::getSectionItemTextColour(void *, int, bool) {
    return qor::theme_colour("toolbar_enabled_off");
}

// Stripes follow the row's place in the whole list, headers included.
juce::Colour AutoCompletionComponent::getSectionItemBackgroundColour(void *section, int row, bool selected) {
    if (selected)
        return qor::theme_colour("inspector_selectedrow");
    // Without a list the row within its section has to do. With both tables open and 3 arguments,
    // the headers are at 0 and 4, so attribute row 0 is at 5 and takes the odd colour.
    int flat = row;
    if (list_)
        list_->sectionAndRowToRow(section, row, flat);
    return qor::theme_colour(flat % 2 ? "inspector_background" : "refbar_stripe2");
}

bool AutoCompletionComponent::paintSectionHeader(void *section, juce::Graphics &g, int width, int height, bool) {
    g.fillAll(qor::theme_colour("inspector_header_background"));
    g.setColour(qor::theme_colour("inspector_headerline"));
    g.fillRect(0, 0, width, 1);
    const juce::Colour text = qor::theme_colour("qorwindow_posttext");
    const bool open = isSectionOpen(section);
    QorLookAndFeel::drawDisclosureTriangle(g, text, height, open);
    const juce::Font font = getSectionHeaderFont(section);
    g.setFont(font);
    g.setColour(text);
    const juce::String name = getSectionHeaderName(section);
    g.drawText(name, 23, 0, juce::jmax(0, width - 23), height, juce::Justification::centredLeft, true);
    if (open && sectionShowsMoreOrLess(section)) {
        const juce::String more = getSectionHeaderShowMoreText(section);
        const int w = font.getStringWidth(more);
        // The text on the right is dropped when it would touch the name. At width 350 and 60
        // pixels of text it starts at 285, so the name must be narrower than 262.
        if (width - 5 - w > 23 + font.getStringWidth(name))
            g.drawText(more, width - 5 - w, 0, w, height, juce::Justification::centredRight, false);
    }
    return true;
}

void AutoCompletionComponent::paintBackground(juce::Graphics &g, int x, int y, int width, int height) {
    g.setColour(qor::theme_colour("inspector_background"));
    g.fillRect(x, y, width, height);
}

void AutoCompletionComponent::sectionItemClicked(void *section, int row, const juce::MouseEvent &) {
    insertRow(section, row);
}

void AutoCompletionComponent::sectionItemDoubleClicked(void *section, int row, const juce::MouseEvent &) {
    // In the table modes a double click adds nothing to the single click, and the typing goes on.
    if (tokenMode_ != 0)
        return;
    insertRow(section, row);
    acceptInline();
    // The list is inside its own click here: it goes once the click is over.
    juce::Component::SafePointer<AutoCompletionComponent> self(this);
    // The pop-up may be deleted before the message is delivered; the safe pointer is then null and
    // nothing is called.
    juce::MessageManager::callAsync([self] {
        if (self)
            self->removeListBox();
    });
}

void AutoCompletionComponent::selectedRowsChangedInSection(void *, int) {}
bool AutoCompletionComponent::otherKeyPressed(const juce::KeyPress &, int) { return false; }
