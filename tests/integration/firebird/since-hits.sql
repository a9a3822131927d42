/* The rows of since-dialect1.sql and since-dialect3.sql: games on both
   sides of 2026-10-02 12:00 and one without a start time, each with 11
   hits on the laser of Red 1. */
INSERT INTO W5Games VALUES (5, NULL);
INSERT INTO W5Games VALUES (7, '2026-10-01 14:40:05');
INSERT INTO W5Games VALUES (8, '2026-10-02 11:59:59');
INSERT INTO W5Games VALUES (9, '2026-10-02 12:00:00');
INSERT INTO W5Games VALUES (10, '2026-10-03 08:00:00');
INSERT INTO W5Hits SELECT Game_ID, 0, 0, 0, 0, 0, 11 FROM W5Games;
COMMIT;
