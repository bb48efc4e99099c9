-- The production tables the synchroniser expects (database manufab), MariaDB/MySQL, as a site
-- creates them once: mariadb manufab < production.sql. The package installs this file as
-- /usr/share/zovudevoziz/production.sql; `scripts/servers` makes the private servers from it.
-- The merges insert into articulos, pedidos and lineaspedidos without a column list, so their
-- column counts and orders must stay exactly as they are here.

CREATE TABLE pedidospendientes (
  ide varchar(20) NOT NULL,
  ids varchar(4) NOT NULL,
  idanyo int NOT NULL,
  idped int NOT NULL,
  idlinped int NOT NULL,
  numlinea int NOT NULL,
  idart varchar(40) NOT NULL,
  cantidad double NOT NULL,
  desart varchar(100) NULL,
  observaciones varchar(100) NULL,
  PRIMARY KEY (ide, ids, idanyo, idped, idlinped),
  -- The article description update looks rows up by (ide, idart); without this it is a full
  -- scan per article.
  KEY pedidospendientes_articulo (ide, idart)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb3 COLLATE=utf8mb3_general_ci;

CREATE TABLE pedidostmp (
  ide varchar(20) NOT NULL,
  idser varchar(4) NOT NULL,
  anyo int NOT NULL,
  id int NOT NULL,
  fechapedido date NULL,
  fechaentrega date NULL,
  nomcliente varchar(100) NULL,
  direnvio varchar(100) NULL,
  codpostenvio varchar(10) NULL,
  poblacionenvio varchar(100) NULL,
  provinciaenvio varchar(100) NULL,
  observaciones varchar(500) NULL,
  PRIMARY KEY (ide, idser, anyo, id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb3 COLLATE=utf8mb3_general_ci;

CREATE TABLE lineaspedidostmp (
  ide varchar(20) NOT NULL,
  idser varchar(4) NOT NULL,
  anyo int NOT NULL,
  idp int NOT NULL,
  ida varchar(40) NOT NULL,
  desarticulo varchar(100) NULL,
  cantidad double NOT NULL,
  numlinea int NULL,
  observaciones varchar(500) NULL
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb3 COLLATE=utf8mb3_general_ci;

CREATE TABLE articulos (
  ide varchar(20) NOT NULL,
  id varchar(40) NOT NULL,
  descripcion varchar(100) NULL,
  observaciones varchar(500) NOT NULL DEFAULT '',
  PRIMARY KEY (ide, id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb3 COLLATE=utf8mb3_general_ci;

-- An order is the staging row it came from, column for column: the order insert copies by
-- position.
CREATE TABLE pedidos LIKE pedidostmp;

CREATE TABLE lineaspedidos (
  ide varchar(20) NOT NULL,
  idser varchar(4) NOT NULL,
  anyo int NOT NULL,
  idp int NOT NULL,
  id int NOT NULL,
  numlinea int NULL,
  idart varchar(40) NULL,
  cantidad double NULL,
  desart varchar(100) NULL,
  observaciones varchar(100) NULL,
  PRIMARY KEY (ide, idser, anyo, idp, id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb3 COLLATE=utf8mb3_general_ci;
