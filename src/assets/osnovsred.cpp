/*
 * Shows every asset in a read-only grid, with values computed by the list statement, and lets the
 * user narrow it with the filter frame's lookup boxes. OpenData rebuilds the statement from the
 * list SQL, keeps the sort the user chose, adds the frame's condition as a WHERE clause and
 * reopens qryOS. "Filtriraj" lights up when a box changes and goes dark again on each reload. The
 * same dataset feeds the edit window and the card window, which the checkable "Kartica osnovnog
 * sredstva" opens and closes. Closing the list also closes the card and the frame's lists.
 */
#include "assets/osnovsred.h"

#include <QCloseEvent>
#include <QMenu>
#include <QVBoxLayout>

#include "assets/core/cardrecompute.h"
#include "assets/documentwindows.h"
#include "assets/frameos.h"
#include "assets/osedit.h"
#include "db/datasetsql.h"
#include "db/dbcontext.h"
#include "base/interaction.h"
#include "forms/dbgrid.h"
#include "forms/pratabelaenv.h"

namespace os::assets {

namespace {

// UKUPNABVRED counts only the pieces not written off. For example, 10 pieces with 3 written off at
// 100 each gives 700; with OTPVRED 250, SADVRED is 450. P_SADVRED does the same with P_OTPVRED.
// The LEFT JOIN keeps assets without an AMG row, whose AMGNAZIV is then null. ORDER BY must stay
// last, because OpenData cuts the statement at its last ORDER BY.
const char* const kListSql =
    "SELECT O.IB, O.NAZIV, O.KOM, O.NABVRED, O.OTPVRED, O.P_OTPVRED, "
    "(O.KOM - O.KOMRASHOD) * O.NABVRED AS UKUPNABVRED, "
    "(O.KOM - O.KOMRASHOD) * O.NABVRED - O.OTPVRED AS SADVRED, "
    "(O.KOM - O.KOMRASHOD) * O.NABVRED - O.P_OTPVRED AS P_SADVRED, "
    "A.NAZIV AS AMGNAZIV, O.DATNAB, O.AMG, O.AMGPID "
    "FROM OS O LEFT JOIN AMG A ON O.AMG = A.AMGID ORDER BY O.IB";

const QString kAmount = QStringLiteral("###,###,##0.00");

// The loop's warnings and errors as message boxes.
class BoxMessages : public RecomputeMessages {
public:
    void error(const QString& text) override { base::Interaction::current().message(base::MessageKind::Error, text); }
    void warning(const QString& text) override
    {
        base::Interaction::current().message(base::MessageKind::Warning, text);
    }
};

}  // namespace

TfrmOsnovSred::TfrmOsnovSred(QWidget* owner) : TpraTabela(owner, nullptr)
{
    setObjectName(QStringLiteral("frmOsnovSred"));
    setWindowTitle(QStringLiteral("Osnovna sredstva"));
    sectionName = QStringLiteral("frmOsnovSred");
    // sectionName is set before loadSettings is called.
    loadSettings();

    FrameOS = new TFrameOS(filterPanel());
    filterLayout()->addWidget(FrameOS);
    btnFilter = FrameOS->addAction(QStringLiteral("Filtriraj"));
    btnFilter->setObjectName(QStringLiteral("btnFilter"));
    // Starts disabled. Any change of choice enables it and OpenData disables it again, so it is
    // lit only while the rows shown lag behind the boxes.
    btnFilter->setEnabled(false);
    connect(FrameOS, &TFrameOS::choiceChanged, this, [this] { btnFilter->setEnabled(true); });
    connect(btnFilter, &QAction::triggered, this, [this] { OpenData(); });

    qryOS = forms::makeWorkDataset(this);
    // Without a work dataset, no fields or grid columns are set up, and OpenData then returns
    // false.
    if (qryOS) {
        qryOS->setObjectName(QStringLiteral("qryOS"));
        qryOS->setSelectSql(QString::fromLatin1(kListSql));
        qryOS->setReadOnly(true);
        struct Column {
            const char* name;
            const char* title;
            bool amount;
            bool shown;
        };
        // Every field is defined with its label, but only the entries marked shown get a grid
        // column. The two tax columns are defined and labelled but left out of the grid.
        const Column columns[] = {
            {"IB", "IB", false, true},
            {"NAZIV", "Naziv", false, true},
            {"KOM", "Kolicina", false, true},
            {"NABVRED", "Nabavna vred.", true, true},
            {"UKUPNABVRED", "Ukupna nabavna vred.", true, true},
            {"OTPVRED", "Knjig. otpisana vred.", true, true},
            {"SADVRED", "Sadasnja knjig. vred.", true, true},
            {"AMG", "Amg ID", false, true},
            {"AMGNAZIV", "Amortizaciona grupa", false, true},
            {"AMGPID", "Por.a.g", false, true},
            {"DATNAB", "Dat.nabavke", false, true},
            {"P_OTPVRED", "Ukup. poreska otpisana vred.", true, false},
            {"P_SADVRED", "Ukup. poreska sadasnja vred.", true, false},
        };
        for (const Column& c : columns) {
            db::Field& f = qryOS->defineField(QString::fromLatin1(c.name));
            f.setLabel(QString::fromLatin1(c.title));
            if (c.amount)
                f.setDisplayFormat(kAmount);
            if (QLatin1String(c.name) == QLatin1String("DATNAB"))
                f.setDisplayFormat(QStringLiteral("dd.MM.yyyy"));  // Qt's letters: MM is the month
            if (c.shown)
                dbgTabela->addColumn(QString::fromLatin1(c.name), QString::fromLatin1(c.title));
        }
        dbgTabela->setFitColumnsToTitles(true);
        setDataset(qryOS);
    }

    connect(btnNew, &QAction::triggered, this, [this] { btnNewClick(); });
    setDetailHandler([this] { btnDetailClick(); });
    // The action is checkable, so its toggled state and the card window stay paired.
    // openCardWindow gets the action itself, for unticking when the card closes. addAction lets
    // Ctrl+K work inside this window.
    mnuSrediSveKartice = mnuAkcijeMenu->addAction(QStringLiteral("Sredi sve kartice"));
    mnuSrediSveKartice->setObjectName(QStringLiteral("mnuSrediSveKartice"));
    connect(mnuSrediSveKartice, &QAction::triggered, this, [this] { mnuSrediSveKarticeClick(); });
    mnuKartica = mnuAkcijeMenu->addAction(QStringLiteral("Kartica osnovnog sredstva"));
    mnuKartica->setObjectName(QStringLiteral("mnuKartica"));
    mnuKartica->setCheckable(true);
    mnuKartica->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_K));
    addAction(mnuKartica);
    // Opens a card only when none is open, and closes one only when it exists. card_ is a
    // QPointer, so it reads null once the card window is gone.
    connect(mnuKartica, &QAction::toggled, this, [this](bool on) {
        if (on && !card_)
            card_ = openCardWindow(this, qryOS, mnuKartica);
        else if (!on && card_)
            card_->close();
    });

    // The lists are opened before the first OpenData, because OpenData reads its condition from
    // the frame's boxes.
    FrameOS->openLists();
    OpenData();
}

