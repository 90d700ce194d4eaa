/*
 * A modal dialog that carries the logged-in working database into the next business year. The
 * constructor builds the source label, the year spin box and the two buttons, and "Prenesi" calls
 * carry(). carry() checks the administrator rule in allowed() again and asks for confirmation. It
 * then builds administrator access from the configuration connection's credentials and runs
 * provision::carryIntoNextYear with a progress callback. The summary or the error text goes both
 * to lblRezultat and to a message box, so it stays visible after the box closes. open() is the
 * menu entry point: it finds the DataModule instance, refuses anyone else and runs the dialog
 * modally.
 */
#include "assets/prenosgodine.h"

#include <QCoreApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "base/interaction.h"
#include "base/progress.h"
#include "db/datamodule.h"
#include "provision/nextyear.h"

namespace os::assets {

namespace {

namespace Text {
const QString kCaption = QStringLiteral("Prenos u narednu godinu");
const QString kOnlyAdministrator = QStringLiteral("Prenos u narednu godinu moze da pokrene samo administrator.");
const QString kRunning = QStringLiteral("Prenos sredstava u novu radnu bazu ...");
const QString kQuestion = QStringLiteral("Napraviti radnu bazu za %1. godinu i preneti u nju sifarnike, sredstva "
                                         "sa stanjem na dan 31.12.%2. i poreske grupe?");
const QString kDone = QStringLiteral("Napravljena je baza \"%1\": %2 sredstava, %3 dokumenata pocetnog stanja, "
                                     "%4 poreskih grupa; %5 sredstava nije na stanju.");
const QString kBrokenCards = QStringLiteral("\n%1 neispravnih kartica preneto je sa vrednostima iz registra.");
}  // namespace Text

}  // namespace

TfrmPrenosGodine::TfrmPrenosGodine(db::DataModule& dm, QWidget* parent) : QDialog(parent), dm_(dm)
{
    setObjectName(QStringLiteral("frmPrenosGodine"));
    setWindowTitle(Text::kCaption);
    const db::LoginState& login = dm_.login();

    lblIzvor = new QLabel(QString::fromStdString(login.aliasName), this);
    lblIzvor->setObjectName(QStringLiteral("lblIzvor"));
    seGodina = new QSpinBox(this);
    seGodina->setObjectName(QStringLiteral("seGodina"));
    // The range clamps the year typed or stepped. The default is the year after the login's
    // business year, so business year N shows N+1; a business year of 0 or less falls back to
    // 2000.
    seGodina->setRange(1991, 2200);
    seGodina->setValue(login.businessYear > 0 ? login.businessYear + 1 : 2000);
    lblRezultat = new QLabel(this);
    lblRezultat->setObjectName(QStringLiteral("lblRezultat"));
    lblRezultat->setWordWrap(true);

    btnPrenesi = new QPushButton(QStringLiteral("Prenesi"), this);
    btnPrenesi->setObjectName(QStringLiteral("btnPrenesi"));
    btnZatvori = new QPushButton(QStringLiteral("Zatvori"), this);
    btnZatvori->setObjectName(QStringLiteral("btnZatvori"));
    connect(btnPrenesi, &QPushButton::clicked, this, [this] { carry(); });
    // Closing does not touch the database; only carry() writes.
    connect(btnZatvori, &QPushButton::clicked, this, &QDialog::reject);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Iz baze:"), lblIzvor);
    form->addRow(QStringLiteral("Nova godina:"), seGodina);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnPrenesi);
    buttons->addWidget(btnZatvori);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(lblRezultat);
    layout->addLayout(buttons);
}

// The administrator is recognised only by user id 0 on an active login; every other user id is
// refused.
bool TfrmPrenosGodine::allowed(db::DataModule& dm)
{
    return dm.login().loggedIn && dm.login().userId == 0;
}

void TfrmPrenosGodine::open(QWidget* parent)
{
    db::DataModule* dm = db::DataModule::instance();
    if (!dm)
        return;
    // The check runs before the dialog is built, so a refused user never sees the form.
    if (!allowed(*dm)) {
        base::Interaction::current().message(base::MessageKind::Error, Text::kOnlyAdministrator);
        return;
    }
    // The dialog lives on the stack, and exec() blocks until it is closed.
    TfrmPrenosGodine w(*dm, parent);
    w.exec();
}

bool TfrmPrenosGodine::carry()
{
    auto& ui = base::Interaction::current();
    // The check is repeated here because carry() is public and can be reached without going
    // through open().
    if (!allowed(dm_)) {
        ui.message(base::MessageKind::Error, Text::kOnlyAdministrator);
        return false;
    }
    const int year = seGodina->value();
    // Year Y fills the question's first placeholder and Y-1 the second, e.g. 2025 and 2024.
    if (!ui.confirm(Text::kQuestion.arg(year).arg(year - 1), Text::kCaption))
        return false;

    // The administrator's own access to the installation: the configuration
    // connection's account, which the login made.
    const db::Connection& config = dm_.connections().config();
    const db::Credentials admin = config.credentials();
    const provision::AdminDatabases databases(config.database(), admin.user, admin.password, admin.role);

    // The window is first shown without a range, because the total is only known when
    // carryIntoNextYear first calls step. The callback then shows it again once, with the range
    // 0..total.
    base::ProgressGuard hide;
    base::showProgress(Text::kCaption, Text::kRunning, true, false);
    bool barShown = false;
    const auto step = [&](int done, int total) {
        if (!barShown) {
            base::showProgress(Text::kCaption, Text::kRunning, true, true, 0, total);
            barShown = true;
        }
        // processEvents keeps the window painting and lets its Stop be handled. Returning false
        // once progressStopped() is set tells carryIntoNextYear to stop.
        base::stepProgress({}, done > 0);
        QCoreApplication::processEvents();
        return !base::progressStopped();
    };
    // The button is disabled because processEvents in the callback could otherwise deliver a
    // second click and start a nested carry().
    btnPrenesi->setEnabled(false);
    try {
        const auto r = provision::carryIntoNextYear(databases, dm_.login().aliasId, year, step);
        // The success path and the failure path both hide the progress and re-enable the button
        // before any message box is shown.
        base::hideProgress();
        btnPrenesi->setEnabled(true);
        QString text = Text::kDone.arg(QString::fromStdString(r.alias.name))
                           .arg(r.summary.assets)
                           .arg(r.summary.documents)
                           .arg(r.summary.taxGroups)
                           .arg(r.summary.skipped);
        // The line about broken cards is added only when there were any.
        if (r.summary.brokenCards > 0)
            text += Text::kBrokenCards.arg(r.summary.brokenCards);
        lblRezultat->setText(text);
        ui.message(base::MessageKind::Information, text, Text::kCaption);
        return true;
    } catch (const std::exception& e) {
        base::hideProgress();
        btnPrenesi->setEnabled(true);
        lblRezultat->setText(QString::fromUtf8(e.what()));
        ui.message(base::MessageKind::Error, QString::fromUtf8(e.what()), Text::kCaption);
        return false;
    }
}

}  // namespace os::assets
