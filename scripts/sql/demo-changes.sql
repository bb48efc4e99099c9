-- What happens in the ERP while the synchroniser runs.
-- A new line on order A/1002:
INSERT INTO ComPedCli VALUES ('E1', 'A', 2026, 1002, 3, 30, 'ARA-08', 48, 0, 0);
INSERT INTO LinPedCli VALUES ('E1', 'A', 2026, 1002, 3, 'Añadida por teléfono');
-- Line 2 of A/1001 is served in full and stops being pending:
UPDATE ComPedCli SET servidos = 500 WHERE codemp = 'E1' AND codser = 'A' AND codped = 1001 AND linped = 2;
-- The hinge gets a better description:
UPDATE articulos SET desart = 'Bisagra inox AISI 304, 100 mm' WHERE codemp = 'E1' AND codart = 'BIS-100';
-- The customer of B/1001 renames itself (production keeps the order as first seen):
UPDATE cabpedcli SET nomcli = 'Metalúrgica del Norte S.L.' WHERE codemp = 'E1' AND codser = 'B' AND codped = 1001;
-- More profile for B/1001 line 1 (the snapshot shows it; the production line stays as first seen):
UPDATE ComPedCli SET cantidad = 18 WHERE codemp = 'E1' AND codser = 'B' AND codped = 1001 AND linped = 1;
