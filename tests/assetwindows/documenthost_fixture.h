#pragma once

// What the tests of the windows an asset document opens share: the client
// fixture over clean documents and a small document window standing in for
// the document form.

#include <gtest/gtest.h>

#include <QAction>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "assets/documenthost.h"
#include "assetwindows/clientfixture.h"
#include "fb/value.h"

namespace os::db {
class SqlDataset;
}
namespace os::forms {
class DbGrid;
}

namespace os::test::docwin {

// One column of the stand-in document's item grid.
struct ItemColumn {
    const char* field;
    const char* title;
    bool writable;
};

// The item grid of a kind as the document form lays it out: its columns in
// order, the ones users type into marked writable.
std::vector<ItemColumn> itemColumnsOf(int kind);

// A document window over the OSKART rows of one document, with the item
// grid of its kind.
class TestDocumentHost : public QWidget, public assets::AssetDocumentHost {
public:
    TestDocumentHost(int kind, std::int64_t number, std::optional<fb::Date> date,
                     const std::vector<ItemColumn>& columns);
    ~TestDocumentHost() override;

    QWidget* documentWindow() override { return this; }
    int documentKind() const override { return kind_; }
    std::int64_t documentNumber() const override { return number_; }
    std::optional<fb::Date> documentDate() const override { return date_; }
    db::Dataset* itemsDataset() override;
    forms::DbGrid* itemsGrid() override { return grid; }
    QAction* refreshAction() override { return refresh; }
    int VetoNewItem() override { return veto; }
    void itemAdded(std::int64_t oskartid) override;
    void setDocumentCaption(const QString& text) override { caption = text; }

    db::SqlDataset* items = nullptr;
    forms::DbGrid* grid = nullptr;
    QAction* refresh = nullptr;
    int veto = 0;
    int refreshes = 0;
    std::vector<std::int64_t> added;
    QString caption;

private:
    int kind_;
    std::int64_t number_;
    std::optional<fb::Date> date_;
};

// A fresh register and document tables on one installation per suite,
// logged in as user 1 with every right.
class DocumentWindowTest : public ClientFixture {
protected:
    std::vector<std::string> emptiedTables() const override { return {"OSKART", "OSDOK", "OS", "AMG", "AMGP"}; }
    void prepareWork() override {}

    static void document(int kind, std::int64_t number, const std::string& date, int flag = 0);
};

// Numbers compared by value ("20" equals "20.000").
double number(const std::string& text);

}  // namespace os::test::docwin
