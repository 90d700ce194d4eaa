/*
 * Address picker for the mail window. At construction, loadEmailAddresses collects employees,
 * partners and partner contacts into rows_, and the grid mirrors rows_ one row for one row. The
 * category box hides rows by kind, and typing in the search box moves to the first shown match.
 * Ticking a row adds its address to, or removes it from, the semicolon list in edtIzabrane. apply
 * copies that list into the mail window's To, CC or BCC line. The window's position and size are
 * read from user settings at construction and written back on every hide.
 */
#include "reports/searchemadr.h"

#include <QApplication>
#include <QHideEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

#include "base/interaction.h"
#include "db/dbcontext.h"
#include "fb/statement.h"
#include "forms/pratabelaenv.h"
#include "platform/settings.h"
#include "reports/smtpwindow.h"

namespace os::reports {

namespace {

// User-scope settings key for the window's position and size.
const QString kPlacement = QStringLiteral("Software\\TARVO Computers\\VUZ\\SearchEMAddress");

// Categories of cboKategorije: which kinds of rows each shows.
struct Category {
    const char* caption;
    std::vector<int> kinds;
};

const std::vector<Category>& categories()
{
    static const std::vector<Category> c{
        {"Svi", {0, 1, 2}},
        {"Samo zaposleni", {0}},
        {"Samo partneri", {1}},
        {"Samo partneri i kontakti", {1, 2}},
        {"Samo kontakti partnera", {2}},
    };
    return c;
}

// Row background by kind. Partners take the palette's tooltip background, contacts a fixed pink,
// and employees (and any other value) a pale green.
QColor colourOf(int kind)
{
    switch (kind) {
    case 1: return QApplication::palette().color(QPalette::ToolTipBase);
    case 2: return QColor(0xFF, 0xB3, 0xB3);  // 11777023 as 0x00BBGGRR
    default: return QColor(0xE6, 0xF2, 0xE6);
    }
}

// A NULL column reads as an empty string. Surrounding spaces are trimmed.
QString text(const fb::Statement& st, const char* column)
{
    return QString::fromStdString(st.getText(column).value_or("")).trimmed();
}

}  // namespace

// Three queries append employees (kind 0, from the configuration database), then partners (kind 1)
// and their contacts (kind 2, both from the working database). Only rows whose address is neither
// NULL nor empty are read.
std::vector<EmailAddressRow> loadEmailAddresses(db::DbContext& cx)
{
    std::vector<EmailAddressRow> rows;
    {
        fb::Statement st(cx.db.config().read(),
                         "SELECT NAZIV, EMAIL FROM ZAPOSLENI WHERE (NOT EMAIL IS NULL) AND (EMAIL <> '')");
        st.open();
        while (st.fetch())
            rows.push_back({0, false, text(st, "NAZIV"), text(st, "EMAIL"), -1});
    }
    {
        fb::Statement st(cx.db.work().read(),
                         "SELECT PPID, NAZIV, EMAIL FROM PARTNER WHERE (NOT EMAIL IS NULL) AND (EMAIL <> '')");
        st.open();
        while (st.fetch())
            rows.push_back({1, false, text(st, "NAZIV"), text(st, "EMAIL"), int(st.getInt("PPID").value_or(-1))});
    }
    {
        fb::Statement st(cx.db.work().read(),
                         "SELECT K.PPID, K.NAZIV, K.EMAIL, P.NAZIV AS PARTNER FROM KONTAKTI K "
                         "LEFT JOIN PARTNER P ON K.PPID = P.PPID WHERE (NOT K.EMAIL IS NULL) AND (K.EMAIL <> '')");
        st.open();
        while (st.fetch())
            rows.push_back({2, false, text(st, "PARTNER").left(39) + QStringLiteral(", ") + text(st, "NAZIV").left(39),
                            text(st, "EMAIL"), int(st.getInt("PPID").value_or(-1))});
    }
    // Sorts by locale-aware name. Because the sort is stable, equal names keep the load order:
    // employee, then partner, then contact.
    std::stable_sort(rows.begin(), rows.end(), [](const EmailAddressRow& a, const EmailAddressRow& b) {
        return QString::localeAwareCompare(a.Naziv, b.Naziv) < 0;
    });
    return rows;
}

// The dialog is a child of the mail window. mail_ must stay valid, because apply writes into its
// lines.
TfrmSearchEMAdr::TfrmSearchEMAdr(TfrmSMTP* mail, Target target) : QDialog(mail), mail_(mail), target_(target)
{
    setObjectName(QStringLiteral("frmSearchEMAdr"));
    setWindowTitle(QStringLiteral("Adresar"));
    cboKategorije = new QComboBox(this);
    cboKategorije->setObjectName(QStringLiteral("cboKategorije"));
    for (const Category& c : categories())
        cboKategorije->addItem(QString::fromUtf8(c.caption));
    edtTrazi = new QLineEdit(this);
    edtTrazi->setObjectName(QStringLiteral("edtTrazi"));
    dbgAdrese = new QTableWidget(0, 3, this);
    dbgAdrese->setObjectName(QStringLiteral("dbgAdrese"));
    dbgAdrese->setHorizontalHeaderLabels({QStringLiteral("*"), QStringLiteral("Naziv"), QStringLiteral("Email")});
    dbgAdrese->verticalHeader()->setVisible(false);
    dbgAdrese->setSelectionBehavior(QAbstractItemView::SelectRows);
    dbgAdrese->setSelectionMode(QAbstractItemView::SingleSelection);
    dbgAdrese->setEditTriggers(QAbstractItemView::NoEditTriggers);
    dbgAdrese->horizontalHeader()->setSectionResizeMode(ColNaziv, QHeaderView::Stretch);
    dbgAdrese->setColumnWidth(ColChecked, 24);
    edtIzabrane = new QLineEdit(this);
    edtIzabrane->setObjectName(QStringLiteral("edtIzabrane"));
    sbAddTo = new QPushButton(QStringLiteral("Dodaj u Za:"), this);
    sbAddTo->setObjectName(QStringLiteral("sbAddTo"));
    sbAddCC = new QPushButton(QStringLiteral("Dodaj u CC:"), this);
    sbAddCC->setObjectName(QStringLiteral("sbAddCC"));
    sbAddBCC = new QPushButton(QStringLiteral("Dodaj u BCC:"), this);
    sbAddBCC->setObjectName(QStringLiteral("sbAddBCC"));
    // Only the target the dialog was opened for is bold, and that is where a double-clicked row
    // goes.
    QPushButton* bold = target == Target::To ? sbAddTo : target == Target::CC ? sbAddCC : sbAddBCC;
    QFont f = bold->font();
    f.setBold(true);
    bold->setFont(f);

    auto* top = new QHBoxLayout;
    auto* lblKategorije = new QLabel(QStringLiteral("&Kategorije"), this);
    lblKategorije->setBuddy(cboKategorije);
    auto* lblTrazi = new QLabel(QStringLiteral("&Trazi"), this);
    lblTrazi->setBuddy(edtTrazi);
    top->addWidget(lblKategorije);
    top->addWidget(cboKategorije);
    top->addWidget(lblTrazi);
    top->addWidget(edtTrazi, 1);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {sbAddTo, sbAddCC, sbAddBCC})
        buttons->addWidget(b);
    auto* lay = new QVBoxLayout(this);
    lay->addLayout(top);
    lay->addWidget(dbgAdrese, 1);
    lay->addWidget(edtIzabrane);
    lay->addLayout(buttons);

