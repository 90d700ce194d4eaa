/*
 * Logs the failure with its location as a warning, then shows the exception's text to the user as
 * an error.
 */
#include "base/failure.h"

#include <QtGlobal>

#include "base/interaction.h"

namespace os::base {

void reportFailure(const char* where, const std::exception& e)
{
    qWarning("%s: %s", where, e.what());
    Interaction::current().message(MessageKind::Error, QString::fromUtf8(e.what()));
}

}  // namespace os::base
