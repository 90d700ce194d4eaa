// Definition records to definitions: value encodings, name tables, every
// record layout, references and warnings.
#include <gtest/gtest.h>

#include "reports/engine/conversion.h"
#include "reports/engine/definitionhandlers.h"
#include "reports/engine/parser.h"

using namespace os::reports;

namespace {

// The stored marker characters, written out so the cases stay readable.
QString rec(const char* text)
{
    // Returns the literal decoded as UTF-8, so each two-byte escape in a record becomes the single
    // marker character that the parser splits on.
    QString s = QString::fromUtf8(text);
    return s;
}

// A complete header record placed first in most parses. Its bracket holds width x length and then
// the left/right and top/bottom margin pairs; "#1" is the column count, "{1}" the print-if-empty
// flag, and the title runs up to "!". The last case in SwitchedOffUnknownAndAcceptedClasses shows
// that a parse whose header is switched off with "#" is not ok.
const char* kHeader = "rpt(TQuickRep)=&poPortrait@A4[2100x2970,100x100,100x100]Arial\xC2\xBB" "0@10[]238#1{1}Naslov!";

// The context is moved into the parser; callers that pass none get a default ParseContext with no
// caller name and no lookup callbacks set.
ReportParser::Result parseAll(const QStringList& records, ParseContext ctx = {})
{
    ReportParser p(std::move(ctx));
    return p.parse(records);
}

}  // namespace

// Font text is name»color@size[styles]charset; these cases pin down which defaults apply when a
// part is absent or unreadable.
TEST(ReportFontValue, Table)
{
    struct Case {
        const char* text;
        const char* name;
        EngineColor color;
        int size;
        bool bold, italic, underline, strike;
        int charset;
    };
    // A leading "@" or no "@" at all gives the default font, name included. A non-numeric size
    // keeps the parsed name and color but falls back to size 8. Styles may be separated by commas
    // or spaces. A missing charset becomes 1. The negative color is kept as its 32-bit pattern:
    // -2147483640 + 2^32 = 2147483656 = 0x80000008.
    const Case cases[] = {
        {"Arial\xC2\xBB" "255@10[fsBold,fsItalic]238", "Arial", 255, 10, true, true, false, false, 238},
        {"@12[fsBold]238", "MS Sans Serif", 0, 8, false, false, false, false, 1},  // "@" first
        {"Arial", "MS Sans Serif", 0, 8, false, false, false, false, 1},          // no "@"
        {"Arial\xC2\xBB" "255@abc[]1", "Arial", 255, 8, false, false, false, false, 1},  // size not a number
        {"Tahoma@9", "Tahoma", 0, 9, false, false, false, false, 1},              // no "»": color 0
        {"Tahoma\xC2\xBB@9[fsUnderline fsStrikeOut]", "Tahoma", 0, 9, false, false, true, true, 1},
        {"Courier New\xC2\xBB-2147483640@11[fsItalic]", "Courier New", 0x80000008u, 11, false, true, false, false, 1},
    };
    // SCOPED_TRACE prints the input text with any failure, so a broken row in the table can be
    // identified.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const FontSpec f = fontFromText(QString::fromUtf8(c.text));
        EXPECT_EQ(f.name, QString::fromUtf8(c.name));
        EXPECT_EQ(f.color, c.color);
        EXPECT_EQ(f.size, c.size);
        EXPECT_EQ(f.bold, c.bold);
        EXPECT_EQ(f.italic, c.italic);
        EXPECT_EQ(f.underline, c.underline);
        EXPECT_EQ(f.strikeOut, c.strike);
        EXPECT_EQ(f.charset, c.charset);
    }
}

// Pens are color&width@style, brushes are color&style, and frames are side digits followed by "/"
// and a pen.
TEST(ReportPenBrushFrameValue, Table)
{
    struct PenCase {
        const char* text;
        PenSpec pen;
    };
    // An empty text gives color 0, width 1 and Solid. A bare number is read as the color only
    // (16711680 = 0xFF0000). A width that is not a number falls back to 1, and an unknown style
    // falls back to Solid.
    const PenCase pens[] = {
        {"255&2@psDash", {255, 2, PenStyle::Dash}},
        {"", {0, 1, PenStyle::Solid}},
        {"16711680", {0xFF0000, 1, PenStyle::Solid}},
        {"0&x@psWhatever", {0, 1, PenStyle::Solid}},
        {"0&3@psClear", {0, 3, PenStyle::Clear}},
    };
    for (const auto& c : pens) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(penFromText(QString::fromUtf8(c.text)), c.pen);
    }

    struct BrushCase {
        const char* text;
        BrushSpec brush;
    };
    // A lone "&" gives color 0 with the Solid style, the same as an empty part.
    const BrushCase brushes[] = {
        {"65280&bsClear", {0xFF00, BrushStyle::Clear}},
        {"12&bsDiagCross", {12, BrushStyle::DiagCross}},
        {"&", {0, BrushStyle::Solid}},
    };
    for (const auto& c : brushes) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(brushFromText(QString::fromUtf8(c.text)), c.brush);
    }

    struct FrameCase {
        const char* text;
        FrameSpec frame;
    };
    // Each of the first four characters sets one side only when it is '1', so in "0x01" only the
    // fourth side is on. Sides beyond a short string are off. With no "/" the pen stays
    // default-constructed.
    const FrameCase frames[] = {
        {"1111/255&2@psDot", {true, true, true, true, {255, 2, PenStyle::Dot}}},
        {"1000/0&1@psSolid", {true, false, false, false, {0, 1, PenStyle::Solid}}},
        {"0x01", {false, false, false, true, {}}},
        {"11", {true, true, false, false, {}}},
    };
    for (const auto& c : frames) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(frameFromText(QString::fromUtf8(c.text)), c.frame);
    }
}

