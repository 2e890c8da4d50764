// The forms report "TqForms.RPT": a copy of the template "Report.FMT" followed
// by one paragraph per record of FORMS.DBF (number, tab, file name, indent,
// "description; comments", two hard returns). Deleted records are listed too.
#pragma once

#include "platform/status.h"
#include "textui/screen.h"

namespace tq {

inline constexpr uint8_t kReportTab[9] = {0xC1, 0x00, 0x40, 0x05, 0x40, 0x05, 0x0B, 0x00, 0xC1};
inline constexpr uint8_t kReportIndent[11] = {0xC2, 0x00, 0xB8, 0x0B, 0xA0, 0x0E,
                                              0xA0, 0x0E, 0x1F, 0x00, 0xC2};

// Written the safe way: on a failure the old report stays, and the status says
// why (a missing template has shown its message already).
Status WriteFormsReport(Session& session);

}  // namespace tq
