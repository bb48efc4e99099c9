-- A small order book as the ERP holds it: three customers, four orders, one line already served.
INSERT INTO articulos (codemp, codart, desart) VALUES
  ('E1', 'TOR-M8',  'Tornillo hexagonal M8x40 zincado'),
  ('E1', 'TUE-M8',  'Tuerca M8 autoblocante'),
  ('E1', 'ARA-08',  'Arandela plana 8 mm'),
  ('E1', 'PER-40',  'Perfil aluminio 40x40 (barra 6 m)'),
  ('E1', 'BIS-100', 'Bisagra acero inoxidable 100 mm');

INSERT INTO cabpedcli (codemp, codser, codeje, codped, fecped, fecser, nomcli, DirEnvio, CpoEnvio,
                       PobEnvio, CodProvincia, ObsPed) VALUES
  ('E1', 'A', 2026, 1001, '2026-12-01 09:15', '2026-12-20 00:00', 'Talleres Muñoz S.L.',
   'Polígono Industrial Sur, nave 7', '46980', 'Paterna', '46', 'Cliente preferente'),
  ('E1', 'A', 2026, 1002, '2026-12-02 17:40', '2026-12-22 00:00', 'Carpintería O''Brien',
   'Calle Mayor 12', '31001', 'Pamplona', '31', 'Entregar por la puerta "B"; preguntar por Iñaki'),
  ('E1', 'B', 2026, 1001, '2026-12-03 08:05', NULL, 'Metalúrgica del Norte S.A.',
   'Avenida del Puerto 3', '48001', 'Bilbao', '48', NULL),
  ('E1', 'A', 2026, 990, '2026-11-10 10:00', '2026-11-30 00:00', 'Talleres Muñoz S.L.',
   'Polígono Industrial Sur, nave 7', '46980', 'Paterna', '46', 'Servido');

INSERT INTO ComPedCli (codemp, codser, codeje, codped, linped, numlin, codart, cantidad, servidos, anulados) VALUES
  ('E1', 'A', 2026, 1001, 1, 10, 'TOR-M8',  500, 0,   0),
  ('E1', 'A', 2026, 1001, 2, 20, 'TUE-M8',  500, 200, 0),
  ('E1', 'A', 2026, 1001, 3, 30, 'ARA-08',  1000, 0,  0),
  ('E1', 'A', 2026, 1002, 1, 10, 'BIS-100', 24,  0,   0),
  ('E1', 'A', 2026, 1002, 2, 20, 'TOR-M8',  2.5, 0,   0),
  ('E1', 'B', 2026, 1001, 1, 10, 'PER-40',  12,  0,   2),
  ('E1', 'A', 2026, 990,  1, 10, 'TOR-M8',  100, 100, 0);

INSERT INTO LinPedCli (codemp, codser, codeje, codped, linped, ObsLin) VALUES
  ('E1', 'A', 2026, 1001, 1, ''),
  ('E1', 'A', 2026, 1001, 2, 'Embalar en cajas de 100'),
  ('E1', 'A', 2026, 1001, 3, NULL),
  ('E1', 'A', 2026, 1002, 1, 'Acabado satinado, sin marcas'),
  ('E1', 'A', 2026, 1002, 2, 'Medio kilo: 2,5 cajas'),
  ('E1', 'B', 2026, 1001, 1, 'Cortar a 3 m'),
  ('E1', 'A', 2026, 990,  1, '');
