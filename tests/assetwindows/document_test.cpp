// The asset document window over a whole installation: opening and
// navigation, a new header, the date limit, the leave check, rights on
// header and items, item deletion with its card recomputation, locking,
// the item sort, search and count.

#include <QCoreApplication>
#include <functional>
#include <QDateEdit>
#include <QDockWidget>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTest>

#include "assets/core/cardrecompute.h"
#include "assets/osdockinds.h"
#include "documentfixture.h"

namespace {

using namespace doctest;
using os::assets::TfrmDocAmort;
using os::assets::TpraDokument;

// Tests compare error texts with startsWith, so each of these only has to open the message.
// RightsOnHeaderAndItems expects kOthers when another clerk's document is changed without the
// right to do so, and kRefusal when a right on the document kind is missing.
const QString kOthers = QStringLiteral("Izmena tudjeg dokumenta nije dozvoljena!");
const QString kRefusal = QStringLiteral("Trazena akcija vam nije dozvoljena!");

// Extends the document fixture with two helpers that reach the items grid of an open TpraDokument.
class DocumentWindow : public DocumentWindowTest {
protected:
    // Writes a cell as the user types it.
    static bool typeInto(TpraDokument& w, int row, const char* field, const QString& value)
    {
        // Writes through the grid's model with Qt::EditRole, the path a typed cell takes, so the
        // window's own edit checks apply. The bool is whatever setData returns; the
        // locked-document test relies on it being false for a cell that cannot be edited.
        const int c = w.dbgStavke->findColumn(QString::fromLatin1(field));
        auto* model = w.dbgStavke->datasetModel();
        return model->setData(model->index(row, c), value, Qt::EditRole);
    }
    // Gives the dataset row of the item with this IB. Callers pass it to moveTo, setMarked and
    // typeInto, so a test never depends on the order in which items were stored.
    static int rowOf(TpraDokument& w, const std::string& ib)
    {
        return w.qryStav->findRow(QStringLiteral("IB"), {fb::Value(ib)});
    }
};

// Numbers 1, 2 and 5 leave a gap on purpose. Moving back from 5 must land on 2, so navigation
// follows the stored numbers rather than counting down by one. The kind-200 header checks that
// only kind 208 is listed.
TEST_F(DocumentWindow, OpensTheNewestAndNavigatesByNumber)
{
    for (int n : {1, 2, 5})
        header(208, n, "2026-02-01");
    header(200, 9, "2026-02-01");  // another kind is not in the list

    TfrmDocAmort w;
    w.Prepare(208, TpraDokument::kNewest);
    EXPECT_EQ(w.documentNumber(), 5);
    EXPECT_EQ(w.edtBrDok->text(), QStringLiteral("5"));

    // One row per navigation step. A null command means the step only checks the state right after
    // opening. The two flags cover the buttons in pairs, so each pair must enable and disable
    // together.
    struct Step {
        QAction* TpraDokument::*command;
        std::int64_t number;
        bool olderEnabled;  // "Prvi slog", "Prethodni slog"
        bool newerEnabled;  // "Sledeci slog", "Poslednji slog"
    };
    const Step steps[] = {
        {nullptr, 5, true, false},
        {&TpraDokument::btnPrethodni, 2, true, true},
        {&TpraDokument::btnPrvi, 1, false, true},
        {&TpraDokument::btnSledeci, 2, true, true},
        {&TpraDokument::btnPoslednji, 5, true, false},
    };
    // Steps run in order on one window, and each starts from the document the previous step left
    // shown.
    for (const Step& s : steps) {
        SCOPED_TRACE(s.number);
        if (s.command)
            (w.*s.command)->trigger();
        EXPECT_EQ(w.documentNumber(), s.number);
        EXPECT_EQ(w.btnPrvi->isEnabled(), s.olderEnabled);
        EXPECT_EQ(w.btnPrethodni->isEnabled(), s.olderEnabled);
        EXPECT_EQ(w.btnSledeci->isEnabled(), s.newerEnabled);
        EXPECT_EQ(w.btnPoslednji->isEnabled(), s.newerEnabled);
    }

    // A valid number jumps straight to that document. A search text that is not a number reports
    // exactly one error and leaves the shown document (1) in place.
    w.edtTraziDok->setText(QStringLiteral("1"));
    w.SearchDocument();
    EXPECT_EQ(w.documentNumber(), 1);
    w.edtTraziDok->setText(QStringLiteral("x1"));
    w.SearchDocument();
    EXPECT_EQ(w.documentNumber(), 1);
    EXPECT_EQ(user.texts(base::MessageKind::Error),
              QStringList{QStringLiteral("Neispravna vrednost u polju za pretrazivanje!")});

    // Without the right to move between documents nothing moves.
    setRights({{83000 + 208, without('V')}});
    // With the move right gone, pressing "last" leaves document 1 shown, although 5 exists.
    w.btnPoslednji->trigger();
    EXPECT_EQ(w.documentNumber(), 1);
}

// With no documents of the kind, the window opens on number 0 with an empty date. Only "new" is
// usable until a header has been saved.
TEST_F(DocumentWindow, WithoutDocumentsNewHeaderIsSaved)
{
    TfrmDocAmort w;
    w.Prepare(208, TpraDokument::kNewest);
    EXPECT_EQ(w.documentNumber(), 0);
    EXPECT_TRUE(w.edtDatum->text().trimmed().isEmpty()) << "no document, no date: " << w.edtDatum->text().toStdString();
    EXPECT_FALSE(w.btnSledeci->isEnabled());
    EXPECT_FALSE(w.btnPrethodni->isEnabled());
    EXPECT_FALSE(w.btnNovaStavka->isEnabled());
    ASSERT_TRUE(w.btnNovi->isEnabled());

    // After "new" the header is being edited: save is enabled, "new" is not, and panel 1 says the
    // document has changes.
    w.btnNovi->trigger();
    EXPECT_TRUE(w.btnSnimi->isEnabled());
    EXPECT_FALSE(w.btnNovi->isEnabled());
    EXPECT_EQ(w.panelText(1), QStringLiteral("Izmenjeno"));
    w.edtDatum->setDate(QDate(2026, 4, 30));
    w.edtOpis->setText(QStringLiteral("Prvi"));
    // QLineEdit::setText does not emit textEdited, so the signal is sent by hand to make the
    // window register the change as typed.
    emit w.edtOpis->textEdited(QStringLiteral("Prvi"));
    w.btnSnimi->trigger();

    EXPECT_EQ(scalar("SELECT COUNT(*) FROM OSDOK WHERE VRDOK = 208"), 1);
    // The concatenation checks four stored fields at once: the date, the note, clerk 1 (kUserId,
    // the logged-in user) and flag 0 (not locked).
    EXPECT_EQ(value("SELECT DATUM || ' ' || OPIS || ' ' || ZAPID || ' ' || FLAG FROM OSDOK"), "2026-04-30 Prvi 1 0");
    const std::int64_t number = scalar("SELECT BRDOK FROM OSDOK");
    EXPECT_EQ(w.documentNumber(), number);
    EXPECT_FALSE(w.btnSnimi->isEnabled());
    EXPECT_TRUE(w.panelText(1).isEmpty());
    EXPECT_TRUE(w.btnNovaStavka->isEnabled());
    EXPECT_TRUE(user.texts(base::MessageKind::Error).isEmpty()) << user.all().toStdString();
}

// Without the insert right on the kind, "new" opens no edit and the shown document stays 1.
// Exactly one refusal is reported.
TEST_F(DocumentWindow, NewHeaderNeedsTheRightToInsert)
{
    header(208, 1, "2026-02-01");
    setRights({{80000 + 208, without('I')}});
    TfrmDocAmort w;
    w.Prepare(208, TpraDokument::kNewest);
    w.btnNovi->trigger();
    EXPECT_EQ(w.documentNumber(), 1);
    EXPECT_FALSE(w.qryDokument->isEditing());
    ASSERT_EQ(user.texts(base::MessageKind::Error).size(), 1);
    EXPECT_TRUE(user.texts(base::MessageKind::Error).front().startsWith(kRefusal));
}

// Turns on the date limit with 31.03.2026 as its last closed day, stored as text (type "T"). The
// cases show the limit day itself is refused and the next day is accepted.
TEST_F(DocumentWindow, HeaderDateInTheLockedPeriodIsRefused)
{
    setParameter("zabranapodatumu", "1", "I");
    setParameter("maxdatumuilibrojdana", "31.03.2026", "T");
    header(208, 1, "2026-04-10");
    TfrmDocAmort w;
    w.Prepare(208, TpraDokument::kNewest);

    struct Case {
        const char* name;
        bool newHeader;
        QDate date;
        int result;
    };
    // Cases run in order on one window. After the accepted new header on 1 April, that header is
    // the one shown, so the two "shown header" cases move it back into the period and then out
    // again.
    const Case cases[] = {
        {"new header on the limit", true, QDate(2026, 3, 31), 7},
        {"new header after it", true, QDate(2026, 4, 1), 0},
        {"shown header moved into the period", false, QDate(2026, 3, 1), 7},
        {"shown header moved after it", false, QDate(2026, 4, 2), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        user.messages.clear();
        // Taken before each case so a refused save can be checked to add no row.
        const auto before = scalar("SELECT COUNT(*) FROM OSDOK");
        if (c.newHeader)
            w.btnNovi->trigger();
        w.edtDatum->setDate(c.date);
        // Unlike the note field, a date change alone puts the header into editing; the assertion
        // makes sure of it before saving.
        ASSERT_TRUE(w.qryDokument->isEditing());
        EXPECT_EQ(w.SaveHeader(), c.result);
        // A SaveHeader result of 7 goes with a refused save, 0 with a stored one. A refusal keeps
        // the edit open, so OdustaniClick drops it before the next case.
        if (c.result == 7) {
            EXPECT_EQ(user.texts(base::MessageKind::Error),
                      QStringList{QStringLiteral("Datum objekta je van opsega dozvoljenog za izmenu!")});
            EXPECT_TRUE(w.qryDokument->isEditing());
            EXPECT_EQ(scalar("SELECT COUNT(*) FROM OSDOK"), before);
            w.OdustaniClick();
        } else {
            EXPECT_FALSE(w.qryDokument->isEditing());
            EXPECT_EQ(scalar("SELECT COUNT(*) FROM OSDOK"), before + (c.newHeader ? 1 : 0));
            // After a save the window shows the saved row, so its number finds the stored date in
            // ISO form.
            EXPECT_EQ(value("SELECT DATUM FROM OSDOK WHERE BRDOK = " + std::to_string(w.documentNumber())),
                      c.date.toString(Qt::ISODate).toStdString());
        }
    }
}

// Two documents, so moving back from 2 has somewhere to go.
TEST_F(DocumentWindow, LeaveCheckAsksBeforeMoving)
{
    header(208, 1, "2026-02-01");
    header(208, 2, "2026-02-01");
    TfrmDocAmort w;
    w.Prepare(208, TpraDokument::kNewest);

    struct Case {
        const char* name;
        os::forms::SaveAnswer answer;
        std::int64_t shownAfter;
        std::string storedNote;  // of document 2
    };
    // An unset note reads "<null>", the text column() gives for NULL. Only the Yes case stores
    // "Izmena" on document 2.
    const Case cases[] = {
        {"cancel stays with the change", os::forms::SaveAnswer::Cancel, 2, "<null>"},
        {"no drops it and moves", os::forms::SaveAnswer::No, 1, "<null>"},
        {"yes saves it and moves", os::forms::SaveAnswer::Yes, 1, "Izmena"},
    };
    // Each case first returns to document 2 by search, because the No and Yes cases leave document
    // 1 shown.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        w.edtTraziDok->setText(QStringLiteral("2"));
        w.SearchDocument();
        ASSERT_EQ(w.documentNumber(), 2);
        leaveQuestions.clear();
        leaveAnswer = c.answer;
        w.edtOpis->setText(QStringLiteral("Izmena"));
        emit w.edtOpis->textEdited(QStringLiteral("Izmena"));
        w.btnPrethodni->trigger();
        // The fixture's answerer records every question, so this also proves the window asked
        // exactly once for one move.
        EXPECT_EQ(leaveQuestions, QStringList{QStringLiteral("Imate nesnimljenih izmena! Zelite li ih snimiti?")});
        EXPECT_EQ(w.documentNumber(), c.shownAfter);
        EXPECT_EQ(value("SELECT OPIS FROM OSDOK WHERE VRDOK = 208 AND BRDOK = 2"), c.storedNote);
        // Cancel leaves the header being edited; it is dropped here so the next case's search is
        // not asked about it.
        if (w.qryDokument->isEditing())
            w.OdustaniClick();
    }
}

// The kind-200 header and item give asset A an acquisition ahead of each kind-208 item.
TEST_F(DocumentWindow, RightsOnHeaderAndItems)
{
    asset("A");
    header(200, 1, "2026-01-05");
    item(200, 1, "A");
    struct Case {
        const char* name;
        int clerk;
        std::map<int, db::RightRow> rights;
        bool mayChange;
        QString refusal;
    };
    const std::vector<Case> cases = {
        {"own document", kUser, {}, true, {}},
        {"another user's document without the right", kOtherUser, {{80200 + 208, without('M')}}, false, kOthers},
        {"another user's document with the right", kOtherUser, {}, true, {}},
        {"no right to change the kind", kUser, {{80000 + 208, without('M')}}, false, kRefusal},
    };
    int number = 0;
    // Each case gets its own document number, so changes that earlier cases were allowed to make
    // do not affect later checks.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ++number;
        // Every right is restored while seeding; the case's rights only apply from the window's
        // opening on.
        setRights({});
        header(208, number, "2026-02-01", c.clerk);
        item(208, number, "A");
        setRights(c.rights);
        user.messages.clear();

        TfrmDocAmort w;
        w.Prepare(208, number);
        ASSERT_EQ(itemRows(w), 1);
        // An item edit.
        typeInto(w, 0, "KOEF", QStringLiteral("12.5"));
        QCoreApplication::processEvents();
        if (w.qryStav->isEditing())
            w.btnSnimiStavku->trigger();
        QCoreApplication::processEvents();
        EXPECT_EQ(value("SELECT KOEF FROM OSKART WHERE VRDOK = 208 AND BRDOK = " + std::to_string(number)),
                  c.mayChange ? "12.500" : "20.000");
        // A header edit.
        w.edtOpis->setText(QStringLiteral("Napomena"));
        emit w.edtOpis->textEdited(QStringLiteral("Napomena"));
        // The header only enters editing when the change is allowed.
        EXPECT_EQ(w.qryDokument->isEditing(), c.mayChange);
        w.OdustaniClick();
        // Deleting the item.
        w.BrisanjeClick();
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM OSKART WHERE VRDOK = 208 AND BRDOK = " + std::to_string(number)), c.mayChange ? 0 : 1);
        const QStringList errors = user.texts(base::MessageKind::Error);
        if (c.mayChange) {
            EXPECT_TRUE(errors.isEmpty()) << errors.join(" | ").toStdString();
        } else {
            // Each of the three refusals is told.
            ASSERT_EQ(errors.size(), 3) << errors.join(" | ").toStdString();
            for (const QString& e : errors)
                EXPECT_TRUE(e.startsWith(c.refusal)) << e.toStdString();
        }
    }
}

