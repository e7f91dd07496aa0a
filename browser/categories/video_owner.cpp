/*
** browser/categories/video_owner.cpp
** The video owner: movies listed as the images are (collection tabs, the
** include-built-in option), their poster frames read once through the
** clip preview player and kept as JPEG files in the cache folder, and the
** movie a tile plays refreshed about 30 times a second: a clock on the
** main scheduler sets a queue element that asks the grid to repaint.
*/
#include "browser/categories/video_owner.h"

#include "browser/categories/clipview.h"
#include "browser/owners/category_registry.h"
#include "browser/owners/owner_conditions.h"
#include "browser/owners/owner_family.h"

#include "core/classes/class_record.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/class.h"
#include "qor/clock.h"
#include "qor/crypto.h"
#include "qor/dictionary.h"
#include "qor/jgraphics.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/path.h"
#include "qor/post.h"
#include "qor/qelem.h"
#include "qor/qorcache.h"
#include "qor/registry.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"
#include "qor/translation.h"

#include <cstring>
#include <string>

namespace qor::owners {

namespace {

// Lists the movies of the content index and supplies their thumbnails, from poster frames or from
// the movie being previewed. A preview starts in playpreview, which opens the movie in the owner's
// single player and starts the clock; a tick queues a repaint, the grid then asks supplyimage, and
// live_frame answers the current frame or ends the preview once the movie no longer plays. The
// player is made in results_customize, so that call must come before thumbnails and previews are
// asked for. close resets the preview state and unloads the movie.
char g_factorycontent = 1; // the preference "videobrowser_factorycontent"

constexpr double kRefreshMs = 33;
constexpr size_t kDigestDigits = 16;

symbol *sym(const char *text) { return gensym(text); }

// Movies inside lessons belong to their lessons and are never listed.
qor::db::BoundValue outside_lessons() { return qor::db::BoundValue::of(std::string("%lesson%")); }

// The poster's name in the cache: the movie's file name and a digest of
// its folder, so that two movies named alike keep a poster each. A name
// too long for a file is cut at a whole character before the digest.
std::string poster_name(const char *file, int16_t path) {
    // "a.mov" becomes "a.mov-", 16 digest characters and ".jpg". When the folder has no name or
    // the hash fails, the digest is left out and the name is "a.mov-.jpg".
    char folder[PATH_CHARS_MAX];
    if (path_topathname(path, "", folder) != QERR_NONE)
        folder[0] = 0;
    char *digest = nullptr;
    std::string tail = "-";
    if (folder[0] && md5_hash(folder, qlong(std::strlen(folder)), &digest) == QERR_NONE && digest)
        tail += std::string(digest, kDigestDigits);
    sysmem_freeptr(digest);
    tail += ".jpg";
    std::string name = file ? file : "";
    // With a digest the tail takes 1 + 16 + 4 = 21 bytes, and one more is kept for the closing
    // zero. A byte of the form 10xxxxxx continues a UTF-8 character, so the cut moves back to that
    // character's first byte and drops it whole.
    const size_t room = PATH_FILENAME_MAX - 1 - tail.size();
    if (name.size() > room) {
        size_t cut = room;
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
            --cut;
        name.resize(cut);
    }
    return name + tail;
}

// The movie's full name, which the player opens.
std::string movie_name(const char *file, int16_t path) {
    char full[PATH_CHARS_MAX];
    // An empty answer means there is no usable name; poster and playpreview test for it before
    // they open anything.
    if (!file || path_topathname(path, file, full) != QERR_NONE)
        return std::string();
    return full;
}

class VideoOwner : public BuiltInCollectionsOwner {
public:
    explicit VideoOwner(OwnerObject *x)
        : BuiltInCollectionsOwner(x, "video_categoryowner_resultsclass", "videobrowser_factorycontent",
                                  &g_factorycontent) {
        cache_ = qorcache_getpath();
        clock_ = clock_new(&x->ob, reinterpret_cast<clockfn>(+[](object *o) { me(o)->tick(); }));
        refresh_ = qelem_new(&x->ob, reinterpret_cast<qelemfn>(+[](object *o) { me(o)->refresh(); }));
    }
    ~VideoOwner() override {
        // The clock goes first, since its tick sets the queue element freed next. The video object
        // belongs to the player, so it is detached before the player is freed.
        if (clock_)
            clock_free(clock_);
        if (refresh_)
            qelem_free(refresh_);
        watch_view(nullptr);
        if (player_ && player_->video)
            object_detach_byptr(&self->ob, player_->video);
        clipview_free(player_);
    }

