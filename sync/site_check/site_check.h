#pragma once

#include <functional>
#include <string>

namespace zv {

class CodePage;
class ErpConnection;
class InstanceLock;
class ProductionConnection;

// One finding of a site check: a subject ("rights on articulos") and what was found, in words a
// site administrator can act on.
struct CheckLine {
    enum class Outcome {
        Ok,
        Warning,  // works, but worth a look; passes
        Failed,
        Skipped,  // not checked: something it needs failed before; does not pass
    };
    Outcome outcome;
    std::string subject;
    std::string text;
};

// Checks, with the connections configured as a cycle has them, everything a cycle needs: both
// servers reached, the production link's TLS, the two ERP queries and their fields, the five
// production tables' columns and engines, the rights a cycle uses, and the lock. It writes
// nothing: the queries only read, and a named lock is taken and let go at once.
class SiteCheck {
  public:
    using Tell = std::function<void(const CheckLine&)>;

    SiteCheck(ErpConnection& erp, ProductionConnection& production, InstanceLock& lock,
              const CodePage& ansi);

    // Tells every line as its check ends; true when every check passed (warnings pass).
    bool Run(const Tell& tell);

  private:
    ErpConnection& erp_;
    ProductionConnection& production_;
    InstanceLock& lock_;
    const CodePage& ansi_;
};

}  // namespace zv
