// The document window and the asset picker together: "Nova stavka" opens the
// picker over the window's items and what it adds shows in the window.

#include <QApplication>
#include <QTimer>

#include "assets/osdockinds.h"
#include "assets/searchos.h"
#include "db/memdataset.h"
#include "documentfixture.h"

namespace {

using namespace doctest;
using os::assets::TfrmSearchOS;

class DocumentPicker : public DocumentWindowTest {};

// Returns the first visible search window among the top-level widgets, or nullptr when none is
// open.
TfrmSearchOS* shownPicker()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* p = qobject_cast<TfrmSearchOS*>(w); p && p->isVisible())
            return p;
    return nullptr;
}

TEST_F(DocumentPicker, DisposalItemAddedThroughThePickerShowsInTheWindow)
{
    asset("A", 3);
    header(203, 1, "2026-07-31");
    os::assets::TfrmOSDocRashod w;
    w.Prepare(203, 1);
    const QString caption = w.windowTitle();
    bool picked = false;
    // Queued with zero delay, this callback runs from the event loop that btnNovaStavka's trigger
    // keeps running while the picker is open. picked shows it ran before the trigger returned.
    QTimer::singleShot(0, [&] {
        TfrmSearchOS* picker = shownPicker();
        ASSERT_NE(picker, nullptr);
        // While the picker is open, the caption carries the document number; afterwards it returns
        // to what it was.
        EXPECT_EQ(w.windowTitle(), caption + QStringLiteral(" br. 1"));
        ASSERT_TRUE(picker->qryOS->locate(QStringLiteral("IB"), {fb::Value(std::string("A"))}));
        // Choosing the row proposes RASHKOL 1 in the entry table before btnDodajClick adds the
        // item.
        picker->ChooseRow();
        EXPECT_EQ(picker->tblUnos->fieldByName(QStringLiteral("RASHKOL")).asString().toDouble(), 1.0);
        EXPECT_TRUE(picker->btnDodajClick());
        picked = true;
        picker->close();
    });
    w.btnNovaStavka->trigger();
    EXPECT_TRUE(picked);
    EXPECT_TRUE(user.texts(base::MessageKind::Error).isEmpty()) << user.all().toStdString();
    ASSERT_EQ(itemRows(w), 1);
    EXPECT_EQ(cell(w, 0, "KOL").toDouble(), 3.0);  // "Na stanju"
    EXPECT_EQ(cell(w, 0, "RASHKOL").toDouble(), 1.0);
    EXPECT_EQ(w.windowTitle(), caption);
}

}  // namespace