// OTPVRED is set to 999 on every asset so any recomputation shows as a changed value. Only A,
// whose item is deleted, should lose it.
TEST_F(DocumentWindow, DeletingAnItemRecomputesOnlyThatAssetsCard)
{
    asset("A");
    asset("B");
    header(200, 1, "2026-01-05");
    os::assets::ItemEntry bought;
    bought.nabvred = base::Money::fromDecimal(fb::Decimal{120000, 2});
    item(200, 1, "A", bought);
    item(200, 1, "B", bought);
    header(208, 1, "2026-07-31");
    item(208, 1, "A");
    item(208, 1, "B");
    // Values that a recomputation would overwrite.
    exec("UPDATE OS SET OTPVRED = 999");

    TfrmDocAmort w;
    w.Prepare(208, 1);
    ASSERT_EQ(itemRows(w), 2);
    w.qryStav->moveTo(rowOf(w, "A"));
    // One queued yes answers the single confirmation; its text names the item being deleted.
    user.answers = {true};
    w.btnBrisanje->trigger();

    EXPECT_EQ(user.questions, QStringList{QStringLiteral("Obrisati stavku A - Sredstvo A")});
    // One progress title per recomputed card: only A's.
    EXPECT_EQ(progress.titles, QStringList{QStringLiteral("Sredjivanje kartice osnovnog sredstva: A!")});
    EXPECT_EQ(itemRows(w), 1);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM OSKART WHERE VRDOK = 208 AND IB = 'A'"), 0);
    // A's card now ends with its acquisition; B's was not touched.
    EXPECT_EQ(value("SELECT OTPVRED FROM OS WHERE IB = 'A'"), "0.00");
    EXPECT_EQ(value("SELECT OTPVRED FROM OS WHERE IB = 'B'"), "999.00");

    // Answering No keeps the item.
    user.answers = {false};
    // With a No, the remaining item (B) stays in the grid.
    w.btnBrisanje->trigger();
    EXPECT_EQ(itemRows(w), 1);
}

