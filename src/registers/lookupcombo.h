#pragma once

#include <QString>

class QComboBox;

namespace os::registers {

enum class LookupDb { Work, Config };

// Fills a look-up combo box from a SELECT of two columns (key, name): an
// empty entry first when emptyText is given, then one entry per row with the
// key as text in its item data (as the field links compare keys). The
// chosen key is kept when it is still listed.
void fillLookupCombo(QComboBox* box, const QString& emptyText, const char* sql, LookupDb db = LookupDb::Work);

}  // namespace os::registers