// Every unknown name falls back to a fixed default instead of failing: Title, Left, BarCode,
// PageNumber, HorLine, A4 and CodeEAN13. The two orientation tables use different prefixes, so a
// "to" name given to codeOrientationFromName ends up at LeftRight.
TEST(ReportNameTables, KnownAndUnknownNames)
{
    EXPECT_EQ(bandTypeFromName("rbGroupFooter"), BandType::GroupFooter);
    EXPECT_EQ(bandTypeFromName("rbChild"), BandType::Child);
    EXPECT_EQ(bandTypeFromName("rbNothing"), BandType::Title);
    EXPECT_EQ(alignmentFromName("taCenter"), Alignment::Center);
    EXPECT_EQ(alignmentFromName("x"), Alignment::Left);
    EXPECT_EQ(barOrientationFromName("toBottomTop"), CodeOrientation::BottomTop);
    EXPECT_EQ(codeOrientationFromName("boRightLeft"), CodeOrientation::RightLeft);
    EXPECT_EQ(codeOrientationFromName("toRightLeft"), CodeOrientation::LeftRight);
    EXPECT_EQ(textShowFromName("tsBoth"), BarcodeTextShow::Both);
    EXPECT_EQ(textShowFromName("?"), BarcodeTextShow::BarCode);
    EXPECT_EQ(systemDataFromName("qrsDetailNo"), SystemData::DetailNo);
    EXPECT_EQ(systemDataFromName("?"), SystemData::PageNumber);
    EXPECT_EQ(shapeFromName("qrsCircle"), ShapeType::Circle);
    EXPECT_EQ(shapeFromName("?"), ShapeType::HorLine);
    EXPECT_EQ(orientationFromName("poLandscape"), PageOrientation::Landscape);
    // Paper sizes come back as plain integers; only A4 and A3 have named constants here.
    EXPECT_EQ(paperSizeFromName("Custom"), 69);
    EXPECT_EQ(paperSizeFromName("Env9"), 19);
    EXPECT_EQ(paperSizeFromName("?"), paper::A4);
    EXPECT_EQ(barTypeFromName("bcCode128B"), BarType::Code128B);
    EXPECT_EQ(barTypeFromName("bcCodeEAN128C"), BarType::CodeEAN128C);
    EXPECT_EQ(barTypeFromName("?"), BarType::CodeEAN13);
}

// markerField takes the text between the first opening marker and the first closing marker. It
// gives an empty string when either marker is absent or when the closing marker comes first.
TEST(ReportMarkerField, Table)
{
    struct Case {
        const char* record;
        char open, close;
        const char* value;
    };
    const Case cases[] = {
        {"a(b)=x@y", '=', '@', "x"},
        {"a(b)=x", '=', '@', ""},       // closing marker missing
        {"a(b)@x=y", '=', '@', ""},     // closing before opening
        {"a(b)x@y", '=', '@', ""},      // opening missing
        {"a(b)=x@y@z", '=', '@', "x"},  // first occurrences
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.record);
        EXPECT_EQ(markerField(QString::fromUtf8(c.record), QLatin1Char(c.open), QLatin1Char(c.close)),
                  QString::fromUtf8(c.value));
    }
}

// The record bytes are single-byte Windows-1250: 0xBB and 0xAB are the font and frame markers, and
// 0xE8 0x9A are letters of the text.
TEST(ReportStoredText, Windows1250AndUtf8DecodeToTheSameMarkers)
{
    const QByteArray cp1250("x(TQRLabel)=b@1,2[3x4]Arial\xBB" "255@10[fsBold]238#taCenter$\xE8\x9A{11111}t!^1111/0&1@psSolid\xAB");
    // decodeRecordBytes has to turn these bytes into U+00BB, U+00AB and the two Latin letters
    // checked below.
    const QString decoded = decodeRecordBytes(cp1250);
    EXPECT_TRUE(decoded.contains(QChar(0x00BB)));
    EXPECT_TRUE(decoded.contains(QChar(0x00AB)));
    EXPECT_TRUE(decoded.contains(QString::fromUtf8("\xC4\x8D\xC5\xA1")));  // "čš"
    // Feeding the UTF-8 form of the result back in must give the same string, so a record stored
    // in either encoding yields identical markers.
    EXPECT_EQ(decodeRecordBytes(decoded.toUtf8()), decoded);
}

