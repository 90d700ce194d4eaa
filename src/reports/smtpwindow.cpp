/*
 * Composes and sends one e-mail, or stores it in the send list, from a modal dialog. The dialog
 * fills its sender, partner and automatic-text fields from the work and configuration databases
 * through the current form context. When the user sends, send checks the fields, builds SMTP
 * settings and a message, and runs the connection on a worker thread while a local event loop
 * keeps the window responsive. After a send or a put-in-list, SaveMailRecord writes an EMAIL row
 * and one EMAIL_ATTACH row per attachment. The shared sent_ flag turns a repeated send into a
 * confirmation question, and any edit to the addresses or the sender clears it.
 */
#include "reports/smtpwindow.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QStatusBar>
#include <QThread>
#include <QVBoxLayout>

#include "base/checks.h"
#include "db/dbcontext.h"
#include "db/numbering.h"
#include "db/dbfunctions.h"
#include "platform/settings.h"
#include "platform/settingsworkstation.h"
#include "base/interaction.h"
#include "base/textutil.h"
#include "fb/statement.h"
#include "forms/pratabelaenv.h"
#include "reports/searchemadr.h"

namespace os::reports {

namespace {

// Per-user settings key under which the six option checkboxes are read in readOptions and written
// in writeOptions.
const QString kKey = QStringLiteral("Software\\TARVO Computers\\VUZ\\frmSMTP");
// Display suffixes for sender entries. The address itself is the text before " <", which is how
// putInList takes it back out.
const QString kPersonal = QStringLiteral(" <licni email>");
const QString kOfficial = QStringLiteral(" <zvanicni firmin email>");
const QString kToHint = QStringLiteral("Adrese unesite razdvojene sa ;");

// Function-local static, so one CA file set through setTrustedCaFile applies to every later send
// from every window. It is empty until set.
QString& trustedCa()
{
    static QString f;
    return f;
}

base::Interaction& ui() { return base::Interaction::current(); }
// Errors go through the current interaction object rather than a message box, so a test
// interaction can capture them.
void error(const QString& t) { ui().message(base::MessageKind::Error, t); }

// Missing values become an empty string, and present values are trimmed. Callers can therefore
// test isEmpty without also checking for null.
QString text(const std::optional<std::string>& s) { return s ? QString::fromStdString(*s).trimmed() : QString(); }

// Holds the named columns of one fetched row in query order. ok is false when nothing was read.
struct Row {
    bool ok = false;
    std::vector<std::pair<std::string, QString>> values;
    // A linear search by column name. A name that was never requested returns an empty string
    // rather than failing, so callers never need to check ok before reading.
    QString get(const char* name) const
    {
        for (const auto& [n, v] : values)
            if (n == name)
                return v;
        return {};
    }
};

// One row of a statement with bound values; empty when there is no database.
Row readRow(db::Db which, const char* sql, std::initializer_list<const char*> columns, int userId = -1)
{
    // An empty Row results when there is no context, no matching row, or a database error. Each of
    // these reads as all-empty values.
    Row r;
    db::DbContext* cx = forms::formContext();
    if (!cx)
        return r;
    try {
        fb::Statement st(cx->db.get(which).read(), sql);
        // Only the employee query has a :ZAPID parameter, so the negative default leaves it
        // unbound for the company query.
        if (userId >= 0)
            st.set("ZAPID", std::int64_t{userId});
        st.open();
        if (st.fetch()) {
            r.ok = true;
            for (const char* c : columns)
                r.values.emplace_back(c, text(st.getText(c)));
        }
    } catch (const std::exception& e) {
        // The error is shown and swallowed, so callers keep going with empty values, for example
        // no SMTP host.
        error(QStringLiteral("Greška: ") + QString::fromUtf8(e.what()));
    }
    return r;
}

Row company()
{
    // Takes only the first company row. The five columns supply the official sender, the reply
    // address and the SMTP host and port.
    return readRow(db::Db::Work, "SELECT FIRST 1 NAZIV, EMAIL, EMAIL_REPLY, SMTP, SMTPPORT FROM FIRMA",
                   {"NAZIV", "EMAIL", "EMAIL_REPLY", "SMTP", "SMTPPORT"});
}

Row personal(int userId)
{
    // Reads the logged-in employee's own sender data from the configuration database, including
    // the scrambled mailbox password.
    return readRow(db::Db::Config, "select naziv, email_pass, email_reply, email from zaposleni where zapid = :ZAPID",
                   {"NAZIV", "EMAIL_PASS", "EMAIL_REPLY", "EMAIL"}, userId);
}

int currentUser()
{
    db::DbContext* cx = forms::formContext();
    // -1 without a context. personal then returns an empty Row, because readRow also sees no
    // context.
    return cx ? cx->login.userId : -1;
}

}  // namespace

AddressCheck checkAddresses(const QString& line)
{
    AddressCheck c;
    for (const QString& a : base::splitAddressList(line))
        (base::isValidEmail(a) ? c.valid : c.invalid) << a;
    return c;
}

// Returns the new EMID, or -1 when the main insert fails or any attachment insert fails. In the
// attachment case the EMAIL row stays committed.
std::int64_t SaveMailRecord(db::DbContext& cx, const MailRecord& m)
{
    // Size counts only attachments that still exist as files. A 2048-byte file and a missing path
    // together give 2.0.
    double kb = 0;
    for (const QString& a : m.attachments)
        if (QFileInfo(a).isFile())
            kb += static_cast<double>(QFileInfo(a).size()) / 1024.0;
    QString body;
    // Each line is prefixed with a carriage return, so ["a","b"] becomes "\ra\rb", with a leading
    // CR.
    for (int i = 0; i < m.lines.size(); ++i)
        body += QLatin1Char('\r') + m.lines[i];
    // Truncates to a column width before conversion. This keeps long input from overflowing the
    // fixed-size columns.
    auto cut = [](const QString& s, int n) { return s.left(n).toStdString(); };
    std::int64_t emid = -1;
    db::Connection& config = cx.db.get(db::Db::Config);
    try {
        // The key is taken before the write transaction opens, so a failed insert leaves a gap in
        // the EMID sequence.
        emid = db::nextKey(cx, "EMID", "EMAIL", db::Db::Config);
        db::WriteScope w(config);
        fb::Statement st(w.transaction(),
                         "insert into email (emid, status1, status2, status3, attach, datum, fromto, subject, velicina, "
                         "text, recemail, linkedemid, datumsendrecv, fromexpid, toexpid, vrsta, zapid, ppid, cust_id) "
                         "values(:emid, :status1, :status2, :status3, :attach, :datum, :fromto, :subject, :velicina, "
                         ":text, :recemail, :linkedemid, :datumsendrecv, :fromexpid, :toexpid, :vrsta, :zapid, :ppid, "
                         ":cust_id)");
        // status2 carries the caller's status: 1 from send and 0 from putInList. The other status
        // and link fields get fixed initial values.
        st.set("emid", emid)
            .set("status1", std::int64_t{-1})
            .set("status2", std::int64_t{m.status})
            .set("status3", std::int64_t{0})
            .set("attach", std::int64_t{m.attachments.isEmpty() ? 0 : 1})
            .set("datum", fb::nowTimestamp())
            .set("fromto", cut(m.lines.value(0), 260))
            .set("subject", cut(m.lines.value(3), 50))
            .set("velicina", kb)
            .set("text", body.toStdString())
            .set("recemail", cut(m.recEmail, 60))
            .set("linkedemid", std::int64_t{0})
            .set("fromexpid", std::int64_t{-1})
            .set("toexpid", std::int64_t{-1})
            .set("vrsta", std::int64_t{1})
            .set("zapid", std::int64_t{m.user})
            .set("ppid", std::int64_t{m.partner})
            .set("cust_id", std::int64_t{m.customer});
        // An invalid timestamp stores NULL. Both callers here set the current time.
        if (m.sent.isValid()) {
            const QDate d = m.sent.date();
            const QTime t = m.sent.time();
            st.set("datumsendrecv",
                   fb::Timestamp{fb::Date{std::chrono::year(d.year()), std::chrono::month(d.month()),
                                          std::chrono::day(d.day())},
                                 fb::Time{t.hour(), t.minute(), t.second(), 0}});
        } else {
            st.set("datumsendrecv", fb::Value{});
        }
        st.execute();
        w.commit();
    } catch (const std::exception&) {
        error(QStringLiteral("Greska prilikom upisivanja podataka u config.email!"));
        return -1;
    }
    std::int64_t result = emid;
    // Each attachment gets its own key and its own transaction. One failure does not stop the
    // remaining rows and only marks the result as -1.
    for (const QString& a : m.attachments) {
        try {
            const std::int64_t ematid = db::nextKey(cx, "EMATID", "EMAIL_ATTACH", db::Db::Config);
            db::WriteScope w(config);
            fb::Statement(w.transaction(), "insert into email_attach (ematid, emid, attachfile, attachfile_path) "
                                           "values(:ematid, :emid, :attachfile, :attachfile_path)")
                .set("ematid", ematid)
                .set("emid", emid)
                .set("attachfile", cut(QFileInfo(a).fileName(), 255))
                .set("attachfile_path", cut(a, 1024))
                .execute();
            w.commit();
        } catch (const std::exception&) {
            error(QStringLiteral("Greska prilikom upisivanja podataka u config.email_attach!"));
            result = -1;
        }
    }
    return result;
}

void TfrmSMTP::setTrustedCaFile(const QString& file) { trustedCa() = file; }

TfrmSMTP::TfrmSMTP(QWidget* parent) : QDialog(parent)
{
    // The object names match the widget field names, which lets code and tests find the controls
    // by name.
    setObjectName(QStringLiteral("frmSMTP"));
    setWindowTitle(QStringLiteral("Slanje poste"));
    auto* menu = new QMenuBar(this);
    QMenu* options = menu->addMenu(QStringLiteral("Podesavanja"));
    // Every option is a checkable menu action. Its checked state is the setting that readOptions
    // and writeOptions persist.
    auto option = [&](QAction*& a, const char* name, const QString& caption) {
        a = options->addAction(caption);
        a->setObjectName(QLatin1String(name));
        a->setCheckable(true);
    };
    option(mnuUgasi, "mnuUgasi", QStringLiteral("Ugasi prozor posle uspesno poslate poruke"));
    option(mnuFaliTema, "mnuFaliTema", QStringLiteral("Upozoravaj ako nedostaje tema poruke"));
    option(mnuFaliTekst, "mnuFaliTekst", QStringLiteral("Upozoravaj ako nedostaje tekst poruke"));
    option(mnuTxtAutoPoruka, "mnuTxtAutoPoruka",
           QStringLiteral("Novi email ima text: Ovo je automatska poruka i na nju ne treba odgovarati...."));
    option(mnuTxtAutoPorukaEng, "mnuTxtAutoPorukaEng",
           QStringLiteral("Novi email ima text na eng: This is an automated message, please do not reply...."));
    option(mnuAutorizacija, "mnuAutorizacija", QStringLiteral("Autorizacija"));
    QMenu* tools = menu->addMenu(QStringLiteral("Alati"));
    mnuDodajPotpis = tools->addAction(QStringLiteral("Dodaj potpis"));
    mnuDodajPotpis->setObjectName(QStringLiteral("mnuDodajPotpis"));
    mnuDodajPotpis->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));

    edtTo = new QLineEdit(this);
    edtTo->setObjectName(QStringLiteral("edtTo"));
    edtTo->setToolTip(kToHint);
    edtCC = new QLineEdit(this);
    edtCC->setObjectName(QStringLiteral("edtCC"));
    edtBCC = new QLineEdit(this);
    edtBCC->setObjectName(QStringLiteral("edtBCC"));
    cobSalje = new QComboBox(this);
    cobSalje->setObjectName(QStringLiteral("cobSalje"));
    edtTema = new QLineEdit(this);
    edtTema->setObjectName(QStringLiteral("edtTema"));
    memText = new QPlainTextEdit(this);
    memText->setObjectName(QStringLiteral("memText"));
    memAutoText = new QPlainTextEdit(this);
    memAutoText->setObjectName(QStringLiteral("memAutoText"));
    memAutoText->setReadOnly(true);
    memAutoText->setMaximumHeight(60);
    lbAttachments = new QListWidget(this);
    lbAttachments->setObjectName(QStringLiteral("lbAttachments"));
    lbAttachments->setMaximumHeight(80);
    sbAdd = new QPushButton(QStringLiteral("&Dodaj"), this);
    sbRemove = new QPushButton(QStringLiteral("&Obrisi"), this);
    sbSend = new QPushButton(QStringLiteral("&Posalji"), this);
    sbSend->setToolTip(QStringLiteral("Posalji ovo pismo "));
    sbUListu = new QPushButton(QStringLiteral("&U listu"), this);
    sbUListu->setToolTip(QStringLiteral("Stavi ovo pismo u listu za slanje"));
    auto* btnPotpis = new QPushButton(QStringLiteral("Potpis"), this);

    auto* form = new QFormLayout;
    // The line buttons open the address picker for their line.
    struct Line {
        // A reference to the member pointer, so the loop below assigns sbTo, sbCC and sbBCC
        // themselves.
        QPushButton*& button;
        const char* name;
        const char* caption;
        QLineEdit* edit;
        TfrmSearchEMAdr::Target target;
    };
    for (const Line& l : {Line{sbTo, "sbTo", "&Za:", edtTo, TfrmSearchEMAdr::Target::To},
                          Line{sbCC, "sbCC", "&CC:", edtCC, TfrmSearchEMAdr::Target::CC},
                          Line{sbBCC, "sbBCC", "&BCC:", edtBCC, TfrmSearchEMAdr::Target::BCC}}) {
        l.button = new QPushButton(QString::fromLatin1(l.caption), this);
        l.button->setObjectName(QLatin1String(l.name));
        // The target is copied out of the temporary Line, because the braced list is gone once the
        // loop ends while the lambda lives on.
        const TfrmSearchEMAdr::Target target = l.target;
        connect(l.button, &QPushButton::clicked, this, [this, target] { openPicker(target); });
        form->addRow(l.button, l.edit);
    }
    form->addRow(QStringLiteral("Od:"), cobSalje);
    cobPartner = new QComboBox(this);
    cobPartner->setObjectName(QStringLiteral("cobPartner"));
    form->addRow(QStringLiteral("  Vezano za partnera "), cobPartner);
    form->addRow(QStringLiteral("Te&ma:"), edtTema);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {sbSend, sbUListu, btnPotpis})
        buttons->addWidget(b);
    buttons->addStretch(1);
    auto* att = new QHBoxLayout;
    att->addWidget(lbAttachments, 1);
    auto* attButtons = new QVBoxLayout;
    attButtons->addWidget(sbAdd);
    attButtons->addWidget(sbRemove);
    attButtons->addStretch(1);
    att->addLayout(attButtons);
    auto* sb = new QStatusBar(this);
    lblStatus = new QLabel(this);
    sb->addWidget(lblStatus, 1);
    auto* lay = new QVBoxLayout(this);
    lay->setMenuBar(menu);
    lay->addLayout(buttons);
    lay->addLayout(form);
    lay->addWidget(memText, 1);
    lay->addWidget(memAutoText);
    lay->addLayout(att);
    lay->addWidget(sb);
    resize(640, 560);

    // readOptions runs first because FillAutoText reads the option states. toChanged sets the
    // initial enabled state of Send and U listu from the empty To line.
    readOptions();
    fillSenders();
    fillPartners();
    FillAutoText();
    toChanged();

    // Signals are connected only after the initial fill, so filling the fields does not run these
    // handlers.
    connect(edtTo, &QLineEdit::textChanged, this, [this] { toChanged(); });
    for (QLineEdit* e : {edtCC, edtBCC})
        connect(e, &QLineEdit::textChanged, this, [this] { sent_ = false; });
    connect(cobSalje, &QComboBox::currentIndexChanged, this, [this] { sent_ = false; });
    connect(cobPartner, &QComboBox::activated, this, [this](int i) {
        // Item data holds the PPID, and the first item holds -1 for "not tied to a partner".
        partner_ = i >= 0 ? cobPartner->itemData(i).toInt() : -1;
    });
    connect(mnuTxtAutoPoruka, &QAction::triggered, this, [this] { FillAutoText(); });
    connect(mnuTxtAutoPorukaEng, &QAction::triggered, this, [this] { FillAutoText(); });
    connect(sbSend, &QPushButton::clicked, this, [this] { send(); });
    connect(sbUListu, &QPushButton::clicked, this, [this] { putInList(); });
    connect(sbAdd, &QPushButton::clicked, this, [this] {
        const QStringList files = QFileDialog::getOpenFileNames(
            this, QStringLiteral("Izaberite fajl(ove) koje zelite da posaljete e-postom"));
        for (const QString& f : files)
            addAttachment(f);
    });
    // Deletes the selected item, which removes it from the list. When nothing is selected,
    // currentItem is null and the delete does nothing.
    connect(sbRemove, &QPushButton::clicked, this, [this] { delete lbAttachments->currentItem(); });
    auto signature = [this] {
        QString name;
        if (db::DbContext* cx = forms::formContext())
            name = QString::fromStdString(cx->login.fullName).left(45);
        memText->appendPlainText(QStringLiteral(" \nPuno pozdrava,\n     ") + name);
    };
    connect(btnPotpis, &QPushButton::clicked, this, signature);
    connect(mnuDodajPotpis, &QAction::triggered, this, signature);
}

