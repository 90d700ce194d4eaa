/*
 * Edits the single comment row of one owner: a partner, goods, a special price list or a vehicle
 * (negative kinds -1 to -4), or a document, where the kind is the document kind. The row lives in
 * KOMENTARI, keyed by VRDOK (the kind) and BRDOK (the owner's number), and is read through
 * qryDetalj. Three memo pages are bound to KOMENTAR, INTKOMENTAR and PRIVKOMENTAR. Open sets the
 * kind, builds the menus and shows the record. rightsStep runs again on every reset, row change
 * and tab change, and sets mayWrite_, which gates every writing action; each action changes one
 * field and saves at once.
 */
#include "registers/komentaredit.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QDate>
#include <QLineEdit>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

#include "assets/grupaeditlinks.h"
#include "assets/pradokument.h"
#include "base/interaction.h"
#include "db/datasetsql.h"
#include "db/dbcontext.h"
#include "db/field.h"
#include "db/rights.h"
#include "fb/statement.h"
#include "forms/caller.h"
#include "forms/pratabelaenv.h"
#include "platform/settings.h"
#include "registers/core/comments.h"
#include "reports/engine/definition.h"
#include "reports/windowreports.h"

namespace os::registers {

namespace {

namespace Text {
// Added to the caption in the title when rightsStep finds that the owner may not be changed.
const QString kReadOnly = QStringLiteral(" [samo za gledanje]");
const QString kLimit = QStringLiteral("Komentar je ogranicen na 2500 znakova");
// The user settings key under which typed comments are kept as BrojKomentara plus Komentar1 to
// KomentarN.
const QString kSettingsKey = QStringLiteral("Software\\TARVO Computers\\VUZ\\Komentari");
// Indexed by the current page (0 general, 1 internal, 2 private) when the report heading is built.
const QString kHeading[3] = {QStringLiteral("Komentar vezan za "), QStringLiteral("Interni komentar vezan za "),
                             QStringLiteral("Privatni komentar vezan za ")};
}  // namespace Text

// Texts written by the menus are cut to this length, a serial list that would pass it is refused,
// and the length counter warns once it is reached.
constexpr int kMaxLength = 2500;
// The report definition that PrintComment runs.
constexpr int kCommentReport = 286;

void message(base::MessageKind kind, const QString& text)
{
    base::Interaction::current().message(kind, text);
}

// The caller's column holding the owner's number, by owner kind.
QString numberColumn(int kind, const db::Dataset* callerData)
{
    // Documents (kind 0 and up) use BRDOK. A vehicle uses AKBRDOK when the caller's data has that
    // column, else VOZILOID.
    switch (kind) {
    case -1: return QStringLiteral("PPID");
    case -2: return QStringLiteral("ROBAID");
    case -3: return QStringLiteral("CENOVNIKID");
    case -4:
        return callerData && callerData->findField(QStringLiteral("AKBRDOK")) ? QStringLiteral("AKBRDOK")
                                                                               : QStringLiteral("VOZILOID");
    default: return QStringLiteral("BRDOK");
    }
}

QString captionOf(int kind)
{
    switch (kind) {
    case -1: return QStringLiteral("Komentar za partnera");
    case -2: return QStringLiteral("Komentar za robu");
    case -3: return QStringLiteral("Komentar za posebni cenovnik");
    case -4: return QStringLiteral("Komentar za vozilo");
    default: return QStringLiteral("Komentar za dokument");
    }
}

// The page owns the new layout, and the layout holds the memo that fills the page.
QPlainTextEdit* memo(QWidget* page, const char* name)
{
    auto* layout = new QVBoxLayout(page);
    auto* m = new QPlainTextEdit(page);
    m->setObjectName(QLatin1String(name));
    layout->addWidget(m);
    return m;
}

}  // namespace

TfrmKomentarEdit::TfrmKomentarEdit(QWidget* owner, forms::TCaller* caller) : TpraEdit(owner, caller)
{
    setObjectName(QStringLiteral("frmKomentarEd"));
    sectionName = QStringLiteral("frmKomentarEd");
    setWindowTitle(QStringLiteral("Komentar"));
    PageControl->setTabText(0, QStringLiteral("Komentar"));
    memKomentar = memo(tsGeneral, "memKomentar");
    tsIntKomentar = new QWidget(PageControl);
    tsIntKomentar->setObjectName(QStringLiteral("tsIntKomentar"));
    PageControl->addTab(tsIntKomentar, QStringLiteral("Interni komentar"));
    memIntKomentar = memo(tsIntKomentar, "memIntKomentar");
    tsPrivKomentar = new QWidget(PageControl);
    tsPrivKomentar->setObjectName(QStringLiteral("tsPrivKomentar"));
    PageControl->addTab(tsPrivKomentar, QStringLiteral("Privatni komentar"));
    memPrivKomentar = memo(tsPrivKomentar, "memPrivKomentar");
    // The third page starts hidden; rightsStep shows it for documents, or for partners and goods
    // when the user has the view right.
    PageControl->setTabVisible(2, false);
    // Tab moves the focus out of a memo instead of typing a tab character.
    for (QPlainTextEdit* m : {memKomentar, memIntKomentar, memPrivKomentar})
        m->setTabChangesFocus(true);

    lblDuzina = new QLabel(StatusBar);
    lblDuzina->setObjectName(QStringLiteral("lblDuzina"));
    StatusBar->addPermanentWidget(lblDuzina);

    // A comment is one record: no new record, no sort or search.
    btnNew->setVisible(false);
    // Disabled as well as hidden, so its shortcut cannot add a record either.
    btnNew->setEnabled(false);
    for (QAction* a : {btnFirst, btnPrior, btnNext, btnLast})
        a->setVisible(false);
    // Widgets on a tool bar hide through their actions.
    for (QToolBar* bar : {TBXToolbar1, TBXToolbar2})
        for (QAction* a : bar->actions())
            if (bar->widgetForAction(a) == cboSort || bar->widgetForAction(a) == edtTrazi)
                a->setVisible(false);

    mnuIzborKomentara = mnuAkcijeMenu->addMenu(QStringLiteral("Izbor komentara"));
    mnuIzborKomentara->menuAction()->setObjectName(QStringLiteral("mnuIzborKomentara"));
    mnuPredefinisani = mnuAkcijeMenu->addMenu(QStringLiteral("Predefinisani komentari..."));
    mnuPredefinisani->menuAction()->setObjectName(QStringLiteral("mnuPredefinisani"));
    // The inherited delete button acts as this menu's delete. It clears only the field of the
    // current page (see ClearActivePage) and never deletes the row.
    mnuBrisanje = btnDelete;
    mnuFormiranjeKomentara = mnuAkcijeMenu->addAction(QStringLiteral("Formiranje komentara..."));
    mnuFormiranjeKomentara->setObjectName(QStringLiteral("mnuFormiranjeKomentara"));
    connect(mnuFormiranjeKomentara, &QAction::triggered, this, [this] { FormStarredComment(); });
    mnuSerijskiBrojevi = mnuAkcijeMenu->addAction(QStringLiteral("Serijske brojeve upisi u komentar"));
    mnuSerijskiBrojevi->setObjectName(QStringLiteral("mnuSerijskiBrojevi"));
    connect(mnuSerijskiBrojevi, &QAction::triggered, this, [this] { WriteSerialNumbers(); });
    // Hidden until showGoodsTools finds that the document has items or serial numbers.
    mnuFormiranjeKomentara->setVisible(false);
    mnuSerijskiBrojevi->setVisible(false);
    mnuStampa = mnuPrintMenu->addAction(QStringLiteral("Stampa"));
    mnuStampa->setObjectName(QStringLiteral("mnuStampa"));
    connect(mnuStampa, &QAction::triggered, this, [this] { PrintComment(int(reports::ReportMode::Print)); });
    mnuPregled = mnuPrintMenu->addAction(QStringLiteral("Pregled pre stampe"));
    mnuPregled->setObjectName(QStringLiteral("mnuPregled"));
    connect(mnuPregled, &QAction::triggered, this, [this] { PrintComment(int(reports::ReportMode::Preview)); });
    connect(btnDelete, &QAction::triggered, this, [this] { ClearActivePage(); });

    if (qryDetalj) {
        // The row is chosen by the VRDOK and BRDOK parameters; there is at most one row per owner.
        qryDetalj->setSelectSql(QStringLiteral("SELECT * FROM KOMENTARI\nWHERE VRDOK = :VRDOK AND BRDOK = :BRDOK"));
        qryDetalj->setUpdateTable(QStringLiteral("KOMENTARI"));
        qryDetalj->setKeyFields(QStringLiteral("VRDOK;BRDOK"));
        // A new row takes its key from the query parameters, so whichever path inserts it, it is
        // tied to the owner being shown.
        qryDetalj->hooks.onNewRecord += [this](db::Dataset& ds) {
            ds.fieldByName(QStringLiteral("VRDOK")).setValue(qryDetalj->param(QStringLiteral("VRDOK")));
            ds.fieldByName(QStringLiteral("BRDOK")).setValue(qryDetalj->param(QStringLiteral("BRDOK")));
        };
        // Binds each memo to its column, so typing changes the current record's field.
        links_ = new assets::FieldLinks(qryDetalj, this);
        links_->addMemo(memKomentar, QStringLiteral("KOMENTAR"));
        links_->addMemo(memIntKomentar, QStringLiteral("INTKOMENTAR"));
        links_->addMemo(memPrivKomentar, QStringLiteral("PRIVKOMENTAR"));
        // Rights depend on the owner's row (FLAG, ZAPID) and on the page, so they are worked out
        // again whenever either can change.
        connect(qryDetalj, &db::Dataset::reset, this, [this] { rightsStep(); });
        connect(qryDetalj, &db::Dataset::currentRowChanged, this, [this] { rightsStep(); });
    }
    // Only the general comment is counted and warned about.
    connect(memKomentar, &QPlainTextEdit::textChanged, this, [this] {
        const int length = int(memKomentar->toPlainText().size());
        lblDuzina->setText(QString::number(length));
        // The warning comes at exactly 2500 characters too, and only while the memo has focus, so
        // a text set into it while another widget has focus raises none.
        if (length >= kMaxLength && memKomentar->hasFocus())
            message(base::MessageKind::Warning, Text::kLimit);
    });
    connect(PageControl, &QTabWidget::currentChanged, this, [this] { rightsStep(); });
    resize(560, 420);
}

// kind_ is set first because captionOf, fillMenus and the VRDOK parameter all read it.
void TfrmKomentarEdit::Open(int kind, std::int64_t number, int page)
{
    kind_ = kind;
    caption_ = captionOf(kind);
    setWindowTitle(caption_);
    fillMenus();
    if (qryDetalj)
        qryDetalj->setParam(QStringLiteral("VRDOK"), fb::Value{std::int64_t{kind}});
    // For a partner with PPID in the caller's list the key spec becomes "BRDOK&PPID". Without that
    // column it is plain "BRDOK".
    const QString column = numberColumn(kind, dsLista());
    const QString keySpec = dsLista() && dsLista()->findField(column)
                                ? QStringLiteral("BRDOK&") + column
                                : QStringLiteral("BRDOK");
    ShowSingleRecord(keySpec, {fb::Value{number}}, 0);
    // Runs after the record is shown, since it reads the BRDOK parameter the record is keyed by.
    showGoodsTools();
    // Only page 1 opens on the internal comment; any other value opens the general one, and never
    // the private page.
    ShowPage(page);
}

// Both tools belong to documents only; for every other kind, or without a context, both stay
// hidden.
void TfrmKomentarEdit::showGoodsTools()
{
    bool items = false, serials = false;
    auto* cx = forms::formContext();
    if (cx && kind_ > 0 && qryDetalj) {
        const std::int64_t number = fb::toInt(qryDetalj->param(QStringLiteral("BRDOK"))).value_or(0);
        try {
            items = documentHasItems(cx->db.work().current(), kind_, number);
            serials = documentHasSerialNumbers(cx->db.work().current(), kind_, number);
        } catch (const std::exception& e) {
            // Without the answer the tools stay hidden; the comment still works.
            qWarning("comment tools: %s", e.what());
        }
    }
    mnuFormiranjeKomentara->setVisible(items);
    mnuSerijskiBrojevi->setVisible(serials);
}

// Brings the comment row into a state where its fields can be written, inserting a row when none
// exists. With onlyNew it goes on only when there is no stored row and no edit under way. A row
// already being inserted counts as ready in either case.
bool TfrmKomentarEdit::beginChange(bool onlyNew)
{
    if (!qryDetalj || !mayWrite_ || !qryDetalj->isActive())
        return false;
    if (qryDetalj->state() == db::DatasetState::Insert)
        return true;
    if (onlyNew && (qryDetalj->isEditing() || !qryDetalj->isEmpty()))
        return false;
    if (qryDetalj->isEmpty())
        qryDetalj->insert();
    else if (!qryDetalj->isEditing())
        qryDetalj->edit();
    // The caller writes fields only when this is true; otherwise it leaves the row as it found it.
    return qryDetalj->isEditing();
}

// Builds a comment from the document's starred items and writes it into a new row only, so an
// existing comment is never overwritten.
void TfrmKomentarEdit::FormStarredComment()
{
    auto* cx = forms::formContext();
    if (!cx || kind_ <= 0 || !qryDetalj)
        return;
    try {
        const std::int64_t number = fb::toInt(qryDetalj->param(QStringLiteral("BRDOK"))).value_or(0);
        const QString text = starredItemsComment(cx->db.work().current(), kind_, number);
        // Nothing to write leaves no empty comment behind.
        if (text.isEmpty() || !beginChange(true))
            return;
        // The built text is cut to the length limit and stored at once.
        qryDetalj->fieldByName(QStringLiteral("KOMENTAR")).setString(text.left(kMaxLength));
        SaveChanges(true);
    } catch (const std::exception& e) {
        message(base::MessageKind::Error, QString::fromUtf8(e.what()));
    }
}

// Adds the document's serial numbers to the general comment, whether or not one exists already.
void TfrmKomentarEdit::WriteSerialNumbers()
{
    auto* cx = forms::formContext();
    if (!cx || kind_ <= 0 || !qryDetalj)
        return;
    try {
        const std::int64_t number = fb::toInt(qryDetalj->param(QStringLiteral("BRDOK"))).value_or(0);
        const auto serials = documentSerialNumbers(cx->db.work().current(), kind_, number);
        if (serials.empty() || !beginChange(false))
            return;
        db::Field& f = qryDetalj->fieldByName(QStringLiteral("KOMENTAR"));
        // withSerialNumbers combines the current text with the list; the whole result is checked
        // against the limit before anything is written.
        const QString text = withSerialNumbers(f.asString(), serials);
        if (text.size() > kMaxLength) {
            // Cutting the list short would print a wrong one.
            message(base::MessageKind::Warning, Text::kLimit);
            return;
        }
        f.setString(text);
        SaveChanges(true);
    } catch (const std::exception& e) {
        message(base::MessageKind::Error, QString::fromUtf8(e.what()));
    }
}

// Builds the report title from the current page and the owner. Names come from the caller's
// current row, trimmed, and the number from the BRDOK parameter. For kind 5 and number 123 on the
// general page, the result is "Komentar vezan za dokument broj 123 od <date> [5] - <kind name>".
QString TfrmKomentarEdit::ReportHeading() const
{
    const db::Dataset* list = dsLista();
    auto text = [list](const char* name) {
        // Gives an empty text when the caller's list is missing, closed or empty, or has no such
        // field.
        const db::Field* f = list && list->isActive() && !list->isEmpty() ? list->findField(QLatin1String(name)) : nullptr;
        return f ? f->asString().trimmed() : QString();
    };
    const QString number =
        qryDetalj ? QString::fromStdString(fb::toText(qryDetalj->param(QStringLiteral("BRDOK"))).value_or("")) : QString();
    QString owner;
    switch (kind_) {
    case -4: owner = QStringLiteral("vozilo ") + text("REGISTRACIJA") + QStringLiteral(" - ") + text("NAZIV"); break;
    case -3: owner = QStringLiteral("posebni cenovnik [") + number + QStringLiteral("] - ") + text("NAZIV"); break;
    case -2:
        owner = QStringLiteral("robu [") + text("KATBR") + QStringLiteral("/") + text("KATBRPRO") + QStringLiteral("] - ") +
                text("NAZIV");
        break;
    case -1: owner = QStringLiteral("partnera [") + number + QStringLiteral("] - ") + text("NAZIV"); break;
    default: {
        QString date, kindName;
        if (auto* cx = forms::formContext()) {
            try {
                // LEFT JOINs keep the kind's name even when neither table holds the document; the
                // date from OSDOK wins over the one from DOKUMENT.
                fb::Statement st(cx->db.work().current(),
                                 "SELECT V.NAZIVDOK, COALESCE(O.DATUM, D.DATUM) FROM VRSTADOK V "
                                 "LEFT JOIN OSDOK O ON O.VRDOK = V.VRDOK AND O.BRDOK = :BRDOK "
                                 "LEFT JOIN DOKUMENT D ON D.VRDOK = V.VRDOK AND D.BRDOK = :BRDOK "
                                 "WHERE V.VRDOK = :VRDOK");
                st.set("VRDOK", std::int64_t{kind_});
                st.set("BRDOK", fb::toInt(qryDetalj->param(QStringLiteral("BRDOK"))).value_or(0));
                st.open();
                if (st.fetch()) {
                    kindName = QString::fromStdString(fb::toText(st.value(0)).value_or("")).trimmed();
                    if (const auto d = fb::toDate(st.value(1)))
                        date = QDate(int(d->year()), int(unsigned(d->month())), int(unsigned(d->day())))
                                   .toString(QStringLiteral("dd.MM.yyyy"));
                }
            } catch (const std::exception& e) {
                // The heading then names the document by its number alone.
                qWarning("comment heading: %s", e.what());
            }
        }
        owner = QStringLiteral("dokument broj ") + number;
        // The date and the kind name are added only when the query found them.
        if (!date.isEmpty())
            owner += QStringLiteral(" od ") + date;
        if (!kindName.isEmpty())
            owner += QStringLiteral(" [") + QString::number(kind_) + QStringLiteral("] - ") + kindName;
    }
    }
    // qBound maps a missing current tab (-1) to the general heading.
    const int page = qBound(0, PageControl->currentIndex(), 2);
    return Text::kHeading[page] + owner;
}

// Returns -1 when there is no context or query, or when saving fails; otherwise the report
// runner's result. An empty file name lets the user choose the output.
int TfrmKomentarEdit::PrintComment(int mode, const QString& file)
{
    auto* cx = forms::formContext();
    if (!cx || !qryDetalj)
        return -1;
    // The report reads what is stored.
    if (qryDetalj->isEditing() && !SaveChanges(true))
        return -1;
    // The report's text control is bound to the column of the current page, so it prints what that
    // page shows.
    static const char* const columns[3] = {"KOMENTAR", "INTKOMENTAR", "PRIVKOMENTAR"};
    const QString column = QLatin1String(columns[qBound(0, PageControl->currentIndex(), 2)]);
    reports::WindowReportRun runner(*cx, this);
    reports::ReportRunOptions o;
    o.reportNumber = kCommentReport;
    o.mode = reports::ReportMode(mode);
    o.ask = file.isEmpty();
    o.outputFile = file;
    // VD and BD select the comment row in the report's qryKomentar dataset.
    reports::AddReportParameter(o.params, QStringLiteral("qryKomentar"), QStringLiteral("VD"), QStringLiteral("I"), kind_);
    reports::AddReportParameter(o.params, QStringLiteral("qryKomentar"), QStringLiteral("BD"), QStringLiteral("I"),
                                QVariant::fromValue(qlonglong(
                                    fb::toInt(qryDetalj->param(QStringLiteral("BRDOK"))).value_or(0))));
    const QString heading = ReportHeading();
    // The lambda holds its own copies of the heading and column and changes only the controls the
    // definition has.
    o.fill = [heading, column](reports::ReportDefinition& def) {
        if (reports::ControlDef* c = def.findControl(QStringLiteral("lblNaslov")))
            c->text = heading;
        if (reports::ControlDef* c = def.findControl(QStringLiteral("dbtTekst")))
            c->data.field = column;
    };
    return runner.run(o);
}

void TfrmKomentarEdit::ShowPage(int page)
{
    PageControl->setCurrentIndex(page == 1 ? 1 : 0);
    show();
    raise();
    activateWindow();
}

// Can run again: both menus are cleared and rebuilt, and "Novi komentar" is made anew each time.
void TfrmKomentarEdit::fillMenus()
{
    mnuPredefinisani->clear();
    if (auto* cx = forms::formContext()) {
        try {
            fb::Statement st(cx->db.work().current(),
                             "SELECT VDKID, OPIS, OBAVEZAN, TEXT FROM VRDOK_KOMENTAR WHERE VRDOK = :VRDOK ORDER BY ORDERNO");
            st.set("VRDOK", std::int64_t{kind_});
            st.open();
            while (st.fetch()) {
                const QString text = QString::fromStdString(fb::toText(st.value(3)).value_or(""));
                QAction* a = mnuPredefinisani->addAction(
                    QStringLiteral("[") + QString::fromStdString(fb::toText(st.value(0)).value_or("")) +
                    QStringLiteral("] ") + QString::fromStdString(fb::toText(st.value(1)).value_or("")));
                // Entries marked OBAVEZAN = 1 are shown in bold.
                if (fb::toInt(st.value(2)).value_or(0) == 1) {
                    QFont f = a->font();
                    f.setBold(true);
                    a->setFont(f);
                }
                // A predefined text goes into the field of whichever page is current when it is
                // chosen.
                connect(a, &QAction::triggered, this, [this, text] { AppendText(text, false); });
            }
        } catch (const std::exception& e) {
            message(base::MessageKind::Error, QString::fromUtf8(e.what()));
        }
    }
    // The predefined menu is hidden when it has no entries, which is also the case after a failed
    // query.
    mnuPredefinisani->menuAction()->setVisible(!mnuPredefinisani->isEmpty());

    mnuIzborKomentara->clear();
    const QStringList saved = savedComments();
    for (const QString& text : saved) {
        // The menu shows the first 60 characters; choosing an entry appends the whole text, always
        // to the general comment.
        QAction* a = mnuIzborKomentara->addAction(text.left(60));
        connect(a, &QAction::triggered, this, [this, text] { AppendText(text, true); });
    }
    mnuIzborKomentara->addSeparator();
    mnuNoviKomentar = mnuIzborKomentara->addAction(QStringLiteral("Novi komentar"));
    mnuNoviKomentar->setObjectName(QStringLiteral("mnuNoviKomentar"));
    connect(mnuNoviKomentar, &QAction::triggered, this, [this] { SaveTypedComment(); });
}

// With a count of 0 or no count stored, the list is empty.
QStringList TfrmKomentarEdit::savedComments()
{
    auto& s = platform::Settings::current();
    const int count = s.integer(platform::SettingsScope::User, Text::kSettingsKey, QStringLiteral("BrojKomentara"));
    QStringList out;
    for (int i = 1; i <= count; ++i)
        out << s.text(platform::SettingsScope::User, Text::kSettingsKey, QStringLiteral("Komentar") + QString::number(i));
    return out;
}

// Blank or whitespace-only text is not saved.
void TfrmKomentarEdit::SaveTypedComment()
{
    const QString text = memKomentar->toPlainText();
    if (text.trimmed().isEmpty())
        return;
    auto& s = platform::Settings::current();
    const int n = s.integer(platform::SettingsScope::User, Text::kSettingsKey, QStringLiteral("BrojKomentara")) + 1;
    // The text is written before the count, so a failed first write leaves the list as it was. If
    // only the count fails, the text is stored under a number the list does not read.
    if (!s.setValue(platform::SettingsScope::User, Text::kSettingsKey, QStringLiteral("Komentar") + QString::number(n),
                    text) ||
        !s.setValue(platform::SettingsScope::User, Text::kSettingsKey, QStringLiteral("BrojKomentara"), n)) {
        message(base::MessageKind::Error, QStringLiteral("Komentar nije sacuvan."));
        return;
    }
    fillMenus();
}

// Any other index, including -1, maps to the general comment.
QString TfrmKomentarEdit::activeField() const
{
    switch (PageControl->currentIndex()) {
    case 1: return QStringLiteral("INTKOMENTAR");
    case 2: return QStringLiteral("PRIVKOMENTAR");
    default: return QStringLiteral("KOMENTAR");
    }
}

// onlyComment forces the general field whatever page is shown. The gate is mayWrite_ for the
// current page; the menu that passes onlyComment is also enabled only when the general page is
// editable.
void TfrmKomentarEdit::AppendText(const QString& text, bool onlyComment)
{
    if (!qryDetalj || !mayWrite_)
        return;
    const QString name = onlyComment ? QStringLiteral("KOMENTAR") : activeField();
    try {
        if (!qryDetalj->isEditing())
            qryDetalj->edit();
        db::Field& f = qryDetalj->fieldByName(name);
        // The text goes on a new line after what is there, and the whole field is cut to the
        // limit.
        f.setString((f.asString() + QStringLiteral("\n") + text).left(kMaxLength));
        SaveChanges(true);
    } catch (const std::exception& e) {
        message(base::MessageKind::Error, QString::fromUtf8(e.what()));
    }
}

// The owner as named in the delete question. Unlike ReportHeading, names are not trimmed and a CR
// LF follows the owner word.
QString TfrmKomentarEdit::ownerDescription() const
{
    const db::Dataset* list = dsLista();
    auto text = [list](const char* name) {
        const db::Field* f = list && list->isActive() && !list->isEmpty() ? list->findField(QLatin1String(name)) : nullptr;
        return f ? f->asString() : QString();
    };
    const QString number =
        qryDetalj ? QString::fromStdString(fb::toText(qryDetalj->param(QStringLiteral("BRDOK"))).value_or("")) : QString();
    switch (kind_) {
    case -4: return QStringLiteral("vozilo\r\n[") + text("REGISTRACIJA") + QStringLiteral("] - ") + text("NAZIV");
    case -3: return QStringLiteral("cenovnik\r\n[") + number + QStringLiteral("] - ") + text("NAZIV");
    case -2:
        return QStringLiteral("robu\r\n[") + text("KATBR") + QStringLiteral("/") + text("KATBRPRO") +
               QStringLiteral("] - ") + text("NAZIV");
    case -1: return QStringLiteral("partnera\r\n[") + number + QStringLiteral("] - ") + text("NAZIV");
    default: return QStringLiteral("dokument [") + QString::number(kind_) + QStringLiteral("] - ") + number;
    }
}

// Sets only the current page's field to NULL and keeps the row. closeEvent deletes the row once
// all three fields are empty.
void TfrmKomentarEdit::ClearActivePage()
{
    if (!qryDetalj || !mayWrite_ || !qryDetalj->isActive() || qryDetalj->isEmpty())
        return;
    if (!base::Interaction::current().confirm(QStringLiteral("Zaista zelite da obrisete komentar za ") +
                                              ownerDescription() + QStringLiteral(" ?")))
        return;
    try {
        if (!qryDetalj->isEditing())
            qryDetalj->edit();
        qryDetalj->fieldByName(activeField()).setNull();
        SaveChanges(true);
    } catch (const std::exception& e) {
        message(base::MessageKind::Error, QString::fromUtf8(e.what()));
    }
}

void TfrmKomentarEdit::rightsStep()
{
    auto* cx = forms::formContext();
    const db::Dataset* owner = dsLista();
    auto ownerInt = [owner](const char* name) -> std::optional<std::int64_t> {
        const db::Field* f =
            owner && owner->isActive() && !owner->isEmpty() ? owner->findField(QLatin1String(name)) : nullptr;
        if (!f || f->isNull())
            return std::nullopt;
        return f->asInteger();
    };
    // Kinds -3 and -4 check no right here; for them only ReadOnly counts.
    bool may = !ReadOnly;
    if (may && cx) {
        // Kind 92 checks the document right for its kind but skips the check on somebody else's
        // object below.
        if (kind_ == 92)
            may = db::checkRightSilentForKind(*cx, 92, 'M', db::RightsBase::kDocuments);
        else if (kind_ == -2)
            may = db::hasRight(*cx, 10000, 'M');
        else if (kind_ == -1)
            may = db::hasRight(*cx, 20000, 'M');
        else if (kind_ >= 0)
            may = ownerInt("FLAG").value_or(0) == 0 && db::checkRightSilentForKind(*cx, kind_, 'M', db::RightsBase::kDocuments) &&
                  (kind_ != 165 || db::hasRight(*cx, 91656, 'M'));
        // Somebody else's object needs the right to change others' objects.
        const auto zapid = ownerInt("ZAPID");
        // The check is skipped for kinds -3, -4 and 92, and when the owner row has no ZAPID.
        if (may && kind_ != 92 && kind_ > -3 && zapid && *zapid != cx->login.userId) {
            if (kind_ == -2)
                may = db::hasRight(*cx, 10008, 'M');
            else if (kind_ == -1)
                may = db::hasRight(*cx, 20008, 'M');
            else
                may = db::checkRightSilentForKind(*cx, kind_, 'M', db::RightsBase::kOthersDocuments);
        }
    }
    // The private page is read-only unless a rule below opens it.
    bool pageEditable[3] = {may, may, false};
    if (kind_ == -1 || kind_ == -2) {
        // Partners use rights 20011 to 20013 and goods 10013 to 10015, one per page. 'V' shows the
        // page, and 'M' makes it editable, but only within may. Without a context every page is
        // shown.
        const int first = kind_ == -1 ? 20011 : 10013;
        for (int i = 0; i < 3; ++i) {
            const bool visible = !cx || db::hasRight(*cx, first + i, 'V');
            PageControl->setTabVisible(i, visible);
            pageEditable[i] = may && (!cx || db::hasRight(*cx, first + i, 'M'));
        }
    } else if (kind_ > 0) {
        // For documents the third page is titled system comments, is always shown, and is editable
        // only for kind 165.
        PageControl->setTabText(2, QStringLiteral("Sistemski komentar(i)"));
        PageControl->setTabVisible(2, true);
        pageEditable[2] = kind_ == 165 && may;
        memPrivKomentar->setBackgroundRole(QPalette::ToolTipBase);
        memPrivKomentar->setAutoFillBackground(true);
    }
    memKomentar->setReadOnly(!pageEditable[0]);
    memIntKomentar->setReadOnly(!pageEditable[1]);
    memPrivKomentar->setReadOnly(!pageEditable[2]);
    const int page = PageControl->currentIndex();
    // Writing follows the current page: a page that is read-only, or no page at all, turns off
    // delete and both comment menus.
    mayWrite_ = page >= 0 && page < 3 && pageEditable[page];
    btnDelete->setEnabled(mayWrite_);
    mnuIzborKomentara->setEnabled(mayWrite_ && pageEditable[0]);
    mnuPredefinisani->setEnabled(mayWrite_);
    // The read-only suffix follows may, not the state of the current page.
    setWindowTitle(may ? caption_ : caption_ + Text::kReadOnly);
}

// No row, or only blank or whitespace-only fields, counts as empty.
bool TfrmKomentarEdit::allEmpty() const
{
    if (!qryDetalj || !qryDetalj->isActive() || qryDetalj->isEmpty())
        return true;
    for (const char* name : {"KOMENTAR", "INTKOMENTAR", "PRIVKOMENTAR"})
        if (!qryDetalj->fieldByName(QLatin1String(name)).asString().trimmed().isEmpty())
            return false;
    return true;
}

void TfrmKomentarEdit::closeEvent(QCloseEvent* event)
{
    // No empty row is left behind: a new empty comment is dropped, an
    // emptied one deleted.
    if (qryDetalj && qryDetalj->isActive() && allEmpty()) {
        try {
            // The field values have already been judged empty; cancelling drops an unsaved new row
            // or undoes the edit before the stored row is looked at.
            if (qryDetalj->state() == db::DatasetState::Insert)
                qryDetalj->cancel();
            if (qryDetalj->state() == db::DatasetState::Edit)
                qryDetalj->cancel();
            // A stored row that is still there after the cancel is deleted, whatever it held
            // before the edit.
            if (!qryDetalj->isEmpty())
                qryDetalj->remove();
        } catch (const std::exception& e) {
            message(base::MessageKind::Error, QString::fromUtf8(e.what()));
            // A failed delete keeps the window open, so the row is not silently left behind.
            event->ignore();
            return;
        }
    }
    TpraEdit::closeEvent(event);
    // The caller refreshes only when the window really closes.
    if (event->isAccepted() && Caller)
        Caller->runRefresh(this);
}

}  // namespace os::registers
