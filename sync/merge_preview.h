#pragma once

#include <string_view>

#include "sync/merge_statements.h"

namespace zv {

class MysqlSession;
struct CycleKeys;

namespace merge {

// The queries that list what the merges would add or change, each built on the merge
// statement's own where clause, which the asserts hold to the statement's text.

inline constexpr std::string_view kNewArticleWhere =
    "where (ide,idart) not in (select ide,id from articulos) order by idart";
static_assert(kArticleInsert.ends_with(kNewArticleWhere));
static_assert(kNewArticleQuery.ends_with(kNewArticleWhere));
// The article insert adds the rows of its own guard query, kNewArticleQuery.

inline constexpr std::string_view kDescriptionWhere =
    "where (a.ide,a.id) in (select DISTINCT ide,idart from pedidospendientes)";
inline constexpr std::string_view kDescriptionValue =
    "(SELECT desart FROM pedidospendientes p where a.ide=p.ide and a.id=p.idart limit 1)";
static_assert(kArticleDescriptionUpdate.ends_with(kDescriptionWhere));
static_assert(kArticleDescriptionUpdate.find(kDescriptionValue) != std::string_view::npos);
// The articles whose description the update would change: the server counts a row as changed
// when its bytes change, so the comparison is byte for byte.
inline constexpr std::string_view kChangedDescriptionQuery =
    "select a.ide,a.id from articulos a where (a.ide,a.id) in (select DISTINCT ide,idart from "
    "pedidospendientes) and not (binary a.descripcion <=> binary (SELECT desart FROM "
    "pedidospendientes p where a.ide=p.ide and a.id=p.idart limit 1)) order by a.ide,a.id";
static_assert(kChangedDescriptionQuery.find(kDescriptionWhere) != std::string_view::npos);
static_assert(kChangedDescriptionQuery.find(kDescriptionValue) != std::string_view::npos);

inline constexpr std::string_view kNewOrderWhere =
    "where (ide,idser,anyo,id) not in (select ide,idser,anyo,id from pedidos)";
static_assert(kOrderInsert.ends_with(kNewOrderWhere));
static_assert(kNewOrderQuery.ends_with(kNewOrderWhere));
// The order insert adds the rows of its own guard query, kNewOrderQuery.

inline constexpr std::string_view kNewLineWhere =
    "where (ide,ids,idanyo,idped,idlinped) not in (select ide,idser,anyo,idp,id from "
    "lineaspedidos)";
static_assert(kLineInsert.ends_with(kNewLineWhere));
inline constexpr std::string_view kNewLineQuery =
    "SELECT ide,ids,idanyo,idped,idlinped FROM pedidospendientes where "
    "(ide,ids,idanyo,idped,idlinped) not in (select ide,idser,anyo,idp,id from lineaspedidos)";
static_assert(kNewLineQuery.ends_with(kNewLineWhere));

// Once the snapshot is in step: the keys of the articles the article insert would add, of those
// whose description the update would change, and of the lines the line insert would add.
void ListSnapshotMerges(MysqlSession& session, CycleKeys& keys);
// Once the staging table is in step: the keys of the orders the order insert would add.
void ListStagingMerges(MysqlSession& session, CycleKeys& keys);

}  // namespace merge
}  // namespace zv
