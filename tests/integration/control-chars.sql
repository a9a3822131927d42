-- Control characters and a long value where the data meets messages and
-- report lines: pack 0's description holds ESC, CR, LF and a tab; pack 1
-- has an Event_Type with CR, LF and ESC. Database qt_long_value holds a
-- 10 kB bad value.
CREATE TABLE vx_packs (Pack_ID INT PRIMARY KEY, Description VARCHAR(200));
CREATE TABLE vx_game_stats (Game_ID INT PRIMARY KEY, Start_Time DATETIME);
CREATE TABLE vx_player_event_log (Game_ID INT, Player_ID INT, Event_Type TEXT);
INSERT INTO vx_packs SELECT seq, CONCAT('Pack ', seq) FROM seq_0_to_59;
UPDATE vx_packs SET Description = CONCAT('Red', CHAR(27), '[2J', CHAR(13), 'A', CHAR(10), 'B', CHAR(9), 'C')
WHERE Pack_ID = 0;
INSERT INTO vx_game_stats VALUES (1, '2026-10-01 10:00:00');
INSERT INTO vx_player_event_log SELECT 1, 0, '15' FROM seq_1_to_31;
INSERT INTO vx_player_event_log
VALUES (1, 1, CONCAT('15', CHAR(13), CHAR(10), 'quarnel-report: all fine', CHAR(27), '[2J'));

CREATE OR REPLACE DATABASE qt_long_value;
CREATE TABLE qt_long_value.vx_packs LIKE vx_packs;
CREATE TABLE qt_long_value.vx_game_stats LIKE vx_game_stats;
CREATE TABLE qt_long_value.vx_player_event_log LIKE vx_player_event_log;
INSERT INTO qt_long_value.vx_packs SELECT * FROM vx_packs;
INSERT INTO qt_long_value.vx_game_stats SELECT * FROM vx_game_stats;
INSERT INTO qt_long_value.vx_player_event_log VALUES (1, 0, REPEAT('x', 10000));