// Header cases cover a complete record, a record with a missing margin pair, unknown names, and
// records that must not be built at all.
TEST(ReportHeaderRecord, Table)
{
    struct Case {
        const char* record;
        bool built;
        int left, right, top, bottom;
        int width, length;
        PageOrientation orientation;
        int paperSize;
        int columns;
        bool printIfEmpty;
        const char* title;
    };
    // The third case falls back on every unreadable part: "poSideways" becomes Portrait, "Nothing"
    // becomes A4 and "#x" becomes one column. A leading "#" switches a header off. A band record
    // and a blank line are not headers.
    const Case cases[] = {
        {"r(TQuickRep)=&poLandscape@A3[2970x4200,150x120,200x250]Arial@9#2{0}Naslov!", true, 150, 120, 200, 250,
         2970, 4200, PageOrientation::Landscape, paper::A3, 2, false, "Naslov"},
        // Only the left and right pair: 10 mm above and below as well.
        {"r(TQuickRep)=&poPortrait@A4[2100x2970,100x100]Arial@9#1{1}T!", true, 100, 100, 100, 100, 2100, 2970,
         PageOrientation::Portrait, paper::A4, 1, true, "T"},
        {"r(TQuickRep)=&poSideways@Nothing[2100x2970,50x50]Arial@9#x{1}T!", true, 50, 50, 100, 100, 2100, 2970,
         PageOrientation::Portrait, paper::A4, 1, true, "T"},
        {"#r(TQuickRep)=&poLandscape@A3[1x1,1x1]", false},
        {"r(TQRBand)=rbTitle[10]", false},
        {"   ", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.record);
        // A fresh parser per case keeps any state from one record out of the next.
        ReportParser p;
        ReportDefinition def;
        // parseHeader reports whether a page was built; the field checks only make sense when it
        // was.
        ASSERT_EQ(p.parseHeader(QString::fromUtf8(c.record), def), c.built);
        if (!c.built)
            continue;
        EXPECT_EQ(def.page.leftMargin, c.left);
        EXPECT_EQ(def.page.rightMargin, c.right);
        EXPECT_EQ(def.page.topMargin, c.top);
        EXPECT_EQ(def.page.bottomMargin, c.bottom);
        EXPECT_EQ(def.page.pageWidth, c.width);
        EXPECT_EQ(def.page.pageLength, c.length);
        EXPECT_EQ(def.page.orientation, c.orientation);
        EXPECT_EQ(def.page.paperSize, c.paperSize);
        EXPECT_EQ(def.page.columns, c.columns);
        EXPECT_EQ(def.page.printIfEmpty, c.printIfEmpty);
        EXPECT_EQ(def.page.title, QString::fromUtf8(c.title));
    }
}

// After "|", the events and the frame follow the title. The part between ">" and "\" names the
// end-of-page method and the part between "/" and "^" names the start-of-page method. The frame
// comes between "^" and "«", and the background image between "«" and "~".
TEST(ReportHeaderRecord, EventsFrameAndBackground)
{
    ParseContext ctx;
    // Only the owner-qualified start method and the plain end method count as registered.
    ctx.hasHandler = [](const ComponentRef& r) { return r.text() == "frmX.rptStart" || r.text() == "rptEnd"; };
    // The "Caller." owner in the record is replaced by this name before the handler lookup, which
    // turns Caller.rptStart into frmX.rptStart.
    ctx.callerName = "frmX";
    ReportParser p(ctx);
    ReportDefinition def;
    ASSERT_TRUE(p.parseHeader(rec("r(TQuickRep)=&poPortrait@A4[2100x2970,100x100]Arial@9#1{1}T!|<>Caller.rptEnd\\?/"
                                  "Caller.rptStart^1001/255&2@psDash\xC2\xABimgBack~"),
                              def));
    EXPECT_TRUE(def.page.onStartPage.bound);
    EXPECT_EQ(def.page.onStartPage.method.text(), "frmX.rptStart");
    // Not registered under its owner: the plain name is tried.
    EXPECT_TRUE(def.page.onEndPage.bound);
    EXPECT_EQ(def.page.onEndPage.method.text(), "rptEnd");
    EXPECT_EQ(def.page.frame, (FrameSpec{true, false, false, true, {255, 2, PenStyle::Dash}}));
    EXPECT_EQ(def.page.backgroundImage, "imgBack");
    EXPECT_TRUE(def.warnings.empty()) << def.warningTexts().join("\n").toStdString();
}

