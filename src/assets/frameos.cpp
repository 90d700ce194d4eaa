/*
 * Builds a filter toolbar of seven lookup combo boxes over the asset list and turns their choices
 * into one bound SQL condition. The constructor leaves every box with only its data-less first
 * entry through closeLists. openLists fills the boxes with fillLookupBox, then refills the
 * location and subgroup boxes from the current unit and group. When the user chooses in the unit
 * or group box, its dependent box is reloaded before choiceChanged is emitted, so a listener that
 * calls condition() sees the dependent box already refreshed.
 */
#include "assets/frameos.h"

#include "assets/frameoslookup.h"

#include <QComboBox>


namespace os::assets {

TFrameOS::TFrameOS(QWidget* parent) : QToolBar(parent)
{
    setObjectName(QStringLiteral("TFrameOS"));
    // Every box is built the same way. The lambda captures the box so one handler can tell the
    // unit and group boxes apart. QComboBox::activated comes only from user interaction, so the
    // programmatic reloads below never re-enter this handler.
    auto make = [this](const char* name) {
        auto* box = new QComboBox(this);
        box->setObjectName(QString::fromLatin1(name));
        box->setMinimumContentsLength(16);
        box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        addWidget(box);
        connect(box, &QComboBox::activated, this, [this, box] {
            if (box == cobOrgJed)
                loadLocations();
            if (box == cobGrupa)
                loadSubgroups();
            emit choiceChanged();
        });
        return box;
    };
    cobOrgJed = make("cobOrgJed");
    cobLokacija = make("cobLokacija");
    cobAMG = make("cobAMG");
    cobAMGP = make("cobAMGP");
    cobGrupa = make("cobGrupa");
    cobPodgrupa = make("cobPodgrupa");
    cobOdgovLice = make("cobOdgovLice");
    // Until openLists runs, condition() yields empty sql because no entry carries data.
    closeLists();
}

void TFrameOS::openLists()
{
    fillLookupBox(cobOrgJed, QStringLiteral("<sve org.jedinice>"), "SELECT ORGJED AS KLJUC, ORGJED, OPIS FROM ORGJEDIN ORDER BY ORGJED");
    fillLookupBox(cobAMG, QStringLiteral("<sve amortizacione grupe>"),
            "SELECT AMGID AS KLJUC, AMGID, NAZIV, STOPA FROM AMG ORDER BY AMGID");
    fillLookupBox(cobAMGP, QStringLiteral("<sve poreske amort.grupe>"),
            "SELECT AMGPID AS KLJUC, AMGPID, NAZIV, STOPA FROM AMGP ORDER BY AMGPID");
    fillLookupBox(cobGrupa, QStringLiteral("<sve grupe osn.sredstava>"),
            "SELECT GRUPAID AS KLJUC, GRUPAID, NAZIV FROM GRUPA WHERE VRSTA = 7 ORDER BY GRUPAID");
    fillLookupBox(cobOdgovLice, QStringLiteral("<sva odgovorna lica>"),
            "SELECT ZAPID, NAZIV FROM ZAPOSLENI WHERE GRUPA = 0 ORDER BY NAZIV");
    loadLocations();
    loadSubgroups();
}

void TFrameOS::closeLists()
{
    for (QComboBox* box : {cobOrgJed, cobLokacija, cobAMG, cobAMGP, cobGrupa, cobPodgrupa, cobOdgovLice}) {
        const QSignalBlocker block(box);
        // The old first text is kept only briefly: every box gets its placeholder text again just
        // below, so index 0 always reads as the no-condition entry.
        const QString empty = box->count() > 0 ? box->itemText(0) : QString();
        box->clear();
        box->addItem(empty);
    }
    cobOrgJed->setItemText(0, QStringLiteral("<sve org.jedinice>"));
    cobLokacija->setItemText(0, QStringLiteral("<sve lokacije>"));
    cobAMG->setItemText(0, QStringLiteral("<sve amortizacione grupe>"));
    cobAMGP->setItemText(0, QStringLiteral("<sve poreske amort.grupe>"));
    cobGrupa->setItemText(0, QStringLiteral("<sve grupe osn.sredstava>"));
    cobPodgrupa->setItemText(0, QStringLiteral("<sve podgrupe osn.sredstava>"));
    cobOdgovLice->setItemText(0, QStringLiteral("<sva odgovorna lica>"));
}

void TFrameOS::loadLocations()
{
    // With no unit chosen, the location query is bound to the text "0" rather than null; the empty
    // entry itself still adds no location condition.
    const QVariant unit = cobOrgJed->currentData();
    fillLookupBox(cobLokacija, QStringLiteral("<sve lokacije>"),
            "SELECT LOKACIJAID, NAZIV FROM OJ_LOKACIJA WHERE ORGJED = :ORGJED ORDER BY NAZIV",
            {{"ORGJED", unit.isValid() ? fb::Value{unit.toString().toStdString()} : fb::Value{std::string("0")}}});
}

void TFrameOS::loadSubgroups()
{
    // Like loadLocations, except that an unchosen group binds the text "-".
    const QVariant group = cobGrupa->currentData();
    fillLookupBox(cobPodgrupa, QStringLiteral("<sve podgrupe osn.sredstava>"),
            "SELECT PODGRUPAID, NAZIV FROM PODGRUPA WHERE GRUPAID = :GRUPAID ORDER BY NAZIV",
            {{"GRUPAID", fb::Value{group.isValid() ? group.toString().toStdString() : std::string("-")}}});
}

bool TFrameOS::choose(QComboBox* box, const QVariant& value)
{
    return chooseLookupValue(box, value);
}

db::BoundSql TFrameOS::condition() const
{
    struct Part {
        QComboBox* box;
        const char* column;
        const char* param;
        bool text;
    };
    // The text flag picks the bound type: unit, book group, tax group and group are bound as
    // strings, while location, subgroup and employee are bound as 64-bit integers.
    const Part parts[] = {
        {cobOrgJed, "O.OJID", "F_OJID", true},         {cobLokacija, "O.LOKACIJAID", "F_LOKACIJAID", false},
        {cobAMG, "O.AMG", "F_AMG", true},              {cobAMGP, "O.AMGPID", "F_AMGPID", true},
        {cobGrupa, "O.GRUPAID", "F_GRUPAID", true},    {cobPodgrupa, "O.PODGRUPA", "F_PODGRUPA", false},
        {cobOdgovLice, "O.ZAPID", "F_ZAPID", false},
    };
    db::BoundSql out;
    QStringList terms;
    // Example: with unit "01" and location 5 chosen and the rest empty, sql is "O.OJID = :F_OJID
    // AND O.LOKACIJAID = :F_LOKACIJAID" with F_OJID = "01" and F_LOKACIJAID = 5. A box on its
    // first entry has invalid data and adds nothing.
    for (const Part& p : parts) {
        const QVariant v = p.box->currentData();
        if (!v.isValid())
            continue;
        terms << QStringLiteral("%1 = :%2").arg(QLatin1String(p.column), QLatin1String(p.param));
        out.params[p.param] = p.text ? fb::Value{v.toString().toStdString()} : fb::Value{std::int64_t(v.toLongLong())};
    }
    out.sql = terms.join(QStringLiteral(" AND "));
    return out;
}

}  // namespace os::assets
