/*
 * Looks up one order in both databases and gives back plain values to tell about it. On the ERP
 * side there are two views: ReadErpOrder asks for the order with no filter but its key, while
 * ReadOrderAsCycle runs the cycle's own queries narrowed by OrderQuery, so a difference between
 * the two shows what the cycle leaves out. ReadProductionOrder reads the four production tables
 * through Shown, which turns result rows into text. HeldOfOrder touches no database: it picks the
 * order's rows out of a list of held rows.
 */
#include "sync/order_lookup.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <span>
#include <stdexcept>

#include "db/erp/erp_reader.h"
#include "db/erp/sql_server_quoting.h"
#include "db/production/mysql_result.h"
#include "db/production/mysql_session.h"
#include "db/production/sql_literal.h"
#include "db/text.h"
#include "platform/error.h"
#include "sync/key_text.h"
#include "sync/row_maker.h"
#include "sync/target_table.h"
#include "sync/wanted_rows.h"

namespace zv {

namespace {

// Line numbers from ReadErpOrder and from refused rows both pass through here, so the same number
// reads alike in both.
std::string Number(double value) {
    return FloatLiteral(value);
}

// Takes a float or an integer; any other value, NULL included, gives none.
std::optional<double> Real(const Value& value) {
    if (const auto* number = std::get_if<double>(&value))
        return *number;
    if (const auto* whole = std::get_if<std::int64_t>(&value))
        return static_cast<double>(*whole);
    return std::nullopt;
}

// A value that is not wide text gives an empty string, so NULL and an empty text look the same to
// the caller.
std::string Text(const Value& value) {
    if (const auto* text = std::get_if<std::u16string>(&value))
        return Utf8FromUtf16(*text);
    return "";
}

// Collects the line query's rows into the order. The indexes in Row follow the select list and
// kLineFields in ReadErpOrder, so the three must change together. Restart drops what was
// collected, so rows delivered again are not listed twice.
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
        // The query answers 1 or 0 through a case expression; a value that is not an integer
        // counts as no.
        line.articleKnown = std::get_if<std::int64_t>(&v[5]) && std::get<std::int64_t>(v[5]) > 0;
        line.remarkRow = std::get_if<std::int64_t>(&v[6]) && std::get<std::int64_t>(v[6]) > 0;
        order_.lines.push_back(std::move(line));
    }
    void Restart() override { order_.lines.clear(); }

  private:
    ErpOrder& order_;
};

