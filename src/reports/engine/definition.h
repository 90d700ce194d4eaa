#pragma once

// The parsed form of a stored report definition: the page record, the bands,
// the printable controls and the datasets, each with the values its record
// gave. A field the record left empty keeps the default written here (the
// value the control starts with), so the engine never has to know which
// fields were present.
//
// Units: control positions and sizes are screen pixels at 96 dpi; page
// measures (page size, margins) are tenths of a millimetre; band heights are
// pixels like the controls on them.

#include <QString>
#include <QStringList>
#include <QVariant>

#include <cstdint>
#include <optional>
#include <vector>

namespace os::reports {

// Engine enumerations. The numbers are those the stored names convert to.
enum class BandType {
    Title = 0,
    PageHeader = 1,
    Detail = 2,
    PageFooter = 3,
    Summary = 4,
    GroupHeader = 5,
    GroupFooter = 6,
    SubDetail = 7,
    ColumnHeader = 8,
    Overlay = 9,
    Child = 11,
};

enum class Alignment { Left = 0, Right = 1, Center = 2 };

// Barcode text direction and the 2D code's direction share the numbers.
enum class CodeOrientation { LeftRight = 0, RightLeft = 1, TopBottom = 2, BottomTop = 3 };

enum class BarcodeTextShow { None = 0, BarCode = 1, BarType = 2, Both = 3 };

enum class SystemData {
    Time = 0,
    Date = 1,
    DateTime = 2,
    PageNumber = 3,
    ReportTitle = 4,
    DetailCount = 5,
    DetailNo = 6,
};

enum class PenStyle { Solid = 0, Dash = 1, Dot = 2, DashDot = 3, DashDotDot = 4, Clear = 5, InsideFrame = 6 };

enum class BrushStyle {
    Solid = 0,
    Clear = 1,
    Horizontal = 2,
    Vertical = 3,
    FDiagonal = 4,
    BDiagonal = 5,
    Cross = 6,
    DiagCross = 7,
};

enum class ShapeType { Rectangle = 0, Circle = 1, VertLine = 2, HorLine = 3, TopAndBottom = 4, RightAndLeft = 5 };

enum class PageOrientation { Portrait = 0, Landscape = 1 };

// Paper sizes keep the engine's number; the named ones the engine knows.
namespace paper {
inline constexpr int Default = 0;
inline constexpr int Letter = 1;
inline constexpr int Legal = 5;
inline constexpr int A3 = 8;
inline constexpr int A4 = 9;
inline constexpr int A5 = 11;
inline constexpr int B4 = 12;
inline constexpr int B5 = 13;
inline constexpr int Custom = 69;
}  // namespace paper

enum class BarType {
    Code25Interleaved = 0,
    Code25Industrial = 1,
    Code25Matrix = 2,
    Code39 = 3,
    Code39Extended = 4,
    Code128A = 5,
    Code128B = 6,
    Code128C = 7,
    Code93 = 8,
    Code93Extended = 9,
    CodeMSI = 10,
    CodePostNet = 11,
    CodeCodabar = 12,
    CodeEAN8 = 13,
    CodeEAN13 = 14,
    CodeUPC_A = 15,
    CodeUPC_E0 = 16,
    CodeUPC_E1 = 17,
    CodeUPC_Supp2 = 18,
    CodeUPC_Supp5 = 19,
    CodeEAN128A = 20,
    CodeEAN128B = 21,
    CodeEAN128C = 22,
};

// Colors are the stored 32-bit values: 0x00BBGGRR, or a system color with
// the high byte 0x80 (see conversion.h colorOf()).
using EngineColor = std::uint32_t;

struct FontSpec {
    QString name = QStringLiteral("MS Sans Serif");
    EngineColor color = 0;
    int size = 8;  // points
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    int charset = 1;

    bool operator==(const FontSpec&) const = default;
};

struct PenSpec {
    EngineColor color = 0;
    int width = 1;
    PenStyle style = PenStyle::Solid;

    bool operator==(const PenSpec&) const = default;
};

struct BrushSpec {
    EngineColor color = 0x00FFFFFF;  // a new shape's brush: white, solid
    BrushStyle style = BrushStyle::Solid;

