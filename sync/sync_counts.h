#pragma once

namespace zv {

// What bringing one table in step with the ERP did to it.
struct SyncCounts {
    long long kept = 0;
    long long deleted = 0;
    long long inserted = 0;
    bool rewritten = false;  // cleared and written in full
};

}  // namespace zv
