/*
 * Builds the modal "O dokumentu" tree for one document and shows it. The constructor lays out a
 * toolbar and a header-less tree with the two top nodes, wires the popup entry and the buttons,
 * and restores the saved placement. fill then reads the document row, its partner, payments and
 * item sums in one read transaction, adding child nodes under the two top nodes. updatePopupEntry
 * and toggleSelectedBranch keep the single popup entry in step with the current node, and the
 * placement is written back under the same settings key when the dialog closes. showDocumentInfo
 * runs these steps in order for a caller.
 */
#include "assets/odok.h"

#include <QCloseEvent>
#include <QMenu>
#include <QTime>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <chrono>
#include <exception>
#include <functional>
#include <optional>

#include "assets/documentwindows.h"
#include "db/dbcontext.h"
#include "db/field.h"
#include "base/progress.h"
#include "platform/settings.h"
#include "base/interaction.h"
#include "fb/statement.h"
#include "fb/transaction.h"
#include "forms/screenplace.h"
#include "forms/pratabelaenv.h"

namespace os::assets {

namespace {

// Settings key shared by restorePlacement and storePlacement, so a stored placement is found again
// on the next opening.
const QString kSettingsKey = QStringLiteral("Software\\TARVO Computers\\VUZ\\ODokumentu");
// Default pattern for money amounts; the exchange rate passes its own three-decimal pattern
// instead.
const QString kAmount = QStringLiteral("###,###,##0.00");

QTreeWidgetItem* addNode(QTreeWidgetItem* parent, const QString& text)
{
    auto* item = new QTreeWidgetItem(parent);
    item->setText(0, text);
    return item;
}

QString textOf(const fb::Value& v)
{
    return QString::fromStdString(fb::toText(v).value_or(std::string()));
}

QString dateText(const fb::Value& v)
{
    const auto d = fb::toDate(v);
    return d ? db::Field::toQDate(*d).toString(QStringLiteral("dd.MM.yyyy")) : QString();
}

// Only a value held as fb::Time gives text; NULL or any other type gives an empty string, so a
// missing start time leaves just the date on the "Datum" line.
QString timeText(const fb::Value& v)
{
    if (const auto* t = std::get_if<fb::Time>(&v))
        return QTime(t->hours, t->minutes, t->seconds).toString(QStringLiteral("HH:mm:ss"));
    return {};
}

// Amounts; NULL (a sum over no rows) counts as 0.
QString amountText(const fb::Value& v, const QString& pattern = kAmount)
{
    // Decimal, 64-bit integer and double values are each formatted with the pattern; any other
    // value, including NULL, is formatted as a zero Decimal rather than left blank.
    if (const auto* d = std::get_if<fb::Decimal>(&v))
        return db::formatNumber(*d, pattern);
    if (const auto* i = std::get_if<std::int64_t>(&v))
        return db::formatNumber(fb::Decimal{*i, 0}, pattern);
    if (const auto* f = std::get_if<double>(&v))
        return db::formatNumber(*f, pattern);
    return db::formatNumber(fb::Decimal{0, 0}, pattern);
}

// Identifies one document: the kind goes to parameter K and the number to parameter N in every
// per-document statement below.
struct Key {
    int kind;
    std::int64_t number;
};

// Binds both parts of the key and returns the same statement, so a call can be chained straight
// into open().
fb::Statement& bindKey(fb::Statement& st, const Key& key)
{
    return st.set("K", std::int64_t{key.kind}).set("N", key.number);
}

// Runs a one-value select with K and N bound; an empty optional means selectValue found nothing.
std::optional<fb::Value> oneValue(fb::Transaction& tr, const char* sql, const Key& key)
{
    return fb::selectValue(tr, sql, {{"K", std::int64_t{key.kind}}, {"N", key.number}});
}

}  // namespace

TfrmODok::TfrmODok(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmODok"));
    setWindowTitle(QStringLiteral("O dokumentu"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    tbCvorovi = new QToolBar(this);
    tbCvorovi->setObjectName(QStringLiteral("tbCvorovi"));
    btnOtvoriSve = tbCvorovi->addAction(QStringLiteral("Otvori sve cvorove"));
    btnOtvoriSve->setObjectName(QStringLiteral("btnOtvoriSve"));
    btnZatvoriSve = tbCvorovi->addAction(QStringLiteral("Zatvori sve cvorove"));
    btnZatvoriSve->setObjectName(QStringLiteral("btnZatvoriSve"));
    tbCvorovi->addSeparator();
    btnZatvori = tbCvorovi->addAction(QStringLiteral("Zatvori"));
    btnZatvori->setObjectName(QStringLiteral("btnZatvori"));
    btnZatvori->setToolTip(QStringLiteral("Zatvori prozor"));
    layout->addWidget(tbCvorovi);

    tvInfo = new QTreeWidget(this);
    tvInfo->setObjectName(QStringLiteral("tvInfo"));
    tvInfo->setHeaderHidden(true);
    tvInfo->setColumnCount(1);
    // The root decoration stays on, so each node with children shows an expand marker even though
    // the branch lines are hidden.
    tvInfo->setRootIsDecorated(true);
    tvInfo->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // No connecting lines between the nodes.
    tvInfo->setStyleSheet(QStringLiteral("QTreeView::branch { border-image: none; }"));
    layout->addWidget(tvInfo);
    // The two fixed top nodes; fill only adds children below them and never removes any, so fill
    // is meant to be called once per window.
    nodeDokument = new QTreeWidgetItem(tvInfo, QStringList{QStringLiteral("Dokument")});
    nodeVrednost = new QTreeWidgetItem(tvInfo, QStringList{QStringLiteral("Vrednost")});

    ppmTree = new QMenu(this);
    mnuSkupiRasiri = ppmTree->addAction(QStringLiteral("Rasiri"));
    mnuSkupiRasiri->setObjectName(QStringLiteral("mnuSkupiRasiri"));
    tvInfo->setContextMenuPolicy(Qt::CustomContextMenu);
    // A right-click first makes the node under the cursor current, so the entry's text and
    // toggleSelectedBranch both act on that node; a click on empty space keeps the previous
    // current node.
    connect(tvInfo, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        if (QTreeWidgetItem* at = tvInfo->itemAt(pos))
            tvInfo->setCurrentItem(at);
        updatePopupEntry();
        ppmTree->popup(tvInfo->viewport()->mapToGlobal(pos));
    });
    // Keeps the entry's text right when the selection moves by keyboard or left click, not only
    // before the popup opens.
    connect(tvInfo, &QTreeWidget::currentItemChanged, this, [this] { updatePopupEntry(); });
    connect(mnuSkupiRasiri, &QAction::triggered, this, [this] { toggleSelectedBranch(); });
    connect(btnOtvoriSve, &QAction::triggered, tvInfo, &QTreeView::expandAll);
    connect(btnZatvoriSve, &QAction::triggered, tvInfo, &QTreeView::collapseAll);
    connect(btnZatvori, &QAction::triggered, this, &QDialog::reject);

    // Size used when restorePlacement leaves the window as it is.
    resize(420, 360);
    restorePlacement();
}

TfrmODok::~TfrmODok() = default;

// Each section adds nodes as soon as its query succeeds, so an exception part way through leaves
// the sections that finished in the tree and reports the error in a message box instead of
// throwing.
void TfrmODok::fill(fb::Attachment& work, int kind, std::int64_t number)
{
    const Key key{kind, number};
    // The progress display is shown before the guard below is created, so the guard's lifetime
    // spans the whole try block and both of its exits.
    base::showProgress(QStringLiteral("Formiranje pregleda istorije izmena je u toku..."),
                     QStringLiteral("Podaci o dokumentu..."), false, false);
    base::ProgressGuard hide;
    try {
        fb::Transaction tr(work, fb::TxMode::Read);

        QString kindName;
        // A kind missing from VRSTADOK still adds the "Vrsta" line, with an empty name.
        if (auto v = fb::selectValue(tr, "SELECT NAZIVDOK FROM VRSTADOK WHERE VRDOK = :K",
                                     {{"K", std::int64_t{kind}}}))
            kindName = textOf(*v);
        addNode(nodeDokument, QStringLiteral("Vrsta : ") + kindName);

        fb::Statement doc(tr,
                          "SELECT DATUM, SAT_START, DATROKA, PPID, VALUTA, KURS, UPLACENO FROM DOKUMENT "
                          "WHERE VRDOK = :K AND BRDOK = :N");
        bindKey(doc, key).open();
        // The number line is added whether or not the row exists; the date lines need the row.
        const bool hasRow = doc.fetch();
        addNode(nodeDokument, QStringLiteral("Broj: ") + QString::number(number));
        if (hasRow) {
            const auto datum = fb::toDate(doc.value("DATUM"));
            const auto rok = fb::toDate(doc.value("DATROKA"));
            addNode(nodeDokument,
                    QStringLiteral("Datum: ") + dateText(doc.value("DATUM")) + QLatin1Char(' ') +
                        timeText(doc.value("SAT_START")));
            addNode(nodeDokument, QStringLiteral("Datum valute: ") + dateText(doc.value("DATROKA")));
            QString days;
            // Both dates must be readable; with the due date 30 days after the document date the
            // line reads "Dana za uplatu: 30", and a due date earlier than the document date gives
            // a negative count.
            if (datum && rok)
                days = QString::number((std::chrono::sys_days(*rok) - std::chrono::sys_days(*datum)).count());
            addNode(nodeDokument, QStringLiteral("Dana za uplatu: ") + days);
        }
        // The columns needed later are copied into locals before doc is closed; without a row they
        // stay empty Values.
        const fb::Value ppid = hasRow ? doc.value("PPID") : fb::Value{};
        const fb::Value valuta = hasRow ? doc.value("VALUTA") : fb::Value{};
        const fb::Value kurs = hasRow ? doc.value("KURS") : fb::Value{};
        const fb::Value uplaceno = hasRow ? doc.value("UPLACENO") : fb::Value{};
        doc.close();

        // The partner branch, with address, phone and contact under it, appears only when the
        // document names a partner and that partner row is found.
        if (!fb::isNull(ppid)) {
            fb::Statement partner(tr, "SELECT NAZIV, ADRESA, TELEFON, KONTAKT FROM PARTNER WHERE PPID = :P");
            partner.set("P", ppid).open();
            if (partner.fetch()) {
                QTreeWidgetItem* node = addNode(nodeDokument, QStringLiteral("Partner: ") + textOf(partner.value("NAZIV")));
                addNode(node, QStringLiteral("Adresa: ") + textOf(partner.value("ADRESA")));
                addNode(node, QStringLiteral("Telefon: ") + textOf(partner.value("TELEFON")));
                addNode(node, QStringLiteral("Kontakt: ") + textOf(partner.value("KONTAKT")));
            }
            partner.close();
        }

        // Currency, rate and paid amount come from the document row, so they are skipped without
        // one; payments below come from their own table and are listed either way.
        if (hasRow) {
            addNode(nodeVrednost, QStringLiteral("Valuta dokumenta: ") + textOf(valuta));
            addNode(nodeVrednost,
                    QStringLiteral("Kurs: ") + (fb::isNull(kurs) ? QString() : amountText(kurs, QStringLiteral("0.000"))));
            addNode(nodeVrednost, QStringLiteral("Uplaceno: ") + amountText(uplaceno));
        }
        fb::Statement payments(tr, "SELECT DATUM, IZNOS FROM ISTUPL WHERE VRDOK = :K AND BRDOK = :N");
        bindKey(payments, key).open();
        while (payments.fetch())
            addNode(nodeVrednost, dateText(payments.value("DATUM")) + QStringLiteral(" : ") +
                                      amountText(payments.value("IZNOS")));
        payments.close();

        // The goods items (VRSTA 1) are only counted; when the count is missing or zero the line
        // says the goods difference is unknown.
        const auto goods = oneValue(tr, "SELECT COUNT(*) FROM STAVKA WHERE VRDOK = :K AND BRDOK = :N AND VRSTA = 1", key);
        if (!goods || fb::toInt(*goods).value_or(0) == 0)
            addNode(nodeVrednost, QStringLiteral("Razlika u ceni robe : nepoznata"));
        // An aggregate without GROUP BY always returns exactly one row, so the fetch below need
        // not be checked; SUM over no service rows is NULL, which amountText formats as zero.
        fb::Statement services(tr,
                               "SELECT COUNT(*), SUM(KOLICINA * PRODAJNACENA) FROM STAVKA "
                               "WHERE VRDOK = :K AND BRDOK = :N AND VRSTA = 2");
        bindKey(services, key).open();
        services.fetch();
        const bool hasServices = fb::toInt(services.value(std::size_t{0})).value_or(0) > 0;
        const fb::Value servicesSum = services.value(std::size_t{1});
        services.close();
        if (hasServices) {
            addNode(nodeVrednost, QStringLiteral("Razlika u ceni usluga: ") + amountText(servicesSum));
            addNode(nodeVrednost, QStringLiteral("Ugradnja: ") + db::formatNumber(100.0, kAmount) + QLatin1Char('%'));
        }
        addNode(nodeVrednost, QStringLiteral("Bruto razlika u ceni: ") + amountText(servicesSum));
        const auto adr = oneValue(tr,
                                  "SELECT SUM(S.KOLICINA * R.ADR) FROM STAVKA S JOIN ROBA R ON R.ROBAID = S.ROBAID "
                                  "WHERE S.VRDOK = :K AND S.BRDOK = :N AND S.VRSTA IN (1, 3) AND R.ADR IS NOT NULL",
                                  key);
        // Items of VRSTA 1 and 3 whose goods carry an ADR value are summed as quantity times ADR;
        // no value found is passed as an empty Value and formatted like NULL.
        addNode(nodeVrednost, QStringLiteral("ADR suma: ") + amountText(adr.value_or(fb::Value{})));
        tr.commit();
    } catch (const std::exception& e) {
        base::Interaction::current().message(base::MessageKind::Error, QString::fromUtf8(e.what()));
    }
    // Runs after the try block as well, so a partly filled tree is also shown fully opened and the
    // popup entry matches it.
    tvInfo->expandAll();
    updatePopupEntry();
}

void TfrmODok::updatePopupEntry()
{
    QTreeWidgetItem* item = tvInfo->currentItem();
    // The entry offers the opposite of the node's state: "Skupi" for an expanded node, "Rasiri"
    // for a collapsed one or when nothing is current.
    mnuSkupiRasiri->setText(item && item->isExpanded() ? QStringLiteral("Skupi") : QStringLiteral("Rasiri"));
}

void TfrmODok::toggleSelectedBranch()
{
    QTreeWidgetItem* item = tvInfo->currentItem();
    if (!item)
        return;
    const QModelIndex index = tvInfo->indexFromItem(item);
    if (item->isExpanded()) {
        // collapse() leaves the nodes below open; close them one by one.
        std::function<void(QTreeWidgetItem*)> collapse = [&](QTreeWidgetItem* node) {
            for (int i = 0; i < node->childCount(); ++i)
                collapse(node->child(i));
            node->setExpanded(false);
        };
        collapse(item);
    } else {
        // Opens the node and every node below it in one call.
        tvInfo->expandRecursively(index);
    }
    // The node's state has just changed, so the entry's text is flipped for the next popup.
    updatePopupEntry();
}

void TfrmODok::restorePlacement()
{
    forms::restoreWindowPlacement(*this, kSettingsKey);
}

// Stores position and size as four separate values under kSettingsKey.
void TfrmODok::storePlacement() const
{
    auto& s = platform::Settings::current();
    s.setValue(platform::SettingsScope::User, kSettingsKey, QStringLiteral("Left"), x());
    s.setValue(platform::SettingsScope::User, kSettingsKey, QStringLiteral("Top"), y());
    s.setValue(platform::SettingsScope::User, kSettingsKey, QStringLiteral("Width"), width());
    s.setValue(platform::SettingsScope::User, kSettingsKey, QStringLiteral("Height"), height());
}

// Covers the window's own close button; done covers the "Zatvori" action, which goes through
// reject, and the dialog result paths.
void TfrmODok::closeEvent(QCloseEvent* event)
{
    storePlacement();
    QDialog::closeEvent(event);
}

void TfrmODok::done(int result)
{
    storePlacement();
    QDialog::done(result);
}

// Returns without showing anything when there is no form context or the working database is not
// connected.
void showDocumentInfo(QWidget* parent, int kind, std::int64_t number)
{
    auto* cx = forms::formContext();
    if (!cx || !cx->db.work().connected())
        return;
    // The window lives on the stack: fill runs before exec, so all queries are done before the
    // modal loop starts, and the window is destroyed when this function returns.
    TfrmODok window(parent);
    window.fill(cx->db.work().attachment(), kind, number);
    window.exec();
}

}  // namespace os::assets