    static VideoOwner *me(object *o) { return static_cast<VideoOwner *>(owner_of(o)); }

    void basequery(qlong index, const categoryowner_statement **sql) override {
        *sql = nullptr;
        // There are two base queries, 0 and 1, which differ in the condition
        // base_factory_condition adds. Once the tabs are done there are none.
        if (index > 1 || tabs_.done())
            return;
        base_sql_.clear();
        base_sql_ += "SELECT DISTINCT _filename FROM _things WHERE _kind IS 'moviefile' AND _path NOT LIKE ? "
                     "AND _status = '' " +
                     base_factory_condition(index);
        base_sql_.values.push_back(outside_lessons());
        *sql = &base_sql_;
    }
    void query(symbol *text, dictionary *, const categoryowner_statement **sql) override {
        search_statement(text, "SELECT DISTINCT _filename, _path FROM _things WHERE _kind IS 'moviefile' ",
                         " AND _path NOT LIKE ? AND _status = '' ORDER BY _filename");
        // Its placeholder stands in the closing piece of the statement, so the value goes in after
        // those search_statement has bound.
        query_sql_.values.push_back(outside_lessons());
        *sql = &query_sql_;
    }
    void filter(qlong, qlong fields, char **record, dictionary *extra, const char **name, char *skip,
                dictionary **metadata, symbol **kind) override {
        const char *file = fields > 0 && record[0] ? record[0] : "";
        const char *folder = fields > 1 && record[1] ? record[1] : "";
        const std::string full = std::string(folder) + "/" + file;
        int16_t path = 0;
        char resolved[PATH_FILENAME_MAX];
        // A row is skipped when its full name is too long, when the file cannot be located, or
        // when the chosen tab excludes it. The length is tested before the name is used.
        if (full.size() >= PATH_CHARS_MAX || path_frompathname(full.c_str(), &path, resolved) != QERR_NONE ||
            CollectionTabs::excluded(extra, file)) {
            *skip = 1;
            return;
        }
        display_ = without_extension(file);
        *name = display_.c_str();
        *kind = sym("moviefile");
        *metadata = dictionary_new_hashsize(1);
        dictionary_appendsym(*metadata, sym("path"), sym(folder));
    }
    void makedetails(dictionary *result, const char **text, char *mustfree) override {
        details_ = picture_details(result);
        *text = details_.c_str();
        *mustfree = 0;
    }
    void viewcontrol(symbol **first, symbol **second) override {
        *first = gensym_tr("View by Preview");
        *second = gensym_tr("View by Name");
    }
    void results_customize(object *view) override {
        if (!player_) {
            player_ = clipview_new();
            // The movie's replies ("read" done) come as its video object's notices.
            if (player_->video)
                object_attach_byptr_register(&self->ob, player_->video, sym("nobox"));
        }
        // The player is made even when there is no view to set up.
        if (!view)
            return;
        object_attr_setlong(view, sym("itemsize"), 120);
        // Naming this owner as the supplier is what brings the grid's supplyimage and playpreview
        // calls here.
        object_attr_setobj(view, sym("imagesupplier"), &self->ob);
        object_attr_setlong(view, sym("playpreview"), 1);
    }
    void notify(symbol *name, symbol *msg, object *sender, void *data) override {
        // The view is going away, so the pointer is cleared and nothing later sends to it or
        // detaches from it.
        if (msg == sym("free") && sender && sender == view_) {
            view_ = nullptr;
            return;
        }
        if (msg == sym("typedmess") && player_ && sender && sender == player_->video) {
            read_reply(static_cast<object *>(data));
            return;
        }
        BuiltInCollectionsOwner::notify(name, msg, sender, data);
    }
    void close() override {
        clipview_dispose(player_);
        // With previewing_ false a tick no longer sets the clock again, and with loaded_ empty the
        // next preview opens its movie anew instead of restarting an unloaded one.
        index_ = -1;
        previewing_ = readpending_ = awaiting_ = false;
        loaded_.clear();
        clock_unset(clock_);
        qelem_unset(refresh_);
        BuiltInCollectionsOwner::close();
    }

