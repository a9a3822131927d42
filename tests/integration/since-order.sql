-- Game ids that do not follow the start times: the first game from
-- 2026-10-02 12:00 by id (4) starts after the first by time (6), games 5
-- and 7 start before that moment with higher ids, and game 3 has no start.
-- The event log has the index on pack and game that a nightly check can use.
CREATE TABLE vx_packs (Pack_ID INT PRIMARY KEY, Description VARCHAR(40));
CREATE TABLE vx_game_stats (Game_ID INT PRIMARY KEY, Start_Time DATETIME);
CREATE TABLE vx_player_event_log (Game_ID INT, Player_ID INT, Event_Type INT,
    KEY (Player_ID), KEY (Player_ID, Game_ID));

INSERT INTO vx_packs VALUES (0, 'Red 01'), (1, 'Blue 01'), (2, 'Yellow 01'), (59, 'Yellow 20');
INSERT INTO vx_game_stats VALUES (1, '2026-10-01 09:00:00'), (2, '2026-10-01 10:00:00'),
    (3, NULL), (4, '2026-10-03 10:00:00'), (5, '2026-10-02 11:59:59'),
    (6, '2026-10-02 12:00:00'), (7, '2026-10-01 11:00:00'), (8, '2026-10-04 09:00:00');
-- Every pack in every game: 3 to 9 events, hits on a few zones that vary.
INSERT INTO vx_player_event_log
    SELECT g.Game_ID, p.Pack_ID, 14 + (g.Game_ID * 5 + p.Pack_ID * 3 + k.seq) MOD 14
    FROM vx_game_stats g, vx_packs p, seq_1_to_9 k
    WHERE k.seq <= 3 + (g.Game_ID + p.Pack_ID) MOD 7;
