-- A sample arena of hit records (Firebird 3, dialect 3): 60 packs, GAMES
-- games of 40 minutes, twelve a day from 1 October 2026 (the twelfth game
-- starts at midnight), about a third of the packs in each game with 3 to 8
-- hit records each, and a few packs whose sensor of one location died
-- part-way through. Deterministic: one linear congruential sequence.
-- Run it in an empty database; the number of games comes from the context
-- variable USER_SESSION.SAMPLE_GAMES (240 when unset).

CREATE TABLE W5Games (
    Game_ID INTEGER NOT NULL PRIMARY KEY,
    Start_Time TIMESTAMP NOT NULL
);
CREATE TABLE W5Hits (
    Game_ID INTEGER NOT NULL,
    HitOn_ID INTEGER NOT NULL,
    Location_1 INTEGER,
    Location_2 INTEGER,
    Location_3 INTEGER,
    Location_4 INTEGER,
    Location_5 INTEGER
);
CREATE INDEX W5Hits_HitOn ON W5Hits (HitOn_ID);

SET TERM ^ ;
EXECUTE BLOCK AS
    DECLARE games INTEGER;
    DECLARE game INTEGER = 1;
    DECLARE pack INTEGER;
    DECLARE records INTEGER;
    DECLARE seed BIGINT = 20261001;
    DECLARE dead_location INTEGER;
    DECLARE dead_from INTEGER;
    DECLARE chest INTEGER;
    DECLARE back INTEGER;
    DECLARE left_shoulder INTEGER;
    DECLARE right_shoulder INTEGER;
    DECLARE laser INTEGER;
BEGIN
    games = COALESCE(CAST(RDB$GET_CONTEXT('USER_SESSION', 'SAMPLE_GAMES') AS INTEGER), 240);
    WHILE (game <= games) DO
    BEGIN
        INSERT INTO W5Games (Game_ID, Start_Time) VALUES (:game,
            IIF(:game = 12, TIMESTAMP '2026-10-02 00:00:00',
                DATEADD(((:game - 1) / 12) * 1440 + MOD(:game - 1, 12) * 40 MINUTE
                        TO TIMESTAMP '2026-10-01 14:00:00')));
        pack = 0;
        WHILE (pack < 60) DO
        BEGIN
            -- The dead sensors: pack, location (1 to 5) and first game without it.
            dead_location = DECODE(pack, 4, 2, 17, 5, 31, 1, 45, 3, 58, 4, 0);
            dead_from = DECODE(pack, 4, 1, 17, games / 3, 31, games / 2, 45, games / 4,
                               58, (games * 2) / 3, 0);
            seed = MOD(seed * 1103515245 + 12345, 2147483648);
            IF (MOD(seed / 65536, 100) < 35) THEN
            BEGIN
                seed = MOD(seed * 1103515245 + 12345, 2147483648);
                records = 3 + MOD(seed / 65536, 6);
                WHILE (records > 0) DO
                BEGIN
                    -- Two draws of 15 bits give five counts: 0 to 3 on the
                    -- four sensors, 0 or 1 on the laser.
                    seed = MOD(seed * 1103515245 + 12345, 2147483648);
                    chest = MOD(seed / 65536, 4);
                    back = MOD(seed / 262144, 4);
                    left_shoulder = MOD(seed / 1048576, 4);
                    seed = MOD(seed * 1103515245 + 12345, 2147483648);
                    right_shoulder = MOD(seed / 65536, 4);
                    laser = MOD(seed / 262144, 2);
                    IF (game >= dead_from) THEN
                    BEGIN
                        IF (dead_location = 1) THEN chest = 0;
                        IF (dead_location = 2) THEN back = 0;
                        IF (dead_location = 3) THEN left_shoulder = 0;
                        IF (dead_location = 4) THEN right_shoulder = 0;
                        IF (dead_location = 5) THEN laser = 0;
                    END
                    INSERT INTO W5Hits (Game_ID, HitOn_ID, Location_1, Location_2, Location_3,
                                        Location_4, Location_5)
                    VALUES (:game, :pack, :chest, :back, :left_shoulder, :right_shoulder, :laser);
                    records = records - 1;
                END
            END
            pack = pack + 1;
        END
        game = game + 1;
    END
END^
SET TERM ; ^
COMMIT;
