#pragma once

#include <optional>
#include <string>
#include <vector>

#include "sync/order_key.h"

namespace zv {

class ErpConnection;
class MysqlSession;

// One line of an order as the ERP holds it, whether pending or not.
struct ErpOrderLine {
    std::string line;  // linped, as a number reads
    std::string article;
    std::optional<double> quantity;  // none for NULL
    std::optional<double> served;
    std::optional<double> cancelled;
    bool articleKnown = false;  // in the ERP's articulos: the line query joins it
    bool remarkRow = false;     // a row in LinPedCli: the line query joins it too
    // Still open: the quantity above 0 and above served plus cancelled, as the line query asks.
    bool Pending() const;
};

// The order in the ERP: its lines and whether it has a header.
struct ErpOrder {
    std::vector<ErpOrderLine> lines;
    bool header = false;  // in cabpedcli
    std::string customer;
};

// Reads one order from the ERP; the key's values go as quoted literals. Throws what the ERP
// said.
ErpOrder ReadErpOrder(ErpConnection& erp, const OrderKey& key);

// A production row as column=value pairs, text quoted.
struct ShownRow {
    std::string key;     // the line number for a line; empty for an order
    std::string values;  // "fechapedido=2026-01-07, nomcliente='Talleres', ..."
};

// What the production database holds of one order.
struct ProductionOrder {
    std::vector<std::string> snapshotLines;  // line numbers in pedidospendientes
    bool staged = false;                     // in pedidostmp
    std::optional<ShownRow> order;           // in pedidos
    std::vector<ShownRow> lines;             // in lineaspedidos
};

// Reads one order from the production database, reading only; the key's values go escaped
// for the connection.
ProductionOrder ReadProductionOrder(MysqlSession& session, const OrderKey& key);

}  // namespace zv
