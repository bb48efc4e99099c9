#pragma once

#include <string>
#include <vector>

namespace zv {

class MysqlSession;

// A production table and its storage engine.
struct TableEngine {
    std::string table;
    std::string engine;
};

// The tables a cycle writes whose storage engine cannot roll back (MyISAM, Aria, MEMORY): their
// rows count as each statement runs, whatever becomes of the transaction. Views are left out.
std::vector<TableEngine> TablesWithoutTransactions(MysqlSession& session);

// Throws, naming them, when there are such tables: for a run that must leave nothing behind.
void RequireTransactions(MysqlSession& session);

}  // namespace zv
