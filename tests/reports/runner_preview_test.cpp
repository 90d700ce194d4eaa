// The preview window: page navigation and zoom over a prepared report.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>

#include "db/memdataset.h"
#include "reports/engine/parser.h"
#include "reports/engine/reportengine.h"
#include "reports/reportpreviewwindow.h"
#include "support/qtapp.h"

using namespace os;
using namespace os::reports;

namespace {

// Widgets need a QApplication before anything makes a lesser application
// object, so it is made before the first test of this program runs.
struct WidgetApplication : ::testing::Environment {
    void SetUp() override { os::test::ensureApplication<QApplication>(); }
};
// Registering from a namespace-scope initializer adds the environment before the tests start;
// gtest takes ownership of the pointer.
const auto* const kWidgetApplication = ::testing::AddGlobalTestEnvironment(new WidgetApplication);

}  // namespace

TEST(ReportPreview, NavigatesPagesAndZooms)
{
    // Fails at once if some other object made a non-widget application first, because the preview
    // window cannot be built without a QApplication.
    ASSERT_TRUE(qobject_cast<QApplication*>(QCoreApplication::instance()));
    const auto parsed = ReportParser().parse({
        QString::fromUtf8("rpt(TQuickRep)=&poPortrait@A4[2100x2970,100x100,100x100]Arial\u00bb0@10[]238#1{1}T!"),
        "det(TQRBand)=rbDetail[40]{000010}",
        "txt(TQRDBText)=det@0,0[200x17]${10011}N!",
        "q(TpFIBDataSet)=1[FIBDatabase]{1}",
    });
    ASSERT_TRUE(parsed.ok);
    db::MemDataset rows;
    rows.addField("N", db::FieldType::String, 10);
    rows.open();
    // Eighty one-field rows make the detail band run over at least three pages, which the steps
    // below need so that the first, second, second-to-last and last pages can differ.
    for (int i = 0; i < 80; ++i)
        rows.appendRecord({fb::Value{std::to_string(i)}});
    ReportEngine engine(parsed.definition);
    engine.setDataset("q", &rows);
    ASSERT_TRUE(engine.prepare());
    const int pages = engine.pageCount();
    ASSERT_GE(pages, 3);

    ReportPreviewWindow w(engine, "Probni");
    struct Step {
        // Pointer to a navigation slot, called as (w.*action)(), so each step is data in the table
        // below.
        void (ReportPreviewWindow::*action)();
        int page;
    };
    // Steps run in order, and each one starts from the page the previous step left. That is why
    // the first previousPage shows clamping at page 0 and the nextPage after lastPage shows
    // clamping at the end.
    const Step steps[] = {
        {&ReportPreviewWindow::previousPage, 0},  // stays on the first
        {&ReportPreviewWindow::nextPage, 1},
        {&ReportPreviewWindow::lastPage, pages - 1},
        {&ReportPreviewWindow::nextPage, pages - 1},  // stays on the last
        {&ReportPreviewWindow::previousPage, pages - 2},
        {&ReportPreviewWindow::firstPage, 0},
    };
    for (const auto& s : steps) {
        (w.*s.action)();
        EXPECT_EQ(w.page(), s.page);
        bool labelled = false;
        for (QLabel* l : w.findChildren<QLabel*>())
            labelled = labelled || l->text() == QStringLiteral("Strana %1 od %2").arg(s.page + 1).arg(pages);
        EXPECT_TRUE(labelled) << s.page;
    }

    // The widest pixmap among the window's labels is taken as the rendered page width.
    auto pixmapWidth = [&w] {
        int widest = 0;
        for (QLabel* l : w.findChildren<QLabel*>())
            widest = std::max(widest, l->pixmap().width());
        return widest;
    };
    const int base = pixmapWidth();
    EXPECT_NEAR(base, 794, 2);  // A4 at 96 dpi
    w.zoomIn();
    // One zoom step scales by 1.25, so a 794-pixel page becomes about 992.
    EXPECT_NEAR(pixmapWidth(), base * 1.25, 2);
    // Twenty steps in either direction go well past the limits, so zoom is seen to stop at 4.0 and
    // at 0.25.
    for (int i = 0; i < 20; ++i)
        w.zoomIn();
    EXPECT_DOUBLE_EQ(w.zoom(), 4.0);
    for (int i = 0; i < 20; ++i)
        w.zoomOut();
    EXPECT_DOUBLE_EQ(w.zoom(), 0.25);
}
