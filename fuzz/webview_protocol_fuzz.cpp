// Any bytes into the reader of the web-view helper's stream, fed in pieces
// whose size the first byte picks. Whatever arrives, each message read
// encodes again to exactly the bytes it was read from, and once the reader
// fails it hands out nothing more.
#include "platform/webview/webview_protocol.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

using qor::platform::WebviewMessage;
using qor::platform::WebviewReader;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0)
        return 0;
    const size_t piece = size_t(data[0] % 16) + 1;
    const std::string stream(reinterpret_cast<const char *>(data) + 1, size - 1);
    WebviewReader reader;
    std::string again;
    size_t read = 0;
    for (size_t at = 0; at < stream.size(); at += piece) {
        reader.feed(stream.data() + at, std::min(piece, stream.size() - at));
        WebviewMessage m;
        while (reader.next(m)) {
            if (!reader.failure().empty())
                std::abort();
            if (!qor::platform::webview_encode(m, again))
                std::abort();
            read++;
        }
    }
    if (stream.compare(0, again.size(), again) != 0)
        std::abort();
    if (reader.failure().empty() && again.size() + reader.pending() != stream.size())
        std::abort();
    (void)read;
    return 0;
}
