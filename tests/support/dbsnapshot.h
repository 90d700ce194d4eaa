#pragma once

#include <map>
#include <string>
#include <vector>

#include "fb/attachment.h"

namespace os::test {

// What a run on a working database is judged by: each asset with its card,
// and the document headers. Item ids and document numbers are left out: they
// come from generators, which a transaction that never committed still
// advances.
struct AssetSnapshot {
    std::map<std::string, std::string> cards;  // IB -> the asset row and its card items
    std::vector<std::string> documents;

    friend bool operator==(const AssetSnapshot&, const AssetSnapshot&) = default;
};

AssetSnapshot snapshotAssets(fb::Attachment& work);

// How the cards of `mid` stand between a run's start and its end.
struct CardStates {
    int after = 0;                 // cards already as the run leaves them
    std::vector<std::string> torn;  // IBs of cards neither before nor after, each with its card
    std::vector<std::string> unknown;  // IBs missing from before or after
};
CardStates compareCards(const AssetSnapshot& before, const AssetSnapshot& after, const AssetSnapshot& mid);

}  // namespace os::test
