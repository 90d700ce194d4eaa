/*
 * Turns a parsed report definition and its opened datasets into pages of drawable items (text,
 * rich text, images, shapes, barcodes, fills and lines). run() sets up the page geometry and the
 * master dataset, then builds index tables of bands and controls; prepareControls relies on the
 * band indices prepareBands made. It then walks the master rows, opening and closing groups,
 * printing the detail and sub-detail bands, and ends with the summary. printBand renders a band's
 * controls at band-local positions, decides page or column breaks by comparing y_ with
 * bottomLimit_, and shifts the items onto the page. Expressions evaluate against this object,
 * which answers their field lookups.
 */
#include "reports/engine/reportlayout.h"

#include <QDir>
#include <QFileInfo>
#include <QPageSize>
#include <QTextDocument>

#include <algorithm>
#include <cmath>

#include "db/dataset.h"
#include "db/field.h"
#include "reports/engine/barcode.h"
#include "reports/engine/conversion.h"
#include "reports/engine/displaymask.h"
#include "reports/engine/richtext.h"

namespace os::reports {

namespace {

// Every layout position and size is in pixels at this density. Fonts are measured on a device
// kMeasureScale times finer and divided back down.
constexpr double kPixelsPerInch = 96.0;
// Text is measured on a finer grid than it is placed, so that widths do not
// carry screen hinting into printed pages.
constexpr double kMeasureScale = 8.0;

// Converts tenths of a millimetre (254 to the inch) to layout pixels; for example, 100 tenths (10
// mm) gives 100 / 254 * 96 ≈ 37.8.
double tenthsToPixels(int tenths)
{
    return tenths / 254.0 * kPixelsPerInch;
}

// A size of zero or less falls back to 8 points, so a font spec without a size still gives
// readable text.
QFont qfontOf(const FontSpec& fontValue)
{
    QFont f(fontValue.name);
    f.setPointSizeF(fontValue.size > 0 ? fontValue.size : 8);
    f.setBold(fontValue.bold);
    f.setItalic(fontValue.italic);
    f.setUnderline(fontValue.underline);
    f.setStrikeOut(fontValue.strikeOut);
    return f;
}

// Any style not listed here, the solid one included, draws as a solid line.
Qt::PenStyle penStyleOf(PenStyle s)
{
    switch (s) {
    case PenStyle::Dash: return Qt::DashLine;
    case PenStyle::Dot: return Qt::DotLine;
    case PenStyle::DashDot: return Qt::DashDotLine;
    case PenStyle::DashDotDot: return Qt::DashDotDotLine;
    case PenStyle::Clear: return Qt::NoPen;
    default: return Qt::SolidLine;
    }
}

QPen qpenOf(const PenSpec& p)
{
    QPen pen(colorOf(p.color));
    // Widths below 1 are raised to 1, so a pen with width 0 still draws one pixel wide.
    pen.setWidthF(std::max(p.width, 1));
    pen.setStyle(penStyleOf(p.style));
    return pen;
}

// Clear gives no fill, and any style not listed gives a solid fill in the spec's color.
QBrush qbrushOf(const BrushSpec& b)
{
    Qt::BrushStyle style = Qt::SolidPattern;
    switch (b.style) {
    case BrushStyle::Clear: style = Qt::NoBrush; break;
    case BrushStyle::Horizontal: style = Qt::HorPattern; break;
    case BrushStyle::Vertical: style = Qt::VerPattern; break;
    case BrushStyle::FDiagonal: style = Qt::FDiagPattern; break;
    case BrushStyle::BDiagonal: style = Qt::BDiagPattern; break;
    case BrushStyle::Cross: style = Qt::CrossPattern; break;
    case BrushStyle::DiagCross: style = Qt::DiagCrossPattern; break;
    default: break;
    }
    return QBrush(colorOf(b.color), style);
}

// Maps the definition's numeric paper code to a Qt page size. 1 and 2 both give Letter, 3 and 17
// both give Tabloid, and any code not listed gives A4.
QPageSize::PageSizeId pageSizeIdOf(int paper)
{
    switch (paper) {
    case 1: case 2: return QPageSize::Letter;
    case 3: return QPageSize::Tabloid;
    case 4: return QPageSize::Ledger;
    case 5: return QPageSize::Legal;
    case 6: return QPageSize::Statement;
    case 7: return QPageSize::Executive;
    case 8: return QPageSize::A3;
    case 11: return QPageSize::A5;
    case 12: return QPageSize::JisB4;
    case 13: return QPageSize::JisB5;
    case 14: return QPageSize::Folio;
    case 15: return QPageSize::Quarto;
    case 16: return QPageSize::Imperial10x14;
    case 17: return QPageSize::Tabloid;
    case 19: return QPageSize::Envelope9;
    case 20: return QPageSize::Envelope10;
    case 21: return QPageSize::Envelope11;
    case 22: return QPageSize::Envelope12;
    case 23: return QPageSize::Envelope14;
    case 24: return QPageSize::ArchC;
    case 25: return QPageSize::ArchD;
    case 26: return QPageSize::ArchE;
    default: return QPageSize::A4;
    }
}

// Greedy word wrap at width; a word wider than the line is cut.
QStringList wrapLine(const QString& line, double width, const std::function<double(const QString&)>& measure)
{
    // An empty line, or one that fits whole, comes back unchanged. An empty line thus still yields
    // one empty output line.
    if (line.isEmpty() || measure(line) <= width)
        return {line};
    QStringList out;
    QString current;
    // Splitting on single spaces turns runs of spaces into empty words, which stay as extra spaces
    // when the candidate is joined back together.
    const QStringList words = line.split(u' ');
    for (const QString& word : words) {
        const QString candidate = current.isEmpty() ? word : current + u' ' + word;
        // Words join the current line while the joined text still fits. At the first word that
        // does not fit, the current line is emitted and that word starts the next line.
        if (measure(candidate) <= width) {
            current = candidate;
            continue;
        }
        if (!current.isEmpty())
            out << current;
        current = word;
        // A word wider than the line on its own is cut. n shrinks from size - 1 until the prefix
        // fits or n reaches 1, so each pass emits at least one character and the loop ends. With
        // characters 10 wide and a width of 30, "abcdefg" gives "abc", then "def", and "g" carries
        // on.
        while (current.size() > 1 && measure(current) > width) {
            qsizetype n = current.size() - 1;
            while (n > 1 && measure(current.left(n)) > width)
                --n;
            out << current.left(n);
            current = current.mid(n);
        }
    }
    // The unfinished last line is kept. An output that would otherwise be empty still gets one
    // line, so callers always receive at least one line.
    if (!current.isEmpty() || out.isEmpty())
        out << current;
    return out;
}

}  // namespace

// Measurements of one font, taken on the fine measuring device and divided by kMeasureScale back
// to layout pixels. Single ASCII characters cache their width in ascii on first use, which is why
// the array is mutable inside a const method. Longer strings are measured on every call.
struct ReportLayout::Metrics {
    explicit Metrics(const QFont& f, const QPaintDevice* device) : fm(f, device)
    {
        ascent = fm.ascent() / kMeasureScale;
        height = fm.height() / kMeasureScale;
    }
    double width(const QString& s) const
    {
        if (s.size() == 1) {
            const char16_t c = s.at(0).unicode();
            if (c < 128) {
                double& w = ascii[c];
                // -1 marks a character not measured yet; any real width is zero or more.
                if (w < 0)
                    w = fm.horizontalAdvance(s) / kMeasureScale;
                return w;
            }
        }
        return fm.horizontalAdvance(s) / kMeasureScale;
    }
    QFontMetricsF fm;
    double ascent = 0;
    double height = 0;
    // Sixteen groups of eight give all 128 entries, each starting at -1.
    mutable double ascii[128] = {
#define M8 -1, -1, -1, -1, -1, -1, -1, -1
        M8, M8, M8, M8, M8, M8, M8, M8, M8, M8, M8, M8, M8, M8, M8, M8
#undef M8
    };
};

// Layout state per definition control, kept in the same order as def_.controls. band is -1 when
// the parent band is not found, and font is an index into the document's fonts. expr carries the
// aggregate state of a sum between prints. A code that does not depend on the current row is
// encoded once into staticCode.
struct ReportLayout::Control {
    const ControlDef* def = nullptr;
    int band = -1;
    int font = -1;
    QColor color;
    Expression expr;
    int masterBand = -1;  // the band whose prints feed the aggregates
    db::Dataset* dataset = nullptr;
    db::Field* field = nullptr;
    const ControlDef* qrCode = nullptr;  // an image control showing a 2D code
    std::shared_ptr<const BarcodeMatrix> staticCode;
    std::shared_ptr<const QImage> picture;
};

// Links between bands are indices into bands_, with -1 for none. For a group band, groupValue is
// the value the group was last opened with and groupOpen tells whether it is open now.
struct ReportLayout::Band {
    const BandDef* def = nullptr;
    std::vector<int> controls;
    std::vector<int> children;
    std::vector<int> feeds;  // controls whose aggregates count this band's prints
    int footer = -1;
    int header = -1;
    int masterBand = -1;  // sub-detail
    db::Dataset* dataset = nullptr;  // sub-detail
    Expression groupExpr;
    ReportValue groupValue;
    bool groupOpen = false;
    QColor color;
};

ReportLayout::ReportLayout(Inputs inputs) : in_(std::move(inputs)), def_(*in_.definition) {}

ReportLayout::~ReportLayout() = default;

// Each distinct text is kept once. A problem that recurs, such as a background image missing on
// every page, therefore gives a single line.
void ReportLayout::warn(const QString& text)
{
    if (!warnings_.contains(text))
        warnings_ << text;
}

// The sheet size comes from the paper code. A custom or default paper with both dimensions set
// uses those instead, in tenths of a millimetre divided by 10; for example, 2100 x 2970 gives 210
// x 297 mm.
QPageLayout ReportLayout::pageLayoutOf(const ReportPage& page)
{
    QPageSize size(pageSizeIdOf(page.paperSize));
    if ((page.paperSize == paper::Custom || page.paperSize == paper::Default) && page.pageWidth > 0
        && page.pageLength > 0)
        size = QPageSize(QSizeF(page.pageWidth / 10.0, page.pageLength / 10.0), QPageSize::Millimeter,
                         QString(), QPageSize::ExactMatch);
    // Margins are laid out by the engine itself: the device gets the whole sheet.
    return QPageLayout(size,
                       page.orientation == PageOrientation::Landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                       QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

// Looks up a band by name, ignoring case and scanning in definition order; the first match wins.
// An empty or unknown name gives -1, which callers read as "no such band".
int ReportLayout::bandIndex(const QString& name) const
{
    if (name.isEmpty())
        return -1;
    for (std::size_t i = 0; i < bands_.size(); ++i) {
        if (bands_[i].def->name.compare(name, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    }
    return -1;
}

int ReportLayout::fontIndex(const FontSpec& fontValue)
{
    // addFont returns the font's index in the document. metrics_ is grown with empty slots up to
    // that index so that metrics() can fill the slot on first use.
    const int i = doc_->addFont(qfontOf(fontValue));
    while (static_cast<int>(metrics_.size()) <= i)
        metrics_.push_back(nullptr);
    return i;
}

// Creates the Metrics of a font the first time it is asked for, then returns the cached one.
const ReportLayout::Metrics& ReportLayout::metrics(int font)
{
    auto& m = metrics_[static_cast<std::size_t>(font)];
    if (!m) {
        // The measuring device is one function-local static image shared by every layout. It has
        // 96 * 8 = 768 pixels per inch, set as lround(768 / 0.0254) = 30236 dots per metre, so
        // metrics come out eight times finer.
        static QImage device = [] {
            QImage img(1, 1, QImage::Format_Mono);
            const int dpm = static_cast<int>(std::lround(kPixelsPerInch * kMeasureScale / 0.0254));
            img.setDotsPerMeterX(dpm);
            img.setDotsPerMeterY(dpm);
            return img;
        }();
        m = std::make_unique<Metrics>(doc_->fonts[static_cast<std::size_t>(font)], &device);
    }
    return *m;
}

// An empty reference means the master dataset. Otherwise the exact key given to the engine is
// tried first. After that, any key whose last dot-separated part equals the reference's name
// (ignoring case) is accepted, so "qryX" and "Owner.qryX" find each other. Returns null when
// nothing matches.
db::Dataset* ReportLayout::findDataset(const ComponentRef& ref) const
{
    if (ref.isEmpty())
        return master_;
    if (auto it = in_.datasets.find(ref.text()); it != in_.datasets.end())
        return it.value();
    // The same dataset handed over under its plain name or with an owner.
    for (auto it = in_.datasets.begin(); it != in_.datasets.end(); ++it) {
        const QString key = it.key();
        const QString plain = key.section(u'.', -1);
        if (plain.compare(ref.name, Qt::CaseInsensitive) == 0)
            return it.value();
    }
    return nullptr;
}

db::Field* ReportLayout::findField(db::Dataset* ds, const QString& name) const
{
    if (!ds)
        return nullptr;
    // The key combines the dataset's address and the name as written, so the same field named in
    // another case gets its own entry.
    const QString key = QString::number(reinterpret_cast<quintptr>(ds)) + u'/' + name;
    if (auto it = fieldCache_.find(key); it != fieldCache_.end())
        return it.value();
    // An exact lookup comes first, then a scan that ignores case. A miss is cached as null too, so
    // a missing field is only searched for once.
    db::Field* f = ds->findField(name);
    if (!f) {
        for (db::Field* candidate : ds->fields()) {
            if (candidate->name().compare(name, Qt::CaseInsensitive) == 0)
                f = candidate;
        }
    }
    fieldCache_.insert(key, f);
    return f;
}

// Answers field references from expressions. An empty dataset name means the master dataset, and a
// field found in an active dataset gives its current value.
std::optional<ReportValue> ReportLayout::fieldValue(const QString& dataset, const QString& field) const
{
    db::Dataset* ds = dataset.isEmpty() ? master_ : findDataset(ComponentRef{{}, dataset});
    if (db::Field* f = findField(ds, field); f && ds->isActive())
        return ReportValue::fromDb(f->value());
    // Only unqualified names reach the system values, and a real field of the same name takes
    // precedence. The names are compared in upper case. PAGENUMBER is 1-based, and PAGECOUNT is
    // whatever the system values hold.
    if (dataset.isEmpty()) {
        const QString n = field.toUpper();
        if (n == QLatin1String("PAGENUMBER"))
            return ReportValue::integer(page_ + 1);
        if (n == QLatin1String("PAGECOUNT"))
            return ReportValue::integer(in_.system.pageCount);
        // DATE is midnight of the report's time, so date comparisons ignore the hour. Any other
        // name gives nullopt.
        if (n == QLatin1String("DATE"))
            return ReportValue::dateTime(QDateTime(in_.system.now.date(), QTime(0, 0)));
        if (n == QLatin1String("TIME"))
            return ReportValue::text(in_.system.now.toString(QStringLiteral("HH:mm:ss")));
        if (n == QLatin1String("DETAILNO"))
            return ReportValue::integer(detailNo_);
        if (n == QLatin1String("DETAILCOUNT"))
            return ReportValue::integer(detailCount_);
    }
    return std::nullopt;
}

std::shared_ptr<const QImage> ReportLayout::loadPicture(const QString& file)
{
    if (file.isEmpty())
        return nullptr;
    QString path = file;
    // A relative name is resolved against the picture folder when one is set. The cache is keyed
    // by the resolved path.
    if (QFileInfo(path).isRelative() && !in_.pictureFolder.isEmpty())
        path = QDir(in_.pictureFolder).filePath(file);
    if (auto it = pictures_.find(path); it != pictures_.end())
        return it.value();
    std::shared_ptr<const QImage> img;
    if (QFileInfo::exists(path)) {
        auto loaded = std::make_shared<QImage>(path);
        if (!loaded->isNull())
            img = loaded;
    }
    // A file that is missing or cannot be read is cached as null, so it is warned about once and
    // never loaded again.
    if (!img)
        warn(QStringLiteral("picture '%1' not found").arg(file));
    pictures_.insert(path, img);
    return img;
}

void ReportLayout::prepareBands()
{
    // The first pass creates one Band per definition band, in the same order. Indices therefore
    // match def_.bands, and the second pass can resolve names whatever order the bands were
    // defined in. Disabled bands get a slot but no links.
    for (const BandDef& b : def_.bands) {
        Band band;
        band.def = &b;
        band.color = colorOf(b.color);
        bands_.push_back(std::move(band));
    }
    for (std::size_t i = 0; i < bands_.size(); ++i) {
        Band& band = bands_[i];
        const BandDef& b = *band.def;
        if (!b.enabled)
            continue;
        const int self = static_cast<int>(i);
        switch (b.cls) {
        // Child bands are added to their parent's list in definition order, which is the order
        // they print in.
        case BandClass::ChildBand:
            if (int parent = bandIndex(b.parentBand); parent >= 0)
                bands_[static_cast<std::size_t>(parent)].children.push_back(self);
            else
                warn(QStringLiteral("%1: parent band '%2' not found").arg(b.name, b.parentBand));
            break;
        // groups_ keeps group bands in definition order, and that position is the nesting level
        // used by startGroups and endGroups, with index 0 outermost.
        case BandClass::Group:
            band.footer = bandIndex(b.footerBand);
            band.groupExpr = Expression::parse(b.expression);
            if (!band.groupExpr.isValid())
                warn(QStringLiteral("%1: expression '%2': %3").arg(b.name, b.expression, band.groupExpr.error()));
            groups_.push_back(self);
            break;
        // A sub-detail whose dataset is not found still goes into subDetails_. runSubDetail then
        // prints it only when a need-data handler supplies the rows.
        case BandClass::SubDetail:
            band.footer = bandIndex(b.footerBand);
            band.header = bandIndex(b.headerBand);
            band.masterBand = bandIndex(b.masterBand);
            band.dataset = findDataset(b.dataset);
            if (!band.dataset)
                warn(QStringLiteral("%1: dataset '%2' not opened").arg(b.name, b.dataset.text()));
            subDetails_.push_back(self);
            break;
        case BandClass::Band: {
            int* slot = nullptr;
            switch (b.type) {
            case BandType::Title: slot = &title_; break;
            case BandType::PageHeader: slot = &pageHeader_; break;
            case BandType::Detail: slot = &detail_; break;
            case BandType::PageFooter: slot = &pageFooter_; break;
            case BandType::Summary: slot = &summary_; break;
            case BandType::ColumnHeader: slot = &columnHeader_; break;
            case BandType::Overlay: slot = &overlay_; break;
            default: break;  // group footers and headers print when referred to
            }
            // Only the first enabled band of each type is used; later bands of the same type never
            // print through these slots.
            if (slot && *slot < 0)
                *slot = self;
            break;
        }
        }
    }
    // A sub-detail without a master repeats under the detail band.
    for (int sd : subDetails_) {
        // This runs after every band is classified, so detail_ is known here. With no detail band
        // the master stays -1.
        if (bands_[static_cast<std::size_t>(sd)].masterBand < 0)
            bands_[static_cast<std::size_t>(sd)].masterBand = detail_;
    }
}

// QR code controls are first collected under the lower-cased name of the image control that shows
// them; a later QR control naming the same image replaces an earlier one. Each definition control
// then gets a Control in order. This must run after prepareBands, because it reads bandIndex and
// detail_.
void ReportLayout::prepareControls()
{
    // The 2D codes show inside image controls.
    QHash<QString, const ControlDef*> codeOfImage;
    for (const ControlDef& c : def_.controls) {
        if (c.cls == ControlClass::QRCode && c.enabled)
            codeOfImage.insert(c.qr.imageControl.toLower(), &c);
    }
    for (const ControlDef& c : def_.controls) {
        Control ctl;
        ctl.def = &c;
        ctl.band = bandIndex(c.parentBand);
        const BandDef* band = ctl.band >= 0 ? bands_[static_cast<std::size_t>(ctl.band)].def : nullptr;
        // The font is the control's own when set, else its band's when set, else the report's. The
        // text color comes from the same spec.
        const FontSpec& fontValue = c.fontSet ? c.font : (band && band->fontSet ? band->font : def_.page.font);
        ctl.font = fontIndex(fontValue);
        ctl.color = colorOf(fontValue.color);
        switch (c.cls) {
        case ControlClass::Expr: {
            ctl.expr = Expression::parse(c.text);
            if (!ctl.expr.isValid())
                warn(QStringLiteral("%1: expression '%2': %3").arg(c.name, c.text, ctl.expr.error()));
            // The report itself as master sums over its detail rows.
            ctl.masterBand = c.masterControl.isEmpty() ||
                                     c.masterControl.compare(def_.page.name, Qt::CaseInsensitive) == 0
                                 ? detail_
                                 : bandIndex(c.masterControl);
            break;
        }
        case ControlClass::DBText:
        case ControlClass::DBRichText:
        case ControlClass::DBBarCode:
            // A data-aware barcode without a data source is encoded once from its stored text,
            // like a plain barcode, and never looks at a row.
            if (c.cls == ControlClass::DBBarCode && !c.data.isSet()) {
                // No data source: the stored code text prints.
                ctl.staticCode = std::make_shared<BarcodeMatrix>(encodeBarcode(c.barcode.type, c.text));
                break;
            }
            // With no dataset found, findField returns null, so this case also ends in the field
            // warning.
            ctl.dataset = findDataset(c.data.dataset);
            ctl.field = findField(ctl.dataset, c.data.field);
            if (!ctl.field)
                warn(QStringLiteral("%1: field '%2' not found").arg(c.name, c.data.field));
            break;
        case ControlClass::BarCode:
            ctl.staticCode = std::make_shared<BarcodeMatrix>(encodeBarcode(c.barcode.type, c.text));
            if (!ctl.staticCode->isValid())
                warn(QStringLiteral("%1: %2").arg(c.name, ctl.staticCode->error));
            break;
        case ControlClass::Image:
            // An image control named by a QR control shows that code instead of a picture. The
            // code is encoded once from the QR control's text.
            if (auto it = codeOfImage.find(c.name.toLower()); it != codeOfImage.end()) {
                ctl.qrCode = it.value();
                ctl.staticCode = std::make_shared<BarcodeMatrix>(encodeQrCode(ctl.qrCode->text));
                if (!ctl.staticCode->isValid())
                    warn(QStringLiteral("%1: %2").arg(ctl.qrCode->name, ctl.staticCode->error));
            } else {
                ctl.picture = loadPicture(c.pictureFile);
            }
            break;
        default:
            break;
        }
        // Every control is stored, disabled or without a band included, so indices stay aligned
        // with the definition. Only enabled controls with a known band are attached to the band's
        // list. Aggregates are fed by their master band whether or not the control is enabled.
        const int self = static_cast<int>(controls_.size());
        controls_.push_back(std::move(ctl));
        Control& stored = controls_.back();
        if (stored.band >= 0 && c.enabled)
            bands_[static_cast<std::size_t>(stored.band)].controls.push_back(self);
        if (stored.expr.hasAggregates() && stored.masterBand >= 0)
            bands_[static_cast<std::size_t>(stored.masterBand)].feeds.push_back(self);
    }
}

// Returns false when no handler is bound, and callers use that to tell "no handler" apart from
// "handler ran". The event name and the 1-based page number are filled in before the call.
bool ReportLayout::fire(const EventRef& ref, ReportEvent& ev) const
{
    if (!in_.handlers)
        return false;
    const ReportHandler* h = in_.handlers->find(ref);
    if (!h)
        return false;
    ev.event = ref.event;
    ev.page = page_ + 1;
    (*h)(ev);
    return true;
}

// ---------------------------------------------------------------- pages

double ReportLayout::bandLeft(bool fullWidth) const
{
    // Full-width bands, and single-column pages, start at the left margin. Otherwise column n
    // starts n column widths further on; with 700 pixels between the margins and 2 columns, column
    // 1 starts 350 pixels in.
    if (fullWidth || columns_ <= 1)
        return marginLeft_;
    return marginLeft_ + column_ * bandWidth(false);
}

double ReportLayout::bandWidth(bool fullWidth) const
{
    const double all = pageSize_.width() - marginLeft_ - marginRight_;
    // Each column gets an equal share of the width between the margins.
    return fullWidth || columns_ <= 1 ? all : all / columns_;
}

// Finishes the previous page first, so its footer and the pageDone hand-over happen before the
// next page exists. page_ goes up even when streaming drops finished pages.
void ReportLayout::newPage()
{
    if (page_ >= 0)
        finishPage();
    doc_->pages.emplace_back();
    ++page_;
    column_ = 0;
    pageHasBody_ = false;
    y_ = marginTop_;
    const double footer = pageFooter_ >= 0 ? bands_[static_cast<std::size_t>(pageFooter_)].def->height : 0;
    // The body must stop above the page footer, whose height is reserved on every page.
    bottomLimit_ = pageSize_.height() - marginBottom_ - footer;
    auto& items = doc_->pages.back().items;
    // The background image goes first, behind everything.
    if (!def_.page.backgroundImage.isEmpty()) {
        // The background control is found by name among all controls and drawn at its own position
        // with no band offset, so it sits under everything else on the page.
        const auto it = std::find_if(controls_.begin(), controls_.end(), [&](const Control& c) {
            return c.def->name.compare(def_.page.backgroundImage, Qt::CaseInsensitive) == 0;
        });
        if (it != controls_.end()) {
            double bottom = 0;
            std::vector<PageItem> out;
            renderControl(*it, out, bottom);
            for (auto& item : out)
                items.push_back(std::move(item));
        } else {
            warn(QStringLiteral("background image '%1' not found").arg(def_.page.backgroundImage));
        }
    }
    if (def_.page.frame.any())
        addFrame(def_.page.frame,
                 QRectF(marginLeft_, marginTop_, pageSize_.width() - marginLeft_ - marginRight_,
                        pageSize_.height() - marginTop_ - marginBottom_),
                 items);
    ReportEvent ev;
    ev.component = def_.page.name;
    fire(def_.page.onStartPage, ev);
    // While this flag is set, printBand neither breaks the page nor marks it as having a body. The
    // overlay, headers, title and reprinted group headers therefore stay on this page, and the
    // first body band never forces a break on an otherwise empty page.
    inPageBreak_ = true;
    if (overlay_ >= 0) {
        const double keep = y_;
        printBand(overlay_, true);
        // Restoring y_ lets the overlay sit on top of the bands that follow instead of pushing
        // them down.
        y_ = keep;
    }
    if (pageHeader_ >= 0)
        printBand(pageHeader_, true);
    if (page_ == 0 && title_ >= 0)
        printBand(title_, true);
    // Every column starts here, below the page header and the title; nextColumnOrPage returns y_
    // to this point.
    columnTop_ = y_;
    if (columnHeader_ >= 0)
        printBand(columnHeader_);
    for (int g : groups_) {
        const Band& band = bands_[static_cast<std::size_t>(g)];
        if (band.groupOpen && band.def->reprintOnNewPage)
            printBand(g);
    }
    inPageBreak_ = false;
}

void ReportLayout::finishPage()
{
    if (pageFooter_ >= 0) {
        const BandDef& f = *bands_[static_cast<std::size_t>(pageFooter_)].def;
        // The page footer is placed at a fixed distance above the bottom margin, however far the
        // body got.
        y_ = pageSize_.height() - marginBottom_ - f.height;
        const double limit = bottomLimit_;
        // The limit is lifted to the full page while the footer prints and then restored.
        bottomLimit_ = pageSize_.height();
        inPageBreak_ = true;
        printBand(pageFooter_, true);
        inPageBreak_ = false;
        bottomLimit_ = limit;
    }
    ReportEvent ev;
    ev.component = def_.page.name;
    fire(def_.page.onEndPage, ev);
    if (in_.pageDone) {
        // When streaming, each finished page is handed to the callback and then dropped, so
        // doc_->pages holds only the page being laid out.
        in_.pageDone(*doc_, page_);
        doc_->pages.pop_back();
    }
}

void ReportLayout::nextColumnOrPage()
{
    // Another column is taken while one is left. It restarts at columnTop_ and repeats only the
    // column header; the page header and the title are not reprinted.
    if (columns_ > 1 && column_ < columns_ - 1) {
        ++column_;
        y_ = columnTop_;
        pageHasBody_ = false;
        inPageBreak_ = true;
        if (columnHeader_ >= 0)
            printBand(columnHeader_);
        inPageBreak_ = false;
        return;
    }
    newPage();
}

// Adds one Line item for each enabled side, using the frame's pen. The coordinates are used as
// given: band-local when the frame comes from a control, since printBand shifts them later.
void ReportLayout::addFrame(const FrameSpec& frame, const QRectF& r, std::vector<PageItem>& out)
{
    if (!frame.any())
        return;
    PageItem item;
    item.kind = PageItem::Kind::Line;
    item.pen = qpenOf(frame.pen);
    auto add = [&](bool on, QLineF line) {
        if (!on)
            return;
        item.line = line;
        out.push_back(item);
    };
    add(frame.top, QLineF(r.topLeft(), r.topRight()));
    add(frame.bottom, QLineF(r.bottomLeft(), r.bottomRight()));
    add(frame.left, QLineF(r.topLeft(), r.bottomLeft()));
    add(frame.right, QLineF(r.topRight(), r.bottomRight()));
}

QString ReportLayout::controlText(Control& c, bool& print)
{
    const ControlDef& d = *c.def;
    QString text;
    switch (d.cls) {
    case ControlClass::Label: text = d.text; break;
    case ControlClass::Memo: text = d.lines.join(u'\n'); break;
    case ControlClass::DBText:
        // With an inactive dataset or no current row, the text stays empty. A display mask formats
        // the raw value; without one, the field's own display text is used.
        if (c.field && c.field->dataset().isActive() && c.field->dataset().currentRow() >= 0) {
            text = d.mask.isEmpty() ? c.field->displayText()
                                    : applyDisplayMask(ReportValue::fromDb(c.field->value()), d.mask);
        }
        break;
    case ControlClass::Expr: {
        text = applyDisplayMask(c.expr.evaluate(*this), d.mask);
        // A reset clears the aggregate right after printing, so the next group's sum starts again
        // from zero.
        if (d.resetAfterPrint)
            c.expr.reset();
        break;
    }
    case ControlClass::SysData: {
        QString value;
        switch (d.sysData) {
        case SystemData::Time: value = in_.system.now.toString(QStringLiteral("HH:mm:ss")); break;
        case SystemData::Date: value = in_.system.now.toString(QStringLiteral("dd.MM.yyyy")); break;
        case SystemData::DateTime: value = in_.system.now.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")); break;
        case SystemData::PageNumber: value = QString::number(page_ + 1); break;
        case SystemData::ReportTitle:
            value = in_.system.title.isEmpty() ? def_.page.title : in_.system.title;
            break;
        case SystemData::DetailCount: value = QString::number(detailCount_); break;
        case SystemData::DetailNo: value = QString::number(detailNo_); break;
        }
        // The stored text is a prefix; for example, "Page: " with page_ 2 prints "Page: 3".
        text = d.text + value;
        break;
    }
    default: break;
    }
    ReportEvent ev;
    ev.component = d.name;
    ev.value = text;
    // A bound OnPrint handler can replace the text and stop printing. Without a handler, print
    // keeps the caller's value.
    if (fire(d.onPrint, ev)) {
        text = ev.value;
        print = ev.print;
    }
    return text;
}

void ReportLayout::renderText(Control& c, const QString& text, std::vector<PageItem>& out, double& bottom)
{
    const ControlDef& d = *c.def;
    const Metrics& m = metrics(c.font);
    const auto measure = [&m](const QString& s) { return m.width(s); };
    // Wrapping applies only to word-wrapped controls that stretch or do not size themselves; an
    // auto-sized control that does not stretch stays on single lines.
    const bool wrap = d.wordWrap && (d.autoStretch || !d.autoSize);
    PageItem item;
    item.kind = PageItem::Kind::Text;
    item.font = c.font;
    item.color = c.color;
    item.ascent = m.ascent;
    item.lineHeight = m.height;
    QStringList lines = text.contains(u'\n') ? text.split(u'\n') : QStringList{text};
    for (QString& l : lines) {
        // Lines are split on \n, and a trailing \r is removed so that CRLF text does not carry
        // stray characters.
        if (l.endsWith(u'\r'))
            l.chop(1);
    }
    if (wrap) {
        QStringList wrapped;
        for (const QString& l : lines)
            wrapped << wrapLine(l, d.width, measure);
        lines = wrapped;
    }
    std::vector<double> widths;
    widths.reserve(static_cast<std::size_t>(lines.size()));
    double widest = 0;
    for (const QString& l : lines) {
        widths.push_back(measure(l));
        widest = std::max(widest, widths.back());
    }
    double width = d.width;
    double left = d.left;
    // An auto-sized control takes the width of its widest line and keeps its alignment edge. A
    // right-aligned control at left 50 with width 100, whose widest line is 60, moves to left 90.
    if (d.autoSize && !wrap) {
        width = widest;
        if (d.alignment == Alignment::Right)
            left = d.left + d.width - width;
        else if (d.alignment == Alignment::Center)
            left = d.left + (d.width - width) / 2;
    }
    double height = d.height;
    const double textHeight = static_cast<double>(lines.size()) * m.height;
    // Stretching grows the box to the number of lines times the line height. For a fixed box, text
    // outside it is marked for clipping, with a 0.01 tolerance for rounding.
    if (d.autoStretch)
        height = std::max(height, textHeight);
    item.rect = QRectF(left, d.top, width, height);
    item.clip = widest > width + 0.01 || textHeight > height + 0.01;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const double w = widths[static_cast<std::size_t>(i)];
        double x = 0;
        // x is each line's offset inside the box, following the control's alignment.
        if (d.alignment == Alignment::Right)
            x = width - w;
        else if (d.alignment == Alignment::Center)
            x = (width - w) / 2;
        item.lines.push_back({lines[i], x});
    }
    // Only stretching controls make their band taller; the others are cut
    // at the band's edge.
    if (d.autoStretch && height > d.height)
        bottom = std::max(bottom, d.top + height);
    item.align = d.alignment;
    out.push_back(std::move(item));
}

void ReportLayout::renderControl(Control& c, std::vector<PageItem>& out, double& bottom)
{
    const ControlDef& d = *c.def;
    if (!d.enabled)
        return;
    // In counting mode only controls that can change the band's height, or that have an OnPrint
    // handler to run, are rendered.
    if (in_.countOnly && !d.autoStretch && !(in_.handlers && in_.handlers->find(d.onPrint))) {
        // Nothing here can make the band taller; a sum printed with a reset
        // still starts again.
        if (d.cls == ControlClass::Expr && d.resetAfterPrint)
            c.expr.reset();
        return;
    }
    const QRectF rect(d.left, d.top, d.width, d.height);
    const std::size_t first = out.size();
    switch (d.cls) {
    case ControlClass::Label:
    case ControlClass::DBText:
    case ControlClass::Memo:
    case ControlClass::Expr:
    case ControlClass::SysData: {
        bool print = true;
        const QString text = controlText(c, print);
        if (print)
            renderText(c, text, out, bottom);
        break;
    }
    case ControlClass::RichText:
    case ControlClass::DBRichText: {
        QString source;
        if (d.cls == ControlClass::RichText)
            source = d.lines.join(u'\n');
        else if (c.field && c.field->dataset().currentRow() >= 0)
            source = c.field->asString();
        // The rich text is laid out at the control's width to learn its height. A stretching
        // control grows to that height and pushes the band's bottom down.
        auto doc = std::make_shared<QTextDocument>();
        fillRichText(*doc, source, doc_->fonts[static_cast<std::size_t>(c.font)]);
        doc->setTextWidth(d.width);
        const double h = d.autoStretch ? std::max<double>(d.height, doc->size().height()) : d.height;
        PageItem item;
        item.kind = PageItem::Kind::RichText;
        item.rect = QRectF(d.left, d.top, d.width, h);
        item.color = c.color;
        item.richText = std::move(doc);
        if (d.autoStretch && h > d.height)
            bottom = std::max(bottom, d.top + h);
        out.push_back(std::move(item));
        break;
    }
    case ControlClass::Image: {
        PageItem item;
        if (c.qrCode) {
            item.kind = PageItem::Kind::Barcode;
            item.barcode = c.staticCode;
            item.barcodeStyle.orientation = c.qrCode->qr.orientation;
            item.barcodeStyle.font = doc_->fonts[static_cast<std::size_t>(c.font)];
            item.barcodeStyle.textShow = BarcodeTextShow::None;
            // Without stretching, a valid code becomes a square whose side is the module size (at
            // least 1) times the matrix width, at the control's top-left. A 25-module code with
            // module size 3 gives a 75-pixel square.
            if (!c.qrCode->qr.stretch && c.staticCode->isValid()) {
                const double module = std::max(c.qrCode->qr.moduleSize, 1);
                item.barcodeStyle.moduleSize = module;
                const double side = module * c.staticCode->width;
                item.rect = QRectF(d.left, d.top, std::max(side, rect.width()), std::max(side, rect.height()));
                item.rect.setSize(QSizeF(side, side));
            } else {
                item.rect = rect;
            }
        } else {
            // An image control whose picture did not load produces no item.
            if (!c.picture)
                break;
            item.kind = PageItem::Kind::Image;
            item.image = c.picture;
            const QSizeF natural = c.picture->size();
            // Auto size uses the picture's natural size. Stretch fills the control. Center places
            // the natural size on the control's centre, and the default places it at the top-left;
            // both of these are clipped to the control.
            if (d.autoSize)
                item.rect = QRectF(rect.topLeft(), natural);
            else if (d.stretch)
                item.rect = rect;
            else if (d.center)
                item.rect = QRectF(rect.center() - QPointF(natural.width() / 2, natural.height() / 2), natural)
                                .intersected(rect);
            else
                item.rect = QRectF(rect.topLeft(), natural).intersected(rect);
        }
        out.push_back(std::move(item));
        break;
    }
    case ControlClass::Shape: {
        PageItem item;
        item.kind = PageItem::Kind::Shape;
        item.rect = rect;
        item.shape = d.shape;
        item.pen = qpenOf(d.pen);
        item.brush = qbrushOf(d.brush);
        out.push_back(std::move(item));
        break;
    }
    case ControlClass::BarCode:
    case ControlClass::DBBarCode: {
        PageItem item;
        item.kind = PageItem::Kind::Barcode;
        // A data-aware barcode is encoded again for every row from the field's text.
        if (d.cls == ControlClass::DBBarCode && !c.staticCode) {
            const QString data = c.field && c.field->dataset().currentRow() >= 0 ? c.field->asString() : QString();
            // A row without a code prints no picture, not an error text.
            if (data.trimmed().isEmpty())
                break;
            item.barcode = std::make_shared<BarcodeMatrix>(encodeBarcode(d.barcode.type, data));
        } else {
            item.barcode = c.staticCode;
        }
        item.rect = rect;
        item.barcodeStyle.orientation = d.barcode.orientation;
        item.barcodeStyle.textShow = d.barcode.textShow;
        item.barcodeStyle.font = doc_->fonts[static_cast<std::size_t>(c.font)];
        item.barcodeStyle.color = c.color;
        out.push_back(std::move(item));
        break;
    }
    case ControlClass::QRCode:
        break;  // drawn by its image control
    }
    // The frame goes around the first item this control produced, so a stretched text is framed at
    // its stretched size. A control that produced nothing gets no frame.
    if (d.frame.any() && out.size() > first)
        addFrame(d.frame, out[first].rect, out);
}

bool ReportLayout::printBand(int index, bool fullWidth)
{
    Band& band = bands_[static_cast<std::size_t>(index)];
    const BandDef& b = *band.def;
    if (!b.enabled)
        return false;
    ReportEvent ev;
    ev.component = b.name;
    fire(b.beforePrint, ev);
    // A before-print handler that clears print skips the band completely: it is not drawn, it
    // feeds no aggregates and its children do not print.
    if (!ev.print)
        return false;
    // The band's own prints count for the aggregates fed by it.
    for (int ci : band.feeds)
        controls_[static_cast<std::size_t>(ci)].expr.accumulate(*this);

    std::vector<PageItem> items;
    double bottom = b.height;
    for (int ci : band.controls)
        renderControl(controls_[static_cast<std::size_t>(ci)], items, bottom);
    // A band is never shorter than its defined height, and stretching controls can only make it
    // taller.
    const double height = std::max<double>(b.height, bottom);

    // Forced breaks apply only when the page or column already has body bands, so a forcing band
    // at the top does not leave an empty page.
    if (!inPageBreak_ && b.forceNewPage && pageHasBody_)
        newPage();
    else if (!inPageBreak_ && b.forceNewColumn && pageHasBody_)
        nextColumnOrPage();
    // This is an overflow test with a 0.01 tolerance: at y 900, height 150 and limit 1000, the
    // band moves on. The pageHasBody_ guard lets a band taller than the space print on a fresh
    // page instead of breaking forever.
    if (!inPageBreak_ && y_ + height > bottomLimit_ + 0.01 && pageHasBody_)
        nextColumnOrPage();
    // A band aligned to the bottom is pushed down so that it ends at the limit, and it is never
    // moved up.
    if (b.alignToBottom && !inPageBreak_)
        y_ = std::max(y_, bottomLimit_ - height);

    const double x0 = bandLeft(fullWidth);
    const double w = bandWidth(fullWidth);
    auto& page = doc_->pages.back().items;
    // In counting mode the items are dropped, but y_ still advances below, so page breaks come out
    // exactly as they would with texts kept.
    if (in_.countOnly)
        items.clear();
    else if (!b.transparent && band.color.isValid() && band.color != QColor(Qt::white)
        && band.color.alpha() > 0) {
        PageItem fill;
        fill.kind = PageItem::Kind::Fill;
        fill.rect = QRectF(x0, y_, w, height);
        fill.brush = QBrush(band.color);
        page.push_back(std::move(fill));
    }
    for (PageItem& item : items) {
        // The controls were rendered at band-local positions and are shifted here to the band's
        // place on the page.
        item.rect.translate(x0, y_);
        item.line.translate(x0, y_);
        page.push_back(std::move(item));
    }
    if (!in_.countOnly)
        addFrame(b.frame, QRectF(x0, y_, w, height), page);
    y_ += height;
    if (!inPageBreak_)
        pageHasBody_ = true;

    ReportEvent after;
    after.component = b.name;
    fire(b.afterPrint, after);
    // Children print right after their parent, at the same width, each through printBand, so they
    // can break pages and fire their own events.
    printChildren(index, fullWidth);
    return true;
}

void ReportLayout::printChildren(int index, bool fullWidth)
{
    const Band& band = bands_[static_cast<std::size_t>(index)];
    if (!band.def->hasChild && band.children.empty())
        return;
    for (int child : band.children)
        printBand(child, fullWidth);
}

// ---------------------------------------------------------------- walking

void ReportLayout::startGroups(int fromLevel)
{
    // Opens groups from fromLevel down to the innermost. Each group records its current value for
    // later comparison and then prints its header.
    for (std::size_t l = static_cast<std::size_t>(fromLevel); l < groups_.size(); ++l) {
        Band& g = bands_[static_cast<std::size_t>(groups_[l])];
        g.groupValue = g.groupExpr.evaluate(*this);
        g.groupOpen = true;
        printBand(groups_[l]);
    }
}

void ReportLayout::endGroups(int fromLevel)
{
    // Closes groups from the innermost up to fromLevel and prints their footers. With three levels
    // and a change at level 1, the footers print for level 2 and then level 1.
    for (std::size_t l = groups_.size(); l-- > static_cast<std::size_t>(fromLevel);) {
        Band& g = bands_[static_cast<std::size_t>(groups_[l])];
        g.groupOpen = false;
        if (g.footer >= 0)
            printBand(g.footer);
    }
}

void ReportLayout::runSubDetail(int index)
{
    Band& sd = bands_[static_cast<std::size_t>(index)];
    if (!sd.def->enabled)
        return;
    // A handler of "need data" supplies the rows, with or without a dataset.
    ReportEvent ev;
    ev.component = sd.def->name;
    ev.moreData = true;
    // With a need-data handler bound, the handler alone decides the rows; the first answer tells
    // whether there is any data at all.
    if (fire(sd.def->onNeedData, ev)) {
        if (!ev.moreData && !sd.def->printIfEmpty)
            return;
        if (sd.header >= 0)
            printBand(sd.header);
        while (ev.moreData) {
            printBand(index);
            runSubDetails(index);
            // The event is reset to its defaults before each later call, so whether the loop
            // continues depends on what the handler sets.
            ev = ReportEvent();
            ev.component = sd.def->name;
            fire(sd.def->onNeedData, ev);
        }
        if (sd.footer >= 0)
            printBand(sd.footer);
        return;
    }
    if (!sd.dataset)
        return;
    // The caller's hook runs before the active check, so it can open, narrow or reopen the dataset
    // for the master's current row.
    if (in_.beforeSubDetail)
        in_.beforeSubDetail(*sd.def, *sd.dataset);
    db::Dataset& ds = *sd.dataset;
    if (!ds.isActive())
        return;
    ds.fetchAll();
    // With printIfEmpty set, an empty dataset still prints its header and footer.
    if (ds.isEmpty() && !sd.def->printIfEmpty)
        return;
    if (sd.header >= 0)
        printBand(sd.header);
    for (int r = 0; r < ds.rowCount(); ++r) {
        ds.moveTo(r);
        printBand(index);
        // Sub-details nested under this one run once for each of its rows.
        runSubDetails(index);
    }
    if (sd.footer >= 0)
        printBand(sd.footer);
}

void ReportLayout::runSubDetails(int masterBand)
{
    // Nested sub-details run in definition order.
    for (int sd : subDetails_) {
        if (bands_[static_cast<std::size_t>(sd)].masterBand == masterBand)
            runSubDetail(sd);
    }
}

void ReportLayout::runDetailRecord()
{
    // Counted before anything prints, so DETAILNO is 1 for the first record.
    ++detailNo_;
    for (int sd : subDetails_) {
        const Band& b = bands_[static_cast<std::size_t>(sd)];
        // Sub-details marked printBefore print before the detail band; the rest print after it.
        if (b.masterBand == detail_ && b.def->printBefore)
            runSubDetail(sd);
    }
    if (detail_ >= 0)
        printBand(detail_);
    for (int sd : subDetails_) {
        const Band& b = bands_[static_cast<std::size_t>(sd)];
        if (b.masterBand == detail_ && !b.def->printBefore)
            runSubDetail(sd);
    }
}

void ReportLayout::runMaster()
{
    // Without a master dataset, the detail runs once, or once per need-data call for as long as
    // the handler reports more data.
    if (!master_) {
        // No dataset: the detail prints once, or as long as a handler has data.
        ReportEvent ev;
        ev.component = def_.page.name;
        ev.moreData = true;
        if (fire(def_.page.onNeedData, ev)) {
            while (ev.moreData) {
                runDetailRecord();
                ev = ReportEvent();
                ev.component = def_.page.name;
                fire(def_.page.onNeedData, ev);
            }
        } else if (detail_ >= 0) {
            runDetailRecord();
        }
        return;
    }
    const int rows = master_->rowCount();
    for (int r = 0; r < rows; ++r) {
        master_->moveTo(r);
        // The first row opens every group. Each later row compares each level's value, outermost
        // first; the first level that differs closes itself and all inner groups, and then reopens
        // them.
        if (r == 0) {
            startGroups(0);
        } else {
            // The first level whose value changed closes the inner groups.
            int changed = -1;
            for (std::size_t l = 0; l < groups_.size(); ++l) {
                const Band& g = bands_[static_cast<std::size_t>(groups_[l])];
                if (ReportValue::compare(g.groupExpr.evaluate(*this), g.groupValue) != 0) {
                    changed = static_cast<int>(l);
                    break;
                }
            }
            if (changed >= 0) {
                // Footers see the last row of the group that ends.
                master_->moveTo(r - 1);
                endGroups(changed);
                master_->moveTo(r);
                startGroups(changed);
            }
        }
        runDetailRecord();
    }
    // After the last row every open group is closed, so the last group's footers print before the
    // summary.
    if (rows > 0)
        endGroups(0);
}

bool ReportLayout::run(ReportDocument& doc)
{
    doc_ = &doc;
    doc.pages.clear();
    doc.layout = pageLayoutOf(def_.page);
    pageSize_ = doc.pageSizePixels();
    marginLeft_ = tenthsToPixels(def_.page.leftMargin);
    marginRight_ = tenthsToPixels(def_.page.rightMargin);
    marginTop_ = tenthsToPixels(def_.page.topMargin);
    marginBottom_ = tenthsToPixels(def_.page.bottomMargin);
    // A column count below 1 is treated as a single column.
    columns_ = std::max(def_.page.columns, 1);

    const QString masterName = def_.masterDatasetName();
    if (!masterName.isEmpty()) {
        // The report's own master reference takes precedence; otherwise the master dataset named
        // by the definition is looked up.
        master_ = findDataset(def_.page.masterDataset.isEmpty() ? ComponentRef{{}, masterName}
                                                                : def_.page.masterDataset);
        if (!master_)
            warn(QStringLiteral("master dataset '%1' not opened").arg(masterName));
    }
    // Bands must be prepared before controls, which resolve their parent bands and aggregate
    // masters by index.
    prepareBands();
    prepareControls();
    if (master_) {
        if (!master_->isActive())
            master_->open();
        master_->fetchAll();
        detailCount_ = master_->rowCount();
        // An empty master with printIfEmpty off returns false before any event fires or any page
        // exists.
        if (detailCount_ == 0 && !def_.page.printIfEmpty)
            return false;
    }
    ReportEvent ev;
    ev.component = def_.page.name;
    fire(def_.page.beforePrint, ev);
    // The order here is: the before-print event, the first page, the master walk, the summary at
    // full width, the last page's footer and hand-over, and the after-print event.
    newPage();
    runMaster();
    if (summary_ >= 0)
        printBand(summary_, true);
    finishPage();
    ReportEvent after;
    after.component = def_.page.name;
    fire(def_.page.afterPrint, after);
    return true;
}

}  // namespace os::reports
