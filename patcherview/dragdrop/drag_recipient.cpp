/*
** patcherview/dragdrop/drag_recipient.cpp
** The drop-target mix-in: interest, enter, move, exit and drop of item,
** file and text drags become messages to the receiver. Files are keyed
** by a digest of their paths, so the items of one drag are built once
** however many targets it passes over.
*/
#include "patcherview/dragdrop/drag_recipient.h"

#include "files/codecs/codecs_internal.h"
#include "patcherview/canvas/canvas_clue.h"
#include "patcherview/dragdrop/drag_items.h"
#include "patcherview/dragdrop/jdrag_record.h"

#include "qor/charset.h"
#include "qor/filekind.h"
#include "qor/locatefile.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/path.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <cstring>
#include <string>

namespace {

// Translates the toolkit's drag callbacks into messages to a receiver object, with each drag
// looked up from its description or its file list. The interest question lets the receiver fill
// the drag's action list; the later steps read that list, and a drop with no actions becomes
// "dragfail". Text drags are turned into item drags and take the same path, while file drags have
// their own. A timer repeats the move step for a drag that entered without actions, so the
// receiver can change its mind while the mouse rests.
constexpr int kMovePeriodMs = 500;

// Message arguments travel as pointer-sized words; widening through qlong keeps the sign of a
// negative coordinate.
void *word(int v) { return reinterpret_cast<void *>(qlong(v)); }

bool has_method(object *o, const char *name) { return o && zgetfn(o, gensym(name)); }

qlong ask(object *receiver, const char *message, _jdrag *drag, object *reference) {
    return reinterpret_cast<qlong>(object_method(receiver, gensym(message), drag, reference));
}

// The name a dropped path is known by: composed when it holds other than
// ASCII, at most 2,047 bytes, in the slash style's root form.
std::string conformed_name(const char *path) {
    std::string name(path);
    char *composed = nullptr;
    qlong size = 0;
    // The composed copy is ours to free. If composing fails, the path is used as it came.
    if (qorstring_conform(path, qlong(name.size()), &composed, &size) && composed) {
        name = composed;
        sysmem_freeptr(composed);
    }
    // Leaves one byte for the closing null, so the name fits the fixed buffers used later.
    if (name.size() > PATH_CHARS_MAX - 1)
        name.resize(PATH_CHARS_MAX - 1);
    char out[PATH_CHARS_MAX];
    if (path_nameconform(name.c_str(), out, PATH_STYLE_SLASH, PATH_TYPE_ROOT) == QERR_NONE)
        name = out;
    return name;
}

// The kind of a dropped file from its folder, or from the search path.
symbol *kind_of(const std::string &name) {
    int16_t folder = 0;
    char file[PATH_CHARS_MAX] = "";
    // A folder of 0 counts as not found, even when the call succeeds. The whole name is then
    // looked up along the search path, and the kind is asked with whatever folder that leaves.
    if (path_frompathname(name.c_str(), &folder, file) != QERR_NONE || folder == 0) {
        std::strncpy(file, name.c_str(), sizeof file - 1);
        file[sizeof file - 1] = 0;
        uint32_t type = 0;
        folder = 0;
        locatefile_extended(file, &folder, &type, nullptr, 0);
    }
    symbol *kind = nullptr;
    filekind_getname(file, folder, &kind);
    return kind ? kind : gensym("file");
}

} // namespace

DragRecipient::DragRecipient(juce::Component *recipient) : recipient_(recipient) {}

// The timer must not fire into an object that is being destroyed.
DragRecipient::~DragRecipient() {
    source_ = nullptr;
    stopTimer();
}

// The receiver is fetched once and kept, but the reference is asked for again at each step, so it
// may change during a drag. Whatever sends a message must have passed through here first.
bool DragRecipient::receiverReady() {
    if (!receiver_)
        receiver_ = getDragReceiver();
    if (!receiver_)
        return false;
    reference_ = getDragReference();
    return true;
}

