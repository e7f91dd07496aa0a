/*
** patcherview/overlays/draglist.h
** The "draglist" class (nobox): made with its owner and whether it keeps
** a thumbnail grid beside its tree list.
*/
#pragma once

extern "C" void draglist_initclass(void);
