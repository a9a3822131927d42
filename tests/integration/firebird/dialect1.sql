-- dialect 1
/* An old database: DATE holds a date and a time of day, and NUMERIC(15,0)
   is stored as a double. */
CREATE TABLE W5Games (Game_ID INTEGER, Start_Time DATE, Hits NUMERIC(15,0));
INSERT INTO W5Games VALUES (7, '1-OCT-2026 14:40:05', 12);
INSERT INTO W5Games VALUES (8, NULL, 3000000000);
