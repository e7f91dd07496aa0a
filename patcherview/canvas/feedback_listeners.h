/*
** patcherview/canvas/feedback_listeners.h
** The canvas's feedback listeners, made in their fixed order.
*/
#pragma once

class PatcherComponent;

// Adds the listeners to a new canvas: assistance, sizing, signal probe,
// patch line, inlets and outlets, event probe. The canvas calls them from
// the last to the first.
void addFeedbackListeners(PatcherComponent *canvas);