// C is bought on the acquisition document but has no item on the depreciation document, so
// deleting all items must leave its 999 alone.
TEST_F(DocumentWindow, DeletingAllItemsRecomputesTheCardsOfThoseAssets)
{
    asset("A");
    asset("B");
    asset("C");
    header(200, 1, "2026-01-05");
    for (const char* ib : {"A", "B", "C"})
        item(200, 1, ib);
    header(208, 1, "2026-07-31");
    item(208, 1, "A");
    item(208, 1, "B");
    exec("UPDATE OS SET OTPVRED = 999");

    TfrmDocAmort w;
    w.Prepare(208, 1);
    struct Case {
        const char* name;
        std::deque<bool> answers;
        int itemsLeft;
    };
    // Deletion needs two yes answers, a question and then a warning. Declining either leaves both
    // items. Cases run on one window, so only the last case deletes.
    const Case cases[] = {
        {"first question declined", {false}, 2},
        {"warning declined", {true, false}, 2},
        {"both confirmed", {true, true}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        user.questions.clear();
        user.answers = c.answers;
        w.btnBrisanjeSvih->trigger();
        EXPECT_EQ(user.questions.first(), QStringLiteral("Sigurno zelite brisanje svih stavki dokumenta?"));
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM OSKART WHERE VRDOK = 208"), c.itemsLeft);
    }
    // The warning is asked last; it comes from the final, fully confirmed case.
    EXPECT_EQ(user.questions.last(), QStringLiteral("Ako pritisnete 'OK' bice obrisane SVE stavke dokumenta..."));
    EXPECT_EQ(itemRows(w), 0);
    EXPECT_EQ(value("SELECT OTPVRED FROM OS WHERE IB = 'A'"), "0.00");
    EXPECT_EQ(value("SELECT OTPVRED FROM OS WHERE IB = 'B'"), "0.00");
    // An asset that was not on the document keeps its stored values.
    EXPECT_EQ(value("SELECT OTPVRED FROM OS WHERE IB = 'C'"), "999.00");
}

// Marking mode switches panel 2 from "SS" to a running count of marked rows, and shows the "delete
// marked" command.
TEST_F(DocumentWindow, MarkedItemsAreDeletedTogether)
{
    for (const char* ib : {"A", "B", "C"})
        asset(ib);
    header(208, 1, "2026-07-31");
    for (const char* ib : {"A", "B", "C"})
        item(208, 1, ib);
    TfrmDocAmort w;
    w.Prepare(208, 1);
    EXPECT_EQ(w.panelText(2), QStringLiteral("SS"));
    w.mnuObelezavanje->trigger();
    w.qryStav->setMarked(rowOf(w, "A"), true);
    w.qryStav->setMarked(rowOf(w, "C"), true);
    EXPECT_EQ(w.panelText(2), QStringLiteral("MS-obelezenih: 2"));
    EXPECT_TRUE(w.mnuObrisiObelezene->isVisible());
    user.answers = {true};
    // One question covers all marked rows. A and C go, and LIST(IB) leaves just "B".
    w.mnuObrisiObelezene->trigger();
    EXPECT_EQ(user.questions, QStringList{QStringLiteral("Sigurno zelite brisanje svih obelezenih slogova?")});
    EXPECT_EQ(value("SELECT LIST(IB) FROM OSKART WHERE VRDOK = 208"), "B");
    EXPECT_EQ(itemRows(w), 1);
}

// A has an item but no acquisition yet, so its card cannot be recomputed and the first lock
// attempt must fail.
TEST_F(DocumentWindow, LockedDocumentTakesNoItemChanges)
{
    asset("A");
    asset("B");
    header(208, 1, "2026-07-31");
    item(208, 1, "A");
    TfrmDocAmort w;
    w.Prepare(208, 1);
    ASSERT_TRUE(w.btnNovaStavka->isEnabled());

    // A card that cannot be recomputed (A has no acquisition) keeps the
    // document open, naming the asset.
    user.answers = {true};
    w.btnZakljucaj->trigger();
    // The flag stays 0, and the last error names the asset whose card blocks the lock.
    EXPECT_EQ(scalar("SELECT FLAG FROM OSDOK WHERE VRDOK = 208"), 0);
    ASSERT_FALSE(user.texts(base::MessageKind::Error).isEmpty());
    EXPECT_TRUE(user.texts(base::MessageKind::Error).last().startsWith(
        QStringLiteral("Dokument se ne moze zakljucati: neispravna kartica - IB: A !")))
        << user.all().toStdString();
    // The acquisition is added while the window stays open. The second attempt then succeeds, so
    // the lock checks the cards when it runs, not when the window opens.
    header(200, 1, "2026-01-05");
    item(200, 1, "A");
    user.questions.clear();
    user.messages.clear();

    user.answers = {true};
    w.btnZakljucaj->trigger();
    EXPECT_EQ(user.questions, QStringList{QStringLiteral("Sigurno zelite blokadu daljih izmena na dokumentu?")});
    EXPECT_EQ(scalar("SELECT FLAG FROM OSDOK WHERE VRDOK = 208"), 1);
    EXPECT_TRUE(w.isLocked());
    EXPECT_TRUE(w.btnZakljucaj->isChecked());

    // Once locked, every item command is disabled and the header fields are read-only.
    for (QAction* a : {w.btnNovaStavka, w.btnBrisanje, w.btnBrisanjeSvih, w.mnuDodajViseStavki})
        EXPECT_FALSE(a->isEnabled()) << a->text().toStdString();
    EXPECT_TRUE(w.edtOpis->isReadOnly());
    EXPECT_TRUE(w.edtDatum->isReadOnly());

    // Even run directly, the commands change nothing.
    user.answers = {true, true};
    // Called directly, bypassing the disabled actions. The answers are queued so that only a check
    // inside these methods can keep the item.
    w.BrisanjeClick();
    w.BrisanjeSvihClick();
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM OSKART WHERE VRDOK = 208"), 1);
    EXPECT_FALSE(w.mnuPresaberi->isEnabled()) << "a locked document keeps its totals";
    const int koef = w.dbgStavke->findColumn(QStringLiteral("KOEF"));
    EXPECT_FALSE(w.dbgStavke->datasetModel()->flags(w.dbgStavke->datasetModel()->index(0, koef)) &
                 Qt::ItemIsEditable);
    // Short-circuits: the post runs only if the cell took the text and the dataset entered
    // editing. The stored KOEF is checked below either way.
    EXPECT_FALSE(typeInto(w, 0, "KOEF", QStringLiteral("1")) && w.qryStav->isEditing() && w.qryStav->post());
    EXPECT_EQ(value("SELECT KOEF FROM OSKART WHERE VRDOK = 208"), "20.000");
    // The picker's path refuses too.
    EXPECT_EQ(os::assets::addDocumentItem(dm->context(), 208, 1, "B").status, os::assets::DocumentStatus::Locked);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM OSKART WHERE VRDOK = 208"), 1);

    // Locking needs its own right.
    header(208, 2, "2026-07-31");
    // Document 2 is unlocked but the lock right is missing. Triggering lock there leaves its flag
    // at 0 with one refusal, while document 1 stays locked.
    setRights({{80500 + 208, without('M')}});
    w.edtTraziDok->setText(QStringLiteral("2"));
    w.SearchDocument();
    user.messages.clear();
    w.btnZakljucaj->trigger();
    ASSERT_EQ(w.documentNumber(), 2);
    EXPECT_EQ(scalar("SELECT FLAG FROM OSDOK WHERE VRDOK = 208 AND BRDOK = 2"), 0);
    EXPECT_EQ(user.texts(base::MessageKind::Error).size(), 1);
    EXPECT_EQ(scalar("SELECT FLAG FROM OSDOK WHERE VRDOK = 208 AND BRDOK = 1"), 1);
}

// Another user locks a later document of the same asset while this window is
// open: the earlier item can then be neither changed nor deleted, and the
// refusal names the locked document.
TEST_F(DocumentWindow, AnItemHeldByALockedDocumentStaysAsItIs)
{
    asset("A");
    asset("B");
    header(200, 1, "2026-01-05");
    item(200, 1, "A");
    item(200, 1, "B");
    header(208, 1, "2026-06-30");
    item(208, 1, "A");
    item(208, 1, "B");
    header(208, 4, "2026-12-31");
    item(208, 4, "A");
    TfrmDocAmort w;
    w.Prepare(208, 1);
    // The flag is set behind the open window, so the window only learns of the lock when an action
    // checks it.
    exec("UPDATE OSDOK SET FLAG = 1 WHERE VRDOK = 208 AND BRDOK = 4");
    const QString refusal =
        QStringLiteral("Osnovno sredstvo A ima stavku zakljucanog dokumenta 208/4: otkljucajte dokument 208/4 pre izmene.");

    struct Step {
        const char* name;
        std::function<void()> act;
    };
    const Step steps[] = {
        {"typing a rate",
         [&] {
             // A refused post may throw; it is caught so the shown refusal decides the outcome.
             // The edit is cancelled so the next step starts clean.
             if (typeInto(w, rowOf(w, "A"), "KOEF", QStringLiteral("30")) && w.qryStav->isEditing()) {
                 try {
                     w.qryStav->post();
                 } catch (const std::exception&) {
                 }
                 w.qryStav->cancel();
             }
         }},
        {"deleting the item",
         [&] {
             w.qryStav->moveTo(rowOf(w, "A"));
             user.answers = {true};
             w.BrisanjeClick();
         }},
        {"deleting all items",
         [&] {
             user.answers = {true, true};
             w.BrisanjeSvihClick();
         }},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        user.messages.clear();
        s.act();
        EXPECT_TRUE(user.saw(base::MessageKind::Error, refusal)) << user.all().toStdString();
        // After each step both items keep their seeded rate, listed in IB order.
        EXPECT_EQ(value("SELECT LIST(IB || ':' || KOEF, ' ') FROM (SELECT IB, KOEF FROM OSKART WHERE VRDOK = 208 "
                        "AND BRDOK = 1 ORDER BY IB)"),
                  "A:20.000 B:20.000");
    }
    // B is not held: its item goes.
    w.qryStav->moveTo(rowOf(w, "B"));
    user.answers = {true};
    // B has no item on the locked document 4, so deleting it goes ahead.
    w.BrisanjeClick();
    EXPECT_EQ(value("SELECT LIST(IB) FROM OSKART WHERE VRDOK = 208 AND BRDOK = 1"), "A");

    // The locked document's totals stay: no sum on it.
    w.edtTraziDok->setText(QStringLiteral("4"));
    w.SearchDocument();
    ASSERT_EQ(w.documentNumber(), 4);
    // Once document 4 is shown, summing is disabled because it is locked.
    EXPECT_FALSE(w.mnuPresaberi->isEnabled());
}

// Deleting all items whose cards cannot be recomputed afterwards says so.
TEST_F(DocumentWindow, DeletingAllItemsReportsACardThatCannotBeRecomputed)
{
    // A's card has no acquisition: once the depreciation item goes, its
    // disposal stands first and the card cannot be walked.
    asset("A");
    header(208, 1, "2026-06-30");
    item(208, 1, "A");
    // The kind-203 document is the disposal the existing comment describes; it dates after the
    // depreciation item.
    header(203, 1, "2026-09-30");
    item(203, 1, "A");
    TfrmDocAmort w;
    w.Prepare(208, 1);
    user.answers = {true, true};
    w.BrisanjeSvihClick();
    // The items are gone even though recomputation fails. The last error starts with that outcome
    // and names asset A.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM OSKART WHERE VRDOK = 208"), 0);
    const QStringList errors = user.texts(base::MessageKind::Error);
    ASSERT_FALSE(errors.isEmpty());
    EXPECT_TRUE(errors.last().startsWith(QStringLiteral("Stavke su obrisane, ali sredjivanje kartica nije uspelo:")))
        << user.all().toStdString();
    EXPECT_TRUE(errors.last().contains(QStringLiteral("Neispravna kartica - IB: A !"))) << user.all().toStdString();
}

TEST_F(DocumentWindow, DuplicateAssetIsRefused)
{
    asset("A");
    header(208, 1, "2026-07-31");
    TfrmDocAmort w;
    w.Prepare(208, 1);
    std::int64_t key = 0;
    // The new item's key comes back through the pointer, and itemAdded(key) brings it into the
    // grid.
    ASSERT_TRUE(os::assets::addDocumentItem(dm->context(), 208, 1, "A", {}, &key).ok());
    w.itemAdded(key);
    EXPECT_EQ(itemRows(w), 1);
    // A second add of the same asset to the same document returns Duplicate.
    EXPECT_EQ(os::assets::addDocumentItem(dm->context(), 208, 1, "A").status, os::assets::DocumentStatus::Duplicate);
    // Given key 0, as after the refused add, the window only warns and adds no row.
    w.itemAdded(0);
    EXPECT_EQ(user.texts(base::MessageKind::Warning),
              QStringList{QStringLiteral("Osnovno sredstvo je vec uneto u dokument!!!")});
    EXPECT_EQ(itemRows(w), 1);
}

TEST_F(DocumentWindow, ItemsSortSearchAndCount)
{
    for (const char* ib : {"30", "10", "20"})
        asset(ib);
    header(208, 1, "2026-07-31");
    for (const char* ib : {"30", "10", "20"})
        item(208, 1, ib);
    // Reads the IB column of every grid row, top to bottom.
    auto order = [](TpraDokument& w) {
        QStringList out;
        for (int r = 0; r < itemRows(w); ++r)
            out << cell(w, r, "IB");
        return out;
    };
    {
        TfrmDocAmort w;
        w.Prepare(208, 1);
        // Unsorted, items keep their stored order, not IB order. The count panel shows "---" until
        // counting is switched on.
        EXPECT_EQ(order(w), (QStringList{"30", "10", "20"}));
        EXPECT_EQ(w.panelText(0), QStringLiteral("Stavki: ---"));
        w.mnuPrikaziBrojSlogova->trigger();
        EXPECT_EQ(w.panelText(0), QStringLiteral("Stavki: 3"));

        // The item search by position while unsorted.
        w.edtTraziStavku->setText(QStringLiteral("2"));
        // While unsorted, the search text is a 1-based position: "2" selects row 1.
        w.SearchItem();
        EXPECT_EQ(w.qryStav->currentRow(), 1);

        const int ib = w.dbgStavke->findColumn(QStringLiteral("IB"));
        // The first click sorts ascending on OSKART.IB and relabels the search as an IB search. A
        // second click on the same column reverses the order and stores the negative -(ib + 1):
        // with IB in column 1, that is -2.
        w.SortByColumn(ib);
        EXPECT_EQ(order(w), (QStringList{"10", "20", "30"}));
        EXPECT_EQ(w.itemSortOrigin(), QStringLiteral("OSKART.IB"));
        EXPECT_EQ(w.lblTraziStavku->text(), QStringLiteral("  IB : "));
        w.SortByColumn(ib);
        EXPECT_EQ(order(w), (QStringList{"30", "20", "10"}));
        EXPECT_EQ(w.sortColumn(), -(ib + 1));

        w.edtTraziStavku->setText(QStringLiteral("2"));
        // Once sorted, "2" is matched against the sorted IB column and lands on the "20" row, not
        // on the second row.
        w.SearchItem();
        EXPECT_EQ(cell(w, w.qryStav->currentRow(), "IB"), QStringLiteral("20"));
        w.close();
    }
    // The sort and the count switch are kept for the next opening.
    TfrmDocAmort again;
    again.Prepare(208, 1);
    EXPECT_EQ(order(again), (QStringList{"30", "20", "10"}));
    EXPECT_EQ(again.panelText(0), QStringLiteral("Stavki: 3"));
    again.ResetItemSort();
    EXPECT_EQ(order(again), (QStringList{"30", "10", "20"}));
}

TEST_F(DocumentWindow, RecomputeAndSumFillTheDepreciation)
{
    asset("A", 1, "1200", "2026-01-05");
    header(200, 1, "2026-01-05");
    os::assets::ItemEntry bought;
    bought.nabvred = base::Money::fromDecimal(fb::Decimal{120000, 2});
    item(200, 1, "A", bought);
    header(208, 1, "2026-06-30");
    item(208, 1, "A");

    TfrmDocAmort w;
    w.Prepare(208, 1);
    user.answers = {true};
    w.mnuSrediSveKartice->trigger();
    EXPECT_EQ(user.questions, QStringList{QStringLiteral("Srediti sve kartice prikazanog dokumenta?")});
    // January counts (bought on day 5): six months of 20 % a year on 1200.
    EXPECT_EQ(cell(w, 0, "BROJMES"), QStringLiteral("6"));
    // 1200 × 20 % × 6 / 12 = 120.00, stored on the item as its depreciation.
    EXPECT_EQ(value("SELECT SADOTPIS FROM OSKART WHERE VRDOK = 208"), "120.00");
    // Summing writes the items' total into the header's DUGUJE and refreshes the field shown in
    // the window.
    w.mnuPresaberi->trigger();
    EXPECT_EQ(value("SELECT DUGUJE FROM OSDOK WHERE VRDOK = 208"), "120.00");
    EXPECT_EQ(w.edtDuguje->text(), QStringLiteral("120.00"));
    EXPECT_TRUE(user.texts(base::MessageKind::Error).isEmpty()) << user.all().toStdString();
}

TEST_F(DocumentWindow, ActionToolbarShowsTheChosenCommands)
{
    header(208, 1, "2026-07-31");
    const QString key = QStringLiteral("Software\\TARVO Computers\\VUZ\\frmDocAmort");
    // The choice is stored under "D208mnuPresaberi_3.Checked", while the action's object name has
    // a double underscore; the test looks up both forms.
    platform::Settings::current().setValue(platform::SettingsScope::User, key, QStringLiteral("D208mnuPresaberi_3.Checked"), 1);
    {
        TfrmDocAmort w;
        w.Prepare(208, 1);
        auto* shown = w.findChild<QAction*>(QStringLiteral("D208mnuPresaberi__3"));
        auto* hidden = w.findChild<QAction*>(QStringLiteral("D208mnuSrediSveKartice__2"));
        ASSERT_NE(shown, nullptr);
        ASSERT_NE(hidden, nullptr);
        EXPECT_TRUE(shown->isVisible());
        EXPECT_FALSE(hidden->isVisible());
        // Only the action whose choice is stored shows on the toolbar; the one without a stored
        // choice stays hidden.
        EXPECT_EQ(shown->text(), QStringLiteral("Presaberi dokument"));

        // The twin under "Akcije koje se vide na toolbar-u" switches it and keeps the choice.
        QAction* twin = nullptr;
        for (QAction* a : w.mnuAkcijeNaToolbaru->actions())
            if (a->text() == QStringLiteral("Sredi sve kartice"))
                twin = a;
        ASSERT_NE(twin, nullptr);
        // Toggling the twin shows the toolbar action at once. The check after the window's scope
        // shows the choice was stored as 1 under the action's own value name.
        twin->trigger();
        EXPECT_TRUE(hidden->isVisible());
    }
    EXPECT_EQ(platform::Settings::current().integer(platform::SettingsScope::User, key,
                                              QStringLiteral("D208mnuSrediSveKartice_2.Checked"), 0),
              1);
}

TEST_F(DocumentWindow, DetailShowsTheAssetOfTheCurrentItem)
{
    asset("A");
    asset("B");
    header(208, 1, "2026-07-31");
    item(208, 1, "A");
    item(208, 1, "B");
    TfrmDocAmort w;
    w.Prepare(208, 1);
    w.qryStav->moveTo(w.qryStav->findRow(QStringLiteral("IB"), {fb::Value(std::string("B"))}));
    w.btnDetaljno->trigger();
    ASSERT_NE(w.detailWindow(), nullptr);
    EXPECT_EQ(w.detailWindow()->edtIB->text().trimmed(), QStringLiteral("B"));
    // A second press shows the same window.
    auto* first = w.detailWindow();
    w.btnDetaljno->trigger();
    EXPECT_EQ(w.detailWindow(), first);
    first->close();
}

TEST_F(DocumentWindow, EnteringTheItemsSavesTheHeaderFirst)
{
    setParameter("zabranapodatumu", "1", "I");
    setParameter("maxdatumuilibrojdana", "31.03.2026", "T");
    header(208, 1, "2026-07-31");
    TfrmDocAmort w;
    w.Prepare(208, 1);
    // Focus only moves between widgets in an active window, so the test waits until the window
    // really is active.
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));

    w.edtOpis->setFocus();
    w.edtOpis->setText(QStringLiteral("Nova"));
    emit w.edtOpis->textEdited(QStringLiteral("Nova"));
    // Moving focus from the header to the grid saves the header: editing ends and the note is
    // stored.
    w.dbgStavke->setFocus();
    QCoreApplication::processEvents();
    EXPECT_FALSE(w.qryDokument->isEditing());
    EXPECT_EQ(value("SELECT OPIS FROM OSDOK"), "Nova");

    // A date the save refuses keeps the user in the header.
    w.edtDatum->setFocus();
    // 1 March falls inside the limit set above. The save that leaving the header triggers is
    // refused, so the header stays in editing and the stored date is unchanged.
    w.edtDatum->setDate(QDate(2026, 3, 1));
    w.dbgStavke->setFocus();
    QCoreApplication::processEvents();
    EXPECT_TRUE(w.qryDokument->isEditing());
    EXPECT_EQ(value("SELECT DATUM FROM OSDOK"), "2026-07-31");
    w.OdustaniClick();
    w.close();
}

