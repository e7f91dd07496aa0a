/*
** objects/chooser/playlist_item.cpp
** A playlist row's operations as messages to the owner: painting through
** the owner's own "paintitem" in a drawing context of the row's size,
** clicks and pop-up menus, the pointer, hints, dragging the row out and
** dropping files or dragged objects in.
*/
#include "objects/chooser/playlist_component.h"

#include "graphics/context/context_create.h"
#include "graphics/input/modifier_keys.h"

#include "qor/attr.h"
#include "qor/jdrag.h"
#include "qor/jgraphics.h"
#include "qor/menu.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/patcherview.h"
#include "qor/symbol.h"

#include <cmath>
#include <vector>

namespace {

// Turns what happens to a row into messages for owner_, with index_ naming the row. Pointer events
// go through pointer, which, like painting and dropped files, calls the owner's method with typed
// arguments found by direct; the rest go through object_method with numbers packed by word.
// Presses, moves and drags come from the component's router, clicks, selection and drops from the
// tree view. A drop the owner takes up rebuilds the list, which deletes its rows.
symbol *sym(const char *text) { return gensym(text); }

void *word(qlong n) { return reinterpret_cast<void *>(n); }

// The owner's method of that name with its exact argument list, or null.
template <class F> F direct(object *owner, const char *name, void **receiver) {
    if (!owner || !my_object_getmethod(owner, sym(name)))
        return nullptr;
    method m = object_method_direct_getmethod(owner, sym(name));
    *receiver = object_method_direct_getobject(owner, sym(name));
    // Nothing checks F against the method, so its parameters have to match the owner's exactly.
    // Callers must pass the receiver found here, not the owner.
    return m ? reinterpret_cast<F>(reinterpret_cast<void (*)()>(m)) : nullptr;
}

qlong modifiers(const juce::MouseEvent &e) { return qor_modifiers_from_juce_modifier_keys(e.mods, 0); }

// The paths are interned symbols, so they outlive the file names they came from.
std::vector<symbol *> paths_of(const juce::StringArray &files) {
    std::vector<symbol *> paths;
    for (const juce::String &f : files)
        paths.push_back(gensym(f.toRawUTF8()));
    return paths;
}

} // namespace

PlaylistItem::PlaylistItem(PlaylistComponent *component, object *owner, object *view, int index)
    : component_(component), owner_(owner), view_(view), index_(index) {}

bool PlaylistItem::mightContainSubItems() { return false; }

// Whole pixels, rounded to the nearest: a row size of 17.6 gives 18.
int PlaylistItem::getItemHeight() const {
    return int(std::lround(component_ ? component_->getRowSize() : DragListTree::kDefaultRowSize));
}

void PlaylistItem::paintItem(juce::Graphics &g, int width, int height) {
    if (index_ < 0)
        return;
    t_jgraphics *context = jgraphics_create_internal(&g, juce::AffineTransform(), width, height);
    if (!context)
        return;
    // The owner's method is given the view and takes the context from it, as chooser_paintitem
    // does, so it is set before the call.
    if (view_)
        patcherview_set_jgraphics(view_, context);
    void *receiver = nullptr;
    using Paint = void (*)(void *, object *, qlong, qlong, double, double);
    if (auto paint = direct<Paint>(owner_, "paintitem", &receiver)) {
        // Keeps clip, path and state changed by the owner from reaching beyond the row.
        jgraphics_save(context);
        jgraphics_clip(context, 0, 0, width, height);
        jgraphics_new_path(context);
        paint(receiver, view_, index_, getIndexInParent(), double(width), double(height));
        jgraphics_new_path(context);
        jgraphics_restore(context);
    }
    // Cleared before the context is destroyed, or the view would keep a dead pointer.
    if (view_)
        patcherview_set_jgraphics(view_, nullptr);
    jgraphics_destroy(context);
    lastWidth_ = width;
}

// Gives 0 when the owner has no such method, so a missing wantsmousedrag means no drags.
qlong PlaylistItem::pointer(const char *message, const juce::MouseEvent &e, bool relative) {
    void *receiver = nullptr;
    using Pointer = qlong (*)(void *, qlong, qpt *, double, qlong);
    auto call = direct<Pointer>(owner_, message, &receiver);
    if (!call)
        return 0;
    qpt p = {double(e.position.x), double(e.position.y)};
    // Takes off the rows above: index 3, rows of 20 and y 65 give 5.
    if (relative)
        p.y -= index_ * (component_ ? component_->getRowSize() : DragListTree::kDefaultRowSize);
    return call(receiver, index_, &p, lastWidth_, modifiers(e));
}

void PlaylistItem::itemClicked(const juce::MouseEvent &e) {
    if (!e.mods.isPopupMenu()) {
        pointer("itemclicked", e, false);
        return;
    }
    // Both stay empty when the owner offers no menu, and the click ends there.
    qlong count = 0;
    symbol **texts = nullptr;
    object_method(owner_, sym("getcontextualmenu"), word(index_), &count, &texts);
    if (count <= 0 || !texts || !view_)
        return;
    // The item's top-left within the tree plus the click, on the screen.
    juce::Point<int> at = getItemPosition(false).getTopLeft() + e.getPosition();
    if (juce::TreeView *tree = getOwnerView())
        at = tree->localPointToGlobal(at);
    // -1 means nothing was chosen, and the owner is not told.
    const qlong chosen = jmenu_proxy_popup(count, texts, view_, at.x, at.y);
    if (chosen != -1)
        object_method(owner_, sym("contextualmenuresult"), word(index_), word(chosen));
}