TfrmSMTP::~TfrmSMTP() = default;

void TfrmSMTP::readOptions()
{
    platform::Settings& s = platform::Settings::current();
    auto read = [&](QAction* a, const char* name, int fallback) {
        // Stored as 1 or 0. The fallback applies when no value is stored: every option starts
        // checked except authentication.
        a->setChecked(s.integer(platform::SettingsScope::User, kKey, QLatin1String(name), fallback) == 1);
    };
    read(mnuUgasi, "UgasiPosleSlanja", 1);
    read(mnuFaliTema, "UpozorenjeAkofaliTema", 1);
    read(mnuFaliTekst, "UpozorenjeAkofaliTekst", 1);
    read(mnuTxtAutoPoruka, "TxtAutoPoruka", 1);
    read(mnuTxtAutoPorukaEng, "TxtAutoPorukaEng", 1);
    read(mnuAutorizacija, "mnuAutorizacija", 0);
}

void TfrmSMTP::writeOptions()
{
    platform::Settings& s = platform::Settings::current();
    auto write = [&](QAction* a, const char* name) {
        s.setValue(platform::SettingsScope::User, kKey, QLatin1String(name), a->isChecked() ? 1 : 0);
    };
    write(mnuUgasi, "UgasiPosleSlanja");
    write(mnuFaliTema, "UpozorenjeAkofaliTema");
    write(mnuFaliTekst, "UpozorenjeAkofaliTekst");
    write(mnuTxtAutoPoruka, "TxtAutoPoruka");
    write(mnuTxtAutoPorukaEng, "TxtAutoPorukaEng");
    write(mnuAutorizacija, "mnuAutorizacija");
}

