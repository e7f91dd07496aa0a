/*
** graphics/svg/jsvg.cpp
** SVG handles read from files, text and resources, their size, and
** freeing them. Files are parsed and drawings freed while holding the
** toolkit's message-thread lock, so other threads may do both; parsing
** text takes no lock.
*/
#include "graphics/images/images.h"
#include "graphics/svg/svg_record.h"
#include "platform/system/juce_text.h"

#include "core/utilities/c_edge.h"
#include "qor/path.h"
#include "qor/post.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>

namespace {

// The toolkit's lock where a message manager exists; tools that load the
// library without one have no message thread to exclude.
struct MessageLock {
    std::optional<juce::MessageManagerLock> lock;
    MessageLock() {
        if (juce::MessageManager::getInstanceWithoutCreating())
            lock.emplace();
    }
};

// The toolkit's XML parser walks past the end of text that is not valid
// UTF-8, so such text is refused before it gets there: it is no XML anyway.
std::unique_ptr<juce::XmlElement> parse_text(const char *text, size_t size) {
    if (!text || size == 0 || size > size_t(INT32_MAX) || std::memchr(text, 0, size) ||
        !juce::CharPointer_UTF8::isValidString(text, int(size)))
        return nullptr;
    juce::XmlDocument doc(juce::String::fromUTF8(text, int(size)));
    return doc.getDocumentElement();
}

// The renderer turns a part's bounds into whole pixels in int arithmetic,
// and maps its clip back into a group's own coordinates through the
// group's view box. A part reaching past a million units (a huge stroke
// width, say), or a view box of such numbers (an origin of 1e37, a height
// of 1e25), would overflow it, so such a drawing is refused as unusable.
bool area_in_range(const juce::Rectangle<float> &b) {
    constexpr float limit = 1.0e6f;
    const auto in_range = [](float v) { return std::isfinite(v) && std::fabs(v) <= limit; };
    return in_range(b.getX()) && in_range(b.getY()) && in_range(b.getRight()) &&
           in_range(b.getBottom());
}

bool renderable(const juce::Drawable &d) {
    if (!area_in_range(d.getDrawableBounds()))
        return false;
    if (auto *group = dynamic_cast<const juce::DrawableComposite *>(&d);
        group && (!area_in_range(group->getContentArea()) ||
                  !area_in_range(group->getBoundingBox().getBoundingBox())))
        return false;
    for (juce::Component *child : d.getChildren())
        if (auto *part = dynamic_cast<juce::Drawable *>(child); part && !renderable(*part))
            return false;
    return true;
}

t_jsvg *from_xml(const juce::XmlElement &root) {
    std::unique_ptr<juce::Drawable> drawing = juce::Drawable::createFromSVG(root);
    if (drawing && !renderable(*drawing)) {
        error("jsvg: the drawing's coordinates are out of range, so it cannot be drawn");
        drawing.reset();
    }
    return qor::svg_holding(std::move(drawing));
}

t_jsvg *read_file(const char *given, int16_t path) {
    char name[PATH_CHARS_MAX];
    std::strncpy(name, given, sizeof name - 1);
    name[sizeof name - 1] = 0;
    int16_t temp_path = 0;
    char temp_name[PATH_CHARS_MAX] = {};
    bool temp = false;
    if (path > 0) {
        if (path_copytotempfile(path, name, &temp_path, temp_name) != QERR_NONE) {
            error("jsvg_create_from_file: unable to write temp file");
            return nullptr;
        }
        temp = true;
    }
    t_jsvg *svg = nullptr;
    char full[PATH_CHARS_MAX], native[PATH_CHARS_MAX];
    if (path_topathname(temp ? temp_path : path, temp ? temp_name : name, full) != QERR_NONE ||
        path_nameconform(full, native, PATH_STYLE_NATIVE, PATH_TYPE_NATIVE) != QERR_NONE) {
        error("jsvg_create_from_file: can't get pathname");
    } else {
        // Parsed as text: a file never pulls in other files as external
        // entities.
        juce::MemoryBlock bytes;
        juce::File(qor::juce_text(native)).loadFileAsData(bytes);
        if (std::unique_ptr<juce::XmlElement> root =
                parse_text(static_cast<const char *>(bytes.getData()), bytes.getSize())) {
            MessageLock hold;
            svg = from_xml(*root);
        }
    }
    if (temp)
        path_deletefile(temp_name, temp_path);
    return svg;
}

} // namespace

namespace qor {

juce::Rectangle<int> svg_integer_container(juce::Rectangle<float> area) {
    static constexpr double most = double(1 << 28);
    auto edge = [](double v) { return int(std::clamp(std::isfinite(v) ? v : 0.0, -most, most)); };
    const int left = edge(std::floor(double(area.getX())));
    const int top = edge(std::floor(double(area.getY())));
    const int right = edge(std::ceil(double(area.getX()) + double(area.getWidth())));
    const int bottom = edge(std::ceil(double(area.getY()) + double(area.getHeight())));
    return juce::Rectangle<int>::leftTopRightBottom(left, top, right, bottom);
}

t_jsvg *svg_holding(std::unique_ptr<juce::Drawable> drawable) {
    auto *svg = new _jsvg;
    svg->drawable = drawable.release();
    return svg;
}

} // namespace qor

extern "C" {

t_jsvg *jsvg_create_from_file(const char *name, int16_t path) {
    if (!name)
        return nullptr;
    return qor::edge(nullptr, [&] { return read_file(name, path); });
}

t_jsvg *jsvg_create_from_xmlstring(const char *text) {
    if (!text)
        return nullptr;
    return qor::edge(nullptr, [&]() -> t_jsvg * {
        std::unique_ptr<juce::XmlElement> root = parse_text(text, std::strlen(text));
        return root ? from_xml(*root) : nullptr;
    });
}

t_jsvg *jsvg_create_from_resource(const t_qbundle *bundle, const char *name) {
    if (!bundle || !name)
        return nullptr;
    return qor::edge(nullptr, [&]() -> t_jsvg * {
        static const char *const extensions[] = {"svg"};
        std::string bytes;
        if (!qor::resource_read(bundle, name, extensions, 1, bytes) || bytes.empty())
            return nullptr;
        std::unique_ptr<juce::XmlElement> root = parse_text(bytes.data(), bytes.size());
        return root ? from_xml(*root) : nullptr;
    });
}

void jsvg_destroy(t_jsvg *svg) {
    if (!svg)
        return;
    if (svg->drawable) {
        MessageLock hold;
        delete svg->drawable;
    }
    delete svg;
}

void jsvg_get_size(t_jsvg *svg, double *width, double *height) {
    if (width)
        *width = 0;
    if (height)
        *height = 0;
    if (!svg || !svg->drawable)
        return;
    const juce::Rectangle<int> r = qor::svg_integer_container(svg->drawable->getDrawableBounds());
    if (width)
        *width = r.getRight();
    if (height)
        *height = r.getBottom();
}

} // extern "C"
