/*
** platform/movie/movie_player.h
** A movie file played by the platform: opened paused on its first frame,
** its duration and position queried, seeks that wait for the new frame,
** pause and resume, and the newest frame copied out for painting. Frames
** arrive on the player's own thread, which only calls the callback it was
** given; everything else is for one thread (the main thread).
**
** The player lives in a module of its own ("libqor_movie.so", over
** GStreamer), loaded when the first movie opens, so that a program that
** shows no movie never loads the media libraries.
*/
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace qor {

class MoviePlayer {
public:
    virtual ~MoviePlayer() = default;

    // Null, with the reason in `error`, when the file does not open as a
    // movie or the movie module cannot be loaded. `frame_ready` is called
    // on the player's thread whenever a new frame is there.
    static std::unique_ptr<MoviePlayer> open(const std::string &file, std::string &error,
                                             std::function<void()> frame_ready, const char *audio_sink);

    // Milliseconds; 0 while unknown.
    virtual double duration_ms() = 0;
    // The position as a fraction 0..1 of the duration.
    virtual double position() = 0;
    // Playing, until paused or at the end of the movie.
    virtual bool playing() = 0;
    virtual void pause() = 0;
    virtual void resume() = 0;
    // Moves to a fraction 0..1 of the duration (clamped) and waits, at most
    // a few seconds, until the frame there has arrived.
    virtual void seek(double fraction) = 0;
    virtual int width() const = 0;
    virtual int height() const = 0;
    // The number of the newest frame (0: none yet), so a painter copies
    // only what is new.
    virtual uint64_t frame_serial() const = 0;
    // Copies the newest frame (4 bytes a pixel, B G R A in memory) into rows
    // of `stride` bytes of a width x height image, clipped to both; false
    // while there is no frame.
    virtual bool copy_frame(uint8_t *pixels, int stride, int width, int height) const = 0;
};

// What the movie module hands over when it is loaded.
struct MovieBackend {
    bool (*init)();
    MoviePlayer *(*open)(const std::string &file, std::string &error, std::function<void()> frame_ready,
                         const char *audio_sink);
};

// Loads the module and makes its media layer ready, once; false when
// either fails (the reason is then what `open` answers).
bool movie_platform_init();
// The sound sink movies are opened with: "autoaudiosink" unless changed
// (tests without a sound card use "fakesink"). Main thread only.
const char *movie_audio_sink();
void movie_set_audio_sink(const char *name);

} // namespace qor

// The module's one entry, found by name.
extern "C" const qor::MovieBackend *qor_movie_backend();
