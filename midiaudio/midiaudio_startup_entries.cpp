/*
** midiaudio/midiaudio_startup_entries.cpp
** Start-up and shut-down entries of MIDI classes and the media-permission
** checker: empty until the code they stand for is built.
*/
#include "runtime/startup/startup_services.h"

extern "C" {

void avauthchecker_init(void) {}
void bendin_initclass(void) {}
void bendout_initclass(void) {}
void ctlin_initclass(void) {}
void ctlout_initclass(void) {}
void midiformat_initclass(void) {}
void midiin_initclass(void) {}
void notein_initclass(void) {}
void noteout_initclass(void) {}
void midiparse_initclass(void) {}
void midiout_initclass(void) {}
void pgmin_initclass(void) {}
void pgmout_initclass(void) {}
void polyin_initclass(void) {}
void polyout_initclass(void) {}
void rtin_initclass(void) {}
void sysexin_initclass(void) {}
void touchin_initclass(void) {}
void touchout_initclass(void) {}

} // extern "C"
