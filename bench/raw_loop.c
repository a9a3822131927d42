/* raw_loop: the baseline for the report's benchmark. It runs the same 60
 * queries as a full run, in the same order, straight on Connector/C with
 * mysql_use_result, and only counts rows and hits: the least work a client
 * can do over the same result sets.
 *
 * usage: raw_loop [DATABASE [USER [PASSWORD]]]
 * Missing arguments come from QUARNEL_BENCH_DATABASE, QUARNEL_BENCH_USER and
 * QUARNEL_BENCH_PASSWORD. Connects to "localhost", so the socket is the
 * client's default (MYSQL_UNIX_PORT), as the report's is.
 *
 * Prints one line per pack, "pack P rows R hits H idsum S" (S, the sum of the
 * Game_IDs, keeps their parse from being optimised away), then
 * "total rows R hits H".
 */

#include <mysql.h>
#include <stdio.h>
#include <stdlib.h>

#include "scan/PackQueries.h"

static const char *argumentOrEnvironment(int argc, char **argv, int index, const char *name)
{
    if (index < argc)
        return argv[index];
    const char *value = getenv(name);
    return value ? value : "";
}

static void fail(MYSQL *connection, const char *what)
{
    fprintf(stderr, "raw_loop: %s: %s (%u)\n", what, mysql_error(connection),
            mysql_errno(connection));
    exit(1);
}

int main(int argc, char **argv)
{
    if (argc > 4) {
        fprintf(stderr, "usage: raw_loop [DATABASE [USER [PASSWORD]]]\n");
        return 2;
    }
    const char *database = argumentOrEnvironment(argc, argv, 1, "QUARNEL_BENCH_DATABASE");
    const char *user = argumentOrEnvironment(argc, argv, 2, "QUARNEL_BENCH_USER");
    const char *password = argumentOrEnvironment(argc, argv, 3, "QUARNEL_BENCH_PASSWORD");

    MYSQL *connection = mysql_init(NULL);
    if (!connection) {
        fprintf(stderr, "raw_loop: out of memory\n");
        return 1;
    }
    /* The report asks for the same character set. */
    mysql_options(connection, MYSQL_SET_CHARSET_NAME, "utf8mb4");
    if (!mysql_real_connect(connection, "localhost", user, password, database, 0, NULL, 0))
        fail(connection, "connect");

    long long totalRows = 0;
    long long totalHits = 0;
    for (int pack = 0; pack < 60; ++pack) {
        char sql[320];
        /* Character for character the report's query text, from its own header. */
        int length = snprintf(sql, sizeof sql, "%s%d%s", QUARNEL_PACK_EVENTS_HEAD, pack,
                              QUARNEL_PACK_EVENTS_TAIL);
        if (mysql_real_query(connection, sql, (unsigned long)length) != 0)
            fail(connection, "query");
        MYSQL_RES *result = mysql_use_result(connection);
        if (!result)
            fail(connection, "use_result");

        long long rows = 0;
        long long hits = 0;
        long long gameIdSum = 0;
        MYSQL_ROW row;
        while ((row = mysql_fetch_row(result)) != NULL) {
            ++rows;
            if (row[0])
                gameIdSum += atoi(row[0]);
            int eventType = row[2] ? atoi(row[2]) : 0;
            if (eventType >= 14 && eventType <= 27)
                ++hits;
        }
        if (mysql_errno(connection) != 0)
            fail(connection, "fetch");
        mysql_free_result(result);

        printf("pack %d rows %lld hits %lld idsum %lld\n", pack, rows, hits, gameIdSum);
        totalRows += rows;
        totalHits += hits;
    }
    printf("total rows %lld hits %lld\n", totalRows, totalHits);
    mysql_close(connection);
    return 0;
}
