#pragma once

// Moved to app/commands/; kept until its includers name the new place.
#include "app/commands/site_check_command.h"