void PlaylistItem::itemDoubleClicked(const juce::MouseEvent &e) { pointer("itemdoubleclicked", e, false); }

void PlaylistItem::itemSelectionChanged(bool selected) {
    object_method(owner_, sym("itemselected"), word(selected ? index_ : 0));
}

juce::String PlaylistItem::getTooltip() {
    const char *text = nullptr;
    object_method(owner_, sym("getitemhint"), word(index_), &text);
    return text ? juce::String::fromUTF8(text) : juce::String();
}

// The owner itself is the drag source, so it takes on the row's role and name before it is added.
// The text returned is turned back into a drag by jdrag_fromstring at the drop; an empty one
// starts no drag.
juce::var PlaylistItem::getDragSourceDescription() {
    _jdrag *drag = jdrag_new();
    symbol *name = nullptr, *role = nullptr;
    if (!drag || !object_method(owner_, sym("getdragdescription"), word(index_), &name, &role))
        return juce::String();
    if (role)
        object_attr_setsym(owner_, sym("dragrole"), role);
    object_method(owner_, sym("setname"), name ? name : sym(""));
    jdrag_addsource(drag, owner_, nullptr);
    return juce::String::fromUTF8(jdrag_tostring(drag));
}

bool PlaylistItem::isInterestedInFileDrag(const juce::StringArray &files) {
    std::vector<symbol *> paths = paths_of(files);
    return object_method(owner_, sym("candropfiles"), word(index_), word(qlong(paths.size())), paths.data()) !=
           nullptr;
}

// Row 3 gives position 3 and onitem 1 whatever insertIndex is; an item of index -1 with
// insertIndex 5 gives 5 and 0.
void PlaylistItem::dropPlace(int insertIndex, qlong &position, qlong &onitem) const {
    position = index_ < 0 ? insertIndex : index_;
    onitem = index_ < 0 ? 0 : 1;
}

void PlaylistItem::filesDropped(const juce::StringArray &files, int insertIndex) {
    void *receiver = nullptr;
    using Drop = qlong (*)(void *, qlong, qlong, qlong, symbol **);
    auto drop = direct<Drop>(owner_, "dropfiles", &receiver);
    if (!drop)
        return;
    qlong position = 0, onitem = 0;
    dropPlace(insertIndex, position, onitem);
    std::vector<symbol *> paths = paths_of(files);
    // The rebuild has to stay last: it deletes the rows, and this may be one of them.
    if (drop(receiver, position, onitem, qlong(paths.size()), paths.data()) && component_)
        component_->regenerateTree();
}

bool PlaylistItem::isInterestedInDragSource(const juce::DragAndDropTarget::SourceDetails &details) {
    _jdrag *drag = jdrag_fromstring(details.description.toString().toRawUTF8());
    return drag && object_method(owner_, sym("item_acceptsdrag"), word(0), word(0), drag) != nullptr;
}

void PlaylistItem::itemDropped(const juce::DragAndDropTarget::SourceDetails &details, int insertIndex) {
    _jdrag *drag = jdrag_fromstring(details.description.toString().toRawUTF8());
    if (!drag)
        return;
    qlong position = 0, onitem = 0;
    dropPlace(insertIndex, position, onitem);
    // onitem comes before position here, the other way round from dropfiles.
    if (object_method(owner_, sym("item_dragdrop"), word(onitem), word(position), drag) && component_)
        component_->regenerateTree();
}

// y stays as the router gave it, in the tree's coordinates; the calls with true take off the row's
// offset.
void PlaylistItem::itemDrag(const juce::MouseEvent &e) { pointer("itemdragged", e, false); }
void PlaylistItem::itemMouseDown(const juce::MouseEvent &e) { pointer("itemmousedown", e, true); }
void PlaylistItem::itemMouseUp(const juce::MouseEvent &e) { pointer("itemmouseup", e, true); }
void PlaylistItem::itemMouseEnter(const juce::MouseEvent &e) { pointer("itemmouseenter", e, true); }
void PlaylistItem::itemMouseMove(const juce::MouseEvent &e) { pointer("itemmousemove", e, true); }
void PlaylistItem::itemMouseExit(const juce::MouseEvent &e) { pointer("itemmouseexit", e, true); }
bool PlaylistItem::wantsMouseClick(const juce::MouseEvent &e) { return pointer("wantsmouseclick", e, true) != 0; }
bool PlaylistItem::wantsMouseDrag(const juce::MouseEvent &e) { return pointer("wantsmousedrag", e, true) != 0; }
// Moves are passed on without asking the owner.
bool PlaylistItem::wantsMouseMove(const juce::MouseEvent &) { return true; }