    // The thumbnail of a result: the live frame of the one previewing,
    // else its poster frame.
    void supplyimage(qlong index, const char *file, int16_t path, t_jsurface **surface) {
        *surface = nullptr;
        // The previewed tile gets the live frame or null; its poster is not tried in the same
        // call.
        if (previewing_ && index == index_) {
            *surface = live_frame();
            return;
        }
        *surface = poster(file, path);
    }

    void playpreview(object *view, qlong index, const char *file, int16_t path, bool play) {
        // Comes first, because set_readpending below writes to view_.
        watch_view(view);
        index_ = index;
        previewing_ = play;
        const std::string movie = movie_name(file, path);
        if (!play) {
            // Another movie may have been loaded since; stopping a tile must not stop that one.
            if (!movie.empty() && movie == loaded_)
                clipview_stop(player_);
            return;
        }
        if (!player_ || movie.empty())
            return;
        if (movie == loaded_) {
            if (clipview_isplaying(player_))
                clipview_play(player_);
            else
                clipview_restart(player_);
        } else {
            const bool async = clipview_opensasync(player_);
            // What an earlier open was waiting for no longer counts. After a synchronous open both
            // flags stay false, so live_frame asks for frames at once.
            readpending_ = awaiting_ = false;
            set_readpending(0);
            // A synchronous open unloads the movie before it even when it
            // fails: nothing is loaded then.
            if (!clipview_readfile(player_, movie.c_str(), async)) {
                loaded_.clear();
                return;
            }
            if (async) {
                readpending_ = awaiting_ = true;
                set_readpending(1);
            }
            loaded_ = movie;
            clipview_play(player_);
        }
        // The first tick is due at once; from then on tick sets the clock again itself.
        clock_fdelay(clock_, 0);
    }

    void imagedimensions() {
        // The size the grid sends is not used. At 120 a movie of 1920 x 1080 is scaled by 1080 /
        // 120 = 9 to about 213 x 120.
        if (player_)
            player_->previewsize = 120;
    }

private:
    t_jsurface *poster(const char *file, int16_t path) {
        if (!file || !file[0])
            return nullptr;
        const std::string name = poster_name(file, path);
        if (cache_) {
            if (t_jsurface *kept = jgraphics_image_surface_create_referenced(name.c_str(), cache_)) {
                qorcache_usefile(name.c_str(), path, file);
                return kept;
            }
        }
        const std::string movie = movie_name(file, path);
        t_jsurface *frame = movie.empty() ? nullptr : clipview_readframe(player_, movie.c_str());
        // A failed write is reported, but the frame is still answered; the poster is then read
        // from the movie again next time.
        if (frame && cache_ && jgraphics_image_surface_writejpeg(frame, name.c_str(), cache_) != QERR_NONE)
            object_error(&self->ob, "could not keep the poster frame of \"%s\" in the cache", file);
        return frame;
    }

    t_jsurface *live_frame() {
        // Tested before the playing state: a movie still being opened may not be playing yet, and
        // the test below would end its preview.
        if (readpending_)
            return nullptr;
        if (!clipview_isplaying(player_)) {
            // Ends the preview: tick stops setting the clock, and supplyimage goes back to the
            // poster.
            previewing_ = false;
            return nullptr;
        }
        t_jsurface *frame = clipview_currentframe(player_);
        if (frame && awaiting_) {
            awaiting_ = false;
            set_readpending(0);
        }
        return frame;
    }

