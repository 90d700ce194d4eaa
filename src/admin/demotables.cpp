/*
 * Defines the reference tables the demo company is drawn from: book and tax groups with their
 * rates, asset groups and subgroups, asset kinds with price ranges and quantities, towns,
 * districts, suppliers, names, organisational units, locations and the demo logins. Several tables
 * are indexed by enums declared in demotables.h, so row order is part of the contract: a row moved
 * here without moving its enumerator sends every user of that enumerator to the wrong row. Rows
 * refer to each other by index (kind to group, subgroup and book group; supplier to town and
 * category) or by id string (group to tax group, location to unit).
 */
#include "admin/demotables.h"

namespace os::admin::demo {

// Row order matches BookGroupIndex, AmgGrad through AmgSoft: eight rows for eight enumerators.
// Rates are hundredths of a percent, so 250 is 2.5 % and 3333 is 33.33 %. The last field is the
// account as text, with its leading zero.
const std::vector<BookGroup> kBookGroups = {
    {"GRAD", "Građevinski objekti", 250, "0229"},
    {"NAMES", "Nameštaj", 1250, "0239"},
    {"PVOZ", "Putnička vozila", 1550, "0239"},
    {"TVOZ", "Teretna vozila", 1430, "0239"},
    {"MASINE", "Mašine i oprema", 1200, "0239"},
    {"RACUN", "Računari i kancelarijska oprema", 2000, "0239"},
    {"TELEF", "Mobilni telefoni i tableti", 3333, "0239"},
    {"SOFT", "Softver", 2000, "0149"},
};

// Ids are the strings that AssetGroup.taxGroup names. Rates are in hundredths of a percent, like
// the book rates, so 1500 is 15 %. No enum indexes this table, so rows are found by id through
// taxRateOf.
const std::vector<TaxGroup> kTaxGroups = {
    {"I", "I - Građevinski objekti", 250},
    {"II", "II - Teretna vozila i oprema", 1000},
    {"III", "III - Putnička vozila i mašine", 1500},
    {"IV", "IV - Računari i kancelar. oprema", 2000},
    {"V", "V - Softver i nematerijalna imovina", 3000},
};

// Linear search that compares contents, since id is a std::string. An unknown or empty id gives 0
// rather than an error. Every taxGroup in kGroups is one of the five ids here, so for those the
// lookup finds a rate; for example "III" gives 1500.
int taxRateOf(const std::string& id)
{
    for (const auto& t : kTaxGroups)
        if (id == t.id)
            return t.rate;
    return 0;
}

// Row order matches GroupIndex, GObj through GOst: ten rows. A subgroup's position in its list is
// the subgroup number that AssetKind rows use. The list lengths, 29 in all, fix the ids subgroupId
// hands out, so inserting a subgroup in the middle shifts the id of every later one.
const std::vector<AssetGroup> kGroups = {
    {"OBJ", "Građevinski objekti", "Objekti", "I", {"Poslovne zgrade", "Proizvodne hale", "Magacinski objekti"}},
    {"NAM", "Kancelarijski nameštaj", "Nameštaj", "III",
     {"Radni stolovi", "Stolice", "Ormari i police", "Konferencijski nameštaj"}},
    {"RACOP", "Računarska oprema", "Računari", "IV",
     {"Prenosni računari", "Stoni računari", "Monitori", "Serveri i skladištenje", "Mrežna oprema",
      "Štampači i skeneri"}},
    {"TEL", "Mobilni telefoni i tableti", "Telefoni", "V", {"Mobilni telefoni", "Tableti"}},
    {"PUTV", "Putnička vozila", "Put. vozila", "III", {"Službena vozila"}},
    {"TERV", "Teretna i dostavna vozila", "Ter. vozila", "II", {"Dostavna vozila", "Kamioni"}},
    {"MAS", "Proizvodna oprema", "Mašine", "III",
     {"CNC mašine", "Mašine za obradu metala", "Kompresori i pneumatika", "Oprema za zavarivanje"}},
    {"MAGOP", "Magacinska oprema", "Magacin", "II", {"Viljuškari", "Regali"}},
    {"SOFT", "Softver i licence", "Softver", "V", {"Licence", "Poslovni softver"}},
    {"OSTOP", "Ostala oprema", "Ostala oprema", "IV", {"Klima uređaji", "Kancelarijski aparati", "Audio-video oprema"}},
};

int subgroupId(int group, int subgroup)
{
    // Ids start at 1 and run on through the groups in table order, counting the subgroups of every
    // earlier group first. Example: group GRac (2) with subgroup 3 adds 3 for GObj and 4 for GNam
    // to 1, giving 8, and returns 11. The last subgroup, GOst's third, gets 29.
    int id = 1;
    // Expects group to be a valid kGroups index and subgroup to be below that group's count. The
    // loop indexes kGroups without checking, and subgroup is only added.
    for (int g = 0; g < group; ++g)
        id += static_cast<int>(kGroups[static_cast<std::size_t>(g)].subgroups.size());
    return id + subgroup;
}

// One entry per Category in enum order, CatIt through CatOffice, so the ten values line up with
// CatCount. They sum to 84.12, not 100, so they only weigh categories against each other:
// buildings at 0.12 against IT at 30 is one to 250.
const std::vector<double> kCategoryWeights = {30, 9, 15, 2.5, 1.5, 7, 4, 0.12, 6, 9};

// Returns the same vector on every call. The table is built on the first call, and the language
// guarantees a function-local static is initialised once, even with concurrent callers.
const std::vector<AssetKind>& assetKinds()
{
    // Each row holds, in order: category; group and subgroup index into kGroups; book group;
    // candidate names; per-unit price range in whole dinars; chance of several units; most units;
    // place; greatest age for opening-state assets; weight; technical notes (possibly empty); and
    // whether units carry serials. The book group is chosen per kind, not per group, and several
    // rows may share a group and subgroup. Example, first row: laptops at 90000 to 180000 dinars
    // each, 0.2 chance of several, at most 5, at most 6 years old, weight 30.
    static const std::vector<AssetKind> kinds = {
        {CatIt, GRac, 0, AmgRacun,
         {"Laptop Dell Latitude 5540", "Laptop Lenovo ThinkPad T14 Gen 4", "Laptop HP ProBook 450 G10",
          "Laptop HP EliteBook 840 G10", "Laptop Asus ExpertBook B1", "Laptop Apple MacBook Air 13 M2"},
         90000, 180000, 0.2, 5, PlaceOffice, 6, 30,
         {"Intel Core i5-1335U, 16 GB RAM, 512 GB SSD", "Intel Core i7-1355U, 16 GB RAM, 1 TB SSD",
          "AMD Ryzen 5 7530U, 16 GB RAM, 512 GB SSD", "Intel Core i5, 8 GB RAM, 256 GB SSD"},
         true},
        {CatIt, GRac, 1, AmgRacun,
         {"Računar Dell OptiPlex 7010", "Računar HP ProDesk 400 G9", "Računar Lenovo ThinkCentre M70q",
          "Računar Fujitsu Esprimo P5010"},
         60000, 120000, 0.3, 10, PlaceOffice, 7, 20,
         {"Intel Core i5-13500, 16 GB RAM, 512 GB SSD", "Intel Core i3-12100, 8 GB RAM, 256 GB SSD",
          "Intel Core i7-13700, 32 GB RAM, 1 TB SSD"},
         true},
        {CatIt, GRac, 2, AmgRacun,
         {"Monitor Dell P2423, 24 inča", "Monitor LG 27UL500, 27 inča", "Monitor Samsung S24C450",
          "Monitor Philips 243V7"},
         15000, 45000, 0.4, 10, PlaceOffice, 7, 18, {"IPS, 1920x1080", "IPS, 3840x2160", "VA, 1920x1200"}, true},
        {CatIt, GRac, 3, AmgRacun,
         {"Server Dell PowerEdge R650", "Server HPE ProLiant DL380 Gen10", "Server Lenovo ThinkSystem SR630"},
         600000, 2500000, 0, 1, PlaceIt, 8, 2,
         {"2x Intel Xeon Silver, 128 GB RAM, 4x 1.2 TB SAS", "Intel Xeon Gold, 256 GB RAM, RAID 10"}, true},
        {CatIt, GRac, 3, AmgRacun, {"NAS Synology DS1522+", "NAS QNAP TS-464", "UPS APC Smart-UPS 1500VA"}, 40000,
         300000, 0.1, 2, PlaceIt, 6, 4, {}, true},
        {CatIt, GRac, 4, AmgRacun,
         {"Mrežni svič Cisco Catalyst 1000-24T", "Ruter MikroTik CCR2004", "Firewall Fortinet FortiGate 60F",
          "Pristupna tačka Ubiquiti U6 Pro", "Mrežni svič HPE Aruba 2930F"},
         20000, 400000, 0.2, 4, PlaceIt, 7, 5, {}, true},
        {CatIt, GRac, 5, AmgRacun,
         {"Štampač HP LaserJet Pro M404dn", "Multifunkcijski uređaj Canon MF455dw", "Štampač Epson EcoTank L6270",
          "Skener Fujitsu fi-8170", "Štampač Brother HL-L5100DN"},
         20000, 150000, 0.2, 3, PlaceOffice, 7, 8, {}, true},
        {CatTel, GTel, 0, AmgTelef,
         {"Mobilni telefon Samsung Galaxy A54", "Mobilni telefon Apple iPhone 15",
          "Mobilni telefon Xiaomi Redmi Note 13", "Mobilni telefon Samsung Galaxy S23",
          "Mobilni telefon Motorola Edge 40"},
         30000, 150000, 0.3, 5, PlaceOffice, 4, 10, {"128 GB", "256 GB", "128 GB, dual SIM"}, true},
        {CatTel, GTel, 1, AmgTelef,
         {"Tablet Samsung Galaxy Tab S9", "Tablet Apple iPad 10.9", "Tablet Lenovo Tab P11"}, 40000, 120000, 0.2, 4,
         PlaceOffice, 4, 4, {"Wi-Fi, 128 GB", "LTE, 256 GB"}, true},
        {CatFurniture, GNam, 0, AmgNames,
         {"Radni sto 160x80 cm", "Radni sto 140x70 cm sa kontejnerom", "Radni sto ugaoni",
          "Sto za sastanke 240x120 cm"},
         12000, 60000, 0.5, 10, PlaceOffice, 12, 12, {"Iverica, hrast", "Iverica, bela", "Metalna konstrukcija"},
         false},
        {CatFurniture, GNam, 1, AmgNames,
         {"Kancelarijska stolica ergonomska", "Radna stolica sa mrežastim naslonom", "Direktorska kožna fotelja",
          "Stolica za posetioce"},
         8000, 45000, 0.6, 10, PlaceOffice, 10, 14, {}, false},
        {CatFurniture, GNam, 2, AmgNames,
         {"Ormar za dokumentaciju sa bravom", "Metalni ormar za registratore", "Polica za registratore",
          "Komoda sa tri fioke", "Sef za dokumenta"},
         10000, 70000, 0.4, 6, PlaceOffice, 15, 10, {}, false},
        {CatFurniture, GNam, 3, AmgNames, {"Konferencijski sto za 10 osoba", "Garnitura za čekaonicu"}, 40000,
         250000, 0.1, 2, PlaceOffice, 12, 3, {}, false},
        {CatCars, GPutv, 0, AmgPvoz,
         {"Putničko vozilo Škoda Octavia 2.0 TDI", "Putničko vozilo Toyota Corolla 1.8 Hybrid",
          "Putničko vozilo Volkswagen Passat 2.0 TDI", "Putničko vozilo Dacia Duster 1.5 dCi",
          "Putničko vozilo Hyundai Tucson 1.6", "Putničko vozilo Škoda Superb 2.0 TDI"},
         2000000, 4000000, 0, 1, PlaceCars, 8, 1, {}, false},
        {CatTrucks, GTerv, 0, AmgTvoz,
         {"Dostavno vozilo Renault Master 2.3 dCi", "Dostavno vozilo Fiat Ducato 2.3",
          "Kombi Volkswagen Transporter T6.1", "Dostavno vozilo Iveco Daily 35S"},
         3500000, 6500000, 0, 1, PlaceTrucks, 8, 2, {}, false},
        {CatTrucks, GTerv, 1, AmgTvoz,
         {"Kamion Mercedes-Benz Actros 1845", "Kamion MAN TGL 12.250", "Kamion Iveco Eurocargo 120E",
          "Kamion sa kranom Volvo FL"},
         8000000, 15000000, 0, 1, PlaceTrucks, 10, 1, {}, false},
        {CatMachines, GMas, 0, AmgMasine,
         {"CNC strug Haas ST-10", "CNC glodalica DMG Mori CMX 600 V", "CNC obradni centar Doosan DNM 5700",
          "CNC plazma sekač"},
         5000000, 25000000, 0, 1, PlaceProduction, 15, 2, {"Upravljanje Fanuc 0i-TF", "Upravljanje Heidenhain TNC"},
         true},
        {CatMachines, GMas, 1, AmgMasine,
         {"Hidraulična presa 100 t", "Stubna bušilica Optimum B 40", "Tračna testera Pilous ARG 260",
          "Apkant presa 3 m", "Brusilica za ravno brušenje"},
         200000, 3000000, 0.1, 2, PlaceProduction, 15, 5, {"400 V, 7.5 kW", "400 V, 15 kW", "400 V, 3 kW"}, true},
        {CatMachines, GMas, 2, AmgMasine, {"Kompresor Atlas Copco GA 22", "Vijčani kompresor Kaeser SK 25",
                                           "Sušač vazduha Atlas Copco FX"},
         300000, 2500000, 0, 1, PlaceProduction, 12, 2, {"22 kW, 10 bar", "15 kW, 8 bar"}, true},
        {CatMachines, GMas, 3, AmgMasine,
         {"Aparat za zavarivanje Fronius TransSteel", "Aparat za zavarivanje Lincoln Electric",
          "Inverter aparat za TIG zavarivanje"},
         150000, 900000, 0.2, 3, PlaceProduction, 10, 3, {}, true},
        {CatWarehouse, GMag, 0, AmgMasine,
         {"Viljuškar Linde H25 dizel", "Viljuškar Toyota Traigo 48 električni", "Viljuškar Jungheinrich EFG 216",
          "Viljuškar Still RX20"},
         2500000, 5000000, 0, 1, PlaceWarehouse, 10, 2, {"Nosivost 2.5 t, visina dizanja 4.7 m",
                                                          "Nosivost 1.6 t, visina dizanja 5.5 m"},
         true},
        {CatWarehouse, GMag, 0, AmgMasine,
         {"Ručni paletni viljuškar Jungheinrich AM 22", "Električni paletni viljuškar Linde T16"}, 40000, 120000,
         0.3, 4, PlaceWarehouse, 8, 3, {}, false},
        {CatWarehouse, GMag, 1, AmgMasine, {"Paletni regal, 3 nivoa", "Polični regal metalni", "Konzolni regal"},
         150000, 800000, 0.3, 5, PlaceWarehouse, 15, 3, {"Nosivost nivoa 2000 kg", "Visina 4.5 m"}, false},
        {CatBuildings, GObj, 0, AmgGrad, {"Poslovni prostor"}, 30000000, 150000000, 0, 1, PlaceBuilding, 25, 3, {},
         false},
        {CatBuildings, GObj, 2, AmgGrad, {"Magacinski prostor"}, 30000000, 90000000, 0, 1, PlaceBuilding, 25, 1, {},
         false},
        {CatBuildings, GObj, 1, AmgGrad, {"Proizvodni objekat"}, 50000000, 150000000, 0, 1, PlaceBuilding, 25, 1, {},
         false},
        {CatSoftware, GSoft, 0, AmgSoft,
         {"Licenca Microsoft 365 Business Standard", "Licenca Windows 11 Pro", "Licenca Windows Server 2022",
          "Antivirus ESET PROTECT Entry", "Licenca AutoCAD LT", "Licenca Adobe Acrobat Pro"},
         15000, 200000, 0.5, 10, PlaceIt, 4, 6, {"Trajna licenca", "Godišnja pretplata"}, false},
        {CatSoftware, GSoft, 1, AmgSoft,
         {"ERP softver - licenca", "Softver za upravljanje magacinom", "CAD/CAM softver SolidWorks",
          "Softver za obračun zarada"},
         300000, 3000000, 0, 1, PlaceIt, 4, 2, {}, false},
        {CatOffice, GOst, 0, AmgMasine,
         {"Klima uređaj Gree 12000 BTU", "Klima uređaj Vivax 18000 BTU inverter", "Klima uređaj Daikin 12000 BTU"},
         45000, 250000, 0.3, 6, PlaceOffice, 10, 6, {}, true},
        {CatOffice, GOst, 1, AmgRacun,
         {"Fotokopir aparat Konica Minolta bizhub C300i", "Fotokopir aparat Canon imageRUNNER 2630i",
          "Fotokopir aparat Kyocera TASKalfa 2554ci"},
         250000, 900000, 0, 1, PlaceOffice, 8, 2, {}, true},
        {CatOffice, GOst, 1, AmgRacun, {"Uništač papira HSM Securio", "Aparat za kafu Jura E8"}, 10000, 80000, 0.2,
         2, PlaceOffice, 8, 3, {}, false},
        {CatOffice, GOst, 2, AmgRacun,
         {"Projektor Epson EB-W51", "Televizor Samsung 55 inča", "Interaktivni ekran 65 inča",
          "Video konferencijski sistem Logitech Rally"},
         40000, 250000, 0.2, 3, PlaceOffice, 8, 3, {}, true},
    };
    // Being static, kinds outlives every caller, so the returned reference stays valid for the
    // whole run.
    return kinds;
}

// Row order matches TownIndex, TBeograd through TJagodina, which kSuppliers uses. The id is the
// postal code. district runs from 1 to 14 in the same order as kDistricts, so a town's district is
// kDistricts[district - 1]; Niš, with 3, takes the third entry.
const std::vector<Town> kTowns = {
    {"11000", "Beograd", 1, "011"},   {"21000", "Novi Sad", 2, "021"},  {"18000", "Niš", 3, "018"},
    {"34000", "Kragujevac", 4, "034"}, {"24000", "Subotica", 5, "024"}, {"14000", "Valjevo", 6, "014"},
    {"32000", "Čačak", 7, "032"},      {"36000", "Kraljevo", 8, "036"}, {"31000", "Užice", 9, "031"},
    {"26000", "Pančevo", 10, "013"},   {"23000", "Zrenjanin", 11, "023"}, {"15000", "Šabac", 12, "015"},
    {"37000", "Kruševac", 13, "037"},  {"35000", "Jagodina", 14, "035"},
};

// Indexed from 0, while Town.district counts from 1; both tables have fourteen entries.
const std::vector<const char*> kDistricts = {
    "Grad Beograd", "Južnobački",   "Nišavski",     "Šumadijski", "Severnobački", "Kolubarski", "Moravički",
    "Raški",        "Zlatiborski",  "Južnobanatski", "Srednjebanatski", "Mačvanski", "Rasinski", "Pomoravski",
};

// Each supplier's town is a TownIndex, and its category is the one Category it sells. Every
// category from CatIt to CatOffice has at least two suppliers here, so a purchase in any category
// finds one. Domains end in the reserved .example name, and the activity code is kept as text.
const std::vector<Supplier> kSuppliers = {
    {"Dunav IT Solutions d.o.o.", "Bulevar Mihajla Pupina 10a", TBeograd, "dunavit.example", "4651", CatIt},
    {"Kompjuter centar Sava d.o.o.", "Vojvode Stepe 120", TBeograd, "kcsava.example", "4651", CatIt},
    {"Infosistem NS d.o.o.", "Bulevar oslobođenja 76", TNoviSad, "infosistem-ns.example", "4651", CatIt},
    {"Mreža Plus d.o.o.", "Obrenovićeva 22", TNis, "mrezaplus.example", "4652", CatIt},
    {"Digitalna oprema d.o.o.", "Kralja Petra I 31", TKragujevac, "digitalnaoprema.example", "4666", CatIt},
    {"Mobilni svet d.o.o.", "Knez Mihailova 18", TBeograd, "mobilnisvet.example", "4652", CatTel},
    {"Signal Komunikacije d.o.o.", "Zmaj Jovina 8", TNoviSad, "signalkom.example", "4652", CatTel},
    {"Enterijer Morava d.o.o.", "Vidovdanska 45", TKrusevac, "enterijermorava.example", "4665", CatFurniture},
    {"Kancelarija Plus d.o.o.", "Gandijeva 76", TBeograd, "kancelarijaplus.example", "4665", CatFurniture},
    {"Drvoprodukt a.d.", "Kneza Miloša 64", TCacak, "drvoprodukt.example", "3101", CatFurniture},
    {"Auto kuća Avala d.o.o.", "Kružni put 9", TBeograd, "autoavala.example", "4511", CatCars},
    {"Auto centar Vojvodina d.o.o.", "Temerinski put 50", TNoviSad, "acvojvodina.example", "4511", CatCars},
    {"Kamion centar Šumadija d.o.o.", "Kraljevačkog bataljona 235", TKragujevac, "kcsumadija.example", "4519",
     CatTrucks},
    {"Transkom vozila d.o.o.", "Segedinski put 90", TSubotica, "transkom.example", "4519", CatTrucks},
    {"Mašinoprodukt a.d.", "Industrijska zona bb", TKraljevo, "masinoprodukt.example", "2841", CatMachines},
    {"Industrijska oprema Tamiš d.o.o.", "Spoljnostarčevačka 88", TPancevo, "tamis-oprema.example", "4662",
     CatMachines},
    {"Metal-Tehnika d.o.o.", "Pocerska 112", TSabac, "metaltehnika.example", "4669", CatMachines},
    {"Viljuškari Balkan d.o.o.", "Autoput za Novi Sad 96", TBeograd, "viljuskari-balkan.example", "4663",
     CatWarehouse},
    {"Regal Sistem d.o.o.", "Bagljaš zapad bb", TZrenjanin, "regalsistem.example", "2511", CatWarehouse},
    {"Gradnja Inženjering a.d.", "Bulevar Zorana Đinđića 64", TBeograd, "gradnja-inz.example", "4120", CatBuildings},
    {"Nova Gradnja Niš d.o.o.", "Bulevar Nemanjića 25", TNis, "novagradnja.example", "4120", CatBuildings},
    {"Softverska kuća Kod d.o.o.", "Narodnog fronta 23", TNoviSad, "kod-soft.example", "6201", CatSoftware},
    {"Licenca Centar d.o.o.", "Omladinskih brigada 90", TBeograd, "licencacentar.example", "4651", CatSoftware},
    {"Klima Term d.o.o.", "Karađorđeva 50", TValjevo, "klimaterm.example", "4322", CatOffice},
    {"Biro oprema Užice d.o.o.", "Dimitrija Tucovića 40", TUzice, "birooprema.example", "4666", CatOffice},
    {"Elektro centar Pomoravlje d.o.o.", "Kneginje Milice 12", TJagodina, "ecpomoravlje.example", "4743", CatOffice},
};

// Sixteen first names and fourteen last names give 224 distinct pairs.
const std::vector<const char*> kFirstNames = {"Milan", "Dragan", "Ivana", "Milica", "Stefan", "Ana", "Nenad",
                                              "Jovana", "Aleksandar", "Marija", "Dejan", "Tijana", "Zoran",
                                              "Snežana", "Vladimir", "Katarina"};

const std::vector<const char*> kLastNames = {"Jovanović", "Petrović", "Nikolić", "Marković", "Đorđević",
                                             "Stojanović", "Ilić", "Stanković", "Pavlović", "Milošević",
                                             "Popović", "Todorović", "Kostić", "Lazić"};

// These ids are the strings that Location.orgUnit refers to.
const std::vector<OrgUnit> kOrgUnits = {
    {"UPR", "Uprava"},      {"RAC", "Računovodstvo"}, {"PROD", "Prodaja"},
    {"PROIZ", "Proizvodnja"}, {"MAG", "Magacin"},       {"IT", "IT"},
};

// Ids run from 1 to 11 without gaps, and each orgUnit is an id from kOrgUnits. Every unit has at
// least one location, and PROD has the most with three.
const std::vector<Location> kLocations = {
    {1, "UPR", "Sedište, Beograd"},
    {2, "RAC", "Sedište, Beograd - računovodstvo"},
    {3, "PROD", "Sedište, Beograd - prodaja"},
    {4, "PROD", "Prodajni centar Novi Sad"},
    {5, "PROD", "Prodajni centar Niš"},
    {6, "PROIZ", "Pogon Novi Sad"},
    {7, "PROIZ", "Pogon Novi Sad - alatnica"},
    {8, "MAG", "Magacin Niš"},
    {9, "MAG", "Magacin Novi Sad"},
    {10, "IT", "Sedište, Beograd - server sala"},
    {11, "IT", "Pogon Novi Sad - server sala"},
};

// Login names are upper case, and every login and password here has at most eight characters.
// Those are the limits Installation::addPerson checks, so each row passes them.
const std::vector<DemoLogin> kDemoLogins = {
    {"MARKO", "marko123", "Marko Petrović"},
    {"JELENA", "jelena12", "Jelena Jovanović"},
    {"NIKOLA", "nikola12", "Nikola Nikolić"},
};

}  // namespace os::admin::demo
