// The state and turnover report windows on a logged-in client: outputs
// through the report runner and the "tcr" settings file.

#include <QGroupBox>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QToolBar>

#include "assetwindows/clientfixture.h"
#include "assets/frameos.h"
#include "db/memdataset.h"
#include "forms/framedatumi.h"
#include "reports/engine/reportengine.h"
#include "reports/windows/reportwindows.h"

namespace {

using namespace os;
using reports::TfrmIzvPrometOS;
using reports::TfrmIzvStanjeOS;

// Text files without a dialog: the save dialog answers with a fixed file.
class FileOutput : public reports::ReportOutput {
public:
    // The file name returned to every save request.
    explicit FileOutput(QString file) : file_(std::move(file)) {}
    // No default printer is offered.
    bool defaultPrinterAvailable() override { return false; }
    // Keeps the engine's plain text so a test can look into a preview; the empty return is the
    // preview's result.
    QString preview(reports::ReportEngine& engine, const QString&, const QString&, int) override
    {
        previewed = engine.plainText();
        return {};
    }
    // Printing yields no result.
    std::optional<QString> print(reports::ReportEngine&, const QString&, int, bool) override { return std::nullopt; }
    // Every save request gets the fixed file, whatever the title, filter or default name.
    QString askSaveFile(const QString&, const QString&, const QString&, const QString&) override { return file_; }
    QString previewed;

private:
    QString file_;
};

class ReportWindows : public test::ClientFixture {
protected:
    void prepareWork() override
    {
        ClientFixture::prepareWork();
        // Subgroups and groups of kind 7 are cleared, so G1 with subgroup 5 is the only grouping
        // the report can show.
        exec("DELETE FROM PODGRUPA");
        exec("DELETE FROM GRUPA WHERE VRSTA = 7");
        // One asset R-01, bought for 900 by document 200/1 on 2026-02-01; the dates tested fall
        // before and after that day.
        for (const char* sql : {
                 "INSERT INTO AMG (AMGID, NAZIV, STOPA) VALUES ('A20', 'Oprema', 20)",
                 "INSERT INTO GRUPA (GRUPAID, NAZIV, VRSTA) VALUES ('G1', 'Racunari', 7)",
                 "INSERT INTO PODGRUPA (GRUPAID, PODGRUPAID, NAZIV) VALUES ('G1', 5, 'Laptopovi')",
                 "INSERT INTO OS (IB, NAZIV, AMG, GRUPAID, PODGRUPA, KOM, NABVRED) "
                 "VALUES ('R-01', 'Laptop', 'A20', 'G1', 5, 1, 900)",
                 "INSERT INTO OSDOK (VRDOK, BRDOK, DATUM, DUGUJE, POTRAZUJE) VALUES (200, 1, '2026-02-01', 900, 0)",
                 "INSERT INTO OSKART (OSKARTID, VRDOK, BRDOK, IB, KOL, NABVRED, OTPVRED) "
                 "VALUES (1, 200, 1, 'R-01', 1, 900, 0)",
             })
            exec(sql);
    }

    // Gives the window both attachments, the message sink and the output, so a run writes through
    // FileOutput instead of a dialog.
    reports::ReportRunContext context(reports::ReportOutput* output)
    {
        reports::ReportRunContext cx;
        cx.config = &dm->connections().config().attachment();
        cx.work = &dm->connections().work().attachment();
        cx.messages = &dm->context().messages;
        cx.output = output;
        return cx;
    }

