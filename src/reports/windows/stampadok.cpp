/*
 * Prints one asset document, given by kind VrDok and number BrDok, with filter, option, grouping
 * and sorting controls. Print and preview call run, which reads the day-mode parameter, gathers
 * the options and the clerk's name, and picks the report number. It then runs the report through
 * WindowReportRun, with prepareDocumentReport as the definition fill hook. The "Izbor drugog
 * izvestaja..." action opens the customised report administration for this kind. The document
 * fields must be set before the dialog is first shown, because showEvent reads VrDok once to open
 * the lists and enable controls. Only the size is remembered between uses.
 */
#include "reports/windows/stampadok.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QToolBar>
#include <QVBoxLayout>

#include "assets/frameos.h"
#include "db/connections.h"
#include "db/dbcontext.h"
#include "db/dbfunctions.h"
#include "platform/settings.h"
#include "fb/statement.h"
#include "fb/transaction.h"
#include "forms/pratabelaenv.h"
#include "reports/windowreports.h"
#include "reports/windows/custreport.h"
#include "shell/windowregistry.h"

namespace os::reports {

namespace {

const QString kPlacement = QStringLiteral("Software\\TARVO Computers\\VUZ\\StampaOSDok");

// Current item data as a 64-bit number, or nullopt when the item has no valid data.
std::optional<std::int64_t> boxNumber(const QComboBox* box)
{
    const QVariant v = box->currentData();
    if (!v.isValid())
        return std::nullopt;
    return v.toLongLong();
}

// Empty string when the current item has no valid data.
QString boxKey(const QComboBox* box)
{
    const QVariant v = box->currentData();
    return v.isValid() ? v.toString() : QString();
}

}  // namespace

TfrmStampaDok::TfrmStampaDok(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmStampaDok"));
    setWindowTitle(QStringLiteral("Stampa dokumenta"));
    auto* layout = new QVBoxLayout(this);

    barDugmici = new QToolBar(QStringLiteral("Izvestaj..."), this);
    barDugmici->setObjectName(QStringLiteral("barDugmici"));
    btnPrint = barDugmici->addAction(QStringLiteral("Stampa"));
    btnPrint->setObjectName(QStringLiteral("btnPrint"));
    btnPrint->setShortcut(Qt::Key_F4);
    btnPrint->setToolTip(QStringLiteral("Stampanje izvestaja"));
    btnPreview = barDugmici->addAction(QStringLiteral("Pregled"));
    btnPreview->setObjectName(QStringLiteral("btnPreview"));
    btnPreview->setToolTip(QStringLiteral("Pregled izvestaja"));
    btnIzborIzvestaja = barDugmici->addAction(QStringLiteral("Izbor drugog izvestaja..."));
    btnIzborIzvestaja->setObjectName(QStringLiteral("btnIzborIzvestaja"));
    layout->addWidget(barDugmici);

    FrameOS1 = new assets::TFrameOS(this);
    FrameOS1->setObjectName(QStringLiteral("FrameOS1"));
    layout->addWidget(FrameOS1);

    auto* options = new QGroupBox(this);
    options->setObjectName(QStringLiteral("gbxCheckBox"));
    auto* form = new QFormLayout(options);
    edtNaslov = new QLineEdit(options);
    edtNaslov->setObjectName(QStringLiteral("edtNaslov"));
    form->addRow(QStringLiteral("Naslov "), edtNaslov);
    btnLinija = new QCheckBox(QStringLiteral("Stampati liniju izmedju stavki"), options);
    btnLinija->setObjectName(QStringLiteral("btnLinija"));
    btnLinija->setChecked(true);
    form->addRow(btnLinija);
    btnBezNule = new QCheckBox(QStringLiteral("Samo OS koja imaju amortizaciju"), options);
    btnBezNule->setObjectName(QStringLiteral("btnBezNule"));
    form->addRow(btnBezNule);
    layout->addWidget(options);

    auto* grouping = new QGroupBox(this);
    grouping->setObjectName(QStringLiteral("gbxGroupSort"));
    auto* gform = new QFormLayout(grouping);
    clbNovaStrana = new QButtonGroup(this);
    auto* pages = new QVBoxLayout;
    int id = 0;
    for (const char* text : {"Bez prelaza na novu stranu", "Grupa 1 na novu stranu", "Obe grupe na novu stranu"}) {
        auto* b = new QRadioButton(QString::fromLatin1(text), grouping);
        clbNovaStrana->addButton(b, id++);
        pages->addWidget(b);
    }
    // The first page option is the default. The group is exclusive, so one radio stays checked.
    clbNovaStrana->button(0)->setChecked(true);
    gform->addRow(pages);
    cobGrupisati1 = new QComboBox(grouping);
    cobGrupisati1->setObjectName(QStringLiteral("cobGrupisati1"));
    cobGrupisati1->addItems({QStringLiteral("<ne grupisati>"), QStringLiteral("organizacionim jedinicama"),
                             QStringLiteral("amortizacionim grupama"), QStringLiteral("poreskim amort.grupama"),
                             QStringLiteral("grupama osn.sredstava"), QStringLiteral("grupama i podgrupama")});
    gform->addRow(QStringLiteral("Grupisati po "), cobGrupisati1);
    cobSortirati1 = new QComboBox(grouping);
    cobSortirati1->setObjectName(QStringLiteral("cobSortirati1"));
    cobSortirati1->addItems(
        {QStringLiteral("<ne sortirati>"), QStringLiteral("inventarskom broju"), QStringLiteral("nazivu")});
    // Sorting defaults to inventory number.
    cobSortirati1->setCurrentIndex(1);
    gform->addRow(QStringLiteral(" Sortirati po "), cobSortirati1);
    layout->addWidget(grouping);

    connect(btnPrint, &QAction::triggered, this, [this] { run(ReportMode::Print); });
    connect(btnPreview, &QAction::triggered, this, [this] { run(ReportMode::Preview); });
    // Passes VrDok as it is when clicked, so the administration opens for this document's kind.
    connect(btnIzborIzvestaja, &QAction::triggered, this, [this] { TfrmCustReport::openForKind(this, VrDok); });
    restorePlacement();
}

TfrmStampaDok::~TfrmStampaDok() = default;

void TfrmStampaDok::showEvent(QShowEvent* event)
{
    // Runs once, at first show, because VrDok is set after construction and the kind-dependent
    // enabling can only happen now.
    if (!shown_) {
        shown_ = true;
        FrameOS1->openLists();
        // Only the depreciation document has items without depreciation to leave out.
        btnBezNule->setEnabled(VrDok == 208);
        // The tax document's lines are groups, not assets: nothing to narrow.
        FrameOS1->setEnabled(VrDok != 209);
        cobGrupisati1->setEnabled(VrDok != 209);
        cobSortirati1->setEnabled(VrDok != 209);
    }
    QDialog::showEvent(event);
}

// An explicit ReportNumber of 0 or more wins. Otherwise the kind's STAMPA value is used when it is
// positive. A missing row, a null or 0 value, a read error or no connection falls back to
// defaultDocumentReport.
int TfrmStampaDok::reportNumber() const
{
    if (ReportNumber >= 0)
        return ReportNumber;
    if (auto* cx = forms::formContext(); cx && cx->db.work().connected()) {
        try {
            auto tr = cx->db.work().attachment().start(fb::TxMode::Read);
            fb::Statement st(tr, "SELECT STAMPA FROM VRSTADOK WHERE VRDOK = :VRDOK");
            st.set("VRDOK", std::int64_t{VrDok});
            st.open();
            std::optional<std::int64_t> own;
            if (st.fetch())
                own = fb::toInt(st.value(std::size_t{0}));
            st.close();
            tr.commit();
            if (own && *own > 0)
                return int(*own);
        } catch (const std::exception&) {
            // An unreadable kind prints its default report.
        }
    }
    return defaultDocumentReport(VrDok);
}

// Two lookups: the document's ZAPID in the work database, then that employee's trimmed NAZIV in
// the configuration database. A missing connection, row or id, or any error, gives an empty name.
QString TfrmStampaDok::clerkName() const
{
    auto* cx = forms::formContext();
    if (!cx || !cx->db.work().connected() || !cx->db.config().connected())
        return {};
    try {
        std::optional<std::int64_t> zapid;
        {
            auto tr = cx->db.work().attachment().start(fb::TxMode::Read);
            fb::Statement st(tr, "SELECT ZAPID FROM OSDOK WHERE VRDOK = :VRDOK AND BRDOK = :BRDOK");
            st.set("VRDOK", std::int64_t{VrDok});
            st.set("BRDOK", BrDok);
            st.open();
            if (st.fetch())
                zapid = fb::toInt(st.value(std::size_t{0}));
            st.close();
            tr.commit();
        }
        if (!zapid)
            return {};
        auto tr = cx->db.config().attachment().start(fb::TxMode::Read);
        fb::Statement st(tr, "SELECT NAZIV FROM ZAPOSLENI WHERE ZAPID = :ZAPID");
        st.set("ZAPID", *zapid);
        st.open();
        QString name;
        if (st.fetch())
            name = QString::fromStdString(st.getText("NAZIV").value_or("")).trimmed();
        st.close();
        tr.commit();
        return name;
    } catch (const std::exception&) {
        return {};
    }
}

// Grouping and sort pass as raw combo indices. Unset filter keys pass as an empty string or
// nullopt, with each combo's shown text alongside.
DocumentPrintOptions TfrmStampaDok::options() const
{
    DocumentPrintOptions o;
    o.kind = VrDok;
    o.number = BrDok;
    o.onlyDepreciated = btnBezNule->isChecked();
    o.grouping = cobGrupisati1->currentIndex();
    o.sort = cobSortirati1->currentIndex();
    o.dayMode = dayMode_;
    DocumentPrintFilter& f = o.filter;
    f.orgJed = boxKey(FrameOS1->cobOrgJed);
    f.orgJedText = FrameOS1->cobOrgJed->currentText();
    f.amg = boxKey(FrameOS1->cobAMG);
    f.amgText = FrameOS1->cobAMG->currentText();
    f.amgp = boxKey(FrameOS1->cobAMGP);
    f.amgpText = FrameOS1->cobAMGP->currentText();
    f.grupa = boxKey(FrameOS1->cobGrupa);
    f.grupaText = FrameOS1->cobGrupa->currentText();
    f.podgrupa = boxNumber(FrameOS1->cobPodgrupa);
    f.podgrupaText = FrameOS1->cobPodgrupa->currentText();
    f.lokacija = boxNumber(FrameOS1->cobLokacija);
    f.lokacijaText = FrameOS1->cobLokacija->currentText();
    f.zapid = boxNumber(FrameOS1->cobOdgovLice);
    f.zapText = FrameOS1->cobOdgovLice->currentText();
    return o;
}

int TfrmStampaDok::run(ReportMode mode, const QString& file)
{
    auto* cx = forms::formContext();
    if (!cx)
        return -1;
    // Set before options() because options copies dayMode_. Any nonzero parameter value turns day
    // mode on.
    dayMode_ = db::parameterInt(db::readParameter(*cx, "mesec_dan")) != 0;
    DocumentPrintOptions o = options();
    o.clerk = clerkName();
    ReportRunOptions ro;
    ro.reportNumber = reportNumber();
    ro.mode = mode;
    ro.params = documentReportParameters(o);
    // The user is asked for output only when no file is given; with a file, output goes straight
    // to it.
    ro.ask = file.isEmpty();
    ro.outputFile = file;
    ro.openDatasets = true;
    QString refused;
    // The hook captures locals by reference. That is valid only because runner.run calls it before
    // this function returns.
    ro.fill = [&o, &refused](ReportDefinition& def) {
        if (!prepareDocumentReport(def, o, &refused)) {
            // Nothing of a definition without the document's items may print.
            def.bands.clear();
            def.controls.clear();
            // With printIfEmpty off, the emptied definition produces no page at all.
            def.page.printIfEmpty = false;
        }
    };
    barDugmici->setEnabled(false);
    WindowReportRun runner(*cx, this);
    ReportRunInfo info;
    int rc = runner.run(ro, &info);
    barDugmici->setEnabled(true);
    // A refusal from the fill hook overrides the runner's result: the reason is reported through
    // the context's messages and -1 is returned.
    if (!refused.isEmpty()) {
        cx->messages.error(refused.toStdString());
        rc = -1;
    }
    return rc;
}

void TfrmStampaDok::restorePlacement()
{
    const auto& s = platform::Settings::current();
    // -1 marks a missing value. The size is restored only when both stored values are positive.
    const int w = s.integer(platform::SettingsScope::User, kPlacement, QStringLiteral("Width"), -1);
    const int h = s.integer(platform::SettingsScope::User, kPlacement, QStringLiteral("Height"), -1);
    if (w > 0 && h > 0)
        resize(w, h);
}

void TfrmStampaDok::storePlacement() const
{
    auto& s = platform::Settings::current();
    s.setValue(platform::SettingsScope::User, kPlacement, QStringLiteral("Width"), width());
    s.setValue(platform::SettingsScope::User, kPlacement, QStringLiteral("Height"), height());
}

void TfrmStampaDok::done(int result)
{
    // Only the size is stored, and only on this path; the position is not kept.
    storePlacement();
    QDialog::done(result);
}

void printAssetDocument(QWidget* parent, int kind, std::int64_t number)
{
    TfrmStampaDok window(parent);
    window.VrDok = kind;
    window.BrDok = number;
    // -1 lets reportNumber look up the kind's own report or fall back to the default.
    window.ReportNumber = -1;
    window.exec();
}

void registerDocumentPrintWindows()
{
    // The shell calls printAssetDocument with a parent, kind and number whenever an asset document
    // is printed.
    shell::WindowRegistry::registerDocumentPrinter(&printAssetDocument);
}

}  // namespace os::reports