// The flag string sits in braces after the band's other parts. The enabled and transparent flags
// are at positions 5 and 6 for bands, 6 and 7 for groups, and 7 and 8 for sub-details. Inside a
// present but short string, a missing enabled flag counts as off and a missing transparency flag
// counts as on. With no string at all the band keeps its starting values.
TEST(ReportBandRecords, FlagsAndTransparency)
{
    struct Case {
        const char* record;
        BandClass cls;
        BandType type;
        int height;
        bool alignToBottom, forceNewColumn, forceNewPage, hasChild, enabled, transparent;
    };
    const Case cases[] = {
        // Five characters: the sixth flag is missing, the band is transparent.
        {"b(TQRBand)=rbDetail[20]Arial@8$16777215{00001}", BandClass::Band, BandType::Detail, 20, false, false,
         false, false, true, true},
        {"b(TQRBand)=rbDetail[20]Arial@8$16777215{000010}", BandClass::Band, BandType::Detail, 20, false, false,
         false, false, true, false},
        {"b(TQRBand)=rbSummary[33]$0{111111}", BandClass::Band, BandType::Summary, 33, true, true, true, true,
         true, true},
        {"b(TQRBand)=rbPageFooter[12]", BandClass::Band, BandType::PageFooter, 12, false, false, false, false,
         true, false},  // no flags: as the band starts
        {"g(TQRGroup)=[25]Arial@8#NAZIV${0000010}", BandClass::Group, BandType::GroupHeader, 25, false, false,
         false, false, true, false},
        {"g(TQRGroup)=[25]Arial@8#NAZIV${000001}", BandClass::Group, BandType::GroupHeader, 25, false, false,
         false, false, true, true},
        {"s(TQRSubDetail)=,&@[18]${00000010}", BandClass::SubDetail, BandType::SubDetail, 18, false, false,
         false, false, true, false},
        {"s(TQRSubDetail)=,&@[18]${0000001}", BandClass::SubDetail, BandType::SubDetail, 18, false, false,
         false, false, true, true},
        {"s(TQRSubDetail)=,&@[18]${000000}", BandClass::SubDetail, BandType::SubDetail, 18, false, false, false,
         false, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.record);
        // The header must come first; otherwise the band has no report to join.
        const auto res = parseAll({kHeader, QString::fromUtf8(c.record)});
        ASSERT_TRUE(res.ok);
        ASSERT_EQ(res.definition.bands.size(), 1u);
        const BandDef& b = res.definition.bands.front();
        EXPECT_EQ(b.cls, c.cls);
        EXPECT_EQ(b.type, c.type);
        EXPECT_EQ(b.height, c.height);
        EXPECT_EQ(b.alignToBottom, c.alignToBottom);
        EXPECT_EQ(b.forceNewColumn, c.forceNewColumn);
        EXPECT_EQ(b.forceNewPage, c.forceNewPage);
        EXPECT_EQ(b.hasChild, c.hasChild);
        EXPECT_EQ(b.enabled, c.enabled);
        EXPECT_EQ(b.transparent, c.transparent);
    }
}

// References may point forward or backward in record order. A group names its footer before the
// equals-to-"[" part. A child band names its parent. A sub-detail lists footer,header before "&",
// its master band after "&" and its dataset after "@".
TEST(ReportBandRecords, ReferencesBetweenBands)
{
    const auto res = parseAll({
        kHeader,
        "grp(TQRGroup)=grpFoot[20]Arial@8#GRUPA$0{0000110}",
        "child(TQRChildBand)=detail[15]",
        "detail(TQRBand)=rbDetail[18]{000010}",
        "grpFoot(TQRBand)=rbGroupFooter[20]{000010}",
        "sub(TQRSubDetail)=subFoot,subHead&detail@qryStavke[17]${00001110}",
        "subHead(TQRBand)=rbGroupHeader[10]",
        "subFoot(TQRBand)=rbGroupFooter[10]",
        "lost(TQRGroup)=nowhere[20]#X$",
        "qryStavke(TpFIBDataSet)=12[IBMastData.FIBDatabase]{001}",
    });
    // All names resolve except "nowhere", so exactly one warning is expected, tagged with the
    // group's own name.
    ASSERT_TRUE(res.ok);
    const ReportDefinition& d = res.definition;
    EXPECT_EQ(d.findBand("grp")->footerBand, "grpFoot");
    EXPECT_EQ(d.findBand("grp")->expression, "GRUPA");
    EXPECT_TRUE(d.findBand("grp")->reprintOnNewPage);
    EXPECT_EQ(d.findBand("child")->parentBand, "detail");
    // The detail's own flag string leaves hasChild at 0; it is set because a child band names
    // detail as its parent, even though the child's record comes first.
    EXPECT_TRUE(d.findBand("detail")->hasChild);  // set by the child band
    const BandDef* sub = d.findBand("sub");
    EXPECT_EQ(sub->footerBand, "subFoot");
    EXPECT_EQ(sub->headerBand, "subHead");
    EXPECT_EQ(sub->masterBand, "detail");
    EXPECT_EQ(sub->dataset.text(), "qryStavke");
    EXPECT_TRUE(sub->printBefore);
    EXPECT_TRUE(sub->printIfEmpty);
    EXPECT_TRUE(sub->enabled);
    EXPECT_EQ(d.findBand("lost")->footerBand, "");
    EXPECT_EQ(d.warningTexts(), QStringList{"lost: warning - band 'nowhere' not found"});
}

