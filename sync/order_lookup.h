#pragma once

#include <optional>
#include <string>
#include <vector>

#include "sync/held_back.h"
#include "sync/order_key.h"

namespace zv {

class CodePage;
class ErpConnection;
class MysqlSession;
struct TargetTable;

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

// The target's ERP query as a cycle runs it, narrowed to one order: the cycle's own text with
// the order's key columns, as its select list names them, compared to the key's values, quoted.
std::string OrderQuery(const TargetTable& target, const OrderKey& key);

// The order as a cycle reads it: the rows of the line query and of the header query for its
// key, each made by the field rules as the cycle makes them.
struct OrderAsRead {
    std::vector<std::string> lines;  // the line numbers the line query reads, in its order
    bool header = false;             // the header query reads its header
    // The rows whose values the field rules refuse, which a cycle holds back as it reads them:
    // the line's number (empty for the header) and the rule's own text.
    struct Refused {
        std::string line;
        std::string reason;
    };
    std::vector<Refused> refused;
};

// Reads the order through both ERP queries as a cycle runs them. A row the field rules refuse
// is told, not thrown; what the ERP says is thrown.
OrderAsRead ReadOrderAsCycle(ErpConnection& erp, const OrderKey& key, const CodePage& ansi);

// The rows of `held` that are the order's header or one of its lines, the blanks that end a
// code aside; the line's number goes to `lines` (empty for the header), one for each row.
std::vector<HeldRow> HeldOfOrder(const std::vector<HeldRow>& held, const OrderKey& key,
                                 std::vector<std::string>* lines = nullptr);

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
