/*
** tests/platform/movie/movie_test_file.h
** A movie made at test time with GStreamer itself (its command-line
** launcher): two seconds of the colour bars at 320 x 240 and 30 frames a
** second (Theora) and a tone (Vorbis) in Ogg, in a folder of its own that
** lasts the process. Movies open with a "fakesink" for their sound: the
** test machine has no sound card. Empty when GStreamer is not there.
*/
#pragma once

#include "platform/movie/movie_player.h"
#include "support/temp_folder.h"

#include <cstdlib>
#include <string>

namespace qor::test {

inline const std::string &test_movie() {
    static TempFolder *folder = new TempFolder("qor_movie");
    static const std::string file = [] {
        if (!movie_platform_init())
            return std::string();
        movie_set_audio_sink("fakesink");
        const std::string out = folder->full("bars.ogg");
        const std::string line =
            "gst-launch-1.0 -q videotestsrc num-buffers=60 pattern=smpte ! "
            "video/x-raw,width=320,height=240,framerate=30/1 ! theoraenc ! oggmux name=mux ! filesink location=" +
            out + " audiotestsrc num-buffers=200 samplesperbuffer=441 ! audio/x-raw,rate=44100 ! audioconvert ! "
                  "vorbisenc ! mux. > /dev/null 2>&1";
        return std::system(line.c_str()) == 0 ? out : std::string();
    }();
    return file;
}

} // namespace qor::test
