#pragma once

#include <optional>
#include <string>

namespace zv {

class ProductionConnection;

// A named server lock (GET_LOCK) on the production connection, so that one synchroniser at a
// time writes to a production database. The server keeps it for the session that took it, so
// it lasts while the connection lives, commits included, and goes with the session however
// that ends; a new session has to take it again.
class InstanceLock {
  public:
    InstanceLock(ProductionConnection& connection, std::string name);

    struct State {
        bool held = false;
        // The server's connection id of the session holding it, when another one does.
        std::optional<long long> holder;
    };

    // Takes the lock unless this session holds it already; never waits for it. Being the first
    // statement of a cycle on the connection it also tries the link: a session from an earlier
    // cycle whose server went away meanwhile is dropped and opened once again.
    State Take();

    const std::string& Name() const { return name_; }

  private:
    State Ask();

    ProductionConnection& connection_;
    std::string name_;
    std::string quoted_;
};

}  // namespace zv
