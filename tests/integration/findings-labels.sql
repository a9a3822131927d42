-- Labels a CSV or JSON writer must quote or mend: a comma, double quotes, a
-- byte that is not UTF-8, a control character; games with and without a
-- start time, on both sides of 2026-10-02.
CREATE TABLE vx_packs (Pack_ID INT PRIMARY KEY, Description VARBINARY(40));
CREATE TABLE vx_game_stats (Game_ID INT PRIMARY KEY, Start_Time DATETIME);
CREATE TABLE vx_player_event_log (Game_ID INT, Player_ID INT, Event_Type INT, KEY (Player_ID));

INSERT INTO vx_packs VALUES (0, 'Red, "the first"'), (1, CONCAT('Bad ', X'FF', ' byte')),
    (2, CONCAT('Tab', X'09', 'bell', X'07')), (3, CONCAT('Caf', X'C3A9'));
INSERT INTO vx_game_stats VALUES (1, '2026-10-01 10:00:00'), (2, NULL),
    (3, '2026-10-02 00:00:00'), (4, '2026-10-02 12:00:00');
-- Every pack: two front hits per game; pack 3 also hits the weapon in game 4.
INSERT INTO vx_player_event_log
    SELECT g.Game_ID, p.Pack_ID, 15 FROM vx_game_stats g, vx_packs p, (SELECT 1 UNION SELECT 2) twice;
INSERT INTO vx_player_event_log VALUES (4, 3, 14);
