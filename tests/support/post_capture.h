#pragma once

#include "core/posting/post_sink.h"

#include <mutex>
#include <string>
#include <vector>

namespace qor::test {

// Collects every line posted while it lives, on any thread: console rows,
// and the lines cpost writes (kind kSystemLog), whether or not the system
// log takes them.
class PostCapture {
public:
    static constexpr int kSystemLog = 4;

    struct Line {
        int kind;
        object *owner;
        std::string text;
    };

    PostCapture();
    ~PostCapture();
    PostCapture(const PostCapture &) = delete;
    PostCapture &operator=(const PostCapture &) = delete;

    std::vector<Line> lines() const;
    // Lines of that kind (-1: any) whose text contains the fragment.
    size_t count(const std::string &fragment, int kind = -1) const;
    bool contains(const std::string &fragment, int kind = -1) const {
        return count(fragment, kind) > 0;
    }
    void clear();

private:
    static void receive(void *self, int kind, object *owner, const char *text);
    static void receive_log(void *self, const char *text);
    mutable std::mutex lock;
    std::vector<Line> received;
    PostSinkSlot previous;
    LogSinkSlot previous_tap;
};

} // namespace qor::test
