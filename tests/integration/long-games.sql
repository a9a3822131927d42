-- One pack with a million events in games of a thousand rows, and no
-- events for pack 0: long enough to stop or break a run in the middle.
CREATE TABLE vx_packs (Pack_ID INT PRIMARY KEY, Description VARCHAR(40));
CREATE TABLE vx_game_stats (Game_ID INT PRIMARY KEY, Start_Time DATETIME);
CREATE TABLE vx_player_event_log (Game_ID INT, Player_ID INT, Event_Type INT, KEY (Player_ID));
INSERT INTO vx_packs SELECT seq, CONCAT('Pack ', seq) FROM seq_0_to_59;
INSERT INTO vx_game_stats SELECT seq, '2026-10-01 14:00:00' + INTERVAL seq MINUTE
FROM seq_1_to_1000;
INSERT INTO vx_player_event_log SELECT 1 + (seq - 1) DIV 1000, 1, 15 FROM seq_1_to_1000000;