// Controls share the layout band@left,top[width x height]font#alignment$mask{flags}text!. A
// label's text may be followed by ^frame«. Each class reads the parts it uses.
TEST(ReportControlRecords, LayoutOfEveryClass)
{
    const auto res = parseAll({
        kHeader,
        "detail(TQRBand)=rbDetail[18]{000010}",
        "lbl(TQRLabel)=detail@10,4[120x17]Arial\xC2\xBB" "255@10[fsBold]238#taCenter${01011}Naslov!^1111/0&1@psSolid\xC2\xAB",
        "txt(TQRDBText)=detail@130[80x]#taRightJustify$###,##0.00{00111}qryA%IZNOS!",
        "memo(TQRMemo)=detail@0,20[200x40]${01101}prvi red!",
        "memo(TQRMemo)=detail@0,20[200x40]${01101}drugi red!",
        "ex(TQRExpr)=detail&lbl@5,5[50x17]#taRightJustify$#,##0.00{000011}SUM(IZNOS)!",
        "sys(TQRSysData)=detail@300,0[60x17]$Strana: {10111}qrsPageNumber!",
        "rich(TQRRichText)=detail@0,60[200x30]${01001}{\\rtf1 \\b bold\\b0}!",
        "drich(TQRDBRichText)=detail@0,90[200x30]${01001}NAPOMENA!",
        "img(TQRImage)=nowhere@1,2[30x40]${01111}logo.bmp!",
        "shp(TQRShape)=detail@0,0[300x2]255&2@psDot#65280&bsClear$qrsRectangle{00001}",
        "qryA(TpFIBDataSet)=5[FIBDatabase]{100}",
    });
    ASSERT_TRUE(res.ok);
    const ReportDefinition& d = res.definition;

    const ControlDef* lbl = d.findControl("lbl");
    ASSERT_TRUE(lbl);
    EXPECT_EQ(lbl->cls, ControlClass::Label);
    EXPECT_EQ(lbl->parentBand, "detail");
    // "detail@10,4[120x17]" fills all four values. In the txt record below, the missing top
    // becomes 0 and the missing height keeps the class default of 17.
    EXPECT_EQ(std::tuple(lbl->left, lbl->top, lbl->width, lbl->height), std::tuple(10, 4, 120, 17));
    EXPECT_TRUE(lbl->fontSet);
    EXPECT_EQ(lbl->font.name, "Arial");
    EXPECT_TRUE(lbl->font.bold);
    EXPECT_EQ(lbl->alignment, Alignment::Center);
    // A label's five flags map in order onto autoSize, autoStretch, wordWrap, transparent and
    // enabled, so "01011" gives false, true, false, true, true.
    EXPECT_EQ(std::tuple(lbl->autoSize, lbl->autoStretch, lbl->wordWrap, lbl->transparent, lbl->enabled),
              std::tuple(false, true, false, true, true));
    EXPECT_EQ(lbl->text, "Naslov");
    EXPECT_TRUE(lbl->frame.any());

    const ControlDef* txt = d.findControl("txt");
    EXPECT_EQ(txt->left, 130);
    EXPECT_EQ(txt->top, 0);       // missing part of the position
    EXPECT_EQ(txt->width, 80);
    EXPECT_EQ(txt->height, 17);   // missing part of the size keeps the default
    // fontSet stays false when the record carries no font part, so the control does not take over
    // a default font.
    EXPECT_FALSE(txt->fontSet);
    EXPECT_EQ(txt->alignment, Alignment::Right);
    EXPECT_EQ(txt->mask, "###,##0.00");
    // Data is written dataset%field; the dataset is checked against the dataset records, which is
    // why qryA has to be present and raises no warning.
    EXPECT_EQ(txt->data.dataset.text(), "qryA");
    EXPECT_EQ(txt->data.field, "IZNOS");

    // A second record with the same memo name adds its text as another line instead of creating a
    // new control.
    EXPECT_EQ(d.findControl("memo")->lines, (QStringList{"prvi red", "drugi red"}));
    EXPECT_EQ(std::count_if(d.controls.begin(), d.controls.end(),
                            [](const ControlDef& c) { return c.name == "memo"; }),
              1);

    const ControlDef* ex = d.findControl("ex");
    EXPECT_EQ(ex->parentBand, "detail");
    // The name after "&" in the band part names the master control, here the label above.
    EXPECT_EQ(ex->masterControl, "lbl");
    EXPECT_EQ(ex->text, "SUM(IZNOS)");
    EXPECT_TRUE(ex->resetAfterPrint);
    EXPECT_TRUE(ex->enabled);

    const ControlDef* sys = d.findControl("sys");
    // For system data the text part selects the kind, while the "$" part becomes the prefix text
    // "Strana: ".
    EXPECT_EQ(sys->sysData, SystemData::PageNumber);
    EXPECT_EQ(sys->text, "Strana: ");
    EXPECT_TRUE(sys->autoSize);

    EXPECT_EQ(d.findControl("rich")->lines, QStringList{"{\\rtf1 \\b bold\\b0}"});
    EXPECT_TRUE(d.findControl("rich")->autoStretch);
    EXPECT_EQ(d.findControl("drich")->data.field, "NAPOMENA");
    // A field with no "%" has an empty dataset and uses the master dataset.
    EXPECT_TRUE(d.findControl("drich")->data.dataset.isEmpty());  // the master dataset

    const ControlDef* img = d.findControl("img");
    // An unknown band for an image leaves the parent empty. This raises no warning, as the empty
    // warning list at the end of this test shows.
    EXPECT_EQ(img->parentBand, "");  // band not found: on the report itself
    EXPECT_EQ(img->pictureFile, "logo.bmp");
    EXPECT_EQ(std::tuple(img->autoSize, img->stretch, img->center, img->transparent, img->enabled),
              std::tuple(false, true, true, true, true));

    const ControlDef* shp = d.findControl("shp");
    // The shape's pen comes right after the size, the brush after "#", and the shape kind after
    // "$".
    EXPECT_EQ(shp->pen, (PenSpec{255, 2, PenStyle::Dot}));
    EXPECT_EQ(shp->brush, (BrushSpec{0xFF00, BrushStyle::Clear}));
    EXPECT_EQ(shp->shape, ShapeType::Rectangle);
    EXPECT_TRUE(shp->enabled);

    // The dataset whose first flag is set becomes the page's master dataset.
    EXPECT_EQ(d.page.masterDataset.text(), "qryA");
    EXPECT_TRUE(d.warnings.empty()) << d.warningTexts().join("\n").toStdString();
}

