// An order's road as --explain tells it, made from what was read of it without a server: each
// state a line can be in, what the trial's keys say the next cycle would do, and why rows stay.
#include "sync/order_explanation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zv {
namespace {

// The expected texts below spell this key out, as E1/A/2026/1001 or inside quoted key tuples, so a
// change here has to be made there too.
const OrderKey kKey{"E1", "A", 2026, 1001};

// A nullopt quantity stands for a NULL in the ERP. The two flags at the end, articleKnown and
// remarkRow, are both true, so a case about one of them only has to turn that one off.
ErpOrderLine Line(std::string number, std::optional<double> quantity, std::optional<double> served,
                  std::optional<double> cancelled) {
    return {std::move(number), "TOR-M8", quantity, served, cancelled, true, true};
}

// The text of a line of an order the line query reads nothing of, with a header.
std::string ToldLine(const ErpOrderLine& line, const OrderAsRead& read = {}) {
    OrderExplanation told(kKey);
    // One line, a header, and the customer's name: with the header there, the only thing that
    // varies between callers is the line and what was read of it.
    told.TellErp({{line}, true, "Talleres"}, read);
    const std::string& text = told.Text();
    // The two blanks in front are part of the search: they mark the indented text of a line and
    // skip the word "lines" in the ERP summary above it.
    const std::size_t at = text.find("  line ");
    // If no line was told, the whole text is returned, so that the failed expectation shows it;
    // substr would throw on npos.
    return at == std::string::npos ? text : text.substr(at);
}

// The numbers are ordered, served and cancelled, and a line is pending while something is left of
// the first: 3 - 1 - 2 leaves nothing, so that line is "served and cancelled", while 3 - 0 - 0 is
// pending. A NULL in any of those tried keeps the line from being pending.
TEST(OrderExplanation, TellsWhyEachLineIsOrIsNotPending) {
    const auto unknown = [] {
        ErpOrderLine line = Line("1", 3, 0, 0);
        line.articleKnown = false;
        return line;
    }();
    // Apart from the flag this is the plain pending line of the last case, so the difference in
    // the text comes from the flag alone.
    const auto noRemark = [] {
        ErpOrderLine line = Line("1", 3, 0, 0);
        line.remarkRow = false;
        return line;
    }();
    const struct {
        ErpOrderLine line;
        const char* state;
    } cases[] = {
        {Line("1", std::nullopt, 0, 0), "not pending: a quantity is NULL"},
        {Line("1", 3, std::nullopt, 0), "not pending: a quantity is NULL"},
        {Line("1", 0, 0, 0), "not pending: no quantity ordered"},
        {Line("1", 3, 3, 0), "not pending: served"},
        {Line("1", 3, 0, 3), "not pending: cancelled"},
        {Line("1", 3, 1, 2), "not pending: served and cancelled"},
        {unknown,
         "pending, but its article is not in the ERP's articulos: the line query does not read "
         "it"},
        {noRemark, "pending, but it has no row in LinPedCli: the line query does not read it"},
        {Line("1", 3, 0, 0), "pending in ComPedCli, but the line query does not read it"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state);
        const std::string told = ToldLine(c.line);
        // The ": " in front makes the state the whole end of the line. Without it an expected
        // "pending, ..." would also be found at the end of a text that says "not pending, ...".
        EXPECT_TRUE(told.ends_with(std::string(": ") + c.state + "\n")) << told;
    }
    // What the line query read wins over what the ERP's columns say; a refusal is told on one
    // line.
    EXPECT_EQ(ToldLine(Line("1", 3, 0, 0), {{"1"}, true, {}}),
              "  line 1: article TOR-M8, quantity 3, served 0, cancelled 0: pending\n");
    // The line is in the refusals and not among the lines read, which is what makes it refused.
    // The line break inside the reason has to come out as a blank, or one line of the report would
    // become two.
    EXPECT_EQ(ToldLine(Line("1", 2.5, 0, 0), {{}, true, {{"1", "too\nlong"}}}),
              "  line 1: article TOR-M8, quantity 2.5, served 0, cancelled 0: pending, but the "
              "field rules refuse a value of it: too long\n");
}

// TellNowhere both answers and writes: for the first order it returns true and adds the closing
// sentence, for the second it returns false and the text ends with the line rows.
TEST(OrderExplanation, TellsTheOrderInBothDatabasesOrThatNeitherHasIt) {
    OrderExplanation nowhere(kKey);
    nowhere.TellErp({}, {});
    nowhere.TellProduction({});
    EXPECT_TRUE(nowhere.TellNowhere());
    EXPECT_EQ(nowhere.Text(),
              "order E1/A/2026/1001\n"
              "ERP: no line in ComPedCli; no header in cabpedcli\n"
              "pedidospendientes: no line\n"
              "pedidostmp: not staged\n"
              "pedidos: not there\n"
              "lineaspedidos: no line\n"
              "neither database has this order\n");

    OrderExplanation there(kKey);
    there.TellErp({{Line("1", 3, 0, 0), Line("2", 1, 1, 0)}, true, "Talleres\r\nNorte"},
                  {{"1"}, false, {{"", "bad date"}}});
    // The lines in pedidospendientes, whether the order is staged, its row in pedidos, and its
    // rows in lineaspedidos. The second text of a ShownRow is the one that gets printed.
    there.TellProduction({{"1", "2"}, true, ShownRow{"", "nomcliente='Talleres'"}, {{"1", "x=1"}}});
    EXPECT_FALSE(there.TellNowhere());
    EXPECT_EQ(there.Text(),
              "order E1/A/2026/1001\n"
              "ERP: 2 lines in ComPedCli, 1 pending as a cycle reads them; header in cabpedcli "
              "(customer Talleres Norte), but the field rules refuse a value of it: bad date\n"
              "  line 1: article TOR-M8, quantity 3, served 0, cancelled 0: pending\n"
              "  line 2: article TOR-M8, quantity 1, served 1, cancelled 0: not pending: served\n"
              "pedidospendientes: lines 1 and 2\n"
              "pedidostmp: staged\n"
              "pedidos: nomcliente='Talleres'\n"
              "lineaspedidos: 1 line\n"
              "  line 1: x=1\n");
}

// Keys as a dry run lists them: the order's, and one of another order that must not count.
TEST(OrderExplanation, TellsWhatTheTrialsKeysSayOfThisOrderOnly) {
    // Blanks pad the codes here but not in the line keys below, and both forms have to be
    // recognised as this order.
    const std::string order = "('E1        ', 'A ', 2026, 1001)";
    const auto line = [](int n) { return "('E1', 'A', 2026, 1001, " + std::to_string(n) + ")"; };
    // 10011 begins with 1001, so comparing only the start of the key would wrongly take this line
    // as one of the order's.
    const std::string other = "('E1', 'A', 2026, 10011, 1)";
    CycleKeys keys;
    keys.snapshot.inserted = {line(1), line(2), other};
    keys.snapshot.deleted = {line(2), line(3)};
    keys.staging.inserted = {order};
    keys.staging.deleted = {order};
    // An article's key carries no order number. What ties it to this order is TOR-M8, the article
    // of the line given to TellErp, once the padding is gone.
    keys.articles = {"('E1  ', 'TOR-M8  ')"};
    // Only the other order is added to pedidos, so no sentence about adding this one is expected.
    keys.orders = {"('E1', 'A', 2026, 10011)"};
    keys.orderLines = {line(1), line(4)};
    // Held rows name their order with slashes instead of a quoted tuple. The first holds back this
    // order's header, which also brings the sentence that its lines go on; the second belongs to
    // 10011 and must leave no trace.
    const std::vector<HeldRow> held = {
        {HeldRow::Unit::Header, "E1/A/2026/1001", "pedidos", "Data too long", {}},
        {HeldRow::Unit::Line, "E1/A/2026/10011/1", "lineaspedidos", "other order", {}},
    };
    OrderExplanation told(kKey);
    told.TellErp({{Line("1", 3, 0, 0)}, true, "T"}, {{"1"}, true, {}});
    told.TellProduction({});
    told.TellTrial(keys, held);
    told.TellWhyNot();
    const std::string& text = told.Text();
    EXPECT_NE(
        text.find("the next cycle (tried as --dry-run does, and rolled back):\n"
                  "  would put line 1 into pedidospendientes\n"
                  "  would write line 2 anew in pedidospendientes, as the ERP changed them\n"
                  "  would take line 3 out of pedidospendientes\n"
                  "  would write the order anew in pedidostmp, as the ERP changed its header\n"
                  "  would add the article TOR-M8 to articulos\n"
                  "  would add lines 1 and 4 to lineaspedidos\n"
                  "  would hold back the order's header (pedidos): Data too long\n"
                  "  its header is held back, so the order is neither staged nor added to "
                  "pedidos; its lines go on\n"),
        std::string::npos)
        << text;
    // The search above would pass with extra text around the passage, so the other order's reason
    // is looked for separately.
    EXPECT_EQ(text.find("other order"), std::string::npos) << text;
}

// Each case is what was in the ERP, what a cycle read of it and what production has, with the
// exact reasons that must follow. In the second of these an empty value means that neither the
// lines nor the header were read.
TEST(OrderExplanation, SaysWhyRowsStayAsTheyAre) {
    const ErpOrder withHeader{{Line("1", 3, 0, 0)}, true, "T"};
    const ErpOrder headless{{Line("1", 3, 0, 0)}, false, ""};
    // Neither pending nor staged, yet with a row in pedidos and one in lineaspedidos, so each of
    // those tables gives a reason of its own.
    const ProductionOrder copied{{}, false, ShownRow{"", "a=1"}, {{"1", "b=2"}}};
    const struct {
        const char* name;
        ErpOrder erp;
        OrderAsRead read;
        ProductionOrder production;
        const char* why;
    } cases[] = {
        {"nothing read",
         withHeader,
         {},
         copied,
         "  no line of it is pending as a cycle reads them: a cycle does not copy it, and what "
         "production has of it stays\n"
         "  the order is already in pedidos: a cycle never changes an existing order\n"
         "  lines already in lineaspedidos are never changed\n"},
        {"everything refused",
         withHeader,
         {{}, false, {{"1", "r"}}},
         {},
         "  what a cycle reads of it, the field rules refuse: it holds that back and copies "
         "nothing of it\n"},
        {"header alone",
         withHeader,
         {{}, true, {}},
         {},
         "  the line query reads no line of it, but the header query reads its header: the order "
         "is staged and goes to pedidos without its lines\n"},
        {"lines held, header read",
         withHeader,
         {{}, true, {{"1", "r"}}},
         {},
         "  its lines are held back, but the header query reads its header: the order is staged "
         "and goes to pedidos without its lines\n"},
        {"header refused",
         withHeader,
         {{"1"}, false, {{"", "r"}}},
         {},
         "  its header is held back, so the order is not staged and pedidos does not get it\n"},
        {"header not read",
         withHeader,
         {{"1"}, false, {}},
         {},
         "  the header query does not read its header, so the order is not staged and pedidos "
         "does not get it\n"},
        {"no header",
         headless,
         {{"1"}, false, {}},
         {},
         "  without a header in cabpedcli the order is not staged, so pedidos does not get it\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OrderExplanation told(kKey);
        told.TellErp(c.erp, c.read);
        told.TellProduction(c.production);
        // A failed trial leaves no keys to explain from, so the reasons have to come from what
        // TellErp and TellProduction were given.
        told.TellTrialFailed("lost\nthe link");
        // Taken before TellWhyNot appends to the text, so that its part can be cut off and
        // compared alone.
        const std::string before = told.Text();
        told.TellWhyNot();
        EXPECT_TRUE(
            before.ends_with("the next cycle (tried as --dry-run does, and rolled back):\n"
                             "  would fail, and so copy nothing of any order: lost the "
                             "link\n"))
            << before;
        // Compared whole and not searched, so a reason too many fails the case as well as a
        // missing one.
        EXPECT_EQ(told.Text().substr(before.size()), c.why);
    }
}

}  // namespace
}  // namespace zv
