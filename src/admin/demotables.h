#pragma once

// The reference data the demo company is made of: classifications, asset
// kinds with their price ranges, towns, suppliers, names, organisation and
// the demo logins. The generator (demodata.cpp) draws from these tables.

#include <cstdint>
#include <string>
#include <vector>

#include "admin/demodata.h"

namespace os::admin::demo {

struct BookGroup {
    const char* id;
    const char* name;
    int rate;  // hundredths of a percent
    const char* account;
};

extern const std::vector<BookGroup> kBookGroups;
enum BookGroupIndex { AmgGrad, AmgNames, AmgPvoz, AmgTvoz, AmgMasine, AmgRacun, AmgTelef, AmgSoft };

struct TaxGroup {
    const char* id;
    const char* name;
    int rate;  // hundredths of a percent
};

extern const std::vector<TaxGroup> kTaxGroups;

int taxRateOf(const std::string& id);

struct AssetGroup {
    const char* id;
    const char* name;
    const char* shortName;  // fits the opening-state note
    const char* taxGroup;
    std::vector<const char*> subgroups;
};

extern const std::vector<AssetGroup> kGroups;
enum GroupIndex { GObj, GNam, GRac, GTel, GPutv, GTerv, GMas, GMag, GSoft, GOst };

// PODGRUPAID of the first subgroup of each group: they are numbered 1.. in
// table order.
int subgroupId(int group, int subgroup);

// What suppliers sell; a purchase buys from one category.
enum Category { CatIt, CatTel, CatFurniture, CatCars, CatTrucks, CatMachines, CatWarehouse, CatBuildings, CatSoftware,
                CatOffice, CatCount };
extern const std::vector<double> kCategoryWeights;

enum Place { PlaceOffice, PlaceIt, PlaceProduction, PlaceWarehouse, PlaceCars, PlaceTrucks, PlaceBuilding };

struct AssetKind {
    Category category;
    int group;
    int subgroup;
    int bookGroup;
    std::vector<const char*> names;
    std::int64_t minValue, maxValue;  // whole dinars per unit
    double multiChance;               // chance of buying several units
    int maxQuantity;
    Place place;
    int maxAge;  // years, for assets taken over in the opening state
    double weight;
    std::vector<const char*> technical;
    bool serial;
};

const std::vector<AssetKind>& assetKinds();

struct Town {
    const char* id;  // postal code
    const char* name;
    int district;
    const char* areaCode;
};

extern const std::vector<Town> kTowns;
enum TownIndex { TBeograd, TNoviSad, TNis, TKragujevac, TSubotica, TValjevo, TCacak, TKraljevo, TUzice, TPancevo,
                 TZrenjanin, TSabac, TKrusevac, TJagodina };

extern const std::vector<const char*> kDistricts;

struct Supplier {
    const char* name;
    const char* address;
    int town;
    const char* domain;
    const char* activity;
    Category category;
};

extern const std::vector<Supplier> kSuppliers;

extern const std::vector<const char*> kFirstNames;
extern const std::vector<const char*> kLastNames;

struct OrgUnit {
    const char* id;
    const char* name;
};

extern const std::vector<OrgUnit> kOrgUnits;

struct Location {
    int id;
    const char* orgUnit;
    const char* name;
};

extern const std::vector<Location> kLocations;

extern const std::vector<DemoLogin> kDemoLogins;

}  // namespace os::admin::demo
