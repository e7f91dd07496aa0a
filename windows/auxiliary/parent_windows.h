/*
** windows/auxiliary/parent_windows.h
** A component's desktop window kept with a parent window: attached as a
** floating window above its owner (pop-overs), embedded into an outside
** program's native window (host device windows), detached, and handing
** the keyboard back to the parent. Native windows are the display's
** window ids as `void *`, as a peer's getNativeHandle answers them.
*/
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class LiveDeviceCompHolder;

/* Embeds the component into the native window: a holder window is made
   for it (see LiveDeviceCompHolder), which lives while the component is
   shown and deletes itself when the component is hidden or deleted.
   Answers the holder; null without a component or window. */
LiveDeviceCompHolder *AddAsChildWindow(juce::Component *component, void *parentWindow);
/* Keeps the child's desktop window above the parent's and with it; both
   must be on the desktop, else nothing. */
void AssociateWithParent(juce::Component *child, juce::Component *parent);
/* Unties the component's desktop window from the window it was kept
   with; nothing when it has none. */
void DisassociateFromParent(juce::Component *component);
/* Gives the keyboard focus to the window the component's desktop window
   is kept with or embedded in; nothing when it has none. */
void MakeParentKeyWindow(juce::Component *component);
