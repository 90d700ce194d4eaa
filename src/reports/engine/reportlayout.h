#pragma once

#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "reports/engine/expression.h"
#include "reports/engine/reportdocument.h"
#include "reports/engine/reportengine.h"

namespace os::db {
class Dataset;
class Field;
}  // namespace os::db

namespace os::reports {

// What the expression PAGECOUNT prints while laying out; replaced by the
// number of pages once they are all laid out.
inline constexpr char kPageCountMark[] = "\x01#PC#\x01";

// One run of laying out a definition into a ReportDocument: walks the master
// dataset with its groups and sub-details, prints bands into columns and
// pages, and keeps the aggregates of the expressions.
class ReportLayout : public ExpressionEnvironment {
public:
    struct Inputs {
        const ReportDefinition* definition = nullptr;
        QMap<QString, db::Dataset*> datasets;
        const ReportHandlers* handlers = nullptr;
        ReportSystemValues system;
        std::function<void(const BandDef&, db::Dataset&)> beforeSubDetail;
        QString pictureFolder;
        // Set: every finished page is handed over (the document's last page,
        // numbered from 0) and then dropped, so that only one page is held.
        std::function<void(ReportDocument& doc, int page)> pageDone;
        // Only the page breaks count: texts that cannot change a band's
        // height are not laid out (the first pass of a report that prints
        // its page count).
        bool countOnly = false;
    };

    explicit ReportLayout(Inputs inputs);
    ~ReportLayout() override;

    // False when the report prints nothing (no data and not printed when empty).
    bool run(ReportDocument& doc);
    QStringList warnings() const { return warnings_; }
    int pagesLaidOut() const { return page_ + 1; }

    std::optional<ReportValue> fieldValue(const QString& dataset, const QString& field) const override;

    // Page geometry from the page record (96-dpi pixels, paper without margins).
    static QPageLayout pageLayoutOf(const ReportPage& page);

private:
    struct Control;
    struct Band;
    struct Metrics;

    void prepareBands();
    void prepareControls();
    int bandIndex(const QString& name) const;
    int fontIndex(const FontSpec& fontValue);
    const Metrics& metrics(int font);
    db::Dataset* findDataset(const ComponentRef& ref) const;
    db::Field* findField(db::Dataset* ds, const QString& name) const;
    std::shared_ptr<const QImage> loadPicture(const QString& file);

    // Walking.
    void runMaster();
    void runDetailRecord();
    void runSubDetails(int masterBand);
    void runSubDetail(int band);
    void groupsChanged(int fromLevel, int row);
    void startGroups(int fromLevel);
    void endGroups(int fromLevel);

    // Pages and bands.
    void newPage();
    void finishPage();
    void nextColumnOrPage();
    bool printBand(int band, bool fullWidth = false);
    void printChildren(int band, bool fullWidth);
    double bandLeft(bool fullWidth) const;
    double bandWidth(bool fullWidth) const;
    void renderControl(Control& c, std::vector<PageItem>& out, double& bottom);
    void renderText(Control& c, const QString& text, std::vector<PageItem>& out, double& bottom);
    void addFrame(const FrameSpec& frame, const QRectF& r, std::vector<PageItem>& out);
    QString controlText(Control& c, bool& print);
    bool fire(const EventRef& ref, ReportEvent& ev) const;
    void warn(const QString& text);

    Inputs in_;
    const ReportDefinition& def_;
    ReportDocument* doc_ = nullptr;
    std::vector<Band> bands_;
    std::vector<Control> controls_;
    std::vector<std::unique_ptr<Metrics>> metrics_;
    QHash<QString, std::shared_ptr<const QImage>> pictures_;
    mutable QHash<QString, db::Field*> fieldCache_;
    QStringList warnings_;

    db::Dataset* master_ = nullptr;
    int detail_ = -1, pageHeader_ = -1, pageFooter_ = -1, title_ = -1, summary_ = -1, columnHeader_ = -1,
        overlay_ = -1;
    std::vector<int> groups_;      // group bands, outer first
    std::vector<int> subDetails_;  // in record order

    // Page state (96-dpi pixels).
    QSizeF pageSize_;
    double marginLeft_ = 0, marginTop_ = 0, marginRight_ = 0, marginBottom_ = 0;
    double y_ = 0;
    double columnTop_ = 0;
    double bottomLimit_ = 0;
    int column_ = 0;
    int columns_ = 1;
    int page_ = -1;
    bool pageHasBody_ = false;
    bool inPageBreak_ = false;
    int detailNo_ = 0;
    int detailCount_ = 0;
};

}  // namespace os::reports
