/*
** qor/db.h
** SQL databases opened by name: queries, transactions, views that rerun
** their query when the database changes, and result rows read as text.
** A database is an object of the class "sqlite", a result one of
** "sqlite_result"; the caller frees a result with object_free and closes a
** database with db_close.
*/
#ifndef QOR_DB_H
#define QOR_DB_H

#include "qor/types.h"

QOR_BEGIN_DECLS

/* A formatted query (db_query, db_query_silent) is at most this long,
   its closing zero left out. */
#define DB_QUERY_CHARS_MAX 4095

/* Opening: the database already held in *db is freed first. A full path
   opens that file (made when missing), none an in-memory database. 0, or
   -1 with *db null. */
QOR_API qerr db_open(symbol *dbname, const char *fullpath, object **db);
QOR_API qerr db_close(object **db);

/* Queries; result may be null when no rows are wanted. db_query and
   db_query_silent format with printf rules; db_query refuses a text longer
   than DB_QUERY_CHARS_MAX and runs nothing, db_query_silent cuts it and
   reports no failure to the console. Answers 0 or the engine's code. */
QOR_API qerr db_query(object *db, object **result, const char *fmt, ...) QOR_PRINTF(3, 4);
QOR_API qerr db_query_direct(object *db, object **result, const char *query);
QOR_API qerr db_query_silent(object *db, object **result, const char *fmt, ...) QOR_PRINTF(3, 4);
QOR_API qerr db_query_getlastinsertid(object *db, qlong *id);
/* A table with the key column <name less one trailing s>_id. */
QOR_API qerr db_query_table_new(object *db, const char *tablename);
QOR_API qerr db_query_table_addcolumn(object *db, const char *tablename, const char *columnname,
                                      const char *columntype, const char *constraint);

QOR_API qerr db_transaction_start(object *db);
QOR_API qerr db_transaction_end(object *db);
/* Commits what is pending and writes it through to the file. */
QOR_API qerr db_transaction_flush(object *db);

/* A view belongs to its database; its result is the view's own. */
QOR_API qerr db_view_create(object *db, const char *query, object **view);
QOR_API qerr db_view_remove(object *db, object **view);
QOR_API qerr db_view_getresult(object *view, object **result);
QOR_API qerr db_view_setquery(object *view, const char *query);

/* Results: a null result reads as empty. A record is one text a field,
   null for a null field, and belongs to the result. */
QOR_API char **db_result_nextrecord(object *result);
QOR_API void db_result_reset(object *result);
QOR_API void db_result_clear(object *result);
QOR_API qlong db_result_numrecords(object *result);
QOR_API qlong db_result_numfields(object *result);
QOR_API char *db_result_fieldname(object *result, qlong fieldindex);
QOR_API char *db_result_string(object *result, qlong recordindex, qlong fieldindex);
QOR_API qlong db_result_long(object *result, qlong recordindex, qlong fieldindex);
QOR_API float db_result_float(object *result, qlong recordindex, qlong fieldindex);
QOR_API uint64_t db_result_datetimeinseconds(object *result, qlong recordindex, qlong fieldindex);

/* Dates as "YYYY-MM-DD hh:mm:ss" and seconds since 1904; the text needs
   20 bytes. */
QOR_API void db_util_stringtodate(const char *string, uint64_t *date);
QOR_API void db_util_datetostring(uint64_t date, char *string);

/* The content index (tables `_things` and `_environment`). Without an
   index every query answers -1 and leaves its out values alone. Text
   queries run read-only: they can read the index, never change it. */
struct _dictionary;
QOR_API qerr qordb_query_direct(object **result, const char *query);
QOR_API qerr qordb_query(object **result, const char *fmt, ...) QOR_PRINTF(2, 3);
/* Rows of `_things` by a search dictionary: each key that names a column
   holds a LIKE pattern or an array of patterns (any matches), "select"
   the columns answered, "distinct" 1 distinct rows. 0 with "results" in
   the answer, one dictionary a row; -1 for a key that is no column. */
QOR_API qerr qordb_search(struct _dictionary *answer, struct _dictionary *query);
QOR_API qerr qordb_search_sprintf(struct _dictionary *answer, const char *fmt, ...)
    QOR_PRINTF(2, 3);
QOR_API void qordb_tag(symbol *name, symbol *kind, symbol *tag);
QOR_API void qordb_filter(void);
QOR_API int32_t qordb_getstate(void);

/* A typed search ("kind:picture \"night sky\" NOT draft") against the
   index: 0 with "sqlresult" (one dictionary a row), "optimized" (the
   normalised text) and "elements" (the searched values by key); -1 with
   the answer untouched. */
QOR_API qerr unibrowser_search_dosearch(const char *text, struct _dictionary *answer);
/* Completion of the last comma-separated part of the text: mode 0 file
   names, 1 tags (each once), 2 collection names (answers 1); 0 with
   "sqlresult", -1 otherwise. */
QOR_API qerr unibrowser_search_autocomplete_dosearch(qlong mode, const char *text,
                                                     struct _dictionary *answer);

/* Collections (the user's "collections" folder, the factory list, the
   packages' folders). Names are full names ("Drums/Kicks"). */
struct _atomarray;
struct _collectionlist;
/* Deletes the user collection's file; -1 when there is none or the name
   cannot be a file name. */
QOR_API qerr collection_deletenamed(symbol *name);
/* The user collection under a new name; the same name changes nothing
   (0); -1 when the old one cannot be read or the new name cannot be a
   file name. */
QOR_API qerr collection_renamenamed(symbol *oldname, symbol *newname);
/* The names of the sources (flags 1 user, 2 factory, 4 packages) as a new
   array of symbols; -1 with a null array when none is found. */
QOR_API qerr collection_getallnames(struct _atomarray **names, qlong flags);
/* Writes each collection of a {"collections": [...]} dictionary into the
   user folder; -1 when it holds none. */
QOR_API qerr collection_updatefromdictionary(struct _dictionary *d);
/* Reads a list file into a new list (object_free); -1 when it cannot be
   read or holds no collection. */
QOR_API qerr collectionlist_read(const char *name, int16_t path, struct _collectionlist **list);

/* Every collection into the dictionary: "factory" and "collections" when
   there are any, "packages" (one dictionary a package) always. -1. */
QOR_API qerr unibrowser_search_collection_getall(struct _dictionary *d);
/* Snippets by index id (nonzero) or by a text (exact: the whole name or
   an object class); each found snippet's information under its file name
   with "id", "readonly" and "yezsnippet". 0 when any was stored, else -1. */
QOR_API qerr unibrowser_search_snippets_dosearch(qlong id, const char *text,
                                                 struct _dictionary *result, qlong exact);
/* A new dictionary of the snippet file's information with its index id,
   or null (also when the index does not hold the file). */
QOR_API struct _dictionary *unibrowser_search_getsnippetdictionary(const char *filename);

QOR_END_DECLS

#endif
