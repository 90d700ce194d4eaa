#pragma once

#include <QString>

#include <cstdint>
#include <optional>
#include <string>

#include "fb/transaction.h"

namespace os::assets {

// The parameter "newib": when the asset edit window offers a new number.
enum class NewIbMode {
    Never = 0,       // the user types the number
    Any = 1,         // the highest number of all assets, given just before the save
    ByGroup = 2,     // the highest number of the asset's group
    BySubgroup = 3,  // the highest number of the asset's subgroup
};

NewIbMode newIbModeFromParameter(std::int64_t value);

inline const QString kNextIbFailed = QStringLiteral("Greska prilikom odredjivanja sledeceg inventarskog broja!");

// Thrown when a number of the scope is not a number; what() is kNextIbFailed.
class InventoryNumberError : public std::runtime_error {
public:
    InventoryNumberError();
};

// "n" padded on the left with "0" to `width` characters (0: no padding).
std::string padInventoryNumber(std::int64_t n, int width);

// The next number of the scope: the highest `IB` read as a 64-bit integer, plus
// one, padded. The group or subgroup must be known for those modes (nullopt
// otherwise, as for Never). Numbers are compared as numbers, not as text.
std::optional<std::string> nextInventoryNumber(fb::Transaction& tr, NewIbMode mode, int padding,
                                               const std::optional<std::string>& group = std::nullopt,
                                               std::optional<int> subgroup = std::nullopt);

}  // namespace os::assets