    bool operator==(const BrushSpec&) const = default;
};

// Lines drawn around a band, a control or the page.
struct FrameSpec {
    bool bottom = false;
    bool left = false;
    bool right = false;
    bool top = false;
    PenSpec pen;

    bool any() const { return bottom || left || right || top; }
    bool operator==(const FrameSpec&) const = default;
};

// "Owner.Name" or "Name". The owner "Caller" is already replaced by the
// caller name when one was given.
struct ComponentRef {
    QString owner;
    QString name;

    bool isEmpty() const { return name.isEmpty(); }
    QString text() const { return owner.isEmpty() ? name : owner + QLatin1Char('.') + name; }
    bool operator==(const ComponentRef&) const = default;
};

// A handler named in a definition. Bound only to a handler registered under
// that name (ReportHandlers, definitionhandlers.h); `bound` tells whether one
// was found, and only a bound event is ever called.
struct EventRef {
    QString event;  // "OnPrint", "BeforePrint", ...
    ComponentRef method;
    bool bound = false;

    bool isSet() const { return !method.isEmpty(); }
};

// Dataset and field. An empty dataset means the report's master dataset.
// A dataset of the report itself has an empty owner; one outside it (the
// caller's window, the data module) keeps its owner. Opened datasets are
// handed to the engine keyed by ComponentRef::text().
struct DataLink {
    ComponentRef dataset;
    QString field;
    bool noSource = false;  // the named dataset was not found: nothing comes from data

