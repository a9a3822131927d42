-- A sample arena event log: 60 packs, @games games of 40 minutes, twelve a
-- day from 1 October 2026, about a third of the packs in each game, and a
-- few packs whose sensor of one zone died part-way through. Deterministic:
-- every pseudo-random choice is a checksum of the game, pack and event.
-- Set @games before sourcing this file into an empty database.

CREATE TABLE vx_packs (
    Pack_ID INT NOT NULL PRIMARY KEY,
    Description VARCHAR(40) NOT NULL
);
CREATE TABLE vx_game_stats (
    Game_ID INT NOT NULL PRIMARY KEY,
    Start_Time DATETIME NOT NULL
);
CREATE TABLE vx_player_event_log (
    Event_ID INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
    Game_ID INT NOT NULL,
    Player_ID INT NOT NULL,
    Event_Type INT NOT NULL,
    KEY (Player_ID)
);

-- Packs with a dead zone: pack id, the zone, and the first game without it.
CREATE TEMPORARY TABLE dead_zone (Pack_ID INT PRIMARY KEY, Zone INT, From_Game INT);
INSERT INTO dead_zone VALUES
    (7, 2, 1), (19, 6, @games DIV 3), (26, 0, @games DIV 2), (44, 1, @games DIV 4),
    (53, 3, (@games * 2) DIV 3);

INSERT INTO vx_packs
SELECT seq, CONCAT(ELT(1 + seq MOD 3, 'Red', 'Blue', 'Yellow'), ' ', LPAD(seq DIV 3 + 1, 2, '0'))
FROM seq_0_to_59;

SET @sql = CONCAT(
    'INSERT INTO vx_game_stats SELECT seq, TIMESTAMP(''2026-10-01 14:00:00'')',
    ' + INTERVAL ((seq - 1) DIV 12) DAY + INTERVAL ((seq - 1) MOD 12) * 40 MINUTE',
    ' FROM seq_1_to_', @games);
PREPARE statement FROM @sql;
EXECUTE statement;

-- Each playing pack logs 20 to 79 events in a game; about 60 % are hits
-- (event types 14 to 27, zone = type mod 7), the rest shots and other events.
SET @sql = CONCAT(
    'INSERT INTO vx_player_event_log (Game_ID, Player_ID, Event_Type)',
    ' SELECT e.game, e.pack,',
    '   CASE WHEN e.v < 60 AND NOT (d.Zone IS NOT NULL AND e.game >= d.From_Game',
    '                               AND (14 + e.v MOD 14) MOD 7 = d.Zone)',
    '        THEN 14 + e.v MOD 14',
    '        ELSE 1 + e.v MOD 13 END',
    ' FROM (SELECT g.seq AS game, p.seq AS pack, k.seq AS event,',
    '         CRC32(CONCAT(g.seq, ''-'', p.seq, ''-'', k.seq)) MOD 100 AS v',
    '       FROM seq_1_to_', @games, ' g JOIN seq_0_to_59 p JOIN seq_1_to_79 k',
    '       WHERE CRC32(CONCAT(''play'', g.seq, ''-'', p.seq)) MOD 100 < 35',
    '         AND k.seq < 20 + CRC32(CONCAT(''n'', g.seq, ''-'', p.seq)) MOD 60) e',
    ' LEFT JOIN dead_zone d ON d.Pack_ID = e.pack',
    ' ORDER BY e.game, e.pack, e.event');
PREPARE statement FROM @sql;
EXECUTE statement;
DEALLOCATE PREPARE statement;
DROP TEMPORARY TABLE dead_zone;
