/*
** platform/fonts/font_scan.h
** The system's fonts read on a thread of their own while start-up goes
** on. The toolkit reads every font file of the system the first time
** anything asks for a font, a good share of the time to the first window;
** started early, the reading overlaps the rest of start-up.
**
** The toolkit's font list is made once and without a lock, so while the
** reading runs nothing else may ask for it: everything that reaches it
** outside a look and feel waits with font_scan_wait first, and the
** look and feel installed here, and the program's own, wait in their
** typeface lookup.
*/
#pragma once

#include <juce_graphics/juce_graphics.h>

namespace qor {

// Starts the reading, once per process, and makes the default look and
// feel one that waits for it. Call on the message thread.
void font_scan_start();

// Returns once the reading (and the folders given to font_scan_add) is
// done; at once when it never started. Any thread.
void font_scan_wait();

// Folders of fonts of the program's own, read after the system's: on the
// reading thread while it runs, else here and now.
void font_scan_add(const juce::Array<juce::File> &folders);

// Waits for the reading and takes the waiting look and feel away; for
// the end of the program.
void font_scan_end();

} // namespace qor
