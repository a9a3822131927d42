-- Values the scan cannot read as the types it asks for: the columns are
-- text here, so each pack can hold another kind of bad value.
CREATE TABLE vx_packs (Pack_ID INT PRIMARY KEY, Description VARCHAR(40));
CREATE TABLE vx_game_stats (Game_ID INT PRIMARY KEY, Start_Time VARCHAR(30));
CREATE TABLE vx_player_event_log (Game_ID INT, Player_ID INT, Event_Type VARCHAR(30));

INSERT INTO vx_packs VALUES (0, 'Big'), (1, 'Word'), (2, 'Date'), (3, 'Fine');
INSERT INTO vx_game_stats VALUES (1, '2026-10-01 14:40:05'), (2, '2026-02-30 10:00:00');
INSERT INTO vx_player_event_log VALUES (1, 0, '15'), (1, 0, '3000000000'), (1, 1, 'fifteen'),
    (2, 2, '15'), (1, 3, '15');
