#pragma once

// Moved to app/commands/; kept until its includers name the new place.
#include "app/commands/dry_run_command.h"
