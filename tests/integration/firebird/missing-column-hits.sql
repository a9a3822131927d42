-- Hit records of a game system without the laser: Location_5 is missing.
CREATE TABLE W5Games (Game_ID INTEGER NOT NULL, Start_Time TIMESTAMP);
CREATE TABLE W5Hits (Game_ID INTEGER NOT NULL, HitOn_ID INTEGER NOT NULL, Location_1 INTEGER,
    Location_2 INTEGER, Location_3 INTEGER, Location_4 INTEGER);
INSERT INTO W5Games VALUES (1, '2026-10-01 14:00:00');
INSERT INTO W5Hits VALUES (1, 0, 1, 1, 1, 1);
