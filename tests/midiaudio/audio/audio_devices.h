#pragma once
// Audio devices without a sound card, for the wrapper tests:
// - AlsaFileDevice: the test HOME's ".asoundrc" makes ALSA's default
//   device a converter to 2 channels, 32 bits and 48 kHz over alsa-lib's
//   file plugin on a null device, writing what is played to one file and
//   reading what is captured from another. It has no clock: the tests
//   count blocks, never time them.
// - JackDummyServer: a JACK server of its own on the dummy backend
//   (48000 Hz, 256 frames, 2 inputs and 2 outputs), found by the name in
//   JACK_DEFAULT_SERVER, ended by its process id.

#include "support/scoped_env.h"
#include "tests/midiaudio/soundfiles/sound_bytes.h"

#include <alsa/asoundlib.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace qor::test::audio {

class AlsaFileDevice {
public:
    // `captured` frames of stereo input, sample i of channel c being
    // (i % 1000 + 1) << 16, negated on the right.
    explicit AlsaFileDevice(int captured = 48000) {
        const std::string home = std::getenv("HOME");
        out = home + "/alsa_played.raw";
        in = home + "/alsa_captured.raw";
        rc = home + "/.asoundrc";
        std::ofstream samples(in, std::ios::binary);
        for (int i = 0; i < captured; ++i)
            for (int c = 0; c < 2; ++c) {
                const int32_t v = int32_t((i % 1000 + 1) << 16) * (c ? -1 : 1);
                samples.write(reinterpret_cast<const char *>(&v), 4);
            }
        samples.close();
        // The converter offers the program any channel count; "copy" joins
        // its first two channels to the file's two and leaves the rest
        // silent.
        std::ofstream(rc) << "pcm.!default {\n"
                             "  type plug\n"
                             "  route_policy \"copy\"\n"
                             "  slave {\n"
                             "    pcm { type file slave.pcm \"null\" file \"" << out
                          << "\" infile \"" << in << "\" format \"raw\" }\n"
                             "    format S32_LE\n"
                             "    channels 2\n"
                             "    rate 48000\n"
                             "  }\n"
                             "}\n";
        // alsa-lib keeps what it read of its configuration: read it again.
        snd_config_update_free_global();
    }
    ~AlsaFileDevice() {
        std::error_code ignored;
        std::filesystem::remove(rc, ignored);
        std::filesystem::remove(in, ignored);
        std::filesystem::remove(out, ignored);
        snd_config_update_free_global();
    }
    // What was played: interleaved 32-bit samples.
    std::vector<int32_t> played() const {
        std::ifstream f(out, std::ios::binary);
        std::vector<int32_t> samples;
        int32_t v;
        while (f.read(reinterpret_cast<char *>(&v), 4))
            samples.push_back(v);
        return samples;
    }
    std::string out, in, rc;
};

class JackDummyServer {
public:
    JackDummyServer()
        : name("qortest_" + std::to_string(getpid()) + "_" + std::to_string(++serial())),
          server_env("JACK_DEFAULT_SERVER", name) {
        std::vector<std::string> args = {"jackd", "-n", name, "-d", "dummy", "-r", "48000",
                                         "-p", "256", "-C", "2", "-P", "2"};
        std::vector<char *> argv;
        for (std::string &a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        if (posix_spawnp(&pid, "jackd", &actions, nullptr, argv.data(), environ) != 0)
            pid = 0;
        posix_spawn_file_actions_destroy(&actions);
        // Running once its system ports are listed.
        for (int i = 0; pid && i < 200 && !ready(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    ~JackDummyServer() {
        if (pid) {
            kill(pid, SIGTERM);
            int status = 0;
            waitpid(pid, &status, 0);
        }
    }
    bool ready() const {
        return sound::run("jack_lsp -s " + name).find("system:playback_1") != std::string::npos;
    }
    // The ports of the server's clients, and what each is joined to.
    std::string connections() const { return sound::run("jack_lsp -c -s " + name); }
    bool disconnect(const std::string &a, const std::string &b) const {
        bool ok = false;
        sound::run("jack_disconnect -s " + name + " " + a + " " + b, &ok);
        return ok;
    }

    std::string name;
    pid_t pid = 0;

private:
    static int &serial() {
        static int n = 0;
        return n;
    }
    ::ScopedEnv server_env;
};

} // namespace qor::test::audio
