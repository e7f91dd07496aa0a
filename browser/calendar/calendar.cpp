/*
** browser/calendar/calendar.cpp
** The activity calendar and its file, "qorcalendar.json":
**
**   { "YYYY-MM-DD": [ { "timestring": "<seconds since 1904>", "pathname": "…",
**                       "name": "…", "kind": "<kind>", "type": "<type>" } … ] … }
**
** Each day's array is in the order its events were added. Reading also
** takes an integer "time" ("timestring" wins); a time of 0 or less is noon
** of the key's date. A key that is not a valid "YYYY-MM-DD" date is passed
** over, and so is an event without a pathname that still resolves; a
** file that is no JSON dictionary is kept aside before a new one is written.
** Times count local wall-clock seconds, and ages count local calendar
** dates, so that a change to or from daylight saving moves no event to
** another day.
*/
#include "browser/calendar/calendar.h"

#include "browser/calendar/calendar_stream.h"
#include "browser/calendar/calendar_window.h"
#include "browser/history/damaged_file.h"
#include "files/json/json_file.h"
#include "files/loading/recent_items.h"

#include "qor/atom.h"
#include "qor/atomarray.h"
#include "qor/class.h"
#include "qor/dictionary.h"
#include "qor/fileformat.h"
#include "qor/filekind.h"
#include "qor/object.h"
#include "qor/path.h"
#include "qor/preferences.h"
#include "qor/registry.h"
#include "qor/symbol.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <mutex>
#include <vector>