TEST_F(DocumentWindow, StatusesOfTheDocument)
{
    exec("DELETE FROM DOKSTATUS");
    exec("DELETE FROM STATUSDOK WHERE VRDOK = 208");
    // Status 2 is the system one (SYS 1). Statuses 1 and 2 have DEFZAPID -1 and status 3 has 2.
    exec("INSERT INTO STATUSDOK (VRDOK, STATUSID, NAZIV, SYS, DEFZAPID, DEFVALUE) VALUES (208, 1, 'Pregledan', 0, -1, 0)");
    exec("INSERT INTO STATUSDOK (VRDOK, STATUSID, NAZIV, SYS, DEFZAPID, DEFVALUE) VALUES (208, 2, 'Proknjizen', 1, -1, 1)");
    exec("INSERT INTO STATUSDOK (VRDOK, STATUSID, NAZIV, SYS, DEFZAPID, DEFVALUE) VALUES (208, 3, 'Odobren', 0, 2, 0)");
    header(208, 1, "2026-07-31");
    // Status 3 may be neither changed nor deleted by this user.
    setRights({{200000 + 208000 + 3, db::RightRow{1, 1, 0, 0, 1}}});
    auto statuses = [] {
        return value("SELECT LIST(STATUSID || ':' || ZAPID || ':' || STATUS, ' ') FROM "
                    "(SELECT * FROM DOKSTATUS WHERE VRDOK = 208 AND BRDOK = 1 ORDER BY STATUSID)");
    };
    TfrmDocAmort w;
    w.Prepare(208, 1);
    w.mnuPrikaziStatuse->trigger();
    EXPECT_FALSE(w.dockStatusi->isHidden());

    w.mnuDodajStatuse->trigger();
    // Adding creates one row per defined status. Trace: DEFZAPID -1 becomes the logged-in user's
    // id 1, status 3 keeps 2, and each STATUS starts at its DEFVALUE, giving "1:1:0 2:1:1 3:2:0".
    EXPECT_EQ(statuses(), "1:1:0 2:1:1 3:2:0");
    ASSERT_EQ(w.qryDokStatus->rowCount(), 3);
    // The system status is drawn red.
    auto* model = w.dbgStatusi->datasetModel();
    // Row 1 holds status 2, the system status.
    EXPECT_EQ(model->data(model->index(1, 0), Qt::ForegroundRole).value<QBrush>().color(), QColor(Qt::red));

    struct Case {
        const char* name;
        int row;
        bool deleted;
        QString message;
    };
    const Case cases[] = {
        {"system status", 1, false, QStringLiteral("Nije dosvoljeno brisanje sistemskih statusa!")},
        {"without the right D", 2, false, QStringLiteral("Trazena akcija vam nije dozvoljena!")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        user.messages.clear();
        w.qryDokStatus->moveTo(c.row);
        w.btnBrisiStatus->trigger();
        EXPECT_EQ(statuses(), "1:1:0 2:1:1 3:2:0");
        ASSERT_EQ(user.texts(base::MessageKind::Error).size(), 1);
        EXPECT_TRUE(user.texts(base::MessageKind::Error).front().startsWith(c.message));
    }

    // Changing: the system status silently keeps its value, the others follow the rights.
    for (int row : {0, 1, 2}) {
        w.qryDokStatus->moveTo(row);
        w.qryDokStatus->edit();
        w.qryDokStatus->fieldByName(QStringLiteral("STATUS")).setValue(std::int64_t{7});
        try {
            if (!w.qryDokStatus->post())
                w.qryDokStatus->cancel();
        } catch (const std::exception&) {
            w.qryDokStatus->cancel();
        }
    }
    EXPECT_EQ(statuses(), "1:1:7 2:1:1 3:2:0");

    user.answers = {true};
    // Deleting all removes only status 1. The system status and status 3, which this user may not
    // delete, stay.
    w.mnuBrisiStatuse->trigger();
    EXPECT_EQ(user.questions.last(), QStringLiteral("Obrisati sve statuse ovog dokumenta?"));
    EXPECT_EQ(statuses(), "2:1:1 3:2:0");
    EXPECT_EQ(w.qryDokStatus->rowCount(), 2);
}

TEST_F(DocumentWindow, RightsTestedWhenTheWindowOpens)
{
    header(208, 1, "2026-07-31");
    struct Case {
        const char* name;
        std::map<int, db::RightRow> rights;
        bool dateEditable;
        bool infoEnabled;
    };
    // Each case opens a new window after its rights are set, because rights are read when the
    // window opens. The note field stays editable in every case.
    const std::vector<Case> cases = {
        {"every right", {}, true, true},
        {"no right to change the date", {{80900 + 208, without('M')}}, false, true},
        {"no right to the document information", {{80400 + 208, without('V')}}, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setRights(c.rights);
        TfrmDocAmort w;
        w.Prepare(208, 1);
        EXPECT_EQ(!w.edtDatum->isReadOnly(), c.dateEditable);
        EXPECT_FALSE(w.edtOpis->isReadOnly());
        EXPECT_EQ(w.btnInfo->isEnabled(), c.infoEnabled);
    }
}

TEST_F(DocumentWindow, LockedDocumentIsUnlockedOnlyWithItsRight)
{
    struct Case {
        const char* name;
        std::map<int, db::RightRow> rights;
        int flagAfter;
    };
    const std::vector<Case> cases = {
        {"without the right to unlock", {{80600 + 208, without('M')}}, 1},
        {"with it", {}, 0},
    };
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The last argument seeds the document already locked. A new number per case keeps the
        // cases apart.
        header(208, ++number, "2026-07-31", kUser, 1);
        setRights(c.rights);
        user.questions.clear();
        TfrmDocAmort w;
        w.Prepare(208, number);
        ASSERT_TRUE(w.btnZakljucaj->isChecked());
        EXPECT_FALSE(w.btnNovaStavka->isEnabled());
        w.btnZakljucaj->trigger();
        // Without the unlock right, no question is asked and the lock, its checked button and the
        // disabled item commands all stay. With it, one confirmation is asked and everything flips
        // back.
        EXPECT_EQ(scalar("SELECT FLAG FROM OSDOK WHERE BRDOK = " + std::to_string(number)), c.flagAfter);
        EXPECT_EQ(w.btnZakljucaj->isChecked(), c.flagAfter == 1);
        EXPECT_EQ(w.btnNovaStavka->isEnabled(), c.flagAfter == 0);
        EXPECT_EQ(user.questions.size(), c.flagAfter == 0 ? 1 : 0);
        if (c.flagAfter == 0) {
            EXPECT_EQ(user.questions.front(), QStringLiteral("Sigurno zelite da dozvolite izmene na dokumentu?"));
        }
    }
}

TEST_F(DocumentWindow, StoredSortThatIsNoColumnFallsBackToTheUnsortedOrder)
{
    for (const char* ib : {"30", "10"})
        asset(ib);
    header(208, 1, "2026-07-31");
    for (const char* ib : {"30", "10"})
        item(208, 1, ib);
    const QString key = QStringLiteral("Software\\TARVO Computers\\VUZ\\frmDocAmort");
    // Two stored sort values that name no item column, one of them with a statement appended. Each
    // must be ignored.
    for (const char* stored : {"OSKART.IB; DELETE FROM OS", "OSKART.NEMA_TE_KOLONE"}) {
        SCOPED_TRACE(stored);
        platform::Settings::current().setValue(platform::SettingsScope::User, key, QStringLiteral("OrderBy"),
                                         QString::fromLatin1(stored));
        platform::Settings::current().setValue(platform::SettingsScope::User, key, QStringLiteral("Strelica"), 1);
        user.messages.clear();
        TfrmDocAmort w;
        w.Prepare(208, 1);
        ASSERT_EQ(itemRows(w), 2);
        EXPECT_EQ(cell(w, 0, "IB"), QStringLiteral("30"));
        // The window falls back to the stored order: origin OSKART.OSKARTID, sort column 0, and
        // "30" first as stored.
        EXPECT_EQ(w.itemSortOrigin(), QStringLiteral("OSKART.OSKARTID"));
        EXPECT_EQ(w.sortColumn(), 0);
        // Both assets are still there, so the appended DELETE never ran; opening also reports no
        // message.
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM OS"), 2);
        EXPECT_TRUE(user.messages.empty()) << user.all().toStdString();
    }
}

}  // namespace
