#pragma once

#include <QString>
#include <QVariant>

#include <string>
#include <utility>
#include <vector>

#include "fb/value.h"

class QComboBox;

namespace os::assets {

// Fills a lookup box with its empty entry and the rows of a SELECT on the
// working database (ZAPOSLENI: the configuration database): column 0 is the
// value, the other columns are shown, except extraColumn, whose text is kept
// under Qt::UserRole + 1. The choice is kept when the value is still listed.
void fillLookupBox(QComboBox* box, const QString& emptyText, const char* sql,
                   const std::vector<std::pair<std::string, fb::Value>>& params = {}, int extraColumn = -1);

// Chooses the entry whose value is `value`, without signals; an invalid
// value (or one not listed) chooses the empty entry. False when not listed.
bool chooseLookupValue(QComboBox* box, const QVariant& value);

}  // namespace os::assets
