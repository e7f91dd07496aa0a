/*
** midiaudio/midiaudio_entries.h
** The entries of this folder that start-up, shut-down and the boot of
** lower folders reach: its _init, _initclass and _shutdown functions.
*/
#pragma once

#include "qor/types.h"

extern "C" {

/* The media-permission checker, a start-up step. */
void avauthchecker_init();

/* The MIDI classes, made together by midiaudio_initclasses. */
void bendin_initclass();
void bendout_initclass();
void ctlin_initclass();
void ctlout_initclass();
void midiformat_initclass();
void midiin_initclass();
void notein_initclass();
void noteout_initclass();
void midiparse_initclass();
void midiout_initclass();
void pgmin_initclass();
void pgmout_initclass();
void polyin_initclass();
void polyout_initclass();
void rtin_initclass();
void sysexin_initclass();
void touchin_initclass();
void touchout_initclass();
void midiseq_initclass();
void follow_initclass();
void midiaudio_initclasses();
/* The audio engine's wrapper classes, made from jpatcher_api_init. */
void midiaudio_wrapper_initclasses();
/* The header of a WAVE, AIFF, AIFC or AU file: 0 with its channel count,
   else sndfile_info's error (soundfiles/sndfile_info.cpp). */
qerr soundfile_info(const char *name, int16_t path, uint32_t type, qlong *channels);

} // extern "C"
