#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

#include "db/dbcontext.h"
#include "fb/transaction.h"

// Rules of the document-kind register (VRSTADOK) that reach beyond one row:
// the rights objects of warehouse rights and of privileged statuses, the
// bulk warehouse-rights commands, and the kind-dependent controls.

namespace os::registers {

// PRAVAZAP rows of the warehouse-rights page: I = kind, M = warehouse,
// D = P = -1; their rights object.
int warehouseRightObject(int kind, int warehouse);
// The rights object a status with privileges owns.
int statusRightObject(int kind, int statusId);

// "dp| Dokument [kind] - name, rad as magacinom [id] - warehouse /V/".
QString warehouseRightName(int kind, const QString& nazivDok, int warehouse, const QString& warehouseName);
// "Status dokumenta: kind name: status name /I/M/D/)".
QString statusRightName(const QString& nazivDok, const QString& statusName);

// In the transaction that wrote a warehouse-rights row: its PRAVA row when
// there is none yet. Throws with "Greška prilikom definisanja nove
// privilegije: " and the name.
void ensureWarehouseRightObject(fb::Transaction& tr, int module, int kind, int warehouse);

// What posting a status does to its rights object.
enum class StatusPrivilege { Keep, Create, Remove };
StatusPrivilege statusPrivilegeChange(fb::Transaction& tr, int module, int kind, int statusId, bool privileged);
// Applies it in the transaction that writes the status.
void applyStatusPrivilege(fb::Transaction& tr, int module, int kind, int statusId, StatusPrivilege change,
                          const QString& nazivDok, const QString& statusName);

// Raises "PRAVAZAP_UPDATE_" + id for each user, so their running clients
// read their rights again.
void notifyRightsChanged(db::DbContext& cx, const std::vector<int>& users);

struct Employee {
    int id = 0;
    QString name;
};

struct BulkOutcome {
    int added = 0;
    QString error;  // not empty: the first failure, the loop stopped there
};

// "Dodaj sve korisnike za sve magacine": every employee with every
// warehouse the kind may use (a retail warehouse, VRSTA 2, only with a
// retail kind and the other way round) that has no row yet; each pair in a
// transaction of its own with its rights object. `step` is told each
// employee before his pairs and stops the loop by answering false. The
// users are notified at the end.
BulkOutcome addAllWarehouseRights(db::DbContext& cx, int module, int kind, const std::vector<Employee>& employees,
                                  const std::function<bool(const Employee&)>& step);

// "Obrisi sve korisnike za sve magacine": the rows and their rights
// objects, in one transaction; the users are notified. Returns the error
// message to show, empty on success.
QString deleteAllWarehouseRights(db::DbContext& cx, int module, int kind, const std::vector<Employee>& employees);

// The kind-dependent controls of the "Unos i prikaz" page.
struct KindControls {
    bool vaziEnabled = false;
    bool dateChecksEnabled = true;       // "Zakljucavanje menja datum...", "Izmena dokumenta menja datum..."
    bool datumVuzEnabled = false;
    bool svimagaciniEnabled = false;
    bool obavezanKontoVisible = false;
    QString obavezanKontoCaption;
    bool periodVisible = false;
    QString periodCaption;
    QStringList periodItems;
    QString bezNuleCaption;
    std::optional<QString> dupliranjeIntBrCaption;  // nothing: the caption stays
    bool duplicateItemsEnabled = true;
    std::optional<QString> lockOnlyCaption;
};
KindControls kindControls(int kind);

}  // namespace os::registers

namespace os::registers {

// "Ovaj status dodati u sve dokumente koji ga nemaju": one DOKSTATUS row
// (the user, the status's DEFVALUE) for each document of the kind without
// it; "Ovaj status obrisi svim dokumentima": the kind's rows of the status.
// Each one statement committed; false when it failed.
bool addStatusToAllDocuments(db::DbContext& cx, int kind, int statusId, int user);
bool deleteStatusFromAllDocuments(db::DbContext& cx, int kind, int statusId);

// Documents of the kind that carry the status.
int documentsWithStatus(fb::Transaction& tr, int kind, int statusId);

// Whether the kind has documents marked invalid (LINKED "9999999999"): then
// "Vazi" may not be switched to 1.
bool kindHasInvalidDocuments(fb::Transaction& tr, int kind);

// The length of the composed internal number: DUZINA of the kind's parts
// other than "Ostaje prazan" (INBRID 0).
int internalNumberLength(fb::Transaction& tr, int kind);

// "Specijalna stampa": VREDNOST is the condition's digit (DEFID) followed
// by the id in four digits.
int specialPrintValue(int defId, int id);
bool specialPrintValueMatches(int defId, std::optional<std::int64_t> value);

// KEPU_NUID after choosing a payment method: the id alone, or ", " and the id.
QString withPaymentMethod(const QString& ids, int nuid);

// Moves the kind's POPDV row by step (-5 up, +5 down) in REDOSLED; the row
// at the new place, when there is one, takes the old one. One transaction;
// false when it failed (nothing changed).
bool movePopdvRow(db::DbContext& cx, int kind, const QString& popdvBroj, int step);

}  // namespace os::registers