_jdrag *DragRecipient::getDrag(const juce::String &description) {
    if (!receiverReady())
        return nullptr;
    return jdrag_fromstring(description.toRawUTF8());
}

bool DragRecipient::askAcceptance(_jdrag *drag) {
    if (!has_method(receiver_, "acceptsdrag"))
        return false;
    // Old actions are dropped before asking, so the list holds only what this receiver adds.
    // "couldacceptdrag" is asked only after "acceptsdrag" has said no.
    qor::jdrag_freeactions(drag->actions);
    if (ask(receiver_, "acceptsdrag", drag, reference_))
        return true;
    return ask(receiver_, "couldacceptdrag", drag, reference_) != 0;
}

bool DragRecipient::isInterestedInDragSource(const SourceDetails &details) {
    _jdrag *drag = getDrag(details.description.toString());
    return drag && askAcceptance(drag);
}

void DragRecipient::startWaiting(_jdrag *drag, juce::Component *source) {
    // A drag that already has actions needs no repeated move messages.
    if (jdrag_actioncount(drag) != 0)
        return;
    source_ = source;
    timerDrag_ = drag;
    startTimer(kMovePeriodMs);
}

void DragRecipient::itemDragEnter(const SourceDetails &details) {
    _jdrag *drag = getDrag(details.description.toString());
    if (!drag)
        return;
    juce::Component *source = details.sourceComponent.get();
    object_method(receiver_, gensym("dragenter"), drag, reference_, source,
                  word(details.localPosition.x), word(details.localPosition.y));
    startWaiting(drag, source);
}

void DragRecipient::dragMoveStep(_jdrag *drag, juce::Component *source, int x, int y) {
    qlong again = 0;
    object_method(receiver_, gensym("dragmove"), drag, reference_, source, word(x), word(y),
                  &again);
    // The receiver sets this flag through the pointer in "dragmove" when its answer may have
    // changed; the actions are then thrown away and gathered again.
    if (again && has_method(receiver_, "acceptsdrag")) {
        qor::jdrag_freeactions(drag->actions);
        ask(receiver_, "acceptsdrag", drag, reference_);
    }
}

void DragRecipient::itemDragMove(const SourceDetails &details) {
    if (_jdrag *drag = getDrag(details.description.toString()))
        dragMoveStep(drag, details.sourceComponent.get(), details.localPosition.x,
                     details.localPosition.y);
}

void DragRecipient::timerCallback() {
    // The stored pointer is compared with the current shared drag before it is used, so a drag
    // that has since been replaced is never followed.
    if (!timerDrag_ || !receiver_ || timerDrag_ != qor::jdrag_shared()) {
        stopTimer();
        return;
    }
    // No event brings a position here, so the mouse is read from the desktop and moved into the
    // recipient's coordinates, the form a real move has.
    juce::Point<int> at = juce::Desktop::getMousePosition();
    if (recipient_)
        at = recipient_->getLocalPoint(nullptr, at);
    reference_ = getDragReference();
    dragMoveStep(timerDrag_, source_.get(), at.x, at.y);
}

void DragRecipient::exitSteps(_jdrag *drag, juce::Component *source) {
    object_method(receiver_, gensym("dragexit"), drag, reference_, source);
    canvas_clue_write("", "");
}

void DragRecipient::itemDragExit(const SourceDetails &details) {
    // Stopped before the lookup, so the timer ends even when the description no longer leads to a
    // drag.
    stopTimer();
    if (_jdrag *drag = getDrag(details.description.toString()))
        exitSteps(drag, details.sourceComponent.get());
}

