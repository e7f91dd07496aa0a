/*
** browser/history/history_classes.h
** The set-up of what the user did: the classes of this folder and the
** lists they restore at start-up.
*/
#pragma once

extern "C" {

/* The object collections, restored from the simple preferences. */
void history_initclasses(void);

} // extern "C"