void TfrmSMTP::closeEvent(QCloseEvent* event)
{
    // Options are saved on every close, including the close that follows a successful send.
    writeOptions();
    QDialog::closeEvent(event);
}

void TfrmSMTP::fillSenders()
{
    // Personal addresses come first with data 0, then the company's addresses with data 1. send
    // uses that data, not the text, to pick the account.
    cobSalje->clear();
    const Row me = personal(currentUser());
    const QStringList mine = base::splitAddressList(me.get("EMAIL"));
    for (const QString& a : mine)
        cobSalje->addItem(a + kPersonal, 0);
    // When the user has a personal address, the BCC line is prefilled with the user's reply
    // address.
    if (!mine.isEmpty())
        edtBCC->setText(me.get("EMAIL_REPLY"));
    for (const QString& a : base::splitAddressList(company().get("EMAIL")))
        cobSalje->addItem(a + kOfficial, 1);
    // The first entry is selected when one exists. With no entries the index is -1, and send and
    // putInList both refuse to run.
    cobSalje->setCurrentIndex(cobSalje->count() > 0 ? 0 : -1);
}

void TfrmSMTP::toChanged()
{
    sent_ = false;
    const QString to = edtTo->text();
    // Whitespace alone counts as no recipient and keeps both send buttons disabled.
    const bool any = !to.trimmed().isEmpty();
    sbSend->setEnabled(any);
    sbUListu->setEnabled(any);
    // Only 260 characters of the To line are stored in the fromto column, so a longer line is
    // shown in red as a warning. The mail itself still goes to every address.
    if (to.size() > 260) {
        edtTo->setStyleSheet(QStringLiteral("color: red"));
        edtTo->setToolTip(QStringLiteral("Unete email adrese su predugačke i sve neće biti zapamćene..."));
    } else {
        edtTo->setStyleSheet({});
        edtTo->setToolTip(kToHint);
    }
}

