/*
 * The partner editing window: it builds a general page whose widgets are bound to one PARTNER row
 * and a page of current accounts from TEKUCIRACUN, fills the choice lists from the database, and
 * keeps the controls in step with the record. Hooks on qryDetalj fill defaults on a new record and
 * number it before it is posted. Its signals drive recordChanged, showPersonKind, showHeadControls
 * and stateChanged, which redraw the kind icon, the fields shown only for a head partner, and
 * whether PIB can be edited. CanPost runs the partner rules and stops a post at the first issue
 * the user does not confirm, and DeleteRecord asks for a refusal before the base delete runs. The
 * Akcije menu adds PIB unlocking, number checks, an import of company data by maticni broj, a
 * change history and a comment window that closes when this window closes.
 */
#include "registers/prappedit.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "assets/grupaeditlinks.h"
#include "base/checks.h"
#include "base/interaction.h"
#include "base/textutil.h"
#include "db/datamodule.h"
#include "db/datasetsql.h"
#include "db/field.h"
#include "db/numbering.h"
#include "forms/dbgrid.h"
#include "forms/dbgridcolumn.h"
#include "forms/pratabelaenv.h"
#include "fb/statement.h"
#include "registers/core/companyregister.h"
#include "registers/core/partners.h"
#include "registers/komentaredit.h"
#include "registers/lookupcombo.h"
#include "registers/mestoed.h"
#include "shell/windowregistry.h"

