/*
** browser/categories/clipview.h
** The clip preview player: one movie player of the video extension that
** the video owner drives by messages, reading poster frames and handing
** out the frames of the movie it plays. Without the extension the player
** has no movie or no video object, and every read fails.
**
** What the player needs of the extension's movie ("wug.movie", made in
** "box"): the attributes "out_name", "autostart", "loop", "vol",
** "output_texture", "adapt", "dim", "engine", "duration", "movie_dim",
** "movie_isplaying" and "time"; the messages "read", "asyncread",
** "dispose", "start", "stop" and "outputmatrix". Of its video object
** (the extension's accessor): "frameasjsurface" (file, position, width,
** height) answering a surface in its result atom. Of the matrix
** registered in "plivet" under the player's name: "get_image_surface"
** answering a new surface, or null.
*/
#pragma once

#include "qor/jgraphics.h"
#include "qor/types.h"

struct clipview {
    symbol *name;      // the player's output, unique
    object *movie;     // null when the movie class cannot be made
    object *video;     // the movie's video object; null without the extension
    qlong previewsize; // the smaller side of a synchronous open
    object *output;    // the matrix the movie outputs into, or null
    char paused;       // stopped by the user, keeping its position
};

/* A new player: the movie made and set up not to start, loop or sound,
   its output named after the player. Never null. */
clipview *clipview_new(void);
void clipview_free(clipview *x);

/* A poster frame of the movie file (a full name), 160 x 120 from a fifth
   of its length: a new surface, or null. */
t_jsurface *clipview_readframe(clipview *x, const char *file);

/* Opens the movie file. Asynchronously: asks 160 x 120 and answers true
   at once, the reply coming later. Otherwise the movie must have a
   length; a movie larger than the preview size on both sides is scaled
   so that its smaller side is that size. */
bool clipview_readfile(clipview *x, const char *file, bool asynchronous);

void clipview_play(clipview *x);    // starts or continues
void clipview_restart(clipview *x); // from time 0
void clipview_stop(clipview *x);    // keeps the position
void clipview_dispose(clipview *x); // stops and unloads
bool clipview_isplaying(clipview *x);
// The movie asks the extension's "avf" engine, whose opens are asynchronous.
bool clipview_opensasync(clipview *x);

/* The frame the movie shows now, a new surface; null when none. */
t_jsurface *clipview_currentframe(clipview *x);
