/*
 * Checks and moves the references to tax and book groups, using single-row queries and updates run
 * in the caller's transaction.
 */
#include "assets/core/classificationids.h"

#include "fb/statement.h"

namespace os::assets {

namespace {

// True when the query returns any row. The FIRST 1 queries stop at the first match.
bool used(fb::Transaction& tr, const char* sql, const std::string& id)
{
    return fb::selectValue(tr, sql, {{"ID", id}}).has_value();
}

}  // namespace

void moveTaxGroupReferences(fb::Transaction& tr, const std::string& from, const std::string& to)
{
    // Moving to the same id would change nothing, so no statement is run.
    if (from == to)
        return;
    // The tables are updated in turn. A failure throws partway through, leaving the rollback to
    // the caller's transaction.
    for (const char* sql : {"UPDATE OS SET AMGPID = :TO_ID WHERE AMGPID = :FROM_ID",
                            "UPDATE GRUPA SET AMGPID = :TO_ID WHERE AMGPID = :FROM_ID",
                            "UPDATE OS_AMORT_P SET AMGPID = :TO_ID WHERE AMGPID = :FROM_ID"})
        fb::Statement(tr, sql).set("TO_ID", to).set("FROM_ID", from).execute();
}

std::optional<QString> taxGroupInUse(fb::Transaction& tr, const std::string& id)
{
    // The order of the checks decides which message is reported when several tables refer to the
    // group.
    if (used(tr, "SELECT FIRST 1 1 FROM OS WHERE AMGPID = :ID", id))
        return classificationText::kTaxGroupOnAssets;
    if (used(tr, "SELECT FIRST 1 1 FROM GRUPA WHERE AMGPID = :ID", id))
        return classificationText::kTaxGroupOnGroups;
    if (used(tr, "SELECT FIRST 1 1 FROM OS_AMORT_P WHERE AMGPID = :ID", id))
        return classificationText::kTaxGroupOnLines;
    return std::nullopt;
}

std::optional<QString> bookGroupInUse(fb::Transaction& tr, const std::string& id)
{
    if (used(tr, "SELECT FIRST 1 1 FROM OS WHERE AMG = :ID", id))
        return classificationText::kBookGroupOnAssets;
    if (used(tr, "SELECT FIRST 1 1 FROM OSKART WHERE AMG = :ID", id))
        return classificationText::kBookGroupOnItems;
    return std::nullopt;
}

}  // namespace os::assets
