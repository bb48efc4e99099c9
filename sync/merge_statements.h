#pragma once

#include <string_view>

#include "db/production/production_rights.h"

namespace zv {
class MysqlSession;
}

namespace zv::merge {

// Runs a statement; returns the rows the server reports as affected.
long long Run(MysqlSession& session, std::string_view statement);

// Asks a guard query: it holds when the query returned any row.
bool Ask(MysqlSession& session, std::string_view query);

// Every statement and guard query a cycle runs on the production database, in the order the
// cycle uses them, each with the privileges it needs. Texts are fixed: no value from outside ever
// enters them.

// The keys the statements read of the tables they fill; the other tables are read whole.
inline constexpr std::string_view kArticleKey[] = {"ide", "id"};
inline constexpr std::string_view kOrderKey[] = {"ide", "idser", "anyo", "id"};
inline constexpr std::string_view kLineKey[] = {"ide", "idser", "anyo", "idp", "id"};
inline constexpr std::string_view kDescription[] = {"descripcion"};

// Where a cycle's writes start inside its transaction: an attempt that production refuses for a
// row's content is rolled back to it, and the writes tried again without that row.
inline constexpr std::string_view kWritesStart = "SAVEPOINT zv_writes";
inline constexpr std::string_view kBackToWritesStart = "ROLLBACK TO SAVEPOINT zv_writes";

inline constexpr std::string_view kSnapshotClear = "delete from pedidospendientes";
inline constexpr Need kSnapshotClearNeeds[] = {
    {"DELETE", "pedidospendientes"},
};

inline constexpr std::string_view kNewArticleQuery =
    "SELECT DISTINCT ide,idart,desart,'' as observaciones FROM pedidospendientes where "
    "(ide,idart) not in (select ide,id from articulos) order by idart";
inline constexpr Need kNewArticleQueryNeeds[] = {
    {"SELECT", "pedidospendientes"},
    {"SELECT", "articulos", kArticleKey},
};

inline constexpr std::string_view kArticleInsert =
    "insert into articulos SELECT DISTINCT ide,idart,desart,'' as observaciones FROM "
    "pedidospendientes where (ide,idart) not in (select ide,id from articulos) order by idart";
inline constexpr Need kArticleInsertNeeds[] = {
    {"INSERT", "articulos"},
    {"SELECT", "pedidospendientes"},
    {"SELECT", "articulos", kArticleKey},
};

inline constexpr std::string_view kArticleDescriptionUpdate =
    "update articulos a set a.descripcion=(SELECT desart FROM pedidospendientes p where "
    "a.ide=p.ide and a.id=p.idart limit 1) where (a.ide,a.id) in (select DISTINCT ide,idart from "
    "pedidospendientes)";
inline constexpr Need kArticleDescriptionUpdateNeeds[] = {
    {"UPDATE", "articulos", kDescription},
    {"SELECT", "articulos", kArticleKey},
    {"SELECT", "pedidospendientes"},
};

inline constexpr std::string_view kStagingClear = "delete from pedidostmp";
inline constexpr Need kStagingClearNeeds[] = {
    {"DELETE", "pedidostmp"},
};

inline constexpr std::string_view kNewOrderQuery =
    "SELECT DISTINCT ide,idser,anyo,id FROM pedidostmp where (ide,idser,anyo,id) not in (select "
    "ide,idser,anyo,id from pedidos)";
inline constexpr Need kNewOrderQueryNeeds[] = {
    {"SELECT", "pedidostmp"},
    {"SELECT", "pedidos", kOrderKey},
};

inline constexpr std::string_view kOrderInsert =
    "insert into pedidos SELECT * FROM pedidostmp where (ide,idser,anyo,id) not in (select "
    "ide,idser,anyo,id from pedidos)";
inline constexpr Need kOrderInsertNeeds[] = {
    {"INSERT", "pedidos"},
    {"SELECT", "pedidostmp"},
    {"SELECT", "pedidos", kOrderKey},
};

inline constexpr std::string_view kSnapshotQuery = "select * from pedidospendientes";
inline constexpr Need kSnapshotQueryNeeds[] = {
    {"SELECT", "pedidospendientes"},
};

inline constexpr std::string_view kLineInsert =
    "insert into lineaspedidos SELECT * FROM pedidospendientes where "
    "(ide,ids,idanyo,idped,idlinped) "
    "not in (select ide,idser,anyo,idp,id from lineaspedidos)";
inline constexpr Need kLineInsertNeeds[] = {
    {"INSERT", "lineaspedidos"},
    {"SELECT", "pedidospendientes"},
    {"SELECT", "lineaspedidos", kLineKey},
};

// No line follow-up statement: lines already in production never change.

// What all of them need, in the order the cycle runs them.
inline constexpr auto kNeeds =
    JoinedNeeds(kSnapshotClearNeeds, kNewArticleQueryNeeds, kArticleInsertNeeds,
                kArticleDescriptionUpdateNeeds, kStagingClearNeeds, kNewOrderQueryNeeds,
                kOrderInsertNeeds, kSnapshotQueryNeeds, kLineInsertNeeds);

}  // namespace zv::merge