    void read_reply(object *message) {
        qlong argc = 0;
        atom *argv = nullptr;
        // The reply counts when it has at least three atoms, the first being "read" and the third
        // not zero. After a failed read readpending_ stays set, so live_frame goes on answering
        // null.
        if (message && object_getvalueof(message, &argc, &argv) == QERR_NONE && argc > 2 &&
            atom_getsym(argv) == sym("read") && atom_getlong(argv + 2) != 0 && view_)
            readpending_ = false;
        sysmem_freeptr(argv);
    }

    void tick() {
        if (!previewing_)
            return;
        // The clock only queues the work; the message to the view is sent from refresh.
        qelem_set(refresh_);
        clock_fdelay(clock_, kRefreshMs);
    }
    void refresh() {
        // Checked again, since the preview can end or the view be freed between the tick and the
        // queued call.
        if (previewing_ && view_)
            object_method(view_, sym("refreshpreview"));
    }

    void set_readpending(qlong on) {
        if (view_)
            object_attr_setlong(view_, sym("readpending"), on);
    }
    // The view is held only while it lives: its freeing is heard.
    void watch_view(object *view) {
        // Returning for the same view avoids attaching to it twice. A null view just lets go of
        // the old one, as the destructor does.
        if (view == view_)
            return;
        if (view_)
            object_detach_byptr(&self->ob, view_);
        view_ = view;
        if (view_)
            object_attach_byptr_register(&self->ob, view_, sym("nobox"));
    }

    clipview *player_ = nullptr;
    int16_t cache_ = 0;
    qorclock *clock_ = nullptr;
    qelem *refresh_ = nullptr;
    object *view_ = nullptr;
    qlong index_ = -1;
    std::string loaded_; // the full name of the movie in the player
    // readpending_ lasts until the reply of an asynchronous open, awaiting_ until the first frame
    // after it. The view's "readpending" attribute follows awaiting_, so it is cleared when there
    // is a picture to show and not at the reply.
    bool previewing_ = false, readpending_ = false, awaiting_ = false;
};

void m_supplyimage(OwnerObject *x, qlong index, const char *file, qlong path, t_jsurface **surface) {
    if (surface)
        VideoOwner::me(&x->ob)->supplyimage(index, file, int16_t(path), surface);
}
void m_playpreview(OwnerObject *x, object *view, qlong index, const char *file, qlong path, qlong play) {
    VideoOwner::me(&x->ob)->playpreview(view, index, file, int16_t(path), play != 0);
}
void m_imagedimensions(OwnerObject *x, qlong, qlong) { VideoOwner::me(&x->ob)->imagedimensions(); }

// The factory must make a VideoOwner, because VideoOwner::me casts to it without a check.
const OwnerClassKind kVideoKind{"video_categoryowner", kAllButResultsClass | kResultsClassname,
                                kNotify | kClose | kViewControl | kOptionLayout | kResultsCustomize,
                                [](OwnerObject *x, symbol *, symbol *) -> Owner * { return new VideoOwner(x); },
                                20, 60, "Videos", "videos", "kind:video factory:true", "videofile", "", 1};

} // namespace

void video_categoryowner_initclass() {
    static bool made = false;
    if (made)
        return;
    // Set before the class is made, so a failure is not tried again.
    made = true;
    BuiltInOption::define("videobrowser_factorycontent", "Video Browser Built-in Content", &g_factorycontent);
    qorclass *c = owner_class_make(kVideoKind);
    if (!c)
        return;
    // The grid's image-supplier questions, direct calls as the owner messages are.
    class_addmethod(c, as_method(m_supplyimage), "supplyimage", ATOM_CANT, 0);
    class_addmethod(c, as_method(m_playpreview), "playpreview", ATOM_CANT, 0);
    class_addmethod(c, as_method(m_imagedimensions), "imagedimensions", ATOM_CANT, 0);
    categoryowner_register(sym("browser_video"), [](symbol *key, symbol *name_space) {
        return owner_new(kVideoKind.classname, key, name_space);
    });
}

} // namespace qor::owners