TfrmOsnovSred::~TfrmOsnovSred() = default;

void TfrmOsnovSred::open(QWidget* parent)
{
    // The main menu's list is modal and lives on the stack until the user closes it.
    TfrmOsnovSred window(parent);
    window.exec();
}

bool TfrmOsnovSred::OpenData()
{
    btnFilter->setEnabled(false);
    if (!qryOS)
        return false;
    dropTextFilter();
    BaseSelectSql.clear();
    // The list statement keeps the sort chosen in the sort box.
    QString base = QString::fromLatin1(kListSql);
    // Keeps the user's sort. If the current statement carries another ORDER BY clause, the list
    // statement's own "ORDER BY O.IB" is cut off and the clause found by orderByOf is appended in
    // its place.
    if (const QString order = db::orderByOf(qryOS->selectSql()); !order.isEmpty())
        base = base.left(base.lastIndexOf(QStringLiteral("ORDER BY"))).trimmed() + order;
    db::BoundSql statement{base, {}};
    const db::BoundSql condition = FrameOS->condition();
    try {
        // An empty condition adds no WHERE clause and lists every asset.
        if (!condition.sql.isEmpty())
            db::addWhereCondition(condition, statement);
        qryOS->close();
        // Parameters are cleared before the new statement is set, so values bound by an earlier
        // filter do not stay behind.
        qryOS->clearParams();
        qryOS->setSelectSql(statement.sql);
        for (const auto& [name, value] : statement.params)
            qryOS->setParam(QString::fromStdString(name), value);
        qryOS->open();
    } catch (const std::exception& e) {
        base::Interaction::current().message(base::MessageKind::Error, QString::fromUtf8(e.what()));
        return false;
    }
    UpdateRecordCount();
    return true;
}

void TfrmOsnovSred::btnNewClick()
{
    TfrmOsEdit::NewFromList(*this, qryOS);
}

void TfrmOsnovSred::btnDetailClick()
{
    // edit_ is passed by reference, so the "Detalji" window can be kept and reused between clicks.
    TfrmOsEdit::DetailFromList(*this, qryOS, edit_);
}

void TfrmOsnovSred::mnuSrediSveKarticeClick()
{
    auto* cx = forms::formContext();
    if (!cx || !cx->db.work().connected())
        return;
    // Without a work connection, or when the user says no, nothing is recomputed.
    if (!base::Interaction::current().confirm(recomputeText::kAskAll, recomputeText::kTitleAll))
        return;
    BoxMessages messages;
    try {
        recomputeAllCards(cx->db.work().attachment(), readPeriodMode(*cx), messages);
    } catch (const std::exception& e) {
        // A throw out of the loop is reported through the same error box as the loop's own errors.
        messages.error(QString::fromUtf8(e.what()));
    }
    // The list is reopened in every case, so it shows the recomputed values.
    OpenData();
}

void TfrmOsnovSred::closeEvent(QCloseEvent* event)
{
    // The card and the lists are closed only when the base class accepted the close; a refused
    // close leaves both open.
    TpraTabela::closeEvent(event);
    if (event->isAccepted()) {
        if (card_)
            card_->close();
        FrameOS->closeLists();
    }
}

}  // namespace os::assets
