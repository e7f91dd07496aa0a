/*
** midiaudio/plugins/jpluginwrapper_editorview.h
** The editor view "jpluginwrapper_editorview": a plug-in's generic
** parameter editor in a scrolling viewport, handed out for embedding in
** the system's own views.
*/
#pragma once

#include "midiaudio/plugins/jpluginwrapper.h"
#include "qor/types.h"

namespace juce {
class Component;
class Viewport;
} // namespace juce

struct _jpluginwrapper_editorview {
    object ob;
    // Owns the editor it shows and deletes it with itself.
    juce::Viewport *viewport;
    char enablehscroll;
    char enablevscroll;
    // The wrapper whose instance the editor shows; null once it is freed.
    jpluginwrapper *wrapper;
};
typedef struct _jpluginwrapper_editorview jpluginwrapper_editorview;

/* The class "jpluginwrapper_editorview" in "nobox". */
void jpluginwrapper_editorview_initclass(void);

/* A new view showing the editor, which it owns from now on. */
jpluginwrapper_editorview *jpluginwrapper_editorview_new(juce::Component *editor);

/* Deletes the editor the view shows (its instance is going); the view
   stays, an empty viewport. */
void jpluginwrapper_editorview_dropeditor(jpluginwrapper_editorview *x);
