-- An event log in which every one of the 60 packs plays every one of @games
-- games and takes two front hits (event type 15, zone 1) in each: with a
-- threshold of 1 every game of every pack writes four no-hit lines (weapon,
-- left and right front shoulder, back), so the arena holds 60 × @games
-- no-hit pack-games. The games start on 1 October 2026, @games_per_day a
-- day (default 12) between 14:00 and 22:00. The schema is the sample
-- arena's. Set @games (and @games_per_day) before sourcing this file into
-- an empty database.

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

INSERT INTO vx_packs
SELECT seq, CONCAT(ELT(1 + seq MOD 3, 'Red', 'Blue', 'Yellow'), ' ', LPAD(seq DIV 3 + 1, 2, '0'))
FROM seq_0_to_59;

SET @per_day = COALESCE(@games_per_day, 12);
SET @sql = CONCAT(
    'INSERT INTO vx_game_stats SELECT seq, TIMESTAMP(''2026-10-01 14:00:00'')',
    ' + INTERVAL ((seq - 1) DIV ', @per_day, ') DAY',
    ' + INTERVAL ((seq - 1) MOD ', @per_day, ') * ', 480 DIV @per_day, ' MINUTE',
    ' FROM seq_1_to_', @games);
PREPARE statement FROM @sql;
EXECUTE statement;

-- In the order a game's events are logged: game by game.
SET @sql = CONCAT(
    'INSERT INTO vx_player_event_log (Game_ID, Player_ID, Event_Type)',
    ' SELECT g.seq, p.seq, 15 FROM seq_1_to_', @games, ' g JOIN seq_0_to_59 p JOIN seq_1_to_2 k',
    ' ORDER BY g.seq, p.seq, k.seq');
PREPARE statement FROM @sql;
EXECUTE statement;
DEALLOCATE PREPARE statement;
