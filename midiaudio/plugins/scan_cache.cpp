/*
** midiaudio/plugins/scan_cache.cpp
** Scan-cache file format: UTF-8 XML, lines wrapped at 60 characters, no
** document type. The root "KNOWNPLUGINS" holds one "PLUGIN" element per
** plug-in type (attributes "name", "descriptiveName", "format", "category",
** "manufacturer", "version", "file", "uniqueId", "uid", "isInstrument",
** "fileTime", "infoUpdateTime", "numInputs", "numOutputs", "isShell",
** "hasARAExtension") and "BLACKLISTED" elements for files that failed.
** A file that does not parse, or whose root is another element, reads as
** an empty list; the next addition rewrites it with what the list holds.
*/
#include "midiaudio/plugins/scan_cache.h"

#include "files/handles/sysfile_atomic.h"
#include "qor/path.h"
#include "qor/preferences.h"

#include <cstring>

namespace qor::plugins {

namespace {

juce::String suffix_of(const juce::String &file, int uid) {
    return "-" + juce::String::toHexString(file.hashCode()) + "-" + juce::String::toHexString(uid);
}

// The AudioUnit rule: the same component filed under another category.
std::unique_ptr<juce::PluginDescription> find_audiounit(const juce::KnownPluginList &list,
                                                        const juce::String &path) {
    const int slash = path.indexOfChar('/');
    if (!path.startsWith("AudioUnit:") || slash < 0)
        return nullptr;
    const juce::String tail = path.substring(slash);
    for (const juce::PluginDescription &d : list.getTypes())
        if (d.fileOrIdentifier.startsWith("AudioUnit:") && d.fileOrIdentifier.endsWith(tail))
            return std::make_unique<juce::PluginDescription>(d);
    return nullptr;
}

// The preferences folder's path id and native name.
bool preferences_folder(int16_t &path, juce::File &out) {
    char native[PATH_CHARS_MAX] = {};
    if (preferences_path(nullptr, 1, &path) != 0 || path_toabsolutesystempath(path, "", native) != 0)
        return false;
    out = juce::File(juce::String::fromUTF8(native));
    return out.isDirectory();
}

void load_list(const juce::File &file, juce::KnownPluginList &list) {
    if (file.existsAsFile())
        scan_cache_read(file.loadFileAsString(), list);
}

} // namespace

juce::File scan_cache_file(const juce::String &formatname) {
    juce::File folder;
    int16_t path = 0;
    if (!preferences_folder(path, folder))
        return {};
    return folder.getChildFile(formatname + "_Scanned_64.xml");
}

void scan_cache_read(const juce::String &xmltext, juce::KnownPluginList &list) {
    // The toolkit's XML reader walks past the end of a text that ends
    // inside a UTF-8 sequence: a damaged file reads as an empty cache.
    const char *bytes = xmltext.toRawUTF8();
    if (!juce::CharPointer_UTF8::isValidString(bytes, int(std::strlen(bytes))))
        return;
    std::unique_ptr<juce::XmlElement> xml = juce::parseXML(xmltext);
    if (xml && xml->hasTagName("KNOWNPLUGINS"))
        list.recreateFromXml(*xml);
}

std::unique_ptr<juce::PluginDescription> scan_cache_find(const juce::KnownPluginList &list,
                                                          const juce::String &path,
                                                          const juce::String &name, int uid) {
    if (uid != 0)
        if (auto d = list.getTypeForIdentifierString(suffix_of(path, uid)))
            return d;
    if (auto d = list.getTypeForFile(path))
        return d;
    if (auto d = list.getTypeForFile(name))
        return d;
    if (list.getNumTypes() > 0)
        return find_audiounit(list, path);
    return nullptr;
}

std::unique_ptr<juce::PluginDescription> scan_cache_lookup(const juce::String &formatname,
                                                            const juce::String &path,
                                                            const juce::String &name, int uid) {
    const juce::File file = scan_cache_file(formatname);
    if (file == juce::File())
        return nullptr;
    juce::KnownPluginList list;
    load_list(file, list);
    return scan_cache_find(list, path, name, uid);
}

bool scan_cache_add(const juce::String &formatname, const juce::PluginDescription &d) {
    juce::File folder;
    int16_t path = 0;
    if (!preferences_folder(path, folder))
        return true; // no preferences folder: no cache, silently
    const juce::File file = folder.getChildFile(formatname + "_Scanned_64.xml");
    juce::KnownPluginList list;
    load_list(file, list);
    list.addType(d);
    std::unique_ptr<juce::XmlElement> xml = list.createXml();
    juce::XmlElement::TextFormat form; // UTF-8 header, no document type
    form.lineWrapLength = 60;
    const std::string bytes = xml->toString(form).toStdString();
    return qor::sysfile_writebytes_atomic(file.getFileName().toRawUTF8(), path, 0, bytes.data(),
                                          bytes.size(), 0) == 0;
}

} // namespace qor::plugins