    platform::Settings& s = platform::Settings::current();
    // Placement defaults to 560x420. The stored Left and Top are used only when a Left value
    // exists, so on first use the window keeps its default position.
    resize(s.integer(platform::SettingsScope::User, kPlacement, QStringLiteral("Width"), 560),
           s.integer(platform::SettingsScope::User, kPlacement, QStringLiteral("Height"), 420));
    if (s.value(platform::SettingsScope::User, kPlacement, QStringLiteral("Left")))
        move(s.integer(platform::SettingsScope::User, kPlacement, QStringLiteral("Left"), x()),
             s.integer(platform::SettingsScope::User, kPlacement, QStringLiteral("Top"), y()));

    // With no form context, or after a load error (which is shown to the user), the grid is filled
    // from an empty list.
    if (db::DbContext* cx = forms::formContext()) {
        try {
            rows_ = loadEmailAddresses(*cx);
        } catch (const std::exception& e) {
            base::Interaction::current().message(base::MessageKind::Error,
                                                 QStringLiteral("Greška: ") + QString::fromUtf8(e.what()));
        }
    }
    fillGrid();

    connect(cboKategorije, &QComboBox::currentIndexChanged, this, [this] { showCategory(); });
    // textEdited fires only for the user's typing, not for setText. Clearing the box does nothing,
    // and a text that matches no shown row beeps.
    connect(edtTrazi, &QLineEdit::textEdited, this, [this](const QString& t) {
        if (t.isEmpty())
            return;
        const int row = locate(t);
        if (row < 0)
            QApplication::beep();
        else
            dbgAdrese->setCurrentCell(row, ColNaziv);
    });
    // filling_ keeps cells created by fillGrid from counting as user ticks. Only the tick column
    // changes the picked list.
    connect(dbgAdrese, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (!filling_ && item->column() == ColChecked)
            checkChanged(item->row());
    });
    // A row without an address is ignored. Otherwise the row is ticked, which adds its address
    // through checkChanged, and the list is applied to the dialog's own target at once.
    connect(dbgAdrese, &QTableWidget::cellDoubleClicked, this, [this](int row, int) {
        if (row < 0 || row >= int(rows_.size()) || rows_[std::size_t(row)].Email.isEmpty())
            return;
        setChecked(row, true);
        apply(target_);
    });
    connect(sbAddTo, &QPushButton::clicked, this, [this] { apply(Target::To); });
    connect(sbAddCC, &QPushButton::clicked, this, [this] { apply(Target::CC); });
    connect(sbAddBCC, &QPushButton::clicked, this, [this] { apply(Target::BCC); });
}

