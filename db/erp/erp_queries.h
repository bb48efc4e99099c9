#pragma once

#include "db/dataset_decl.h"

namespace zv {

// The two ERP queries of the main window: pending order headers and pending order lines.
extern const DatasetDecl kSqlCabPedidos;
extern const DatasetDecl kSqlPedPendientes;

}  // namespace zv
