-- Hit records without their games: W5Games is missing.
CREATE TABLE W5Hits (Game_ID INTEGER NOT NULL, HitOn_ID INTEGER NOT NULL, Location_1 INTEGER,
    Location_2 INTEGER, Location_3 INTEGER, Location_4 INTEGER, Location_5 INTEGER);
INSERT INTO W5Hits VALUES (1, 0, 1, 1, 1, 1, 1);