void TfrmSMTP::FillAutoText()
{
    memAutoText->clear();
    // Reads the company row each time, so the contact address in the automatic text follows the
    // database.
    const QString official = company().get("EMAIL");
    QStringList lines;
    if (mnuTxtAutoPoruka->isChecked())
        lines << QStringLiteral("Ovo je automatska poruka i na nju ne treba odgovarati.") +
                     (official.isEmpty() ? QString() : QStringLiteral(" Za kontakt sa nama pisite nam na ") + official);
    if (mnuTxtAutoPorukaEng->isChecked())
        lines << QStringLiteral("This is an automated message, please do not reply.") +
                     (official.isEmpty() ? QString() : QStringLiteral(" Contact us at ") + official);
    lines.removeDuplicates();
    memAutoText->setPlainText(lines.join(QLatin1Char('\n')));
    // Hidden when neither language is checked. send appends the text only while it is visible.
    memAutoText->setVisible(mnuTxtAutoPoruka->isChecked() || mnuTxtAutoPorukaEng->isChecked());
}

void TfrmSMTP::fillPartners()
{
    cobPartner->clear();
    cobPartner->addItem(QStringLiteral("<nije vezano za poslovnog partnera>"), -1);
    if (db::DbContext* cx = forms::formContext()) {
        try {
            fb::Statement st(cx->db.get(db::Db::Work).read(),
                             "SELECT PPID, NAZIV FROM PARTNER WHERE PPID > 0 ORDER BY NAZIV, PPID");
            st.open();
            while (st.fetch()) {
                const auto id = fb::toInt(st.value(0));
                // Rows whose PPID does not convert to an integer are skipped.
                if (id)
                    cobPartner->addItem(text(st.getText("NAZIV")), static_cast<int>(*id));
            }
        } catch (const std::exception& e) {
            // The message can still go; it is only not tied to a partner.
            error(QStringLiteral("Greska pri citanju partnera: ") + QString::fromUtf8(e.what()));
        }
    }
    // Re-selects the current partner_ in the refilled list.
    showPartner();
}

