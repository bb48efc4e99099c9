/*
 * Holds the two tables the copy fills, as data: their columns and keys, the statements that read
 * and clear them, and the ERP query behind each. SyncTable, the layout check and KeyColumns work
 * from these descriptions, so a change to a column belongs here and in the query text together.
 */
#include "sync/target_table.h"

#include "sync/merge_statements.h"

namespace zv {

namespace {

using K = Kind;

// In the order of the table's columns, which is also the order the values are set in.
constexpr ColumnMap kLineColumns[] = {
    {"ide", K::WideString, 20, "codemp", K::String, 10, true},
    {"ids", K::WideString, 4, "codser", K::String, 2, true},
    {"idanyo", K::Integer, 0, "codeje", K::Integer, 0, true},
    {"idped", K::Integer, 0, "codped", K::Float, 0, true},
    {"idlinped", K::Integer, 0, "linped", K::Float, 0, true},
    {"numlinea", K::Integer, 0, "numlin", K::Float, 0, false},
    {"idart", K::WideString, 40, "codart", K::WideString, 20, false},
    {"cantidad", K::Float, 0, "cantidad", K::Float, 0, false},
    {"desart", K::WideString, 100, "desart", K::String, 50, false},
    {"observaciones", K::WideString, 100, "ObsLin", K::WideString, 4000, false},
};

// The key is that of an order, without a line number. Sizes are 0 for numbers and dates. The ERP's
// remarks may have 4000 characters where this table takes 500.
constexpr ColumnMap kHeaderColumns[] = {
    {"ide", K::WideString, 20, "codemp", K::String, 10, true},
    {"idser", K::WideString, 4, "codser", K::String, 2, true},
    {"anyo", K::Integer, 0, "codeje", K::Integer, 0, true},
    {"id", K::Integer, 0, "codped", K::Float, 0, true},
    {"fechapedido", K::Date, 0, "fecped", K::DateTime, 0, false},
    {"fechaentrega", K::Date, 0, "fecser", K::DateTime, 0, false},
    {"nomcliente", K::WideString, 100, "nomcli", K::String, 50, false},
    {"direnvio", K::WideString, 100, "DirEnvio", K::String, 50, false},
    {"codpostenvio", K::WideString, 10, "CpoEnvio", K::String, 10, false},
    {"poblacionenvio", K::WideString, 100, "PobEnvio", K::String, 30, false},
    {"provinciaenvio", K::WideString, 100, "CodProvincia", K::String, 5, false},
    {"observaciones", K::WideString, 500, "observaciones", K::WideString, 4000, false},
};

// What each ERP query reads, for the rights the ERP login needs.
constexpr std::string_view kLineTables[] = {"ComPedCli", "articulos", "LinPedCli"};
// Must follow the tables joined in the query below, or the ERP login would be granted too little.
constexpr std::string_view kHeaderTables[] = {"ComPedCli", "cabpedcli"};

}  // namespace

// A line is pending while served plus cancelled stays below the ordered quantity: with 10 ordered,
// 4 served and 1 cancelled, 5 < 10 keeps it; with 7 and 3, 10 < 10 drops it. The joins are inner,
// so a line without its article or its LinPedCli row is left out.
const TargetTable kSnapshotTable{
    "pedidospendientes",
    "pedpendientes",
    "select * from pedidospendientes",
    merge::kSnapshotClear,
    "sqlpedpendientes",
    "SELECT p.codemp,p.codser,p.codeje,p.codped,p.linped,p.numlin,p.codart,p.Cantidad,a.desart,"
    "lp.ObsLin from compedcli as p join articulos as a  on p.codemp=a.codemp and "
    "p.codart=a.codart join LinPedCli as lp on p.codemp=lp.codemp and p.codser=lp.codser and "
    "p.codeje=lp.codeje and p.codped=lp.codped and p.linped=lp.linped where p.cantidad>0 and "
    "p.servidos+p.anulados<p.cantidad",
    kLineColumns,
    kLineTables,
};

// The query starts from order lines, so an order with three pending lines would come three times;
// distinct leaves one header. ObsPed is renamed because the column map looks for observaciones.
const TargetTable kStagingTable{
    "pedidostmp",
    "pedidostmp",
    "select * from pedidostmp",
    merge::kStagingClear,
    "sqlcabpedidos",
    "SELECT distinct pp.codemp,pp.codser,pp.codeje,pp.codped,p.fecped,p.fecser,p.nomcli,"
    "p.DirEnvio,p.CpoEnvio,p.PobEnvio,p.CodProvincia,p.ObsPed as observaciones FROM ComPedCli "
    "as pp join cabpedcli as p on pp.codemp=p.codemp and pp.codser=p.codser and "
    "pp.codeje=p.codeje and pp.codped=p.codped where cantidad>0 and servidos+anulados<cantidad "
    "order by pp.CodEmp,pp.codped",
    kHeaderColumns,
    kHeaderTables,
};

// Gives {0, 1, 2, 3, 4} for the snapshot and {0, 1, 2, 3} for the staging table.
std::vector<std::size_t> KeyColumns(const TargetTable& target) {
    std::vector<std::size_t> key;
    for (std::size_t i = 0; i < target.columns.size(); ++i) {
        if (target.columns[i].key)
            key.push_back(i);
    }
    return key;
}

}  // namespace zv
