#pragma once

#include "db/dataset_decl.h"

namespace zv {

// The datasets on the production connection, as declared.
extern const DatasetDecl kPedPendientes;  // pedpendientes: the snapshot of pending lines
extern const DatasetDecl kPedidosTmp;     // pedidostmp: the staging table of order headers
extern const DatasetDecl kLinPedTmp;      // linpedtmp: declared, never opened
extern const DatasetDecl kQaux;           // qaux: statements and guard queries; no SQL, no fields

}  // namespace zv