namespace {

using qor::calendar::Event;

// Keeps a diary of files by local date, in a map in memory and a JSON file in the preferences
// folder. calendar_init makes the classes and opens the calendar, calendar_addevent files an event
// under today, and calendar_autosave rewrites the whole file and notifies clients. The range, day
// and search questions read the map only, and answer as empty while no calendar is open. Event
// pointers they return point into the map's vectors, so they are good only until the next added
// event or reset.
constexpr const char *kFileName = "qorcalendar.json";
// 66 years of 365 days make 24090, and the 17 leap days from 1904 to 1968 bring it to 24107.
constexpr qlong kEpochDays1904 = 24107; // days from 1904-01-01 to 1970-01-01
constexpr qlong kDay = 86400;

// Keys are zero-padded "YYYY-MM-DD", so text order is date order; calendar_search relies on this
// to walk from the oldest or the newest day.
struct Calendar {
    std::map<std::string, std::vector<Event>> days; // keys sort by date
    // Set by an added event and cleared by the save. Loading leaves it false, so events passed
    // over while reading stay in the file until the next added event rewrites it without them.
    bool dirty = false;
};

// Null until calendar_open or openfrom makes it; the questions below test for that.
Calendar *g_calendar = nullptr;
// What clients attach to for "modified"; lives for the run once made.
object *g_object = nullptr;
qorclass *g_class = nullptr;
// Zero means the real clock; any other value is returned by now() as the current time.
qlong g_now = 0;

// Days since 1970-01-01 of a civil date (proleptic Gregorian).
qlong days_from_civil(qlong y, qlong m, qlong d) {
    // January and February count as the end of the year before, which puts the leap day last and
    // keeps it out of the month arithmetic.
    y -= m <= 2;
    // An era is 400 years, always 146097 days. Taking off 399 first makes the division round down
    // for negative years: year -1 falls in era -1, not 0.
    const qlong era = (y >= 0 ? y : y - 399) / 400;
    const qlong yoe = y - era * 400;
    // With March as month 0, (153 * month + 2) / 5 gives the days before the month: 0 for March,
    // 31 for April, 61 for May.
    const qlong doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const qlong doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 719468 days lie between 0000-03-01 and 1970-01-01. For 2024-03-01 the era is 5 and doe 8766,
    // so 730485 + 8766 - 719468 = 19783.
    return era * 146097 + doe - 719468;
}

// The inverse of days_from_civil: 19783 becomes 739251, which is era 5 and day 8766 of it, then
// year 24, day 0 of the March-based year, and so 2024-03-01.
void civil_from_days(qlong z, qlong *y, qlong *m, qlong *d) {
    z += 719468;
    const qlong era = (z >= 0 ? z : z - 146096) / 146097;
    const qlong doe = z - era * 146097;
    // The leap days are taken out before dividing by 365. Day 1460 is the 29 February that closes
    // a fourth year: (1460 - 1) / 365 gives year 3, where a plain division would give 4.
    const qlong yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const qlong doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const qlong mp = (5 * doy + 2) / 153;
    *d = doy - (153 * mp + 2) / 5 + 1;
    *m = mp + (mp < 10 ? 3 : -9);
    *y = yoe + era * 400 + (*m <= 2);
}

// The month must be 1 to 12, since it indexes the table; parse_key and day_events test it before
// they call.
qlong days_in_month(qlong y, qlong m) {
    static const qlong n[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return m == 2 && leap ? 29 : n[m - 1];
}

std::string key_of_days(qlong days1970) {
    qlong y, m, d;
    civil_from_days(days1970, &y, &m, &d);
    char key[32];
    std::snprintf(key, sizeof key, "%d-%02d-%02d", int(y), int(m), int(d));
    return key;
}

qlong days_of_time(qlong seconds1904) {
    const qlong s = seconds1904 - kEpochDays1904 * kDay;
    // Rounds down for times before 1970 as well: one second before it gives day -1, where a plain
    // division would give day 0.
    return (s >= 0 ? s : s - kDay + 1) / kDay;
}

// The days since 1970 of a "YYYY-MM-DD" key; false for any other text.
bool parse_key(const char *key, qlong *days) {
    // The length is tested first, so the fixed positions read below lie inside the text.
    if (std::strlen(key) != 10 || key[4] != '-' || key[7] != '-')
        return false;
    // Only digits pass, which keeps out the signs and spaces that atol would accept.
    for (int i : {0, 1, 2, 3, 5, 6, 8, 9})
        if (key[i] < '0' || key[i] > '9')
            return false;
    const qlong y = std::atol(key), m = std::atol(key + 5), d = std::atol(key + 8);
    if (m < 1 || m > 12 || d < 1 || d > days_in_month(y, m))
        return false;
    *days = days_from_civil(y, m, d);
    return true;
}

bool resolves(const std::string &pathname) {
    int16_t path = 0;
    char file[PATH_CHARS_MAX] = "";
    return !pathname.empty() && path_frompathname(pathname.c_str(), &path, file) == QERR_NONE;
}

// The file's kind, "file" when it has none: the stream shows its icon.
symbol *kind_of(const std::string &pathname) {
    int16_t path = 0;
    char file[PATH_CHARS_MAX] = "";
    symbol *kind = nullptr;
    // The kind is asked for only once the path is known; failure of either call falls back to
    // "file".
    if (path_frompathname(pathname.c_str(), &path, file) != QERR_NONE ||
        filekind_getname(file, path, &kind) != QERR_NONE || !kind)
        return gensym("file");
    return kind;
}

symbol *field_symbol(dictionary *d, const char *key) {
    atom a;
    if (dictionary_getatom(d, gensym(key), &a) != QERR_NONE || atom_gettype(&a) != ATOM_SYM)
        return nullptr;
    return atom_getsym(&a);
}

qlong field_time(dictionary *d) {
    atom a;
    // A symbol here settles the time even when it holds no number, which reads as 0 and lets
    // read_day put noon in its place. "time" is looked at only when "timestring" is absent or
    // neither a symbol nor an integer.
    if (dictionary_getatom(d, gensym("timestring"), &a) == QERR_NONE) {
        if (atom_gettype(&a) == ATOM_SYM)
            return std::strtoll(atom_getsym(&a)->name, nullptr, 10);
        if (atom_gettype(&a) == ATOM_LONG)
            return atom_getlong(&a);
    }
    if (dictionary_getatom(d, gensym("time"), &a) == QERR_NONE && atom_gettype(&a) == ATOM_LONG)
        return atom_getlong(&a);
    return 0;
}

void read_day(Calendar &c, dictionary *file, symbol *key) {
    qlong days = 0;
    object *array = nullptr;
    qlong n = 0;
    atom *values = nullptr;
    // A day that fails any of these is passed over whole. The map entry is made only when an event
    // is pushed, so no empty day is left behind.
    if (!parse_key(key->name, &days) ||
        dictionary_getatomarray(file, key, &array) != QERR_NONE || !array ||
        atomarray_getatoms(reinterpret_cast<atomarray *>(array), &n, &values) != QERR_NONE)
        return;
    for (qlong i = 0; i < n; i++) {
        auto *o = atom_gettype(values + i) == ATOM_OBJ ? static_cast<object *>(atom_getobj(values + i))
                                                        : nullptr;
        // The class is checked before the cast, as an array in the file may hold objects of other
        // kinds.
        if (!o || object_classname(o) != gensym("dictionary"))
            continue;
        auto *e = reinterpret_cast<dictionary *>(o);
        symbol *pathname = field_symbol(e, "pathname"), *name = field_symbol(e, "name");
        symbol *kind = field_symbol(e, "kind"), *type = field_symbol(e, "type");
        // The name alone is optional, and the pathname stands in for it below.
        if (!pathname || !kind || !type || !resolves(pathname->name))
            continue;
        qlong time = field_time(e);
        // For the key 1970-01-01 this gives 24107 * 86400 + 43200 = 2082888000.
        if (time <= 0)
            time = (kEpochDays1904 + days) * kDay + kDay / 2;
        // The event is filed under the key's date even if its time falls on another day. The
        // file's kind is looked up afresh on each load and is not stored in the JSON.
        c.days[key->name].push_back(Event{time, kind, type, pathname->name,
                                          name ? name->name : pathname->name, kind_of(pathname->name)});
    }
}

void read_file(Calendar &c, int16_t path) {
    // A missing file is simply an empty calendar; only one that exists and cannot be read is set
    // aside.
    if (!qor::history::file_exists(kFileName, path))
        return;
    dictionary *d = qor::json_readdictionary_file(kFileName, path);
    if (!d) {
        qor::history::setaside_damaged("calendar", kFileName, path);
        return;
    }
    for (qlong i = 0; i < dictionary_getentrycount(d); i++)
        if (symbol *key = dictionary_getorderedkey(d, i))
            read_day(c, d, key);
    object_free(d);
}

dictionary *event_dictionary(const Event &e) {
    dictionary *d = dictionary_new();
    char time[32];
    // The time is written as digits in a symbol, the form field_time reads back with strtoll.
    std::snprintf(time, sizeof time, "%lld", static_cast<long long>(e.time));
    dictionary_appendsym(d, gensym("timestring"), gensym(time));
    dictionary_appendsym(d, gensym("pathname"), gensym(e.pathname.c_str()));
    dictionary_appendsym(d, gensym("name"), gensym(e.name.c_str()));
    dictionary_appendsym(d, gensym("kind"), e.kind);
    dictionary_appendsym(d, gensym("type"), e.type);
    return d;
}

void save(const Calendar &c) {
    int16_t path = 0;
    if (preferences_path(nullptr, 0, &path) != QERR_NONE)
        return;
    dictionary *d = dictionary_new();
    for (const auto &[key, events] : c.days) {
        std::vector<atom> elements(events.size());
        for (size_t i = 0; i < events.size(); i++)
            atom_setobj(&elements[i], event_dictionary(events[i]));
        atomarray *array = atomarray_new(qlong(elements.size()), elements.data());
        // The array owns the event dictionaries, so freeing the outer dictionary at the end
        // releases the whole tree.
        atomarray_flags(array, ATOMARRAY_OWNS_OBJECTS);
        dictionary_appendatomarray(d, gensym(key.c_str()), reinterpret_cast<object *>(array));
    }
    qor::json_writedictionary_file(d, kFileName, path);
    object_free(d);
}

// The days back a range covers, as [first, last]; false for none.
bool range_days(symbol *range, qlong *first, qlong *last) {
    static const char *const singles[] = {"today",    "yesterday", "2daysago", "3daysago",
                                          "4daysago", "5daysago",  "6daysago", "7daysago"};
    // The position in the table is the number of days back, so "yesterday" gives 1 to 1.
    for (qlong i = 0; i < 8; i++)
        if (range == gensym(singles[i])) {
            *first = *last = i;
            return true;
        }
    // Covers 7 to 13 days back, not the whole fortnight; day 7 is also what "7daysago" gives.
    if (range == gensym("last2weeks")) {
        *first = 7;
        *last = 13;
        return true;
    }
    // Carries on where "last2weeks" ends, covering the sixteen days from 14 to 29 back.
    if (range == gensym("last30days")) {
        *first = 14;
        *last = 29;
        return true;
    }
    return false;
}

// The events of the range, in range order.
std::vector<const Event *> range_events(symbol *range) {
    std::vector<const Event *> out;
    qlong first = 0, last = -1;
    if (!g_calendar || !range || !range_days(range, &first, &last))
        return out;
    const qlong today = days_of_time(qor::calendar::now());
    // The newest day comes first, but events within a day keep the order they were added. With
    // today 2024-03-15, "last2weeks" runs from 2024-03-08 back to 2024-03-02.
    for (qlong back = first; back <= last; back++) {
        auto day = g_calendar->days.find(key_of_days(today - back));
        if (day != g_calendar->days.end())
            for (const Event &e : day->second)
                out.push_back(&e);
    }
    return out;
}

// The calendar's object: one, registered under a name of its own, with
// the range questions as methods for clients that hold only the object.
qlong method_numitemsinrange(object *, symbol *range) { return calendar_numitemsinrange(range); }
void method_getnthiteminrange(object *, symbol *range, qlong index, const void **out) {
    calendar_getnthiteminrange(range, index, out);
}

object *make_object() {
    // Also the class's constructor, so a second request gets the same object. Null while the class
    // has not been made.
    if (g_object || !g_class)
        return g_object;
    g_object = static_cast<object *>(object_alloc(g_class));
    if (g_object)
        if (void *registered = object_register(gensym("nobox"), symbol_unique(), g_object))
            g_object = static_cast<object *>(registered);
    return g_object;
}

void make_class() {
    qorclass *c = class_new("calendar", reinterpret_cast<method>(make_object), nullptr, sizeof(object), nullptr, 0);
    if (!c)
        return;
    class_addmethod(c, reinterpret_cast<method>(method_numitemsinrange), "numitemsinrange", ATOM_CANT, 0);
    class_addmethod(c, reinterpret_cast<method>(method_getnthiteminrange), "getnthiteminrange", ATOM_CANT, 0);
    class_register(gensym("nobox"), c);
    g_class = c;
}

// Both "/" and ":" end a folder part, so "disk:notes.txt" gives "notes.txt". The result points
// into the pathname and lives no longer than it does.
const char *file_part(const std::string &pathname) {
    const size_t slash = pathname.find_last_of("/:");
    return pathname.c_str() + (slash == std::string::npos ? 0 : slash + 1);
}

} // namespace

namespace qor::calendar {

qlong now(void) {
    if (g_now)
        return g_now;
    const std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    // Adding the zone's offset gives local wall-clock time: at one hour east of UTC, 23:30 UTC
    // counts as 00:30 of the next day, and the event gets that date.
    return qlong(t) + qlong(local.tm_gmtoff) + kEpochDays1904 * kDay;
}

void setnow(qlong seconds1904) { g_now = seconds1904; }

// Drops the calendar without saving it, and with it the events that earlier answers point to.
void reset(void) {
    delete g_calendar;
    g_calendar = nullptr;
}

// Reads from the given folder, but save still writes to the preferences folder. A later
// calendar_open keeps this calendar and reads nothing.
void openfrom(int16_t folder) {
    reset();
    g_calendar = new Calendar;
    read_file(*g_calendar, folder);
}

std::string datekey(qlong seconds1904) { return key_of_days(days_of_time(seconds1904)); }

std::vector<const Event *> events_in_range(symbol *range) { return range_events(range); }

const Event *nthiteminrange(symbol *range, qlong index) {
    // The list is built anew for each call, so walking a long range by index repeats that work; an
    // index outside it gives null.
    const std::vector<const Event *> events = range_events(range);
    return index >= 0 && index < qlong(events.size()) ? events[size_t(index)] : nullptr;
}

const std::vector<Event> *day_events(qlong year, qlong month, qlong day) {
    if (!g_calendar || month < 1 || month > 12 || day < 1 || day > days_in_month(year, month))
        return nullptr;
    auto found = g_calendar->days.find(key_of_days(days_from_civil(year, month, day)));
    // A day without events answers null, the same as an invalid date, so a non-null result has at
    // least one event.
    return found == g_calendar->days.end() || found->second.empty() ? nullptr : &found->second;
}

void open_event(const Event &e) {
    uint32_t type = 0;
    fileformat_symtofiletype(e.type, &type);
    int16_t path = 0;
    char file[PATH_CHARS_MAX] = "";
    // The path is resolved again at this point, as the file may have gone since the event was
    // read; then nothing opens.
    if (path_frompathname(e.pathname.c_str(), &path, file) == QERR_NONE)
        recent_openfile(file, path, type);
}

qlong daystate(qlong year, qlong month, qlong day) {
    const std::vector<Event> *events = day_events(year, month, day);
    if (!events)
        return 0;
    // One completed lesson decides the answer wherever it stands among the day's events.
    for (const Event &e : *events)
        if (e.kind == gensym("completed_lesson"))
            return 2;
    return 1;
}

} // namespace qor::calendar

extern "C" {

void calendar_init(void) {
    static std::once_flag once;
    std::call_once(once, [] {
        make_class();
        calendarwindow_initclass();
        calendarstream_initclass();
        saveastemplatewindow_initclass();
    });
    // Outside the once block, so that a later call tries again if the preferences folder could not
    // be found the first time.
    calendar_open();
}

bool calendar_open(void) {
    if (g_calendar)
        return true;
    int16_t path = 0;
    if (preferences_path(nullptr, 0, &path) != QERR_NONE)
        return false;
    g_calendar = new Calendar; // lives for the run
    read_file(*g_calendar, path);
    return true;
}

void calendar_addevent(const char *pathname, const char *name, symbol *type, symbol *kind) {
    // Nothing is recorded while recent_initializing() holds, even for a valid file.
    if (!pathname || !type || !kind || recent_initializing())
        return;
    // An event may come before start-up has opened the calendar; opening can still fail, hence the
    // second test below.
    if (!g_calendar)
        calendar_init();
    if (!g_calendar || !resolves(pathname))
        return;
    const qlong time = qor::calendar::now();
    // Makes the day's entry when this is its first event, which is why the checks come before it.
    std::vector<Event> &today = g_calendar->days[qor::calendar::datekey(time)];
    // A file appears once a day for each type: a repeat removes the earlier event and goes to the
    // end with the new time and kind. Other days keep theirs.
    for (auto it = today.begin(); it != today.end(); ++it)
        if (it->pathname == pathname && it->type == type) {
            // Erasing invalidates the iterator, so the loop must stop here; the rule above leaves
            // at most one match to find.
            today.erase(it);
            break;
        }
    today.push_back(Event{time, kind, type, pathname, name ? name : pathname, kind_of(pathname)});
    g_calendar->dirty = true;
    calendar_autosave();
}

void calendar_autosave(void) {
    if (!g_calendar || !g_calendar->dirty)
        return;
    save(*g_calendar);
    // Cleared before clients are notified, so one that calls back into calendar_autosave returns
    // at once.
    g_calendar->dirty = false;
    // The object exists only once someone has asked for it, and without it there is nobody to
    // tell.
    if (g_object)
        object_notify(g_object, gensym("modified"), nullptr);
}

object *calendar_object(void) { return g_calendar ? make_object() : nullptr; }

void calendar_getnthiteminrange(symbol *range, qlong index, const void **out) {
    if (out)
        *out = qor::calendar::nthiteminrange(range, index);
}

qlong calendar_numitemsinrange(symbol *range) { return qlong(range_events(range).size()); }

void calendar_search(const char *filename, symbol *type, qlong flags, qlong *date, symbol **kind) {
    // kind works both ways: on entry it holds the wanted kind, used with flag 2, and on return the
    // kind found, so it is read before it is overwritten.
    symbol *wanted = kind ? *kind : nullptr;
    symbol *found = nullptr;
    qlong when = 0;
    // Returns true to end the search. The first event of a day that matches name and type is
    // noted; with flag 2 and another kind, the search goes on to the next day but keeps what it
    // noted, so a caller compares the returned kind with the wanted one.
    auto visit = [&](const std::vector<Event> &events) {
        for (const Event &e : events)
            if (e.type == type && std::strcmp(file_part(e.pathname), filename) == 0) {
                found = e.kind;
                when = e.time;
                return !(flags & 2) || e.kind == wanted;
            }
        return false;
    };
    if (g_calendar && filename && type) {
        // Flag 1 walks from the oldest day and so finds the earliest; without it the newest day
        // comes first.
        if (flags & 1) {
            for (auto it = g_calendar->days.begin(); it != g_calendar->days.end(); ++it)
                if (visit(it->second))
                    break;
        } else {
            for (auto it = g_calendar->days.rbegin(); it != g_calendar->days.rend(); ++it)
                if (visit(it->second))
                    break;
        }
    }
    // Without a match the date is 0 and the kind null, also when no calendar is open.
    if (date)
        *date = found ? when : 0;
    if (kind)
        *kind = found;
}

qlong calendar_todayisspecial(void) {
    qlong y, m, d;
    civil_from_days(days_of_time(qor::calendar::now()), &y, &m, &d);
    return qor::calendar::daystate(y, m, d);
}

} // extern "C"
