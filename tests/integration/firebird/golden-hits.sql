-- A small hit table whose report is written out by hand: pack numbers 1
-- and 20 of every team, game ids below 100, a game at midnight, a NULL
-- start time, NULL and negative locations, a game at the threshold (10),
-- one above it with one dead location, one with every hit on the laser,
-- and a pack whose counts add up to less than nothing.
CREATE TABLE W5Games (Game_ID INTEGER NOT NULL, Start_Time TIMESTAMP);
CREATE TABLE W5Hits (Game_ID INTEGER NOT NULL, HitOn_ID INTEGER NOT NULL, Location_1 INTEGER,
    Location_2 INTEGER, Location_3 INTEGER, Location_4 INTEGER, Location_5 INTEGER);
INSERT INTO W5Games VALUES (5, NULL);
INSERT INTO W5Games VALUES (7, '2026-10-01 14:40:05');
INSERT INTO W5Games VALUES (42, '2026-10-02 00:00:00');
INSERT INTO W5Games VALUES (100, '2026-10-02 09:05:30');
INSERT INTO W5Games VALUES (1234, '2026-10-03 23:59:59');
-- Red 1: left shoulder dead in game 7; game 42 all on the laser.
INSERT INTO W5Hits VALUES (42, 0, 0, 0, 0, 0, 11);
INSERT INTO W5Hits VALUES (7, 0, 3, 2, NULL, 4, 1);
INSERT INTO W5Hits VALUES (7, 0, 2, 3, NULL, 1, 0);
-- Blu 1: game 5 has no start time; game 100 is exactly at the threshold.
INSERT INTO W5Hits VALUES (5, 1, 4, 4, 4, 0, NULL);
INSERT INTO W5Hits VALUES (100, 1, 2, 2, 2, 2, 2);
-- Red 20: a negative count cancels the back's hits.
INSERT INTO W5Hits VALUES (1234, 57, 5, 2, 3, 3, 3);
INSERT INTO W5Hits VALUES (1234, 57, 1, -2, 1, 1, 1);
-- Blu 20: a row of NULLs beside the hits.
INSERT INTO W5Hits VALUES (100, 58, NULL, NULL, NULL, NULL, NULL);
INSERT INTO W5Hits VALUES (100, 58, 3, 3, 3, 3, 0);
-- Yel 20: below the threshold, a negative column in the summary.
INSERT INTO W5Hits VALUES (7, 59, 1, -3, NULL, NULL, NULL);
INSERT INTO W5Hits VALUES (100, 59, 6, 0, 0, 0, 0);
-- Yel 1: a total below zero, left out of the summary.
INSERT INTO W5Hits VALUES (7, 2, 1, -3, 0, 0, 0);
-- A hit record of a game that W5Games lacks: the join drops it.
INSERT INTO W5Hits VALUES (99, 0, 50, 50, 50, 50, 50);
