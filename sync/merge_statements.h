#pragma once

#include <string_view>

namespace zv {
class MysqlSession;
}

namespace zv::merge {

// Runs a statement; returns the rows the server reports as affected.
long long Run(MysqlSession& session, std::string_view statement);

// Asks a guard query: it holds when the query returned any row.
bool Ask(MysqlSession& session, std::string_view query);

// Every statement and guard query a cycle runs on the production database, in the order the
// cycle uses them. Texts are fixed: no value from outside ever enters them.

inline constexpr std::string_view kSnapshotClear = "delete from pedidospendientes";

inline constexpr std::string_view kNewArticleQuery =
    "SELECT DISTINCT ide,idart,desart,'' as observaciones FROM pedidospendientes where "
    "(ide,idart) not in (select ide,id from articulos) order by idart";

inline constexpr std::string_view kArticleInsert =
    "insert into articulos SELECT DISTINCT ide,idart,desart,'' as observaciones FROM "
    "pedidospendientes where (ide,idart) not in (select ide,id from articulos) order by idart";

inline constexpr std::string_view kArticleDescriptionUpdate =
    "update articulos a set a.descripcion=(SELECT desart FROM pedidospendientes p where "
    "a.ide=p.ide and a.id=p.idart limit 1) where (a.ide,a.id) in (select DISTINCT ide,idart from "
    "pedidospendientes)";

inline constexpr std::string_view kStagingClear = "delete from pedidostmp";

inline constexpr std::string_view kNewOrderQuery =
    "SELECT DISTINCT ide,idser,anyo,id FROM pedidostmp where (ide,idser,anyo,id) not in (select "
    "ide,idser,anyo,id from pedidos)";

inline constexpr std::string_view kOrderInsert =
    "insert into pedidos SELECT * FROM pedidostmp where (ide,idser,anyo,id) not in (select "
    "ide,idser,anyo,id from pedidos)";

inline constexpr std::string_view kSnapshotQuery = "select * from pedidospendientes";

inline constexpr std::string_view kLineInsert =
    "insert into lineaspedidos SELECT * FROM pedidospendientes where "
    "(ide,ids,idanyo,idped,idlinped) "
    "not in (select ide,idser,anyo,idp,id from lineaspedidos)";

// No line follow-up statement: lines already in production never change.

}  // namespace zv::merge
