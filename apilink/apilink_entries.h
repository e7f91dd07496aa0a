/*
** apilink/apilink_entries.h
** The entries of this folder that start-up, shut-down and the boot of
** lower folders reach: its _init, _initclass and _shutdown functions.
*/
#pragma once

extern "C" {

/* Linking and unlinking the API framework: the first step of start-up
   and the last of shut-down. */
void machoglue_init();
void machoglue_close();

} // extern "C"
