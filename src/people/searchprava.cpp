/*
 * Builds a modal chooser listing the catalogue objects of one module for which a holder has no
 * PRAVAZAP row yet, and adds the chosen one with the ticks the user sets. One kMissing query
 * drives both the grid and the static missingObjects() used by the rights window's submenu.
 * ChooseRow stores the row's id in chosen_, shows its name and the tick boxes that name allows,
 * and enables Dodaj. addChosen() writes the object, then clears the choice and reopens the list,
 * from which the added object drops out.
 */
#include "people/searchprava.h"

#include <QCheckBox>
#include <QDockWidget>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include "base/interaction.h"
#include "db/datasetsql.h"
#include "db/dbcontext.h"
#include "forms/dbgrid.h"
#include "forms/pratabelaenv.h"
#include "fb/statement.h"

namespace os::people {

using base::Interaction;
using base::MessageKind;

namespace {

// NOT EXISTS keeps only objects with no row for this holder in this module; :MODULID appears twice
// and is bound once by name.
const QString kMissing = QStringLiteral(
    "select objekatid, naziv, V, I, M, D, P from prava\n"
    "where modulid = :MODULID\n"
    "  and not exists (select * from pravazap\n"
    "                  where zapid = :ZAPID and modulid = :MODULID and objekatid = prava.objekatid)\n"
    "order by objekatid");

}  // namespace

// Settings load under sectionName "SearchPrava" before the title, grid and panel are set up.
TfrmSearchPrava::TfrmSearchPrava(QWidget* owner, int module, int holderId)
    : TpraSearchForm(owner), module_(module), holderId_(holderId)
{
    setObjectName(QStringLiteral("frmSearchPrava"));
    sectionName = QStringLiteral("SearchPrava");
    loadSettings();
    setWindowTitle(QStringLiteral("Izbor ograničenja"));
    // Choosing fills the boxes below; it does not close the window.
    doubleClickChooses_ = true;

    qryTabela = forms::makeWorkDataset(this);
    if (qryTabela) {
        qryTabela->setObjectName(QStringLiteral("qryTabela"));
        qryTabela->setSelectSql(kMissing);
        qryTabela->setKeyFields(QStringLiteral("OBJEKATID"));
        // Rows are only picked here; adding goes through db::addObject, not through the dataset.
        qryTabela->setReadOnly(true);
        qryTabela->setParam(QStringLiteral("MODULID"), std::int64_t{module_});
        qryTabela->setParam(QStringLiteral("ZAPID"), std::int64_t{holderId_});
    }
    dbgTabela->addColumn(QStringLiteral("OBJEKATID"), QStringLiteral("ID"), 70);
    dbgTabela->addColumn(QStringLiteral("NAZIV"), QStringLiteral("Naziv"), 320);
    dbgTabela->setReadOnly(true);
    if (qryTabela)
        setDataset(qryTabela);

    auto* panel = filterPanel();
    auto* row = new QHBoxLayout;
    filterLayout()->addLayout(row);
    lblIzabrano = new QLabel(panel);
    lblIzabrano->setObjectName(QStringLiteral("lblIzabrano"));
    row->addWidget(lblIzabrano, 1);
    // One box per right letter, hidden until a row is chosen, so nothing can be ticked before a
    // choice.
    for (int k = 0; k < 5; ++k) {
        chkLetter[k] = new QCheckBox(QString(QLatin1Char(db::kRightLetters[static_cast<std::size_t>(k)])), panel);
        chkLetter[k]->setObjectName(QStringLiteral("chk") + chkLetter[k]->text());
        chkLetter[k]->setVisible(false);
        row->addWidget(chkLetter[k]);
    }
    btnIzaberi = new QPushButton(QStringLiteral("Izaberi"), panel);
    btnIzaberi->setObjectName(QStringLiteral("btnIzaberi"));
    btnDodaj = new QPushButton(QStringLiteral("Dodaj"), panel);
    btnDodaj->setObjectName(QStringLiteral("btnDodaj"));
    // Dodaj stays disabled until ChooseRow has set a choice.
    btnDodaj->setEnabled(false);
    row->addWidget(btnIzaberi);
    row->addWidget(btnDodaj);
    connect(btnIzaberi, &QPushButton::clicked, this, &TfrmSearchPrava::ChooseRow);
    connect(btnDodaj, &QPushButton::clicked, this, &TfrmSearchPrava::addChosen);
    if (tbxFilter)
        tbxFilter->setVisible(true);
    resize(620, 480);
}

std::vector<std::pair<int, QString>> TfrmSearchPrava::missingObjects(db::DbContext& cx, int module, int holderId)
{
    std::vector<std::pair<int, QString>> out;
    // Runs inside the work connection's current transaction rather than the grid's dataset; null
    // ids become 0 and names are trimmed.
    fb::Statement st(cx.db.work().current(), kMissing.toStdString());
    st.set("MODULID", std::int64_t{module}).set("ZAPID", std::int64_t{holderId});
    st.open();
    while (st.fetch())
        out.emplace_back(static_cast<int>(st.getInt("OBJEKATID").value_or(0)),
                         QString::fromStdString(st.getText("NAZIV").value_or("")).trimmed());
    return out;
}

void TfrmSearchPrava::ChooseRow()
{
    // With no rows nothing changes, so chosen_ keeps any earlier value.
    if (!qryTabela || !qryTabela->isActive() || qryTabela->isEmpty())
        return;
    chosen_ = static_cast<int>(qryTabela->fieldByName(QStringLiteral("OBJEKATID")).asInteger());
    const QString name = qryTabela->fieldByName(QStringLiteral("NAZIV")).asString();
    lblIzabrano->setText(QStringLiteral("[") + QString::number(chosen_) + QStringLiteral("] ") + name);
    for (int k = 0; k < 5; ++k) {
        const char letter = db::kRightLetters[static_cast<std::size_t>(k)];
        // A box is shown only when the object's name allows its letter, and starts ticked when the
        // catalogue row's field for that letter is 1.
        chkLetter[k]->setVisible(db::letterAllowed(name.toStdString(), letter));
        chkLetter[k]->setChecked(qryTabela->fieldByName(QString(QLatin1Char(letter))).asInteger() == 1);
    }
    btnDodaj->setEnabled(true);
    chkLetter[0]->setFocus();
}

bool TfrmSearchPrava::addChosen()
{
    db::DbContext* cx = forms::formContext();
    // chosen_ below 0 means nothing is chosen (it is reset to -1 after each add); a missing
    // context also refuses.
    if (chosen_ < 0 || !cx)
        return false;
    const db::RightsSubject s{module_, holderId_, cx->login.currentBranch()};
    db::RightFlags f;
    // A hidden box counts as unset even if it stayed ticked from an earlier choice.
    f.v = !chkLetter[0]->isHidden() && chkLetter[0]->isChecked();
    f.i = !chkLetter[1]->isHidden() && chkLetter[1]->isChecked();
    f.m = !chkLetter[2]->isHidden() && chkLetter[2]->isChecked();
    f.d = !chkLetter[3]->isHidden() && chkLetter[3]->isChecked();
    f.p = !chkLetter[4]->isHidden() && chkLetter[4]->isChecked();
    try {
        // A false return means the holder already has this object and shows a warning; an
        // exception shows its text. Either way the choice stays, so the user can change the ticks
        // or pick again.
        if (!db::addObject(*cx, s, chosen_, f)) {
            Interaction::current().message(MessageKind::Warning, QStringLiteral("Korisnik već ima takvo ograničenje!"));
            return false;
        }
    } catch (const std::exception& e) {
        Interaction::current().message(MessageKind::Error,
                                       QStringLiteral("Greska pri snimanju ogranicenja!\n\r") + QString::fromUtf8(e.what()));
        return false;
    }
    // After success the choice is cleared and the list reopened, which drops the added object
    // because kMissing now excludes it.
    chosen_ = -1;
    btnDodaj->setEnabled(false);
    lblIzabrano->clear();
    OpenData();
    return true;
}

}  // namespace os::people