    bool isSet() const { return !field.isEmpty() && !noSource; }
};

// ---------------------------------------------------------------- page

struct ReportPage {
    QString name;
    ComponentRef masterDataset;  // drives the detail band
    PageOrientation orientation = PageOrientation::Portrait;
    int paperSize = paper::A4;
    // Tenths of a millimetre; 0 = the paper size's own.
    int pageWidth = 0;
    int pageLength = 0;
    int leftMargin = 100;
    int rightMargin = 100;
    int topMargin = 100;
    int bottomMargin = 100;
    FontSpec font;
    int columns = 1;
    bool printIfEmpty = true;
    QString title;
    EventRef afterPreview{QStringLiteral("AfterPreview")};
    EventRef afterPrint{QStringLiteral("AfterPrint")};
    EventRef beforePrint{QStringLiteral("BeforePrint")};
    EventRef onEndPage{QStringLiteral("OnEndPage")};
    EventRef onNeedData{QStringLiteral("OnNeedData")};
    EventRef onPreview{QStringLiteral("OnPreview")};
    EventRef onStartPage{QStringLiteral("OnStartPage")};
    FrameSpec frame;
    QString backgroundImage;  // name of an image control printed behind every page
};

// ---------------------------------------------------------------- bands

enum class BandClass { Band, ChildBand, Group, SubDetail };

struct BandDef {
    QString name;
    BandClass cls = BandClass::Band;
    BandType type = BandType::Title;  // Child for child bands, GroupHeader for groups, SubDetail
    int height = 40;                  // pixels
    FontSpec font;                    // the report's font unless fontSet
    bool fontSet = false;
    EngineColor color = 0x00FFFFFF;
    bool alignToBottom = false;
    bool forceNewColumn = false;
    bool forceNewPage = false;
    bool hasChild = false;
    bool enabled = true;
    bool transparent = false;
    bool reprintOnNewPage = false;  // groups
    bool printBefore = false;       // sub-details
    bool printIfEmpty = false;      // sub-details
    QString parentBand;             // child band: the band it follows
    QString footerBand;             // group, sub-detail
    QString headerBand;             // sub-detail
    QString masterBand;             // sub-detail: the band it repeats under
    QString expression;             // group: a new group starts when it changes
    ComponentRef dataset;           // sub-detail
    EventRef afterPrint{QStringLiteral("AfterPrint")};
    EventRef beforePrint{QStringLiteral("BeforePrint")};
    EventRef onNeedData{QStringLiteral("OnNeedData")};
    FrameSpec frame;
};

// ---------------------------------------------------------------- controls

enum class ControlClass {
    Label,        // TQRLabel
    DBText,       // TQRDBText
    Memo,         // TQRMemo
    Expr,         // TQRExpr
    SysData,      // TQRSysData
    RichText,     // TQRRichText
    DBRichText,   // TQRDBRichText
    Image,        // TQRImage
    Shape,        // TQRShape
    BarCode,      // TQRBarCode
    DBBarCode,    // TQRDBBarCode
    QRCode,       // TBarcode2D_QRCode: draws into the image control `imageControl`
};

struct BarcodeSpec {
    BarType type = BarType::CodeEAN13;
    bool autoSize = false;
    bool autoWidth = false;
    bool stretch = false;
    double ratio = 2.0;
    CodeOrientation orientation = CodeOrientation::LeftRight;
    BarcodeTextShow textShow = BarcodeTextShow::BarCode;
    QString textPosition;  // read; the first text position is used whatever it holds
    ComponentRef method;   // read; bound to no event
    bool checksumModulo10 = true;
};

struct QRCodeSpec {
    int width = 0;
    int height = 0;
    QString imageControl;  // the image control that shows the code
    bool stretch = false;
    int moduleSize = 1;
    CodeOrientation orientation = CodeOrientation::LeftRight;
};

struct ControlDef {
    QString name;
    ControlClass cls = ControlClass::Label;
    QString className;   // as stored
    QString parentBand;  // empty: on the report itself (images only)
    int left = 0;
    int top = 0;
    int width = 65;   // pixels
    int height = 17;
    FontSpec font;    // the band's font unless fontSet
    bool fontSet = false;
    Alignment alignment = Alignment::Left;
    bool autoSize = true;
    bool autoStretch = false;
    bool wordWrap = true;
    bool transparent = false;
    bool enabled = true;
    bool resetAfterPrint = false;  // Expr
    bool stretch = false;          // Image (picture scaled to the control)
    bool center = false;           // Image
    QString mask;                  // DBText, Expr: display mask
    QString text;       // Label caption, Expr expression, SysData leading text, BarCode code text
    QStringList lines;  // Memo, RichText: one line per record of the same name
    DataLink data;      // DBText, DBRichText, DBBarCode
    SystemData sysData = SystemData::PageNumber;
    QString masterControl;  // Expr: a control of the report
    QString pictureFile;    // Image
    ShapeType shape = ShapeType::HorLine;
    PenSpec pen;            // Shape
    BrushSpec brush;        // Shape
    EventRef onPrint{QStringLiteral("OnPrint")};
    FrameSpec frame;
    BarcodeSpec barcode;  // BarCode, DBBarCode
    QRCodeSpec qr;        // QRCode
};

// ---------------------------------------------------------------- datasets

enum class DatasetClass { FIBDataSet, Query };

// A parameter value the runner binds before opening ("I", "S", "D"); a null
// value clears the parameter.
struct DatasetParam {
    QString name;
    QVariant value;
};

struct DatasetDef {
    QString name;
    DatasetClass cls = DatasetClass::FIBDataSet;
    QString sqlSource;  // as stored: a file name or an SQLTEXT number
    QString sqlFile;    // the file the statement came from, when from a file
    int sqlId = -1;     // the SQLTEXT row, when from a number
    QString sql;        // the select statement, once read
    ComponentRef database;
    bool master = false;
    bool autoCalcFields = false;
    bool openAtOnce = false;
    std::vector<DatasetParam> params;
};

// ---------------------------------------------------------------- whole

// One problem with one record; the text is "component: warning - ...".
struct ReportWarning {
    int record = -1;  // index in the record list, -1 for the run itself
    QString text;
};

struct ReportDefinition {
    int reportId = 0;
    ReportPage page;
    std::vector<BandDef> bands;        // in record order
    std::vector<ControlDef> controls;  // in record order
    std::vector<DatasetDef> datasets;  // in record order
    std::vector<ReportWarning> warnings;

    BandDef* findBand(const QString& name);
    const BandDef* findBand(const QString& name) const;
    ControlDef* findControl(const QString& name);
    const ControlDef* findControl(const QString& name) const;
    DatasetDef* findDataset(const QString& name);
    const DatasetDef* findDataset(const QString& name) const;
    // The dataset the detail band runs over: the page's master, else the
    // dataset flagged master.
    QString masterDatasetName() const;
    QStringList warningTexts() const;
};

}  // namespace os::reports
