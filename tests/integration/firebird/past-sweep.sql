-- sweep interval 10
-- A hit table past its sweep interval: a rollback without undo leaves a
-- transaction of interest behind, and 30 later ones put the oldest active
-- transaction far beyond it. The first transaction a reader starts would
-- set off a sweep.
CREATE TABLE W5Games (Game_ID INTEGER NOT NULL PRIMARY KEY, Start_Time TIMESTAMP);
CREATE TABLE W5Hits (Game_ID INTEGER, HitOn_ID INTEGER, Location_1 INTEGER,
    Location_2 INTEGER, Location_3 INTEGER, Location_4 INTEGER, Location_5 INTEGER);
COMMIT;
SET TERM ^;
EXECUTE BLOCK AS DECLARE i INTEGER = 0; BEGIN
  WHILE (i < 400) DO BEGIN
    INSERT INTO W5Games VALUES (:i, DATEADD(:i MINUTE TO TIMESTAMP '2026-10-01 14:00:00'));
    INSERT INTO W5Hits VALUES (:i, MOD(:i, 60), 1, 2, 3, 4, 5);
    i = i + 1;
  END
END^
SET TERM ;^
COMMIT;
SET TRANSACTION NO AUTO UNDO;
UPDATE W5Hits SET Location_2 = Location_2 + 1;
ROLLBACK;
UPDATE W5Games SET Start_Time = Start_Time WHERE Game_ID = 1; COMMIT;
UPDATE W5Games SET Start_Time = Start_Time WHERE Game_ID = 2; COMMIT;
UPDATE W5Games SET Start_Time = Start_Time WHERE Game_ID = 3; COMMIT;
UPDATE W5Games SET Start_Time = Start_Time WHERE Game_ID = 4; COMMIT;
UPDATE W5Games SET Start_Time = Start_Time WHERE Game_ID = 5; COMMIT;
UPDATE W5Games SET Start_Time = Start_Time WHERE Game_ID = 6; COMMIT;
UPDATE W5Games SET Start_Time = Start_Time WHERE Game_ID = 7; COMMIT;
UPDATE W5Games SET Start_Time = Start_Time WHERE Game_ID = 8; COMMIT;
UPDATE W5Games SET Start_Time = Start_Time WHERE Game_ID = 9; COMMIT;
UPDATE W5Games SET Start_Time = Start_Time WHERE Game_ID = 10; COMMIT;
UPDATE W5Games SET Start_Time = Start_Time WHERE Game_ID = 11; COMMIT;
UPDATE W5Games SET Start_Time = Start_Time WHERE Game_ID = 12; COMMIT;
UPDATE W5Games SET Start_Time = Start_Time WHERE Game_ID = 13; COMMIT;
UPDATE W5Games SET Start_Time = Start_Time WHERE Game_ID = 14; COMMIT;
UPDATE W5Games SET Start_Time = Start_Time WHERE Game_ID = 15; COMMIT;
UPDATE W5Games SET Start_Time = Start_Time WHERE Game_ID = 16; COMMIT;
UPDATE W5Games SET Start_Time = Start_Time WHERE Game_ID = 17; COMMIT;
UPDATE W5Games SET Start_Time = Start_Time WHERE Game_ID = 18; COMMIT;
UPDATE W5Games SET Start_Time = Start_Time WHERE Game_ID = 19; COMMIT;
UPDATE W5Games SET Start_Time = Start_Time WHERE Game_ID = 20; COMMIT;
UPDATE W5Games SET Start_Time = Start_Time WHERE Game_ID = 21; COMMIT;
UPDATE W5Games SET Start_Time = Start_Time WHERE Game_ID = 22; COMMIT;
UPDATE W5Games SET Start_Time = Start_Time WHERE Game_ID = 23; COMMIT;
UPDATE W5Games SET Start_Time = Start_Time WHERE Game_ID = 24; COMMIT;
UPDATE W5Games SET Start_Time = Start_Time WHERE Game_ID = 25; COMMIT;
UPDATE W5Games SET Start_Time = Start_Time WHERE Game_ID = 26; COMMIT;
UPDATE W5Games SET Start_Time = Start_Time WHERE Game_ID = 27; COMMIT;
UPDATE W5Games SET Start_Time = Start_Time WHERE Game_ID = 28; COMMIT;
UPDATE W5Games SET Start_Time = Start_Time WHERE Game_ID = 29; COMMIT;
UPDATE W5Games SET Start_Time = Start_Time WHERE Game_ID = 30; COMMIT;
