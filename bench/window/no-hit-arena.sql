-- A line-heavy event log for the window benchmark: all 60 packs play every
-- one of @games games and take three front hits each, so that with a
-- threshold of 1 every pack and game gives four no-hit lines: 240 lines
-- per game from 180 rows. Set @games before sourcing into an empty database.

-- The sample arena's packs and games, with events of its own.
SOURCE ../../scripts/sample-arena.sql;
TRUNCATE TABLE vx_player_event_log;

SET @sql = CONCAT(
    'INSERT INTO vx_player_event_log (Game_ID, Player_ID, Event_Type)',
    ' SELECT g.seq, p.seq, 15 FROM seq_1_to_', @games, ' g JOIN seq_0_to_59 p JOIN seq_1_to_3 k',
    ' ORDER BY g.seq, p.seq, k.seq');
PREPARE statement FROM @sql;
EXECUTE statement;
DEALLOCATE PREPARE statement;
