/* raw_hit_loop: the baseline for the hit-table benchmark. It runs the same
 * 60 queries as a full hit-table run, in the same order, straight on the
 * Firebird client library's ISC API, each in a read-only transaction of its
 * own as the report does, and reads every column of every row with a null
 * indicator: the least work a client can do over the same result sets.
 *
 * usage: raw_hit_loop remote|embedded DATABASE USER PASSWORD
 * DATABASE is what the library attaches to ("127.0.0.1/PORT:/path.fdb"
 * through a server, "/path.fdb" in-process). The provider is named, as the
 * report names it: Remote, or the engine plugin Engine12.
 *
 * Prints one line per pack in scan order, "pack P rows R locations L1 L2 L3
 * L4 L5 total T idsum S timesum U nulls N" (the sums keep the reads from
 * being optimised away), then "total rows R hits H".
 */

#include <ibase.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "scan/PackQueries.h"

enum { columnCount = 7 };

static ISC_STATUS_ARRAY status;

static void fail(const char *what)
{
    char line[512];
    const ISC_STATUS *cursor = status;
    fprintf(stderr, "raw_hit_loop: %s failed", what);
    while (fb_interpret(line, sizeof line, &cursor) > 0)
        fprintf(stderr, ": %s", line);
    fputc('\n', stderr);
    exit(1);
}

static void addText(char **dpb, char tag, const char *value)
{
    size_t length = strlen(value);
    if (length > 255) {
        fprintf(stderr, "raw_hit_loop: argument longer than 255 bytes\n");
        exit(2);
    }
    *(*dpb)++ = tag;
    *(*dpb)++ = (char)length;
    memcpy(*dpb, value, length);
    *dpb += length;
}

int main(int argc, char **argv)
{
    if (argc != 5 || (strcmp(argv[1], "remote") != 0 && strcmp(argv[1], "embedded") != 0)) {
        fprintf(stderr, "usage: raw_hit_loop remote|embedded DATABASE USER PASSWORD\n");
        return 2;
    }
    const char *database = argv[2];

    char dpb[1024];
    char *end = dpb;
    *end++ = isc_dpb_version1;
    addText(&end, isc_dpb_user_name, argv[3]);
    addText(&end, isc_dpb_password, argv[4]);
    addText(&end, isc_dpb_config,
            strcmp(argv[1], "remote") == 0 ? "Providers=Remote" : "Providers=Engine12");

    isc_db_handle db = 0;
    if (isc_attach_database(status, 0, database, &db, (short)(end - dpb), dpb))
        fail("attach");

    static const char tpb[] = {isc_tpb_version3, isc_tpb_read, isc_tpb_read_committed,
                               isc_tpb_rec_version, isc_tpb_nowait};
    XSQLDA *sqlda = malloc(XSQLDA_LENGTH(columnCount));
    /* Every column is an INTEGER or a TIMESTAMP. */
    union {
        ISC_LONG integer;
        ISC_TIMESTAMP timestamp;
    } data[columnCount];
    short nulls[columnCount];

    long long totalRows = 0;
    long long totalHits = 0;
    for (int n = 0; n < 60; ++n) {
        int pack = (n * 3) % 60 + n / 20;
        char sql[320];
        /* Character for character the report's query text, from its own header. */
        snprintf(sql, sizeof sql, "%s%d%s", QUARNEL_PACK_HITS_HEAD, pack, QUARNEL_PACK_HITS_TAIL);

        isc_tr_handle tr = 0;
        isc_stmt_handle stmt = 0;
        if (isc_start_transaction(status, &tr, 1, &db, (unsigned short)sizeof tpb, tpb))
            fail("start transaction");
        if (isc_dsql_allocate_statement(status, &db, &stmt))
            fail("allocate statement");
        sqlda->version = SQLDA_VERSION1;
        sqlda->sqln = columnCount;
        if (isc_dsql_prepare(status, &tr, &stmt, 0, sql, SQL_DIALECT_V6, sqlda))
            fail("prepare");
        if (sqlda->sqld != columnCount) {
            fprintf(stderr, "raw_hit_loop: %d columns, expected %d\n", sqlda->sqld, columnCount);
            return 1;
        }
        for (int i = 0; i < columnCount; ++i) {
            XSQLVAR *var = &sqlda->sqlvar[i];
            if ((var->sqltype & ~1) != (i < 6 ? SQL_LONG : SQL_TIMESTAMP) || var->sqlscale != 0) {
                fprintf(stderr, "raw_hit_loop: column %d has an unexpected type\n", i + 1);
                return 1;
            }
            var->sqldata = (char *)&data[i];
            var->sqlind = &nulls[i];
            var->sqltype |= 1;
        }
        if (isc_dsql_execute(status, &tr, &stmt, SQL_DIALECT_V6, NULL))
            fail("execute");

        long long rows = 0, idSum = 0, timeSum = 0, nullCount = 0;
        long long locations[5] = {0};
        ISC_STATUS fetched;
        while ((fetched = isc_dsql_fetch(status, &stmt, SQL_DIALECT_V6, sqlda)) == 0) {
            ++rows;
            for (int i = 0; i < 6; ++i) {
                if (nulls[i] < 0) {
                    ++nullCount;
                    continue;
                }
                if (i == 0)
                    idSum += data[i].integer;
                else
                    locations[i - 1] += data[i].integer;
            }
            if (nulls[6] < 0) {
                ++nullCount;
            } else {
                timeSum += data[6].timestamp.timestamp_date +
                           data[6].timestamp.timestamp_time / ISC_TIME_SECONDS_PRECISION;
            }
        }
        if (fetched != 100)
            fail("fetch");
        if (isc_dsql_free_statement(status, &stmt, DSQL_drop))
            fail("free statement");
        if (isc_commit_transaction(status, &tr))
            fail("commit");

        long long hits = 0;
        for (int k = 0; k < 5; ++k)
            hits += locations[k];
        printf("pack %d rows %lld locations %lld %lld %lld %lld %lld total %lld idsum %lld "
               "timesum %lld nulls %lld\n",
               pack, rows, locations[0], locations[1], locations[2], locations[3], locations[4],
               hits, idSum, timeSum, nullCount);
        totalRows += rows;
        totalHits += hits;
    }
    printf("total rows %lld hits %lld\n", totalRows, totalHits);
    free(sqlda);
    if (isc_detach_database(status, &db))
        fail("detach");
    return 0;
}
