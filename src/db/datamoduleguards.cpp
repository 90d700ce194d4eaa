// The rules the data module keeps on its editable lookups of places,
// municipalities and cash registers.

#include <QDebug>

#include <exception>

#include "db/datamodule.h"
#include "db/field.h"
#include "base/interaction.h"
#include "fb/statement.h"

namespace os::db {

namespace {

const QString kPlaceInPartner = QStringLiteral("Brisanje ovog mesta nije dozvoljeno!\r\nKoristi se u tabeli PARTNER");
const QString kPlaceInWarehouse =
    QStringLiteral("Brisanje ovog mesta nije dozvoljeno!\r\nKoristi se u tabeli MAGACIN");
const QString kMunicipalityInPartner =
    QStringLiteral("Brisanje ove opstine nije dozvoljeno!\r\nKoristi se u tabeli PARTNER");
const QString kRegisterUsed = QStringLiteral("Brisanje ove kase nije dozvoljeno!");
const QString kPlaceIdFixed = QStringLiteral("Izmena ID-a mesta nije dozvoljena!");
const QString kRegisterIdFixed = QStringLiteral("Izmena ID-a kase nije dozvoljena!");

void showError(const QString& text)
{
    base::Interaction::current().message(base::MessageKind::Error, text);
}

// How many rows refer to a key; the statement names the key :ID. Nullopt
// (after the database's error is shown) when it cannot be counted.
std::optional<std::int64_t> references(Connection& work, const char* sql, const fb::Value& id)
{
    try {
        const auto n = fb::selectValue(work.current(), sql, {{"ID", id}});
        return n ? fb::toInt(*n).value_or(0) : 0;
    } catch (const std::exception& e) {
        showError(QString::fromUtf8(e.what()));
        return std::nullopt;
    }
}

// A refusal when any of the checks finds rows: (statement, message) in order.
bool deleteAllowed(Connection& work, const fb::Value& id,
                   std::initializer_list<std::pair<const char*, const QString*>> checks)
{
    for (const auto& [sql, message] : checks) {
        const auto n = references(work, sql, id);
        if (!n)
            return false;
        if (*n > 0) {
            showError(*message);
            return false;
        }
    }
    return true;
}

// The key of an existing row is set once, while inserting: a changed key is
// refused and the edit cancelled.
Dataset::VetoHook keepKey(const QString& keyField, const QString& message)
{
    return [keyField, message](Dataset& d) {
        if (d.state() == DatasetState::Edit && d.fieldByName(keyField).isChanged()) {
            showError(message);
            d.cancel();
            return false;
        }
        return true;
    };
}

}  // namespace

void DataModule::installGuards(Lookup which, SqlDataset& ds)
{
    Connection& work = connections_.work();
    switch (which) {
    case Lookup::Mesta:
        ds.hooks.beforeDelete += [&work](Dataset& d) {
            return deleteAllowed(work, d.fieldByName(QStringLiteral("MESTOID")).value(),
                                 {{"select count(*) from partner where mestoid = :ID", &kPlaceInPartner},
                                  {"select count(*) from magacin where mestoid = :ID", &kPlaceInWarehouse}});
        };
        ds.hooks.beforePost += keepKey(QStringLiteral("MESTOID"), kPlaceIdFixed);
        break;
    case Lookup::Opstina:
        ds.hooks.beforeDelete += [&work](Dataset& d) {
            return deleteAllowed(work, d.fieldByName(QStringLiteral("OPSTINAID")).value(),
                                 {{"select count(*) as broj from partner where opstinaid = :ID",
                                   &kMunicipalityInPartner}});
        };
        break;
    case Lookup::Kasa:
        ds.hooks.onNewRecord += [](Dataset& d) {
            d.fieldByName(QStringLiteral("POCSTANJE")).setValue(fb::Decimal{0, 2});
        };
        ds.hooks.beforeDelete += [&work](Dataset& d) {
            return deleteAllowed(work, d.fieldByName(QStringLiteral("KASAID")).value(),
                                 {{"select count(*) as broj from istupl where kasaid = :ID", &kRegisterUsed}});
        };
        ds.hooks.beforePost += keepKey(QStringLiteral("KASAID"), kRegisterIdFixed);
        // The accounts tied to the register follow its opening balance.
        ds.hooks.afterPost += [&work](Dataset& d) {
            try {
                WriteScope scope(work);
                fb::Statement st(scope.transaction(), "EXECUTE PROCEDURE SREDIBLAGAJNU (?KASAID)");
                st.set("KASAID", d.fieldByName(QStringLiteral("KASAID")).value());
                st.execute();
                scope.commit();
            } catch (const std::exception& e) {
                // The row itself is stored; only the recomputation failed.
                showError(QString::fromUtf8(e.what()));
            }
        };
        break;
    default:
        break;
    }
}

}  // namespace os::db
