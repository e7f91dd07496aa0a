/*
** platform/movie/movie_loader.cpp
** Loading the movie module on first use: beside the program, in the
** installation's library folder, or where the build left it.
*/
#include "platform/movie/movie_player.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <mutex>
#include <vector>

namespace qor {

namespace {

// Finds, opens and starts the movie module once per process, and keeps the outcome for later
// calls. Opening a movie either forwards to the module's function table or answers the stored
// failure. The sound sink's name is separate state: open uses the name passed to it, not the
// stored one.
constexpr const char *kModule = "libqor_movie.so";

std::string program_folder() {
    char path[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0)
        return {};
    // readlink writes no terminating zero, so the length comes from its result. "/opt/qor/bin/app"
    // gives "/opt/qor/bin".
    std::string p(path, size_t(n));
    return p.substr(0, p.rfind('/'));
}

struct Loaded {
    const MovieBackend *backend = nullptr;
    bool ready = false;
    std::string failure;
};

const Loaded &loaded() {
    static Loaded state;
    static std::once_flag once;
    // A failure is kept as well: a module missing at the first call is not looked for again.
    std::call_once(once, [] {
        const std::string here = program_folder();
        std::vector<std::string> places = {here + "/" + kModule, here + "/../lib/qor/" + kModule};
#ifdef QOR_MOVIE_MODULE_BUILT
        places.push_back(QOR_MOVIE_MODULE_BUILT);
#endif
        void *module = nullptr;
        // The first place that loads wins; a file that is there but fails to load just passes the
        // turn to the next. The handle is never closed, since players run code inside the module.
        for (const std::string &place : places)
            if ((module = dlopen(place.c_str(), RTLD_NOW | RTLD_LOCAL)))
                break;
        if (!module) {
            state.failure = "movies cannot play: the movie module is missing";
            return;
        }
        auto entry = reinterpret_cast<const MovieBackend *(*)()>(dlsym(module, "qor_movie_backend"));
        state.backend = entry ? entry() : nullptr;
        state.ready = state.backend && state.backend->init && state.backend->init();
        if (!state.ready)
            state.failure = "movies cannot play: the media layer does not start";
    });
    return state;
}

std::string &audio_sink_name() {
    static std::string name = "autoaudiosink";
    return name;
}

} // namespace

bool movie_platform_init() { return loaded().ready; }

const char *movie_audio_sink() { return audio_sink_name().c_str(); }

// Null or an empty name restores the default. Pointers got earlier from movie_audio_sink() may no
// longer be valid after this.
void movie_set_audio_sink(const char *name) { audio_sink_name() = name && *name ? name : "autoaudiosink"; }

std::unique_ptr<MoviePlayer> MoviePlayer::open(const std::string &file, std::string &error,
                                               std::function<void()> frame_ready, const char *audio_sink) {
    const Loaded &state = loaded();
    if (!state.ready) {
        error = state.failure;
        return nullptr;
    }
    // The module returns a raw pointer that the caller owns; it is wrapped here, and null passes
    // through with the reason in error.
    return std::unique_ptr<MoviePlayer>(state.backend->open(file, error, std::move(frame_ready), audio_sink));
}

} // namespace qor
