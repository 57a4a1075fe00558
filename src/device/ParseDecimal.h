#pragma once
// The rule for decimal numbers typed by the user (frequency box, operation panel).
// Accepts "," "-" "." or "/" as the decimal separator, so 12.5, 12,5, 12/5 and 12-5 all
// read as twelve and a half; a leading "-" makes the number negative.

#include <QString>

bool parseDecimal(const QString& text, double* value);