void DragRecipient::itemDropped(const SourceDetails &details) {
    stopTimer();
    _jdrag *drag = getDrag(details.description.toString());
    if (!drag)
        return;
    if (jdrag_actioncount(drag) == 0) {
        object_method(receiver_, gensym("dragfail"), drag, reference_);
        return;
    }
    if (recipient_) {
        // The drag keeps the screen position while the message carries the local one. It is set
        // before "dragdrop", so the receiver can read it while handling the drop.
        const juce::Point<int> screen = recipient_->localPointToGlobal(details.localPosition);
        jdrag_setglobalcoords(drag, screen.x, screen.y);
    }
    object_method(receiver_, gensym("dragdrop"), drag, reference_, details.sourceComponent.get(),
                  word(details.localPosition.x), word(details.localPosition.y));
}

// ---- files ----

symbol *DragRecipient::fileDragKey(const juce::StringArray &files) {
    // A NUL between the paths: ["/a/b", "/c"] and ["/a", "/b/c"] differ.
    std::string joined;
    for (int i = 0; i < files.size(); i++) {
        if (i > 0)
            joined.push_back('\0');
        joined += files[i].toStdString();
    }
    // The digest gives a key of fixed length however many paths there are. The order of the paths
    // counts: the same files in another order make another key.
    return gensym(qor::md5_hex(joined.data(), joined.size()).c_str());
}

void DragRecipient::buildFileItems(_jdrag *drag, symbol *key, const juce::StringArray &files) {
    filedrag_initclass();
    for (const juce::String &path : files) {
        const std::string name = conformed_name(path.toRawUTF8());
        // Owned by its item: a file drag's items go with the next drag.
        if (object *item = qor::filedrag_new(key, gensym(name.c_str()), kind_of(name)))
            qor::jdrag_append(drag, item, nullptr, 0);
    }
}

// The same list of files finds the same drag again, and its items are added only when the drag is
// new and build is true. Only the interest question passes true, so enter, move, exit and drop
// rely on it having come first.
_jdrag *DragRecipient::fileDrag(const juce::StringArray &files, bool build) {
    symbol *key = fileDragKey(files);
    char isnew = 0;
    _jdrag *drag = jdrag_newhash(key, &isnew);
    if (drag && isnew && build)
        buildFileItems(drag, key, files);
    return drag;
}

bool DragRecipient::isInterestedInFileDrag(const juce::StringArray &files) {
    if (!receiverReady())
        return false;
    _jdrag *drag = fileDrag(files, true);
    if (!drag || !has_method(receiver_, "acceptsdrag"))
        return false;
    // The question is asked with a fresh action list while the old one is set aside. On a yes the
    // new list stays and the old is freed; on a no the old list is put back and the new one freed.
    // A target that refuses therefore does not wipe out actions gathered earlier.
    auto *kept = drag->actions;
    drag->actions = new std::vector<_dropaction *>;
    const bool interested = ask(receiver_, "acceptsdrag", drag, reference_) ||
                            ask(receiver_, "couldacceptdrag", drag, reference_);
    auto *dropped = interested ? kept : drag->actions;
    if (!interested)
        drag->actions = kept;
    // Empties the list that lost, then deletes the vector itself, which was allocated with new.
    qor::jdrag_freeactions(dropped);
    delete dropped;
    return interested;
}

void DragRecipient::fileDragEnter(const juce::StringArray &files, int x, int y) {
    if (!receiverReady())
        return;
    _jdrag *drag = fileDrag(files, false);
    if (!drag)
        return;
    // Files from outside have no source component, so null is sent in its place.
    object_method(receiver_, gensym("dragenter"), drag, reference_, nullptr, word(x), word(y));
    startWaiting(drag, nullptr);
}

void DragRecipient::fileDragMove(const juce::StringArray &files, int x, int y) {
    if (!receiverReady())
        return;
    if (_jdrag *drag = fileDrag(files, false))
        dragMoveStep(drag, nullptr, x, y);
}

void DragRecipient::fileDragExit(const juce::StringArray &files) {
    stopTimer();
    if (!receiverReady())
        return;
    if (_jdrag *drag = fileDrag(files, false))
        exitSteps(drag, nullptr);
}