TfrmSearchEMAdr::~TfrmSearchEMAdr() = default;

// Rebuilds every row from rows_, keeping each row's tick, and colours all three cells by kind.
// showCategory then re-applies the current category's hiding.
void TfrmSearchEMAdr::fillGrid()
{
    filling_ = true;
    dbgAdrese->setRowCount(int(rows_.size()));
    for (int r = 0; r < int(rows_.size()); ++r) {
        const EmailAddressRow& a = rows_[std::size_t(r)];
        auto* check = new QTableWidgetItem;
        check->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        check->setCheckState(a.Checked ? Qt::Checked : Qt::Unchecked);
        dbgAdrese->setItem(r, ColChecked, check);
        dbgAdrese->setItem(r, ColNaziv, new QTableWidgetItem(a.Naziv));
        dbgAdrese->setItem(r, ColEmail, new QTableWidgetItem(a.Email));
        for (int c = 0; c < 3; ++c)
            dbgAdrese->item(r, c)->setBackground(colourOf(a.Tip));
    }
    filling_ = false;
    showCategory();
}

// A combo box with no current item (index -1) is treated as "Svi".
void TfrmSearchEMAdr::showCategory()
{
    const int i = std::max(0, cboKategorije->currentIndex());
    const std::vector<int>& kinds = categories()[std::size_t(i)].kinds;
    for (int r = 0; r < int(rows_.size()); ++r)
        dbgAdrese->setRowHidden(r, std::find(kinds.begin(), kinds.end(), rows_[std::size_t(r)].Tip) == kinds.end());
}

// Out-of-range rows are ignored. Changing the check state raises itemChanged, and that updates
// rows_ and the picked list.
void TfrmSearchEMAdr::setChecked(int row, bool on)
{
    if (row < 0 || row >= dbgAdrese->rowCount())
        return;
    dbgAdrese->item(row, ColChecked)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
}

void TfrmSearchEMAdr::checkChanged(int row)
{
    EmailAddressRow& a = rows_[std::size_t(row)];
    a.Checked = dbgAdrese->item(row, ColChecked)->checkState() == Qt::Checked;
    dbgAdrese->setCurrentCell(row, ColNaziv);
    // Whole addresses: "ana@x.rs" is not taken for part of "jana@x.rs".
    QStringList picked = edtIzabrane->text().split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (QString& p : picked)
        p = p.trimmed();
    const bool there = picked.contains(a.Email, Qt::CaseInsensitive);
    if (a.Checked && !there)
        picked << a.Email;
    else if (!a.Checked)
        picked.removeIf([&a](const QString& p) { return p.compare(a.Email, Qt::CaseInsensitive) == 0; });
    // When nothing is left picked, the line is cleared instead of being left holding a lone ";".
    edtIzabrane->setText(picked.isEmpty() ? QString() : picked.join(QLatin1Char(';')) + QLatin1Char(';'));
}

// The picked list replaces the target line rather than being added to it. The trailing ';' is
// dropped, so "a@x;b@x;" becomes "a@x;b@x".
void TfrmSearchEMAdr::apply(Target target)
{
    QString text = edtIzabrane->text();
    if (text.endsWith(QLatin1Char(';')))
        text.chop(1);
    QLineEdit* line = target == Target::To ? mail_->edtTo : target == Target::CC ? mail_->edtCC : mail_->edtBCC;
    line->setText(text);
    const int row = dbgAdrese->currentRow();
    // The partner comes from the current row, which may not be a ticked one. Employees, and rows
    // without a PPID above 0, leave the mail's partner unchanged.
    if (row >= 0 && row < int(rows_.size()) && rows_[std::size_t(row)].Tip != 0 && rows_[std::size_t(row)].PPID > 0)
        mail_->SetMailPartner(rows_[std::size_t(row)].PPID);
}

// Makes two passes over the rows that are shown: first by name prefix, then by address prefix. A
// name match anywhere wins over an earlier address match.
int TfrmSearchEMAdr::locate(const QString& text) const
{
    for (const bool byName : {true, false}) {
        for (int r = 0; r < int(rows_.size()); ++r) {
            if (dbgAdrese->isRowHidden(r))
                continue;
            const EmailAddressRow& a = rows_[std::size_t(r)];
            if ((byName ? a.Naziv : a.Email).startsWith(text, Qt::CaseInsensitive))
                return r;
        }
    }
    return -1;
}

// Saving on hide covers every way the dialog can close.
void TfrmSearchEMAdr::hideEvent(QHideEvent* event)
{
    platform::Settings& s = platform::Settings::current();
    s.setValue(platform::SettingsScope::User, kPlacement, QStringLiteral("Left"), x());
    s.setValue(platform::SettingsScope::User, kPlacement, QStringLiteral("Top"), y());
    s.setValue(platform::SettingsScope::User, kPlacement, QStringLiteral("Width"), width());
    s.setValue(platform::SettingsScope::User, kPlacement, QStringLiteral("Height"), height());
    QDialog::hideEvent(event);
}

}  // namespace os::reports
