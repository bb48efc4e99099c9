/*
 * Keeps the running figures and writes them out as text. CountCycle overwrites the gauges with the
 * last cycle's values but adds its rows to the totals. MetricsText then goes through the families
 * one by one with a Text, which remembers the name given to Family and puts it on the samples that
 * follow, so a Family call has to come before its samples.
 */
#include "app/run/metrics.h"

#include <charconv>

namespace zv::app {

namespace {

// A label value with its backslashes, quotes and line feeds escaped.
std::string LabelValue(std::string_view value) {
    std::string escaped;
    // Goes character by character, so an added backslash is not escaped again: C:\zv becomes
    // C:\\zv.
    for (const char c : value) {
        if (c == '\\') {
            escaped += "\\\\";
        } else if (c == '"') {
            escaped += "\\\"";
        } else if (c == '\n') {
            escaped += "\\n";
        } else {
            escaped += c;
        }
    }
    return escaped;
}

std::string Number(double value) {
    char digits[32];
    // Without a precision, to_chars gives the shortest digits that read back as the same double,
    // with a point whatever the locale. 0.035 stays 0.035, and a round value may take an exponent,
    // as 1700000000 does with 1.7e+09. The longest such text fits in the 32 characters.
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    return std::string(digits, end);
}

class Text {
  public:
    explicit Text(const Metrics& metrics)
        : labels_("config=\"" + LabelValue(metrics.config) + "\"") {}

    void Family(std::string_view name, std::string_view type, std::string_view help) {
        name_ = "zovudevoziz_" + std::string(name);
        text_ += "# HELP " + name_ + " " + std::string(help) + "\n";
        text_ += "# TYPE " + name_ + " " + std::string(type) + "\n";
    }
    // `labels` is put straight after the config label, so it must be empty or begin with a comma,
    // and its values must need no escaping, as only the config goes through LabelValue.
    void Sample(const std::string& value, const std::string& labels = {}) {
        text_ += name_ + "{" + labels_ + labels + "} " + value + "\n";
    }
    void Sample(long long value) { Sample(std::to_string(value)); }
    // Moves the text out, so it has to be the last call on the object.
    std::string Done() { return std::move(text_); }

  private:
    std::string labels_;
    std::string name_;
    std::string text_;
};

}  // namespace

void CountCycle(Metrics& metrics, const CycleReport& report) {
    // From milliseconds to seconds: 35 ms is kept as 0.035.
    metrics.lastDuration = static_cast<double>(report.duration.count()) / 1000.0;
    metrics.pendingLines = report.lines;
    metrics.pendingHeaders = report.headers;
    const std::vector<WrittenRows> counts = RowsWritten(report);
    // Rows are matched by position alone. Both lists come from RowsWritten, the one in Metrics
    // from an empty report, so the same index has to mean the same table and operation in each;
    // the second bound keeps a shorter list from being read past its end.
    for (std::size_t i = 0; i < metrics.rows.size() && i < counts.size(); ++i)
        metrics.rows[i].rows += counts[i].rows;
}

std::string MetricsText(const Metrics& m) {
    Text text(m);
    text.Family("last_success_timestamp_seconds", "gauge",
                "Unix time at which the last cycle that wrote ended without an error (0: none "
                "yet).");
    text.Sample(Number(m.lastSuccess));
    text.Family("last_cycle_timestamp_seconds", "gauge",
                "Unix time at which the last cycle ended, however it ended (0: none yet).");
    text.Sample(Number(m.lastCycleEnd));
    text.Family("cycle_duration_seconds", "gauge",
                "How long the last cycle that ended without an error took.");
    text.Sample(Number(m.lastDuration));
    text.Family("rows_written_total", "counter",
                "Rows a cycle wrote to a production table, by statement, since the program "
                "started.");
    // All these samples share one family and differ only in their table and operation labels.
    for (const WrittenRows& r : m.rows) {
        text.Sample(std::to_string(r.rows), ",table=\"" + std::string(r.table) + "\",operation=\"" +
                                                std::string(r.operation) + "\"");
    }
    text.Family("pending_lines", "gauge", "Pending order lines the last cycle read from the ERP.");
    text.Sample(m.pendingLines);
    text.Family("pending_headers", "gauge",
                "Headers of orders with pending lines the last cycle read from the ERP.");
    text.Sample(m.pendingHeaders);
    text.Family("cycles_total", "counter",
                "Cycles run since the program started, failed ones included.");
    text.Sample(m.cycles);
    text.Family("cycles_failed_total", "counter",
                "Cycles that ended in an error since the program started.");
    text.Sample(m.failed);
    text.Family("standby", "gauge",
                "1 while another synchroniser holds the production database and this one writes "
                "nothing.");
    text.Sample(m.standby ? 1 : 0);
    text.Family("held_back_rows", "gauge",
                "Pending lines and order headers production or the value rules refuse, left out "
                "of every cycle until they go through.");
    text.Sample(m.heldBack);
    text.Family("held_back_total", "counter",
                "Rows held back for the first time since the program started.");
    text.Sample(m.holds);
    text.Family("released_total", "counter",
                "Held-back rows that went through since the program started.");
    text.Sample(m.releases);
    return text.Done();
}

}  // namespace zv::app
