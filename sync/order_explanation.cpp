/*
 * Builds, as one growing text, the account of a single order: what the ERP has, what production
 * has, what the next cycle would do and why the rest stays as it is. Each Tell method appends its
 * part to text_, so the order of the calls is the order of the report. TellErp and TellProduction
 * also store what they are given; TellNowhere, TellTrial and TellWhyNot read it and so come after
 * them. TellTrial notes in headerHeld_ whether the trial held the header back, which TellWhyNot
 * uses.
 */
#include "sync/order_explanation.h"

#include <algorithm>

#include "db/production/sql_literal.h"
#include "db/text.h"
#include "sync/key_text.h"

namespace zv {

namespace {

std::string Amount(const std::optional<double>& value) {
    return value ? FloatLiteral(*value) : "NULL";
}

std::string LineWord(std::size_t n) {
    return n == 1 ? "line " : "lines ";
}

// The field rules' refusal of the order's line `line` (empty: of its header), when they refuse it.
const OrderAsRead::Refused* RefusalOf(const OrderAsRead& read, const std::string& line) {
    // The pointer leads into read.refused and is good only while that list is left unchanged.
    const auto found = std::ranges::find(read.refused, line, &OrderAsRead::Refused::line);
    return found == read.refused.end() ? nullptr : &*found;
}

// What the line query made of a line: read, refused, or why not, as its ERP rows tell it.
std::string LineState(const ErpOrderLine& line, const OrderAsRead& read) {
    // What the query did comes first: a line it read is pending whatever its amounts say. The
    // checks after it look for the reason a line was not read, and their order matters, as the
    // later ones rely on the earlier.
    if (std::ranges::find(read.lines, line.line) != read.lines.end())
        return "pending";
    if (const auto* refused = RefusalOf(read, line.line))
        return "pending, but the field rules refuse a value of it: " + OneLine(refused->reason);
    // Has to come before the checks below, which dereference all three amounts.
    if (!line.quantity || !line.served || !line.cancelled)
        return "not pending: a quantity is NULL";
    if (*line.quantity <= 0)
        return "not pending: no quantity ordered";
    if (!line.Pending()) {
        // For a line no longer pending: served 0 and cancelled 10 is "cancelled", served 4 and
        // cancelled 6 is "served and cancelled", and cancelled 0 is "served".
        if (*line.cancelled > 0 && *line.served <= 0)
            return "not pending: cancelled";
        return *line.cancelled > 0 ? "not pending: served and cancelled" : "not pending: served";
    }
    if (!line.articleKnown)
        return "pending, but its article is not in the ERP's articulos: the line query does "
               "not read it";
    if (!line.remarkRow)
        return "pending, but it has no row in LinPedCli: the line query does not read it";
    // None of the values looked at here accounts for it, so the text states the bare fact.
    return "pending in ComPedCli, but the line query does not read it";
}

// The order in the ERP, and what the two queries of a cycle read of it.
void ErpPart(std::string& text, const ErpOrder& erp, const OrderAsRead& read) {
    if (erp.lines.empty()) {
        text += "ERP: no line in ComPedCli";
    } else {
        text += "ERP: " + std::to_string(erp.lines.size()) +
                (erp.lines.size() == 1 ? " line" : " lines") + " in ComPedCli, " +
                std::to_string(read.lines.size()) + " pending as a cycle reads them";
    }
    if (!erp.header)
        text += "; no header in cabpedcli";
    else
        text += "; header in cabpedcli (customer " + OneLine(erp.customer) + ")";
    // The empty line stands for the header. A refusal is told in place of the plainer "not read",
    // as it carries the reason.
    const auto* headerRefused = RefusalOf(read, "");
    if (headerRefused)
        text += ", but the field rules refuse a value of it: " + OneLine(headerRefused->reason);
    else if (erp.header && !read.header)
        text += ", not read by the header query";
    text += "\n";
    for (const ErpOrderLine& line : erp.lines) {
        text += "  line " + line.line + ": article " + OneLine(line.article) + ", quantity " +
                Amount(line.quantity) + ", served " + Amount(line.served) + ", cancelled " +
                Amount(line.cancelled) + ": " + LineState(line, read) + "\n";
    }
}

void ProductionPart(std::string& text, const ProductionOrder& production) {
    text += "pedidospendientes: " +
            (production.snapshotLines.empty()
                 ? std::string("no line")
                 : LineWord(production.snapshotLines.size()) + Listed(production.snapshotLines)) +
            "\n";
    // The std::string is needed: the conditional yields a character pointer, and a literal cannot
    // be added to one.
    text += std::string("pedidostmp: ") + (production.staged ? "staged" : "not staged") + "\n";
    text += "pedidos: " + (production.order ? production.order->values : "not there") + "\n";
    text += "lineaspedidos: " +
            (production.lines.empty() ? std::string("no line")
                                      : std::to_string(production.lines.size()) + " " +
                                            (production.lines.size() == 1 ? "line" : "lines")) +
            "\n";
    for (const ShownRow& line : production.lines)
        text += "  line " + line.key + ": " + line.values + "\n";
}

// What the dry run's keys say the next cycle would do with the order.
std::vector<std::string> NextCycle(const CycleKeys& keys, const OrderKey& key,
                                   const ErpOrder& erp) {
    // Each step starts with a bare verb, "put" or "add", because TellTrial writes "would" before
    // it.
    std::vector<std::string> told;
    // The numbers of this order's lines in a list of keys; keys of other orders and keys that name
    // no line are passed over. `line` is declared inside the loop so that no number is left over
    // from the key before.
    const auto lines = [&](const std::vector<std::string>& list) {
        std::vector<std::string> numbers;
        for (const std::string& k : list) {
            std::string line;
            if (NamesOrder(k, key, &line) && !line.empty())
                numbers.push_back(line);
        }
        return numbers;
    };
    // The counterpart for tables with one row for each order: a key counts only when it names the
    // order and no line.
    const auto names = [&](const std::vector<std::string>& list) {
        return std::ranges::any_of(list, [&](const std::string& k) {
            std::string line;
            return NamesOrder(k, key, &line) && line.empty();
        });
    };
    // A row deleted and inserted again is one whose values changed in the ERP.
    const auto in = lines(keys.snapshot.inserted);
    const auto out = lines(keys.snapshot.deleted);
    std::vector<std::string> added;
    std::vector<std::string> removed;
    std::vector<std::string> rewritten;
    for (const std::string& line : in)
        (std::ranges::find(out, line) == out.end() ? added : rewritten).push_back(line);
    for (const std::string& line : out) {
        if (std::ranges::find(in, line) == in.end())
            removed.push_back(line);
    }
    if (!added.empty())
        told.push_back("put " + LineWord(added.size()) + Listed(added) + " into pedidospendientes");
    if (!rewritten.empty()) {
        told.push_back("write " + LineWord(rewritten.size()) + Listed(rewritten) +
                       " anew in pedidospendientes, as the ERP changed them");
    }
    if (!removed.empty()) {
        told.push_back("take " + LineWord(removed.size()) + Listed(removed) +
                       " out of pedidospendientes");
    }
    // The same reading as for the lines: a key in both lists is a row written anew.
    const bool staged = names(keys.staging.inserted);
    const bool unstaged = names(keys.staging.deleted);
    if (staged && unstaged)
        told.push_back("write the order anew in pedidostmp, as the ERP changed its header");
    else if (staged)
        told.push_back("stage the order in pedidostmp");
    else if (unstaged)
        told.push_back("take the order out of pedidostmp");
    // The order's articles, by the company and the codes its lines name.
    std::vector<std::string> articles;
    for (const ErpOrderLine& line : erp.lines) {
        // An article's key does not name an order, so it is rebuilt from the company and the
        // line's article, and compared with the padding taken off both sides.
        const KeyCell cells[] = {{key.company, true}, {line.article, true}};
        const std::string article = KeyTextUnpadded(KeyText(cells));
        const auto ofLine = [&](const std::string& k) { return KeyTextUnpadded(k) == article; };
        std::string step;
        if (std::ranges::any_of(keys.articles, ofLine))
            step = "add the article " + OneLine(line.article) + " to articulos";
        else if (std::ranges::any_of(keys.descriptions, ofLine))
            step = "change the description of the article " + OneLine(line.article);
        // Several lines may name the same article; its step is told once.
        if (!step.empty() && std::ranges::find(articles, step) == articles.end())
            articles.push_back(step);
    }
    told.insert(told.end(), articles.begin(), articles.end());
    if (names(keys.orders))
        told.push_back("add the order to pedidos");
    if (const auto added = lines(keys.orderLines); !added.empty())
        told.push_back("add " + LineWord(added.size()) + Listed(added) + " to lineaspedidos");
    return told;
}

// What the trial held back of the order, and why.
std::vector<std::string> HeldBackSteps(const std::vector<HeldRow>& held, const OrderKey& key) {
    // Filled in step with the rows returned: lines[i] belongs to rows[i] and is empty for the
    // header.
    std::vector<std::string> lines;
    const std::vector<HeldRow> rows = HeldOfOrder(held, key, &lines);
    std::vector<std::string> told;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        told.push_back("hold back " +
                       (lines[i].empty() ? std::string("the order's header") : "line " + lines[i]) +
                       " (" + rows[i].table + "): " + OneLine(rows[i].reason));
    }
    return told;
}

// Why the order's rows in production stay as they are, from what the cycle's queries read and
// whether the trial held its header back.
void WhyNotPart(std::string& text, const ErpOrder& erp, const OrderAsRead& read, bool headerHeld,
                const ProductionOrder& production) {
    // The cases exclude one another: nothing read, then a header without lines, then lines without
    // a header, and last both read but the header held back by the trial.
    if (read.lines.empty() && !read.header) {
        text += read.refused.empty()
                    ? "  no line of it is pending as a cycle reads them: a cycle does not copy it"
                    : "  what a cycle reads of it, the field rules refuse: it holds that back and "
                      "copies nothing of it";
        // Finishes the sentence begun above; both branches end the line.
        text += production.order || !production.lines.empty()
                    ? ", and what production has of it stays\n"
                    : "\n";
    } else if (read.lines.empty()) {
        // A refusal with an empty line is the header's, so only those that name a line count here.
        const bool held = std::ranges::any_of(
            read.refused, [](const OrderAsRead::Refused& r) { return !r.line.empty(); });
        text += std::string(held ? "  its lines are held back"
                                 : "  the line query reads no line of it") +
                ", but the header query reads its header: the order is staged and goes to pedidos "
                "without its lines\n";
    } else if (!read.header && RefusalOf(read, "")) {
        text +=
            "  its header is held back, so the order is not staged and pedidos does not get "
            "it\n";
    } else if (!read.header) {
        text += erp.header ? "  the header query does not read its header, so the order is not "
                             "staged and pedidos does not get it\n"
                           : "  without a header in cabpedcli the order is not staged, so "
                             "pedidos does not get it\n";
    } else if (headerHeld) {
        text +=
            "  its header is held back, so the order is neither staged nor added to pedidos; "
            "its lines go on\n";
    }
    // Outside the chain above: what production already has is told whichever case applied.
    if (production.order)
        text += "  the order is already in pedidos: a cycle never changes an existing order\n";
    if (!production.lines.empty())
        text += "  lines already in lineaspedidos are never changed\n";
}

}  // namespace

