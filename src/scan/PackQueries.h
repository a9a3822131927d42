/* The pack queries of both families, as C string literals. The scans build
 * their text from them, and so do the benchmarks' plain C clients (bench/),
 * so that a baseline runs exactly the query it is measured against. A
 * pack's query is its head, the pack id in decimal, the run's start filter
 * if any, then its tail. Plain C on purpose: keep it free of C++. */
#pragma once

/* The event log: one row per event of the pack's player. */
#define QUARNEL_EVENT_LOG_GAMES_TABLE "vx_game_stats"
#define QUARNEL_EVENT_LOG_GAME_ID "E.Game_ID"
#define QUARNEL_PACK_EVENTS_HEAD                                              \
    "SELECT E.Game_ID, Player_ID, Event_Type, G.Start_Time, P.Description "  \
    "FROM vx_player_event_log E "                                             \
    "JOIN " QUARNEL_EVENT_LOG_GAMES_TABLE " G ON E.Game_ID = G.Game_ID "      \
    "JOIN vx_packs P ON E.Player_ID = P.Pack_ID "                             \
    "WHERE Player_ID = "
#define QUARNEL_PACK_EVENTS_TAIL " ORDER BY " QUARNEL_EVENT_LOG_GAME_ID

/* The hit table: one row per record of hits on the pack, with a count per
 * location. */
#define QUARNEL_HIT_TABLE_GAMES_TABLE "W5Games"
#define QUARNEL_HIT_TABLE_GAME_ID "H.Game_ID"
#define QUARNEL_PACK_HITS_HEAD                                                     \
    "SELECT H.Game_ID, H.Location_1, H.Location_2, H.Location_3, H.Location_4, "   \
    "H.Location_5, G.Start_Time "                                                  \
    "FROM W5Hits H "                                                               \
    "JOIN " QUARNEL_HIT_TABLE_GAMES_TABLE " G ON H.Game_ID = G.Game_ID "           \
    "WHERE H.HitOn_ID = "
#define QUARNEL_PACK_HITS_TAIL " ORDER BY " QUARNEL_HIT_TABLE_GAME_ID