namespace os::registers {

namespace {

using base::MessageKind;

// Select of the single partner row the detail dataset edits, chosen by its :PPID parameter.
const QString kPartnerSelect = QStringLiteral("SELECT * FROM PARTNER\nWHERE PPID = :PPID");

// Every message and question in this file goes through the current interaction object, so all
// dialogs share one route.
void message(MessageKind kind, const QString& text)
{
    base::Interaction::current().message(kind, text);
}

bool confirm(const QString& text)
{
    return base::Interaction::current().confirm(text);
}

// A null dataset or a missing field gives an empty string, so callers treat a column that is not
// there as blank instead of failing.
QString fieldText(db::Dataset* ds, const char* name)
{
    db::Field* f = ds ? ds->findField(QLatin1String(name)) : nullptr;
    return f ? f->asString() : QString();
}

// A null dataset or a missing field gives 0, and callers take a PPID of 0 to mean that no partner
// is shown.
std::int64_t fieldInt(db::Dataset* ds, const char* name)
{
    db::Field* f = ds ? ds->findField(QLatin1String(name)) : nullptr;
    return f ? f->asInteger() : 0;
}

// The pictures of the person kinds: a coloured disc with a letter.
QIcon personKindIcon(int pol)
{
    // The letters and colours are indexed together. Each table has six entries, matching the 0..5
    // range accepted below.
    static const char* letters = "PMZIZO";
    static const QColor colours[] = {QColor(0x2e, 0x6d, 0xb4), QColor(0x3a, 0x8d, 0x3a), QColor(0xc0, 0x4f, 0x8a),
                                     QColor(0x7a, 0x5c, 0xb0), QColor(0xc7, 0x7c, 0x1e), QColor(0x6e, 0x6e, 0x6e)};
    // Any kind outside 0..5 is drawn as kind 0. For example, pol 7 and pol -1 both use the first
    // colour and letter.
    const int k = pol >= 0 && pol <= 5 ? pol : 0;
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(colours[k]);
    p.setPen(Qt::NoPen);
    p.drawEllipse(1, 1, 30, 30);
    p.setPen(Qt::white);
    QFont f = p.font();
    f.setBold(true);
    f.setPixelSize(17);
    p.setFont(f);
    // The letter is centred in the whole 32x32 pixmap, over the disc drawn with a 1 pixel margin.
    p.drawText(QRect(0, 0, 32, 32), Qt::AlignCenter, QString(QLatin1Char(letters[k])));
    return QIcon(pm);
}

// Closes and reopens one shared lookup dataset held by the data module, so lists built from it
// include rows that were just added. When there is no data module or no such lookup, nothing
// happens.
void reopenLookup(db::Lookup which)
{
    if (auto* dm = db::DataModule::instance()) {
        if (db::SqlDataset* ds = dm->findLookup(which)) {
            try {
                ds->close();
                dm->openLookup(*ds);
            } catch (const std::exception&) {
                // The shared list is re-read on its next use.
            }
        }
    }
}

}  // namespace

// The order matters. Hooks are attached to the detail dataset first, then the pages are built,
// then the widgets are bound to columns, then the lists are loaded, and only then are the menu
// actions added.
TPraPPEdit::TPraPPEdit(QWidget* owner, forms::TCaller* caller) : TpraEdit(owner, caller)
{
    setObjectName(QStringLiteral("PraPPEdit"));
    sectionName = QStringLiteral("PraPPEdit");
    setWindowTitle(QStringLiteral("Podaci o poslovnom partneru"));
    RightsObjectId = kRights;
    ExportRightsObjectId = 20009;
    MailRightsObjectId = 20010;
    OthersRightsObjectId = 20008;
    tsGeneral->setObjectName(QStringLiteral("tsGeneral"));
    PageControl->setTabText(PageControl->indexOf(tsGeneral), QStringLiteral("Opsti podaci"));

    // The detail dataset can be missing. In that case no hooks or bindings are made, and the page
    // holds controls that are not bound to anything.
    if (qryDetalj) {
        qryDetalj->setSelectSql(kPartnerSelect);
        qryDetalj->setUpdateTable(QStringLiteral("PARTNER"));
        qryDetalj->setKeyFields(QStringLiteral("PPID"));
        // New partner defaults: the listed numeric columns start at 0, several flags start at 1,
        // the access level starts at 99 (the "Javan" entry of cobPristupniNivo), and the current
        // user is both author and referent.
        qryDetalj->hooks.onNewRecord += [](db::Dataset& ds) {
            auto* cx = forms::formContext();
            const std::int64_t user = cx ? cx->login.userId : 0;
            auto set = [&ds](const char* name, std::int64_t v) {
                if (db::Field* f = ds.findField(QLatin1String(name)))
                    f->setInteger(v);
            };
            // Text defaults that come back empty are stored as NULL rather than as an empty
            // string.
            auto setText = [&ds](const char* name, const QString& v) {
                if (db::Field* f = ds.findField(QLatin1String(name))) {
                    if (v.isEmpty())
                        f->setNull();
                    else
                        f->setString(v);
                }
            };
            for (const char* zero : {"PROCPC", "KATEGORIJA", "IMAUGOVOR", "CENOVNIKID", "VRSTACENOVNIKA", "NEPLFAKT",
                                     "DUGUJE", "POTRAZUJE", "NEFAKOTP", "DRZAVLJANSTVOID", "ZANIMANJEID", "DUG_KUPAC",
                                     "POT_KUPAC", "DUG_DOBAV", "POT_DOBAV", "UPROCPC", "WEB_STATUS", "WEB_MAGACINID",
                                     "VPC_RABAT", "DOZVOLJENIMINUS", "POL"})
                set(zero, 0);
            set("VPCID", 1);
            set("UVPCID", 1);
            set("PRISTUPNINIVO", 99);
            set("PDVO", 1);
            set("AKTIVAN", 1);
            set("ZAPID", user);
            set("REFID", user);
            setText("MESTOID", forms::formParameterText("mestoid").trimmed());
            setText("VALUTA", forms::formParameterText("robaval").trimmed());
            set("PREVOZROBE", forms::formParameterText("def_prevoz_robe").trimmed().toLongLong());
            // The country comes from the first FIRMA row. When the query fails or gives NULL,
            // DRZAVAID keeps the value it already had.
            if (cx) {
                try {
                    const auto v = fb::selectValue(cx->db.work().current(), "SELECT FIRST 1 DRZAVAID FROM FIRMA");
                    if (v && !fb::isNull(*v))
                        set("DRZAVAID", fb::toInt(*v).value_or(0));
                } catch (const std::exception&) {
                }
            }
        };
        // Returning false stops the post. This happens only when the numbering call gives a
        // negative number for a new record.
        qryDetalj->hooks.beforePost += [](db::Dataset& ds) {
            if (ds.state() == db::DatasetState::Insert) {
                auto* cx = forms::formContext();
                if (cx) {
                    // PPID is taken from the "ppid" numbering only when a form context exists.
                    // Without one, the record keeps whatever PPID it already has.
                    const std::int64_t id = db::nextNumber(*cx, "ppid", db::Db::Work, 1);
                    if (id < 0)
                        return false;
                    ds.fieldByName(QStringLiteral("PPID")).setInteger(id);
                }
                // A new partner with NPPID 0 becomes its own head. For example, new PPID 512 with
                // NPPID 0 is saved with NPPID 512, and isHead then sees parent == ppid.
                db::Field& parent = ds.fieldByName(QStringLiteral("NPPID"));
                if (parent.asInteger() == 0)
                    parent.setInteger(ds.fieldByName(QStringLiteral("PPID")).asInteger());
            }
            // A blank print name is filled from NAZIV, so every saved partner has a print name.
            if (ds.fieldByName(QStringLiteral("NAZIVZASTAMPU")).asString().trimmed().isEmpty())
                ds.fieldByName(QStringLiteral("NAZIVZASTAMPU")).setString(ds.fieldByName(QStringLiteral("NAZIV")).asString());
            // These two columns are never saved as NULL; a NULL becomes 0.
            for (const char* name : {"DOZVOLJENIMINUS", "PROCPC"})
                if (ds.fieldByName(QLatin1String(name)).isNull())
                    ds.fieldByName(QLatin1String(name)).setInteger(0);
            return true;
        };
        // After each post the Pripada list is reloaded, so a new or renamed partner can be chosen
        // at once as a parent.
        qryDetalj->hooks.afterPost += [this](db::Dataset&) { loadParents(); };
    }

    buildGeneralPage();
    buildAccountsPage();

    if (qryDetalj) {
        // The bindings need the widgets made by the two build calls above, and they are made only
        // when the detail dataset exists.
        links_ = new assets::FieldLinks(qryDetalj, this);
        links_->addLineEdit(edtPPID, QStringLiteral("PPID"));
        links_->addLineEdit(edtNaziv, QStringLiteral("NAZIV"));
        links_->addLineEdit(edtAdresa, QStringLiteral("ADRESA"));
        links_->addLineEdit(edtPosta, QStringLiteral("POSTA"));
        links_->addComboBox(cobMesto, QStringLiteral("MESTOID"));
        links_->addComboBox(cobOpstina, QStringLiteral("OPSTINAID"));
        links_->addComboBox(cobDrzava, QStringLiteral("DRZAVAID"));
        links_->addLineEdit(edtTelefon, QStringLiteral("TELEFON"));
        links_->addLineEdit(edtMobilni, QStringLiteral("MOBILNI"));
        links_->addLineEdit(edtFax, QStringLiteral("FAX"));
        links_->addLineEdit(edtEmail, QStringLiteral("EMAIL"));
        links_->addLineEdit(edtKontakt, QStringLiteral("KONTAKT"));
        links_->addLineEdit(edtPIB, QStringLiteral("PIB"));
        links_->addLineEdit(edtMBroj, QStringLiteral("MBROJ"));
        links_->addLineEdit(edtRBroj, QStringLiteral("RBROJ"));
        links_->addLineEdit(edtSDel, QStringLiteral("SDEL"));
        links_->addComboBox(cobDrzavljanstvo, QStringLiteral("DRZAVLJANSTVOID"));
        links_->addCheckBox(chkPDVO, QStringLiteral("PDVO"));
        // The Poljoprivrednik check box is bound to ZANIMANJEID, not to a column of its own.
        links_->addCheckBox(chkPoljoprivrednik, QStringLiteral("ZANIMANJEID"));
        links_->addCheckBox(chkAktivan, QStringLiteral("AKTIVAN"));
        links_->addLineEdit(edtNazivZaStampu, QStringLiteral("NAZIVZASTAMPU"));
        links_->addComboBox(cobPripada, QStringLiteral("NPPID"));
        links_->addComboBox(cobReferent, QStringLiteral("REFID"));
        links_->addComboBox(cobPristupniNivo, QStringLiteral("PRISTUPNINIVO"));
        // A reset and a change of current row both lead to a full redraw in recordChanged.
        connect(qryDetalj, &db::Dataset::reset, this, [this] { recordChanged(); });
        connect(qryDetalj, &db::Dataset::currentRowChanged, this, [this] { recordChanged(); });
        // A change to a field only redraws the kind icon and the head-only controls, because POL
        // and NPPID can change while the record is being edited.
        connect(qryDetalj, &db::Dataset::fieldChanged, this, [this] {
            showPersonKind();
            showHeadControls();
        });
        connect(qryDetalj, &db::Dataset::stateChanged, this, [this] { stateChanged(); });
        AddDetailSource(qryRacun);
    }
    // The lists are loaded after links_ exists, so the refresh at the end of loadLists can show
    // the record's values in the freshly filled combos.
    loadLists();

    // "Akcije".
    mnuIzmenaPIBa = mnuAkcijeMenu->addAction(QStringLiteral("Izmena PIBa"));
    mnuIzmenaPIBa->setObjectName(QStringLiteral("mnuIzmenaPIBa"));
    connect(mnuIzmenaPIBa, &QAction::triggered, this, &TPraPPEdit::izmenaPIBa);
    mnuProveriPIB = mnuAkcijeMenu->addAction(QStringLiteral("Proveri PIB/Mat.br."));
    mnuProveriPIB->setObjectName(QStringLiteral("mnuProveriPIB"));
    connect(mnuProveriPIB, &QAction::triggered, this, &TPraPPEdit::proveriPIB);
    mnuNBS = mnuAkcijeMenu->addAction(QStringLiteral("Podaci o firmi u NBS..."));
    mnuNBS->setObjectName(QStringLiteral("mnuNBS"));
    connect(mnuNBS, &QAction::triggered, this, &TPraPPEdit::podaciIzNBS);
    // Izmene is added only when a history viewer is registered, so other code must check mnuIzmene
    // before using it.
    if (shell::WindowRegistry::historyViewer()) {
        mnuIzmene = mnuAkcijeMenu->addAction(QStringLiteral("Izmene"));
        mnuIzmene->setObjectName(QStringLiteral("mnuIzmene"));
        connect(mnuIzmene, &QAction::triggered, this, [this] {
            // With no partner shown (PPID 0) no history is opened. A referent of 0 is passed as no
            // referent.
            const std::int64_t ppid = fieldInt(qryDetalj, "PPID");
            if (ppid == 0)
                return;
            const std::int64_t ref = fieldInt(qryDetalj, "REFID");
            if (const auto* view = shell::WindowRegistry::historyViewer())
                (*view)(this, -1, ppid, ref ? std::optional<int>(int(ref)) : std::nullopt);
        });
    }
    mnuKomentar = mnuAkcijeMenu->addAction(QStringLiteral("Prikazi komentar"));
    mnuKomentar->setObjectName(QStringLiteral("mnuKomentar"));
    mnuKomentar->setCheckable(true);
    connect(mnuKomentar, &QAction::toggled, this, [this](bool on) { showComment(on); });
    // The toolbar button shows whether the partner has a comment. Its checked state is set by
    // showCommentState, not by the user.
    btnKomentar = new QAction(QStringLiteral("Komentar"), this);
    btnKomentar->setObjectName(QStringLiteral("btnKomentar"));
    btnKomentar->setCheckable(true);
    TBXToolbar1->addAction(btnKomentar);
    // If the comment window is already open, it is raised. Otherwise the menu item is checked, and
    // its toggled signal opens the window through showComment.
    connect(btnKomentar, &QAction::triggered, this, [this] {
        if (comment_ && comment_->isVisible()) {
            comment_->raise();
            comment_->activateWindow();
        } else {
            mnuKomentar->setChecked(true);
        }
        // A click flips the check mark of a checkable action, so the mark is read again from the
        // database here.
        showCommentState();
    });
    // The comment window goes with the partner window.
    connect(this, &TpraEdit::closed, this, [this] {
        if (comment_)
            comment_->close();
        // Unchecking the menu sends toggled(false), which calls showComment(false). That call is
        // harmless because the window is already closed.
        mnuKomentar->setChecked(false);
    });
    // Delete goes through this class's DeleteRecord, so the partner refusal check always runs
    // before the base delete.
    connect(btnDelete, &QAction::triggered, this, [this] { DeleteRecord(); });
    connect(btnRefresh, &QAction::triggered, this, [this] { loadParents(); });
    // The accounts are loaded only when their tab is shown. recordChanged reloads them on a row
    // change only if that tab is current.
    connect(PageControl, &QTabWidget::currentChanged, this, [this](int) {
        if (PageControl->currentWidget() == tsRacun)
            openAccounts();
    });
    resize(760, 620);
}

TPraPPEdit::~TPraPPEdit() = default;

void TPraPPEdit::buildGeneralPage()
{
    // A maxLength of 0 leaves the Qt default length.
    auto line = [this](const char* name, int maxLength) {
        auto* e = new QLineEdit(tsGeneral);
        e->setObjectName(QLatin1String(name));
        if (maxLength > 0)
            e->setMaxLength(maxLength);
        return e;
    };
    auto combo = [this](const char* name) {
        auto* c = new QComboBox(tsGeneral);
        c->setObjectName(QLatin1String(name));
        return c;
    };
    auto check = [this](const char* name, const char* caption) {
        auto* c = new QCheckBox(QString::fromUtf8(caption), tsGeneral);
        c->setObjectName(QLatin1String(name));
        return c;
    };
    // The key is shown but cannot be typed into or focused; it is filled by numbering in
    // beforePost.
    edtPPID = line("edtPPID", 0);
    edtPPID->setReadOnly(true);
    edtPPID->setFocusPolicy(Qt::NoFocus);
    edtPPID->setStyleSheet(QStringLiteral("background: palette(window)"));
    edtNaziv = line("edtNaziv", 50);
    imgPol = new QToolButton(tsGeneral);
    imgPol->setObjectName(QStringLiteral("imgPol"));
    imgPol->setIconSize(QSize(24, 24));
    imgPol->setAutoRaise(true);
    connect(imgPol, &QToolButton::clicked, this, &TPraPPEdit::imgPolClick);
    edtAdresa = line("edtAdresa", 50);
    edtPosta = line("edtPosta", 10);
    cobMesto = combo("cobMesto");
    sbNovoMesto = new QToolButton(tsGeneral);
    sbNovoMesto->setObjectName(QStringLiteral("sbNovoMesto"));
    sbNovoMesto->setText(QStringLiteral("+"));
    sbNovoMesto->setToolTip(QStringLiteral("Dodaj novo mesto u sifarnik"));
    connect(sbNovoMesto, &QToolButton::clicked, this, &TPraPPEdit::dodajMesto);
    cobOpstina = combo("cobOpstina");
    cobDrzava = combo("cobDrzava");
    edtTelefon = line("edtTelefon", 50);
    edtMobilni = line("edtMobilni", 40);
    edtFax = line("edtFax", 50);
    edtEmail = line("edtEmail", 60);
    edtKontakt = line("edtKontakt", 50);
    lblPIB = new QLabel(QStringLiteral("PIB"), tsGeneral);
    lblPIB->setObjectName(QStringLiteral("lblPIB"));
    edtPIB = line("edtPIB", 20);
    edtMBroj = line("edtMBroj", 20);
    edtRBroj = line("edtRBroj", 20);
    edtSDel = line("edtSDel", 20);
    cobDrzavljanstvo = combo("cobDrzavljanstvo");
    chkPDVO = check("chkPDVO", "VUZ obveznik");
    chkPoljoprivrednik = check("chkPoljoprivrednik", "Poljoprivrednik");
    chkAktivan = check("chkAktivan", "Aktivan");
    edtNazivZaStampu = line("edtNazivZaStampu", 250);
    clbKategorija = new QListWidget(tsGeneral);
    clbKategorija->setObjectName(QStringLiteral("clbKategorija"));
    clbKategorija->setFlow(QListView::TopToBottom);
    clbKategorija->setWrapping(true);
    clbKategorija->setResizeMode(QListView::Adjust);
    clbKategorija->setMaximumHeight(90);
    connect(clbKategorija, &QListWidget::itemChanged, this, [this] {
        if (!showingCategories_)
            categoryTicked();
    });
    lblPripada = new QLabel(QStringLiteral("Pripada"), tsGeneral);
    lblPripada->setObjectName(QStringLiteral("lblPripada"));
    cobPripada = combo("cobPripada");
    cobReferent = combo("cobReferent");
    cobPristupniNivo = combo("cobPristupniNivo");
    // Each entry stores its level as data. "-1" and "99" are the values the binding writes to
    // PRISTUPNINIVO, and 99 matches the default a new record gets.
    cobPristupniNivo->addItem(QStringLiteral("Treba lozinka"), QStringLiteral("-1"));
    cobPristupniNivo->addItem(QStringLiteral("Javan"), QStringLiteral("99"));

    auto* grid = new QGridLayout(tsGeneral);
    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(edtNaziv);
    nameRow->addWidget(imgPol);
    auto* placeRow = new QHBoxLayout;
    placeRow->addWidget(cobMesto, 1);
    placeRow->addWidget(sbNovoMesto);
    auto* left = new QFormLayout;
    left->addRow(QStringLiteral("ID"), edtPPID);
    left->addRow(QStringLiteral("Naziv"), nameRow);
    left->addRow(QStringLiteral("&Adresa"), edtAdresa);
    left->addRow(QStringLiteral("&Posta"), edtPosta);
    // A label with a layout beside it needs its buddy to show its shortcut.
    auto* lblMesto = new QLabel(QStringLiteral("&Mesto"), tsGeneral);
    lblMesto->setBuddy(cobMesto);
    left->addRow(lblMesto, placeRow);
    left->addRow(QStringLiteral("Opstina"), cobOpstina);
    left->addRow(QStringLiteral("Drzava"), cobDrzava);
    left->addRow(QStringLiteral("&Telefoni"), edtTelefon);
    left->addRow(QStringLiteral("&Mobilni telefoni"), edtMobilni);
    left->addRow(QStringLiteral("&Fax"), edtFax);
    left->addRow(QStringLiteral("&Email"), edtEmail);
    left->addRow(QStringLiteral("&Kontakt"), edtKontakt);
    auto* right = new QFormLayout;
    // The right-hand form is kept so showHeadControls can find the label of each head-only field
    // through labelForField.
    headForm_ = right;
    right->addRow(lblPIB, edtPIB);
    right->addRow(QStringLiteral("Maticni broj"), edtMBroj);
    right->addRow(QStringLiteral("VUZ broj"), edtRBroj);
    right->addRow(QStringLiteral("Sifra delatnosti"), edtSDel);
    right->addRow(QStringLiteral("Drzavljanstvo"), cobDrzavljanstvo);
    right->addRow(QString(), chkPDVO);
    right->addRow(QString(), chkPoljoprivrednik);
    right->addRow(QString(), chkAktivan);
    right->addRow(lblPripada, cobPripada);
    right->addRow(QStringLiteral("Referent"), cobReferent);
    right->addRow(QStringLiteral("Pristupni nivo"), cobPristupniNivo);
    grid->addLayout(left, 0, 0);
    grid->addLayout(right, 0, 1);
    auto* bottom = new QFormLayout;
    bottom->addRow(QStringLiteral("Naziv za stampu"), edtNazivZaStampu);
    bottom->addRow(QStringLiteral("Kategorija"), clbKategorija);
    grid->addLayout(bottom, 1, 0, 1, 2);
    // The empty third row takes all extra height, which keeps the fields packed at the top.
    grid->setRowStretch(2, 1);
}

void TPraPPEdit::buildAccountsPage()
{
    tsRacun = new QWidget(PageControl);
    tsRacun->setObjectName(QStringLiteral("tsRacun"));
    PageControl->addTab(tsRacun, QStringLiteral("Tekuci racuni"));
    auto* layout = new QVBoxLayout(tsRacun);
    dbgRacun = new forms::DbGrid(tsRacun);
    dbgRacun->setObjectName(QStringLiteral("dbgRacun"));
    layout->addWidget(dbgRacun);
    // When no work dataset can be made, the tab keeps an empty grid and qryRacun stays null. Every
    // later use checks for null.
    qryRacun = forms::makeWorkDataset(this);
    if (!qryRacun)
        return;
    qryRacun->setObjectName(QStringLiteral("qryRacun"));
    qryRacun->setSelectSql(QStringLiteral("SELECT * FROM TEKUCIRACUN\nWHERE PPID = :PPID\nORDER BY RACUN"));
    qryRacun->setUpdateTable(QStringLiteral("TEKUCIRACUN"));
    qryRacun->setKeyFields(QStringLiteral("PPID;RACUN"));
    // A new account belongs to the partner shown, starts with STANJE 0, and takes the default
    // currency only when that parameter is not empty.
    qryRacun->hooks.onNewRecord += [this](db::Dataset& ds) {
        ds.fieldByName(QStringLiteral("PPID")).setInteger(fieldInt(qryDetalj, "PPID"));
        ds.fieldByName(QStringLiteral("STANJE")).setInteger(0);
        const QString valuta = forms::formParameterText("robaval").trimmed();
        if (!valuta.isEmpty())
            ds.fieldByName(QStringLiteral("VALUTA")).setString(valuta);
    };
    // An account number is required. Numbers in DIN are rewritten by normalizeAccountNumber before
    // they are saved; other currencies are saved as typed.
    qryRacun->hooks.beforePost += [](db::Dataset& ds) {
        const QString racun = ds.fieldByName(QStringLiteral("RACUN")).asString().trimmed();
        if (racun.isEmpty()) {
            message(MessageKind::Error, QStringLiteral("Broj racuna mora biti unet!"));
            return false;
        }
        if (ds.fieldByName(QStringLiteral("VALUTA")).asString() == QLatin1String("DIN"))
            ds.fieldByName(QStringLiteral("RACUN")).setString(base::normalizeAccountNumber(racun));
        return true;
    };
    dbgRacun->setDataset(qryRacun);
    // The bank and currency picks are read once, when the page is built. The names and ids are
    // added in the same order, so index i of banks is the name for index i of bankIds.
    QStringList banks, bankIds, currencies;
    if (auto* cx = forms::formContext()) {
        try {
            auto& tr = cx->db.work().current();
            fb::Statement b(tr, "SELECT BANKAID, NAZIV FROM BANKA ORDER BY NAZIV");
            b.open();
            while (b.fetch()) {
                bankIds << QString::number(fb::toInt(b.value(0)).value_or(0));
                banks << QString::fromStdString(fb::toText(b.value(1)).value_or(""));
            }
            fb::Statement c(tr, "SELECT VALUTA FROM KURSNALISTA ORDER BY VALUTA");
            c.open();
            while (c.fetch())
                currencies << QString::fromStdString(fb::toText(c.value(0)).value_or(""));
        } catch (const std::exception&) {
        }
    }
    auto& bank = dbgRacun->addColumn(QStringLiteral("BANKAID"), QStringLiteral("Banka"), 200);
    bank.setButtonStyle(forms::ButtonStyle::Combo);
    bank.setPickList(banks);
    bank.setPickValues(bankIds);
    dbgRacun->addColumn(QStringLiteral("RACUN"), QStringLiteral("Broj racuna"), 220);
    auto& valuta = dbgRacun->addColumn(QStringLiteral("VALUTA"), QStringLiteral("Valuta"), 70);
    valuta.setButtonStyle(forms::ButtonStyle::Combo);
    valuta.setPickList(currencies);
    // For currencies the stored value is the same as the shown text.
    valuta.setPickValues(currencies);
    dbgRacun->setContextMenuPolicy(Qt::ActionsContextMenu);
    mnuBrisiRacun = new QAction(QStringLiteral("Brisi racun"), dbgRacun);
    mnuBrisiRacun->setObjectName(QStringLiteral("mnuBrisiRacun"));
    dbgRacun->addAction(mnuBrisiRacun);
    connect(mnuBrisiRacun, &QAction::triggered, this, &TPraPPEdit::brisiRacun);
    // Each state change of the account dataset lets the base frame update its buttons for that
    // source.
    connect(qryRacun, &db::Dataset::stateChanged, this, [this] { RefreshButtons(qryRacun); });
}

void TPraPPEdit::loadLists()
{
    loadPlaces();
    fillLookupCombo(cobOpstina, {}, "SELECT OPSTINAID, NAZIV FROM PL_OPSTINA ORDER BY NAZIV");
    fillLookupCombo(cobDrzava, {}, "SELECT DRZAVAID, NAZIV FROM ZEMLJA ORDER BY NAZIV");
    fillLookupCombo(cobDrzavljanstvo, {}, "SELECT ID, NAZIV FROM DRZAVLJANSTVO ORDER BY NAZIV");
    fillLookupCombo(cobReferent, QStringLiteral("< referent nije bitan >"),
                    "SELECT ZAPID, NAZIV FROM ZAPOSLENI ORDER BY NAZIV", LookupDb::Config);
    loadParents();
    // This flag stops the itemChanged signal from writing KATEGORIJA while the list is being
    // filled.
    showingCategories_ = true;
    clbKategorija->clear();
    if (auto* cx = forms::formContext()) {
        try {
            // The categories are listed in KATID order, and item i stands for bit i in the set
            // that showCategories and categoryTicked convert.
            fb::Statement st(cx->db.work().current(),
                             "SELECT KATNAZIV FROM PPKATEGORIJE WHERE KATNAZIV IS NOT NULL AND KATNAZIV <> '' "
                             "ORDER BY KATID");
            st.open();
            while (st.fetch()) {
                auto* item = new QListWidgetItem(QString::fromStdString(fb::toText(st.value(0)).value_or("")), clbKategorija);
                item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
                item->setCheckState(Qt::Unchecked);
            }
        } catch (const std::exception&) {
        }
    }
    // Each column gets 660/columns pixels, but never less than 80. For example, 4 columns give 165
    // and 10 columns give 66, raised to 80. A value of 0 or text that is not a number keeps the
    // default layout.
    const int columns = forms::formParameterText("kol_kat_pp").trimmed().toInt();
    if (columns > 0)
        clbKategorija->setGridSize(QSize(std::max(80, 660 / columns), 20));
    showingCategories_ = false;
    // The combos were just refilled, so the binding is refreshed to select the record's values
    // again.
    if (links_)
        links_->refresh();
}

void TPraPPEdit::loadPlaces()
{
    fillLookupCombo(cobMesto, {}, "SELECT MESTOID, NAZIV FROM MESTA ORDER BY NAZIV");
}

void TPraPPEdit::loadParents()
{
    fillLookupCombo(cobPripada, {}, "SELECT PPID, NAZIV FROM PARTNER ORDER BY NAZIV");
    if (links_)
        links_->refresh();
}

// POL is read as 0 when there is no record or no such field.
int TPraPPEdit::pol() const
{
    return int(fieldInt(qryDetalj, "POL"));
}

// A partner is a head when NPPID is 0 or equal to its own PPID. For example, PPID 40 with NPPID 40
// is a head, while NPPID 12 makes it a branch of partner 12.
bool TPraPPEdit::isHead() const
{
    const std::int64_t parent = fieldInt(qryDetalj, "NPPID");
    return parent == 0 || parent == fieldInt(qryDetalj, "PPID");
}

// Category ticks are read again only outside editing, so ticks not yet saved are not overwritten
// by the stored set.
void TPraPPEdit::recordChanged()
{
    if (qryDetalj && !qryDetalj->isEditing())
        showCategories();
    showPersonKind();
    showHeadControls();
    if (PageControl->currentWidget() == tsRacun)
        openAccounts();
    showCommentState();
    stateChanged();
}

// Unchecking closes the window. Checking either reuses an open window or opens a new one for the
// current partner.
void TPraPPEdit::showComment(bool on)
{
    if (!on) {
        if (comment_)
            comment_->close();
        return;
    }
    const std::int64_t ppid = fieldInt(qryDetalj, "PPID");
    // comment_ becomes null when its window is gone, so a live window is shown on its first page
    // instead of opening a second one.
    if (auto* shown = qobject_cast<TfrmKomentarEdit*>(comment_.data())) {
        shown->ShowPage(0);
        return;
    }
    // With no partner there is nothing to comment on, so the menu item is unchecked again.
    if (ppid == 0) {
        mnuKomentar->setChecked(false);
        return;
    }
    // The caller links the comment window to this window's menu item, detail dataset and refresh
    // button. It passes PPID as the value for the comment's BRDOK.
    auto* caller = new forms::TCaller(this, mnuKomentar, qryDetalj, nullptr, btnRefresh, 0, QStringLiteral("PPID"),
                                      {QStringLiteral("BRDOK")});
    auto* window = new TfrmKomentarEdit(this, caller);
    comment_ = window;
    window->Open(-1, ppid, 0);
}

// The check is skipped while the partner is being edited and keeps its last state. It looks for a
// non-empty KOMENTAR stored with VRDOK -1 and BRDOK equal to PPID, which is the same pair
// showComment opens with.
void TPraPPEdit::showCommentState()
{
    if (!btnKomentar || !qryDetalj || qryDetalj->isEditing())
        return;
    bool has = false;
    const std::int64_t ppid = fieldInt(qryDetalj, "PPID");
    if (auto* cx = forms::formContext(); cx && ppid != 0) {
        try {
            const auto v = fb::selectValue(cx->db.work().current(),
                                           "SELECT KOMENTAR FROM KOMENTARI WHERE VRDOK = -1 AND BRDOK = :BRDOK",
                                           {{"BRDOK", ppid}});
            has = v && !fb::toText(*v).value_or("").empty();
        } catch (const std::exception& e) {
            // The button then shows no comment; the comment window reports.
            qWarning("partner comment state: %s", e.what());
        }
    }
    btnKomentar->setChecked(has);
    btnKomentar->setToolTip(has ? QStringLiteral("Partner ima komentar") : QStringLiteral("Partner nema komentar"));
}

// Runs on each state change of the detail dataset. It also sets which controls may be used
// according to the user's rights.
void TPraPPEdit::stateChanged()
{
    if (!qryDetalj)
        return;
    const auto state = qryDetalj->state();
    // The PIB is saved once, when an edit begins, and the isNull test keeps later calls from
    // overwriting it. izmenaPIBa saves it itself before starting the edit.
    if (state == db::DatasetState::Edit && !pibUnlocked_ && pibWhenEditBegan_.isNull())
        pibWhenEditBegan_ = fieldText(qryDetalj, "PIB");
    // Leaving Edit clears the saved PIB. An unlock ends only when the record returns to browse or
    // becomes inactive.
    if (state != db::DatasetState::Edit)
        pibWhenEditBegan_ = QString();
    if (state == db::DatasetState::Browse || state == db::DatasetState::Inactive)
        pibUnlocked_ = false;
    // PIB can be typed only into a new record, or after izmenaPIBa has unlocked it.
    const bool pibEditable = state == db::DatasetState::Insert || pibUnlocked_;
    edtPIB->setReadOnly(!pibEditable);
    edtPIB->setStyleSheet(pibEditable ? QString() : QStringLiteral("background: palette(window)"));
    // The access level is hidden without the 'V' right and cannot be changed without the 'M'
    // right. Pripada has its own right object.
    const bool rightToLevel = hasRightSilently(20001, 'V');
    cobPristupniNivo->setVisible(rightToLevel);
    cobPristupniNivo->setEnabled(hasRightSilently(20001, 'M'));
    cobPripada->setEnabled(hasRightSilently(20021, 'M'));
}

// The icon, its hint, the label of the PIB field and the text of the check action all follow POL.
// Kinds 1 and 2 are checked as JMBG, kinds 0 and 3 as PIB.
void TPraPPEdit::showPersonKind()
{
    const int k = pol();
    imgPol->setIcon(personKindIcon(k));
    imgPol->setToolTip(personKindHint(k));
    lblPIB->setText(partnerNumberLabel(k));
    if (mnuProveriPIB)
        mnuProveriPIB->setText(k == 1 || k == 2   ? QStringLiteral("Proveri JMBG")
                               : k == 0 || k == 3 ? QStringLiteral("Proveri PIB")
                                                  : QStringLiteral("Proveri PIB/Mat.br."));
}

// For a branch, the tax and registration fields and their labels are hidden, the PIB actions are
// disabled, and the Pripada label turns red.
void TPraPPEdit::showHeadControls()
{
    const bool head = isHead();
    for (QWidget* w : std::initializer_list<QWidget*>{chkPDVO, chkPoljoprivrednik, cobDrzavljanstvo, edtMBroj, edtRBroj,
                                                      edtSDel, edtPIB}) {
        w->setVisible(head);
        if (QWidget* label = headForm_ ? headForm_->labelForField(w) : nullptr)
            label->setVisible(head);
    }
    if (mnuIzmenaPIBa)
        mnuIzmenaPIBa->setEnabled(head);
    if (mnuProveriPIB)
        mnuProveriPIB->setEnabled(head);
    lblPripada->setStyleSheet(head ? QString() : QStringLiteral("color: red"));
}

// The KATEGORIJA bit set is turned into one tick per list item. The guard flag keeps these ticks
// from being written back to the record.
void TPraPPEdit::showCategories()
{
    const std::int64_t set = fieldInt(qryDetalj, "KATEGORIJA");
    const auto ticks = categoryTicks(set, clbKategorija->count());
    showingCategories_ = true;
    for (int i = 0; i < clbKategorija->count(); ++i)
        clbKategorija->item(i)->setCheckState(ticks[std::size_t(i)] ? Qt::Checked : Qt::Unchecked);
    showingCategories_ = false;
}

// Ticking an item puts the record into edit and stores the set built from all ticks. If that
// fails, the ticks are restored from the record so the list matches the data again.
void TPraPPEdit::categoryTicked()
{
    if (!qryDetalj || !qryDetalj->isActive())
        return;
    std::vector<bool> ticks;
    for (int i = 0; i < clbKategorija->count(); ++i)
        ticks.push_back(clbKategorija->item(i)->checkState() == Qt::Checked);
    try {
        if (!qryDetalj->isEditing())
            qryDetalj->edit();
        qryDetalj->fieldByName(QStringLiteral("KATEGORIJA")).setInteger(categorySet(ticks));
    } catch (const std::exception& e) {
        message(MessageKind::Error, QString::fromUtf8(e.what()));
        showCategories();
    }
}

// Each click moves POL to the next kind and redraws the icon even if the edit failed.
void TPraPPEdit::imgPolClick()
{
    if (!qryDetalj || !qryDetalj->isActive())
        return;
    try {
        if (!qryDetalj->isEditing())
            qryDetalj->edit();
        qryDetalj->fieldByName(QStringLiteral("POL")).setInteger(nextPersonKind(pol()));
    } catch (const std::exception&) {
        // A record that cannot be edited keeps its kind.
    }
    showPersonKind();
}

// The accounts are not reloaded while an account row is being edited, so the row the user is
// editing is not dropped. With no partner the parameter is 0.
void TPraPPEdit::openAccounts()
{
    if (!qryRacun || qryRacun->isEditing())
        return;
    try {
        qryRacun->close();
        qryRacun->setParam(QStringLiteral("PPID"), fb::Value{fieldInt(qryDetalj, "PPID")});
        qryRacun->open();
    } catch (const std::exception& e) {
        message(MessageKind::Error, QString::fromUtf8(e.what()));
    }
}

// The base check runs first. The partner rules apply only to the detail dataset while it is in
// edit or insert, and without a form context the post is allowed.
bool TPraPPEdit::CanPost(db::Dataset* source)
{
    bool result = TpraEdit::CanPost(source);
    if (!result || source != qryDetalj || !qryDetalj->isEditing())
        return result;
    auto* cx = forms::formContext();
    if (!cx)
        return true;
    PartnerRecord p;
    p.inserting = qryDetalj->state() == db::DatasetState::Insert;
    p.ppid = fieldInt(qryDetalj, "PPID");
    p.nppid = fieldInt(qryDetalj, "NPPID");
    p.pol = pol();
    p.pib = fieldText(qryDetalj, "PIB");
    p.mbroj = fieldText(qryDetalj, "MBROJ");
    p.naziv = fieldText(qryDetalj, "NAZIV");
    // When no PIB was saved at the start of the edit, as for an insert, the current PIB is used,
    // so no PIB change is reported.
    p.pibWhenEditBegan = pibWhenEditBegan_.isNull() ? p.pib : pibWhenEditBegan_;
    p.kategorija = fieldInt(qryDetalj, "KATEGORIJA");
    std::vector<PartnerIssue> issues;
    try {
        // If the rules cannot be read or checked, the post is refused after the error is shown.
        issues = partnerPostIssues(*cx, p, readPartnerRules(*cx));
    } catch (const std::exception& e) {
        message(MessageKind::Error, QString::fromUtf8(e.what()));
        return false;
    }
    // Only the first issue counts. A question the user confirms moves on to the next issue. Any
    // other issue, including an information, is shown, focus moves to its field on the general
    // page, and the post is refused.
    for (const auto& issue : issues) {
        if (issue.kind == PartnerIssueKind::Question) {
            if (confirm(issue.text))
                continue;
        } else {
            message(issue.kind == PartnerIssueKind::Error     ? MessageKind::Error
                    : issue.kind == PartnerIssueKind::Warning ? MessageKind::Warning
                                                              : MessageKind::Information,
                    issue.text);
        }
        if (issue.field != PartnerField::None)
            PageControl->setCurrentWidget(tsGeneral);
        if (issue.field == PartnerField::Pib)
            edtPIB->setFocus();
        else if (issue.field == PartnerField::Mbroj)
            edtMBroj->setFocus();
        else if (issue.field == PartnerField::Naziv)
            edtNaziv->setFocus();
        return false;
    }
    return true;
}

// Nothing is asked for an empty or closed dataset. A refusal text is shown as information, and the
// base delete is never reached.
void TPraPPEdit::DeleteRecord(const QString&)
{
    auto* cx = forms::formContext();
    if (!qryDetalj || !qryDetalj->isActive() || qryDetalj->isEmpty())
        return;
    const std::int64_t ppid = fieldInt(qryDetalj, "PPID");
    const QString naziv = fieldText(qryDetalj, "NAZIV");
    if (cx) {
        try {
            if (const auto why = partnerDeleteRefusal(*cx, ppid, naziv)) {
                message(MessageKind::Information, *why);
                return;
            }
        } catch (const std::exception& e) {
            message(MessageKind::Error, QString::fromUtf8(e.what()));
            return;
        }
    }
    TpraEdit::DeleteRecord(QStringLiteral("Obrisati partnera: [%1] %2").arg(ppid).arg(naziv));
}

// It needs the 'M' right on its own right object. A record in browse mode is put into edit after
// its PIB is saved, so CanPost can compare the old PIB with the new one.
void TPraPPEdit::izmenaPIBa()
{
    if (!mnuIzmenaPIBa->isEnabled() ||
        !checkRight(20015, 'M', QStringLiteral("Trazena akcija vam nije dozvoljena!")))
        return;
    if (qryDetalj && qryDetalj->state() == db::DatasetState::Browse) {
        pibWhenEditBegan_ = fieldText(qryDetalj, "PIB");
        try {
            qryDetalj->edit();
        } catch (const std::exception& e) {
            message(MessageKind::Error, QString::fromUtf8(e.what()));
            return;
        }
    }
    // stateChanged already ran during edit() while the unlock flag was still false and made PIB
    // read-only, so the field is opened again here directly.
    pibUnlocked_ = true;
    PageControl->setCurrentWidget(tsGeneral);
    edtPIB->setReadOnly(false);
    edtPIB->setStyleSheet(QString());
    edtPIB->setFocus();
}

// Both checks read the PIB column. Kinds other than 0 to 3 get no check and no message.
void TPraPPEdit::proveriPIB()
{
    if (!mnuProveriPIB->isEnabled())
        return;
    const int k = pol();
    const QString pib = fieldText(qryDetalj, "PIB");
    if (k == 0 || k == 3) {
        if (base::checkTaxNumber(pib))
            message(MessageKind::Information, QStringLiteral("Uneti PIB je ispravan!"));
        else
            message(MessageKind::Error, QStringLiteral("Uneti PIB nije ispravan!"));
    } else if (k == 1 || k == 2) {
        const QString answer = base::checkPersonalNumber(pib);
        if (answer == base::kPersonalNumberValid)
            message(MessageKind::Information, QStringLiteral("Uneti JMBG je ispravan!"));
        else
            message(MessageKind::Error, answer);
    }
}

// Changes not yet saved are saved without messages first. If that save fails, no query is sent.
void TPraPPEdit::podaciIzNBS()
{
    auto* cx = forms::formContext();
    if (!cx || !qryDetalj || !qryDetalj->isActive())
        return;
    if (qryDetalj->isEditing() && !(CanPost(qryDetalj) && SaveChanges(true)))
        return;
    const QString mbroj = fieldText(qryDetalj, "MBROJ").trimmed();
    if (mbroj.isEmpty()) {
        message(MessageKind::Error,
                QStringLiteral("Za ovaj upit potrebno je da poslovni partner ima definisan maticni broj!"));
        return;
    }
    // Nothing is asked of the service for a partner the user may not change.
    if (!checkRight(kRights, 'M', QStringLiteral("Trazena akcija vam nije dozvoljena!")))
        return;
    base::Interaction::current().setBusy(true);
    // The busy state covers only the service call. A result marked notFound is reported before any
    // error text.
    const CompanyAnswer answer = fetchCompany(forms::formParameterText("korvel_api_root"), mbroj);
    base::Interaction::current().setBusy(false);
    if (answer.notFound) {
        message(MessageKind::Warning, kCompanyNotFound);
        return;
    }
    if (!answer.error.isEmpty()) {
        message(MessageKind::Error, answer.error);
        return;
    }
    if (!confirm(companyQuestion(answer.entries)))
        return;
    const std::int64_t ppid = fieldInt(qryDetalj, "PPID");
    // The import asks its own questions through the confirm callback. Afterwards, only the lookups
    // whose rows changed are reloaded, and then the partner and its accounts are read again.
    const CompanyImportOutcome out =
        importCompany(*cx, ppid, fieldText(qryDetalj, "NAZIV"), answer.entries, [](const QString& q) { return confirm(q); });
    if (!out.error.isEmpty()) {
        message(MessageKind::Error, out.error);
        return;
    }
    if (out.placesChanged) {
        reopenLookup(db::Lookup::Mesta);
        loadPlaces();
    }
    if (out.municipalitiesChanged) {
        reopenLookup(db::Lookup::Opstina);
        fillLookupCombo(cobOpstina, {}, "SELECT OPSTINAID, NAZIV FROM PL_OPSTINA ORDER BY NAZIV");
    }
    if (out.banksChanged)
        reopenLookup(db::Lookup::Banka);
    try {
        qryDetalj->reopen();
    } catch (const std::exception& e) {
        message(MessageKind::Error, QString::fromUtf8(e.what()));
    }
    openAccounts();
}

// Opens the place editor modally for a new record. A result of 99 is taken as cancelled, so the
// list and the partner stay as they were.
void TPraPPEdit::dodajMesto()
{
    if (!qryDetalj || !qryDetalj->isActive())
        return;
    auto* caller = new forms::TCaller(this, sbNovoMesto, qryDetalj, nullptr, nullptr, 0);
    TfrmMestoEd mesto(this, caller);
    if (mesto.ShowNewRecord(QStringLiteral("MESTOID"), {}, 0) == 99)
        return;
    loadPlaces();
    const QString chosen = mesto.qryDetalj ? fieldText(mesto.qryDetalj, "MESTOID") : QString();
    // The new place is put into the partner only when one was saved and it differs from the
    // partner's current place.
    if (chosen.isEmpty() || chosen == fieldText(qryDetalj, "MESTOID"))
        return;
    try {
        if (!qryDetalj->isEditing())
            qryDetalj->edit();
        qryDetalj->fieldByName(QStringLiteral("MESTOID")).setString(chosen);
    } catch (const std::exception&) {
        // The partner keeps its place; the new one is in the list.
    }
    if (links_)
        links_->refresh();
}

// Deleting an account needs the partner 'M' right and a confirmation showing the account number. A
// failed delete is shown and the row stays.
void TPraPPEdit::brisiRacun()
{
    if (!qryRacun || !qryRacun->isActive() || qryRacun->isEmpty())
        return;
    if (!checkRight(kRights, 'M', QStringLiteral("Trazena akcija vam nije dozvoljena!")))
        return;
    if (!confirm(QStringLiteral("Obrisati racun: ") + fieldText(qryRacun, "RACUN") + QStringLiteral("?")))
        return;
    try {
        qryRacun->remove();
    } catch (const std::exception& e) {
        message(MessageKind::Error, QString::fromUtf8(e.what()));
    }
}

}  // namespace os::registers
