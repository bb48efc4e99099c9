-- The lease through which one synchroniser at a time writes when the production database is a
-- Galera cluster; on a single server the program takes a named lock instead and leaves this
-- table alone. The same statement as the program gives in its message to a site without it
-- (a test holds the two together). Installed as /usr/share/zovudevoziz/lease.sql.
CREATE TABLE zovudevoziz_lease (
  name VARCHAR(64) NOT NULL PRIMARY KEY,
  holder VARCHAR(255) NOT NULL,
  expires DATETIME(6) NOT NULL
) ENGINE=InnoDB;
-- The production account then needs, on the server:
--   GRANT SELECT, INSERT, UPDATE ON manufab.zovudevoziz_lease TO 'USER'@'HOST';
