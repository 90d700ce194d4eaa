/*
 * Builds the window that lists one person's or group's PRAVAZAP rows for one module, joined to the
 * PRAVA catalogue for their names, and lets them be edited in the grid or changed in bulk. The
 * constructor sets up the dataset's SQL and hooks, the grid's tick columns and the action menu.
 * Every bulk command runs through command(), which shows any failure and then calls OpenData() so
 * the list and title are rebuilt. rowChanged() and the cell colour hook both ask db::letterAllowed
 * whether a right letter applies to the current object's name. When branch synchronisation is on,
 * each post or delete is followed by readdressing the sync rows to the person's branch warehouse.
 */
#include "people/pravaform.h"

#include <QAction>
#include <QMenu>

#include "base/failure.h"
#include "base/interaction.h"
#include "db/datasetsql.h"
#include "db/dbcontext.h"
#include "db/dbfunctions.h"
#include "db/field.h"
#include "forms/datasetmodel.h"
#include "forms/dbgrid.h"
#include "forms/dbgridcolumn.h"
#include "forms/pratabelaenv.h"
#include "fb/statement.h"
#include "people/searchprava.h"

namespace os::people {

using base::Interaction;
using base::MessageKind;

namespace {

// Shown whenever a post or delete is refused because the row's EKSPID names a branch other than
// the logged-in one.
const QString kOtherBranch =
    QStringLiteral("Prikazani podataka ne pripada Vasoj ekspozituri!\n\rIzmena podataka nije dozvoljena!");
// Cells of letters the object does not have.
const QColor kGrey(0xc0, 0xc0, 0xc0);
// Titles and field names of the five tick columns, in the order they are added after ID and Naziv,
// so tick k sits at grid column k + 2 and pairs with db::kRightLetters[k].
const QString kLetterTitles[] = {QStringLiteral("V"), QStringLiteral("I"), QStringLiteral("M"), QStringLiteral("D"),
                                 QStringLiteral("P")};

// Every database command here needs the form context; without one it throws, and callers that
// catch std::exception turn that into a message or a failure report.
db::DbContext& context()
{
    db::DbContext* cx = forms::formContext();
    if (!cx)
        throw std::runtime_error("Baza podataka nije povezana.");
    return *cx;
}

}  // namespace

// Settings load under sectionName before anything else; titleText_ is built once as "[id] - name"
// and reused in window titles and confirmation questions.
TPravaForm::TPravaForm(const RightsHolder& holder, int module, QWidget* owner, forms::TCaller* caller)
    : TpraTabela(owner, caller), holder_(holder), module_(module)
{
    setObjectName(QStringLiteral("PravaForm"));
    sectionName = QStringLiteral("PravaForm");
    loadSettings();
    titleText_ = QStringLiteral("[") + QString::number(holder_.id) + QStringLiteral("] - ") + holder_.name;
    setWindowTitle(QStringLiteral("Prava i ogranicenja..."));

    // If no work dataset can be made the grid still gets its columns but no data, and every
    // command that checks qryTabela does nothing.
    qryTabela = forms::makeWorkDataset(this);
    if (qryTabela) {
        qryTabela->setObjectName(QStringLiteral("qryTabela"));
        qryTabela->setSelectSql(QStringLiteral(
            "SELECT PRAVAZAP.*, PRAVA.NAZIV\n"
            "FROM PRAVAZAP LEFT JOIN PRAVA ON PRAVAZAP.MODULID = PRAVA.MODULID AND PRAVAZAP.OBJEKATID = PRAVA.OBJEKATID\n"
            "WHERE PRAVAZAP.MODULID = :MID\n"
            "      AND PRAVAZAP.ZAPID = :ZID\n"
            "ORDER BY PRAVA.NAZIV"));
        // The refresh statement picks one row by its full key, matching the three key fields set
        // below; update and delete use the OLD_ values of that key, so a changed key still finds
        // its stored row.
        qryTabela->setRefreshSql(QStringLiteral(
            "SELECT PRAVAZAP.*, PRAVA.NAZIV\n"
            "FROM PRAVAZAP LEFT JOIN PRAVA ON PRAVAZAP.MODULID = PRAVA.MODULID AND PRAVAZAP.OBJEKATID = PRAVA.OBJEKATID\n"
            "WHERE PRAVAZAP.MODULID = :MODULID AND PRAVAZAP.ZAPID = :ZAPID AND PRAVAZAP.OBJEKATID = :OBJEKATID"));
        // COALESCE turns an untouched (null) tick into 0 before it is written.
        qryTabela->setUpdateSql(QStringLiteral(
            "UPDATE PRAVAZAP SET V = COALESCE(:V, 0), I = COALESCE(:I, 0), M = COALESCE(:M, 0), D = COALESCE(:D, 0), "
            "P = COALESCE(:P, 0)\nWHERE MODULID = :OLD_MODULID AND ZAPID = :OLD_ZAPID AND OBJEKATID = :OLD_OBJEKATID"));
        qryTabela->setDeleteSql(QStringLiteral(
            "DELETE FROM PRAVAZAP WHERE MODULID = :OLD_MODULID AND ZAPID = :OLD_ZAPID AND OBJEKATID = :OLD_OBJEKATID"));
        qryTabela->setKeyFields(QStringLiteral("MODULID;ZAPID;OBJEKATID"));
        qryTabela->setParam(QStringLiteral("MID"), std::int64_t{module_});
        qryTabela->setParam(QStringLiteral("ZID"), std::int64_t{holder_.id});
        // Rows of another branch are not this one's to change.
        const auto ownRow = [](db::Dataset& ds) {
            db::DbContext* cx = forms::formContext();
            // A row with EKSPID 0, or a window with no context, is always accepted; for example
            // EKSPID 3 passes when logged into branch 3, while EKSPID 3 seen from branch 5 shows
            // kOtherBranch and fails.
            const auto branch = ds.fieldByName(QStringLiteral("EKSPID")).asInteger();
            if (!cx || branch == 0 || branch == cx->login.currentBranch())
                return true;
            Interaction::current().message(MessageKind::Error, kOtherBranch);
            return false;
        };
        // A refused post also cancels the edit, so the grid returns to the stored values instead
        // of staying in edit mode.
        qryTabela->hooks.beforePost += [ownRow](db::Dataset& ds) {
            if (!ownRow(ds)) {
                ds.cancel();
                return false;
            }
            return true;
        };
        // For deletes the branch check's answer is returned as it is; there is no open edit to
        // cancel.
        qryTabela->hooks.beforeDelete += ownRow;
        // Both writes and deletes pass through afterRowWritten, so synchronisation rows follow
        // every single change.
        qryTabela->hooks.afterPost += [this](db::Dataset&) { afterRowWritten(); };
        qryTabela->hooks.afterDelete += [this](db::Dataset&) { afterRowWritten(); };
        // Each move to another row recomputes which tick columns may be edited for that row's
        // object.
        qryTabela->hooks.afterScroll += [this](db::Dataset&) { rowChanged(); };
        setDataset(qryTabela);
    }
    dbgTabela->addColumn(QStringLiteral("OBJEKATID"), QStringLiteral("ID"), 70);
    dbgTabela->addColumn(QStringLiteral("NAZIV"), QStringLiteral("Naziv"), 320).setReadOnly(true);
    // The object id and the catalogue name cannot be edited in the grid; only the five ticks can.
    dbgTabela->column(0).setReadOnly(true);
    for (const QString& letter : kLetterTitles) {
        auto& c = dbgTabela->addColumn(letter, letter, 30);
        c.setButtonStyle(forms::ButtonStyle::Check);
        // Ticks are stored as "1" and "0", matching the 1/0 integers the update statement writes
        // and flagsQuestion reads.
        c.setValueChecked(QStringLiteral("1"));
        c.setValueUnchecked(QStringLiteral("0"));
    }
    dbgTabela->setReadOnly(false);
    // Only grid columns 2 to 6 (the ticks) are coloured; column c checks letter c - 2, e.g. column
    // 4 checks db::kRightLetters[2] against the row's NAZIV, and a letter that name does not allow
    // greys the cell.
    dbgTabela->datasetModel()->setCellColorHook([this](int row, int column, QColor& background, QColor&) {
        db::Dataset* ds = dbgTabela->dataset();
        if (!ds || column < 2 || column > 6)
            return;
        const db::Field* name = ds->findField(QStringLiteral("NAZIV"));
        // A dataset without a NAZIV field yields an empty name, which is still passed to
        // letterAllowed.
        const QString text = name ? ds->text(row, name->index()) : QString();
        if (!db::letterAllowed(text.toStdString(), db::kRightLetters[static_cast<std::size_t>(column - 2)]))
            background = kGrey;
    });
    // A tick is a change of its own: posted at once.
    connect(dbgTabela->datasetModel(), &QAbstractItemModel::dataChanged, this, [this] {
        // dataChanged can also fire with no edit open; the isEditing check limits saving to a real
        // pending change.
        if (qryTabela && qryTabela->isEditing())
            SaveChanges(true);
    });
    // The question names the object and the holder's title before DeleteCurrent removes the
    // current row; an empty or closed list does nothing.
    connect(btnDelete, &QAction::triggered, this, [this] {
        if (!qryTabela || !qryTabela->isActive() || qryTabela->isEmpty())
            return;
        const QString name = qryTabela->fieldByName(QStringLiteral("NAZIV")).asString();
        DeleteCurrent(QStringLiteral("Ukinuti ogranicenje: ") + name + QStringLiteral("\r") +
                      QStringLiteral("za (grupu) korisnika: ") + titleText_ + QStringLiteral("?"));
    });

    // Each plain command is appended to the action menu, given an object name and bound to one
    // member slot; the returned action is kept in the matching mnu field.
    const auto add = [this](const char* objectName, const QString& caption, void (TPravaForm::*slot)()) {
        QAction* a = mnuAkcijeMenu->addAction(caption);
        a->setObjectName(QLatin1String(objectName));
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    mnuAkcijeMenu->addSeparator();
    mnuAzuriraj = add("mnuAzuriraj", QStringLiteral("Ažuriraj prava grupi/korisniku"), &TPravaForm::updateRights);
    mnuPodrazumevana = add("mnuPodrazumevana", QStringLiteral("Dodaj podrazumevana ograničenja ovoj grupi/korisniku"),
                           &TPravaForm::addDefaults);
    mnuObrisiSva = add("mnuObrisiSva", QStringLiteral("Obriši sva prikazana ograničenja ovoj grupi/korisniku"),
                       &TPravaForm::deleteShown);
    mnuNistaNeMoze = add("mnuNistaNeMoze", QStringLiteral("Ova grupa/korisnik ne moze nista"), &TPravaForm::denyAll);
    mnuSveGleda = add("mnuSveGleda", QStringLiteral("Ova grupa/korisnik moze sve da gleda"), &TPravaForm::allowViewAll);
    mnuKaoDrugi = mnuAkcijeMenu->addMenu(QStringLiteral("Dodaj korisniku/grupi prava kakva ima..."));
    mnuKaoDrugi->setObjectName(QStringLiteral("mnuKaoDrugi"));
    // The list of other holders is queried anew every time the submenu opens, so it shows holders
    // added since; id is copied into the lambda because a structured binding cannot be captured
    // directly before C++20.
    connect(mnuKaoDrugi, &QMenu::aboutToShow, this, [this] {
        mnuKaoDrugi->clear();
        for (const auto& [id, caption] : others()) {
            connect(mnuKaoDrugi->addAction(caption), &QAction::triggered, this, [this, id = id] { copyFrom(id); });
        }
    });
    mnuNovoOgranicenje = mnuAkcijeMenu->addMenu(QStringLiteral("Dodaj korisniku/grupi novo ograničenje..."));
    mnuNovoOgranicenje->setObjectName(QStringLiteral("mnuNovoOgranicenje"));
    // Lists only catalogue objects this holder has no row for yet; a query failure shows a message
    // and leaves the submenu empty or partly filled.
    connect(mnuNovoOgranicenje, &QMenu::aboutToShow, this, [this] {
        mnuNovoOgranicenje->clear();
        try {
            for (const auto& [object, name] : TfrmSearchPrava::missingObjects(context(), module_, holder_.id)) {
                QAction* a = mnuNovoOgranicenje->addAction(QStringLiteral("[") + QString::number(object) +
                                                          QStringLiteral("] ") + name);
                connect(a, &QAction::triggered, this, [this, object = object] { addCatalogueObject(object); });
            }
        } catch (const std::exception& e) {
            Interaction::current().message(MessageKind::Error, QString::fromUtf8(e.what()));
        }
    });
    mnuDodajNovo = add("mnuDodajNovo", QStringLiteral("Dodaj novo"), &TPravaForm::chooseObject);
    mnuSvima = add("mnuSvima", QStringLiteral("Ovo ograničenje dodaj svim grupama/korisnicima"), &TPravaForm::giveToAll);
    mnuJednom = mnuAkcijeMenu->addMenu(QStringLiteral("Ovo ograničenje dodaj grupi/korisniku..."));
    mnuJednom->setObjectName(QStringLiteral("mnuJednom"));
    // Built like the copy-from submenu, but each entry also keeps its caption for the confirmation
    // question in giveTo.
    connect(mnuJednom, &QMenu::aboutToShow, this, [this] {
        mnuJednom->clear();
        for (const auto& [id, caption] : others()) {
            connect(mnuJednom->addAction(caption), &QAction::triggered, this,
                    [this, id = id, caption = caption] { giveTo(id, caption); });
        }
    });
    mnuObrisiSvima = add("mnuObrisiSvima", QStringLiteral("Obriši ovo ograničenje svim grupama/korisnicima"),
                         &TPravaForm::deleteEverywhere);

    // The person's branch and its warehouse, where branches synchronise.
    try {
        db::DbContext& cx = context();
        // Synchronisation applies only when the baza_exp_imp parameter is 1; otherwise warehouse_
        // stays -1 and afterRowWritten returns at once.
        if (db::parameterInt(db::readParameter(cx, "baza_exp_imp"), 0) == 1) {
            fb::Statement st(cx.db.config().read(), "SELECT EKSPID FROM ZAPOSLENI WHERE ZAPID = :Z");
            st.set("Z", std::int64_t{holder_.id});
            st.open();
            // A missing person or a null EKSPID gives branch 0, which is still passed to
            // branchWarehouse.
            const int branch = st.fetch() ? static_cast<int>(st.getInt("EKSPID").value_or(0)) : 0;
            warehouse_ = db::branchWarehouse(cx, branch);
        }
    } catch (const std::exception& e) {
        // A failure here is reported but the window still opens, with warehouse_ left as it was.
        base::reportFailure("rights window branch", e);
    }
    resize(760, 520);
}

// The window is allocated with new and shown non-modally, with sort index 0 applied before show().
TPravaForm* TPravaForm::openRightsWindow(const RightsHolder& holder, int module, QWidget* owner, forms::TCaller* caller)
{
    auto* form = new TPravaForm(holder, module, owner, caller);
    form->SetSortIndex(0);
    form->show();
    return form;
}

// The branch in the subject is the logged-in branch, not the holder's own; with no context it is
// 0.
db::RightsSubject TPravaForm::subject() const
{
    db::DbContext* cx = forms::formContext();
    return db::RightsSubject{module_, holder_.id, cx ? cx->login.currentBranch() : 0};
}

// The WHERE clause and both parameters are rewritten on every open, so the list stays bound to
// this holder and module.
bool TPravaForm::OpenData()
{
    if (!qryTabela)
        return TpraTabela::OpenData();
    // The order chosen stays; the rest of the statement is this window's.
    const QString current = qryTabela->selectSql();
    // lastIndexOf on the uppercased text finds the last ORDER BY whatever its case; e.g. "...
    // order by PRAVA.NAZIV DESC" keeps that whole tail, and a statement with none falls back to
    // ordering by name.
    const int order = current.toUpper().lastIndexOf(QLatin1String("ORDER BY"));
    const QString tail = order >= 0 ? current.mid(order) : QStringLiteral("ORDER BY PRAVA.NAZIV");
    qryTabela->setSelectSql(QStringLiteral(
        "SELECT PRAVAZAP.*, PRAVA.NAZIV\n"
        "FROM PRAVAZAP LEFT JOIN PRAVA ON PRAVAZAP.MODULID = PRAVA.MODULID AND PRAVAZAP.OBJEKATID = PRAVA.OBJEKATID\n"
        "WHERE PRAVAZAP.MODULID = :MID\n"
        "      AND PRAVAZAP.ZAPID = :ZID\n") + tail);
    qryTabela->setParam(QStringLiteral("MID"), std::int64_t{module_});
    qryTabela->setParam(QStringLiteral("ZID"), std::int64_t{holder_.id});
    bool ok = false;
    try {
        // A failed open is shown as a message, and the title below is still set, now in its
        // empty-list form.
        ok = TpraTabela::OpenData();
    } catch (const std::exception& e) {
        Interaction::current().message(MessageKind::Error, QString::fromUtf8(e.what()));
    }
    // The title has four forms, person or group, each with rights or with none; e.g. an empty list
    // for group "[7] - X" reads "Grupa korisnika: [7] - X nema ogranicenja na opcije programa".
    const bool empty = !qryTabela->isActive() || qryTabela->isEmpty();
    QString title;
    if (holder_.group == 1)
        title = empty ? QStringLiteral("Grupa korisnika: ") + titleText_ + QStringLiteral(" nema ogranicenja na opcije programa")
                      : QStringLiteral("Prava i ogranicenja grupe korisnika: ") + titleText_;
    else
        title = empty ? QStringLiteral("Korisnik: ") + titleText_ + QStringLiteral(" nema ogranicenja na opcije programa")
                      : QStringLiteral("Prava i ogranicenja korisnika: ") + titleText_;
    // The godina parameter's text is appended after " /" only when a context exists.
    if (db::DbContext* cx = forms::formContext())
        title += QStringLiteral(" /") + QString::fromStdString(db::parameterText(db::readParameter(*cx, "godina")));
    setWindowTitle(title);
    // The tick columns' read-only state is reset for whichever row the reopened list lands on.
    rowChanged();
    UpdateRecordCount();
    return ok;
}

// Read-only applies to whole columns, so it has to be recomputed on every scroll; an empty list
// keeps the previous state, and a tick column not found by its title is skipped.
void TPravaForm::rowChanged()
{
    if (!qryTabela || !qryTabela->isActive() || qryTabela->isEmpty())
        return;
    const std::string name = qryTabela->fieldByName(QStringLiteral("NAZIV")).asString().toStdString();
    for (int k = 0; k < 5; ++k) {
        const int c = dbgTabela->findColumn(kLetterTitles[k]);
        if (c >= 0)
            dbgTabela->column(c).setReadOnly(!db::letterAllowed(name, db::kRightLetters[static_cast<std::size_t>(k)]));
    }
}

void TPravaForm::afterRowWritten()
{
    // -1 means synchronisation is off or the constructor could not look up the warehouse.
    if (warehouse_ == -1)
        return;
    try {
        db::DbContext& cx = context();
        // This holder's rows are readdressed from the logged-in branch to the warehouse found in
        // the constructor; a failure is reported and not thrown back into the dataset hook.
        db::readdressSyncRows(cx, cx.login.currentBranch(), holder_.id, warehouse_);
    } catch (const std::exception& e) {
        base::reportFailure("rights synchronisation rows", e);
    }
}

void TPravaForm::command(const std::function<void()>& body)
{
    // The reopen runs after success and failure alike, so the list and title always reflect the
    // database after the command.
    try {
        body();
    } catch (const std::exception& e) {
        Interaction::current().message(MessageKind::Error, QString::fromUtf8(e.what()));
    }
    OpenData();
}

// Returns false without asking on an empty list, and false when the user declines; only a yes
// deletes the holder's rows for this subject.
bool TPravaForm::confirmDeleteExisting(const QString& question)
{
    if (!qryTabela || !qryTabela->isActive() || qryTabela->isEmpty())
        return false;
    if (!Interaction::current().confirm(question))
        return false;
    db::deleteOwnRights(context(), subject());
    return true;
}

void TPravaForm::updateRights()
{
    // Not run through command(): the list is not reopened, and a failure from context() is not
    // caught here.
    db::DbContext& cx = context();
    db::notifyRightsChanged(cx, holder_.id, holder_.group == 1);
}

void TPravaForm::addDefaults()
{
    // The answer only decides whether the existing rows are deleted first; the defaults are added
    // either way, including when the list was empty.
    command([this] {
        confirmDeleteExisting(QStringLiteral("Obrisati postojeca prava (grupe) korisnika: ") + titleText_ +
                              QStringLiteral("?"));
        db::addDefaultRights(context(), subject());
    });
}

void TPravaForm::deleteShown()
{
    // Deletion only; command() then reopens the list, which after a yes shows the empty-list
    // title.
    command([this] {
        confirmDeleteExisting(QStringLiteral("Obrisati postojeca prava (grupe) korisnika: ") + titleText_ +
                              QStringLiteral("?"));
    });
}

void TPravaForm::denyAll()
{
    // Confirmation comes before command(), so declining does not even reopen the list.
    if (!Interaction::current().confirm(
            QStringLiteral("Sigurno zelelite da ovoj grupi/korisniku zabranite sve opcije programa?")))
        return;
    command([this] { db::denyAll(context(), subject()); });
}

void TPravaForm::allowViewAll()
{
    if (!Interaction::current().confirm(
            QStringLiteral("Sigurno zelelite da ovoj grupi/korisniku dozvolite da vidi sve opcije programa?")))
        return;
    command([this] { db::allowViewAll(context(), subject()); });
}

void TPravaForm::copyFrom(int other)
{
    // As with the defaults, the other holder's rights are copied whatever the answer to the delete
    // question.
    command([this, other] {
        confirmDeleteExisting(QStringLiteral("Obrisati postojeca prava?"));
        db::copyRightsFrom(context(), subject(), other);
    });
}

void TPravaForm::addCatalogueObject(int object)
{
    // The object comes from the submenu of catalogue objects this holder does not have yet.
    command([this, object] { db::addCatalogueObject(context(), subject(), object); });
}

void TPravaForm::chooseObject()
{
    // Modal chooser; it can add several objects before it closes, so the list is reopened once
    // afterwards.
    TfrmSearchPrava chooser(this, module_, holder_.id);
    chooser.exec();
    OpenData();
}

std::vector<std::pair<int, QString>> TPravaForm::others() const
{
    std::vector<std::pair<int, QString>> out;
    try {
        // Holders are read from ZAPOSLENI where prava_grupe is 0, in id order; the holder shown
        // here is left out.
        fb::Statement st(context().db.config().read(), "select zapid, naziv, grupa, grupaid, prava_grupe from zaposleni "
                                                       "where prava_grupe = 0 order by zapid");
        st.open();
        while (st.fetch()) {
            // A null ZAPID becomes -1 and is still listed unless this holder's id is also -1.
            const int id = static_cast<int>(st.getInt("ZAPID").value_or(-1));
            if (id == holder_.id)
                continue;
            QString caption = QStringLiteral("[") + QString::number(id) + QStringLiteral("] ") +
                              QString::fromStdString(st.getText("NAZIV").value_or("")).trimmed();
            // Groups (GRUPA 1) get the "Grupa korisnika:" prefix before the bracketed id, e.g.
            // "Grupa korisnika:[4] name".
            if (st.getInt("GRUPA").value_or(0) == 1)
                caption = QStringLiteral("Grupa korisnika:") + caption;
            out.emplace_back(id, caption);
        }
    } catch (const std::exception& e) {
        // A failure partway shows a message and returns the holders read so far.
        Interaction::current().message(MessageKind::Error, QString::fromUtf8(e.what()));
    }
    return out;
}

// Requires an open, non-empty qryTabela; every caller checks that first.
QString TPravaForm::flagsQuestion(const QString& tail) const
{
    static const char* const kCan[] = {"  moze da Vidi", "  moze da Dodaje novo", "  moze da Menja postojece",
                                       "  moze da Brise postojece", "  moze da Stampa"};
    static const char* const kCannot[] = {"  ne moze da Vidi", "  ne moze da Dodaje novo",
                                          "  ne moze da Menja postojece", "  ne moze da Brise postojece",
                                          "  ne moze da Stampa"};
    QString q = QStringLiteral("Sigurno zelite da dodate ogranicenje: ") +
                qryTabela->fieldByName(QStringLiteral("NAZIV")).asString() + QStringLiteral(":");
    for (int k = 0; k < 5; ++k) {
        // A flag reads as set only when its field is exactly 1; e.g. V = 1 and the rest 0 gives
        // one "moze da Vidi" line and four "ne moze" lines, followed by the tail on its own line.
        const bool on = qryTabela->fieldByName(kLetterTitles[k]).asInteger() == 1;
        q += QStringLiteral("\n\r") + QLatin1String(on ? kCan[k] : kCannot[k]);
    }
    return q + QStringLiteral("\r\n") + tail;
}

void TPravaForm::giveToAll()
{
    if (!qryTabela || !qryTabela->isActive() || qryTabela->isEmpty())
        return;
    if (!Interaction::current().confirm(flagsQuestion(QStringLiteral("svim grupama/korisnicima?"))))
        return;
    // The object id and its five ticks are copied into the body by value, so the command does not
    // depend on the dataset's current row.
    const int object = static_cast<int>(qryTabela->fieldByName(QStringLiteral("OBJEKATID")).asInteger());
    db::RightFlags f;
    f.v = qryTabela->fieldByName(QStringLiteral("V")).asInteger() == 1;
    f.i = qryTabela->fieldByName(QStringLiteral("I")).asInteger() == 1;
    f.m = qryTabela->fieldByName(QStringLiteral("M")).asInteger() == 1;
    f.d = qryTabela->fieldByName(QStringLiteral("D")).asInteger() == 1;
    f.p = qryTabela->fieldByName(QStringLiteral("P")).asInteger() == 1;
    command([this, object, f] {
        // giveObjectToAll returns one text per failure, and each is shown as a separate error
        // message.
        for (const std::string& failure : db::giveObjectToAll(context(), subject(), object, f))
            Interaction::current().message(MessageKind::Error, QString::fromStdString(failure));
    });
}

void TPravaForm::giveTo(int other, const QString& caption)
{
    if (!qryTabela || !qryTabela->isActive() || qryTabela->isEmpty())
        return;
    if (!Interaction::current().confirm(
            flagsQuestion(QStringLiteral("grupi/korisniku: ") + caption + QStringLiteral("?"))))
        return;
    const int object = static_cast<int>(qryTabela->fieldByName(QStringLiteral("OBJEKATID")).asInteger());
    // Only the object id and the target holder are passed; the current row's ticks appear only in
    // the question.
    command([this, object, other] { db::giveObjectTo(context(), subject(), object, other); });
}

void TPravaForm::deleteEverywhere()
{
    if (!qryTabela || !qryTabela->isActive() || qryTabela->isEmpty())
        return;
    const QString name = qryTabela->fieldByName(QStringLiteral("NAZIV")).asString();
    if (!Interaction::current().confirm(QStringLiteral("Sigurno zelite brisanja ogranicenja: ") + name +
                                        QStringLiteral("\r\n") + QStringLiteral("svim grupama/korisnicima?")))
        return;
    const int object = static_cast<int>(qryTabela->fieldByName(QStringLiteral("OBJEKATID")).asInteger());
    // Removes this object's restriction for every group and user, then the list is reopened.
    command([this, object] { db::deleteObjectEverywhere(context(), subject(), object); });
}

}  // namespace os::people
