-- A small hit table; "firebird-test-server.sh garbage" then updates and
-- deletes rows through the server while another attachment still sees the
-- old ones, so their old record versions stay in the file for the next
-- reader to collect.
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
