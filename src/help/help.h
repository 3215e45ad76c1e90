// The help pages that F1 opens on the who-picks and combination screens.
#pragma once

#include "program/program.h"

namespace korvalen {

void TAPE_HELP_SUB_Z(Program& p);
void TAPE_F1(Program& p);

}  // namespace korvalen
