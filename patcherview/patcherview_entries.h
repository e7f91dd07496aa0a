/*
** patcherview/patcherview_entries.h
** The entries of this folder that start-up, shut-down and the boot of
** lower folders reach: its _init, _initclass and _shutdown functions.
*/
#pragma once

extern "C" {

/* Start-up, once, from the patcher interface's start: the toolkit's GUI
   layer, the platform font name, the look and feel, the private fonts,
   the event-context listener and the tooltip window, in this order. */
void patcherview_initjuce();
/* Shut-down: each of those that exists ends, in the reverse order, the
   drawing and menu layers with them. */
void patcherview_uninitjuce();

} // extern "C"
