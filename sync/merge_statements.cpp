#include "sync/merge_statements.h"

#include "db/production/production_dataset.h"

namespace zv::merge {

namespace {

void Replace(ProductionDataset& qaux, std::string_view text) {
    qaux.Close();
    qaux.SQL.Clear();
    qaux.SQL.Add(text);
}

}  // namespace

long long Run(ProductionDataset& qaux, std::string_view statement) {
    Replace(qaux, statement);
    qaux.ExecSQL();
    return qaux.RowsAffected();
}

bool Ask(ProductionDataset& qaux, std::string_view query) {
    Replace(qaux, query);
    qaux.Open();
    return qaux.RecordCount() > 0;
}

}  // namespace zv::merge
