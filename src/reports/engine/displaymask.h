#pragma once

#include <QString>

#include "reports/engine/reportvalue.h"

namespace os::reports {

// Text of a value under a display mask. Numbers take "###,###,##0.00" style
// masks (exact, no double in between); dates take "dd.mm.yyyy hh:nn:ss"
// style masks, where "mm" after an hour means minutes as well as "nn";
// texts and an empty mask give the plain text.
QString applyDisplayMask(const ReportValue& value, const QString& mask);

// The date mask above in Qt's own notation.
QString dateMaskToQt(const QString& mask);

}  // namespace os::reports
