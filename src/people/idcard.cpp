#include "people/idcard.h"

#include <QString>

#include "base/interaction.h"

namespace os::people {

// Until the card's report is built the command says so instead of printing nothing.
void printIdCard(QWidget*, int)
{
    base::Interaction::current().message(base::MessageKind::Information,
                                         QStringLiteral("Stampa ID kartice nije dostupna."));
}

}  // namespace os::people
