#pragma once

#include <QString>

#include <optional>
#include <string>

#include "fb/transaction.h"

namespace os::assets {

// The ids of the tax groups (AMGP) and book groups (AMG) are kept on assets,
// groups, card items and tax lines; these rules keep them pointing at a group
// that exists.
namespace classificationText {
inline const QString kTaxGroupOnAssets =
    QStringLiteral("Poreska grupa se koristi za osnovna sredstva. Brisanje nije dozvoljeno.");
inline const QString kTaxGroupOnGroups =
    QStringLiteral("Poreska grupa se koristi u grupama osnovnih sredstava. Brisanje nije dozvoljeno.");
inline const QString kTaxGroupOnLines =
    QStringLiteral("Poreska grupa se koristi u dokumentima poreske amortizacije. Brisanje nije dozvoljeno.");
inline const QString kBookGroupOnAssets =
    QStringLiteral("Amortizaciona grupa se koristi za osnovna sredstva. Brisanje nije dozvoljeno.");
inline const QString kBookGroupOnItems =
    QStringLiteral("Amortizaciona grupa se koristi u stavkama dokumenata. Brisanje nije dozvoljeno.");
}  // namespace classificationText

// Moves every reference to tax group `from` (OS.AMGPID, GRUPA.AMGPID and the
// lines of tax documents) to `to`, in the caller's transaction, so that the
// group's assets stay in the next computation. Throws fb::Error.
void moveTaxGroupReferences(fb::Transaction& tr, const std::string& from, const std::string& to);

// Why tax group `id` may not be deleted (the first use found), or nullopt
// when nothing refers to it. Throws fb::Error.
std::optional<QString> taxGroupInUse(fb::Transaction& tr, const std::string& id);

// The same for book group `id` (assets and card items). Its id changes
// reach OS, OSKART and AMGGOD through the database's cascading keys.
std::optional<QString> bookGroupInUse(fb::Transaction& tr, const std::string& id);

}  // namespace os::assets