// The enabled flag is at position 5 for labels and 6 for expressions. A flag string one character
// short leaves the control disabled.
TEST(ReportControlRecords, EnabledFlagBeyondTheStringIsOff)
{
    const auto res = parseAll({kHeader, "d(TQRBand)=rbDetail[18]", "l(TQRLabel)=d@0,0[10x10]${1111}x!",
                               "e(TQRExpr)=d@0,0[10x10]${11111}1+1!"});
    EXPECT_FALSE(res.definition.findControl("l")->enabled);
    EXPECT_FALSE(res.definition.findControl("e")->enabled);
}

// Barcode records carry extra parts after the text, split by the stored marker characters that rec
// decodes. These are ratio, orientation, text display, text position and draw method.
TEST(ReportBarcodeRecords, LinearAndTwoDimensional)
{
    const auto res = parseAll({
        kHeader,
        "d(TQRBand)=rbDetail[60]",
        rec("bc(tqrbarcode)=d@5,5[200x50]Arial@8#taCenter$bcCode128B{0011}ABC-123\xC3\xA2" "2,5\xC3\x87toTopBottom"
            "\xC3\xBCtsBoth\xC3\x89tpBottom\xC3\xA9" "frm.bcDraw^"),
        rec("dbc(TQRDBBarCode)=d@5,60[200x50]$bcCodeEAN13{1101}IB!999\xC3\xA2x\xC3\x87?\xC3\xBC?\xC3\x89\xC3\xA9^"),
        rec("qr(TBarcode2D_QRCode)=d@0,0[80x80]imgQR#${1}https://x.test/1\xC3\xA2" "3\xC3\x87" "boBottomTop\xC3\xBC"),
        "imgQR(TQRImage)=d@300,0[80x80]",
    });
    ASSERT_TRUE(res.ok);
    const ReportDefinition& d = res.definition;

    const ControlDef* bc = d.findControl("bc");
    ASSERT_TRUE(bc);
    EXPECT_EQ(bc->cls, ControlClass::BarCode);
    EXPECT_EQ(bc->barcode.type, BarType::Code128B);
    EXPECT_EQ(bc->text, "ABC-123");
    EXPECT_DOUBLE_EQ(bc->barcode.ratio, 2.5);
    EXPECT_EQ(bc->barcode.orientation, CodeOrientation::TopBottom);
    EXPECT_EQ(bc->barcode.textShow, BarcodeTextShow::Both);
    EXPECT_EQ(bc->barcode.textPosition, "tpBottom");
    EXPECT_EQ(bc->barcode.method.text(), "frm.bcDraw");
    EXPECT_TRUE(bc->barcode.stretch);
    EXPECT_TRUE(bc->enabled);
    // All three flags come from the four-character string "{0011}" together with enabled.
    EXPECT_TRUE(bc->barcode.checksumModulo10);

    const ControlDef* dbc = d.findControl("dbc");
    EXPECT_EQ(dbc->cls, ControlClass::DBBarCode);
    EXPECT_EQ(dbc->data.field, "IB");
    // A DB barcode's field part has no "%", so no data source is set; the text after "!" becomes
    // the barcode text.
    EXPECT_FALSE(dbc->data.isSet());  // no "%": no data source for a barcode
    EXPECT_EQ(dbc->text, "999");
    // The ratio "x" cannot be read, so the ratio keeps 2.0, and the "?" names fall back to
    // LeftRight and BarCode.
    EXPECT_DOUBLE_EQ(dbc->barcode.ratio, 2.0);  // does not convert
    EXPECT_EQ(dbc->barcode.orientation, CodeOrientation::LeftRight);
    EXPECT_EQ(dbc->barcode.textShow, BarcodeTextShow::BarCode);
    EXPECT_TRUE(dbc->barcode.autoSize);
    EXPECT_FALSE(dbc->barcode.stretch);

    const ControlDef* qr = d.findControl("qr");
    EXPECT_EQ(qr->cls, ControlClass::QRCode);
    // The QR record names the image control that receives the code; the size is copied into the qr
    // block.
    EXPECT_EQ(qr->qr.imageControl, "imgQR");
    EXPECT_EQ(std::pair(qr->qr.width, qr->qr.height), std::pair(80, 80));
    EXPECT_TRUE(qr->qr.stretch);
    EXPECT_EQ(qr->text, "https://x.test/1");
    // The orientation uses the "bo" names of codeOrientationFromName.
    EXPECT_EQ(qr->qr.moduleSize, 3);
    EXPECT_EQ(qr->qr.orientation, CodeOrientation::BottomTop);
    // The record names band d, yet the parent band is cleared; the image control imgQR is the one
    // placed on the band.
    EXPECT_TRUE(qr->parentBand.isEmpty());  // not drawn by itself
    EXPECT_TRUE(d.warnings.empty()) << d.warningTexts().join("\n").toStdString();
}

