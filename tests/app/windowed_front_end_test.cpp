// What a window shows and when, whichever toolkit draws it: the order of the error box and the
// window, one box at a time, every error in the log, and a left-behind cycle that ends the
// program without waiting for a box.
#include "app/view/windowed_front_end.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace zv::app {
namespace {

// A toolkit that writes down what it was asked to do. Its box is dismissed at once; with
// `nobodyClicks` a box that opens ends the process with status 9 instead, where a real one
// would wait for ever.
class FakeToolkit : public WindowedFrontEnd {
  public:
    using WindowedFrontEnd::BoxDue;
    explicit FakeToolkit(const RecordLog& log) : WindowedFrontEnd(log) {}

    int Exec(Driver& /*driver*/) override { return 0; }
    void Post(std::function<void()> f) override { f(); }
    void WakeAt(Clock::time_point /*at*/) override {}

    std::vector<std::string> done;
    bool nobodyClicks = false;

  private:
    void PostBox() override { done.push_back("post box"); }
    void RunBox(const std::string& text, bool windowShown) override {
        done.push_back("box " + text + (windowShown ? " over the window" : " alone"));
        if (nobodyClicks)
            std::_Exit(9);
    }
    void ShowWindow(const WindowView& view) override { done.push_back("window " + view.state); }
    void Draw(const WindowView& /*view*/) override { done.push_back("draw"); }
    void Quit(int status) override { done.push_back("quit " + std::to_string(status)); }
};

std::string Read(const std::filesystem::path& path) {
    std::ifstream file(path);
    return std::string((std::istreambuf_iterator<char>(file)), {});
}

struct Case {
    const char* name;
    std::vector<std::string> calls;  // error TEXT, configured, box due, show, end
    std::vector<std::string> done;
};

TEST(WindowedFrontEnd, ShowsTheBoxAndTheWindowInTheirOrder) {
    const Case cases[] = {
        {"no error: the window at the end of the configuration step",
         {"configured", "show"},
         {"window waiting", "draw"}},
        {"the configuration step's error: its box first, the window after it",
         {"error E", "configured", "show", "box due"},
         {"post box", "box E alone", "window waiting"}},
        {"an error while the box is posted or open opens no second box",
         {"configured", "error A", "error B", "box due", "error C", "box due"},
         {"window waiting", "post box", "box A over the window", "post box",
          "box C over the window"}},
        {"nothing shows before the configuration step ended",
         {"show", "error A", "box due"},
         {"post box", "box A alone"}},
        {"a box posted when the program ends never opens",
         {"configured", "error A", "end", "box due", "error B"},
         {"window waiting", "post box", "quit 3"}},
    };
    for (const Case& c : cases) {
        const zv::test::TempDir dir("zv-windowed");
        const RecordLog log("zovu", dir / "zovu.log");
        FakeToolkit front(log);
        std::vector<std::string> errors;
        for (const std::string& call : c.calls) {
            if (call.starts_with("error ")) {
                errors.push_back(call.substr(6));
                front.ShowError(call.substr(6));
            } else if (call == "configured") {
                front.Configured();
            } else if (call == "box due") {
                front.BoxDue();
            } else if (call == "show") {
                front.Show(SyncState{});
            } else if (call == "end") {
                front.End(ExitStatus::ErrorReported);
            }
        }
        EXPECT_EQ(front.done, c.done) << c.name;
        // Every error is in the log, boxed or not.
        const std::string logged = Read(dir / "zovu.log");
        for (const std::string& error : errors)
            EXPECT_NE(logged.find("zovu: " + error + "\n"), std::string::npos) << c.name << logged;
    }
}

// A cycle left behind ends the program at once with its status, its words in the log, though
// the box of the error before it would never be dismissed.
TEST(WindowedFrontEndDeathTest, ALeftBehindCycleWaitsForNoBox) {
    const zv::test::TempDir dir("zv-windowed");
    const RecordLog log("zovu", dir / "state" / "zovu.log");
    EXPECT_EXIT(
        {
            FakeToolkit front(log);
            front.nobodyClicks = true;
            front.Configured();
            front.ShowError("The running cycle has not got on for 120 s");
            front.Abandon(ExitStatus::NotStarted);
        },
        testing::ExitedWithCode(1), "stopped while a server had not yet answered");
    const std::string logged = Read(dir / "state" / "zovu.log");
    EXPECT_NE(logged.find("zovu: The running cycle has not got on for 120 s\n"), std::string::npos)
        << logged;
    EXPECT_NE(logged.find("zovu: warning: stopped while a server had not yet answered"),
              std::string::npos)
        << logged;
}

}  // namespace
}  // namespace zv::app
