#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

#include "db/dbcontext.h"

namespace os::db {

// The text stored in WEB_MSGS.PORUKA: up to the first two "\n\r" dropped,
// the rest of them ";", at most 150 characters (147 and "...").
QString webMessageText(const QString& text);

// PostWebMessage: one WEB_MSGS row on the configuration database, committed;
// the time written, or nullopt when the text is blank. A database error is
// thrown (fb::Error).
std::optional<QDateTime> postWebMessage(DbContext& cx, int status, int type, int fromUser, int toUser, int priority,
                                        const QString& text, const QString& tag);

}  // namespace os::db