void DragRecipient::shortenFileNames(_jdrag *drag) {
    for (_dragitem *item : *drag->items) {
        symbol *name = qor::drag_object_name(item->dragged);
        // An item without a name has nothing to look up and stays as it is.
        if (!name || !name->name[0])
            continue;
        int16_t folder = 0;
        char file[PATH_CHARS_MAX] = "";
        if (path_frompathname(name->name, &folder, file) != QERR_NONE || !file[0])
            std::strncpy(file, name->name, sizeof file - 1);
        char found[PATH_CHARS_MAX];
        // The search works on a copy, since it may write the name it finds into the buffer.
        std::strcpy(found, file);
        int16_t where = 0;
        uint32_t type = 0;
        // The short name replaces the path only if searching for it leads back to the folder the
        // file came from. If a file of the same name is found elsewhere first, the full path
        // stays, so the receiver still opens the file that was dropped.
        if (locatefile_extended_flags(found, &where, &type, nullptr, 0, 9) == QERR_NONE &&
            found[0] && where == folder && folder != 0)
            object_method(item->dragged, gensym("setname"), gensym(found));
    }
}

void DragRecipient::filesDropped(const juce::StringArray &files, int x, int y) {
    stopTimer();
    if (!receiverReady())
        return;
    _jdrag *drag = fileDrag(files, false);
    if (!drag)
        return;
    if (jdrag_actioncount(drag) == 0) {
        object_method(receiver_, gensym("dragfail"), drag, reference_);
        return;
    }
    const juce::Point<int> screen =
        recipient_ ? recipient_->localPointToGlobal(juce::Point<int>(x, y)) : juce::Point<int>(x, y);
    jdrag_setglobalcoords(drag, screen.x, screen.y);
    // Must come before "dragdrop", because the receiver reads the names while handling that
    // message.
    shortenFileNames(drag);
    object_method(receiver_, gensym("dragdrop"), drag, reference_, nullptr, word(x), word(y));
    // A completed file drop is followed by the exit steps; itemDropped() sends no "dragexit".
    exitSteps(drag, nullptr);
}

// ---- text ----

const char *DragRecipient::describeText(const juce::String &text) {
    if (text.startsWith("color:")) {
        // The number is read as alpha, red, green, blue from the highest byte down. "color:
        // ff804020" gives alpha 255/255 = 1, red 128/255 = 0.502, green 64/255 = 0.251 and blue
        // 32/255 = 0.125.
        const auto value = uint32_t(text.fromFirstOccurrenceOf("color: ", false, false).getHexValue32());
        return jdrag_color_tostring(gensym(""), ((value >> 16) & 0xff) / 255.0,
                                    ((value >> 8) & 0xff) / 255.0, (value & 0xff) / 255.0,
                                    (value >> 24) / 255.0);
    }
    return jdrag_url_tostring(text.toRawUTF8());
}

juce::DragAndDropTarget::SourceDetails DragRecipient::textDetails(const juce::String &text, int x,
                                                                  int y) {
    const char *description = describeText(text);
    // Text has no source component either. A null description becomes an empty string, since the
    // item path expects one.
    return SourceDetails(juce::var(description ? description : ""), nullptr, {x, y});
}

bool DragRecipient::isInterestedInTextDrag(const juce::String &text) {
    // The position is 0, 0 because the interest question looks only at the description;
    // textDragExit() does the same for that reason.
    return isInterestedInDragSource(textDetails(text, 0, 0));
}

void DragRecipient::textDragEnter(const juce::String &text, int x, int y) {
    itemDragEnter(textDetails(text, x, y));
}

void DragRecipient::textDragMove(const juce::String &text, int x, int y) {
    itemDragMove(textDetails(text, x, y));
}

void DragRecipient::textDragExit(const juce::String &text) { itemDragExit(textDetails(text, 0, 0)); }

void DragRecipient::textDropped(const juce::String &text, int x, int y) {
    // The text is described again at each step, and the item path finds the drag from that
    // description, so nothing has to be kept between calls.
    itemDropped(textDetails(text, x, y));
}
