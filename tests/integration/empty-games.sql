-- An arena whose system never wrote a game: its packs, and no game nor event.
CREATE TABLE vx_packs (Pack_ID INT PRIMARY KEY, Description VARCHAR(40));
CREATE TABLE vx_game_stats (Game_ID INT PRIMARY KEY, Start_Time DATETIME);
CREATE TABLE vx_player_event_log (Game_ID INT, Player_ID INT, Event_Type INT, KEY (Player_ID));
INSERT INTO vx_packs SELECT seq, CONCAT('Red ', seq + 1) FROM seq_0_to_59;
