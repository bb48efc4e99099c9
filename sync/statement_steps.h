#pragma once

#include <string_view>

namespace zv {

class ProductionDataset;

// Runs a statement through the auxiliary query: close it, replace its text, execute.
// Returns the rows the server reports as affected.
long long Run(ProductionDataset& qaux, std::string_view statement);

// Asks a guard query through the auxiliary query: close it, replace its text, open it.
// The guard holds when the query returned any row; qaux stays open on that result.
bool Ask(ProductionDataset& qaux, std::string_view query);

}  // namespace zv
