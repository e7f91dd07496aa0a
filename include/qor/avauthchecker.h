/*
** qor/avauthchecker.h
** Permission to capture audio (microphones) and video (cameras): whether
** the user granted it or was asked, asking for it with the answer sent to
** an object on the main thread, and the warning shown when audio capture
** is refused. Queries from any thread.
*/
#ifndef QOR_AVAUTHCHECKER_H
#define QOR_AVAUTHCHECKER_H

#include "qor/types.h"

QOR_BEGIN_DECLS

/* The media types: audio, video. */
#define AVAUTH_MEDIA_AUDIO "soun"
#define AVAUTH_MEDIA_VIDEO "vide"

/* Nonzero when capture of the media type is granted; on a system that asks
   no program for permission always. 0 for a null type. */
QOR_API qlong avauthchecker_hasauthorizationformediatype(const char *mediatype);
/* Nonzero when the user was asked already (whatever the answer); on a
   system that asks no program always. */
QOR_API qlong avauthchecker_hasrequestedauthorizationformediatype(const char *mediatype);
/* Asks for access. The answer reaches x on the main thread as
   "audiocaptureauth" (audio) or "videocaptureauth" (any other type) with
   one long, 1 granted or 0; a null x is sent nothing. A system that asks
   no program sends nothing. */
QOR_API void avauthchecker_requestaccessformediatype(const char *mediatype, object *x);

/* The same for audio. */
QOR_API qlong avauthchecker_hasaudioauthorization(void);
QOR_API qlong avauthchecker_hasrequestedaudioauthorization(void);
QOR_API void avauthchecker_requestaudioauthorization(object *x);

/* Shows the console and adds "audio capture not authorized" to its message
   bar, once, with a link to the audio settings. Any thread: the work is
   done on the main thread. */
QOR_API void avauthchecker_warnaudiocapturedenied(void);

QOR_END_DECLS

#endif
