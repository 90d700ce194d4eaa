#pragma once

#include <QDateTime>
#include <QString>

namespace os::base {

// The distance between a moment and now in its largest whole unit: "za 3
// dana." ahead, "pre 5 minuta." past; days when at least one whole day lies
// between, else hours, minutes or seconds; empty under one second.
QString relativeTimeText(const QDateTime& moment, const QDateTime& now);

}  // namespace os::base