OrderExplanation::OrderExplanation(const OrderKey& key)
    : key_(key), text_("order " + OrderKeyText(key) + "\n") {}

void OrderExplanation::TellErp(ErpOrder erp, OrderAsRead read) {
    // Moved into the members before the part is written: the later parts need them, and the
    // parameters no longer hold the order after the move.
    erp_ = std::move(erp);
    read_ = std::move(read);
    ErpPart(text_, erp_, read_);
}

void OrderExplanation::TellProduction(ProductionOrder production) {
    production_ = std::move(production);
    ProductionPart(text_, production_);
}

bool OrderExplanation::TellNowhere() {
    // A single trace in either database makes this false, even a header without lines or a line
    // without its order.
    const bool nowhere = erp_.lines.empty() && !erp_.header && production_.snapshotLines.empty() &&
                         !production_.staged && !production_.order && production_.lines.empty();
    if (nowhere)
        text_ += "neither database has this order\n";
    return nowhere;
}

void OrderExplanation::TellTrialHeading() {
    // TellTrial and TellTrialFailed both begin with this call, so a caller that also made it would
    // get the heading twice.
    text_ += "the next cycle (tried as --dry-run does, and rolled back):\n";
}

void OrderExplanation::TellTrial(const CycleKeys& keys, const std::vector<HeldRow>& held) {
    TellTrialHeading();
    std::vector<std::string> heldLines;
    HeldOfOrder(held, key_, &heldLines);
    // An empty entry is the order's header. It is kept for TellWhyNot, which otherwise knows only
    // what the queries read and refused.
    headerHeld_ = std::ranges::find(heldLines, "") != heldLines.end();
    std::vector<std::string> told = NextCycle(keys, key_, erp_);
    // Rows held back follow the writes and count as steps, so "would write nothing" appears only
    // when there are none of either.
    for (std::string& step : HeldBackSteps(held, key_))
        told.push_back(std::move(step));
    if (told.empty())
        text_ += "  would write nothing for this order\n";
    for (const std::string& step : told)
        text_ += "  would " + step + "\n";
}

void OrderExplanation::TellTrialFailed(std::string_view message) {
    TellTrialHeading();
    text_ += "  would fail, and so copy nothing of any order: " + OneLine(message) + "\n";
}

void OrderExplanation::TellWhyNot() {
    WhyNotPart(text_, erp_, read_, headerHeld_, production_);
}

}  // namespace zv
