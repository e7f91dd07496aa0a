/*
** browser/owners/image_owner.cpp
** The image owner "browser_images": image files the drawing layer can
** read, collections holding images as tabs (one list without built-in
** content, one with), thumbnails or names, and the include-built-in
** option.
*/
#include "browser/owners/owner_conditions.h"
#include "browser/owners/owner_family.h"
#include "browser/owners/owner_kinds.h"

#include "qor/atom.h"
#include "qor/dictionary.h"
#include "qor/jgraphics.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/symbol.h"
#include "qor/translation.h"

namespace qor::owners {

namespace {

// The owner's constructor and the option definition both get the address of this one char, so a
// change through either is seen by the other.
char g_factorycontent = 1; // the preference "imagesbrowser_factorycontent"

// Rows from query reach filter with _filename as record[0] and _path as record[1], so the column
// order of that SELECT and the indexes in filter have to change together.
class ImageOwner : public BuiltInCollectionsOwner {
public:
    explicit ImageOwner(OwnerObject *x)
        : BuiltInCollectionsOwner(x, "image_categoryowner_resultsclass", "imagesbrowser_factorycontent",
                                  &g_factorycontent) {}

    // Indexes 0 and 1 give the same statement except for what base_factory_condition adds. The
    // answer points at the member base_sql_, because a local statement would be gone when the
    // caller reads it.
    void basequery(qlong index, const categoryowner_statement **sql) override {
        *sql = nullptr;
        // Once the tabs are done, or above index 1, *sql stays null and there is no statement to
        // run.
        if (index > 1 || tabs_.done())
            return;
        // The text below is appended, so without this the second statement would follow the first
        // in one string.
        base_sql_.clear();
        base_sql_ += "SELECT DISTINCT _filename FROM _things WHERE (_filename IS NOT NULL AND (_status "
                     "IS '') AND _kind IN ('imagefile', 'vectorimagefile') AND _kind NOT IN ('folder', "
                     "'application') " +
                     base_factory_condition(index) + ")";
        *sql = &base_sql_;
    }
    // The extra dictionary has no part in the statement. It is judged row by row in filter
    // instead.
    void query(symbol *text, dictionary *, const categoryowner_statement **sql) override {
        *sql = search_statement(text,
                                "SELECT DISTINCT _filename, _path FROM _things WHERE (_filename IS NOT NULL AND "
                                "(_status IS '') AND _kind NOT IN ('folder', 'application')) AND (_kind IN "
                                "('imagefile', 'vectorimagefile')) ",
                                " ORDER BY _filename");
    }
    // A skipped row sets only skip and leaves name, metadata and kind untouched.
    void filter(qlong, qlong fields, char **record, dictionary *extra, const char **name, char *skip,
                dictionary **metadata, symbol **kind) override {
        // A missing or null column counts as an empty name, so the tests below never see a null
        // pointer.
        const char *file = fields > 0 && record[0] ? record[0] : "";
        if (CollectionTabs::excluded(extra, file) || !jgraphics_image_file_supported(file)) {
            *skip = 1;
            return;
        }
        // The name handed out points into display_ and holds until the next row overwrites it. A
        // file "photo.old.png" shows as "photo.old".
        display_ = without_extension(file);
        *name = display_.c_str();
        *kind = gensym("imagefile");
        // The folder as a symbol: rows share their folders, and a reader
        // asking for a string gets its text all the same.
        *metadata = dictionary_new_hashsize(1);
        dictionary_appendsym(*metadata, gensym("path"), gensym(fields > 1 && record[1] ? record[1] : ""));
    }
    void makedetails(dictionary *result, const char **text, char *mustfree) override {
        details_ = picture_details(result);
        *text = details_.c_str();
        *mustfree = 0;
    }
    void viewcontrol(symbol **first, symbol **second) override {
        *first = gensym_tr("View by Image");
        *second = gensym_tr("View by Name");
    }
};

} // namespace

// The lambda passes x on because the constructor runs before construct sets self and impl.
const OwnerClassKind kImageKind{"image_categoryowner", kAllButResultsClass | kResultsClassname,
                                kNotify | kClose | kViewControl | kOptionLayout,
                                [](OwnerObject *x, symbol *, symbol *) -> Owner * { return new ImageOwner(x); },
                                20, 60, "Images", "image files", "kind:image factory:true", "imagefile",
                                "", 0};

void image_categoryowner_initclass() {
    BuiltInOption::define("imagesbrowser_factorycontent", "Images Browser Built-in Content",
                          &g_factorycontent);
    // The class slot keeps the address of kImageKind, and a second call with it returns the class
    // already made.
    owner_class_make(kImageKind);
}

} // namespace qor::owners