// Notes that a header row came and keeps its customer name. With several rows the last name stays.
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
    // A statement that yields no result set gives an empty list, the same as one with no rows.
    if (!result)
        return rows;
    const auto fields = result->Fields();
    for (; result->HasRow(); result->Next()) {
        ShownRow row;
        for (std::size_t i = 0; i < fields.size(); ++i) {
            const auto cell = result->Cell(i);
            // The key is taken before the skip test, so a column can serve as the row's key and
            // still be left out of its values, as the line number of lineaspedidos is.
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
                // KeyText quotes the text and puts parentheses around the cell; the first and last
                // characters are cut off to leave only the quoted text.
                const std::array cells = {KeyCell{cell, true}};
                row.values += KeyText(cells).substr(1, KeyText(cells).size() - 2);
            }
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

// Changes characters one for one, so a position found in the lowered text also holds in the
// original. The unsigned char parameter matters because tolower is undefined for negative values.
std::string Lower(std::string_view text) {
    std::string lower(text);
    std::ranges::transform(lower, lower.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

// The column `source` as the select list of `sql` names it: "p.codemp" for "codemp".
std::string Selected(std::string_view sql, std::string_view source) {
    const std::string lower = Lower(sql);
    std::size_t from = lower.find("select ");
    const std::size_t end = lower.find(" from ");
    if (from == std::string::npos || end == std::string::npos)
        throw std::logic_error("an ERP query without a select list");
    from += 7;
    if (lower.compare(from, 9, "distinct ") == 0)
        from += 9;
    const std::string name = Lower(source);
    while (from < end) {
        // The last item has no comma before the from clause, so the end of the list bounds it.
        const std::size_t comma = std::min(lower.find(',', from), end);
        const std::string_view item = std::string_view(sql).substr(from, comma - from);
        const std::string lowerItem = Lower(item);
        const std::size_t dot = lowerItem.rfind('.');
        // Only what follows the last dot is compared, but the whole item is returned, so the
        // condition built from it keeps the table alias.
        if (lowerItem.substr(dot == std::string::npos ? 0 : dot + 1) == name)
            return std::string(item);
        from = comma + 1;
    }
    throw std::logic_error("an ERP query that does not select " + std::string(source));
}

// Reads the target's query narrowed to the order into `rows`; each row the rules refuse goes to
// `refused` with the number of its line (none for a header).
void ReadNarrowed(ErpConnection& erp, const TargetTable& target, const OrderKey& key,
                  const CodePage& ansi, WantedRows& rows,
                  std::vector<OrderAsRead::Refused>& refused) {
    const std::string sql = OrderQuery(target, key);
    // The query is replaced in a copy; the shared table description stays as the cycle uses it.
    TargetTable narrowed = target;
    narrowed.erpQuery = sql;
    const std::vector<std::size_t> keys = KeyColumns(target);
    // An order's key takes four columns: company, series, year and number. A fifth means the
    // target holds lines, and that last key column is the line number.
    const bool lines = keys.size() > 4;
    ReadWanted(
        erp, narrowed, ansi, rows, {}, [&](std::span<const Value> values, const Error& error) {
            const auto number = Real(values[keys.back()]);
            refused.push_back({lines ? (number ? Number(*number) : "NULL") : "", error.what()});
        });
}

}  // namespace

// Adds the four key conditions to the query's own where clause: "where X order by Y" becomes
// "where X and p.codemp = ... order by Y". The target's first four key columns must be company,
// series, year and number, in that order, since values are paired with them by position. A
// top-level "or" in the existing clause would need parentheses, because "and" binds tighter.
std::string OrderQuery(const TargetTable& target, const OrderKey& key) {
    const std::vector<std::size_t> keys = KeyColumns(target);
    const std::string values[] = {SqlServerText(key.company), SqlServerText(key.series),
                                  std::to_string(key.year), std::to_string(key.number)};
    std::string condition;
    for (std::size_t i = 0; i < std::size(values); ++i) {
        condition += " and " + Selected(target.erpQuery, target.columns[keys.at(i)].source) +
                     " = " + values[i];
    }
    std::string sql(target.erpQuery);
    // Each added condition starts with "and", so without a where clause the query would not be
    // valid SQL.
    if (Lower(sql).find(" where ") == std::string::npos)
        throw std::logic_error("an ERP query without a where clause");
    // The conditions must stand before the final sort; when there is none they go at the end.
    const std::size_t order = Lower(sql).rfind(" order by ");
    sql.insert(order == std::string::npos ? sql.size() : order, condition);
    return sql;
}

// Runs the line query first and the header query second, both adding to the same refused list, so
// refused lines come before a refused header.
OrderAsRead ReadOrderAsCycle(ErpConnection& erp, const OrderKey& key, const CodePage& ansi) {
    OrderAsRead read;
    WantedRows lines(kSnapshotTable.columns.size());
    ReadNarrowed(erp, kSnapshotTable, key, ansi, lines, read.refused);
    const std::size_t line = KeyColumns(kSnapshotTable).back();
    for (std::size_t r = 0; r < lines.Size(); ++r)
        read.lines.emplace_back(lines.Cell(r, line));
    WantedRows headers(kStagingTable.columns.size());
    ReadNarrowed(erp, kStagingTable, key, ansi, headers, read.refused);
    // Only a row that ended up in `headers` counts.
    read.header = headers.Size() > 0;
    return read;
}

std::vector<HeldRow> HeldOfOrder(const std::vector<HeldRow>& held, const OrderKey& key,
                                 std::vector<std::string>* lines) {
    // For a cell of blanks alone, or an empty one, find_last_not_of gives npos, and adding 1 wraps
    // to 0, so the result is empty. "A  " gives "A".
    const auto trimmed = [](std::string_view cell) {
        return cell.substr(0, cell.find_last_not_of(' ') + 1);
    };
    const std::string want[] = {std::string(trimmed(key.company)), std::string(trimmed(key.series)),
                                std::to_string(key.year), std::to_string(key.number)};
    std::vector<HeldRow> ofOrder;
    for (const HeldRow& row : held) {
        std::vector<std::string_view> cells;
        for (std::size_t from = 0;;) {
            const std::size_t slash = row.key.find('/', from);
            cells.push_back(std::string_view(row.key).substr(from, slash - from));
            if (slash == std::string::npos)
                break;
            from = slash + 1;
        }
        // A line's key has the line number as a fifth cell; any other held row has the order's
        // four. A key with another number of cells is passed over.
        const std::size_t width = row.unit == HeldRow::Unit::Line ? 5 : 4;
        if (cells.size() != width ||
            !std::ranges::equal(
                want, std::span(cells).first(4),
                [&](const std::string& w, std::string_view c) { return w == trimmed(c); })) {
            continue;
        }
        ofOrder.push_back(row);
        // Added in step with `ofOrder`, so the same index names the same row as long as the caller
        // hands in an empty list.
        if (lines)
            lines->emplace_back(width == 5 ? cells[4] : std::string_view());
    }
    return ofOrder;
}

// A missing amount makes the line not pending, as a comparison with NULL does in SQL. With
// quantity 10 and served 6, cancelled 3 leaves it open (9 < 10) and cancelled 4 closes it.
bool ErpOrderLine::Pending() const {
    return quantity && served && cancelled && *quantity > 0 && *served + *cancelled < *quantity;
}

ErpOrder ReadErpOrder(ErpConnection& erp, const OrderKey& key) {
    // Both queries below call their table p, so they share this condition.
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
    // The sink writes straight into `order`, line by line, as the query is read.
    Lines lines(order);
    ReadErpQuery(erp, {"explain ComPedCli", lineSql}, kLineFields, lines);
    const std::string headerSql = "SELECT p.nomcli FROM cabpedcli as p where " + where;
    constexpr ErpField kHeaderFields[] = {{"nomcli", Kind::WideString}};
    Header header(order);
    ReadErpQuery(erp, {"explain cabpedcli", headerSql}, kHeaderFields, header);
    return order;
}

// The tables name their key columns differently, so each query hands its own four names to
// `where`, which pairs them with the same values.
ProductionOrder ReadProductionOrder(MysqlSession& session, const OrderKey& key) {
    const auto where = [&](const char* company, const char* series, const char* year,
                           const char* number) {
        return std::string(" where ") + company + " = " + session.Quoted(key.company) + " and " +
               series + " = " + session.Quoted(key.series) + " and " + year + " = " +
               std::to_string(key.year) + " and " + number + " = " + std::to_string(key.number);
    };
    ProductionOrder order;
    // The one column is both key and skipped, so only the row's key is filled.
    for (const ShownRow& row :
         Shown(session,
               "select idlinped from pedidospendientes" + where("ide", "ids", "idanyo", "idped") +
                   " order by idlinped",
               1, 0)) {
        order.snapshotLines.push_back(row.key);
    }
    // Only whether a row came matters here.
    order.staged =
        !Shown(session, "select 1 from pedidostmp" + where("ide", "idser", "anyo", "id"), 1, -1)
             .empty();
    // The first four columns are left out as the order's key. With "select *" this rests on the
    // column order of the table.
    auto orders =
        Shown(session, "select * from pedidos" + where("ide", "idser", "anyo", "id"), 4, -1);
    // No row leaves the order unset; of several, the first is taken.
    if (!orders.empty())
        order.order = std::move(orders.front());
    // The first five columns are left out of the values and the fifth, at index 4, becomes the
    // row's key, so this too depends on the table's column order.
    order.lines =
        Shown(session,
              "select * from lineaspedidos" + where("ide", "idser", "anyo", "idp") + " order by id",
              5, 4);
    return order;
}

}  // namespace zv
