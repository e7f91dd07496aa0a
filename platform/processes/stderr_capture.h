/*
** platform/processes/stderr_capture.h
** Standard error redirected into a private scratch file while a plug-in
** loads, so that what the loader or the plug-in writes there can be shown
** in the console afterwards.
*/
#pragma once

#include <string>
#include <vector>

namespace qor::platform {

class StderrCapture {
public:
    StderrCapture() = default;
    ~StderrCapture();
    StderrCapture(const StderrCapture &) = delete;
    StderrCapture &operator=(const StderrCapture &) = delete;

    /* Sends descriptor 2 into the scratch file, made when there is none
       (truncated otherwise). False when nothing could be redirected. */
    bool open();
    /* Flushes standard error and puts descriptor 2 back. */
    void close();
    /* The non-empty lines written (each cut at 255 bytes), then the
       scratch file is removed so that the next capture makes a new one. */
    std::vector<std::string> take_lines();

private:
    std::string scratch_;
    int scratch_fd_ = -1;
    int saved_ = -1;
};

} // namespace qor::platform
