/* The hit table of an arena whose system never wrote a game. */
CREATE TABLE W5Games (Game_ID INTEGER NOT NULL, Start_Time TIMESTAMP);
CREATE TABLE W5Hits (Game_ID INTEGER NOT NULL, HitOn_ID INTEGER NOT NULL, Location_1 INTEGER,
    Location_2 INTEGER, Location_3 INTEGER, Location_4 INTEGER, Location_5 INTEGER);
COMMIT;
