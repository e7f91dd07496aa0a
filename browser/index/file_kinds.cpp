/*
** browser/index/file_kinds.cpp
** The content index's kinds by suffix. Longer suffixes come first where
** one ends another (".qorref.xml" before ".xml").
*/
#include "browser/index/file_kinds.h"

#include <cctype>
#include <cstring>

namespace qor::index {
namespace {

// Matches a file name against a constant table of suffixes, row by row, and the first match wins.
// Both public functions go through the same lookup, so the kind given to a file and the suffix cut
// from its name come from the same row. Nothing here changes at run time, so any thread may call
// in without a lock.
struct Row {
    const char *suffix;
    FileKind kind;
};

// Suffixes must be written in lower case, because only the file name is folded before comparing.
// The kinds "snippetfile" and "audiofile" are compared by spelling in index_scan.cpp, where they
// choose which files are opened for details. For audio rows the type also selects the header
// reader.
constexpr Row kRows[] = {
    {".qorref.xml", {"reffile", "TEXT", "Reference page"}},
    {".qorpat", {"patcher", "JSON", "Patcher"}},
    {".pat", {"patcher", "TEXT", "Patcher"}},
    {".qorhelp", {"helpfile", "JSON", "Help file"}},
    {".help", {"helpfile", "TEXT", "Help file"}},
    {".qorproj", {"project", "qprj", "Project"}},
    {".qorsnip", {"snippetfile", "qSnp", "Snippet"}},
    {".qdev", {"qorforlive", "qdev", "Device"}},
    {".wqf", {"collective", "wq@c", "Collective"}},
    {".wqo", {"object", "iLaX", "External object"}},
    {".js", {"javascript", "TEXT", "JavaScript file"}},
    {".java", {"java", "TEXT", "Java file"}},
    {".jxs", {"shader", "TEXT", "Shader"}},
    {".yezdsp", {"yezdsp", "TEXT", "Code-generator audio file"}},
    {".yezwug", {"yezwug", "TEXT", "Code-generator video file"}},
    {".yezexpr", {"yezexpr", "TEXT", "Code-generator expression file"}},
    {".json", {"json", "JSON", "JSON file"}},
    {".xml", {"xmlfile", "TEXT", "XML file"}},
    {".yaml", {"yaml", "TEXT", "YAML file"}},
    {".yml", {"yaml", "TEXT", "YAML file"}},
    {".txt", {"textfile", "TEXT", "Text file"}},
    {".md", {"textfile", "TEXT", "Text file"}},
    {".wav", {"audiofile", "WAVE", "Audio file"}},
    {".aif", {"audiofile", "AIFF", "Audio file"}},
    {".aiff", {"audiofile", "AIFF", "Audio file"}},
    {".aifc", {"audiofile", "AIFC", "Audio file"}},
    {".au", {"audiofile", "ULAW", "Audio file"}},
    {".snd", {"audiofile", "ULAW", "Audio file"}},
    {".flac", {"audiofile", "FLAC", "Audio file"}},
    {".ogg", {"audiofile", "OggS", "Audio file"}},
    {".mp3", {"audiofile", "Mp3 ", "Audio file"}},
    {".mov", {"moviefile", "MooV", "Movie"}},
    {".mp4", {"moviefile", "mpg4", "Movie"}},
    {".m4v", {"moviefile", "M4V ", "Movie"}},
    {".avi", {"moviefile", "VfW ", "Movie"}},
    {".ogv", {"moviefile", "OggV", "Movie"}},
    {".png", {"imagefile", "PNG ", "Image"}},
    {".jpg", {"imagefile", "JPEG", "Image"}},
    {".jpeg", {"imagefile", "JPEG", "Image"}},
    {".gif", {"imagefile", "GIFf", "Image"}},
    {".bmp", {"imagefile", "BMPf", "Image"}},
    {".tif", {"imagefile", "TIFF", "Image"}},
    {".tiff", {"imagefile", "TIFF", "Image"}},
    {".svg", {"vectorimagefile", "svg ", "Vector image"}},
};

// A name that is nothing but the suffix, such as ".json", doesn't match. For "Kick.WAV" and ".wav"
// the last 4 of 8 characters are folded and compared. The cast matters because tolower is
// undefined for negative char values, which UTF-8 bytes can be.
bool ends_with_folded(const std::string &text, const char *suffix) {
    const size_t n = std::strlen(suffix);
    if (text.size() <= n)
        return false;
    for (size_t i = 0; i < n; i++)
        if (std::tolower(static_cast<unsigned char>(text[text.size() - n + i])) != suffix[i])
            return false;
    return true;
}

const Row *row_of(const std::string &filename) {
    for (const Row &row : kRows)
        if (ends_with_folded(filename, row.suffix))
            return &row;
    return nullptr;
}

} // namespace

// The answer points into the constant table, so it stays valid for the whole run and is not to be
// freed.
const FileKind *file_kind(const std::string &filename) {
    const Row *row = row_of(filename);
    return row ? &row->kind : nullptr;
}

// A known suffix is cut whole: "kick.qorref.xml" has 15 characters, loses 11 and gives "kick".
// Other names lose what follows the last dot, so "notes.v2.bak" gives "notes.v2", while ".profile"
// and "README" stay as they are.
std::string name_without_suffix(const std::string &filename) {
    if (const Row *row = row_of(filename))
        return filename.substr(0, filename.size() - std::strlen(row->suffix));
    const size_t dot = filename.rfind('.');
    return dot == std::string::npos || dot == 0 ? filename : filename.substr(0, dot);
}

} // namespace qor::index