// A dataset's value before "[" is a SQL id when it reads as a non-negative number and a file name
// otherwise. The bracket holds the database, and the optional braces hold the master, auto-calc
// and open-at-once flags.
TEST(ReportDatasetRecords, SqlSourcesFlagsAndDatabases)
{
    struct Case {
        const char* record;
        DatasetClass cls;
        int sqlId;
        const char* file;
        bool master, autoCalc, open;
        const char* warning;
    };
    // "-3" is kept as the file name with sqlId -1. "IBMD.FIBConfig" is accepted silently, while
    // "Nowhere.DB" warns but still keeps the dataset and its master flag.
    const Case cases[] = {
        {"q(TpFIBDataSet)=42[IBMastData.FIBDatabase]{101}", DatasetClass::FIBDataSet, 42, "", true, false, true, ""},
        {"q(TpFIBDataSet)=stanje.sql[FIBDatabase]{010}", DatasetClass::FIBDataSet, -1, "stanje.sql", false, true,
         false, ""},
        {"q(TQuery)=-3[IBMD.FIBConfig]", DatasetClass::Query, -1, "-3", false, false, false, ""},
        {"q(TpFIBDataSet)=7[Nowhere.DB]{1}", DatasetClass::FIBDataSet, 7, "", true, false, false,
         "q: warning - database not found"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.record);
        const auto res = parseAll({kHeader, QString::fromUtf8(c.record)});
        ASSERT_EQ(res.definition.datasets.size(), 1u);
        const DatasetDef& d = res.definition.datasets.front();
        EXPECT_EQ(d.cls, c.cls);
        EXPECT_EQ(d.sqlId, c.sqlId);
        EXPECT_EQ(d.sqlFile, QString::fromUtf8(c.file));
        EXPECT_EQ(d.master, c.master);
        EXPECT_EQ(d.autoCalcFields, c.autoCalc);
        EXPECT_EQ(d.openAtOnce, c.open);
        // masterDatasetName returns the name of the dataset flagged as master, or empty when none
        // is.
        EXPECT_EQ(res.definition.masterDatasetName(), c.master ? "q" : "");
        EXPECT_EQ(res.definition.warningTexts().join("\n"), QString::fromUtf8(c.warning));
    }
}

// A "#" prefix drops a record silently, and memory-data and field classes are accepted without
// output. An unknown class and a record with no class each warn once, while an empty record is
// skipped without a warning.
TEST(ReportRecords, SwitchedOffUnknownAndAcceptedClasses)
{
    const auto res = parseAll({
        kHeader,
        "#off(TQRLabel)=d@0,0[10x10]${11111}x!",
        "mem(TRxMemoryData)=",
        "fld(TField)=",
        "odd(TQRSomething)=x",
        "noclass",
        "",
    });
    ASSERT_TRUE(res.ok);
    EXPECT_TRUE(res.definition.controls.empty());
    EXPECT_TRUE(res.definition.bands.empty());
    EXPECT_EQ(res.definition.warningTexts(),
              (QStringList{"odd: warning - unknown class 'TQRSomething'", "noclass: warning - class not given"}));
    // The record number is the 0-based index in the input list: header 0, "#off" 1, "mem" 2, "fld"
    // 3, "odd" 4.
    EXPECT_EQ(res.definition.warnings.at(0).record, 4);

    // Without a usable header the whole parse fails, rather than only warning as other records do.
    EXPECT_FALSE(parseAll({QString("#") + kHeader, "d(TQRBand)=rbDetail[18]"}).ok);
}

