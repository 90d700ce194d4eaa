#pragma once

#include <QString>

#include <cstdint>
#include <vector>

#include "fb/transaction.h"

// The goods-document tools of the comment window: texts built from a
// document's items and serial numbers.

namespace os::registers {

// Each distinct non-empty ZVEZDICA of the document's items (STAVKA), in the
// order they first occur, followed by " - " and a line break.
QString starredItemsComment(fb::Transaction& tr, int kind, std::int64_t number);

// Whether the document has items (STAVKA) or serial numbers (SERBROJ): the
// tools that build from them are offered only then.
bool documentHasItems(fb::Transaction& tr, int kind, std::int64_t number);
bool documentHasSerialNumbers(fb::Transaction& tr, int kind, std::int64_t number);

struct SerialNumber {
    QString article;
    QString serial;
};
// The document's serial numbers with their articles' names, by article.
std::vector<SerialNumber> documentSerialNumbers(fb::Transaction& tr, int kind, std::int64_t number);

// The text with an earlier block of serial numbers ("Serijski brojevi:" to
// " * kraj serijskih brojeva") replaced by one for these numbers, at the end.
QString withSerialNumbers(const QString& text, const std::vector<SerialNumber>& serials);

}  // namespace os::registers