void TfrmSMTP::showPartner()
{
    // A partner_ of 0 or below selects the "-1" placeholder item at index 0. A positive PPID looks
    // up its own item.
    int at = cobPartner->findData(partner_ > 0 ? partner_ : -1);
    if (at < 0) {
        // A number the register no longer lists is kept and shown as it is.
        cobPartner->addItem(QString::number(partner_), partner_);
        at = cobPartner->count() - 1;
    }
    cobPartner->setCurrentIndex(at);
}

void TfrmSMTP::SetMailPartner(int ppid)
{
    partner_ = ppid;
    showPartner();
}

void TfrmSMTP::openPicker(TfrmSearchEMAdr::Target target)
{
    // Opens a modal picker for the given line (To, CC or BCC), created on the stack and gone when
    // exec returns.
    TfrmSearchEMAdr picker(this, target);
    picker.exec();
}

void TfrmSMTP::addAttachment(const QString& path)
{
    if (!path.isEmpty())
        lbAttachments->addItem(path);
}

void TfrmSMTP::OpenMailWindow(const QString& to, const QString& subject, bool usePartner, const QString& attachment)
{
    edtTema->setText(subject);
    QString line = to;
    if (usePartner && partner_ > 0)
        if (db::DbContext* cx = forms::formContext()) {
            try {
                fb::Statement st(cx->db.get(db::Db::Work).read(), "SELECT EMAIL FROM PARTNER WHERE PPID = :PPID");
                st.set("PPID", std::int64_t{partner_});
                st.open();
                if (st.fetch())
                    if (const QString e = text(st.getText("EMAIL")); !e.isEmpty())
                        line = line.isEmpty() ? e : line + QLatin1Char(';') + e;
            } catch (const std::exception&) {
                // A read: the address line is left for the user to fill.
            }
        }
    edtTo->setText(line);
    // The value "CF" opens the add button's file dialog instead of being added as a path. Any
    // other non-empty value is added as a single attachment.
    if (attachment == QLatin1String("CF"))
        sbAdd->click();
    else
        addAttachment(attachment);
    // When recipients are already filled, focus goes straight to the message text.
    if (!line.isEmpty())
        memText->setFocus();
    FillAutoText();
    // Shows the window modally. The call returns after the window closes, either by the user or by
    // the close-after-send option.
    exec();
}

