#include "forms/forms.h"
#include "program/constants.h"
#include "util/bytes.h"
#include "util/exits.h"

namespace korvalen {

const ChoiceRow TAPEOTOT[2] = {{'1', Entry::TAPE9000}, {'2', Entry::TAPEE000}};

namespace {
void field_error(Program& p, const char* message) {
  p.TAPE_ERROR_FOUND = 'y';
  show_error(p, message, field_cursor(current_field(p)));
}
}  // namespace

void GEN0_PR_REQU(Program& p) {
  p.TAPE_ERROR_FOUND = 'n';
  const FieldDescriptor& fd = current_field(p);
  CMPR(p.con, p.plan_at(fd.FDOFF), fd.FDLN, 0, p.CMPRGOOD);
  if (p.CMPRGOOD == 'y') field_error(p, "tape:  field is required$");
}

void GEN0_PR_RJPD(Program& p) {
  const FieldDescriptor& fd = current_field(p);
  uint8_t* data = p.plan_at(fd.FDOFF);
  uint16_t n = fd.FDLN;
  while (n > 0 && data[n - 1] == 0) --n;
  if (n > 0) MOVS(p.con, data, p.WK99_99 + (fd.FDLN - n), n);
  if (n < fd.FDLN) {
    FILK(p.con, p.WK99_99, static_cast<uint16_t>(fd.FDLN - n), fd.PAD);
    MOVS(p.con, p.WK99_99, data, fd.FDLN);
  }
}

void GEN0_PR_NUMB(Program& p) {
  p.TAPE_ERROR_FOUND = 'n';
  const FieldDescriptor& fd = current_field(p);
  if (fd.FDLN == 0) TAPEZFFE(p.con, "\n\rtape:  lnth of number cannot be 0 (gen0_pr_numb)$");
  const uint8_t* data = p.plan_at(fd.FDOFF);
  for (uint16_t i = 0; i < fd.FDLN; ++i) {
    if (data[i] < '0' || data[i] > '9') {
      field_error(p, "tape:  field must be numeric$");
      return;
    }
  }
}

void GEN0_PR_MINU(Program& p) {
  GEN0_PR_NUMB(p);
  if (p.TAPE_ERROR_FOUND == 'y') return;
  if (CMPS(p.con, p.WK99_99, bytes(ZEROS), 2) == Order::Less ||
      CMPS(p.con, p.WK99_99, bytes(FIFTY_NINE), 2) == Order::Greater)
    field_error(p, "tape:  field must be 0-59$");
}

void GEN0_PR_OTOV(Program& p) {
  p.TAPE_ERROR_FOUND = 'n';
  p.TAPE_NXT_JMP = Entry::None;
  const uint8_t c = p.plan_at(current_field(p).FDOFF)[0];
  for (int i = 0; i < 2; ++i) {
    if (p.OTOV_TBLADR[i].CHAR == c) {
      p.TAPE_NXT_JMP = p.OTOV_TBLADR[i].OFFS;
      return;
    }
  }
  p.TAPE_ERROR_FOUND = 'y';
  show_error(p, p.OTOV_MSGOFF, p.TAPE_CURR_CURSPOS);
}

}  // namespace korvalen
