/* Enough rows that a query is still being read when its server dies. */
CREATE TABLE W5Hits (Game_ID INTEGER, HitOn_ID INTEGER, Location_1 INTEGER);
SET TERM ^ ;
EXECUTE BLOCK AS
DECLARE i INTEGER = 0;
BEGIN
    WHILE (i < 300000) DO
    BEGIN
        INSERT INTO W5Hits VALUES (:i / 60, MOD(:i, 60), MOD(:i, 7));
        i = i + 1;
    END
END^
SET TERM ; ^
