#include "sync/order_lookup.h"

#include <array>

#include "db/erp/erp_reader.h"
#include "db/erp/sql_server_quoting.h"
#include "db/production/mysql_result.h"
#include "db/production/mysql_session.h"
#include "db/production/sql_literal.h"
#include "db/text.h"
#include "sync/key_text.h"

namespace zv {

namespace {

std::string Number(double value) {
    return FloatLiteral(value);
}

std::optional<double> Real(const Value& value) {
    if (const auto* number = std::get_if<double>(&value))
        return *number;
    if (const auto* whole = std::get_if<std::int64_t>(&value))
        return static_cast<double>(*whole);
    return std::nullopt;
}

std::string Text(const Value& value) {
    if (const auto* text = std::get_if<std::u16string>(&value))
        return Utf8FromUtf16(*text);
    return "";
}

class Lines final : public ErpRowSink {
  public:
    explicit Lines(ErpOrder& order) : order_(order) {}
    void Row(std::span<const Value> v) override {
        ErpOrderLine line;
        line.line = Real(v[0]) ? Number(*Real(v[0])) : "NULL";
        line.article = Text(v[1]);
        line.quantity = Real(v[2]);
        line.served = Real(v[3]);
        line.cancelled = Real(v[4]);
        line.articleKnown = std::get_if<std::int64_t>(&v[5]) && std::get<std::int64_t>(v[5]) > 0;
        line.remarkRow = std::get_if<std::int64_t>(&v[6]) && std::get<std::int64_t>(v[6]) > 0;
        order_.lines.push_back(std::move(line));
    }
    void Restart() override { order_.lines.clear(); }

  private:
    ErpOrder& order_;
};

class Header final : public ErpRowSink {
  public:
    explicit Header(ErpOrder& order) : order_(order) {}
    void Row(std::span<const Value> v) override {
        order_.header = true;
        order_.customer = Text(v[0]);
    }
    void Restart() override { order_.header = false; }

  private:
    ErpOrder& order_;
};

// The rows of `sql`, each as column=value pairs after the key columns `skip` leaves out; the
// column `keyColumn` (when not negative) as the row's key.
std::vector<ShownRow> Shown(MysqlSession& session, const std::string& sql, std::size_t skip,
                            int keyColumn) {
    session.Execute(sql);
    std::vector<ShownRow> rows;
    const auto result = session.StoreResult();
    if (!result)
        return rows;
    const auto fields = result->Fields();
    for (; result->HasRow(); result->Next()) {
        ShownRow row;
        for (std::size_t i = 0; i < fields.size(); ++i) {
            const auto cell = result->Cell(i);
            if (static_cast<int>(i) == keyColumn)
                row.key = std::string(cell.value_or("NULL"));
            if (i < skip)
                continue;
            if (!row.values.empty())
                row.values += ", ";
            row.values += std::string(fields[i].name) + "=";
            if (!cell) {
                row.values += "NULL";
            } else if (IS_NUM(fields[i].type)) {
                row.values += *cell;
            } else {
                const std::array cells = {KeyCell{cell, true}};
                row.values += KeyText(cells).substr(1, KeyText(cells).size() - 2);
            }
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

}  // namespace

bool ErpOrderLine::Pending() const {
    return quantity && served && cancelled && *quantity > 0 && *served + *cancelled < *quantity;
}

ErpOrder ReadErpOrder(ErpConnection& erp, const OrderKey& key) {
    const std::string where = "p.codemp = " + SqlServerText(key.company) +
                              " and p.codser = " + SqlServerText(key.series) +
                              " and p.codeje = " + std::to_string(key.year) +
                              " and p.codped = " + std::to_string(key.number);
    ErpOrder order;
    // The joins of the line query, each asked on its own, so that a line it leaves out says why.
    const std::string lineSql =
        "SELECT p.linped, p.codart, p.cantidad, p.servidos, p.anulados, case when exists (select "
        "1 from articulos a where a.codemp=p.codemp and a.codart=p.codart) then 1 else 0 end as "
        "articulo, case when exists (select 1 from LinPedCli lp where lp.codemp=p.codemp and "
        "lp.codser=p.codser and lp.codeje=p.codeje and lp.codped=p.codped and "
        "lp.linped=p.linped) then 1 else 0 end as observacion FROM ComPedCli as p where " +
        where + " order by p.linped";
    constexpr ErpField kLineFields[] = {
        {"linped", Kind::Float},        {"codart", Kind::WideString}, {"cantidad", Kind::Float},
        {"servidos", Kind::Float},      {"anulados", Kind::Float},    {"articulo", Kind::Integer},
        {"observacion", Kind::Integer},
    };
    Lines lines(order);
    ReadErpQuery(erp, {"explain ComPedCli", lineSql}, kLineFields, lines);
    const std::string headerSql = "SELECT p.nomcli FROM cabpedcli as p where " + where;
    constexpr ErpField kHeaderFields[] = {{"nomcli", Kind::WideString}};
    Header header(order);
    ReadErpQuery(erp, {"explain cabpedcli", headerSql}, kHeaderFields, header);
    return order;
}

ProductionOrder ReadProductionOrder(MysqlSession& session, const OrderKey& key) {
    const auto where = [&](const char* company, const char* series, const char* year,
                           const char* number) {
        return std::string(" where ") + company + " = " + session.Quoted(key.company) + " and " +
               series + " = " + session.Quoted(key.series) + " and " + year + " = " +
               std::to_string(key.year) + " and " + number + " = " + std::to_string(key.number);
    };
    ProductionOrder order;
    for (const ShownRow& row :
         Shown(session,
               "select idlinped from pedidospendientes" + where("ide", "ids", "idanyo", "idped") +
                   " order by idlinped",
               1, 0)) {
        order.snapshotLines.push_back(row.key);
    }
    order.staged =
        !Shown(session, "select 1 from pedidostmp" + where("ide", "idser", "anyo", "id"), 1, -1)
             .empty();
    auto orders =
        Shown(session, "select * from pedidos" + where("ide", "idser", "anyo", "id"), 4, -1);
    if (!orders.empty())
        order.order = std::move(orders.front());
    order.lines =
        Shown(session,
              "select * from lineaspedidos" + where("ide", "idser", "anyo", "idp") + " order by id",
              5, 4);
    return order;
}

}  // namespace zv