QStringList TfrmSMTP::recordLines() const
{
    // The first four entries are To, CC, BCC and subject. SaveMailRecord relies on index 0 and
    // index 3 of this order.
    QStringList lines{edtTo->text(), edtCC->text(), edtBCC->text(), edtTema->text()};
    lines += memText->toPlainText().split(QLatin1Char('\n'));
    // A single-space line separates the body from the automatic text.
    if (memAutoText->isVisible() || (mnuTxtAutoPoruka->isChecked() || mnuTxtAutoPorukaEng->isChecked()))
        lines << QStringLiteral(" ") << memAutoText->toPlainText().split(QLatin1Char('\n'));
    return lines;
}

bool TfrmSMTP::send()
{
    // The checks run in order: sender, subject, text, then repeat send. Each failure shows its
    // message and returns before any connection is made.
    if (cobSalje->currentIndex() < 0) {
        error(QStringLiteral("Pošiljalac mora biti izabran"));
        return false;
    }
    if (mnuFaliTema->isChecked() && edtTema->text().trimmed().isEmpty()) {
        error(QStringLiteral("Tema mora biti uneta!"));
        edtTema->setFocus();
        return false;
    }
    if (mnuFaliTekst->isChecked() && memText->toPlainText().trimmed().isEmpty()) {
        error(QStringLiteral("Tekst mora biti unet!"));
        memText->setFocus();
        return false;
    }
    if (sent_ && !ui().confirm(QStringLiteral("Ova (ili slična) poruka je već poslata ovom korisniku!\r\nPoslati je ponovo?")))
        return false;

    // The sender is chosen by its entry in the list, never by what it reads.
    const bool official = cobSalje->currentData().toInt() == 1;
    const Row firm = company();
    mail::SmtpSettings s;
    s.host = firm.get("SMTP");
    // A missing or non-numeric port converts to 0 and falls back to 25.
    s.port = firm.get("SMTPPORT").toInt();
    if (s.port <= 0)
        s.port = 25;
    s.caFile = trustedCa();
    mail::MailMessage m;
    QString scrambled;
    QString replyTo;
    // The official sender takes its login and scrambled password from database parameters and its
    // name from the company row. The personal sender takes them from the employee row and names
    // itself "employee, company".
    if (official) {
        db::DbContext* cx = forms::formContext();
        m.from.name = firm.get("NAZIV");
        replyTo = firm.get("EMAIL_REPLY");
        if (cx) {
            m.from.address = QString::fromStdString(db::parameterText(db::readParameter(*cx, "email_user"))).trimmed();
            scrambled = QString::fromStdString(db::parameterText(db::readParameter(*cx, "email_pass")));
        }
    } else {
        const Row me = personal(currentUser());
        m.from.name = me.get("NAZIV") + QStringLiteral(", ") + firm.get("NAZIV");
        m.from.address = me.get("EMAIL");
        replyTo = me.get("EMAIL_REPLY");
        scrambled = me.get("EMAIL_PASS");
    }
    s.user = m.from.address;
    s.authenticate = mnuAutorizacija->isChecked();
    if (s.authenticate) {
        // Turned back only for this send; never shown.
        s.password = platform::descramblePassword(scrambled);
        // The literal "Error" is the descrambler's failure result. The buffer is zeroed before
        // returning.
        if (s.password == QLatin1String("Error")) {
            s.password.fill(QLatin1Char('\0'));
            error(QStringLiteral("Greška prilikom dekodiranja lozinke!"));
            return false;
        }
    }
    m.subject = edtTema->text();
    m.body = memText->toPlainText();
    // isVisibleTo reflects the option state set in FillAutoText, even before the window is shown.
    if (memAutoText->isVisibleTo(this))
        m.body += QStringLiteral("\n \n---\n") + memAutoText->toPlainText();

    // Invalid addresses are reported one by one and left out of the message. Only the valid ones
    // are returned.
    auto collect = [](const QString& line, const QString& notAdded) {
        const AddressCheck c = checkAddresses(line);
        for (const QString& bad : c.invalid)
            error(QStringLiteral("Greška! \r\nNeispravna email adresa: ") + bad + QStringLiteral("\r\n") + notAdded);
        return c.valid;
    };
    m.to = collect(edtTo->text(), QStringLiteral("Nije dodata u listu za slanje."));
    // Only To is required. Reply-To, BCC and CC may end up empty after invalid addresses are
    // dropped.
    if (m.to.isEmpty()) {
        error(QStringLiteral("Pismo nema ispravnu email adresu primaoca!"));
        return false;
    }
    const QStringList reply = collect(replyTo, QStringLiteral("Nije dodata u listu za odgovor na pismo."));
    m.replyTo = reply.join(QStringLiteral(", "));
    m.bcc = collect(edtBCC->text(), QStringLiteral("Nije dodata u BCC listu za slanje."));
    m.cc = collect(edtCC->text(), QStringLiteral("Nije dodata u CC listu za slanje."));
    for (int i = 0; i < lbAttachments->count(); ++i)
        m.attachments << lbAttachments->item(i)->text();

    // The connection runs beside the window; the status bar follows it.
    mail::SendResult result;
    QEventLoop loop;
    QPointer<QLabel> status = lblStatus;
    // The worker captures s, m and result by reference. This holds only because this function
    // waits for the thread before returning. Status text is queued back to the GUI thread through
    // a guarded pointer, so a label destroyed meanwhile is skipped.
    QThread* worker = QThread::create([&] {
        result = mail::sendMail(s, m, [status](const QString& t) {
            QMetaObject::invokeMethod(status, [status, t] { if (status) status->setText(t); }, Qt::QueuedConnection);
        });
    });
    connect(worker, &QThread::finished, &loop, &QEventLoop::quit);
    // Disabling the window stops a second send or other edits while the nested loop processes
    // events.
    setEnabled(false);
    worker->start();
    loop.exec();
    // The loop quits on finished. wait makes sure the thread has fully stopped before it is
    // deleted and before result is read.
    worker->wait();
    delete worker;
    setEnabled(true);
    // The password is wiped on both the failure and the success path once the connection is done.
    s.password.fill(QLatin1Char('\0'));
    if (!result.ok) {
        sent_ = false;
        error(QStringLiteral("Greška: ") + result.error);
        return false;
    }
    // The next send asks for confirmation unless an address or the sender changes first.
    sent_ = true;
    ui().message(base::MessageKind::Information, QStringLiteral("Poruka je poslata"));
    if (db::DbContext* cx = forms::formContext()) {
        MailRecord r;
        r.status = 1;
        r.customer = cx->login.installationCustomer;
        r.partner = partner_;
        r.user = cx->login.userId;
        r.sent = QDateTime::currentDateTime();
        r.lines = recordLines();
        // The reply-to address is saved as recEmail for a sent mail, while putInList saves the
        // sender's address.
        r.recEmail = replyTo;
        r.attachments = m.attachments;
        try {
            // A failure to save the record is reported, but the mail has already gone and send
            // still returns true.
            emid_ = SaveMailRecord(*cx, r);
            if (emid_ <= 0)
                error(QStringLiteral("Greška prilikom snimanja poslatog pisma!"));
        } catch (const std::exception& e) {
            error(QStringLiteral("Greška: ") + QString::fromUtf8(e.what()));
        }
    }
    if (mnuUgasi->isChecked())
        close();
    return true;
}