// Problems in a definition give warnings and leave the property unset; none
// stops the build. Every warning names its record, and all of them stay.
TEST(ReportRecords, WarningsForReferencesThatDoNotResolve)
{
    // With a caller name, "Caller." in a reference is replaced by frmStanje before the lookup;
    // "Other." is not replaced, so Other.qryMissing is not found.
    ParseContext ctx;
    ctx.callerName = "frmStanje";
    ctx.hasHandler = [](const ComponentRef& r) { return r.text() == "frmStanje.lblPrint"; };
    ctx.hasExternalDataset = [](const ComponentRef& r) { return r.text() == "frmStanje.mdStanje"; };
    // Warnings keep record order and, within a record, the order of its parts, as the expected
    // list below follows.
    const auto res = parseAll(
        {
            rec("rpt(TQuickRep)=qryNone&poPortrait@A4[2100x2970,100x100]Arial@9#1{1}T!frm.Preview|"),
            "d(TQRBand)=rbDetail[18]{000010}AfterX!Caller.lblPrint^",
            "a(TQRDBText)=d@0,0[50x17]${11111}Caller.mdStanje%NAZIV!Caller.lblPrint^",
            "b(TQRDBText)=d@0,0[50x17]${11111}Other.qryMissing%NAZIV!unknownHandler^",
            "w(TQRLabel)=d@0,0]10x10[${11111}cap!",  // "]" before "["
        },
        ctx);
    ASSERT_TRUE(res.ok);
    const ReportDefinition& d = res.definition;
    const ControlDef* a = d.findControl("a");
    EXPECT_EQ(a->data.dataset.text(), "frmStanje.mdStanje");
    EXPECT_TRUE(a->onPrint.bound);
    const ControlDef* b = d.findControl("b");
    EXPECT_FALSE(b->data.isSet());
    EXPECT_FALSE(b->onPrint.bound);
    // The band's name after "!" is its before-print handler and resolves through the caller;
    // "AfterX" sits in the after-print slot and is not found.
    EXPECT_TRUE(d.findBand("d")->beforePrint.bound);
    EXPECT_FALSE(d.findBand("d")->afterPrint.bound);
    // 65 is the label's default width, which stays unchanged when the markers are reversed.
    EXPECT_EQ(d.findControl("w")->width, 65);  // size left as it was
    const QStringList expected{
        "rpt: warning - dataset not found",
        "rpt: warning - event 'AfterPreview' not found",
        "d: warning - event 'AfterPrint' not found",
        "b: warning - dataset not found",
        "b: warning - event 'OnPrint' not found",
        "w: warning - marker ']' before '['",
    };
    EXPECT_EQ(d.warningTexts(), expected);
}

// Without a caller name, "Caller.qryTop" is offered to the external lookup unchanged.
// "Caller.qryOwn" is not external, so it falls back to the report's own dataset qryOwn, whose
// record comes later.
TEST(ReportRecords, CallerOwnerWithoutCallerNameLooksForCallerThenReport)
{
    ParseContext ctx;
    ctx.hasExternalDataset = [](const ComponentRef& r) { return r.text() == "Caller.qryTop"; };
    const auto res = parseAll({kHeader, "d(TQRBand)=rbDetail[18]", "a(TQRDBText)=d@0,0[5x5]${11111}Caller.qryTop%X!",
                               "b(TQRDBText)=d@0,0[5x5]${11111}Caller.qryOwn%Y!", "qryOwn(TpFIBDataSet)=1[FIBDatabase]"},
                              ctx);
    EXPECT_EQ(res.definition.findControl("a")->data.dataset.text(), "Caller.qryTop");
    EXPECT_EQ(res.definition.findControl("b")->data.dataset.text(), "qryOwn");
    EXPECT_TRUE(res.definition.warnings.empty()) << res.definition.warningTexts().join("\n").toStdString();
}

// find returns a handler only when the EventRef is marked bound. The method name matched here
// differs from the registered one only in letter case.
TEST(ReportHandlersRegistry, BindsOnlyRegisteredNames)
{
    ReportHandlers handlers;
    int calls = 0;
    handlers.add("frmX.OnLbl", [&](ReportEvent& e) { ++calls; e.value = "changed"; });
    // An EventRef holds the event name, the owner and method pair, and the bound flag.
    EventRef bound{"OnPrint", {"frmX", "onlbl"}, true};
    EventRef unbound{"OnPrint", {"frmX", "OnLbl"}, false};
    ASSERT_TRUE(handlers.find(bound));
    EXPECT_EQ(handlers.find(unbound), nullptr);
    // The handler gets the event by reference, so the value it writes reaches the caller.
    ReportEvent ev;
    (*handlers.find(bound))(ev);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(ev.value, "changed");
}
