/*
** patcherview/canvas/selection_info.h
** The selection summary of a view, read by its menu enablers: 23 signed
** 64-bit counts and flags, filled by the canvas (menu_selectioninfo) at
** most once per event. The ninth field is never written by the canvas.
*/
#pragma once

#include <cstdint>

struct _pvselinfo {
    int64_t boxcount;            // selected boxes
    int64_t linecount;           // selected patch lines
    int64_t hiddenboxes;         // selected boxes that are hidden
    int64_t hiddenlines;         // selected lines that are hidden
    int64_t clickableboxes;      // selected boxes that take clicks
    int64_t settableignoreclick; // ignoring clicks, and the user may change that
    int64_t backgroundboxes;     // on the background layer
    int64_t colorboxes;          // with a colour to read or a style colour
    int64_t reserved;            // left as it was
    int64_t infoboxes;           // objects that understand "info"
    int64_t fixwidthboxes;       // boxes with "bfixwidth"
    int64_t patcherboxes;        // subpatchers of this patcher's kind
    int64_t presentationboxes;   // in presentation
    int64_t wiretaplines;        // lines carrying a wiretap
    int64_t wiretapflag1;        // of those, with flag bit 0
    int64_t wiretapflag2;        // of those, with flag bit 1
    int64_t activewiretaps;      // wiretaps with any flag
    int64_t oneclass;            // 1: every selected box of one class, or lines only
    int64_t editing;             // 1: a box of this view is being edited
    int64_t cornerlines;         // lines with midpoints
    int64_t disabledlines;       // lines whose "disabled" is set
    int64_t signallines;         // lines of signal type
    int64_t dblclickboxes;       // objects that understand "dblclick"
};
typedef struct _pvselinfo t_pvselinfo;

static_assert(sizeof(_pvselinfo) == 23 * 8, "the summary is 23 counts of 8 bytes");
