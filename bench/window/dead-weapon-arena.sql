-- A copy of the sample arena in database vx_big whose weapon sensors never
-- register a hit: with a threshold of 1, nearly every game of every pack
-- gives one no-hit line, about 100k lines from about 5M rows.

CREATE TABLE vx_packs (
    Pack_ID INT NOT NULL PRIMARY KEY,
    Description VARCHAR(40) NOT NULL
) SELECT * FROM vx_big.vx_packs;
CREATE TABLE vx_game_stats (
    Game_ID INT NOT NULL PRIMARY KEY,
    Start_Time DATETIME NOT NULL
) SELECT * FROM vx_big.vx_game_stats;
CREATE TABLE vx_player_event_log (
    Event_ID INT NOT NULL PRIMARY KEY,
    Game_ID INT NOT NULL,
    Player_ID INT NOT NULL,
    Event_Type INT NOT NULL,
    KEY (Player_ID)
) SELECT Event_ID, Game_ID, Player_ID, IF(Event_Type IN (14, 21), 1, Event_Type) AS Event_Type
  FROM vx_big.vx_player_event_log ORDER BY Event_ID;
