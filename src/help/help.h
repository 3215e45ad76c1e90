// The help pages that F1 opens on the who-picks and combination screens.
#pragma once

#include <cstdint>
#include <optional>

#include "program/program.h"

namespace korvalen {

// F1: the flow goes on at the first page of the screen's help.
void TAPE_HELP_SUB_Z(Program& p);
void TAPE_F1(Program& p);
// The help pages' steps: draw the page shown, or take the key fed (PgUp and
// PgDn turn the page, Esc leaves); where the flow goes on. None when `at` is
// no step of the help pages.
Entry help_step(Program& p, Entry at, std::optional<uint16_t>& key);

}  // namespace korvalen
