/*
** midiaudio/setup/midisetup.h
** The MIDI Setup window: a "midisetup" object owns a generated patcher
** holding one "deviceviewer" box, whose data view lists the ports of the
** MIDI layer in the sections "Inputs" and "Outputs", one "devdisplay" row
** object each. The window's place is remembered for the run only.
** Everything here runs on the main thread.
*/
#pragma once

#include "boxes/base/box_record.h"
#include "dataview/table/jdataview_internal.h"

#include "qor/sysmidi.h"
#include "qor/types.h"

#include <vector>

namespace qor::midi {

struct DevDisplay;

struct DeviceViewer {
    jbox b;
    t_jdataview *dv;
    t_jdataview_section *inputs;
    t_jdataview_section *outputs;
    std::vector<DevDisplay *> *inrows; // owned
    std::vector<DevDisplay *> *outrows;
    double rowheight;
    double frgba[4];
    double brgba[4];
    object *layer;
};

// A row: the port, the viewer, its direction, and whether it is drawn in
// italics (bit 2 of the port's driver flags when the row was made). The
// data view takes the row object as the row's reference.
struct DevDisplay {
    object ob;
    t_midiportinfo *port;
    DeviceViewer *viewer;
    char isinput;
    char italic;
};

struct MidiSetup {
    object ob;
    object *viewer; // the "deviceviewer" box
    object *window; // the generated patcher
    object *layer;  // attached to for "sysmidi_changed"
};

// The three classes, once.
void midisetup_initclasses();
void deviceviewer_initclass();
void devdisplay_initclass();
DevDisplay *devdisplay_new(t_midiportinfo *port, DeviceViewer *viewer);
inline t_rowref devdisplay_row(DevDisplay *x) { return reinterpret_cast<t_rowref>(x); }
inline DevDisplay *devdisplay_of(t_rowref rr) { return reinterpret_cast<DevDisplay *>(rr); }

// Every row removed and made again from the layer's port lists.
void deviceviewer_rebuild(DeviceViewer *x);

// Opens the window, making it when there is none.
void sysmidi_setup();
// Redraws the window's rows while it exists.
void midisetup_invalidate();
// The window while it exists, else null.
MidiSetup *midisetup_get();
// The remembered rectangle (x, y, width, height).
const double *midisetup_rect();

} // namespace qor::midi
