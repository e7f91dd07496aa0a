/*
** patcherview/dragdrop/drag_recipient.h
** The mix-in of every drop target: it turns the toolkit's callbacks for
** drags between components, files from the desktop and dragged text into
** messages to a receiver object ("acceptsdrag", "dragenter", "dragmove",
** "dragexit", "dragdrop", "dragfail"), which accepts by the items' roles
** and collects the drop actions. While the receiver offers nothing yet, a
** 500 ms timer keeps sending "dragmove", so it may change its mind.
*/
#pragma once

#include "qor/jdrag.h"
#include "qor/types.h"

#include <juce_gui_basics/juce_gui_basics.h>

class DragRecipient : public juce::DragAndDropTarget,
                      public juce::FileDragAndDropTarget,
                      public juce::TextDragAndDropTarget,
                      public juce::Timer {
public:
    explicit DragRecipient(juce::Component *recipient);
    ~DragRecipient() override;

    bool isInterestedInDragSource(const SourceDetails &details) override;
    void itemDragEnter(const SourceDetails &details) override;
    void itemDragMove(const SourceDetails &details) override;
    // Where a hovering drag's point goes; a target that snaps moves p.
    virtual void itemSnapDragPosition(const SourceDetails &details, juce::Point<int> &p) {
        juce::ignoreUnused(details, p);
    }
    void itemDragExit(const SourceDetails &details) override;
    void itemDropped(const SourceDetails &details) override;

    // The object that hears the drag messages (asked once, then kept), and
    // the object passed along with each (asked at every callback).
    virtual object *getDragReceiver() = 0;
    virtual object *getDragReference() = 0;

    bool isInterestedInFileDrag(const juce::StringArray &files) override;
    void fileDragEnter(const juce::StringArray &files, int x, int y) override;
    void fileDragMove(const juce::StringArray &files, int x, int y) override;
    void fileDragExit(const juce::StringArray &files) override;
    void filesDropped(const juce::StringArray &files, int x, int y) override;

    bool isInterestedInTextDrag(const juce::String &text) override;
    void textDragEnter(const juce::String &text, int x, int y) override;
    void textDragMove(const juce::String &text, int x, int y) override;
    void textDragExit(const juce::String &text) override;
    void textDropped(const juce::String &text, int x, int y) override;

    void timerCallback() override;

    void setRecipientComponent(juce::Component *recipient) { recipient_ = recipient; }
    // The descriptor a description names, once a receiver is found.
    _jdrag *getDrag(const juce::String &description);

    // The key of a file drag: the MD5 of the paths with a NUL between them.
    static symbol *fileDragKey(const juce::StringArray &files);
    // The description of a dragged text: a colour for "color: AARRGGBB",
    // else a URL drag.
    static const char *describeText(const juce::String &text);

protected:
    object *receiver() const { return receiver_; }
    object *reference() const { return reference_; }

private:
    bool receiverReady();
    bool askAcceptance(_jdrag *drag);
    void dragMoveStep(_jdrag *drag, juce::Component *source, int x, int y);
    void startWaiting(_jdrag *drag, juce::Component *source);
    _jdrag *fileDrag(const juce::StringArray &files, bool build);
    void buildFileItems(_jdrag *drag, symbol *key, const juce::StringArray &files);
    void shortenFileNames(_jdrag *drag);
    void exitSteps(_jdrag *drag, juce::Component *source);
    SourceDetails textDetails(const juce::String &text, int x, int y);

    object *receiver_ = nullptr;
    object *reference_ = nullptr;
    juce::Component *recipient_ = nullptr;
    _jdrag *timerDrag_ = nullptr;
    juce::WeakReference<juce::Component> source_;
};
