-- ERP stand-in tables (database "NEGOCIO"), PostgreSQL.
-- Names are deliberately unquoted: PostgreSQL folds them to lower case, so the mixed-case
-- spellings in the program's queries (ComPedCli, compedcli, p.Cantidad, pp.CodEmp) all resolve.
-- Loaded into an empty database by `scripts/servers start` and `scripts/servers reset`; no rows.

-- Order lines. servidos and anulados may be NULL: such a line is not pending.
CREATE TABLE ComPedCli (
  codemp char(10) NOT NULL,
  codser char(2) NOT NULL,
  codeje int NOT NULL,
  codped float8 NOT NULL,
  linped float8 NOT NULL,
  numlin float8,
  codart varchar(20),
  cantidad float8,
  servidos float8,
  anulados float8,
  PRIMARY KEY (codemp, codser, codeje, codped, linped)
);

-- Order headers.
CREATE TABLE cabpedcli (
  codemp char(10) NOT NULL,
  codser char(2) NOT NULL,
  codeje int NOT NULL,
  codped float8 NOT NULL,
  fecped timestamp,
  fecser timestamp,
  nomcli varchar(50),
  DirEnvio varchar(50),
  CpoEnvio char(10),
  PobEnvio char(30),
  CodProvincia char(5),
  ObsPed varchar(4000),
  PRIMARY KEY (codemp, codser, codeje, codped)
);

CREATE TABLE articulos (
  codemp char(10) NOT NULL,
  codart varchar(20) NOT NULL,
  desart char(50),
  PRIMARY KEY (codemp, codart)
);

-- Line remarks, one row per order line.
CREATE TABLE LinPedCli (
  codemp char(10) NOT NULL,
  codser char(2) NOT NULL,
  codeje int NOT NULL,
  codped float8 NOT NULL,
  linped float8 NOT NULL,
  ObsLin varchar(4000),
  PRIMARY KEY (codemp, codser, codeje, codped, linped)
);
