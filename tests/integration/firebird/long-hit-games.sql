-- A hit table that takes a while to read: Red 1 (pack 0) has no records, so
-- its empty line comes at once; Red 2 (pack 3) then plays 1000 games of 300
-- records with one chest hit each.
CREATE TABLE W5Games (Game_ID INTEGER NOT NULL PRIMARY KEY, Start_Time TIMESTAMP);
CREATE TABLE W5Hits (Game_ID INTEGER NOT NULL, HitOn_ID INTEGER NOT NULL, Location_1 INTEGER,
    Location_2 INTEGER, Location_3 INTEGER, Location_4 INTEGER, Location_5 INTEGER);
CREATE INDEX W5Hits_HitOn ON W5Hits (HitOn_ID);
SET TERM ^ ;
EXECUTE BLOCK AS
DECLARE i INTEGER = 0;
BEGIN
    WHILE (i < 1000) DO
    BEGIN
        INSERT INTO W5Games VALUES (:i + 1, DATEADD(:i MINUTE TO TIMESTAMP '2026-10-01 14:00:00'));
        i = i + 1;
    END
    i = 0;
    WHILE (i < 300000) DO
    BEGIN
        INSERT INTO W5Hits VALUES (:i / 300 + 1, 3, 1, 0, 0, 0, 0);
        i = i + 1;
    END
END^
SET TERM ; ^