    static std::string readAll(const QString& file)
    {
        QFile f(file);
        // A file that cannot be opened reads as empty, so the later find checks fail instead of
        // the test stopping.
        return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string();
    }
};

TEST_F(ReportWindows, StateWindowWritesItsReportAsText)
{
    TfrmIzvStanjeOS w;
    EXPECT_EQ(w.DateNaDan->date(), QDate::currentDate());
    EXPECT_EQ(w.cobGrupisati1->currentIndex(), 0);
    EXPECT_EQ(w.cobSortirati1->currentIndex(), 1);
    EXPECT_TRUE(w.btnLinija->isChecked());
    EXPECT_FALSE(w.btnBezNule->isChecked());
    EXPECT_FALSE(w.btnExportXLS->isVisible());

    const QString file = QString::fromStdString(settingsDir.path().string()) + QStringLiteral("/stanje.txt");
    FileOutput out(file);
    w.setRunContext(context(&out));
    w.DateNaDan->setDate(QDate(2026, 6, 30));
    // Grouping choice 5 groups by group and subgroup, as the check on groupColumns confirms.
    w.cobGrupisati1->setCurrentIndex(5);
    w.btnExportTXT->trigger();
    // 0 from lastResult marks a successful run; on failure the user messages are printed.
    EXPECT_EQ(w.lastResult(), 0) << user.all().toStdString();
    const std::string text = readAll(file);
    // The date appears in the title as dd.MM.yyyy.
    EXPECT_NE(text.find("Knjigovodstveno stanje osnovnih sredstava na dan 30.06.2026"), std::string::npos) << text;
    EXPECT_NE(text.find("R-01"), std::string::npos);
    EXPECT_NE(text.find("Laptopovi"), std::string::npos);  // the subgroup band
    EXPECT_NE(text.find("900.00"), std::string::npos);
    EXPECT_EQ(w.groupColumns().join(';').toStdString(), "GRUPAID;PODGRUPA");

    // A day before the acquisition: the asset is there with 0, or left out.
    w.DateNaDan->setDate(QDate(2026, 1, 31));
    // On 31 January, before the purchase on 1 February, the asset is still listed but with 0.00.
    w.btnPreview->trigger();
    EXPECT_EQ(w.RxData->rowCount(), 1);
    EXPECT_EQ(w.RxData->text(0, w.RxData->fieldByName("NABAVNAVREDNOST").index()).toStdString(), "0.00");
    // With zero rows left out, the same date gives an empty result.
    w.btnBezNule->setChecked(true);
    w.btnPreview->trigger();
    EXPECT_EQ(w.RxData->rowCount(), 0);
    EXPECT_NE(out.previewed.indexOf(QStringLiteral("31.01.2026")), -1);
}

TEST_F(ReportWindows, SettingsFileRestoresTheChoicesAndSkipsStaleOnes)
{
    const QString file = QString::fromStdString(settingsDir.path().string()) + QStringLiteral("/stanje.tcr");
    {
        TfrmIzvStanjeOS w;
        w.DateNaDan->setDate(QDate(2025, 12, 31));
        w.cobGrupisati1->setCurrentIndex(5);
        w.cobSortirati1->setCurrentIndex(2);
        w.btnBezNule->setChecked(true);
        w.btnLinija->setChecked(false);
        w.edtNaslov->setText(QStringLiteral("Popis"));
        // Ticking the third new-page entry is read back below as NewPage::BothGroups.
        w.clbNovaStrana->item(2)->setCheckState(Qt::Checked);
        assets::TFrameOS::choose(w.FrameOS1->cobGrupa, QStringLiteral("G1"));
        // The subgroup combo holds only the chosen group's subgroups, so they are loaded before
        // subgroup 5 is chosen.
        w.FrameOS1->loadSubgroups();
        ASSERT_TRUE(assets::TFrameOS::choose(w.FrameOS1->cobPodgrupa, 5));
        ASSERT_TRUE(w.saveSettings(file));
    }
    TfrmIzvStanjeOS w;
    // loadSettings returns 0 once the file has been read, and -1 when it does not exist.
    EXPECT_EQ(w.loadSettings(file), 0);
    EXPECT_EQ(w.DateNaDan->date(), QDate(2025, 12, 31));
    EXPECT_EQ(w.cobGrupisati1->currentIndex(), 5);
    EXPECT_EQ(w.cobSortirati1->currentIndex(), 2);
    EXPECT_TRUE(w.btnBezNule->isChecked());
    EXPECT_FALSE(w.btnLinija->isChecked());
    EXPECT_EQ(w.edtNaslov->text().toStdString(), "Popis");
    EXPECT_EQ(w.newPage(), reports::NewPage::BothGroups);
    EXPECT_EQ(w.FrameOS1->cobGrupa->currentData().toString().toStdString(), "G1");
    // The subgroups followed the group before the subgroup was chosen.
    EXPECT_EQ(w.FrameOS1->cobPodgrupa->currentText().toStdString(), "Laptopovi");
    const auto f = w.filter();
    ASSERT_TRUE(f.podgrupa.has_value());
    EXPECT_EQ(*f.podgrupa, 5);

    // A key no longer listed and an index out of range are skipped.
    const QString stale = QString::fromStdString(settingsDir.path().string()) + QStringLiteral("/stale.tcr");
    {
        QFile out(stale);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        // Each line is "key@True@value": a value the combo does not hold, grouping index 17, an
        // unknown key and text that is not a date.
        out.write("cobAMG@True@NEMA\ncobGrupisati1@True@17\nnepostojeci@True@1\nDateNaDan@True@nije datum\n");
    }
    // mnuNew puts the window back to its defaults, so every skipped line leaves a default value
    // behind.
    w.mnuNew->trigger();
    EXPECT_EQ(w.loadSettings(stale), 0);
    EXPECT_FALSE(w.FrameOS1->cobAMG->currentData().isValid());
    EXPECT_EQ(w.cobGrupisati1->currentIndex(), 0);
    EXPECT_EQ(w.DateNaDan->date(), QDate::currentDate());
    EXPECT_EQ(w.loadSettings(file + QStringLiteral(".nema")), -1);
    EXPECT_TRUE(user.messages.empty()) << user.all().toStdString();
}

TEST_F(ReportWindows, TurnoverWindowStartsOnTheBusinessYear)
{
    // Business year 2026 makes the period start on 1 January 2026 and end today.
    dm->login().businessYear = 2026;
    TfrmIzvPrometOS w;
    EXPECT_EQ(w.FrameDatumi->odDana(), QDate(2026, 1, 1));
    EXPECT_EQ(w.FrameDatumi->doDana(), QDate::currentDate());
    EXPECT_TRUE(w.gbxGroupSort->isHidden());
    // The turnover window offers four grouping choices.
    EXPECT_EQ(w.cobGrupisati1->count(), 4);

    const QString file = QString::fromStdString(settingsDir.path().string()) + QStringLiteral("/promet.txt");
    FileOutput out(file);
    w.setRunContext(context(&out));
    w.FrameDatumi->setDoDana(QDate(2026, 12, 31));
    w.btnExportTXT->trigger();
    EXPECT_EQ(w.lastResult(), 0) << user.all().toStdString();
    const std::string text = readAll(file);
    EXPECT_NE(text.find("Pregled dokumenata u periodu od 01.01.2026 do 31.12.2026"), std::string::npos) << text;
    EXPECT_NE(text.find("900.00"), std::string::npos);

    // A period that ends before it starts is refused with a word.
    w.FrameDatumi->setDoDana(QDate(2025, 1, 1));
    // The end 1 January 2025 lies before the start 1 January 2026, so the run is refused with
    // exactly one error message.
    w.btnExportTXT->trigger();
    EXPECT_EQ(user.texts(base::MessageKind::Error).size(), 1) << user.all().toStdString();
}

}  // namespace
