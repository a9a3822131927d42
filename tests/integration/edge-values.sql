-- Values at the edges of what the columns hold: NULLs, MySQL's zero date,
-- midnight, a long description and a pack without events.
SET SESSION sql_mode = '';
CREATE TABLE vx_packs (Pack_ID INT PRIMARY KEY, Description VARCHAR(40));
CREATE TABLE vx_game_stats (Game_ID INT PRIMARY KEY, Start_Time DATETIME);
CREATE TABLE vx_player_event_log (Game_ID INT, Player_ID INT, Event_Type INT, KEY (Player_ID));

INSERT INTO vx_packs VALUES (0, 'Alpha'), (1, NULL), (2, 'Zero date'), (3, 'A long description'),
    (4, 'Empty');
INSERT INTO vx_game_stats VALUES (7, '2026-10-01 14:40:05'), (8, NULL),
    (9, '0000-00-00 00:00:00'), (1234, '2026-10-02 00:00:00');
-- Pack 0, game 7: two front hits, a NULL event and a non-hit.
INSERT INTO vx_player_event_log VALUES (7, 0, 15), (7, 0, 22), (7, 0, NULL), (7, 0, 3);
-- Pack 1 (no description), game 8 (no start time): hits on zones 4 and 5 only.
INSERT INTO vx_player_event_log VALUES (8, 1, 18), (8, 1, 26);
-- Pack 2, game 9 (zero date): hits everywhere but the back.
INSERT INTO vx_player_event_log VALUES (9, 2, 14), (9, 2, 15), (9, 2, 16), (9, 2, 17);
-- Pack 3, game 1234 at midnight, and game 7.
INSERT INTO vx_player_event_log VALUES (1234, 3, 20), (1234, 3, 27), (7, 3, 14), (7, 3, 20),
    (7, 3, 15), (7, 3, 16), (7, 3, 17);
