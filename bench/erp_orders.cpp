/*
 * Fills the ERP database with made-up orders for the benchmarks by running a fixed list of
 * PostgreSQL statements. Values come from row numbers and remainders, with no random source, so
 * that the same count gives the same data again. The order matters: the tables are emptied first,
 * and LinPedCli is filled from ComPedCli, so it comes after both inserts into that table. VACUUM
 * and CHECKPOINT stand last, when the rows are in.
 */
#include "bench/erp_orders.h"

#include <string>

#include "bench/odbc.h"

namespace zv::bench {

namespace {

// @lines stands for the number of pending lines.
constexpr const char* kStatements[] = {
    "TRUNCATE LinPedCli, ComPedCli, cabpedcli, articulos",

    R"(INSERT INTO articulos (codemp, codart, desart)
SELECT 'EMP01', 'ART' || lpad(a::text, 5, '0'),
       (ARRAY['Tornillo hexagonal M8×40 zincado', 'Tuerca autoblocante M10', 'Arandela plana Ø12',
              'Perfil d''aluminio 40×40 anodizado', 'Bisagra de acero inox. 80 mm',
              'Tubo PVC 3/4" presión', 'Junta tórica NBR 70 Shore', 'Cojinete de bolas 6204-2RS',
              'Muelle de compresión 1,5 mm', 'Escuadra reforzada 90º', 'Cinta aislante 19 mm',
              'Taco nylon nº 8', 'Cáncamo M12 galvanizado', 'Brida ciega DN50 PN16',
              'Válvula de bola ½" latón', 'Pasador elástico 4×30 (caja 100 u.)'])[1 + a % 16]
       || ' ' || a
FROM generate_series(1, 300) a)",

    R"(INSERT INTO cabpedcli
SELECT 'EMP01', CASE WHEN o % 4 = 0 THEN 'B' ELSE 'A' END, 2024, o,
       timestamp '2024-01-02 08:00' + (o % 300) * interval '1 day' + (o % 600) * interval '1 minute',
       CASE WHEN o % 7 = 0 THEN NULL ELSE timestamp '2024-02-01' + (o % 300) * interval '1 day' END,
       (ARRAY['Talleres Muñoz S.L.', 'Construcciones Pérez e Hijos', 'Ferretería La Económica',
              'Metalúrgica del Nervión S.A.', 'Cerrajería Ángel', 'Instalaciones Ibáñez',
              'Carpintería "El Roble"', 'Suministros O''Donnell'])[1 + o % 8] || ' ' || o,
       (ARRAY['C/ Mayor, 12, 3º B', 'Avda. de la Constitución, 45', 'Polígono Industrial Sur, nave 7',
              'Pza. España, 1', 'Camino de Ronda, 120, bajo'])[1 + o % 5],
       lpad(((o * 37) % 52000 + 1000)::text, 5, '0'),
       (ARRAY['Málaga', 'Logroño', 'A Coruña', 'Córdoba', 'L''Hospitalet de Llobregat',
              'Ávila'])[1 + o % 6],
       (ARRAY['MA', 'LO', 'C', 'CO', 'B', 'AV'])[1 + o % 6],
       CASE o % 5
         WHEN 0 THEN NULL
         WHEN 1 THEN ''
         WHEN 2 THEN 'Entregar de 8:00 a 14:00; avisar al encargado (tel. 600 123 456)'
         WHEN 3 THEN 'Pedido urgente — confirmar stock antes del envío'
         ELSE repeat('Condiciones: portes pagados, embalaje reforzado, albarán valorado «sin precios». ', 8)
       END
FROM generate_series(1, (@lines + 4) / 5) o)",

    R"(INSERT INTO ComPedCli
SELECT 'EMP01', CASE WHEN o % 4 = 0 THEN 'B' ELSE 'A' END, 2024, o, l * 10, l,
       'ART' || lpad((1 + (i * 7) % 300)::text, 5, '0'),
       q, CASE WHEN i % 3 = 0 THEN q / 2 ELSE 0 END, 0
FROM (SELECT i, 1 + (i - 1) / 5 AS o, 1 + (i - 1) % 5 AS l,
             CASE i % 4 WHEN 0 THEN 2.5 WHEN 1 THEN 1 + i % 50 WHEN 2 THEN 1 + (i % 97) / 3.0
                        ELSE 0.125 * (1 + i % 200) END::float8 AS q
      FROM generate_series(1, @lines) i) g)",

    // Lines served in full: not pending, so the queries pass over them.
    R"(INSERT INTO ComPedCli
SELECT 'EMP01', CASE WHEN o % 4 = 0 THEN 'B' ELSE 'A' END, 2024, o, 60, 6,
       'ART' || lpad((1 + k % 300)::text, 5, '0'), 4, 3, 1
FROM (SELECT k, 1 + (k * 2) % ((@lines + 4) / 5) AS o
      FROM generate_series(0, @lines / 10 - 1) k) g)",

    R"(INSERT INTO LinPedCli
SELECT codemp, codser, codeje, codped, linped,
       CASE (codped::int * 7 + linped::int) % 20
         WHEN 0 THEN '' WHEN 1 THEN '' WHEN 2 THEN '' WHEN 3 THEN ''
         WHEN 4 THEN 'Cortar a medida: 2×1,20 m'
         WHEN 5 THEN 'Según plano nº 45-B, revisión «C»'
         WHEN 6 THEN 'Ref. cliente: Łódź/Ωmega-7'
         WHEN 7 THEN 'Embalar aparte; etiqueta "FRÁGIL" \ no apilar'
         WHEN 8 THEN 'Lote 2024-03; certificado 3.1 según EN 10204'
         WHEN 9 THEN repeat('Tolerancia ±0,05 mm en el diámetro interior; acabado pulido. ', 4)
         WHEN 10 THEN repeat('Material reservado para la obra de la c/ Peñíscola. ', 6)
         ELSE NULL
       END
FROM ComPedCli)",

    // Done now, not by autovacuum or a checkpoint in the middle of a measurement.
    "VACUUM (FREEZE, ANALYZE) ComPedCli, cabpedcli, articulos, LinPedCli",
    "CHECKPOINT",
};

}  // namespace

void LoadErpOrders(OdbcLink& erp, int lines) {
    const std::string count = std::to_string(lines);
    for (std::string statement : kStatements) {
        // The search goes on from where the number now stands, and digits cannot match again, so
        // the loop ends. One statement has the mark twice. For 1000 lines, (@lines + 4) / 5
        // becomes (1000 + 4) / 5, which the server works out as 200 orders. The 6 is the length of
        // the mark.
        for (auto at = statement.find("@lines"); at != std::string::npos;
             at = statement.find("@lines", at))
            statement.replace(at, 6, count);
        erp.Run(statement);
    }
}

}  // namespace zv::bench
