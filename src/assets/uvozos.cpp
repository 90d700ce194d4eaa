/*
 * A dialog that imports an asset register from an .xlsx or .csv sheet. loadFile reads the sheet
 * and shows its first row as column headers and up to kPreviewRows data rows beneath them. Row 0
 * of each column holds a combo for choosing the import field. The starting mapping is the one
 * stored for this user and this exact header, or else the one derived from the header. "Proveri"
 * and "Uvezi" both go through runCheck, which stores the mapping and runs checkImport; only
 * "Uvezi", after the rights check and a confirmation for new codes, calls writeImport. filling_
 * mutes the combos' change handler while the code sets them itself, and loaded_ gates the check.
 */
#include "assets/uvozos.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

#include "base/interaction.h"
#include "db/datamodule.h"
#include "db/field.h"
#include "db/rights.h"
#include "platform/settings.h"

namespace os::assets {

namespace {

namespace Text {
const QString kCaption = QStringLiteral("Uvoz registra osnovnih sredstava");
const QString kNoField = QStringLiteral("(ne uvozi se)");
const QString kNoFile = QStringLiteral("Fajl nije izabran.");
const QString kErrors = QStringLiteral("Gresaka: %1; nista nije upisano.");
const QString kChecked = QStringLiteral("Provera: %1 redova je ispravno; nista nije upisano.");
const QString kNewId = QStringLiteral("Novo u sifarniku %1: %2");
const QString kCreateQuestion = QStringLiteral("U sifarnicima ce biti napravljeno:\n%1\nNastaviti uvoz?");
const QString kImported = QStringLiteral("Uvezeno %1 sredstava, %2 dokumenata pocetnog stanja, %3 novih sifara.");
const QString kFailed = QStringLiteral("Uvoz nije uspeo, nista nije upisano: %1");
const QString kRows = QStringLiteral("%1 redova u fajlu.");
}  // namespace Text

const QString kHeaderValue = QStringLiteral("Zaglavlje");
const QString kMappingValue = QStringLiteral("Mapiranje");

// The group id is added in parentheses when present, so id A1 in group G reads "A1 (G)".
QString missingText(const MissingId& m)
{
    return Text::kNewId.arg(importFieldName(m.field),
                            m.groupId.isEmpty() ? m.id : m.id + QStringLiteral(" (") + m.groupId + u')');
}

}  // namespace

TfrmUvozOS::TfrmUvozOS(db::DataModule& dm, QWidget* parent) : QDialog(parent), dm_(dm)
{
    setObjectName(QStringLiteral("frmUvozOS"));
    setWindowTitle(Text::kCaption);
    resize(900, 600);

    edtFajl = new QLineEdit(this);
    edtFajl->setObjectName(QStringLiteral("edtFajl"));
    btnFajl = new QPushButton(QStringLiteral("..."), this);
    btnFajl->setObjectName(QStringLiteral("btnFajl"));
    deDatum = new QDateEdit(this);
    deDatum->setObjectName(QStringLiteral("deDatum"));
    deDatum->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    deDatum->setCalendarPopup(true);
    const int year = dm_.login().businessYear;
    // The default date is the last day of the year before the business year; today is used when no
    // business year is set.
    deDatum->setDate(year > 0 ? QDate(year - 1, 12, 31) : QDate::currentDate());
    chkNoveSifre = new QCheckBox(QStringLiteral("Napravi u sifarnicima sifre kojih nema"), this);
    chkNoveSifre->setObjectName(QStringLiteral("chkNoveSifre"));

    tblPregled = new QTableWidget(this);
    tblPregled->setObjectName(QStringLiteral("tblPregled"));
    tblPregled->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lstGreske = new QListWidget(this);
    lstGreske->setObjectName(QStringLiteral("lstGreske"));
    lblStanje = new QLabel(this);
    lblStanje->setObjectName(QStringLiteral("lblStanje"));
    lblStanje->setWordWrap(true);

    btnProveri = new QPushButton(QStringLiteral("Proveri"), this);
    btnProveri->setObjectName(QStringLiteral("btnProveri"));
    btnUvezi = new QPushButton(QStringLiteral("Uvezi"), this);
    btnUvezi->setObjectName(QStringLiteral("btnUvezi"));
    btnZatvori = new QPushButton(QStringLiteral("Zatvori"), this);
    btnZatvori->setObjectName(QStringLiteral("btnZatvori"));
    // No button is auto-default, so Enter in the file box only triggers loadFile and does not also
    // press a button.
    for (QPushButton* b : {btnFajl, btnProveri, btnUvezi, btnZatvori})
        b->setAutoDefault(false);
    // Checking and importing stay disabled until a file has loaded.
    btnProveri->setEnabled(false);
    btnUvezi->setEnabled(false);

    connect(btnFajl, &QPushButton::clicked, this, [this] {
        // The dialog starts from whatever path the file box holds; choosing a file loads it at
        // once.
        const QString f = QFileDialog::getOpenFileName(this, Text::kCaption, edtFajl->text(),
                                                       QStringLiteral("Tabele (*.xlsx *.csv)"));
        if (!f.isEmpty()) {
            edtFajl->setText(f);
            loadFile();
        }
    });
    connect(edtFajl, &QLineEdit::returnPressed, this, [this] { loadFile(); });
    connect(btnProveri, &QPushButton::clicked, this, [this] { checkRows(); });
    connect(btnUvezi, &QPushButton::clicked, this, [this] { importRows(); });
    connect(btnZatvori, &QPushButton::clicked, this, &QDialog::reject);

    auto* file = new QHBoxLayout;
    file->addWidget(edtFajl, 1);
    file->addWidget(btnFajl);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Fajl (.xlsx, .csv):"), file);
    form->addRow(QStringLiteral("Stanje na dan:"), deDatum);
    form->addRow(QString(), chkNoveSifre);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(lblStanje, 1);
    buttons->addWidget(btnProveri);
    buttons->addWidget(btnUvezi);
    buttons->addWidget(btnZatvori);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(tblPregled, 3);
    layout->addWidget(lstGreske, 1);
    layout->addLayout(buttons);
}

bool TfrmUvozOS::allowed(db::DataModule& dm)
{
    // Importing needs the 'I' right on the documents object for kind 200. open() checks the same
    // right, and importRows checks it again through this method, which also requires an active
    // login.
    return dm.login().loggedIn && db::hasRight(dm.context(), db::RightsBase::kDocuments + 200, 'I');
}

void TfrmUvozOS::open(QWidget* parent)
{
    db::DataModule* dm = db::DataModule::instance();
    if (!dm)
        return;
    if (!db::checkRight(dm->context(), db::RightsBase::kDocuments + 200, 'I'))
        return;
    TfrmUvozOS w(*dm, parent);
    w.exec();
}

std::vector<QString> TfrmUvozOS::header() const
{
    // The sheet's first row is the header; an empty sheet gives an empty header.
    return sheet_.rows.empty() ? std::vector<QString>{} : sheet_.rows.front().cells;
}

QString TfrmUvozOS::personKey() const
{
    // Settings are kept per user, under the settings key followed by a backslash and the user id.
    return kSettingsKey + u'\\' + QString::number(dm_.login().userId);
}

bool TfrmUvozOS::loadFile()
{
    // All state is reset before reading, so a failed load leaves an empty preview and disabled
    // buttons.
    lstGreske->clear();
    lblStanje->clear();
    loaded_ = false;
    btnProveri->setEnabled(false);
    btnUvezi->setEnabled(false);
    tblPregled->clear();
    tblPregled->setRowCount(0);
    tblPregled->setColumnCount(0);
    const QString path = edtFajl->text().trimmed();
    if (path.isEmpty()) {
        base::Interaction::current().message(base::MessageKind::Warning, Text::kNoFile, Text::kCaption);
        return false;
    }
    try {
        sheet_ = readSheet(path);
    } catch (const SheetError& e) {
        // The sheet is cleared on error, so header() and the stored-mapping match see no old file.
        sheet_ = {};
        base::Interaction::current().message(base::MessageKind::Error, QString::fromUtf8(e.what()), Text::kCaption);
        return false;
    }
    const std::vector<QString> head = header();
    const int columns = static_cast<int>(head.size());
    // shown counts only data rows. A header plus two rows gives 2 and a table of 3 rows, the first
    // for the combos. An empty sheet gives -1, which is why the row count uses max(shown, 0).
    const int shown = std::min<int>(kPreviewRows, static_cast<int>(sheet_.rows.size()) - 1);
    filling_ = true;
    tblPregled->setColumnCount(columns);
    tblPregled->setRowCount(1 + std::max(shown, 0));
    QStringList labels;
    for (const QString& h : head)
        labels << h;
    tblPregled->setHorizontalHeaderLabels(labels);
    // The vertical labels are "Polje" for the combo row, followed by the sheet's own row numbers.
    QStringList rowLabels{QStringLiteral("Polje")};
    for (int c = 0; c < columns; ++c) {
        auto* combo = new QComboBox(tblPregled);
        combo->setObjectName(QStringLiteral("cboPolje_%1").arg(c));
        // Item data -1 means the column is not imported; every other item carries its import
        // field's index.
        combo->addItem(Text::kNoField, -1);
        for (int f = 0; f < kImportFields; ++f) {
            const auto field = static_cast<ImportField>(f);
            combo->addItem(importFieldName(field) + QStringLiteral(" - ") + importFieldCaption(field), f);
        }
        connect(combo, &QComboBox::currentIndexChanged, this, [this, c] { fieldChosen(c); });
        tblPregled->setCellWidget(0, c, combo);
    }
    for (int r = 0; r < shown; ++r) {
        const SheetRow& row = sheet_.rows[static_cast<std::size_t>(r + 1)];
        rowLabels << QString::number(row.number);
        // A short row leaves its trailing cells empty; cells beyond the header's width are not
        // shown.
        for (int c = 0; c < columns && c < static_cast<int>(row.cells.size()); ++c)
            tblPregled->setItem(r + 1, c, new QTableWidgetItem(row.cells[static_cast<std::size_t>(c)]));
    }
    tblPregled->setVerticalHeaderLabels(rowLabels);
    filling_ = false;
    // filling_ is already cleared here; showMapping sets it itself while it fills the combos.
    showMapping(storedMapping().value_or(mappingFromHeader(head)));
    tblPregled->resizeColumnsToContents();
    // The row count excludes the header and is never negative.
    lblStanje->setText(Text::kRows.arg(std::max<int>(0, static_cast<int>(sheet_.rows.size()) - 1)));
    loaded_ = true;
    btnProveri->setEnabled(true);
    btnUvezi->setEnabled(true);
    return true;
}

QComboBox* TfrmUvozOS::fieldChoice(int column) const
{
    return qobject_cast<QComboBox*>(tblPregled->cellWidget(0, column));
}

void TfrmUvozOS::showMapping(const ImportMapping& mapping)
{
    filling_ = true;
    for (int c = 0; c < tblPregled->columnCount(); ++c) {
        // The mapping is indexed by field and holds a column, so each column searches for the
        // field that points to it. If several fields point to one column, the highest field index
        // wins, and a column with no field shows the "not imported" item.
        int field = -1;
        for (int f = 0; f < kImportFields; ++f)
            if (mapping[static_cast<std::size_t>(f)] == c)
                field = f;
        if (QComboBox* combo = fieldChoice(c))
            combo->setCurrentIndex(combo->findData(field));
    }
    filling_ = false;
}

// A field comes from one column: choosing it here takes it from any other.
void TfrmUvozOS::fieldChosen(int column)
{
    // The guard also stops the recursion caused by resetting other combos below, because each
    // reset fires this handler again.
    if (filling_)
        return;
    const int field = fieldChoice(column)->currentData().toInt();
    if (field < 0)
        return;
    filling_ = true;
    for (int c = 0; c < tblPregled->columnCount(); ++c)
        if (c != column && fieldChoice(c)->currentData().toInt() == field)
            fieldChoice(c)->setCurrentIndex(0);
    // Each field is chosen on at most one column, so mapping() gets one column per field.
    filling_ = false;
}

ImportMapping TfrmUvozOS::mapping() const
{
    ImportMapping m;
    // Fields that no column chose stay at -1.
    m.fill(-1);
    for (int c = 0; c < tblPregled->columnCount(); ++c) {
        const int field = fieldChoice(c)->currentData().toInt();
        if (field >= 0)
            m[static_cast<std::size_t>(field)] = c;
    }
    return m;
}

// Kept with the header it was made for: another file layout is matched
// by its own header.
void TfrmUvozOS::storeMapping() const
{
    const std::vector<QString> head = header();
    auto& s = platform::Settings::current();
    // The header is saved joined with tabs, next to the mapping, so that storedMapping can compare
    // it exactly.
    s.setValue(platform::SettingsScope::User, personKey(), kHeaderValue,
               QStringList(head.begin(), head.end()).join(u'\t'));
    s.setValue(platform::SettingsScope::User, personKey(), kMappingValue, mappingToText(mapping(), head));
}

std::optional<ImportMapping> TfrmUvozOS::storedMapping() const
{
    const std::vector<QString> head = header();
    const auto& s = platform::Settings::current();
    // Any difference in the header, including column order, discards the stored mapping.
    if (s.text(platform::SettingsScope::User, personKey(), kHeaderValue) !=
        QStringList(head.begin(), head.end()).join(u'\t'))
        return std::nullopt;
    return mappingFromText(s.text(platform::SettingsScope::User, personKey(), kMappingValue), head);
}

ImportOptions TfrmUvozOS::options() const
{
    ImportOptions o;
    // The options are read fresh on each call, so the check and the write use the date and
    // checkbox as they are at that moment.
    o.openingDate = db::Field::fromQDate(deDatum->date());
    o.createMissing = chkNoveSifre->isChecked();
    return o;
}

std::optional<ImportCheck> TfrmUvozOS::runCheck()
{
    lstGreske->clear();
    if (!loaded_) {
        base::Interaction::current().message(base::MessageKind::Warning, Text::kNoFile, Text::kCaption);
        return std::nullopt;
    }
    // The mapping is stored even when the check then finds errors.
    storeMapping();
    try {
        ImportCheck check =
            checkImport(dm_.connections().work().attachment(), sheet_, mapping(), options());
        for (const ImportError& e : check.errors)
            lstGreske->addItem(e.text());
        // New codes are listed only when there are no errors; with errors only the count of errors
        // is shown.
        if (!check.ok()) {
            lblStanje->setText(Text::kErrors.arg(check.errors.size()));
        } else {
            for (const MissingId& m : check.missing)
                lstGreske->addItem(missingText(m));
            lblStanje->setText(Text::kChecked.arg(check.rows.size()));
        }
        // The check is returned even when it has errors; callers test ok() themselves.
        return check;
    } catch (const std::exception& e) {
        base::Interaction::current().message(base::MessageKind::Error, QString::fromUtf8(e.what()), Text::kCaption);
        return std::nullopt;
    }
}

bool TfrmUvozOS::checkRows()
{
    const auto check = runCheck();
    return check && check->ok();
}

bool TfrmUvozOS::importRows()
{
    auto& ui = base::Interaction::current();
    // The rights are checked before any checking or writing.
    if (!allowed(dm_)) {
        ui.message(base::MessageKind::Error, QString::fromLatin1(db::kRefusalMessage.data(),
                                                                 static_cast<qsizetype>(db::kRefusalMessage.size())));
        return false;
    }
    const auto check = runCheck();
    if (!check || !check->ok())
        return false;
    // The user confirms only when the check found codes that will be created.
    if (!check->missing.empty()) {
        QStringList list;
        for (const MissingId& m : check->missing)
            list << missingText(m);
        if (!ui.confirm(Text::kCreateQuestion.arg(list.join(u'\n')), Text::kCaption))
            return false;
    }
    try {
        // The write uses the rows already checked, together with the current options.
        const ImportResult r = writeImport(dm_.connections().work().attachment(), *check, options());
        const QString text = Text::kImported.arg(r.assets).arg(r.documents).arg(r.created);
        lblStanje->setText(text);
        ui.message(base::MessageKind::Information, text, Text::kCaption);
        return true;
    } catch (const std::exception& e) {
        const QString text = Text::kFailed.arg(QString::fromUtf8(e.what()));
        lblStanje->setText(text);
        ui.message(base::MessageKind::Error, text, Text::kCaption);
        return false;
    }
}

}  // namespace os::assets
