-- Pack descriptions that a label's quoting must survive: double quotes,
-- backslashes, a line feed, bytes that are not UTF-8 (a stray byte and an
-- overlong slash), and two packs of the same description. Ten games in
-- which every pack takes two hits on each tested zone, except that pack 3's
-- weapon is never hit: dead from --dead-after 3, the only dead sensor.
CREATE TABLE vx_packs (Pack_ID INT PRIMARY KEY, Description VARBINARY(40));
CREATE TABLE vx_game_stats (Game_ID INT PRIMARY KEY, Start_Time DATETIME);
CREATE TABLE vx_player_event_log (Game_ID INT, Player_ID INT, Event_Type INT, KEY (Player_ID));

INSERT INTO vx_packs VALUES (0, 'Say "hi"'), (1, CONCAT('C:', X'5C', 'arena', X'5C5C')),
    (2, CONCAT('two', X'0A', 'lines')), (3, CONCAT('Bad ', X'FF', ' ', X'C0AF', ' bytes')),
    (4, CONCAT('Caf', X'C3A9')), (5, CONCAT('Caf', X'C3A9'));
INSERT INTO vx_game_stats SELECT seq, '2026-10-01 10:00:00' + INTERVAL seq HOUR FROM seq_1_to_10;
-- Event types 14 to 17 and 20 are the tested zones.
INSERT INTO vx_player_event_log
    SELECT g.seq, p.Pack_ID, z.seq FROM seq_1_to_10 g, vx_packs p, seq_14_to_20 z, seq_1_to_2 twice
    WHERE z.seq NOT IN (18, 19) AND NOT (p.Pack_ID = 3 AND z.seq = 14);
