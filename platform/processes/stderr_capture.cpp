/*
** platform/processes/stderr_capture.cpp
** Redirecting descriptor 2 into a scratch file made with mkstemp: the
** file is created exclusively under a name nobody could have chosen in
** advance, so no other process can plant a link in its place.
*/
#include "platform/processes/stderr_capture.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace qor::platform {
namespace {

// Collects what is written to descriptor 2, by this process or libraries in it, as a list of
// lines. open() saves the old descriptor in saved_ and puts the scratch file in its place, close()
// undoes that, and take_lines() closes, reads and deletes the file. saved_ is non-negative only
// while redirected; scratch_fd_ and scratch_ last until take_lines() or the destructor.
constexpr size_t kLineMax = 255;

std::string scratch_folder() {
    const char *tmp = std::getenv("TMPDIR");
    std::string folder = tmp && *tmp ? tmp : "/tmp";
    if (folder.back() != '/')
        folder += '/';
    return folder;
}

} // namespace

StderrCapture::~StderrCapture() {
    close();
    if (scratch_fd_ >= 0)
        ::close(scratch_fd_);
    if (!scratch_.empty())
        ::unlink(scratch_.c_str());
}

bool StderrCapture::open() {
    if (saved_ >= 0)
        return true;
    if (scratch_fd_ < 0) {
        std::string name = scratch_folder() + "qor-stderr-XXXXXX";
        const int fd = ::mkstemp(name.data());
        if (fd < 0)
            return false;
        ::fcntl(fd, F_SETFD, FD_CLOEXEC);
        scratch_ = name;
        scratch_fd_ = fd;
    } else if (::ftruncate(scratch_fd_, 0) != 0 || ::lseek(scratch_fd_, 0, SEEK_SET) < 0) {
        // Descriptor 2 shares this file's offset, so truncating without rewinding would make the
        // next write leave a gap of zero bytes.
        return false;
    }
    // Text buffered earlier still belongs to the old destination.
    std::fflush(stderr);
    // Asking for 3 or above keeps the saved copy off the standard descriptors.
    saved_ = ::fcntl(2, F_DUPFD_CLOEXEC, 3);
    if (saved_ < 0)
        return false;
    if (::dup2(scratch_fd_, 2) < 0) {
        ::close(saved_);
        saved_ = -1;
        return false;
    }
    return true;
}

void StderrCapture::close() {
    if (saved_ < 0)
        return;
    // Buffered text must reach the scratch file before descriptor 2 is switched back.
    std::fflush(stderr);
    ::dup2(saved_, 2);
    ::close(saved_);
    saved_ = -1;
}

std::vector<std::string> StderrCapture::take_lines() {
    std::vector<std::string> lines;
    if (scratch_fd_ < 0)
        return lines;
    // Does nothing if already closed; otherwise a write to descriptor 2 could move the offset
    // during the read.
    close();
    std::string text;
    if (::lseek(scratch_fd_, 0, SEEK_SET) == 0) {
        char buffer[4096];
        for (ssize_t n; (n = ::read(scratch_fd_, buffer, sizeof buffer)) > 0;)
            text.append(buffer, static_cast<size_t>(n));
    }
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        // Of a line of 300 bytes the first 255 are kept and the other 45 dropped, not carried into
        // another entry.
        if (line.size() > kLineMax)
            line.resize(kLineMax);
        if (!line.empty())
            lines.push_back(line);
        start = end + 1;
    }
    ::close(scratch_fd_);
    ::unlink(scratch_.c_str());
    scratch_fd_ = -1;
    scratch_.clear();
    return lines;
}

} // namespace qor::platform
