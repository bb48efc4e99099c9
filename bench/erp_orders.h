#pragma once

namespace zv::bench {

class OdbcLink;

// Replaces the ERP stand-in's rows with an order book of `lines` pending lines: about five an
// order, 300 articles, a tenth as many lines again already served, texts of realistic lengths
// with letters outside ASCII, quotes and backslashes. The same `lines` gives the same rows.
void LoadErpOrders(OdbcLink& erp, int lines);

}  // namespace zv::bench
