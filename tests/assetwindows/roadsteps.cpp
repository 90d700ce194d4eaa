/*
 * Adds every asset that qualifies by the given date to a document through the mass-add core,
 * without progress reporting.
 */
#include "roadsteps.h"

#include "assets/core/massadd.h"
#include "db/progress.h"

namespace doctest {

int addAllQualifying(os::fb::Attachment& work, int kind, std::int64_t number, os::fb::Date date)
{
    const auto ibs = os::assets::selectMassAddAssets(work, {}, date);
    os::db::NullProgress quiet;
    return os::assets::massAddItems(work, kind, number, ibs, quiet).added;
}

}  // namespace doctest
