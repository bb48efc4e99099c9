/*
 * Holds the declarations of four datasets. Three pair a dataset name and a select of a whole table
 * with a list of expected fields, and the fourth carries neither SQL nor fields. The field lists
 * are constexpr, so they are ready before the DatasetDecl objects below are built from them,
 * whatever the order in which the program's files initialize.
 */
#include "db/production/production_tables.h"

namespace zv {

namespace {

// Each list keeps its own names and numbers, so an entry can't be copied across unchecked:
// observaciones has 100 here and 500 in the two lists below.
constexpr FieldDef kPedPendientesFields[] = {
    {"ide", Kind::WideString, 20, false, true},
    {"ids", Kind::WideString, 4, false, true},
    {"idanyo", Kind::Integer, 0, false, true},
    {"idped", Kind::Integer, 0, false, true},
    {"idlinped", Kind::Integer, 0, false, true},
    {"numlinea", Kind::Integer, 0, false, true},
    {"idart", Kind::WideString, 40, false, true},
    {"cantidad", Kind::Float, 0, false, true},
    {"desart", Kind::WideString, 100, false, false},
    {"observaciones", Kind::WideString, 100, false, false},
};

constexpr FieldDef kPedidosTmpFields[] = {
    {"ide", Kind::WideString, 20, false, true},
    {"idser", Kind::WideString, 4, false, true},
    {"anyo", Kind::Integer, 0, false, true},
    {"id", Kind::Integer, 0, false, true},
    {"fechapedido", Kind::Date, 0, false, false},
    {"fechaentrega", Kind::Date, 0, false, false},
    {"nomcliente", Kind::WideString, 100, false, false},
    {"direnvio", Kind::WideString, 100, false, false},
    {"codpostenvio", Kind::WideString, 10, false, false},
    {"poblacionenvio", Kind::WideString, 100, false, false},
    {"provinciaenvio", Kind::WideString, 100, false, false},
    {"observaciones", Kind::WideString, 500, false, false},
};

constexpr FieldDef kLinPedTmpFields[] = {
    {"ide", Kind::WideString, 20, false, true},
    {"idser", Kind::WideString, 4, false, true},
    {"anyo", Kind::Integer, 0, false, true},
    {"idp", Kind::Integer, 0, false, true},
    {"ida", Kind::WideString, 40, false, true},
    {"desarticulo", Kind::WideString, 100, false, false},
    {"cantidad", Kind::Float, 0, false, true},
    {"numlinea", Kind::Integer, 0, false, false},
    {"observaciones", Kind::WideString, 500, false, false},
};

}  // namespace

// The dataset name and the table in the select are separate strings and differ here (pedpendientes
// reads pedidospendientes), so changing one leaves the other as it was. These consts are visible
// to other files only through the extern declarations in the header.
const DatasetDecl kPedPendientes{"pedpendientes", "select * from pedidospendientes",
                                 kPedPendientesFields};
const DatasetDecl kPedidosTmp{"pedidostmp", "select * from pedidostmp", kPedidosTmpFields};
const DatasetDecl kLinPedTmp{"linpedtmp", "select * from lineaspedidostmp", kLinPedTmpFields};
const DatasetDecl kQaux{"qaux", "", {}};

}  // namespace zv