bool TfrmSMTP::putInList()
{
    if (cobSalje->currentIndex() < 0) {
        error(QStringLiteral("Pošiljalac mora biti izabran"));
        return false;
    }
    // Refreshes the automatic text so the stored lines match the current options.
    FillAutoText();
    db::DbContext* cx = forms::formContext();
    if (!cx)
        return false;
    MailRecord r;
    r.status = 0;
    r.customer = cx->login.installationCustomer;
    r.partner = partner_;
    r.user = cx->login.userId;
    r.sent = QDateTime::currentDateTime();
    r.lines = recordLines();
    r.recEmail = cobSalje->currentText().section(QStringLiteral(" <"), 0, 0);
    for (int i = 0; i < lbAttachments->count(); ++i)
        r.attachments << lbAttachments->item(i)->text();
    try {
        // Stored with status 0, the list entry, and with the current time in the send-time column.
        emid_ = SaveMailRecord(*cx, r);
    } catch (const std::exception& e) {
        error(QStringLiteral("Greška: ") + QString::fromUtf8(e.what()));
        return false;
    }
    if (emid_ <= 0) {
        error(QStringLiteral("Greška prilikom snimanja pisma u listu za slanje!"));
        return false;
    }
    ui().message(base::MessageKind::Information, QStringLiteral("Pismo je zapamćeno u listi za slanje!"));
    if (mnuUgasi->isChecked())
        close();
    return true;
}

}  // namespace os::reports
