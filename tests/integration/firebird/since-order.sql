/* Game ids that do not follow the start times: the first game from
   2026-10-02 12:00 by id (4) starts after the first by time (6), games 5
   and 7 start before that moment with higher ids, and game 3 has no start.
   The hit table has the index on pack and game that a nightly check can
   use. */
CREATE TABLE W5Games (Game_ID INTEGER NOT NULL PRIMARY KEY, Start_Time TIMESTAMP);
CREATE TABLE W5Hits (Game_ID INTEGER NOT NULL, HitOn_ID INTEGER NOT NULL, Location_1 INTEGER,
    Location_2 INTEGER, Location_3 INTEGER, Location_4 INTEGER, Location_5 INTEGER);
CREATE INDEX W5Hits_HitOn ON W5Hits (HitOn_ID);
CREATE INDEX W5Hits_HitOn_Game ON W5Hits (HitOn_ID, Game_ID);
COMMIT;
INSERT INTO W5Games VALUES (1, '2026-10-01 09:00:00');
INSERT INTO W5Games VALUES (2, '2026-10-01 10:00:00');
INSERT INTO W5Games VALUES (3, NULL);
INSERT INTO W5Games VALUES (4, '2026-10-03 10:00:00');
INSERT INTO W5Games VALUES (5, '2026-10-02 11:59:59');
INSERT INTO W5Games VALUES (6, '2026-10-02 12:00:00');
INSERT INTO W5Games VALUES (7, '2026-10-01 11:00:00');
INSERT INTO W5Games VALUES (8, '2026-10-04 09:00:00');
/* Packs 0 (Red 1), 1 (Blu 1), 2 (Yel 1) and 59 (Yel 20), two hit records
   each per game, with counts that leave a few locations empty. */
INSERT INTO W5Hits
    SELECT G.Game_ID, P.Pack, MOD(G.Game_ID + P.Pack, 3), MOD(G.Game_ID * P.Pack, 2),
           MOD(G.Game_ID + R.Rec, 4), MOD(P.Pack + R.Rec, 2), 1
    FROM W5Games G
    CROSS JOIN (SELECT 0 AS Pack FROM RDB$DATABASE UNION ALL SELECT 1 FROM RDB$DATABASE
                UNION ALL SELECT 2 FROM RDB$DATABASE UNION ALL SELECT 59 FROM RDB$DATABASE) P
    CROSS JOIN (SELECT 1 AS Rec FROM RDB$DATABASE UNION ALL SELECT 2 FROM RDB$DATABASE) R;
COMMIT;
