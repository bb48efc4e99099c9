/*
 * Holds the SQL text of two read-only ERP queries together with the fields their rows are read
 * into. Both use the same test for a pending line, so headers and lines agree only while the two
 * conditions are changed together.
 */
#include "db/erp/erp_queries.h"

#include <array>

namespace zv {

namespace {

constexpr std::array kCabPedidosFields = {
    FieldDef{"codemp", Kind::String, 10, true},
    FieldDef{"codser", Kind::String, 2, true},
    FieldDef{"codeje", Kind::Integer},
    FieldDef{"codped", Kind::Float},
    FieldDef{"fecped", Kind::DateTime},
    FieldDef{"fecser", Kind::DateTime},
    FieldDef{"nomcli", Kind::String, 50},
    FieldDef{"DirEnvio", Kind::String, 50},
    FieldDef{"CpoEnvio", Kind::String, 10, true},
    FieldDef{"PobEnvio", Kind::String, 30, true},
    FieldDef{"CodProvincia", Kind::String, 5, true},
    FieldDef{"observaciones", Kind::WideString, 4000},
};

// The order differs from the SELECT list, where numlin comes before codart, so these fields cannot
// be paired with the columns by position.
constexpr std::array kPedPendientesFields = {
    FieldDef{"codemp", Kind::String, 10, true},
    FieldDef{"codser", Kind::String, 2, true},
    FieldDef{"codeje", Kind::Integer},
    FieldDef{"codped", Kind::Float},
    FieldDef{"linped", Kind::Float},
    FieldDef{"codart", Kind::WideString, 20},
    FieldDef{"cantidad", Kind::Float},
    FieldDef{"desart", Kind::String, 50, true},
    FieldDef{"numlin", Kind::Float},
    FieldDef{"ObsLin", Kind::WideString, 4000},
};

}  // namespace

// DISTINCT folds the pending lines of an order into one header. With 10 ordered, 6 served and 3
// cancelled the line is pending (9 < 10); with 4 cancelled it is not.
const DatasetDecl kSqlCabPedidos{
    "sqlcabpedidos",
    "SELECT distinct pp.codemp,pp.codser,pp.codeje,pp.codped,p.fecped,p.fecser,p.nomcli,"
    "p.DirEnvio,p.CpoEnvio,p.PobEnvio,p.CodProvincia,p.ObsPed as observaciones FROM ComPedCli "
    "as pp join cabpedcli as p on pp.codemp=p.codemp and pp.codser=p.codser and "
    "pp.codeje=p.codeje and pp.codped=p.codped where cantidad>0 and servidos+anulados<cantidad "
    "order by pp.CodEmp,pp.codped",
    kCabPedidosFields,
};

// The joins are inner: a pending line without its article or its LinPedCli row is left out. No row
// order is asked for.
const DatasetDecl kSqlPedPendientes{
    "sqlpedpendientes",
    "SELECT p.codemp,p.codser,p.codeje,p.codped,p.linped,p.numlin,p.codart,p.Cantidad,a.desart,"
    "lp.ObsLin from compedcli as p join articulos as a  on p.codemp=a.codemp and "
    "p.codart=a.codart join LinPedCli as lp on p.codemp=lp.codemp and p.codser=lp.codser and "
    "p.codeje=lp.codeje and p.codped=lp.codped and p.linped=lp.linped where p.cantidad>0 and "
    "p.servidos+p.anulados<p.cantidad",
    kPedPendientesFields,
};

}  // namespace zv
