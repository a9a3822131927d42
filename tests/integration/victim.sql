-- A table that must survive every run: no text from outside may reach
-- the server as a statement.
CREATE TABLE t (id INT);
INSERT INTO t VALUES (1);
