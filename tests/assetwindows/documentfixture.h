#pragma once

// The client fixture for the document window tests: clean asset documents,
// no date lock, the titles of the progress shown kept.

#include <gtest/gtest.h>

#include <string>

#include "assets/core/assetdocument.h"
#include "assets/pradokument.h"
#include "assetwindows/clientfixture.h"
#include "db/datasetsql.h"
#include "base/progress.h"
#include "forms/dbgrid.h"

namespace doctest {

namespace db = os::db;

namespace base = os::base;
namespace platform = os::platform;
namespace fb = os::fb;

// Keeps the titles of the progress shown.
class ProgressTitles : public base::Progress {
public:
    void show(const QString& title, const QString&, bool, bool, int, int, int) override { titles << title; }
    void step(const QString&, bool) override {}
    void hide() override {}
    bool stopped() const override { return false; }
    QStringList titles;
};

constexpr int kUser = 1;
constexpr int kOtherUser = 2;

class DocumentWindowTest : public os::test::ClientFixture {
public:
    // One statement on the working database, committed.
    static void execWork(const std::string& sql) { exec(sql); }

protected:
    void SetUp() override
    {
        previousProgress_ = base::installProgress(&progress);
        ClientFixture::SetUp();
    }

    void TearDown() override
    {
        ClientFixture::TearDown();
        base::installProgress(previousProgress_);
    }

    std::vector<std::string> emptiedTables() const override { return {"OSKART", "OSDOK", "OS", "AMG"}; }
    void prepareWork() override
    {
        setParameter("zabranapodatumu", "0");
        setParameter("mesec_dan", "0");
    }

    // Every letter but one.
    static db::RightRow without(char letter)
    {
        db::RightRow r{1, 1, 1, 1, 1};
        switch (letter) {
        case 'V': r.v = 0; break;
        case 'I': r.i = 0; break;
        case 'M': r.m = 0; break;
        case 'D': r.d = 0; break;
        default: r.p = 0; break;
        }
        return r;
    }

    // An asset of the book group A20 (20 % a year).
    static void asset(const std::string& ib, int kom = 1, const std::string& nabvred = "1200",
                      const std::string& datnab = "2026-01-05")
    {
        if (scalar("SELECT COUNT(*) FROM AMG WHERE AMGID = 'A20'") == 0)
            exec("INSERT INTO AMG (AMGID, NAZIV, STOPA) VALUES ('A20', 'Oprema', 20)");
        exec("INSERT INTO OS (IB, NAZIV, AMG, KOM, NABVRED, OTPVRED, DATNAB) VALUES ('" + ib + "', 'Sredstvo " + ib +
             "', 'A20', " + std::to_string(kom) + ", " + nabvred + ", 0, '" + datnab + "')");
    }
    static void header(int kind, int number, const std::string& date, int zapid = kUser, int flag = 0)
    {
        exec("INSERT INTO OSDOK (VRDOK, BRDOK, DATUM, ZAPID, FLAG, DUGUJE, POTRAZUJE, PRETDUG, PRETPOT, KONACNI) "
             "VALUES (" + std::to_string(kind) + ", " + std::to_string(number) + ", '" + date + "', " +
             std::to_string(zapid) + ", " + std::to_string(flag) + ", 0, 0, 0, 0, 0)");
    }
    // An item as the picker adds it.
    std::int64_t item(int kind, int number, const std::string& ib, const os::assets::ItemEntry& entry = {})
    {
        std::int64_t key = 0;
        const auto r = os::assets::addDocumentItem(dm->context(), kind, number, ib, entry, &key);
        EXPECT_TRUE(r.ok()) << r.message;
        return key;
    }

    // The value shown in the grid's cell of a field on a row.
    static QString cell(os::assets::TpraDokument& w, int row, const char* field)
    {
        const int c = w.dbgStavke->findColumn(QString::fromLatin1(field));
        return c < 0 ? QStringLiteral("<no column>") : w.dbgStavke->datasetModel()->cellText(row, c);
    }
    static int itemRows(os::assets::TpraDokument& w)
    {
        w.qryStav->fetchAll();
        return w.qryStav->rowCount();
    }

    ProgressTitles progress;

private:
    base::Progress* previousProgress_ = nullptr;
};

}  // namespace doctest
