-- dialect 1
/* An old database: DATE holds a date and a time of day. */
CREATE TABLE W5Games (Game_ID INTEGER, Start_Time DATE);
INSERT INTO W5Games VALUES (7, '1-OCT-2026 14:40:05');
INSERT INTO W5Games VALUES (8, NULL);
